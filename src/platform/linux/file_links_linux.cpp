// Hard links by linkat through /proc/self/fd (the kept file as opened, not its path
// again); reflinks by ioctl(FICLONE), which btrfs, XFS and bcachefs grant and others
// refuse with EOPNOTSUPP, EINVAL or ENOTTY.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_links.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

// Owns one descriptor and closes it when the scope ends; copying is deleted so that two owners
// never close the same number, and the default of -1 means nothing is held.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A temporary name beside the copy, hidden and not one a user picks.
std::string temporaryName(const std::string& name, int attempt) {
    // Names longer than 180 bytes are cut, so the whole name stays short however long the original
    // is. The process id keeps concurrent runs apart, and the attempt number gives the caller a
    // new name to try after EEXIST: "a.txt" at attempt 3 becomes ".a.txt.tidyrex-<pid>-3".
    std::string base = name.size() > 180 ? name.substr(0, 180) : name;
    return "." + base + ".tidyrex-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

// Up to size bytes at offset (fewer only at the end); -1 on an error.
ssize_t readFull(int fd, char* buf, size_t size, off_t offset) {
    // pread reads at explicit offsets, so the descriptor's file position is never moved. Short
    // reads and EINTR loop, and only end of file (n == 0) returns fewer than size bytes.
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, buf + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Whether the two open files hold the same bytes, read from the start.
bool sameBytes(int a, int b, std::string& why) {
    // Both files are read at the same offset into two 64 KiB buffers. A file that ends first shows
    // up as n != m. When both end, n == m == 0 and the memcmp of zero bytes passes. For two equal
    // 70000-byte files the rounds read 65536, then 4464, then 0, and the result is true.
    std::vector<char> x(1 << 16), y(1 << 16);
    for (off_t offset = 0;;) {
        const ssize_t n = readFull(a, x.data(), x.size(), offset), m = readFull(b, y.data(), y.size(), offset);
        if (n < 0 || m < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n != m || std::memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0) {
            why = "the bytes differ";
            return false;
        }
        if (n == 0) return true;
        offset += n;
    }
}

// futimens takes the access time first, then the modification time.
bool setTimes(int fd, const struct timespec& atime, const struct timespec& mtime) {
    struct timespec times[2] = {atime, mtime};
    return ::futimens(fd, times) == 0;
}

LinkOutcome outcome(LinkResult r, std::string detail = {}) {
    LinkOutcome o;
    o.result = r;
    o.detail = std::move(detail);
    return o;
}

}  // namespace

// Two paths name the same file when device and inode agree. stat follows links, so a link and its
// target count as the same file. Any stat failure gives false.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat x {}, y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// All checks after the opens work on these two descriptors rather than on the paths. The steps
// are: check type, identity, file system and size; make a temporary hard link or clone beside the
// copy; call beforeReplace; check the content and the copy's name once more; then rename over the
// copy. Every failure after the temporary exists goes through drop, which removes it.
LinkOutcome ReplaceByLink(const fs::path& kept, const fs::path& copy, LinkKind kind,
                          const std::function<void()>& beforeReplace) {
    // O_NOFOLLOW makes the open fail on a symbolic link instead of following it.
    Fd keptFd(::open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (keptFd.fd < 0) return outcome(LinkResult::Failed, kept.string() + ": " + std::strerror(errno));
    Fd copyFd(::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (copyFd.fd < 0) return outcome(LinkResult::Failed, copy.string() + ": " + std::strerror(errno));
    struct stat ks {}, cs {};
    if (::fstat(keptFd.fd, &ks) != 0 || ::fstat(copyFd.fd, &cs) != 0)
        return outcome(LinkResult::Failed, std::strerror(errno));
    if (!S_ISREG(ks.st_mode) || !S_ISREG(cs.st_mode)) return outcome(LinkResult::Failed, "not a regular file");
    if (ks.st_dev == cs.st_dev && ks.st_ino == cs.st_ino)
        return outcome(LinkResult::AlreadyLinked, "already hard links of one file");
    // A hard link cannot span file systems, so this is reported before the sizes are looked at.
    if (ks.st_dev != cs.st_dev) return outcome(LinkResult::OtherFileSystem, "the kept copy lies on another file system");
    // Equal sizes are only a precondition; the bytes themselves are compared at the very end.
    if (ks.st_size != cs.st_size) return outcome(LinkResult::Differs, "the sizes differ");

    const fs::path folder = copy.parent_path().empty() ? fs::path(".") : copy.parent_path();
    const std::string name = copy.filename().string();
    // The O_PATH descriptor of the folder anchors the temporary's creation, its checks and the
    // final rename to this one folder, even if the folder's path is renamed meanwhile.
    Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return outcome(LinkResult::Failed, folder.string() + ": " + std::strerror(errno));

    // The link under a temporary name first; a stray temporary of an earlier run is left alone.
    std::string temp;
    Fd tempFd;
    // Up to 100 names are tried. EEXIST moves on to the next attempt number, and any other error
    // ends the call.
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
        std::string candidate = temporaryName(name, attempt);
        if (kind == LinkKind::Hard) {
            // The /proc/self/fd entry names the already opened kept file. AT_SYMLINK_FOLLOW
            // resolves that magic link, so the link goes to the file that was opened even if the
            // kept path was replaced.
            const std::string self = "/proc/self/fd/" + std::to_string(keptFd.fd);
            if (::linkat(AT_FDCWD, self.c_str(), dir.fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) temp = candidate;
            else if (errno != EEXIST) return outcome(LinkResult::Failed, std::strerror(errno));
        } else {
            // For a reflink, an empty 0600 file is created exclusively; FICLONE fills it below.
            int fd = ::openat(dir.fd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                tempFd.fd = fd;
                temp = candidate;
            } else if (errno != EEXIST) {
                return outcome(LinkResult::Failed, std::strerror(errno));
            }
        }
    }
    if (temp.empty()) return outcome(LinkResult::Failed, "no free temporary name in " + folder.string());
    // drop unlinks the temporary name and then builds the outcome, so a failure from here on
    // leaves nothing behind in the folder.
    auto drop = [&](LinkResult r, std::string why) {
        ::unlinkat(dir.fd, temp.c_str(), 0);
        return outcome(r, std::move(why));
    };

    if (kind == LinkKind::Hard) {
        struct stat ts {};
        // The new name must carry the inode that was opened as kept.
        if (::fstatat(dir.fd, temp.c_str(), &ts, AT_SYMLINK_NOFOLLOW) != 0 || ts.st_ino != ks.st_ino)
            return drop(LinkResult::Failed, "the kept copy changed while being linked");
    } else {
        // FICLONE makes the temporary share the kept file's blocks. The listed errors mean the
        // file system or the pair cannot share blocks and are reported as Refused; other errors
        // are reported as Failed.
        if (::ioctl(tempFd.fd, FICLONE, keptFd.fd) != 0) {
            const int err = errno;
            if (err == EOPNOTSUPP || err == EINVAL || err == ENOTTY || err == EXDEV || err == ENOSYS)
                return drop(LinkResult::Refused, "the file system does not share blocks (" + std::string(std::strerror(err)) + ")");
            return drop(LinkResult::Failed, std::strerror(err));
        }
        // The copy stays its own file: its owner, mode and times are kept.
        if ((cs.st_uid != ::geteuid() || cs.st_gid != ::getegid()) && ::fchown(tempFd.fd, cs.st_uid, cs.st_gid) != 0)
            return drop(LinkResult::Failed, "cannot keep the owner: " + std::string(std::strerror(errno)));
        // Mode and times come from the copy's earlier stat. The times are set after the clone,
        // which changed the temporary file.
        if (::fchmod(tempFd.fd, cs.st_mode & 07777) != 0 || !setTimes(tempFd.fd, cs.st_atim, cs.st_mtim))
            return drop(LinkResult::Failed, std::strerror(errno));
    }

    // The callback runs with the temporary in place and before the last checks, so the checks
    // below also cover anything that changed while it ran.
    if (beforeReplace) beforeReplace();
    // The last look: both still hold the same bytes and the path still names the copy opened.
    std::string why;
    struct stat now {};
    // A different size or modification time on the open copy means it was written to since the
    // first fstat.
    if (::fstat(copyFd.fd, &now) != 0 || now.st_size != cs.st_size || now.st_mtim.tv_sec != cs.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != cs.st_mtim.tv_nsec)
        return drop(LinkResult::Differs, "the copy changed");
    if (!sameBytes(keptFd.fd, copyFd.fd, why)) return drop(LinkResult::Differs, why);
    struct stat at {};
    // The copy's name must still lead to the inode that was opened; otherwise the rename would
    // replace some other file.
    if (::fstatat(dir.fd, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || at.st_ino != cs.st_ino || at.st_dev != cs.st_dev)
        return drop(LinkResult::Failed, "the copy was moved or replaced");
    // The cloned data is flushed before the temporary takes the copy's name.
    if (kind == LinkKind::Reflink && ::fsync(tempFd.fd) != 0) return drop(LinkResult::Failed, std::strerror(errno));
    // renameat replaces the copy in one step: anyone opening the name sees either the old copy or
    // the link.
    if (::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0) return drop(LinkResult::Failed, std::strerror(errno));
    LinkOutcome o = outcome(LinkResult::Linked);
    // The copy's content is no longer stored twice, unless other hard links of it keep it.
    if (cs.st_nlink <= 1) o.bytesFreed = static_cast<std::uint64_t>(cs.st_size);
    return o;
}

// Gives the file at path a new inode with blocks of its own under the same name, which separates
// it from other hard links and from shared reflink blocks. The content is copied into a temporary
// beside it. Owner, group, mode and modification time are taken from the arguments or, where
// absent, from the original, and the temporary is then renamed over the name.
bool MakeSeparateFile(const fs::path& path, std::optional<std::uint32_t> mode, std::optional<std::uint32_t> owner,
                      std::optional<std::uint32_t> group, std::optional<std::int64_t> modifiedNs, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    Fd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string name = path.filename().string();
    Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return fail(std::strerror(errno));
    std::string temp;
    Fd out;
    // The loop stops as soon as a descriptor opens; EEXIST tries the next attempt number, and any
    // other error fails.
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        temp = temporaryName(name, attempt);
        out.fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out.fd < 0 && errno != EEXIST) return fail(std::strerror(errno));
    }
    if (out.fd < 0) return fail("no free temporary name in " + folder.string());
    auto drop = [&](std::string why) {
        ::unlinkat(dir.fd, temp.c_str(), 0);
        return fail(std::move(why));
    };
    // Plain reads and writes: copy_file_range would share the blocks again on btrfs.
    std::vector<char> buf(1 << 16);
    // Each read chunk is written out completely; the inner loop covers short writes and EINTR.
    for (;;) {
        ssize_t n = ::read(in.fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return drop(std::strerror(errno));
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.fd, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return drop(std::strerror(errno));
            done += w;
        }
    }
    const uid_t uid = owner ? *owner : st.st_uid;
    const gid_t gid = group ? *group : st.st_gid;
    // fchown is called only when owner or group differs from the process's own, and a refusal
    // drops the temporary.
    if ((uid != ::geteuid() || gid != ::getegid()) && ::fchown(out.fd, uid, gid) != 0)
        return drop("cannot give it its owner: " + std::string(std::strerror(errno)));
    if (::fchmod(out.fd, mode ? (*mode & 07777) : (st.st_mode & 07777)) != 0) return drop(std::strerror(errno));
    struct timespec mtime = st.st_mtim;
    if (modifiedNs) {
        // Nanoseconds are split into seconds and a remainder: 2500000000 gives tv_sec 2 and
        // tv_nsec 500000000.
        mtime.tv_sec = static_cast<time_t>(*modifiedNs / 1000000000);
        mtime.tv_nsec = static_cast<long>(*modifiedNs % 1000000000);
    }
    // The access time stays the original's. fsync runs before the rename so the data is on disk
    // before it takes the name.
    if (!setTimes(out.fd, st.st_atim, mtime) || ::fsync(out.fd) != 0) return drop(std::strerror(errno));
    // The rename replaces the name in one step; other hard links of the old inode keep the old
    // content.
    if (::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0) return drop(std::strerror(errno));
    return true;
}

}  // namespace tidyrex::platform
