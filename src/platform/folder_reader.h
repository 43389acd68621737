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
    // Releases the folder handle; the names stay readable.
    void close();

    size_t count() const { return entries_.size(); }
    std::string_view name(size_t i) const {
        return {names_.data() + entries_[i].offset, entries_[i].length};
    }
    EntryKind kind(size_t i) const { return entries_[i].kind; }
    // lstat of the entry relative to the open folder; nullopt when it vanished.
    std::optional<EntryStatus> status(size_t i) const;
    // True when entry i is a folder holding no entries at all (false when unreadable).
    bool isEmptyFolder(size_t i) const;
    // Device of the folder read (for staying on one file system).
    std::uint64_t device() const { return device_; }
    // Whether a child folder lies on another file system than this one.
    bool isMountPoint(size_t i) const;

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        EntryKind kind;
    };
    bool load(int fd);

    int fd_ = -1;
    std::uint64_t device_ = 0;
    std::vector<Entry> entries_;
    std::string names_;
};

}  // namespace tidyrex::platform
