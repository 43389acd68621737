#pragma once
// Building the startup list: registry locations, the user's and the common
// launcher folders, and the store of disabled entries, in that order.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/startup_entry.h"

namespace tidyrex::startup {

// The whole list, read anew: the registry locations in order, the user folder with
// its sub-folders (whose launchers no session starts: listed as Disabled), the system
// folders in order without theirs, then the disabled store. Missing or unreadable places
// add no rows; only regular files are launchers. What was passed over (a launcher too
// large to read) is told in notes when given.
std::vector<StartupEntry> LoadStartupEntries(const StartupConfig& config, std::vector<std::string>* notes = nullptr);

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
// The launcher's Icon= value (a theme name or a path), or empty.
std::string LauncherIcon(const std::filesystem::path& launcher);

// Launchers are small; a larger file is not read.
inline constexpr std::uintmax_t kLauncherMaxBytes = 1024 * 1024;
// A launcher file's bytes: a regular file of at most kLauncherMaxBytes, opened without
// waiting (a FIFO is refused, not read); nullopt otherwise, *tooLarge set when larger.
std::optional<std::string> ReadLauncherFile(const std::filesystem::path& path, bool* tooLarge = nullptr);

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
