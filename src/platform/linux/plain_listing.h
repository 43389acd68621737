#pragma once
// What a listing of a folder on the common local file systems already tells, so the
// walks can leave out system calls that would only repeat it.

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstddef>

namespace tidyrex::platform {

// The size of the largest record getdents64 can return (a name of 255 bytes).
constexpr std::size_t kLargestDirRecord = (19 + 256 + 7) / 8 * 8;

// Whether fd lies on a file system known to list plainly: getdents64 goes on filling
// the buffer while entries are left (so a read that leaves room for the largest record
// was the last one), every folder reports the volume's device, and a listing gives a
// folder's own inode number.
inline bool PlainFileSystem(int fd) {
    struct statfs sf {};
    if (::fstatfs(fd, &sf) != 0) return false;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case TMPFS_MAGIC: return true;
    default: return false;
    }
}

}  // namespace tidyrex::platform
