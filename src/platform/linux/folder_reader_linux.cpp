// getdents64 straight into one name buffer: the scan lists every folder of a drive,
// so the listing avoids readdir's per-entry copies and asks for no status it does
// not need (the kind comes from d_type where the file system supplies it).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/folder_reader.h"
#include "platform/linux/statx_status.h"

namespace tidyrex::platform {

namespace {

// Mirrors the record that getdents64 writes. Records follow one another at d_reclen intervals,
// which include padding. They are walked by that length and never by the name's length.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Types other than regular file, folder and link, including DT_UNKNOWN, become Other. load later
// re-checks every Other entry with fstatat when any DT_UNKNOWN was seen.
EntryKind kindOf(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryKind::File;
        case DT_DIR: return EntryKind::Folder;
        case DT_LNK: return EntryKind::Symlink;
        default: return EntryKind::Other;
    }
}

// Device and mount of a path (followed), or false.
bool placeOf(const std::string& path, std::uint64_t& device, std::uint64_t& mount) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_MNT_ID, &sx) != 0) return false;
    device = StatxDevice(sx);
    mount = StatxMount(sx);
    return true;
}

// Only fed realpath output, which has no trailing slash. "/a/b" gives "/a"; "/a" has its slash at
// 0 and gives "/"; a path without a slash also gives "/".
std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

FolderReader::~FolderReader() { close(); }

// Can be called repeatedly: resetting fd_ to -1 keeps a later close or the destructor from closing
// the descriptor twice.
void FolderReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Exchanges the descriptor too, so ownership of the open folder moves with the listing that
// depends on it.
void FolderReader::swap(FolderReader& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(failure_, other.failure_);
    std::swap(device_, other.device_);
    std::swap(inode_, other.inode_);
    std::swap(mountId_, other.mountId_);
    entries_.swap(other.entries_);
    names_.swap(other.names_);
}

// Always returns false so callers can end with return failed(...). Only "no such path", "not a
// folder" and "link refused under O_NOFOLLOW" count as Gone; any other errno is Unreadable.
bool FolderReader::failed(int error) {
    // Vanished, or swapped for a file or a link since it was listed: nothing to read.
    const bool gone = error == ENOENT || error == ENOTDIR || error == ELOOP;
    failure_ = gone ? ReadFailure::Gone : ReadFailure::Unreadable;
    return false;
}

// Drops any previous folder and listing first, so a failed read leaves an empty, closed reader.
// Without followLink, a link as the last path component fails with ELOOP and is reported as Gone.
bool FolderReader::read(const std::string& path, bool followLink) {
    close();
    entries_.clear();
    names_.clear();
    failure_ = ReadFailure::None;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | (followLink ? 0 : O_NOFOLLOW) | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    return load(fd);
}

// Opens the child by name relative to the parent's open descriptor, never following a link.
// Renaming an ancestor after the parent was listed therefore does not change which folder is
// reached. The parent must still be open.
bool FolderReader::readChild(const FolderReader& parent, size_t index) {
    close();
    entries_.clear();
    names_.clear();
    failure_ = ReadFailure::None;
    if (parent.fd_ < 0) return failed(EBADF);
    std::string name(parent.name(index));
    int fd = ::openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    return load(fd);
}

// Takes ownership of fd. Each entry stores an offset and length into names_, where every name ends
// in a NUL. names_.data() + offset can thus be passed straight to the *at calls.
bool FolderReader::load(int fd) {
    fd_ = fd;
    // One call per folder entered: its identity and the mount it was reached through.
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &sx) != 0) {
        const int error = errno;
        close();
        return failed(error);
    }
    device_ = StatxDevice(sx);
    inode_ = sx.stx_ino;
    mountId_ = StatxMount(sx);
    // A 32 KiB stack buffer, aligned to 8 bytes for the records' 64-bit fields. Large folders need
    // several getdents64 calls, each returning a batch of whole records.
    alignas(8) char buf[32768];
    bool needTypes = false;
    for (;;) {
        long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            entries_.clear();
            names_.clear();
            return failed(error);
        }
        // Read on until the folder says it has no more: a read that a signal (or an
        // io_uring notice to this thread) ends early is short too.
        if (n == 0) break;
        for (long pos = 0; pos < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buf + pos);
            pos += d->d_reclen;
            const char* nm = d->d_name;
            // Skips "." and ".." only; names such as ".a" or "..b" are kept.
            if (nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0))) continue;
            size_t len = std::strlen(nm);
            // The offset is the size of names_ before this name is appended. For example, "a" gets
            // offset 0 and length 1, names_ becomes "a\0", and a following "bc" gets offset 2.
            entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(len),
                                kindOf(d->d_type)});
            if (d->d_type == DT_UNKNOWN) needTypes = true;
            names_.append(nm, len);
            names_.push_back('\0');
        }
    }
    if (needTypes) {
        // Some file systems leave d_type empty; ask for those entries only.
        for (auto& e : entries_) {
            // Every entry still marked Other is checked, which also re-checks entries reported as
            // sockets, pipes or devices. A failed fstatat leaves the entry as Other.
            if (e.kind != EntryKind::Other) continue;
            struct stat es {};
            if (::fstatat(fd_, names_.data() + e.offset, &es, AT_SYMLINK_NOFOLLOW) == 0) e.kind = KindOfMode(es.st_mode);
        }
    }
    return true;
}

// Queries one listed entry by name without following links. Returns nothing if the reader is
// closed or the entry has vanished or cannot be queried since the listing.
std::optional<EntryStatus> FolderReader::status(size_t i) const {
    if (fd_ < 0) return std::nullopt;
    struct statx sx {};
    if (::statx(fd_, names_.data() + entries_[i].offset, AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_CTIME | STATX_INO |
                    STATX_UID | STATX_GID | STATX_NLINK | STATX_MNT_ID,
                &sx) != 0)
        return std::nullopt;
    return StatusOfStatx(sx);
}

// Reads the child only until a name other than "." or ".." turns up, so a small buffer usually
// decides on the first batch. A child that cannot be opened or read counts as not empty.
bool FolderReader::isEmptyFolder(size_t i) const {
    if (fd_ < 0) return false;
    int fd = ::openat(fd_, names_.data() + entries_[i].offset, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char buf[1024];
    bool empty = true;
    for (;;) {
        long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            empty = false;
            break;
        }
        if (n == 0) break;
        for (long pos = 0; pos < n && empty;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buf + pos);
            pos += d->d_reclen;
            const char* nm = d->d_name;
            if (!(nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0)))) empty = false;
        }
        if (!empty) break;
    }
    ::close(fd);
    return empty;
}

// A child whose device or mount id differs from the listed folder's own, recorded in load, is
// treated as a mount point. A failed query gives false.
bool FolderReader::isMountPoint(size_t i) const {
    if (fd_ < 0) return false;
    struct statx sx {};
    if (::statx(fd_, names_.data() + entries_[i].offset, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &sx) != 0)
        return false;
    return StatxDevice(sx) != device_ || StatxMount(sx) != mountId_;
}

// Returns the number of bytes read into buffer, at most size. The result is 0 for entries not
// listed as files, for files that cannot be opened, and for anything fstat no longer shows as a
// regular file.
size_t FolderReader::readHead(size_t i, char* buffer, size_t size) const {
    if (fd_ < 0 || entries_[i].kind != EntryKind::File) return 0;
    // Non-blocking: a file swapped for a pipe since the listing must not hang the scan.
    int fd = ::openat(fd_, names_.data() + entries_[i].offset,
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    size_t done = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (done < size) {
            ssize_t n = ::read(fd, buffer + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return done;
}

// Resolves the path, then climbs parents while they stay on its device. mountTop is the highest
// ancestor still in the same mount; deviceTop is the highest on the same device. For uid 1000 and
// top /media/usb, the result is "/media/usb/.Trash/1000" and "/media/usb/.Trash-1000", then the
// same pair for deviceTop if it differs.
std::vector<std::string> VolumeTrashFoldersOf(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string p(real);
    std::free(real);
    std::uint64_t device = 0, mount = 0;
    if (!placeOf(p, device, mount)) return {};
    std::string mountTop = p, deviceTop = p;
    bool sameMount = true;
    // sameMount latches false at the first mount change, so mountTop stops there while deviceTop
    // keeps climbing until the device changes or a parent cannot be queried.
    for (std::string q = p; q != "/";) {
        q = parentOf(q);
        std::uint64_t d = 0, m = 0;
        if (!placeOf(q, d, m) || d != device) break;
        deviceTop = q;
        sameMount = sameMount && m == mount;
        if (sameMount) mountTop = q;
    }
    const std::string uid = std::to_string(::getuid());
    std::vector<std::string> tops{mountTop};
    if (deviceTop != mountTop) tops.push_back(deviceTop);
    std::vector<std::string> out;
    for (const std::string& top : tops) {
        // At the root the base is empty, giving "/.Trash/1000" rather than "//.Trash/1000".
        const std::string base = top == "/" ? std::string() : top;
        out.push_back(base + "/.Trash/" + uid);
        out.push_back(base + "/.Trash-" + uid);
    }
    return out;
}

}  // namespace tidyrex::platform
