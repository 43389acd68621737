/*
 * Supplies the Linux Environment, which reads process variables and derives folders from them. The
 * home folder is HOME, or "/" when HOME is unset or empty. The data and config folders go through
 * xdg, and the program folder is found from the executable's path read through /proc/self/exe.
 */
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/system.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;

class LinuxEnvironment final : public Environment {
public:
    std::optional<std::string> variable(std::string_view name) const override {
        // The std::string copy gives getenv a null-terminated name. An unset variable yields
        // nullopt, while a set but empty one yields an empty string.
        const char* v = std::getenv(std::string(name).c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    }

    fs::path homeFolder() const override {
        if (auto h = variable("HOME"); h && !h->empty()) return *h;
        return "/";
    }

    fs::path dataHome() const override { return xdg("XDG_DATA_HOME", ".local/share"); }
    fs::path configHome() const override { return xdg("XDG_CONFIG_HOME", ".config"); }

    fs::path executablePath() const override {
        std::error_code ec;
        fs::path p = fs::read_symlink("/proc/self/exe", ec);
        // If the link cannot be read, an empty path comes back, so programFolder then returns the
        // relative path share/pelmora-tidyrex.
        return ec ? fs::path() : p;
    }

    // TIDYREX_PROGRAM_DIR overrides; otherwise ../share/pelmora-tidyrex beside the
    // executable (the build tree links it to data/, an install copies it there).
    fs::path programFolder() const override {
        if (auto d = variable("TIDYREX_PROGRAM_DIR"); d && !d->empty()) return *d;
        fs::path exe = executablePath();
        // Example: /usr/bin/tidyrex gives /usr/share/pelmora-tidyrex.
        return exe.parent_path().parent_path() / "share" / "pelmora-tidyrex";
    }

private:
    fs::path xdg(const char* var, const char* fallback) const {
        // The XDG rules ignore relative paths.
        if (auto v = variable(var); v && !v->empty() && v->front() == '/') return *v;
        // Example: with XDG_CONFIG_HOME unset and HOME=/home/u, this returns /home/u/.config.
        return homeFolder() / fallback;
    }
};

}  // namespace

std::unique_ptr<Environment> MakeSystemEnvironment() { return std::make_unique<LinuxEnvironment>(); }

}  // namespace tidyrex::platform
