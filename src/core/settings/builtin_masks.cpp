#include "core/settings/builtin_masks.h"

#include <filesystem>
#include <system_error>

namespace tidyrex {

namespace fs = std::filesystem;

namespace {

const std::string kSep(1, static_cast<char>(fs::path::preferred_separator));

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

// A folder as the front of a mask: no trailing separator (the mask adds one).
std::string folderText(const fs::path& p) {
    std::string s = p.string();
    while (s.size() > 1 && s.back() == kSep.front()) s.pop_back();
    return s;
}

// The Windows folder: WINDIR where it is set (Windows), otherwise the Windows
// folder of the user's Wine prefix, the one Windows folder a Linux user owns.
fs::path windowsFolder(const platform::Environment& env) {
    if (auto w = env.variable("WINDIR"); w && !w->empty()) return *w;
    fs::path prefix;
    if (auto p = env.variable("WINEPREFIX"); p && !p->empty()) {
        prefix = *p;
        if (!prefix.is_absolute()) return {};  // Wine itself refuses relative prefixes
    } else {
        prefix = env.homeFolder() / ".wine";
    }
    return prefix / "drive_c" / "windows";
}

}  // namespace

std::vector<BuiltInMask> BuiltInMaskEntries(const platform::Environment& env) {
    std::vector<BuiltInMask> out;
    const std::string winLogs = "Windows Log Files";
    const std::string sessionLogs = "Session Log Files";

    fs::path win = windowsFolder(env);
    if (isFolder(win)) {
        std::string w = folderText(win);
        out.push_back({w + kSep + "*.log", winLogs});
        if (isFolder(win / "debug")) out.push_back({w + kSep + "debug" + kSep + "*.log", winLogs});
        if (isFolder(win / "security" / "logs"))
            out.push_back({w + kSep + "security" + kSep + "logs" + kSep + "*.log", winLogs});
    }

    // The X session's error log of the previous log-in; the current one is open
    // and is left alone.
    fs::path oldSession = env.homeFolder() / ".xsession-errors.old";
    if (isFile(oldSession)) out.push_back({oldSession.string(), sessionLogs});

    // A rootless X server keeps its logs in the user's data folder; the ".old"
    // ones belong to sessions that have ended.
    fs::path xorg = env.dataHome() / "xorg";
    if (isFolder(xorg)) out.push_back({folderText(xorg) + kSep + "*.log.old", sessionLogs});

    return out;
}

}  // namespace tidyrex
