/*
 * Finds which package systems a root folder holds (dpkg status, system Flatpak, snapd). For the
 * running system it also adds the per-user Flatpak folder, the tool programs found in PATH, and
 * pkexec as elevation when not root. RunTool starts one tool with posix_spawnp, with stdin from
 * /dev/null and stdout and stderr merged into one pipe. It streams that pipe in 4096-byte chunks
 * to the run's output callback, then waits and records the exit code or signal.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/packages.h"

extern char** environ;

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The program's absolute path from PATH, or empty.
fs::path findInPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to /usr/bin:/bin; a set but empty one leaves no folder to search.
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // Empty and relative entries are skipped, so a found program always has an absolute path.
        if (!dir.empty() && dir.front() == '/') {
            fs::path candidate = fs::path(std::string(dir)) / std::string(program);
            // The first executable non-folder wins, in PATH order.
            if (::access(candidate.c_str(), X_OK) == 0 && !isDir(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

bool inPath(std::string_view program) { return !findInPath(program).empty(); }

}  // namespace

PackageSystem PackageSystemUnder(const fs::path& root) {
    PackageSystem s;
    std::error_code ec;
    if (fs::exists(root / "var/lib/dpkg/status", ec)) {
        s.dpkgStatus = root / "var/lib/dpkg/status";
        s.aptExtendedStates = root / "var/lib/apt/extended_states";
    }
    if (isDir(root / "var/lib/flatpak/app")) s.flatpak.push_back({root / "var/lib/flatpak", false});
    // snapd: its snaps folder says it is there; the mount folder is /snap, or
    // /var/lib/snapd/snap where the distribution keeps / clean (Fedora).
    if (isDir(root / "var/lib/snapd/snaps")) {
        SnapInstallation snap{root / "var/lib/snapd/snaps", root / "snap"};
        if (!isDir(root / "snap") && isDir(root / "var/lib/snapd/snap")) snap.mountFolder = root / "var/lib/snapd/snap";
        s.snap = snap;
    }
    return s;
}

PackageSystem SystemPackageSystem() {
    PackageSystem s = PackageSystemUnder("/");
    s.flatpakAvailable = inPath("flatpak");
    fs::path dataHome;
    // A relative XDG_DATA_HOME is ignored in favour of HOME/.local/share.
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && d[0] == '/') {
        dataHome = d;
    } else if (const char* h = std::getenv("HOME"); h && h[0]) {
        dataHome = fs::path(h) / ".local/share";
    }
    if (!dataHome.empty() && isDir(dataHome / "flatpak/app")) s.flatpak.push_back({dataHome / "flatpak", true});
    // Only a non-root process gets pkexec; root keeps the default elevation.
    if (::geteuid() != 0) s.elevation = {"pkexec"};
    s.aptGetProgram = findInPath("apt-get");
    s.dpkgProgram = findInPath("dpkg");
    s.flatpakProgram = findInPath("flatpak");
    s.snapProgram = findInPath("snap");
    return s;
}

ProcessOutcome RunTool(const ToolRun& run) {
    ProcessOutcome out;
    if (run.argv.empty() || run.argv.front().empty()) {
        out.error = "no program given";
        return out;
    }
    std::vector<char*> args;
    for (const auto& a : run.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The environment, with the locale forced for output that is parsed.
    std::vector<std::string> envText;
    for (char** e = environ; e && *e; ++e) {
        std::string_view v = *e;
        // LC_ALL and LANGUAGE are dropped before LC_ALL=C is added, so the child sees only
        // LC_ALL=C.
        if (run.plainLocale && (v.rfind("LC_ALL=", 0) == 0 || v.rfind("LANGUAGE=", 0) == 0)) continue;
        envText.emplace_back(v);
    }
    if (run.plainLocale) envText.emplace_back("LC_ALL=C");
    std::vector<char*> env;
    // envText must outlive env and the spawn, since env points into its strings.
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except through the dup2 onto 1 and 2, and out of
    // any program spawned meanwhile.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        out.error = std::string("pipe: ") + std::strerror(errno);
        return out;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        out.error = run.argv.front() + ": " + std::strerror(rc);
        return out;
    }
    out.started = true;
    char buffer[4096];
    while (true) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error other than EINTR ends the stream; the child is still reaped.
        if (n <= 0) break;
        if (run.output) run.output(std::string_view(buffer, static_cast<size_t>(n)));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno == EINTR) continue;
        out.error = std::string("waiting failed: ") + std::strerror(errno);
        return out;
    }
    if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    return out;
}

}  // namespace tidyrex::platform
