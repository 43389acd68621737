/*
 * Removes, securely overwrites, moves and inspects file-system entries without following symbolic
 * links below a given point and without crossing into another mount. PlaceEntry turns a path into
 * a PlacedEntry: an O_PATH descriptor of its folder plus its final name. Folders below an optional
 * root are opened without following links, and later calls use the *at system calls on that
 * descriptor, so a renamed folder higher up cannot redirect them. Removals recurse through
 * removeAt with a TreeOp that collects failures. Moves use renameat2 and fall back to copyAt
 * followed by removeAt when the rename crosses file systems. Mounts are told apart by statx device
 * and mount id.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/linux/statx_status.h"
#include "platform/linux/write_lease.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) { return std::strerror(err); }

// STATX_MNT_ID is requested so that sameMount can compare mount ids; fields the kernel did not
// fill are missing from stx_mask.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME |
                                STATX_CTIME | STATX_INO | STATX_UID | STATX_GID | STATX_NLINK | STATX_MNT_ID;
// Folders on the way to an item are only passed through, never read.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A descriptor closed at the end of the scope.
struct Fd {
    // A descriptor owned by one scope: reset closes the old value before taking a new one, and
    // release gives ownership to the caller and leaves -1.
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    void reset(int f) {
        if (fd >= 0) ::close(fd);
        fd = f;
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

struct timespec toTimespec(const struct statx_timestamp& t) {
    struct timespec ts {};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ts;
}

// sx is cleared first, so fields the kernel leaves unset read as zero. On false, errno is the one
// statx set.
bool statxRaw(int dirfd, const char* name, int flags, struct statx& sx) {
    sx = {};
    return ::statx(dirfd, name, flags, kStatxMask, &sx) == 0;
}

// A bind mount of the same file system keeps the device number, so the mount id decides
// where the system gives one.
bool sameMount(const struct statx& a, const struct statx& b) {
    // Different devices always mean different mounts. The mount id is compared only when both
    // sides report it; otherwise equal devices count as one mount.
    if (StatxDevice(a) != StatxDevice(b)) return false;
    if ((a.stx_mask & STATX_MNT_ID) && (b.stx_mask & STATX_MNT_ID)) return a.stx_mnt_id == b.stx_mnt_id;
    return true;
}

// Returns nullopt before any conversion, so errno is still the one statx set; StatEntry relies on
// this.
std::optional<EntryStatus> statxAt(int dirfd, const char* name, int flags) {
    struct statx sx {};
    if (!statxRaw(dirfd, name, flags, sx)) return std::nullopt;
    return StatusOfStatx(sx);
}

// The names of a folder's entries (without "." and ".."); false when it cannot be read.
bool listNames(int fd, std::vector<std::string>& names) {
    // closedir closes the descriptor given to fdopendir, so a duplicate is handed over and the
    // caller's fd stays open.
    int dup = ::dup(fd);
    if (dup < 0) return false;
    DIR* d = ::fdopendir(dup);
    if (!d) {
        ::close(dup);
        return false;
    }
    // readdir returns null both at the end and on an error, so errno is cleared first and checked
    // afterwards.
    errno = 0;
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    bool ok = errno == 0;
    ::closedir(d);
    return ok;
}

// Absolute, normalised, without a trailing separator.
fs::path normalisedAbsolute(const fs::path& p) {
    // If absolute() fails, the path is used as given. lexically_normal resolves "." and ".."
    // without touching the disk, and the trailing separator is stripped so that filename() yields
    // the last component: "/a/b/../c/" becomes "/a/c".
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    std::string s = a.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The root is dropped, and so are empty and "." components: "/a/./b" gives {"a", "b"}.
std::vector<std::string> componentsOf(const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& c : p.relative_path())
        if (!c.empty() && c != ".") out.push_back(c.string());
    return out;
}

// Opens a folder as named, links followed; a path too long for one call is opened a
// folder at a time from "/". -1 with errno set on failure.
int openAsIs(const fs::path& folder) {
    // A path longer than PATH_MAX fails with ENAMETOOLONG. Only an absolute path then falls back
    // to a walk from "/", which follows links at each step like the single open would.
    int fd = ::open(folder.c_str(), kWalkFlags);
    if (fd >= 0 || errno != ENAMETOOLONG || !folder.is_absolute()) return fd;
    Fd cur(::open("/", kWalkFlags));
    for (const auto& c : componentsOf(folder)) {
        if (cur.fd < 0) return -1;
        cur.reset(::openat(cur.fd, c.c_str(), kWalkFlags));
    }
    return cur.release();
}

// Opens base/components without following any link. openat2 does it in one call where
// the kernel has it and the path fits; otherwise one component at a time.
int openNoFollow(int base, const std::vector<std::string>& components) {
    std::string rel;
    for (const auto& c : components) rel += (rel.empty() ? "" : "/") + c;
    // openat2 is used only when the joined path fits in PATH_MAX. RESOLVE_NO_SYMLINKS refuses any
    // link on the way. ENOSYS, EPERM, EINVAL and E2BIG fall through to the walk below, and other
    // errors are returned as they are.
    if (!rel.empty() && rel.size() < PATH_MAX) {
        struct open_how how {};
        how.flags = kWalkFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = ::syscall(SYS_openat2, base, rel.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG) return -1;
    }
    // The walk works on a duplicate, so closing the intermediate folders never closes the caller's
    // base.
    Fd cur(::dup(base));
    for (const auto& c : components) {
        if (cur.fd < 0) return -1;
        int next = ::openat(cur.fd, c.c_str(), kWalkFlags | O_NOFOLLOW);
        struct stat st {};
        // A component that is not a folder, or a link opened as itself, is turned into ELOOP;
        // PlaceEntry maps ELOOP to LinkOnTheWay.
        if (next >= 0 && (::fstat(next, &st) != 0 || !S_ISDIR(st.st_mode))) {
            ::close(next);
            next = -1;
            errno = ELOOP;  // O_PATH with O_NOFOLLOW opens a link itself
        }
        cur.reset(next);
    }
    return cur.release();
}

// Opens a regular file for overwriting; a read-only file of our own gets its write bit,
// as the attribute reset does elsewhere. -1 with why on failure.
int openForOverwrite(int dirfd, const char* name, std::string& why) {
    // Only on EACCES, and only for a regular file owned by the effective user, is the write bit
    // added and the open tried again. The mode change stays in place even if the second open
    // fails.
    int fd = ::openat(dirfd, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) {
        struct stat st {};
        if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && ::fchmodat(dirfd, name, (st.st_mode & 07777) | S_IWUSR, 0) == 0)
            fd = ::openat(dirfd, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) why = "cannot open for overwriting: " + errnoText(errno);
    return fd;
}

// pwrite at an explicit offset, advanced with each partial write, so the descriptor's position is
// never used.
bool writeFully(int fd, const unsigned char* data, size_t len, std::uint64_t offset) {
    while (len > 0) {
        ssize_t n = ::pwrite(fd, data, len, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Three passes run over the length found at the start, and the file is never truncated. fdatasync
// after each pass puts that pattern on disk before the next one overwrites it. A 150000-byte file
// is written in chunks of 65536, 65536 and 18928 bytes per pass.
bool overwriteFd(int fd, std::string& why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    constexpr size_t kBlock = 1 << 16;
    std::vector<unsigned char> block(kBlock);
    std::random_device seed;
    // The generator is seeded with two random_device draws, one shifted above the other.
    std::mt19937_64 rng((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    for (int pass = 0; pass < 3; ++pass) {
        // A fresh random block per pass, written from the start to the file's end.
        for (size_t i = 0; i < kBlock; i += 8) {
            std::uint64_t r = rng();
            std::memcpy(block.data() + i, &r, 8);
        }
        for (std::uint64_t off = 0; off < length;) {
            size_t n = static_cast<size_t>(std::min<std::uint64_t>(kBlock, length - off));
            if (!writeFully(fd, block.data(), n, off)) {
                why = errnoText(errno);
                return false;
            }
            off += n;
        }
        if (::fdatasync(fd) != 0) {
            why = errnoText(errno);
            return false;
        }
    }
    return true;
}

const char* kOtherLinks = "other hard links share its content";

// One removal over a tree: plain or secure, with what it could not do.
struct TreeOp {
    // failures is a reference to the caller's list, which must outlive the operation.
    // notOverwritten is null for a plain removal and is only used when secure is set.
    bool secure = false;
    std::vector<OpFailure>& failures;
    std::vector<fs::path>* notOverwritten = nullptr;
};

// In a secure removal, a regular file is opened and checked against the inode found by statx, so a
// name swapped in between is not overwritten. ENOENT at the unlink counts as success, since the
// entry is gone.
bool unlinkFile(int dirfd, const char* name, const fs::path& full, const struct statx& sx, TreeOp& op) {
    if (op.secure && S_ISREG(sx.stx_mode)) {
        std::string why;
        Fd fd(openForOverwrite(dirfd, name, why));
        if (fd.fd < 0) {
            op.failures.push_back({full, why});
            return false;
        }
        struct stat st {};
        if (::fstat(fd.fd, &st) != 0 || st.st_ino != sx.stx_ino) {
            op.failures.push_back({full, "changed while being removed"});
            return false;
        }
        if (st.st_nlink > 1) {
            // Overwriting would destroy the data of the other names too: only this name goes.
            if (op.notOverwritten) op.notOverwritten->push_back(full);
        } else {
            bool ok = overwriteFd(fd.fd, why);
            // A write error can first show at close, so a failing close turns an otherwise
            // successful overwrite into a failure.
            if (::close(fd.release()) != 0 && ok) {
                why = errnoText(errno);
                ok = false;
            }
            if (!ok) {
                op.failures.push_back({full, why});
                return false;
            }
        }
    }
    if (::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT) return true;
    op.failures.push_back({full, errnoText(errno)});
    return false;
}

// Removes the entry name of dirfd; a folder with all it holds, never entering another
// mount than the one of top (the item the removal started from).
bool removeAt(int dirfd, const char* name, const fs::path& full, const struct statx& top, TreeOp& op) {
    struct statx sx {};
    if (!statxRaw(dirfd, name, AT_SYMLINK_NOFOLLOW, sx)) {
        // An entry that vanished meanwhile counts as removed.
        if (errno == ENOENT) return true;
        op.failures.push_back({full, errnoText(errno)});
        return false;
    }
    // Comparing with top stops the removal at any mount point inside the tree; the mount point and
    // everything under it are reported and left in place.
    if (!sameMount(sx, top)) {
        op.failures.push_back({full, "a mount point: left with everything mounted there"});
        return false;
    }
    if (!S_ISDIR(sx.stx_mode)) return unlinkFile(dirfd, name, full, sx, op);
    // O_NOFOLLOW makes the open fail if a link was put in place of the folder.
    Fd fd(::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) {
        op.failures.push_back({full, errnoText(errno)});
        return false;
    }
    struct statx opened {};
    // The folder may have been swapped between the look and the open.
    if (!statxRaw(fd.fd, "", AT_EMPTY_PATH, opened) || opened.stx_ino != sx.stx_ino || !sameMount(opened, sx)) {
        op.failures.push_back({full, "changed while being removed"});
        return false;
    }
    std::vector<std::string> names;
    // A failed listing still removes the names that were read, but all starts false, so the folder
    // itself is kept.
    bool listed = listNames(fd.fd, names);
    bool all = listed;
    for (const auto& child : names) all &= removeAt(fd.fd, child.c_str(), full / child, top, op);
    fd.reset(-1);
    if (!listed) {
        op.failures.push_back({full, "cannot list the folder"});
        return false;
    }
    if (!all) return false;  // the entries left behind are already reported
    // The folder itself goes only after every child was removed.
    if (::unlinkat(dirfd, name, AT_REMOVEDIR) == 0) return true;
    op.failures.push_back({full, errnoText(errno)});
    return false;
}

// A placed entry that is itself a mount point is refused. If the parent's statx fails, that check
// is skipped and removeAt catches only mounts below the entry.
bool removePlaced(const PlacedEntry& e, TreeOp& op) {
    const int dirfd = static_cast<int>(e.folder());
    struct statx sx {}, parent {};
    if (!statxRaw(dirfd, e.name().c_str(), AT_SYMLINK_NOFOLLOW, sx)) {
        if (errno == ENOENT) return true;
        op.failures.push_back({e.path(), errnoText(errno)});
        return false;
    }
    if (statxRaw(dirfd, "", AT_EMPTY_PATH, parent) && !sameMount(sx, parent)) {
        op.failures.push_back({e.path(), "a mount point is never removed"});
        return false;
    }
    return removeAt(dirfd, e.name().c_str(), e.path(), sx, op);
}

// Copies one entry (never following links, never into another mount than top's) to a new
// name; false leaves a partial copy that the caller removes.
bool copyAt(int sdir, const char* sname, const fs::path& full, int ddir, const char* dname, const struct statx& top,
            std::string& why) {
    struct statx sx {};
    if (!statxRaw(sdir, sname, AT_SYMLINK_NOFOLLOW, sx)) {
        why = full.string() + ": " + errnoText(errno);
        return false;
    }
    if (!sameMount(sx, top)) {
        why = "a file system is mounted at " + full.string();
        return false;
    }
    struct timespec times[2] = {toTimespec(sx.stx_atime), toTimespec(sx.stx_mtime)};
    if (S_ISLNK(sx.stx_mode)) {
        // The buffer is sized from the link's reported size, with 4096 when that is 0, plus one
        // byte for the terminator readlinkat does not write.
        std::vector<char> buf(static_cast<size_t>(sx.stx_size > 0 ? sx.stx_size : 4096) + 1);
        ssize_t n = ::readlinkat(sdir, sname, buf.data(), buf.size() - 1);
        if (n >= 0) buf[static_cast<size_t>(n)] = 0;
        if (n < 0 || ::symlinkat(buf.data(), ddir, dname) != 0) {
            why = full.string() + ": " + errnoText(errno);
            return false;
        }
        return true;
    }
    if (S_ISDIR(sx.stx_mode)) {
        // S_IRWXU is added so the new folder can be filled even if the source mode lacks owner
        // rights; the real mode and times are set after the children.
        if (::mkdirat(ddir, dname, (sx.stx_mode & 07777) | S_IRWXU) != 0) {
            why = errnoText(errno);
            return false;
        }
        Fd in(::openat(sdir, sname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Fd out(::openat(ddir, dname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::vector<std::string> names;
        if (in.fd < 0 || out.fd < 0 || !listNames(in.fd, names)) {
            why = "cannot list " + full.string();
            return false;
        }
        // The first child that fails stops the copy; the partial tree is left for the caller to
        // remove.
        for (const auto& n : names)
            if (!copyAt(in.fd, n.c_str(), full / n, out.fd, n.c_str(), top, why)) return false;
        ::fchmod(out.fd, sx.stx_mode & 07777);
        ::futimens(out.fd, times);
        return true;
    }
    if (!S_ISREG(sx.stx_mode)) {
        why = "cannot copy a special file: " + full.string();
        return false;
    }
    Fd in(::openat(sdir, sname, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) {
        why = full.string() + ": " + errnoText(errno);
        return false;
    }
    // O_EXCL never writes into an existing file; the new file starts with the source's permission
    // bits.
    Fd out(::openat(ddir, dname, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, sx.stx_mode & 07777));
    if (out.fd < 0) {
        why = errnoText(errno);
        return false;
    }
    std::vector<unsigned char> buf(1 << 16);
    std::uint64_t offset = 0;
    for (;;) {
        ssize_t n = ::read(in.fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !writeFully(out.fd, buf.data(), static_cast<size_t>(n), offset))) {
            why = full.string() + ": " + errnoText(errno);
            return false;
        }
        if (n == 0) break;
        offset += static_cast<std::uint64_t>(n);
    }
    ::futimens(out.fd, times);
    // The copy is flushed before returning, so moveTo removes the source only once the copy is on
    // disk.
    if (::fsync(out.fd) != 0) {
        why = errnoText(errno);
        return false;
    }
    return true;
}

// NameTaken lets MoveIntoFolder try another name; Failed ends the move.
enum class MoveResult { Moved, NameTaken, Failed };

// Renames the placed entry to dname in ddir; across file systems copies it and removes
// the source only after a complete copy.
MoveResult moveTo(const PlacedEntry& e, int ddir, const std::string& dname, std::string& why) {
    const int sdir = static_cast<int>(e.folder());
    // RENAME_NOREPLACE fails with EEXIST instead of replacing, and EXDEV means another file
    // system, which falls back to a copy.
    if (::renameat2(sdir, e.name().c_str(), ddir, dname.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::Moved;
    int err = errno;
    if (err == EEXIST) return MoveResult::NameTaken;
    if (err != EXDEV) {
        why = errnoText(err);
        return MoveResult::Failed;
    }
    struct stat taken {};
    // The copy path has no atomic no-replace, so an existing name is checked first; the O_EXCL,
    // mkdirat and symlinkat in copyAt also fail on a name created after this check.
    if (::fstatat(ddir, dname.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return MoveResult::NameTaken;
    struct statx top {};
    if (!statxRaw(sdir, e.name().c_str(), AT_SYMLINK_NOFOLLOW, top)) {
        why = errnoText(errno);
        return MoveResult::Failed;
    }
    std::vector<OpFailure> ignored, failures;
    // A failed copy is removed with a plain TreeOp whose failures are dropped. The partial copy's
    // own statx is its top, so only mounts inside it stop that cleanup.
    if (!copyAt(sdir, e.name().c_str(), e.path(), ddir, dname.c_str(), top, why)) {
        TreeOp cleanup{false, ignored};
        struct statx partial {};
        if (statxRaw(ddir, dname.c_str(), AT_SYMLINK_NOFOLLOW, partial))
            removeAt(ddir, dname.c_str(), dname, partial, cleanup);
        why = "copy failed: " + why;
        return MoveResult::Failed;
    }
    TreeOp op{false, failures};
    // The source is removed with its own statx as top, which refuses mounts inside it as the copy
    // did.
    if (!removeAt(sdir, e.name().c_str(), e.path(), top, op)) {
        why = "copied, but the original could not be removed: " +
              (failures.empty() ? std::string("unknown") : failures.front().reason);
        return MoveResult::Failed;
    }
    return MoveResult::Moved;
}

}  // namespace

// The folder descriptor held so far is closed, and o is left with -1, so its destructor closes
// nothing.
PlacedEntry& PlacedEntry::operator=(PlacedEntry&& o) noexcept {
    if (this != &o) {
        if (folder_ >= 0) ::close(static_cast<int>(folder_));
        folder_ = std::exchange(o.folder_, -1);
        name_ = std::move(o.name_);
        path_ = std::move(o.path_);
        realPath_ = std::move(o.realPath_);
    }
    return *this;
}

PlacedEntry::~PlacedEntry() {
    if (folder_ >= 0) ::close(static_cast<int>(folder_));
}

// The path is normalised and split into a folder and a name. If root's components are a leading
// part of that folder, root is opened following links and the rest is opened without: root
// "/home/u" with path "/home/u/x/y/f" gives base "/home/u", below {"x", "y"} and name "f".
// Otherwise the whole folder is opened as named.
PlaceResult PlaceEntry(const fs::path& root, const fs::path& path) {
    PlaceResult r;
    const fs::path p = normalisedAbsolute(path);
    const fs::path name = p.filename();
    // The file-system root and names that are "." or ".." are refused, since there would be no
    // folder and name to act on.
    if (name.empty() || name == "." || name == ".." || p == p.root_path()) {
        r.detail = "not a removable path";
        return r;
    }
    const fs::path parent = p.parent_path();
    fs::path base = parent;
    std::vector<std::string> below;
    if (!root.empty()) {
        const fs::path rt = normalisedAbsolute(root);
        // ri reaching rt.end() means every root component matched the start of the parent.
        auto [ri, pi] = std::mismatch(rt.begin(), rt.end(), parent.begin(), parent.end());
        if (ri == rt.end()) {
            base = rt;
            for (; pi != parent.end(); ++pi)
                if (!pi->empty()) below.push_back(pi->string());
        }
    }
    Fd fd(openAsIs(base));
    if (fd.fd < 0) {
        // A missing folder, or a non-folder on the way, counts as NotFound, which lets RemoveTree
        // treat the entry as already gone.
        r.error = errno == ENOENT || errno == ENOTDIR ? PlaceError::NotFound : PlaceError::Failed;
        r.detail = "cannot open " + base.string() + ": " + errnoText(errno);
        return r;
    }
    if (!below.empty()) {
        fd.reset(openNoFollow(fd.fd, below));
        if (fd.fd < 0) {
            int err = errno;
            r.error = err == ENOENT ? PlaceError::NotFound
                      : err == ELOOP || err == ENOTDIR ? PlaceError::LinkOnTheWay
                                                       : PlaceError::Failed;
            r.detail = r.error == PlaceError::LinkOnTheWay
                           ? "a folder on its path below " + base.string() + " is now a link or no folder; not followed"
                           : "cannot open its folder: " + errnoText(err);
            return r;
        }
    }
    fs::path real = base;
    // realpath resolves links only in base. The components below were walked without links, so
    // they are appended as they stand.
    if (char* resolved = ::realpath(base.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    for (const auto& c : below) real /= c;
    // The PlacedEntry takes ownership of the folder descriptor.
    r.entry.emplace(fd.release(), name.string(), p, real / name);
    r.error = PlaceError::None;
    return r;
}

std::optional<EntryStatus> StatEntry(const fs::path& path) {
    return statxAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}

std::optional<EntryStatus> StatTarget(const fs::path& path) { return statxAt(AT_FDCWD, path.c_str(), 0); }

std::optional<EntryStatus> StatEntry(const PlacedEntry& entry, bool* missing) {
    auto st = statxAt(static_cast<int>(entry.folder()), entry.name().c_str(), AT_SYMLINK_NOFOLLOW);
    // missing is set only for ENOENT; any other failure leaves it false.
    if (missing) *missing = !st && errno == ENOENT;
    return st;
}

// Errors other than ENOENT, ENOTDIR and ENAMETOOLONG count as existing. An over-long path is
// placed folder by folder and then checked through its folder descriptor.
bool EntryExists(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    if (errno != ENAMETOOLONG) return true;
    PlaceResult placed = PlaceEntry({}, path);
    if (!placed.entry) return placed.error != PlaceError::NotFound;
    bool missing = false;
    return StatEntry(*placed.entry, &missing) || !missing;
}

bool IsMountPoint(const PlacedEntry& entry) {
    const int dirfd = static_cast<int>(entry.folder());
    struct statx self {}, parent {};
    // The entry is a mount point when its mount differs from that of the folder it is placed in.
    return statxRaw(dirfd, entry.name().c_str(), AT_SYMLINK_NOFOLLOW, self) &&
           statxRaw(dirfd, "", AT_EMPTY_PATH, parent) && !sameMount(self, parent);
}

bool IsEmptyFolder(const PlacedEntry& entry) {
    const int fd = ::openat(static_cast<int>(entry.folder()), entry.name().c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    bool empty = true;
    errno = 0;
    // Reading stops at the first name other than "." and "..". An error while reading counts as
    // not empty.
    while (struct dirent* e = ::readdir(d)) {
        const char* nm = e->d_name;
        if (!(nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0)))) {
            empty = false;
            break;
        }
    }
    if (empty && errno != 0) empty = false;  // not read to the end
    ::closedir(d);
    return empty;
}

// notEmpty must not be null. Both ENOTEMPTY and EEXIST are taken as the error for a folder that
// still holds entries.
bool RemoveEmptyFolder(const PlacedEntry& entry, bool* notEmpty, std::string* error) {
    *notEmpty = false;
    if (::unlinkat(static_cast<int>(entry.folder()), entry.name().c_str(), AT_REMOVEDIR) == 0) return true;
    *notEmpty = errno == ENOTEMPTY || errno == EEXIST;
    if (error) *error = std::strerror(errno);
    return false;
}

// Only a regular file is tested, by asking WriteLeaseRefused about this descriptor. A failed open,
// or any other type, gives false.
bool IsFileInUse(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool inUse = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        KeepLeaseBreaksHarmless();
        inUse = WriteLeaseRefused(fd);  // a granted lease goes with the close below
    }
    ::close(fd);
    return inUse;
}

std::optional<std::string> HeldProgramLock(const fs::path& folder) {
    // A "lock" or "SingletonLock" that is a symbolic link counts as held, whatever it points to.
    for (const char* name : {"lock", "SingletonLock"}) {
        struct stat st {};
        if (::lstat((folder / name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return name;
    }
    int fd = ::open((folder / ".parentlock").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct flock fl {};
    // A zeroed flock with l_start 0 and l_len 0 asks about a write lock over the whole file;
    // F_GETLK reports a conflicting lock of another process.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Only locks of other processes are reported; this process holds none on it.
    const bool held = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    if (held) return std::string(".parentlock");
    return std::nullopt;
}

// Removal at restart is never offered on this platform.
bool SupportsRemovalAtRestart() { return false; }

bool ScheduleRemovalAtRestart(const fs::path&) { return false; }

bool RemoveTree(const PlacedEntry& entry, std::vector<OpFailure>& failures) {
    TreeOp op{false, failures};
    return removePlaced(entry, op);
}

bool RemoveTree(const fs::path& path, std::vector<OpFailure>& failures) {
    PlaceResult placed = PlaceEntry({}, path);
    if (!placed.entry) {
        // A path that does not exist counts as removed.
        if (placed.error == PlaceError::NotFound) return true;
        failures.push_back({path, placed.detail});
        return false;
    }
    return RemoveTree(*placed.entry, failures);
}

bool OverwriteFile(const fs::path& path, std::string* error) {
    std::string why;
    Fd fd(openForOverwrite(AT_FDCWD, path.c_str(), why));
    struct stat st {};
    bool ok = fd.fd >= 0;
    // A file with more than one hard link is not overwritten, because the other names share its
    // content. If the fstat fails, overwriteFd makes its own check.
    if (ok && ::fstat(fd.fd, &st) == 0 && st.st_nlink > 1) {
        why = kOtherLinks;
        ok = false;
    }
    if (ok) ok = overwriteFd(fd.fd, why);
    if (fd.fd >= 0 && ::close(fd.release()) != 0 && ok) {
        why = errnoText(errno);
        ok = false;
    }
    if (!ok && error) *error = why;
    return ok;
}

bool SecureRemoveTree(const PlacedEntry& entry, std::vector<OpFailure>& failures, std::vector<fs::path>& notOverwritten) {
    TreeOp op{true, failures, &notOverwritten};
    return removePlaced(entry, op);
}

bool MoveEntry(const fs::path& from, const fs::path& to, std::string* error) {
    PlaceResult placed = PlaceEntry({}, from);
    if (!placed.entry) {
        if (error) *error = placed.detail;
        return false;
    }
    // The destination folder is opened following links, unlike the source's path below a root.
    Fd dest(openAsIs(to.parent_path().empty() ? fs::path(".") : to.parent_path()));
    if (dest.fd < 0) {
        if (error) *error = errnoText(errno);
        return false;
    }
    std::string why;
    switch (moveTo(*placed.entry, dest.fd, to.filename().string(), why)) {
        case MoveResult::Moved: return true;
        // A taken name is reported with the text of EEXIST.
        case MoveResult::NameTaken: why = errnoText(EEXIST); break;
        case MoveResult::Failed: break;
    }
    if (error) *error = why;
    return false;
}

bool MoveIntoFolder(const PlacedEntry& entry, const fs::path& base, const fs::path& below, fs::path* movedTo,
                    std::string* error) {
    std::string why;
    // base is created with create_directories, which follows links. Each component of below is
    // then made and entered with openNoFollow, so a link put there is not followed. EEXIST from
    // mkdirat is accepted.
    if (!CreateFolders(base, &why)) {
        if (error) *error = "cannot create " + base.string() + ": " + why;
        return false;
    }
    Fd fd(openAsIs(base));
    fs::path folder = base;
    for (const auto& c : componentsOf(below)) {
        if (fd.fd < 0) break;
        folder /= c;
        if (::mkdirat(fd.fd, c.c_str(), 0777) != 0 && errno != EEXIST) {
            fd.reset(-1);
            break;
        }
        fd.reset(openNoFollow(fd.fd, {c}));
    }
    if (fd.fd < 0) {
        if (error) *error = "cannot create " + folder.string() + ": " + errnoText(errno);
        return false;
    }
    // An earlier item of the same place is kept: the newcomer gets a free name.
    for (int n = 1; n < 10000; ++n) {
        // Names are tried as "x", then "x (2)", "x (3)" and so on up to "x (9999)"; NameTaken
        // moves on to the next.
        std::string name = n == 1 ? entry.name() : entry.name() + " (" + std::to_string(n) + ")";
        switch (moveTo(entry, fd.fd, name, why)) {
            case MoveResult::Moved:
                if (movedTo) *movedTo = folder / name;
                return true;
            case MoveResult::NameTaken: continue;
            case MoveResult::Failed:
                if (error) *error = why;
                return false;
        }
    }
    if (error) *error = "no free name in " + folder.string();
    return false;
}

bool CreateFolders(const fs::path& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The outcome is decided by whether a folder exists afterwards, so an error from
    // create_directories is ignored when the folder is there anyway.
    if (fs::is_directory(path)) return true;
    if (error) *error = ec ? ec.message() : "not a folder";
    return false;
}

}  // namespace tidyrex::platform
