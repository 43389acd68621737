// The persisted registry: one hive file per root under $XDG_CONFIG_HOME/pelmora-tidyrex/.
//
// Several processes share the files (the program runs for hours while tidyrex-cli
// calls come and go), so no process writes back a copy it read long ago:
// - every call first re-reads a file that changed since it was read (device, inode,
//   size and times tell, one stat per call);
// - each object keeps the changes it made since its last save, in order, and a save
//   takes an advisory lock on "<file>.lock" (never the hive itself, which the atomic
//   rename replaces), re-reads the file, applies those changes to it and writes it
//   atomically before the lock is released.
// A damaged file is repaired: every well-formed value is kept, a copy of the damaged
// file is kept beside it, and the damage is reported.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_io.h"
#include "platform/registry_hive.h"
#include "platform/system.h"
#include "platform/linux/time_stamp.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;

const char* FileName(RegRoot root) {
    switch (root) {
    case RegRoot::CurrentUser: return "current-user.reg";
    case RegRoot::LocalMachine: return "local-machine.reg";
    case RegRoot::ClassesRoot: return "classes-root.reg";
    }
    return "unknown.reg";
}

constexpr RegRoot kRoots[] = {RegRoot::CurrentUser, RegRoot::LocalMachine, RegRoot::ClassesRoot};

// Another process holds the lock only while it reads and writes one small file; a
// holder that stopped must not hang this one for good.
constexpr auto kLockWait = std::chrono::seconds(10);

// Settings take kilobytes; a file far beyond that is no settings file, and reading it
// whole would cost seconds and its size in memory on every start.
constexpr off_t kHiveLimit = 16 * 1024 * 1024;

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

std::string ErrnoText() { return std::strerror(errno); }

// What identifies one version of a file: a save renames a new file in (new inode),
// a hand edit changes the size or the times.
struct Stamp {
    int error = 0;  // errno when the file could not be looked at (not for a missing one)
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t type = 0;
    off_t size = 0;
    std::int64_t mtime = 0, ctime = 0;  // nanoseconds
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
    auto ns = [](const timespec& t) { return StampNs(t.tv_sec, t.tv_nsec); };
    return Stamp{0, true, st.st_dev, st.st_ino, static_cast<mode_t>(st.st_mode & S_IFMT), st.st_size, ns(st.st_mtim),
                 ns(st.st_ctim)};
}

Stamp StampOfPath(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return StampOf(st);
    Stamp missing;
    if (errno != ENOENT && errno != ENOTDIR) missing.error = errno;
    return missing;
}

// An exclusive flock on a lock file, released when the object goes.
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool acquire(const fs::path& file, std::string& error) {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error = "cannot open the lock file " + file.string() + ": " + ErrnoText();
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error = "cannot lock " + file.string() + ": " + ErrnoText();
                return false;
            }
            if (std::chrono::steady_clock::now() >= until) {
                error = "another process keeps " + file.string() + " locked";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    int fd_ = -1;
};

// The whole file with the stamp of exactly what was read.
struct FileRead {
    std::string bytes;
    Stamp stamp;
};

// Only a regular file is read (the open never waits on a FIFO), and only up to
// kHiveLimit: a larger one sets *tooLarge and is not read.
std::optional<FileRead> ReadWithStamp(const fs::path& file, bool* tooLarge) {
    *tooLarge = false;
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    FileRead out;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) out.stamp = StampOf(st);
    if (ok && st.st_size > kHiveLimit) {
        *tooLarge = true;
        ok = false;
    }
    char buf[65536];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.bytes.append(buf, static_cast<std::size_t>(n));
        if (out.bytes.size() > static_cast<std::size_t>(kHiveLimit)) {  // grew while read
            *tooLarge = true;
            ok = false;
        }
    }
    int saved = errno;
    ::close(fd);
    errno = saved;
    if (!ok) return std::nullopt;
    return out;
}

class LinuxRegistry final : public HiveRegistry {
public:
    LinuxRegistry(fs::path folder, void (*warn)(const char*)) : folder_(std::move(folder)), warn_(warn) {
        // Read every root now, so damage is known (and reported) from the start.
        std::lock_guard lock(mutex());
        for (RegRoot root : kRoots) refresh(root);
    }

    ~LinuxRegistry() override { flush(); }

    bool flush() override {
        std::lock_guard lock(mutex());
        bool ok = true;
        for (RegRoot root : kRoots)
            if (!state_[Index(root)].journal.empty() && !save(root)) ok = false;
        return ok;
    }

    std::vector<RegistryDamage> damage() const override {
        std::lock_guard lock(mutex());
        return damage_;
    }

protected:
    void changed(RegRoot root, const HiveChange& change) override { state_[Index(root)].journal.push_back(change); }

    void refresh(RegRoot root) const override {
        State& s = state_[Index(root)];
        Stamp now = StampOfPath(path(root));
        if (s.seen && now == *s.seen) return;
        // A file replaced while it was read, or one repaired by another process meanwhile,
        // is read again at once; a few rounds settle it.
        for (int round = 0; round < 3 && !load(root, now); ++round) now = StampOfPath(path(root));
    }

private:
    struct State {
        std::optional<Stamp> seen;       // the version of the file the tree was read from
        std::vector<HiveChange> journal;  // this object's changes since its last save, in order
        bool readOnly = false;            // the file could not be read or repaired: never replaced
        bool saveFailed = false;          // said once until a save succeeds again
        bool lockHeld = false;            // inside save(): a repair must not lock again
    };

    fs::path path(RegRoot root) const { return folder_ / FileName(root); }
    fs::path lockPath(RegRoot root) const { return folder_ / (std::string(FileName(root)) + ".lock"); }

    void report(const std::string& message) const {
        if (warn_) warn_(message.c_str());
    }

    // Makes the tree of the root what the file holds now plus this object's own changes.
    // False when the file changed under the reading and must be read again.
    bool load(RegRoot root, const Stamp& now) const {
        State& s = state_[Index(root)];
        const fs::path file = path(root);
        RegistryHive fresh;
        bool settled = true;
        s.seen = now;
        s.readOnly = false;
        if (now.error) {
            s.readOnly = true;
            report("cannot look at the settings file " + file.string() + ": " + std::strerror(now.error) +
                   "; changes to these settings are not saved");
        } else if (now.exists && now.type != S_IFREG) {
            s.readOnly = true;
            report("the settings file " + file.string() +
                   " is not a readable file; it is left untouched and changes to these settings are not saved");
        } else if (now.exists) {
            bool tooLarge = false;
            std::optional<FileRead> read = ReadWithStamp(file, &tooLarge);
            if (tooLarge) {
                settled = setAside(root, now);
            } else if (!read && errno == ENOENT) {
                settled = false;  // replaced while we looked
            } else if (!read) {
                s.readOnly = true;
                report("cannot read the settings file " + file.string() +
                       "; it is left untouched and changes to these settings are not saved");
            } else {
                s.seen = read->stamp;
                std::vector<RegistryHive::ParseError> problems;
                fresh = RegistryHive::salvage(read->bytes, &problems);
                if (!problems.empty()) settled = repair(root, *read, fresh, problems);
            }
        }
        if (!settled) s.seen.reset();
        for (const HiveChange& change : s.journal) change.applyTo(fresh);
        hive(root) = std::move(fresh);
        return settled;
    }

    // A name beside the file for a damaged copy of it, taken by nothing yet.
    static std::string corruptName(const fs::path& file) {
        const std::string base = file.string() + ".corrupt-" + Timestamp();
        std::string name = base;
        std::error_code ec;
        for (int n = 2; fs::symlink_status(name, ec).type() != fs::file_type::not_found; ++n)
            name = base + "-" + std::to_string(n);
        return name;
    }

    // A file too large to be settings is moved aside unread, as a damaged one is kept,
    // and the settings start from their defaults. False when the file changed meanwhile.
    bool setAside(RegRoot root, const Stamp& seen) const {
        State& s = state_[Index(root)];
        const fs::path file = path(root);
        const std::string what = "the settings file " + file.string() + " is too large to be a settings file (" +
                                 std::to_string(static_cast<long long>(seen.size)) + " bytes, more than " +
                                 std::to_string(kHiveLimit / (1024 * 1024)) + " MB)";
        FileLock lock;
        std::string error;
        bool locked = s.lockHeld || lock.acquire(lockPath(root), error);
        if (locked && !(StampOfPath(file) == seen)) return false;
        const std::string keptAs = corruptName(file);
        if (locked && ::rename(file.c_str(), keptAs.c_str()) == 0) {
            s.seen = StampOfPath(file);
            const std::string message = what + "; it was set aside as " + keptAs + " and the settings start from their defaults";
            report(message);
            damage_.push_back({file.string(), keptAs, message});
            return true;
        }
        if (locked) error = ErrnoText();
        s.readOnly = true;
        const std::string message = what + " and cannot be set aside (" + error +
                                    "); it is left untouched, the settings start from their defaults and changes to "
                                    "these settings are not saved";
        report(message);
        damage_.push_back({file.string(), file.string(), message});
        return true;
    }

    // Keeps a copy of the damaged file and writes what could be read in its place, so
    // that every process goes on with the same settings and nothing the user had is lost.
    // False when the file changed meanwhile (another process may have repaired it).
    bool repair(RegRoot root, const FileRead& read, const RegistryHive& salvaged,
                const std::vector<RegistryHive::ParseError>& problems) const {
        State& s = state_[Index(root)];
        const fs::path file = path(root);
        std::string what = "the settings file " + file.string() + " is damaged (line " +
                           std::to_string(problems.front().line) + ": " + problems.front().message;
        if (problems.size() > 1) what += "; " + std::to_string(problems.size()) + " damaged places in all";
        what += ")";

        FileLock lock;
        std::string error;
        bool locked = s.lockHeld || lock.acquire(lockPath(root), error);
        // Another process may have repaired or replaced it meanwhile: then read that instead.
        if (locked && !(StampOfPath(file) == read.stamp)) return false;
        std::string keptAs;
        if (locked) {
            keptAs = corruptName(file);
            if (!WriteFileAtomic(keptAs, read.bytes, &error)) keptAs.clear();
        }
        // The message also goes to the caller, who tells the user.
        auto tell = [&](const std::string& message, const std::string& kept) {
            report(message);
            damage_.push_back({file.string(), kept, message});
        };
        if (keptAs.empty()) {
            s.readOnly = true;
            tell(what + " and no copy of it can be kept (" + error +
                     "); it is left untouched, every readable setting applies and changes to these settings are not saved",
                 file.string());
            return true;
        }
        if (!WriteFileAtomic(file, salvaged.toText(), &error)) {
            s.readOnly = true;
            tell(what + "; it was kept as " + keptAs + ", but cannot be repaired (" + error +
                     "); every readable setting applies and changes to these settings are not saved",
                 keptAs);
            return true;
        }
        s.seen = StampOfPath(file);
        tell(what + "; every readable setting was kept, the damaged lines were skipped and the file was kept as " + keptAs,
             keptAs);
        return true;
    }

    bool save(RegRoot root) {
        State& s = state_[Index(root)];
        const fs::path file = path(root);
        // A file we could not read or repair is never replaced: the changes stay in memory.
        // Its warning was given when it was read.
        refresh(root);
        if (s.readOnly) return false;
        std::string error;
        FileLock lock;
        if (ensureFolder(error) && lock.acquire(lockPath(root), error)) {
            s.lockHeld = true;
            // Under the lock, read the file again whatever its stamp says (a reused inode
            // within one timestamp tick could look unchanged): then apply our changes.
            s.seen.reset();
            refresh(root);
            s.lockHeld = false;
            if (s.readOnly) return false;
            if (WriteFileAtomic(file, hive(root).toText(), &error)) {
                s.seen = StampOfPath(file);
                s.journal.clear();
                s.saveFailed = false;
                return true;
            }
        }
        // Said once until a save succeeds again; every later flush retries.
        if (!s.saveFailed) report("cannot save the settings file " + file.string() + ": " + error);
        s.saveFailed = true;
        return false;
    }

    bool ensureFolder(std::string& error) {
        std::error_code ec;
        if (fs::is_directory(folder_, ec)) return true;
        fs::create_directories(folder_, ec);
        if (ec) {
            error = "cannot create " + folder_.string() + ": " + ec.message();
            return false;
        }
        // Settings are private to the user.
        ::chmod(folder_.c_str(), 0700);
        return true;
    }

    fs::path folder_;
    void (*warn_)(const char*);
    // What was read is a cache of the files: refreshed from const calls.
    mutable State state_[kRootCount];
    mutable std::vector<RegistryDamage> damage_;
};

}  // namespace

std::unique_ptr<Registry> MakeSystemRegistry(const Environment& env, void (*warn)(const char* message)) {
    return std::make_unique<LinuxRegistry>(env.configHome() / "pelmora-tidyrex", warn);
}

}  // namespace tidyrex::platform
