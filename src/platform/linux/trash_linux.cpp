// The freedesktop.org Trash specification 1.0: the info file is created first
// (O_EXCL), then the item is renamed into files/; nothing is ever copied between
// file systems and nothing is deleted when trashing fails.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/linux/statx_status.h"
#include "platform/trash.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

// The RFC 3986 unreserved characters, which TrashPercentEncode leaves as they are.
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

// Returns -1 for anything that is not a hex digit, which lets TrashPercentDecode keep a malformed
// escape as literal text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Succeeds if the folder was created or already exists as a real directory. lstat makes a symbolic
// link to a directory count as failure. The mode is still reduced by the umask.
bool makeFolder(const fs::path& p, mode_t mode) {
    if (::mkdir(p.c_str(), mode) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// files/ and info/ of a trash folder, created when missing.
bool prepareTrash(const fs::path& trash) {
    return makeFolder(trash, 0700) && makeFolder(trash / "files", 0700) && makeFolder(trash / "info", 0700);
}

// Disk usage of a tree in bytes (du -B1), never following links or leaving the device.
std::uint64_t diskUsage(int dirfd, const char* name, dev_t device) {
    // st_blocks is counted in 512-byte units whatever the file system's block size is. A folder's
    // own blocks are included. A folder on another device adds only its own entry and is not
    // entered.
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    std::uint64_t total = static_cast<std::uint64_t>(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode) || st.st_dev != device) return total;
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return total;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return total;
    }
    // Names are collected first, then each child is measured through the still-open directory's
    // fd, so each level of depth holds one open descriptor.
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    for (const auto& n : names) total += diskUsage(::dirfd(d), n.c_str(), device);
    ::closedir(d);
    return total;
}

// Local time with no zone, in the form YYYY-MM-DDThh:mm:ss used for DeletionDate.
std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The mount an entry belongs to (0 where the system does not say): a bind mount of a
// file system has the device of the file system, but a rename never crosses it.
std::uint64_t mountOf(int dirfd, const char* name) {
    struct statx sx {};
    // Only STATX_MNT_ID is requested. AT_NO_AUTOMOUNT keeps an automount point from being mounted
    // just by asking about it. Any failure gives 0.
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) != 0) return 0;
    return StatxMount(sx);
}

// The mount point holding path: the highest ancestor on the same device and mount.
// Mount points are never deeper than a path can be long, so ancestors too long to look
// at are passed.
fs::path topDirectory(const fs::path& path, dev_t device, std::uint64_t mount) {
    // Example: for "/mnt/usb/a/b" with a file system mounted at "/mnt/usb", "/mnt/usb/a" and
    // "/mnt/usb" are accepted and "/mnt" has another device, giving "/mnt/usb". When either mount
    // id is 0, only the device is compared.
    fs::path top = path;
    for (fs::path p = path.parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat st {};
        // Any stat error other than ENAMETOOLONG ends the walk at the last accepted ancestor.
        if (::stat(p.c_str(), &st) != 0) {
            if (errno != ENAMETOOLONG) break;
        } else {
            if (st.st_dev != device) break;
            const std::uint64_t m = mountOf(AT_FDCWD, p.c_str());
            if (mount && m && m != mount) break;
            top = p;
        }
        // The root's parent is itself, so the walk ends there.
        if (p == p.parent_path()) break;
    }
    return top;
}

// Fully percent-encoded: a name in directorysizes may hold no "/".
std::string EncodeName(const std::string& name) {
    // TrashPercentEncode keeps "/", so each remaining "/" becomes %2F here: "a b/c" gives
    // "a%20b%2Fc".
    std::string out = TrashPercentEncode(name);
    std::string fixed;
    for (char c : out) fixed += c == '/' ? std::string("%2F") : std::string(1, c);
    return fixed;
}

// Adds a line for a trashed folder to $trash/directorysizes, replacing the file whole.
void recordDirectorySize(const fs::path& trash, const std::string& name, std::uint64_t size,
                         const fs::path& infoFile) {
    // Each line is "<bytes> <mtime> <encoded name>", with the info file's modification time in
    // whole seconds, or 0 if it cannot be read. The old text is read, a missing final newline is
    // supplied, one line is appended, and the whole file is written through WriteFileAtomic.
    struct stat st {};
    long long mtime = ::stat(infoFile.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
    fs::path file = trash / "directorysizes";
    std::string text = ReadFileBytes(file).value_or("");
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += std::to_string(size) + " " + std::to_string(mtime) + " " + EncodeName(name);
    text += "\n";
    WriteFileAtomic(file, text);
}

}  // namespace

// Each byte outside the unreserved set and "/" becomes %XX in upper-case hex: "a b" gives "a%20b"
// and the byte 0xE9 gives "%E9".
std::string TrashPercentEncode(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (isUnreserved(c) || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "%41" gives "A". A "%" without two hex digits after it, as in "%4" at the end or "%zz", is
// copied literally.
std::string TrashPercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int h = hexValue(text[i + 1]), l = hexValue(text[i + 2]);
            if (h >= 0 && l >= 0) {
                out += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string TrashInfoText(std::string_view path, std::string_view deletionDate) {
    return "[Trash Info]\nPath=" + TrashPercentEncode(path) + "\nDeletionDate=" + std::string(deletionDate) + "\n";
}

// The text is split on "\n", a trailing "\r" is removed, and blank lines and "#" comments are
// skipped. The first value of each key wins and later duplicates are ignored. DeletionDate may be
// absent; a missing or empty Path, or one that decodes to a NUL byte (from "%00"), gives nullopt.
std::optional<TrashInfo> ParseTrashInfo(std::string_view bytes) {
    bool inGroup = false, seenGroup = false, hasPath = false, hasDate = false;
    TrashInfo info;
    // The bound is <= so that a last line without a newline is still read. After a final newline
    // one empty line is seen and skipped.
    for (std::size_t pos = 0; pos <= bytes.size();) {
        std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos) nl = bytes.size();
        std::string_view line = bytes.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only the first [Trash Info] group counts.
            inGroup = line == "[Trash Info]" && !seenGroup;
            seenGroup |= inGroup;
            continue;
        }
        if (!inGroup) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Spaces around "=" are trimmed: "Path = /a" gives key "Path" and value "/a".
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (key == "Path" && !hasPath) {
            info.path = TrashPercentDecode(value);
            hasPath = true;
        } else if (key == "DeletionDate" && !hasDate) {
            info.deletionDate = std::string(value);
            hasDate = true;
        }
    }
    if (!hasPath || info.path.empty() || info.path.find('\0') != std::string::npos) return std::nullopt;
    return info;
}

// $topdir/.Trash/$uid is preferred when .Trash is a real directory with the sticky bit and the uid
// folder is this user's directory or can be created. Otherwise $topdir/.Trash-$uid is used,
// created if missing. An empty path means neither was usable, and detail collects the reasons.
fs::path VolumeTrashFolder(const fs::path& topdir, std::uint32_t uid, std::string* detail) {
    const std::string id = std::to_string(uid);
    fs::path shared = topdir / ".Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0) {
        // lstat makes a symbolic link named .Trash fail S_ISDIR, which yields the "is a symbolic
        // link" message.
        if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
            fs::path mine = shared / id;
            struct stat ms {};
            // An existing uid folder must be a directory owned by uid. A missing one is created as
            // 0700. If it fails either way, this falls through to .Trash-$uid with nothing added
            // to detail.
            bool ok = ::lstat(mine.c_str(), &ms) == 0 ? (S_ISDIR(ms.st_mode) && ms.st_uid == uid)
                                                      : makeFolder(mine, 0700);
            if (ok && prepareTrash(mine)) return mine;
        } else if (detail) {
            // A .Trash that fails the checks must not be used; the administrator should know.
            *detail = shared.string() + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " lacks the sticky bit") +
                      " and was not used; ";
        }
    }
    fs::path own = topdir / (".Trash-" + id);
    struct stat os {};
    if (::lstat(own.c_str(), &os) == 0) {
        if (!S_ISDIR(os.st_mode) || os.st_uid != uid) {
            if (detail) *detail += own.string() + " is not a folder of this user";
            return {};
        }
    } else if (!makeFolder(own, 0700)) {
        if (detail) *detail += "cannot create " + own.string() + ": " + std::strerror(errno);
        return {};
    }
    if (!prepareTrash(own)) {
        if (detail) *detail += "cannot prepare " + own.string();
        return {};
    }
    return own;
}

// Used for lookup, not for trashing: nothing is created. If the nearest existing ancestor of item
// is on the device of the data home, only the home trash is returned. Otherwise the result holds
// whichever of the volume's .Trash/$uid and .Trash-$uid exist as directories.
std::vector<fs::path> TrashFoldersOf(const fs::path& item, const fs::path& dataHome) {
    std::vector<fs::path> out;
    // The item may be gone with its folders: its nearest existing folder tells the volume.
    fs::path probe = fs::absolute(item).lexically_normal();
    struct stat st {};
    // The walk stops at the first ancestor that exists, so st describes the folder that tells the
    // volume.
    while (::lstat(probe.c_str(), &st) != 0 && probe.has_parent_path() && probe != probe.parent_path())
        probe = probe.parent_path();
    fs::path home = fs::absolute(dataHome);
    fs::path hp = home;
    struct stat hs {};
    while (::stat(hp.c_str(), &hs) != 0 && hp.has_parent_path() && hp != hp.parent_path()) hp = hp.parent_path();
    if (hs.st_dev == st.st_dev) {
        out.push_back(home / "Trash");
        return out;
    }
    const fs::path top = topDirectory(probe, st.st_dev, mountOf(AT_FDCWD, probe.c_str()));
    const std::string id = std::to_string(::getuid());
    for (const fs::path& t : {top / ".Trash" / id, top / (".Trash-" + id)}) {
        struct stat ts {};
        if (::lstat(t.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode)) out.push_back(t);
    }
    return out;
}

TrashResult MoveToTrash(const fs::path& item, const fs::path& dataHome) {
    // A path that cannot be placed maps NotFound to NotFound and every other placement error to
    // Failed.
    PlaceResult placed = PlaceEntry({}, item);
    if (!placed.entry) {
        TrashResult r;
        r.outcome = placed.error == PlaceError::NotFound ? TrashOutcome::NotFound : TrashOutcome::Failed;
        r.detail = placed.detail;
        return r;
    }
    return MoveToTrash(*placed.entry, dataHome);
}

// The steps run in this order: stat the entry, refuse mount points, check the folder's
// permissions, choose the trash, open files/, then claim a name with an O_EXCL info file before
// renaming. On any failure after the info file exists, it is unlinked, so the item stays where it
// was.
TrashResult MoveToTrash(const PlacedEntry& item, const fs::path& dataHome) {
    TrashResult r;
    const int dirfd = static_cast<int>(item.folder());
    const char* name = item.name().c_str();
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        r.outcome = errno == ENOENT ? TrashOutcome::NotFound : TrashOutcome::Failed;
        r.detail = std::strerror(errno);
        return r;
    }
    // A rename carries whatever is mounted inside along, and emptying the trash would
    // then empty that file system.
    if (std::string where; HoldsMount(item, &where)) {
        r.outcome = TrashOutcome::Failed;
        r.detail = "a file system is mounted at " + where + ": not moved to the trash";
        return r;
    }
    // The Path= key names the item with the links of its root resolved.
    const fs::path full = item.realPath();
    const fs::path parent = full.parent_path();
    // Moving an entry out of a folder needs write and search permission on that folder. Checking
    // "." of the folder's fd tests the folder actually holding the item.
    if (::faccessat(dirfd, ".", W_OK | X_OK, 0) != 0) {
        r.outcome = TrashOutcome::PermissionDenied;
        r.detail = "the folder " + parent.string() + " may not be changed";
        return r;
    }

    // The home trash serves its own file system; other volumes get their own trash.
    std::error_code ec;
    fs::path home = fs::absolute(dataHome);
    fs::path probe = home;
    struct stat hs {};
    while (::stat(probe.c_str(), &hs) != 0 && probe.has_parent_path() && probe != probe.parent_path())
        probe = probe.parent_path();
    std::string pathValue;
    // The same file system seen through another mount (a bind mount) is another volume:
    // the item cannot be renamed into the home trash from there.
    const std::uint64_t itemMount = mountOf(dirfd, name);
    const std::uint64_t homeMount = mountOf(AT_FDCWD, probe.c_str());
    // When either mount id is unknown (0), the mounts count as the same and only the devices
    // decide.
    const bool sameMount = !itemMount || !homeMount || itemMount == homeMount;
    if (hs.st_dev == st.st_dev && sameMount) {
        // Errors from create_directories are ignored here; prepareTrash below reports whether the
        // trash can be used.
        if (!fs::is_directory(home)) fs::create_directories(home, ec);
        r.trashFolder = home / "Trash";
        if (!prepareTrash(r.trashFolder)) {
            r.outcome = TrashOutcome::NoTrashAvailable;
            r.detail = "cannot create " + r.trashFolder.string();
            return r;
        }
        // The home trash records the absolute path. A volume trash records the path relative to
        // its top: "/mnt/usb/docs/a.txt" under "/mnt/usb" gives "docs/a.txt".
        pathValue = full.string();
    } else {
        fs::path top = topDirectory(full, st.st_dev, itemMount);
        std::string why;
        r.trashFolder = VolumeTrashFolder(top, static_cast<std::uint32_t>(::getuid()), &why);
        if (r.trashFolder.empty()) {
            r.outcome = TrashOutcome::NoTrashAvailable;
            r.detail = why.empty() ? "no trash on " + top.string() : why;
            return r;
        }
        pathValue = full.lexically_relative(top).string();
    }
    // The rename targets this O_PATH descriptor, so the item lands in the files/ folder that was
    // opened here even if the path is later replaced.
    const int files = ::open((r.trashFolder / "files").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (files < 0) {
        r.outcome = TrashOutcome::NoTrashAvailable;
        r.detail = "cannot open " + (r.trashFolder / "files").string() + ": " + std::strerror(errno);
        return r;
    }
    // Closes the files/ descriptor on every return below.
    struct FilesFd {
        int fd;
        ~FilesFd() { ::close(fd); }
    } filesFd{files};

    std::string base = item.name();
    if (base.size() > 200) base.resize(200);  // room for ".N" and ".trashinfo" within NAME_MAX
    const std::string info = TrashInfoText(pathValue, deletionDate());
    // The size is measured before the rename, while the folder is still at its old place.
    const std::uint64_t dirSize = S_ISDIR(st.st_mode) ? diskUsage(dirfd, name, st.st_dev) : 0;
    for (int n = 1; n < 10000; ++n) {
        // Candidates are "name", then "name.2", "name.3" and so on up to 9999.
        std::string candidate = n == 1 ? base : base + "." + std::to_string(n);
        fs::path infoFile = r.trashFolder / "info" / (candidate + ".trashinfo");
        fs::path target = r.trashFolder / "files" / candidate;
        // O_EXCL makes creating the info file the claim on a name; EEXIST moves on to the next
        // candidate.
        int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            r.outcome = TrashOutcome::NoTrashAvailable;
            r.detail = "cannot write " + infoFile.string() + ": " + std::strerror(errno);
            return r;
        }
        // fsync makes sure the info file is on disk before the item is moved, so a trashed item
        // does not end up without its info.
        bool written = writeAll(fd, info) && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.c_str());
            r.outcome = TrashOutcome::NoTrashAvailable;
            r.detail = "cannot write " + infoFile.string();
            return r;
        }
        if (::renameat2(dirfd, name, files, candidate.c_str(), RENAME_NOREPLACE) != 0) {
            int err = errno;
            ::unlink(infoFile.c_str());
            if (err == EEXIST) continue;  // an orphan in files/ holds the name
            r.detail = std::strerror(err);
            if (err == EXDEV) {
                r.outcome = TrashOutcome::NoTrashAvailable;
                r.detail = "the trash is on another file system";
            } else if (err == EACCES || err == EPERM || err == EROFS) {
                r.outcome = TrashOutcome::PermissionDenied;
            } else if (err == ENOENT) {
                r.outcome = TrashOutcome::NotFound;
            } else {
                r.outcome = TrashOutcome::Failed;
            }
            return r;
        }
        r.outcome = TrashOutcome::Trashed;
        r.trashedAs = target;
        r.infoFile = infoFile;
        // Only folders get a directorysizes line, recorded under the name chosen in the trash.
        if (S_ISDIR(st.st_mode)) recordDirectorySize(r.trashFolder, candidate, dirSize, infoFile);
        return r;
    }
    r.detail = "no free name in the trash";
    return r;
}

}  // namespace tidyrex::platform
