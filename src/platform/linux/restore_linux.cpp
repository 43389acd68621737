// Putting removed items back. Every step refuses to replace an entry: a rename with
// RENAME_NOREPLACE, a new file with O_EXCL.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/file_io.h"
#include "platform/file_ops.h"
#include "platform/restore.h"
#include "platform/trash.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

// Size limit handed to ReadRegularFile when an info file is loaded.
constexpr std::uintmax_t kMaxInfoBytes = 64 * 1024;
constexpr std::string_view kInfoSuffix = ".trashinfo";

// Uses lstat, so a dangling symbolic link counts as present and nothing at the path is followed.
bool present(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The volume's top folder of a trash folder: $topdir/.Trash-$uid or $topdir/.Trash/$uid.
fs::path topOfTrash(const fs::path& trash) {
    // The rfind at position 0 is a prefix test: "/mnt/usb/.Trash-1000" gives "/mnt/usb", and
    // "/mnt/usb/.Trash/1000" gives "/mnt/usb" by the second rule; a home trash such as
    // "~/.local/share/Trash" gives an empty path.
    if (trash.filename().string().rfind(".Trash-", 0) == 0) return trash.parent_path();
    if (trash.parent_path().filename() == ".Trash") return trash.parent_path().parent_path();
    return {};
}

// Yields an entry only when files/name exists and info/name.trashinfo reads and parses. A relative
// Path= is joined to the volume's top folder, so a relative path in a trash whose top cannot be
// worked out gives nullopt.
std::optional<TrashedEntry> entryOf(const fs::path& trash, const std::string& name) {
    TrashedEntry e;
    e.trashedAs = trash / "files" / name;
    e.infoFile = trash / "info" / (name + std::string(kInfoSuffix));
    if (!present(e.trashedAs)) return std::nullopt;
    auto bytes = ReadRegularFile(e.infoFile, kMaxInfoBytes);
    if (!bytes) return std::nullopt;
    auto info = ParseTrashInfo(*bytes);
    if (!info) return std::nullopt;
    fs::path original(info->path);
    if (original.is_relative()) {
        fs::path top = topOfTrash(trash);
        if (top.empty()) return std::nullopt;
        original = top / original;
    }
    e.originalPath = original.lexically_normal();
    e.deletedUnix = LocalDateToUnix(info->deletionDate);
    return e;
}

// lexically_normal keeps a trailing slash ("/a/b/" stays "/a/b/"), so trailing slashes are
// stripped here, keeping a lone "/" intact.
fs::path normalised(const fs::path& p) {
    std::string s = fs::absolute(p).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Resolves links in the parent folders only, not in the final name, so a symbolic link is compared
// by its own name; when resolving fails the path is returned unchanged.
fs::path resolvedFolders(const fs::path& p) {
    std::error_code ec;
    fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    return ec ? p : parent / p.filename();
}

PutBackResult failed(std::string* error, const std::string& why) {
    if (error) *error = why;
    return PutBackResult::Failed;
}

// Loops until every byte is written, retrying on EINTR and continuing after short writes.
bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Accepts only a path of the form <trash>/files/<name>; any other parent folder gives nullopt.
std::optional<TrashedEntry> ReadTrashedEntry(const fs::path& trashedAs) {
    if (trashedAs.parent_path().filename() != "files") return std::nullopt;
    return entryOf(trashedAs.parent_path().parent_path(), trashedAs.filename().string());
}

// For each candidate trash folder, all info names are gathered and the directory is closed before
// any entry is read. Several trashed items with the same original path are all returned, in
// readdir order.
std::vector<TrashedEntry> FindInTrash(const fs::path& original, const fs::path& dataHome) {
    std::vector<TrashedEntry> out;
    for (const fs::path& trash : TrashFoldersOf(original, dataHome)) {
        DIR* d = ::opendir((trash / "info").c_str());
        if (!d) continue;
        std::vector<std::string> names;
        while (struct dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            // The length must exceed the suffix, so a file named just ".trashinfo" is skipped.
            if (n.size() > kInfoSuffix.size() && n.compare(n.size() - kInfoSuffix.size(), kInfoSuffix.size(), kInfoSuffix) == 0)
                names.push_back(n.substr(0, n.size() - kInfoSuffix.size()));
        }
        ::closedir(d);
        for (const auto& n : names)
            if (auto e = entryOf(trash, n); e && SameOriginalPath(e->originalPath, original)) out.push_back(std::move(*e));
    }
    return out;
}

// The lexical comparison is tried first. Otherwise links in the folders are resolved, so
// "/home/u/link/a" matches "/home/u/real/a" when link points to real.
bool SameOriginalPath(const fs::path& a, const fs::path& b) {
    const fs::path na = normalised(a), nb = normalised(b);
    return na == nb || resolvedFolders(na) == resolvedFolders(nb);
}

// Missing is checked before Taken. The early checks only give clearer results: RENAME_NOREPLACE
// still refuses a destination that appears in between.
PutBackResult PutBack(const fs::path& from, const fs::path& to, std::string* error) {
    if (!present(from)) return PutBackResult::Missing;
    if (present(to)) return PutBackResult::Taken;
    std::string why;
    if (!CreateFolders(to.parent_path(), &why)) return failed(error, "cannot make " + to.parent_path().string() + ": " + why);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return PutBackResult::Done;
    const int err = errno;
    if (err == EEXIST) return PutBackResult::Taken;
    // ENOENT also arises when the destination's folder went away; it counts as Missing only if the
    // source is gone too.
    if (err == ENOENT && !present(from)) return PutBackResult::Missing;
    if (err != EXDEV) return failed(error, std::strerror(err));
    // Another file system (a holding folder elsewhere): copied, the source removed after.
    if (MoveEntry(from, to, &why)) return PutBackResult::Done;
    return failed(error, why);
}

// The file is created as 0600 and gets the requested mode only after its bytes are written.
// O_NOFOLLOW refuses a symbolic link at the destination.
PutBackResult WriteNewFile(const fs::path& to, std::string_view bytes, std::uint32_t mode,
                           std::optional<std::int64_t> modifiedNs, std::string* error) {
    if (present(to)) return PutBackResult::Taken;
    std::string why;
    if (!CreateFolders(to.parent_path(), &why)) return failed(error, "cannot make " + to.parent_path().string() + ": " + why);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return PutBackResult::Taken;
        return failed(error, std::strerror(errno));
    }
    // Masking with 07777 keeps permission, setuid, setgid and sticky bits and drops any file-type
    // bits in mode.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode & 07777) == 0;
    if (ok && modifiedNs) {
        struct timespec times[2];
        // UTIME_OMIT leaves the access time as the kernel set it; only the modification time is
        // applied.
        times[0].tv_nsec = UTIME_OMIT;
        times[0].tv_sec = 0;
        times[1].tv_sec = static_cast<time_t>(*modifiedNs / 1000000000);
        times[1].tv_nsec = static_cast<long>(*modifiedNs % 1000000000);
        // C++ division truncates toward zero: -1500000000 ns gives sec -1 and nsec -500000000,
        // adjusted here to sec -2 and nsec 500000000.
        if (times[1].tv_nsec < 0) {
            times[1].tv_nsec += 1000000000;
            times[1].tv_sec -= 1;
        }
        ok = ::futimens(fd, times) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    // errno is saved before close so that close cannot overwrite the reason for a failed write,
    // fchmod, futimens or fsync.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(to.c_str());  // ours: made with O_EXCL above
        return failed(error, std::strerror(err));
    }
    return PutBackResult::Done;
}

// Example: "a.txt" gives "a (restored).txt", then "a (restored 2).txt". "a.tar.gz" splits at the
// last dot into "a.tar (restored).gz", and ".bashrc" gives ".bashrc (restored)". The result is
// only free at the time of the check, so it should still be written with a no-replace call.
fs::path FreeRestoredName(const fs::path& to) {
    const fs::path folder = to.parent_path();
    std::string stem = to.filename().string(), ext;
    // "a.txt" -> "a (restored).txt"; a leading dot is no extension (".bashrc").
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        ext = stem.substr(dot);
        stem.resize(dot);
    }
    for (int n = 1; n < 10000; ++n) {
        std::string mark = n == 1 ? " (restored)" : " (restored " + std::to_string(n) + ")";
        fs::path candidate = folder / (stem + mark + ext);
        if (!present(candidate)) return candidate;
    }
    // Every candidate from 1 to 9999 is taken; callers get an empty path.
    return {};
}

void ForgetTrashInfo(const fs::path& infoFile) {
    // A line left in directorysizes names an item no longer there; readers drop such lines.
    ::unlink(infoFile.c_str());
}

}  // namespace tidyrex::platform
