#pragma once
// Starting a program and waiting for its end. Programs are started from an
// argument vector, never through a shell, so no text is ever re-parsed.

#include <memory>
#include <string>
#include <vector>

namespace tidyrex::platform {

struct ProcessOutcome {
    bool started = false;   // false: the program could not be started (see error)
    int exitCode = -1;      // the program's exit status when it ended normally
    int signal = 0;         // the signal that ended it, or 0
    std::string error;      // why it could not be started or waited for
    bool succeeded() const { return started && signal == 0 && exitCode == 0; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts argv[0] (searched in PATH when it holds no "/") with the remaining
    // arguments, inheriting the environment and standard streams, and waits for its
    // end without a time-out. An empty argv is not started.
    virtual ProcessOutcome runAndWait(const std::vector<std::string>& argv) = 0;
    // Starts a whole command line as the system's own process starter reads it and
    // waits for its end. Systems whose programs take argument vectors (Linux) do
    // not start it: text is never handed to a shell.
    virtual ProcessOutcome runCommandLine(const std::string& commandLine) {
        return ProcessOutcome{false, -1, 0, "cannot start the command line \"" + commandLine +
                                                "\": this system starts programs only with separate arguments"};
    }
};

// The real process starter of this system.
std::unique_ptr<ProcessRunner> MakeSystemProcessRunner();

}  // namespace tidyrex::platform
