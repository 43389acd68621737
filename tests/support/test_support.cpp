/*
 * Implements the POSIX side of the test helpers. TempDir makes a unique folder with mkdtemp; its
 * destructor detaches mounts left below it (as root), gives owner permissions back to every folder
 * and removes the tree. ScopedMount, ScopedFileSizeLimit and ScopedEnv each change process or
 * system state in their constructor and undo it in their destructor, so a test only has to keep
 * the object alive for the scope. RunCli builds a controlled environment and argument vector,
 * spawns the CLI with its output sent to files in a private TempDir, waits for it and reads both
 * files back. RunUnprivileged gives a tree to a fixed non-root user and, when run as root, runs a
 * function in a forked child as that user.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX defines environ but no standard header is required to declare it; RunCli copies the
// parent's environment from it.
extern char** environ;

namespace tidyrex::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable string;
    // throwing here means no TempDir exists without a real folder.
    std::string tmpl = (fs::temp_directory_path() / "tidyrex-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

namespace {

// The mount points at or below folder, deepest first (unescaped as far as blanks go).
std::vector<std::string> mountsBelow(const fs::path& folder) {
    // Each mountinfo line starts with id, parent id, device, root and mount point, so the fifth
    // field read below is the mount point.
    std::ifstream in("/proc/self/mountinfo");
    std::vector<std::string> out;
    const std::string base = folder.string();
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, dev, root, point;
        // Lines with fewer than five fields are skipped rather than stopping the scan.
        if (!(fields >> id >> parent >> dev >> root >> point)) continue;
        for (std::size_t at; (at = point.find("\\040")) != std::string::npos;) point.replace(at, 4, " ");
        // The prefix must end at a component boundary: with base "/tmp/t", "/tmp/t" and "/tmp/t/a"
        // match but "/tmp/tx" does not.
        if (point.compare(0, base.size(), base) == 0 && (point.size() == base.size() || point[base.size()] == '/'))
            out.push_back(point);
    }
    // A nested mount point is always longer than the one it sits in, so sorting by length puts
    // "/tmp/t/a/b" before "/tmp/t/a" and inner mounts are detached before outer ones.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
}

}  // namespace

ScopedMount ScopedMount::Bind(const fs::path& from, const fs::path& at) {
    // The && short-circuits, so mount is only attempted with effective uid 0; ok records success,
    // and only then does the destructor unmount.
    return ScopedMount(at, ::geteuid() == 0 && ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0);
}

ScopedMount ScopedMount::Tmpfs(const fs::path& at, const std::string& options) {
    // The options string goes to the kernel as the mount data, e.g. "size=8m" caps the tmpfs.
    return ScopedMount(at, ::geteuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0);
}

ScopedMount::~ScopedMount() {
    // MNT_DETACH lets the unmount succeed even while a test still holds a file open inside the
    // mount.
    if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long long bytes) {
    struct rlimit limit {};
    // If the current limit cannot be read, nothing is changed and ok_ stays false.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    oldLimit_ = limit.rlim_cur;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of terminating the
    // test process.
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit read above is written back unchanged.
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    struct rlimit limit {};
    // The limit is read again so that only the soft value saved by the constructor is put back.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = oldLimit_;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The handler is restored only if one was saved, which is not the case when the constructor
    // returned early.
    if (oldSignal_) std::signal(SIGXFSZ, oldSignal_);
}

TempDir::~TempDir() {
    // Every step uses the error_code overloads so a destructor never throws; failures are silently
    // left behind.
    std::error_code ec;
    // A mount left below (a failed test, or one that moved with its folder) must not have
    // its contents removed with the tree.
    if (RunningAsRoot())
        for (const auto& point : mountsBelow(path_)) ::umount2(point.c_str(), MNT_DETACH);
    // Tests may leave folders without permissions; give them back before removing.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinks are skipped so the permission change never follows a link to something outside
        // the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The top folder itself is not visited by the iterator, so its permissions are restored
    // separately.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Covers both a file that could not be opened and a write that failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // An absent variable leaves old_ empty, so the destructor unsets it instead of setting it to
    // an empty value.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value) ::setenv(name_.c_str(), value->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

CliResult RunCli(const std::vector<std::string>& args, const fs::path& home,
                 const std::map<std::string, std::string>& extraEnv) {
    // The parent's HOME, every XDG_* variable and every name given in extraEnv are dropped, then
    // HOME and extraEnv are appended, so each name appears exactly once; matching on "name=" is
    // case-sensitive.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (kv.rfind("HOME=", 0) == 0 || kv.rfind("XDG_", 0) == 0) continue;
        bool overridden = false;
        for (auto& [k, v] : extraEnv) overridden |= kv.rfind(k + "=", 0) == 0;
        if (!overridden) env.push_back(kv);
    }
    env.push_back("HOME=" + home.string());
    for (auto& [k, v] : extraEnv) env.push_back(k + "=" + v);

    // argv[0] is also the path posix_spawn executes, and posix_spawn does not search PATH, so the
    // macro must hold a usable path.
    std::vector<std::string> argv{TIDYREX_TEST_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    // cargv and cenv point into the strings of argv and env, which must stay unchanged until the
    // spawn is done.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    // Output goes to temporary files so that large outputs cannot block the child.
    TempDir io;
    // Both files sit in io, which is removed when RunCli returns, after their contents have been
    // read.
    fs::path outPath = io / "out", errPath = io / "err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input comes from /dev/null, so a child that reads input gets end of file rather
    // than waiting.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    CliResult r;
    // posix_spawn reports failure through its return value; exitCode then stays at -1.
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        r.err = "cannot start tidyrex-cli";
        return r;
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal is reported like a shell does, 128 plus the signal, e.g. SIGKILL
    // (9) gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

int RunUnprivileged(const fs::path& tree, const std::function<int()>& body) {
    // Without root the body runs in this process, since an ordinary user already meets permission
    // denials.
    if (!RunningAsRoot()) return body();
    constexpr uid_t kNobody = 65534;
    std::error_code ec;
    ::lchown(tree.c_str(), kNobody, kNobody);
    for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        ::lchown(it->path().c_str(), kNobody, kNobody);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Groups and gid are dropped before the uid because after setuid to a non-root user the
        // process may no longer change its groups; any failure exits with 255.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Same status mapping as RunCli: a normal exit code, or 128 plus the signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace tidyrex::test
