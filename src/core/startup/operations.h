#pragma once
// The changes the startup manager makes on the user's request: disable, enable,
// move, delete and create. Each works on one row and tells its outcome; nothing
// is lost when an operation cannot be completed.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/startup/startup_entry.h"

namespace tidyrex::startup {

enum class OpOutcome {
    Done,           // the change was made (the row was updated)
    NotApplicable,  // the action does not apply to this row: the caller beeps
    Refused,        // nothing was changed; message says why
};

struct OpResult {
    OpOutcome outcome = OpOutcome::Done;
    std::string message;  // for Refused: the text to show the user
    bool ok() const { return outcome == OpOutcome::Done; }
};

// Moves an active row into the disabled store. A launcher is moved into the store
// folder byte for byte; a common launcher that cannot be moved is kept off by a user
// copy with Hidden=true. A second entry of an existing record name is stored under
// "Name (2)" and so on; the row then carries that record name.
OpResult DisableEntry(const StartupConfig& config, StartupEntry& row);

// Puts a disabled row back where it came from. Refused (the entry stays in the
// store) when that place is gone or already holds an entry of the same name.
OpResult EnableEntry(const StartupConfig& config, StartupEntry& row);

// Moves an active registry row to another registry location (by display name).
// Refused when the target key is missing or holds the name already, or the value is
// not text; the value then stays where it was.
OpResult MoveToLocation(const StartupConfig& config, StartupEntry& row, std::string_view targetDisplayName);

// Moves an active launcher of a folder of the user's (not a system folder) into another
// launcher folder, byte for byte: the new file is in place before the old one goes.
// Refused when the target folder is missing (the user folder is created) or already
// holds that file name, or the launcher belongs to the system; nothing changes then.
// Moved into a system folder, the launcher becomes readable by every user.
OpResult MoveLauncher(const StartupConfig& config, StartupEntry& row, const std::filesystem::path& targetFolder);

// True for rows that belong to the system: a launcher of a system folder, active or kept
// off for this user by a switched-off copy. They are disabled and enabled, never deleted.
bool BelongsToSystem(const StartupConfig& config, const StartupEntry& row);

// The title and question asked before DeleteEntry.
struct Question {
    std::string title, text;
};
Question DeleteQuestion(const StartupConfig& config, const StartupEntry& row);

// Removes the row's entry for good (after the caller's confirmation): an active
// launcher file or registry value, or a store record with its stored launcher.
// On Done the caller drops the row. Journaled in config.journal: what the entry was
// (the launcher file with its identity, or the value or record) before, and the
// outcome after; a refusal's message is the journaled reason.
OpResult DeleteEntry(const StartupConfig& config, const StartupEntry& row);

// Writes a new text value under an existing registry location; refused when the key
// is missing, the name empty or already there.
OpResult CreateRunValue(const StartupConfig& config, const StartupLocation& location, std::string_view name,
                        std::string_view command);

// Writes a new launcher "<name>.desktop" into folder (the user folder is created when
// missing) that starts command; refused for a name that cannot be a file name, a
// command with a line break, or an existing file. A launcher that takes the place of a
// system one (same file name in the user folder) is marked so: deleting or disabling it
// later gives the system one back instead of switching it off.
inline constexpr std::string_view kCreatedOverSystemKey = "X-Tidyrex-Created-Over-System";
OpResult CreateLauncher(const StartupConfig& config, const std::filesystem::path& folder, std::string_view name,
                        std::string_view command);

}  // namespace tidyrex::startup
