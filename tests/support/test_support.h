#pragma once
// Test helpers: a temporary folder removed at the end, environment overrides
// restored at the end, and running tidyrex-cli as a user would.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidyrex::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// A mount on a folder for the length of a scope (root only): a bind mount of another
// folder, or a tmpfs with the given options ("size=8m"). ok() is false when it could not
// be made (not root, or the system refuses): the test then skips. A TempDir also detaches
// whatever is still mounted below it before it removes its tree.
class ScopedMount {
public:
    static ScopedMount Bind(const std::filesystem::path& from, const std::filesystem::path& at);
    static ScopedMount Tmpfs(const std::filesystem::path& at, const std::string& options = "size=8m");
    ScopedMount(ScopedMount&& o) noexcept : at_(std::move(o.at_)), ok_(std::exchange(o.ok_, false)) {}
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    ~ScopedMount();
    bool ok() const { return ok_; }
    std::string why() const { return ok_ ? std::string() : "mounting needs root and a system that allows it"; }

private:
    ScopedMount(std::filesystem::path at, bool ok) : at_(std::move(at)), ok_(ok) {}
    std::filesystem::path at_;
    bool ok_ = false;
};

// Files may grow to `bytes` only for the length of a scope (RLIMIT_FSIZE, SIGXFSZ
// ignored): every write past that offset fails, as on a full disk.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(unsigned long long bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    unsigned long long oldLimit_ = 0;
    void (*oldSignal_)(int) = nullptr;
    bool ok_ = false;
};

// Writes bytes to a file, creating parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// Sets (or unsets, with nullopt) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs tidyrex-cli with the arguments and the environment HOME=home (XDG_* unset,
// unless given in extraEnv); no shell is involved.
CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& home,
                 const std::map<std::string, std::string>& extraEnv = {});

// True when running as root (permission-denial tests skip themselves then).
bool RunningAsRoot();

// Runs body and returns what it returns (0..255). Run as root, body runs in a child
// process as the user "nobody" (root reads every folder, so a permission denial needs
// an ordinary user), after tree and everything below it is given to that user.
int RunUnprivileged(const std::filesystem::path& tree, const std::function<int()>& body);

}  // namespace tidyrex::test
