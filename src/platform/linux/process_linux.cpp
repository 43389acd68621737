/*
 * Runs a program found through PATH with the caller's environment and standard streams, and blocks
 * until it ends. It reports a spawn or wait failure as error text, else the exit code or
 * terminating signal. MakeSystemProcessRunner hands out this runner.
 */
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"

extern char** environ;

namespace tidyrex::platform {
namespace {

class LinuxProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome runAndWait(const std::vector<std::string>& argv) override {
        ProcessOutcome out;
        // An empty argv or empty program name fails before anything is spawned, with started left
        // at its default.
        if (argv.empty() || argv.front().empty()) {
            out.error = "no program given";
            return out;
        }
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        pid_t pid = 0;
        // posix_spawnp reports a failed exec (missing program, no permission) as its result.
        int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
        if (rc != 0) {
            out.error = argv.front() + ": " + std::strerror(rc);
            return out;
        }
        out.started = true;
        int status = 0;
        // A wait interrupted by a signal is retried; any other failure returns with started
        // already true.
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno == EINTR) continue;
            out.error = std::string("waiting failed: ") + std::strerror(errno);
            return out;
        }
        if (WIFEXITED(status)) {
            out.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            out.signal = WTERMSIG(status);
        }
        return out;
    }
};

}  // namespace

std::unique_ptr<ProcessRunner> MakeSystemProcessRunner() { return std::make_unique<LinuxProcessRunner>(); }

}  // namespace tidyrex::platform
