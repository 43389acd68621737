#pragma once
// File and folder operations of the removal and the scan: status without following
// links, the in-use test, removal of trees that never leaves them through a link or
// into another mount, overwriting, and moves. The removal works on placed entries:
// reached one folder at a time and acted on relative to the open folder that holds
// them, so paths of any length work and a folder swapped for a link is never followed.

#include <cstdint>
#include <filesystem>
#include <utility>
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
    std::uint64_t mountId = 0;      // the mount it belongs to; 0 when the system does not say
    std::uint64_t links = 1;        // hard links to it
    std::uint32_t mode = 0;         // permission bits (07777); 0 when the system does not say
    std::uint32_t owner = 0, group = 0;
};

// The entry's status, or nullopt when it does not exist or cannot be looked at.
std::optional<EntryStatus> StatEntry(const std::filesystem::path& path);
// Like StatEntry, but follows links (used to test shortcut targets).
std::optional<EntryStatus> StatTarget(const std::filesystem::path& path);
// False only when the entry is known not to exist (a link counts as existing); an
// entry that cannot be looked at, or whose path is too long to look at directly, is
// looked up folder by folder and counts as existing when that fails too.
bool EntryExists(const std::filesystem::path& path);

// An entry reached without following links below a root: the open folder holding it
// and its name there. Move-only; closes the folder when destroyed.
class PlacedEntry {
public:
    PlacedEntry() = default;
    PlacedEntry(std::intptr_t folder, std::string name, std::filesystem::path path, std::filesystem::path realPath)
        : folder_(folder), name_(std::move(name)), path_(std::move(path)), realPath_(std::move(realPath)) {}
    PlacedEntry(PlacedEntry&& o) noexcept { *this = std::move(o); }
    PlacedEntry& operator=(PlacedEntry&& o) noexcept;
    PlacedEntry(const PlacedEntry&) = delete;
    PlacedEntry& operator=(const PlacedEntry&) = delete;
    ~PlacedEntry();

    std::intptr_t folder() const { return folder_; }  // the system's handle of the holding folder
    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }          // as given, normalised
    const std::filesystem::path& realPath() const { return realPath_; }  // the root's links resolved

private:
    std::intptr_t folder_ = -1;
    std::string name_;
    std::filesystem::path path_, realPath_;
};

enum class PlaceError {
    None,
    NotFound,      // a folder on the way or the entry's folder does not exist
    LinkOnTheWay,  // a folder below the root is a link or no folder (moved or swapped)
    Failed,        // anything else; see detail
};

struct PlaceResult {
    std::optional<PlacedEntry> entry;
    PlaceError error = PlaceError::Failed;
    std::string detail;
};

// Opens the folder that holds path. The root (the folder the item was found under) is
// opened as is: it may hold links the user chose. Every folder below it is opened
// without following links. With an empty root, or a root that does not hold path, the
// path's folder is opened as is and only the last component is not followed.
PlaceResult PlaceEntry(const std::filesystem::path& root, const std::filesystem::path& path);

// The placed entry's status (links not followed). missing, when given, is set true only
// when the entry does not exist.
std::optional<EntryStatus> StatEntry(const PlacedEntry& entry, bool* missing = nullptr);
// True when something is mounted on the entry (its mount differs from its folder's).
bool IsMountPoint(const PlacedEntry& entry);
// True when the entry is a folder holding no entries at all (links not followed; false
// when it cannot be read).
bool IsEmptyFolder(const PlacedEntry& entry);
// Removes the folder only while it holds nothing: the system refuses it otherwise, in
// the same step. False when it was not removed; *notEmpty tells that it held something.
bool RemoveEmptyFolder(const PlacedEntry& entry, bool* notEmpty, std::string* error = nullptr);

// True when another process has the file open (on Linux: a write lease cannot be
// taken). False for folders, for files that cannot be tested and for missing files.
bool IsFileInUse(const std::filesystem::path& path);

// The name of the lock file in the folder that a running program holds, or nullopt:
// a symbolic link "lock" (Firefox, Thunderbird) or "SingletonLock" (Chromium and its
// kin), which the program makes at its start and removes at its end, or a ".parentlock"
// that another process holds a lock on.
std::optional<std::string> HeldProgramLock(const std::filesystem::path& folder);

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
// link, never followed; mount points below it (other file systems and bind mounts of
// the same one) are neither entered nor removed, and are reported. Returns true when the
// entry no longer exists.
bool RemoveTree(const PlacedEntry& entry, std::vector<OpFailure>& failures);
// The same for a path whose folder is opened as is.
bool RemoveTree(const std::filesystem::path& path, std::vector<OpFailure>& failures);

// Overwrites the regular file three times with pseudo-random data, flushing after each
// pass, and keeps its length. Links, non-regular files and files with other hard links
// (their content belongs to those too) are refused. False with a reason on failure.
bool OverwriteFile(const std::filesystem::path& path, std::string* error = nullptr);

// Overwrites then removes a file, or every file below a folder and then the folder tree.
// A file with other hard links is unlinked without being overwritten and listed in
// notOverwritten: its content stays reachable through the other links. Files that cannot
// be overwritten are left in place and reported (so their folders stay). Mount points are
// left as RemoveTree leaves them. Returns true when the entry no longer exists.
bool SecureRemoveTree(const PlacedEntry& entry, std::vector<OpFailure>& failures,
                      std::vector<std::filesystem::path>& notOverwritten);

// Moves the entry to target (a full new path whose parent exists; target must not exist).
// Across file systems the entry is copied (links as links, without following them) and the
// source removed only after a complete copy. False with a reason on failure.
bool MoveEntry(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);

// Moves the entry into base/below, keeping its name or, when that is taken, the first
// free "name (2)", "name (3)", ... base is created as named and opened as is; the levels of
// below are created and opened without following links. Across file systems as MoveEntry
// (a tree holding a mount point is not copied). movedTo receives the new path.
bool MoveIntoFolder(const PlacedEntry& entry, const std::filesystem::path& base, const std::filesystem::path& below,
                    std::filesystem::path* movedTo, std::string* error = nullptr);

// Creates the folder and every missing level above it; true when it exists afterwards.
bool CreateFolders(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace tidyrex::platform
