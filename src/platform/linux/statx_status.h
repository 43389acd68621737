#pragma once
// What a statx result says of an entry, read one way by the status calls and the folder
// reader alike.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/file_ops.h"
#include "platform/linux/time_stamp.h"

namespace tidyrex::platform {

inline EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Symlink;
    return EntryKind::Other;
}

inline std::uint64_t StatxDevice(const struct statx& sx) {
    return (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
}

// The mount the entry belongs to; 0 where the system does not say.
inline std::uint64_t StatxMount(const struct statx& sx) { return (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0; }

inline std::int64_t StatxNs(const struct statx_timestamp& t) { return StampNs(t.tv_sec, t.tv_nsec); }

// The status of the entry that sx (asked for type, mode, size, times, identity, owner
// and links) describes.
inline EntryStatus StatusOfStatx(const struct statx& sx) {
    EntryStatus s;
    s.kind = KindOfMode(sx.stx_mode);
    s.size = s.kind == EntryKind::Folder ? 0 : sx.stx_size;
    s.modifiedNs = StatxNs(sx.stx_mtime);
    s.createdNs = StatxNs((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    s.device = StatxDevice(sx);
    s.inode = sx.stx_ino;
    // The process's ids do not change while it runs; asked once, not per entry.
    static const uid_t uid = ::geteuid();
    static const gid_t gid = ::getegid();
    if (uid == 0) s.readOnly = false;
    else if (sx.stx_uid == uid) s.readOnly = !(sx.stx_mode & S_IWUSR);
    else if (sx.stx_gid == gid) s.readOnly = !(sx.stx_mode & S_IWGRP);
    else s.readOnly = !(sx.stx_mode & S_IWOTH);
    s.mountId = StatxMount(sx);
    // A count the file system does not give is taken as several links: callers that
    // take a file once by its identity then look at it.
    s.links = (sx.stx_mask & STATX_NLINK) ? sx.stx_nlink : 2;
    s.mode = sx.stx_mode & 07777;
    s.owner = sx.stx_uid;
    s.group = sx.stx_gid;
    return s;
}

}  // namespace tidyrex::platform
