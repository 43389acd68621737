#pragma once
// Building the startup list: registry locations, the user's and the common
// launcher folders, and the store of disabled entries, in that order.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/startup_entry.h"

namespace tidyrex::startup {

// The whole list, read anew: the registry locations in order, the user folder with
// its sub-folders, the common folder without, then the disabled store. Missing or
// unreadable places add no rows.
std::vector<StartupEntry> LoadStartupEntries(const StartupConfig& config);

// Appends the rows of one registry location (text values only; the default value skipped).
void ReadRunKey(const StartupConfig& config, const StartupLocation& location, std::vector<StartupEntry>& rows);
// Appends the launcher rows of one folder (sorted by name; links to folders never followed).
void ReadStartupFolder(const StartupConfig& config, const std::filesystem::path& folder, bool withSubFolders,
                       std::vector<StartupEntry>& rows);
// Appends the rows of the disabled store.
void ReadDisabledEntries(const StartupConfig& config, std::vector<StartupEntry>& rows);

// The program a launcher starts (with its full path when found in the search path),
// or empty when the file is missing or names none.
std::string ShortcutTarget(const StartupConfig& config, const std::filesystem::path& launcher);

// A launcher file's bytes, or nullopt when it cannot be read.
std::optional<std::string> ReadLauncherFile(const std::filesystem::path& path);

// One record of the disabled store as stored.
struct DisabledRecord {
    std::string recordName;  // the sub-key name (the row's Name)
    std::string Path, Key, RootKey, Type;
    std::string originalName;  // the entry's own name (differs when two records collide)
    // A user copy with Hidden=true that keeps a system launcher off: for a system launcher
    // switched off here (Key = RootKey = the system folder), or in place of a disabled user
    // launcher that hid a system one (Key = RootKey = the user folder, launcher in the store).
    std::string overrideFile;
};
std::optional<DisabledRecord> ReadDisabledRecord(const StartupConfig& config, const std::string& recordName);

}  // namespace tidyrex::startup
