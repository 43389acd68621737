#pragma once
// What a listing of a folder on the common local file systems already tells, so the
// walks can leave out system calls that would only repeat it.

#include <linux/magic.h>
#include <sys/vfs.h>

namespace tidyrex::platform {

// Whether fd lies on a file system known to list plainly: every folder reports the
// volume's device, and a listing gives a folder's own inode number. (A short listing
// read is no sign of the end on any of them: a signal ends a read early.)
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
