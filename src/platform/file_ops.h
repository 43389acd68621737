#pragma once
// File and folder operations of the removal and the scan: status without following
// links, the in-use test, removal of trees that never leaves them through a link or
// into another file system, overwriting, and moves.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tidyrex::platform {

enum class EntryKind { File, Folder, Symlink, Other };

// What lstat says about an entry (links are not followed).
struct EntryStatus {
    EntryKind kind = EntryKind::Other;
    std::uint64_t size = 0;         // bytes; 0 for folders
    std::int64_t modifiedNs = 0;    // last write, nanoseconds since the epoch
    std::int64_t createdNs = 0;     // birth time where the file system keeps one, else the change time
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool readOnly = false;          // the user may not write it
};

// The entry's status, or nullopt when it does not exist or cannot be looked at.
std::optional<EntryStatus> StatEntry(const std::filesystem::path& path);
// Like StatEntry, but follows links (used to test shortcut targets).
std::optional<EntryStatus> StatTarget(const std::filesystem::path& path);

// True when another process has the file open (on Linux: a write lease cannot be
// taken). False for folders, for files that cannot be tested and for missing files.
bool IsFileInUse(const std::filesystem::path& path);

// Whether the system can delete a file at its next start (Windows); false on Linux.
bool SupportsRemovalAtRestart();
// Schedules the file for deletion at the next start; false when refused or unsupported.
bool ScheduleRemovalAtRestart(const std::filesystem::path& path);

// One entry that an operation left in place, and why.
struct OpFailure {
    std::filesystem::path path;
    std::string reason;
};

// Removes a file, a link or a folder with everything below it. A link is removed as a
// link, never followed; folders of other file systems below it (mount points) are left
// alone and reported. Returns true when the path no longer exists.
bool RemoveTree(const std::filesystem::path& path, std::vector<OpFailure>& failures);

// Overwrites the regular file three times with pseudo-random data, flushing after each
// pass, and keeps its length. Links and non-regular files are refused. False with a
// reason on failure (the file is then not deleted by the callers).
bool OverwriteFile(const std::filesystem::path& path, std::string* error = nullptr);

// Overwrites then removes a file, or every file below a folder and then the folder tree.
// Files that cannot be overwritten are left in place and reported (so their folders stay).
// Returns true when the path no longer exists.
bool SecureRemoveTree(const std::filesystem::path& path, std::vector<OpFailure>& failures);

// Moves the entry to target (a full new path whose parent exists; target must not exist).
// Across file systems the entry is copied (links as links, without following them) and the
// source removed only after a complete copy. False with a reason on failure.
bool MoveEntry(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);

// Creates the folder and every missing level above it; true when it exists afterwards.
bool CreateFolders(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace tidyrex::platform
