#pragma once
// The startup manager's rows, the places they come from, and the store of
// disabled entries.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal/journal.h"
#include "platform/environment.h"
#include "platform/registry.h"

namespace tidyrex::startup {

enum class EntryStatus { Active, Disabled };
enum class EntryType { Registry, Link };

// One row of the startup list.
struct StartupEntry {
    std::string Name;      // value name, launcher file name, or store record name
    EntryStatus Status = EntryStatus::Active;
    EntryType Type = EntryType::Registry;
    std::string File;      // command line as stored, or the launcher's program
    std::string Location;  // location display name, or the launcher's folder with a trailing separator
    // A launcher switched off in its own file by another program (not in the store).
    bool switchedOffInPlace = false;
    std::string Icon;  // the launcher's Icon= (a theme name or a path); empty: none
    // A launcher the session reads but that starts nothing: why (empty: it starts).
    std::string neverStarts;
    bool operator==(const StartupEntry&) const = default;
};

// One of the registry locations whose values the system starts at log-on.
struct StartupLocation {
    std::string displayName;  // "HKEY_CURRENT_USER\..\Run" ...
    platform::RegRoot root;
    std::string keyPath;
};

// The six registry locations in read and offer order.
const std::vector<StartupLocation>& RunLocations();

// Looks up a text of the language file: section, key, English default.
using TextLookup = std::function<std::string(std::string_view, std::string_view, std::string_view)>;

// Where the inventory reads from and the operations write to.
struct StartupConfig {
    platform::Registry* registry = nullptr;      // store records (and the registry locations)
    std::vector<StartupLocation> runLocations;   // read and offered in this order; none on Linux
    std::filesystem::path userFolder;            // read with sub-folders; empty: none
    // The system folders, most important first, each read without sub-folders: for one
    // file name the first folder that has it wins, and the user folder hides them all.
    std::vector<std::filesystem::path> commonFolders;
    std::filesystem::path storeFolder;           // the data folder's Disabled_Startup
    std::string launcherSuffix = ".desktop";     // launcher files (matched without regard to case)
    // Desktop launchers: a user launcher of the same name shadows a common one, and a
    // common launcher the user cannot move is disabled by a user copy with Hidden=true.
    bool desktopRules = true;
    // PATH used to show a launcher's program with its full path; empty: shown as written.
    std::string searchPath;
    // Shortcut files of the system's shell (Windows .lnk) in place of desktop entries:
    // the program a launcher starts (empty when it names none), and the writing of a new
    // launcher that starts command (false with a reason). Empty: desktop entries.
    std::function<std::string(const std::filesystem::path&)> readLauncherTarget;
    std::function<bool(const std::filesystem::path&, std::string_view command, std::string* error)> writeLauncher;
    // $XDG_CURRENT_DESKTOP: the running desktop's names, for OnlyShowIn and NotShowIn.
    std::string currentDesktop;
    TextLookup text;  // empty: English defaults
    // Where deletions are journaled (the data folder's Journal; empty folder: in memory only).
    journal::JournalPlace journal;

    std::string Text(std::string_view section, std::string_view key, std::string_view fallback) const;
};

// The locations of this user on Linux: $XDG_CONFIG_HOME/autostart (user), every
// absolute entry of $XDG_CONFIG_DIRS + /autostart in its order (common,
// /etc/xdg/autostart by default), the store folder in dataFolder, no registry locations.
StartupConfig LinuxStartupConfig(const platform::Environment& env, platform::Registry& registry,
                                 const std::filesystem::path& dataFolder);

// The locations of this user on Windows: the six registry locations, the Startup folder
// (the value Startup of HKEY_CURRENT_USER's Shell Folders) and the Common Startup
// folder (the same of HKEY_LOCAL_MACHINE), ".lnk" launchers, the store folder in
// dataFolder. Shortcuts are read and written through the hooks the caller sets.
StartupConfig WindowsStartupConfig(platform::Registry& registry, const std::filesystem::path& dataFolder);

// The shown texts of status and type (section StartupManager).
std::string StatusText(const StartupConfig& config, EntryStatus status);
std::string TypeText(const StartupConfig& config, EntryType type);

// The store key under HKEY_CURRENT_USER: one sub-key per disabled entry.
std::string DisabledStoreKey();

// The location of a display name (exact comparison), or nullopt (launcher folders).
std::optional<StartupLocation> LocationOf(const StartupConfig& config, std::string_view displayName);

// A folder as rows show it: the path with one trailing separator.
std::string FolderDisplay(const std::filesystem::path& folder);

// True when both name the same folder (a trailing separator and "." steps ignored).
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

// True for the system's launcher folders: their launchers belong to every user and to
// the packages that installed them, so they are never moved, changed or removed.
bool IsSystemFolder(const StartupConfig& config, const std::filesystem::path& folder);

// The system launcher that a launcher of this file name at the top of the user folder
// hides from the session (the first system folder's), or nullopt when there is none.
std::optional<std::filesystem::path> ShadowedSystemLauncher(const StartupConfig& config, std::string_view fileName);

}  // namespace tidyrex::startup
