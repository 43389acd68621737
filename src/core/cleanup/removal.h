#pragma once
// The removal core shared by the disk cleanup and the duplicate finder: each path is
// deleted, trashed, moved to the holding folder or overwritten and deleted, and the
// caller learns per path what happened. Nothing is shown to the user from here.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal/journal.h"
#include "core/settings/options.h"
#include "platform/file_ops.h"

namespace tidyrex::cleanup {

// The method of the Options: Recycle while `Permanently` is missing, else the first
// true of Permanently, Recycle, RemoveToFolder, SecureRemove; nullopt when none is
// (then nothing is removed).
std::optional<RemovalKind> RemovalMethod(const Options& options);

// The in-use test of the scan and the removal. On Linux a file named "index.dat" gets
// no special treatment (no program keeps such a file open there), so the lease test
// applies to it like to any file; where the system can delete at restart, such files
// count as not in use because the removal schedules them instead.
bool IsLocked(const std::filesystem::path& path);
// IsLocked of many files at once (inUse[k] for paths[k]): the system tests them in
// batches, and only those found in use are asked again through IsLocked.
void AreLocked(const std::vector<std::string>& paths, std::vector<unsigned char>& inUse);

// What the item looked like when it was found; an item that no longer matches is
// skipped (reported as Changed) rather than removed. A folder is known by its kind,
// inode and device only: removing found items inside it moves its modification time.
struct ItemStamp {
    platform::EntryKind kind = platform::EntryKind::File;
    std::uint64_t size = 0;        // compared for files only
    std::int64_t modifiedNs = 0;   // compared for files, when non-zero
    std::uint64_t inode = 0;       // compared when non-zero
    std::uint64_t device = 0;      // compared when non-zero
    // A folder found empty: it counts as changed once it holds anything, which was
    // never shown (and a permanent removal takes it only while it is empty).
    bool empty = false;
};

struct RemovalItem {
    std::filesystem::path path;  // full path; a folder without a trailing separator
    std::optional<ItemStamp> expect;
    // The scan target (or search folder) the item was found under. It is opened as is;
    // every folder below it on the way to the item is opened without following links,
    // so a folder swapped for a link since the scan is never followed. Empty: the item's
    // folder is opened as is and only the item itself is not followed.
    std::filesystem::path root = {};
    // The item's number in the journal of the run (from 1); 0: its position in the request + 1.
    std::size_t journalNumber = 0;
};

struct RemovalRequest {
    std::vector<RemovalItem> items;
    RemovalKind method = RemovalKind::Recycle;
    std::filesystem::path holdingFolder;  // for RemoveToFolder
    std::filesystem::path dataHome;       // $XDG_DATA_HOME: the home trash lives below it
    // Never removed, nor anything that holds them: the data folder, the home folder.
    // Volume roots are always refused.
    std::vector<std::filesystem::path> protectedPaths;
    // The journal of a larger run that these paths belong to: each outcome is recorded
    // there (the caller wrote the plan and finishes it). Null: RemovePaths journals the
    // run itself in `journal` (in memory only when its folder is empty).
    journal::RunJournal* journalRun = nullptr;
    journal::JournalPlace journal;
};

enum class PathResult {
    Removed,             // deleted (or overwritten and deleted)
    Trashed,             // in the desktop's trash
    MovedToFolder,       // in the holding folder
    ScheduledAtRestart,  // left for the system to delete at its next start
    AlreadyGone,         // did not exist any more
    Changed,             // differs from what was found; left alone
    Protected,           // a volume root, the home or data folder or one holding them
    InUse,               // open in another program; left alone
    NoTrashAvailable,    // no usable trash for it; left alone, never deleted instead
    Failed,              // left in place or partly removed; see reason
};

// "removed", "trashed", ... (for logs and the command line).
std::string_view PathResultName(PathResult result);
// How a result is journaled: done (removed, trashed, moved, scheduled, already gone),
// skipped on purpose (changed, protected, in use, no trash) or failed.
journal::ItemStatus JournalStatusOf(PathResult result);
// What identifies an item in a journal: its path and, from the stamp it was found
// with (or else from the file system now), kind, device, inode, size and time.
journal::ItemIdentity JournalIdentity(const std::filesystem::path& path, const std::optional<ItemStamp>& stamp);

struct PathReport {
    std::filesystem::path path;
    PathResult result = PathResult::Failed;
    std::string reason;          // why it was not removed, with the entries left behind
    std::filesystem::path movedTo;  // trash or holding folder location
    // Secure method: files that were unlinked without being overwritten because other
    // hard links still hold their content (it stays readable through those).
    std::vector<std::filesystem::path> notOverwritten;
    std::string note;            // the above for the user; empty when there is nothing to say
};

struct RemovalReport {
    bool stopped = false;        // the stop token ended the run; later paths untouched
    bool rebootNeeded = false;   // at least one path was scheduled for the next start
    std::vector<PathReport> paths;  // one per path handled, in order
    // The paths that still exist (not removed), for the closing message.
    std::size_t notRemovedCount() const;
    // The journal's records of the run (what the journal file holds) and why the file
    // could not be written, if it could not.
    journal::RunRecord journal;
    std::string journalError;
};

// Records the report of one path as the outcome of item `number`.
void JournalPath(journal::RunJournal& run, std::size_t number, const PathReport& report);

// done counts the paths handled; current is the last component of the path at hand.
// Why an item was not removed, from the failures below it: a failure of the item itself
// is its reason alone (the item's path is shown in front of it), others name their path.
std::string DescribeFailures(const std::filesystem::path& entry, const std::vector<platform::OpFailure>& failures);

using RemovalProgress = std::function<void(std::size_t done, std::size_t total, std::string_view current)>;

// Removes each path with the method, in order. Checks the stop token after each path
// (the path at hand is finished). Never throws; every outcome is in the report and in
// the journal (the plan is written before the first path is touched).
RemovalReport RemovePaths(const RemovalRequest& request, std::stop_token stop = {},
                          const RemovalProgress& progress = {});

// The holding-folder place of an item: holding folder + the item's folder path without
// its leading "/" (on Windows: without the ":" after the drive letter).
std::filesystem::path HoldingTarget(const std::filesystem::path& holdingFolder, const std::filesystem::path& item);

}  // namespace tidyrex::cleanup
