/*
 * Builds the StartupConfig that the inventory and the operations share: one for Linux from the XDG
 * environment variables, one for Windows from the registry's Shell Folders values. Alongside it
 * come small helpers for shown texts, registry location lookup and folder comparison. Every shown
 * text goes through StartupConfig::Text, so a config without a lookup shows the English defaults.
 * IsSystemFolder and ShadowedSystemLauncher return nothing unless desktopRules is set, and
 * WindowsStartupConfig clears it, so on Windows no folder counts as a system folder.
 */
#include "core/startup/startup_entry.h"

#include <system_error>

#include "core/settings/data_folder.h"
#include "core/settings/settings.h"

namespace tidyrex::startup {

namespace fs = std::filesystem;
using platform::RegRoot;

// Built once on first call and returned by reference. StartupScreen pairs index i with its i-th
// menu and radio name, so this order must match those tables.
const std::vector<StartupLocation>& RunLocations() {
    static const std::vector<StartupLocation> locations = {
        {"HKEY_CURRENT_USER\\..\\Run", RegRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {"HKEY_CURRENT_USER\\..\\RunOnce", RegRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
        {"HKEY_LOCAL_MACHINE\\..\\Run", RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {"HKEY_LOCAL_MACHINE\\..\\RunOnce", RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
        {"HKEY_LOCAL_MACHINE\\..\\RunServices", RegRoot::LocalMachine,
         "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"},
        {"HKEY_LOCAL_MACHINE\\..\\RunServicesOnce", RegRoot::LocalMachine,
         "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce"},
    };
    return locations;
}

// Without an installed lookup the fallback is returned as it stands.
std::string StartupConfig::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    if (text) return text(section, key, fallback);
    return std::string(fallback);
}

// The user folder is always set from configHome, even when that folder does not exist yet.
StartupConfig LinuxStartupConfig(const platform::Environment& env, platform::Registry& registry,
                                 const fs::path& dataFolder) {
    StartupConfig c;
    c.registry = &registry;
    c.journal.folder = journal::JournalFolderOf(dataFolder);
    c.userFolder = env.configHome() / "autostart";
    // Every absolute entry of XDG_CONFIG_DIRS, in order; the XDG default when there is none.
    if (auto dirs = env.variable("XDG_CONFIG_DIRS")) {
        std::string_view rest = *dirs;
        // Splits the variable on ':' and keeps only absolute pieces. Example:
        // "/etc/xdg::rel:/etc/xdg/" gives one folder, /etc/xdg/autostart: the empty piece and
        // "rel" are skipped, and the second /etc/xdg/ is dropped by SameFolder.
        while (true) {
            auto colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty() && dir.front() == '/') {
                fs::path folder = fs::path(std::string(dir)) / "autostart";
                bool known = false;
                for (const auto& f : c.commonFolders) known = known || SameFolder(f, folder);
                if (!known) c.commonFolders.push_back(folder);
            }
            // The last piece has no colon; substr with npos took all of rest, so the loop ends
            // here.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Also reached when XDG_CONFIG_DIRS is set but holds no absolute entry.
    if (c.commonFolders.empty()) c.commonFolders.push_back("/etc/xdg/autostart");
    c.storeFolder = dataFolder / kDisabledStartupFolderName;
    c.searchPath = env.variable("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    c.currentDesktop = env.variable("XDG_CURRENT_DESKTOP").value_or("");
    return c;
}

// folderOf gives an empty path when the value is missing, not a string, or empty. An empty
// userFolder means no user folder, and an empty common folder is not added.
StartupConfig WindowsStartupConfig(platform::Registry& registry, const fs::path& dataFolder) {
    static constexpr std::string_view kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    StartupConfig c;
    c.registry = &registry;
    c.journal.folder = journal::JournalFolderOf(dataFolder);
    c.runLocations = RunLocations();
    auto folderOf = [&](platform::RegRoot root, std::string_view name) -> fs::path {
        auto v = registry.readValue(root, kShellFolders, name);
        if (!v || v->type != platform::RegType::String || v->text.empty()) return {};
        return fs::path(v->text);
    };
    c.userFolder = folderOf(platform::RegRoot::CurrentUser, "Startup");
    if (fs::path common = folderOf(platform::RegRoot::LocalMachine, "Common Startup"); !common.empty())
        c.commonFolders.push_back(common);
    c.storeFolder = dataFolder / kDisabledStartupFolderName;
    c.launcherSuffix = ".lnk";
    // Turns off shadowing and system-folder rules, which only desktop entries follow.
    c.desktopRules = false;
    return c;
}

// Only Active gets the active text; every other status shows as disabled.
std::string StatusText(const StartupConfig& config, EntryStatus status) {
    return status == EntryStatus::Active ? config.Text("StartupManager", "RecStatusActive", "Active")
                                         : config.Text("StartupManager", "RecStatusDisabled", "Disabled");
}

std::string TypeText(const StartupConfig& config, EntryType type) {
    return type == EntryType::Registry ? config.Text("StartupManager", "RecTypeRegistry", "Registry")
                                       : config.Text("StartupManager", "RecTypeLink", "Link");
}

std::string DisabledStoreKey() { return std::string(kProductKey) + "\\Disabled_Startup"; }

// Compares display names exactly and returns a copy. On Linux runLocations is empty, so this is
// always nullopt there.
std::optional<StartupLocation> LocationOf(const StartupConfig& config, std::string_view displayName) {
    for (const auto& l : config.runLocations)
        if (l.displayName == displayName) return l;
    return std::nullopt;
}

// Strips every trailing separator and adds exactly one: "/home/u/autostart//" becomes
// "/home/u/autostart/".
std::string FolderDisplay(const fs::path& folder) {
    std::string s = folder.string();
    while (s.size() > 1 && (s.back() == '/' || s.back() == static_cast<char>(fs::path::preferred_separator)))
        s.pop_back();
    s += static_cast<char>(fs::path::preferred_separator);
    return s;
}

// lexically_normal folds "." steps, then trailing separators are trimmed, so
// "/etc/xdg/autostart/." equals "/etc/xdg/autostart". The comparison is a plain string match and
// does not follow links. Empty paths equal nothing, not even each other.
bool SameFolder(const fs::path& a, const fs::path& b) {
    auto norm = [](const fs::path& p) {
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && (s.back() == '/' || s.back() == static_cast<char>(fs::path::preferred_separator)))
            s.pop_back();
        return s;
    };
    return !a.empty() && !b.empty() && norm(a) == norm(b);
}

bool IsSystemFolder(const StartupConfig& config, const fs::path& folder) {
    if (!config.desktopRules) return false;
    for (const auto& f : config.commonFolders)
        if (SameFolder(folder, f)) return true;
    return false;
}

// Folders are tried in config order and the first hit wins. symlink_status makes a link count as
// present even when its target is gone, while directories never count. A status error counts as
// absent.
std::optional<fs::path> ShadowedSystemLauncher(const StartupConfig& config, std::string_view fileName) {
    if (!config.desktopRules || fileName.empty()) return std::nullopt;
    for (const auto& folder : config.commonFolders) {
        fs::path candidate = folder / std::string(fileName);
        std::error_code ec;
        auto st = fs::symlink_status(candidate, ec);
        if (!ec && fs::exists(st) && !fs::is_directory(st)) return candidate;
    }
    return std::nullopt;
}

}  // namespace tidyrex::startup
