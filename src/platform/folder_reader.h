#pragma once
// One folder's entries at a time, in the order the file system returns them, with
// the status of an entry looked up only when asked for. Made for the junk scan,
// which decides per entry whether it needs more than the name and the kind.
// Links are never followed: a link is an entry of kind Symlink.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace tidyrex::platform {

// Why the last read of a FolderReader failed: Gone when the folder is no longer there
// (removed, or replaced by something that is no folder), Unreadable when it is there but
// could not be opened or listed (no permission, an input/output error).
enum class ReadFailure { None, Gone, Unreadable };

class FolderReader {
public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Reads the folder at path (a link to a folder is refused unless followLink, for a
    // folder the user named). False when it cannot be opened or listed; then it has no entries.
    bool read(const std::string& path, bool followLink = false);
    // Reads the folder that is entry index of parent (which must still be open).
    bool readChild(const FolderReader& parent, size_t index);
    // Why the last read or readChild returned false; None after one that succeeded.
    ReadFailure lastFailure() const { return failure_; }
    // Releases the folder handle; the names stay readable.
    void close();
    // Exchanges the two readers whole, open folder and all (a listing read on another
    // thread taken over by the walk).
    void swap(FolderReader& other) noexcept;

    size_t count() const { return entries_.size(); }
    std::string_view name(size_t i) const {
        return {names_.data() + entries_[i].offset, entries_[i].length};
    }
    EntryKind kind(size_t i) const { return entries_[i].kind; }
    // lstat of the entry relative to the open folder; nullopt when it vanished.
    std::optional<EntryStatus> status(size_t i) const;
    // True when entry i is a folder holding no entries at all (false when unreadable).
    bool isEmptyFolder(size_t i) const;
    // Reads up to size bytes from the start of entry i (a regular file, never through a
    // link); the number of bytes read, 0 when it cannot be opened or read.
    size_t readHead(size_t i, char* buffer, size_t size) const;
    // Identity of the folder read: device (as EntryStatus::device), inode and mount.
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }
    // The mount the folder was reached through; 0 where the system does not tell. A bind
    // mount shares its device with its source, so staying on one mount needs both.
    std::uint64_t mountId() const { return mountId_; }
    bool sameMount(const FolderReader& other) const {
        return device_ == other.device_ && mountId_ == other.mountId_;
    }
    // Whether a child folder lies on another mount than this one.
    bool isMountPoint(size_t i) const;

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        EntryKind kind;
    };
    bool load(int fd);

    bool failed(int error);

    int fd_ = -1;
    std::string path_;  // the folder's path, on systems whose calls take paths (Windows)
    ReadFailure failure_ = ReadFailure::None;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::uint64_t mountId_ = 0;
    std::vector<Entry> entries_;
    std::string names_;
};

// The folders where the freedesktop Trash keeps this user's items of the file system
// holding path: $topdir/.Trash/$uid and $topdir/.Trash-$uid, for topdir the root of the
// mount holding path and, when it lies higher, the highest ancestor on the same device
// (where the trash puts them). Listed whether they exist or not; empty when path cannot
// be resolved.
std::vector<std::string> VolumeTrashFoldersOf(const std::string& path);

}  // namespace tidyrex::platform
