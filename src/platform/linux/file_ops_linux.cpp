#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/file_ops.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) { return std::strerror(err); }

std::int64_t toNs(const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool readOnlyFor(const struct statx& sx) {
    uid_t uid = ::geteuid();
    if (uid == 0) return false;
    if (sx.stx_uid == uid) return !(sx.stx_mode & S_IWUSR);
    if (sx.stx_gid == ::getegid()) return !(sx.stx_mode & S_IWGRP);
    return !(sx.stx_mode & S_IWOTH);
}

std::optional<EntryStatus> statxAt(int dirfd, const char* name, int flags) {
    struct statx sx {};
    if (::statx(dirfd, name, flags, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME |
                                        STATX_CTIME | STATX_INO | STATX_UID | STATX_GID,
                &sx) != 0)
        return std::nullopt;
    EntryStatus s;
    if (S_ISREG(sx.stx_mode)) s.kind = EntryKind::File;
    else if (S_ISDIR(sx.stx_mode)) s.kind = EntryKind::Folder;
    else if (S_ISLNK(sx.stx_mode)) s.kind = EntryKind::Symlink;
    else s.kind = EntryKind::Other;
    s.size = s.kind == EntryKind::Folder ? 0 : sx.stx_size;
    s.modifiedNs = toNs(sx.stx_mtime);
    s.createdNs = (sx.stx_mask & STATX_BTIME) ? toNs(sx.stx_btime) : toNs(sx.stx_ctime);
    s.device = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    s.inode = sx.stx_ino;
    s.readOnly = readOnlyFor(sx);
    return s;
}

// The names of a folder's entries (without "." and ".."); false when it cannot be read.
bool listNames(int fd, std::vector<std::string>& names) {
    int dup = ::dup(fd);
    if (dup < 0) return false;
    DIR* d = ::fdopendir(dup);
    if (!d) {
        ::close(dup);
        return false;
    }
    errno = 0;
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    bool ok = errno == 0;
    ::closedir(d);
    return ok;
}

struct ParentFd {
    int fd = -1;
    std::string name;
    ~ParentFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens the folder that holds path and gives the last component's name.
bool openParent(const fs::path& path, ParentFd& out, std::string& why) {
    fs::path p = path;
    while (p.has_filename() == false && p.has_parent_path() && p != p.parent_path()) p = p.parent_path();
    if (!p.has_filename() || p.filename() == "." || p.filename() == "..") {
        why = "not a removable path";
        return false;
    }
    fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
    out.fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (out.fd < 0) {
        why = errnoText(errno);
        return false;
    }
    out.name = p.filename().string();
    return true;
}

using FileAction = bool (*)(int dirfd, const char* name, std::string& why);

bool plainUnlink(int dirfd, const char* name, std::string& why) {
    if (::unlinkat(dirfd, name, 0) == 0) return true;
    why = errnoText(errno);
    return false;
}

bool overwriteAt(int dirfd, const char* name, std::string& why);

bool secureUnlink(int dirfd, const char* name, std::string& why) {
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        why = errnoText(errno);
        return false;
    }
    // Only regular files hold data; links, pipes and sockets are just removed.
    if (S_ISREG(st.st_mode) && !overwriteAt(dirfd, name, why)) return false;
    return plainUnlink(dirfd, name, why);
}

// Removes the entry name of dirfd; a folder with all it holds (same file system only).
bool removeAt(int dirfd, const char* name, const fs::path& full, dev_t device, FileAction onFile,
              std::vector<OpFailure>& failures) {
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        failures.push_back({full, errnoText(errno)});
        return false;
    }
    std::string why;
    if (!S_ISDIR(st.st_mode)) {
        if (onFile(dirfd, name, why)) return true;
        failures.push_back({full, why});
        return false;
    }
    if (st.st_dev != device) {
        failures.push_back({full, "another file system is mounted here"});
        return false;
    }
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        failures.push_back({full, errnoText(errno)});
        return false;
    }
    struct stat opened {};
    // The folder may have been swapped between the look and the open.
    if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        ::close(fd);
        failures.push_back({full, "changed while being removed"});
        return false;
    }
    std::vector<std::string> names;
    bool listed = listNames(fd, names);
    bool all = listed;
    for (const auto& child : names) all &= removeAt(fd, child.c_str(), full / child, device, onFile, failures);
    ::close(fd);
    if (!listed) {
        failures.push_back({full, "cannot list the folder"});
        return false;
    }
    if (!all) return false;  // the entries left behind are already reported
    if (::unlinkat(dirfd, name, AT_REMOVEDIR) == 0) return true;
    failures.push_back({full, errnoText(errno)});
    return false;
}

bool removeWith(const fs::path& path, FileAction onFile, std::vector<OpFailure>& failures) {
    ParentFd parent;
    std::string why;
    if (!openParent(path, parent, why)) {
        failures.push_back({path, why});
        return false;
    }
    struct stat st {};
    if (::fstatat(parent.fd, parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return removeAt(parent.fd, parent.name.c_str(), path, st.st_dev, onFile, failures);
}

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

bool overwriteAt(int dirfd, const char* name, std::string& why) {
    int fd = ::openat(dirfd, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) {
        // A read-only file of our own: clear the flag, as the attribute reset does elsewhere.
        struct stat st {};
        if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && ::fchmodat(dirfd, name, (st.st_mode & 07777) | S_IWUSR, 0) == 0)
            fd = ::openat(dirfd, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
        why = "cannot open for overwriting: " + errnoText(errno);
        return false;
    }
    bool ok = overwriteFd(fd, why);
    if (::close(fd) != 0 && ok) {
        why = errnoText(errno);
        ok = false;
    }
    return ok;
}

// Copies one entry (never following links) to a new path; false leaves a partial copy
// that the caller removes.
bool copyEntry(const fs::path& from, const fs::path& to, std::string& why) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
        why = errnoText(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        ssize_t n = ::readlink(from.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) {
            why = errnoText(errno);
            return false;
        }
        buf[static_cast<size_t>(n)] = 0;
        if (::symlink(buf.data(), to.c_str()) != 0) {
            why = errnoText(errno);
            return false;
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
            why = errnoText(errno);
            return false;
        }
        int fd = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = errnoText(errno);
            return false;
        }
        std::vector<std::string> names;
        bool listed = listNames(fd, names);
        ::close(fd);
        if (!listed) {
            why = "cannot list " + from.string();
            return false;
        }
        for (const auto& n : names)
            if (!copyEntry(from / n, to / n, why)) return false;
        ::chmod(to.c_str(), st.st_mode & 07777);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "cannot copy a special file: " + from.string();
        return false;
    }
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        why = errnoText(errno);
        return false;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        why = errnoText(errno);
        ::close(in);
        return false;
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            why = errnoText(errno);
            break;
        }
        if (n == 0) break;
        if (!writeFully(out, reinterpret_cast<unsigned char*>(buf.data()), static_cast<size_t>(n),
                        static_cast<std::uint64_t>(::lseek(out, 0, SEEK_CUR)))) {
            ok = false;
            why = errnoText(errno);
            break;
        }
        ::lseek(out, n, SEEK_CUR);
    }
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (ok && ::fsync(out) != 0) {
        ok = false;
        why = errnoText(errno);
    }
    ::close(out);
    ::close(in);
    return ok;
}

}  // namespace

std::optional<EntryStatus> StatEntry(const fs::path& path) {
    return statxAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}

std::optional<EntryStatus> StatTarget(const fs::path& path) { return statxAt(AT_FDCWD, path.c_str(), 0); }

bool IsFileInUse(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool inUse = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A write lease is refused while any other descriptor of the file is open.
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
        else inUse = errno == EAGAIN || errno == EBUSY;
    }
    ::close(fd);
    return inUse;
}

bool SupportsRemovalAtRestart() { return false; }

bool ScheduleRemovalAtRestart(const fs::path&) { return false; }

bool RemoveTree(const fs::path& path, std::vector<OpFailure>& failures) {
    return removeWith(path, plainUnlink, failures);
}

bool OverwriteFile(const fs::path& path, std::string* error) {
    std::string why;
    bool ok = overwriteAt(AT_FDCWD, path.c_str(), why);
    if (!ok && error) *error = why;
    return ok;
}

bool SecureRemoveTree(const fs::path& path, std::vector<OpFailure>& failures) {
    return removeWith(path, secureUnlink, failures);
}

bool MoveEntry(const fs::path& from, const fs::path& to, std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    if (err != EXDEV) {
        if (error) *error = errnoText(err);
        return false;
    }
    // Another file system: copy, then remove the source only when the copy is whole.
    std::string why;
    std::vector<OpFailure> ignored;
    if (!copyEntry(from, to, why)) {
        RemoveTree(to, ignored);
        if (error) *error = "copy failed: " + why;
        return false;
    }
    std::vector<OpFailure> failures;
    if (!RemoveTree(from, failures)) {
        if (error) *error = "copied, but the original could not be removed: " +
                            (failures.empty() ? std::string("unknown") : failures.front().reason);
        return false;
    }
    return true;
}

bool CreateFolders(const fs::path& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (fs::is_directory(path)) return true;
    if (error) *error = ec ? ec.message() : "not a folder";
    return false;
}

}  // namespace tidyrex::platform
