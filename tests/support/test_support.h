#pragma once
// Test helpers: a temporary folder removed at the end, environment overrides
// restored at the end, and running tidyrex-cli as a user would.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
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
