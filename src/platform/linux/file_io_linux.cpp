#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>

#include "platform/file_io.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

std::optional<std::string> ReadFileBytes(const fs::path& path) {
    return ReadRegularFile(path, std::numeric_limits<std::uintmax_t>::max());
}

std::optional<std::string> ReadRegularFile(const fs::path& path, std::uintmax_t maxBytes, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        out.emplace();
        char buf[65536];
        while (true) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) out.reset();
                break;
            }
            if (out->size() + static_cast<std::uintmax_t>(n) > maxBytes) {  // checked as read: it may grow
                out.reset();
                if (tooLarge) *tooLarge = true;
                break;
            }
            out->append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

std::optional<std::string> ReadFileTail(const fs::path& path, std::size_t count) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        const std::uint64_t from = size > count ? size - count : 0;
        out.emplace(static_cast<std::size_t>(size - from), '\0');
        std::size_t got = 0;
        while (got < out->size()) {
            ssize_t n = ::pread(fd, out->data() + got, out->size() - got, static_cast<off_t>(from + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                out.reset();
                break;
            }
            if (n == 0) {  // shortened meanwhile
                out->resize(got);
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return out;
}

namespace {

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The file a write to path lands on: path itself, or the file its chain of symbolic
// links names (which need not exist yet), so that a link (a dotfile manager's) stays a
// link. nullopt, with errno set, for a loop or a link that cannot be read.
std::optional<fs::path> finalTarget(const fs::path& path) {
    fs::path p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        // Not normalised: ".." after a linked folder must go where the system goes.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// The temporary files of a write to "name" are ".name.tmp" followed by digits.
bool isTempOf(const std::string& entry, const std::string& prefix) {
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < entry.size(); ++i)
        if (entry[i] < '0' || entry[i] > '9') return false;
    return true;
}

// Removes what earlier writes of this file left behind when they were killed before their
// rename: our own regular temporary files of that name, last changed before this write
// began, that no running writer holds (each writer keeps a lock on its temporary file).
void removeStaleTemps(const fs::path& dir, const std::string& prefix, const struct timespec& began) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isTempOf(name, prefix)) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                           (st.st_mtim.tv_sec < began.tv_sec ||
                            (st.st_mtim.tv_sec == began.tv_sec && st.st_mtim.tv_nsec < began.tv_nsec)) &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale) ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// A device or a FIFO is written as it is: a rename over it would replace it by a file
// (as root, /dev/null itself). The open never waits: a FIFO nobody reads is refused. A
// block device, a socket or anything else that is no file is never written.
bool writeInPlace(const fs::path& path, const struct stat& named, std::string_view bytes, std::string* error) {
    if (!S_ISCHR(named.st_mode) && !S_ISFIFO(named.st_mode)) {
        if (error) *error = path.string() + (S_ISBLK(named.st_mode) ? " is a block device" : " is not a file") + ": not written";
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) {
            if (error) *error = "nothing reads from " + path.string() + ": not written";
            return false;
        }
        return fail(error, "cannot open " + path.string());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != (named.st_mode & S_IFMT)) {
        ::close(fd);
        if (error) *error = path.string() + " changed while it was opened: not written";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // a reader is there: let it take its time
    bool ok = writeAll(fd, bytes);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok || fail(error, "cannot write " + path.string());
}

}  // namespace

bool WriteFileAtomic(const fs::path& given, std::string_view bytes, std::string* error) {
    if (struct stat named {}; ::stat(given.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
        return writeInPlace(given, named, bytes, error);
    struct timespec began {};
    ::clock_gettime(CLOCK_REALTIME, &began);
    const std::optional<fs::path> target = finalTarget(given);
    if (!target) return fail(error, "cannot follow the link " + given.string());
    const fs::path& path = *target;
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string prefix = "." + path.filename().string() + ".tmp";
    removeStaleTemps(dir, prefix, began);
    std::random_device rd;
    fs::path tmp = dir / (prefix + std::to_string(rd()));

    // Keep the permissions of the file being replaced; new files get 0644 less umask.
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return fail(error, "cannot create " + tmp.string());
    // Held until the rename: tells a later write that this file is not left over.
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(error, "cannot write " + tmp.string());
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(error, "cannot replace " + path.string());
    }
    ::close(fd);  // after the rename, so the lock covers the file's whole life under its temporary name
    // The rename is durable only once the folder entry is on disk.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {

void syncFolderOf(const fs::path& path) {
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

class LinuxAppendFile : public AppendFile {
public:
    explicit LinuxAppendFile(int fd) : fd_(fd) {}
    ~LinuxAppendFile() override { ::close(fd_); }  // closing releases the lock
    bool append(std::string_view bytes) override { return writeAll(fd_, bytes); }
    bool sync() override { return ::fdatasync(fd_) == 0; }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<AppendFile> CreateAppendFile(const fs::path& path, std::string* error, bool* exists) {
    if (exists) *exists = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        if (errno == EEXIST && exists) *exists = true;
        fail(error, "cannot create " + path.string());
        return nullptr;
    }
    // flock: the lock belongs to this open file and ends with the process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        fail(error, "cannot lock " + path.string());
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    syncFolderOf(path);
    return std::make_unique<LinuxAppendFile>(fd);
}

std::unique_ptr<AppendFile> OpenAppendFile(const fs::path& path, std::string* error) {
    // O_NONBLOCK: a FIFO without a reader must not hold the open; the type is checked next.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(error, "cannot open " + path.string());
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = path.string() + " is not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<LinuxAppendFile>(fd);
}

bool AppendToFile(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

bool IsHeldByWriter(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace tidyrex::platform
