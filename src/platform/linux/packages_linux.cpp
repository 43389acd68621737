#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/packages.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool inPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            fs::path candidate = fs::path(std::string(dir)) / std::string(program);
            if (::access(candidate.c_str(), X_OK) == 0) return true;
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

PackageSystem SystemPackageSystem() {
    PackageSystem s;
    std::error_code ec;
    if (fs::exists("/var/lib/dpkg/status", ec)) {
        s.dpkgStatus = "/var/lib/dpkg/status";
        s.aptExtendedStates = "/var/lib/apt/extended_states";
    }
    s.flatpakAvailable = inPath("flatpak");
    if (isDir("/var/lib/flatpak/app")) s.flatpak.push_back({"/var/lib/flatpak", false});
    fs::path dataHome;
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && d[0] == '/') {
        dataHome = d;
    } else if (const char* h = std::getenv("HOME"); h && h[0]) {
        dataHome = fs::path(h) / ".local/share";
    }
    if (!dataHome.empty() && isDir(dataHome / "flatpak/app")) s.flatpak.push_back({dataHome / "flatpak", true});
    if (::geteuid() != 0) s.elevation = {"pkexec"};
    return s;
}

}  // namespace tidyrex::platform
