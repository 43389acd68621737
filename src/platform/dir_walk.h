#pragma once
// Folder listing and fast size walks of the real file system. Symbolic links are
// never followed: a link is an entry of its own (not a folder) with its own size.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tidyrex::platform {

struct DirEntry {
    std::string name;          // the raw bytes of the name
    bool isFolder = false;     // a real folder, never a link to one
    bool isLink = false;
    bool hidden = false;       // on Linux: the name starts with "."
    std::uint64_t size = 0;    // bytes of a non-folder entry (a link: the link itself); 0 for folders
    std::uint64_t device = 0;  // with sizes only
    std::uint64_t inode = 0;   // with sizes only
    std::uint64_t links = 1;   // hard links to the entry; with sizes only
};

enum class ListStatus { Ok, NotFound, NoAccess, NotAFolder, Failed };

// Receives each entry; returns false to end the listing early.
using DirEntryVisitor = std::function<bool(const DirEntry&)>;

// Lists the entries of folder ("." and ".." left out) in the order the system gives.
// The folder itself is opened without following a final link (a link is NotAFolder).
// withSizes=false reads no sizes where the listing already tells folders from the
// rest (size, device, inode and links then stay 0 / 1). An entry that vanishes
// while it is listed is left out. Returns the status of opening and reading folder.
ListStatus ListFolder(const std::filesystem::path& folder, const DirEntryVisitor& visit, bool withSizes = true);

struct SizeWalkOptions {
    // Enter only folders on this device: a mount point of another volume below the
    // folder counts 0 (and is counted in otherDevice). nullopt: cross into other volumes.
    std::optional<std::uint64_t> device;
    // Count a file with several hard links below the folder once (else once per link).
    bool hardLinksOnce = true;
    // Worker threads; 0 chooses (up to 2; a second one starts only when there is
    // work for it).
    unsigned threads = 0;
    // Trust the kinds a listing gives (a folder is opened without a stat of its own).
    // false: a stat of every entry, as on file systems whose listings carry no kinds;
    // the same result, more system calls.
    bool listingHints = true;
};

struct SizeWalkResult {
    ListStatus status = ListStatus::Failed;  // of the folder itself
    std::uint64_t bytes = 0;        // sum of the sizes of every non-folder entry below
    std::uint64_t files = 0;        // non-folder entries counted
    std::uint64_t folders = 0;      // folders read, the folder itself included
    std::uint64_t unreadable = 0;   // folders that could not be opened or read to the end
    std::uint64_t otherDevice = 0;  // folders left out as they lie on another volume
    std::uint64_t loops = 0;        // folders left out as they are their own ancestor
    bool stopped = false;           // the stop token ended the walk (bytes are partial)
};

// Sums the sizes of every non-folder entry below folder, hidden ones included,
// walking each folder once. Links are never followed; a folder that is its own
// ancestor (a bind-mount loop) is skipped; folders that cannot be read count 0.
// Memory grows with the depth and width of the tree, not with its number of files
// (except one record per file with several hard links when hardLinksOnce is set).
SizeWalkResult SumFolderSizes(const std::filesystem::path& folder, const SizeWalkOptions& options,
                              std::stop_token stop = {});

// SumFolderSizes of each of folders in one walk: the folders share the threads, so
// every core stays busy from the first folder to the last. Each result is as
// SumFolderSizes would give it alone (a hard-linked file counts once per folder).
// started, when set, is called with a folder's index as the walk takes it up, in the
// order of folders, on one of the walk's threads, one call at a time.
std::vector<SizeWalkResult> SumFolderSizesEach(const std::vector<std::filesystem::path>& folders,
                                               const SizeWalkOptions& options, std::stop_token stop = {},
                                               const std::function<void(std::size_t)>& started = {});

// The device number of path itself (a final link is not followed), or nullopt.
std::optional<std::uint64_t> DeviceOf(const std::filesystem::path& path);

}  // namespace tidyrex::platform
