// Folder listing and size walks on Linux: getdents64 with a large buffer, fstatat
// relative to the open folder, folders opened relative to their parent's descriptor
// with O_NOFOLLOW, so a link swapped in for a folder is never entered.

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/dir_walk.h"
#include "platform/linux/plain_listing.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Never trigger an automount just to size or list a folder.
constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr std::size_t kBufferSize = 64 * 1024;

// The record getdents64 fills (the kernel's linux_dirent64).
struct RawDirent {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool isDotOrDotDot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// open() takes a trailing slash as "follow the final link"; drop it.
std::string withoutTrailingSlash(const fs::path& p) {
    std::string s = p.native();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

ListStatus statusOfErrno(int e) {
    switch (e) {
    case ENOENT: return ListStatus::NotFound;
    case ENOTDIR:
    case ELOOP: return ListStatus::NotAFolder;
    case EACCES:
    case EPERM: return ListStatus::NoAccess;
    default: return ListStatus::Failed;
    }
}

// Opens the folder a walk or listing starts from; sets status, returns -1 on failure.
int openStartFolder(const fs::path& folder, ListStatus& status, struct stat* st) {
    std::string p = withoutTrailingSlash(folder);
    if (p.empty()) {
        status = ListStatus::NotFound;
        return -1;
    }
    struct stat local{};
    if (!st) st = &local;
    if (::fstatat(AT_FDCWD, p.c_str(), st, kStatFlags) != 0) {
        status = statusOfErrno(errno);
        if (status == ListStatus::NotAFolder) status = ListStatus::NotFound;  // a component is a file
        return -1;
    }
    if (!S_ISDIR(st->st_mode)) {
        status = ListStatus::NotAFolder;
        return -1;
    }
    int fd = ::open(p.c_str(), kOpenFolder);
    if (fd < 0) {
        status = statusOfErrno(errno);
        return -1;
    }
    status = ListStatus::Ok;
    return fd;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// --- the size walk -----------------------------------------------------------

// Whether openat2 can refuse to enter another volume without triggering an automount
// there first: kernels before 6.18 (unless patched) mount it, then refuse.
bool noXdevOpenIsSafe() {
    static const bool safe = [] {
        struct utsname u{};
        unsigned major = 0, minor = 0;
        if (::uname(&u) != 0 || std::sscanf(u.release, "%u.%u", &major, &minor) != 2) return false;
        if (major < 6 || (major == 6 && minor < 18)) return false;
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_XDEV;
        long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
        if (fd < 0) return false;  // not there, or refused by a sandbox
        ::close(static_cast<int>(fd));
        return true;
    }();
    return safe;
}

// The chain of folders above a folder, to recognise a folder that is its own ancestor.
struct Ancestry {
    dev_t dev;
    ino_t ino;
    bool plainFs;  // the folder's file system lists plainly (PlainFileSystem)
    std::shared_ptr<const Ancestry> parent;
};

// A folder being read, open while it or some of its waiting sub-folders need it.
struct OpenFolder {
    explicit OpenFolder(int raw) : fd(raw) {}
    Fd fd;
    std::atomic<bool> unreadCounted{false};  // counted once as not read to the end
};

// A folder still to read: opened relative to its parent's descriptor, which stays open
// only while some of its sub-folders are waiting. A start task names one of the walk's
// folders by its path. A folder whose kind the listing gave is checked (device, loop)
// when it is opened; one that had to be looked at with a stat is checked before.
struct Task {
    std::shared_ptr<OpenFolder> parent;
    std::string name;
    std::shared_ptr<const Ancestry> above;  // the parent and those above it
    std::uint32_t root = 0;                 // the walk's folder it lies in
    bool start = false;
    bool checked = false;                   // dev and ino come from a stat of it
    dev_t dev = 0;
    ino_t ino = 0;                          // else ino is the listing's
};

struct FileId {
    dev_t dev;
    ino_t ino;
    std::uint32_t root;
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(id.ino) * 0x9E3779B97F4A7C15ull ^
                                           static_cast<std::uint64_t>(id.dev)) +
                                          id.root);
    }
};

struct Counts {
    std::uint64_t bytes = 0, files = 0, folders = 0, unreadable = 0, otherDevice = 0, loops = 0;
    void add(const Counts& o) {
        bytes += o.bytes;
        files += o.files;
        folders += o.folders;
        unreadable += o.unreadable;
        otherDevice += o.otherDevice;
        loops += o.loops;
    }
};

class SizeWalk {
public:
    SizeWalk(const SizeWalkOptions& options, std::stop_token stop, const std::function<void(std::size_t)>& started)
        : options_(options), stop_(std::move(stop)), started_(started) {
        unsigned hw = std::max(1u, std::thread::hardware_concurrency());
        maxWorkers_ = options.threads ? options.threads : std::min(2u, hw);
        // Folders the listing names are opened without a stat of their own when that
        // cannot wake an automount the stat would have left alone.
        openListed_ = options.listingHints && (!options.device || noXdevOpenIsSafe());
        noXdev_ = openListed_ && options.device.has_value();
    }

    // Walks every folder; one result per folder, in their order.
    std::vector<SizeWalkResult> run(const std::vector<fs::path>& folders) {
        roots_ = static_cast<std::uint32_t>(folders.size());
        totals_.assign(roots_, Counts{});
        status_.assign(roots_, ListStatus::Failed);
        // Last in, first out: the first folder on top, so they are taken up in order.
        for (std::uint32_t r = roots_; r-- > 0;) {
            Task t;
            t.name = withoutTrailingSlash(folders[r]);
            t.root = r;
            t.start = true;
            stack_.push_back(std::move(t));
        }
        workers_ = 1;
        work();
        // Helpers are only added by workers, under the lock, before the walk can end.
        for (auto& t : helpers_) t.join();
        std::vector<SizeWalkResult> out(roots_);
        for (std::uint32_t r = 0; r < roots_; ++r) {
            SizeWalkResult& w = out[r];
            const Counts& c = totals_[r];
            w.status = status_[r];
            w.bytes = c.bytes;
            w.files = c.files;
            w.folders = c.folders;
            w.unreadable = c.unreadable;
            w.otherDevice = c.otherDevice;
            w.loops = c.loops;
            w.stopped = stopped_ || stop_.stop_requested();
        }
        return out;
    }

private:
    void work() {
        std::vector<Counts> local(roots_);
        std::vector<char> buffer(kBufferSize);
        std::vector<Task> children;
        std::unique_lock lock(mutex_);
        for (;;) {
            while (stack_.empty() && active_ > 0 && !finished_) wake_.wait(lock);
            if (stack_.empty() || finished_) {
                finished_ = true;
                wake_.notify_all();
                break;
            }
            Task task = std::move(stack_.back());
            stack_.pop_back();
            ++active_;
            if (task.start && started_ && !stop_.stop_requested()) started_(task.root);
            lock.unlock();

            children.clear();
            if (stop_.stop_requested()) {
                task = Task{};
            } else if (task.start) {
                startFolder(task, buffer, children, local[task.root]);
            } else {
                subFolder(task, buffer, children, local[task.root]);
            }

            lock.lock();
            --active_;
            if (stop_.stop_requested()) {
                stopped_ = true;
                finished_ = true;
                stack_.clear();  // closes the waiting parents' descriptors
                children.clear();
                continue;
            }
            for (auto& c : children) stack_.push_back(std::move(c));
            if (!children.empty()) wake_.notify_all();
            // A second worker pays only when there is a queue to share.
            if (!finished_ && workers_ < maxWorkers_ && stack_.size() >= 4) {
                try {
                    helpers_.emplace_back([this] { work(); });
                    ++workers_;
                } catch (...) {
                    maxWorkers_ = workers_;  // no thread to be had: go on with those there are
                }
            }
        }
        for (std::uint32_t r = 0; r < roots_; ++r) totals_[r].add(local[r]);
    }

    // Opens one of the walk's folders by its path and reads it.
    void startFolder(Task& task, std::vector<char>& buffer, std::vector<Task>& children, Counts& c) {
        struct stat st{};
        ListStatus status;
        int raw = openStartFolder(task.name, status, &st);
        status_[task.root] = status;
        if (raw < 0) {
            if (status == ListStatus::NoAccess) c.unreadable = 1;
            return;
        }
        if (options_.device && static_cast<std::uint64_t>(st.st_dev) != *options_.device) {
            ::close(raw);
            c.otherDevice = 1;
            return;
        }
        bool plain = options_.listingHints && PlainFileSystem(raw);
        auto self = std::make_shared<const Ancestry>(Ancestry{st.st_dev, st.st_ino, plain, nullptr});
        readFolder(raw, std::move(self), task.root, buffer, children, c);
    }

    // Opens a sub-folder relative to its parent, checks it and reads it.
    void subFolder(Task& task, std::vector<char>& buffer, std::vector<Task>& children, Counts& c) {
        const int parent = task.parent->fd.get();
        bool known = task.checked;
        dev_t dev = task.dev;
        ino_t ino = task.ino;
        int raw = -1;
        if (noXdev_ && !task.checked) {
            open_how how{};
            how.flags = kOpenFolder;
            how.resolve = RESOLVE_NO_XDEV;
            raw = static_cast<int>(::syscall(SYS_openat2, parent, task.name.c_str(), &how, sizeof how));
            if (raw >= 0 && task.above->plainFs) {
                // No mount crossed: the parent's volume, and no way back to an ancestor.
                dev = task.above->dev;
                known = true;
            } else if (raw < 0 && errno == EXDEV) {
                // A mount point: look at it without waking an automount, and enter it
                // only when it holds this volume (a bind mount).
                struct stat st{};
                if (::fstatat(parent, task.name.c_str(), &st, kStatFlags) != 0) {
                    if (errno != ENOENT) ++c.unreadable;
                    return;
                }
                if (!S_ISDIR(st.st_mode)) {
                    countFile(st, task.root, c);
                    return;
                }
                if (static_cast<std::uint64_t>(st.st_dev) != *options_.device) {
                    ++c.otherDevice;
                    return;
                }
                if (isAncestor(task.above.get(), st.st_dev, st.st_ino)) {
                    ++c.loops;
                    return;
                }
                dev = st.st_dev;
                ino = st.st_ino;
                known = true;
                raw = ::openat(parent, task.name.c_str(), kOpenFolder);
            }
        } else {
            raw = ::openat(parent, task.name.c_str(), kOpenFolder);
        }
        if (raw < 0) {
            const int e = errno;
            if (e == ENOENT) return;  // vanished since it was listed
            if (e == ENOTDIR || e == ELOOP) {
                // Replaced by a file or a link since it was listed: count what is there now.
                struct stat st{};
                if (::fstatat(parent, task.name.c_str(), &st, kStatFlags) != 0) {
                    if (errno != ENOENT) ++c.unreadable;
                } else if (!S_ISDIR(st.st_mode)) {
                    countFile(st, task.root, c);
                } else {
                    ++c.unreadable;  // a folder again: not read
                }
                return;
            }
            // No access to the folder, or none to look up names in its parent: then the
            // parent is what could not be read to the end, as when it lists files.
            struct stat st{};
            if (e == EACCES && ::fstatat(parent, task.name.c_str(), &st, kStatFlags) != 0 && errno == EACCES)
                countUnread(*task.parent, c);
            else
                ++c.unreadable;
            return;
        }
        Fd guard(raw);
        if (!known) {
            struct stat st{};
            if (::fstat(raw, &st) != 0) {
                ++c.unreadable;
                return;
            }
            dev = st.st_dev;
            ino = st.st_ino;
            if (options_.device && static_cast<std::uint64_t>(dev) != *options_.device) {
                ++c.otherDevice;  // not a mount point, yet another device (a btrfs subvolume)
                return;
            }
            if (isAncestor(task.above.get(), dev, ino)) {
                ++c.loops;
                return;
            }
        }
        task.parent.reset();  // the parent's descriptor may close now
        bool plain = dev == task.above->dev ? task.above->plainFs : options_.listingHints && PlainFileSystem(raw);
        auto self = std::make_shared<const Ancestry>(Ancestry{dev, ino, plain, std::move(task.above)});
        readFolder(guard.release(), std::move(self), task.root, buffer, children, c);
    }

    void readFolder(int raw, std::shared_ptr<const Ancestry> self, std::uint32_t root, std::vector<char>& buffer,
                    std::vector<Task>& children, Counts& c) {
        auto folder = std::make_shared<OpenFolder>(raw);
        ++c.folders;
        struct stat st{};
        bool incomplete = false;
        for (;;) {
            long n = ::getdents64(raw, buffer.data(), buffer.size());
            if (n == 0) break;
            if (n < 0) {
                incomplete = true;
                break;
            }
            for (long pos = 0; pos < n;) {
                auto* d = reinterpret_cast<RawDirent*>(buffer.data() + pos);
                pos += d->reclen;
                if (isDotOrDotDot(d->name)) continue;
                if (openListed_ && d->type == DT_DIR) {
                    Task t;
                    t.parent = folder;
                    t.name = d->name;
                    t.above = self;
                    t.root = root;
                    t.ino = d->ino;
                    children.push_back(std::move(t));
                    continue;
                }
                if (::fstatat(raw, d->name, &st, kStatFlags) != 0) {
                    // Vanished meanwhile: nothing to count. Anything else: the folder
                    // could not be read completely (listable but not searchable).
                    if (errno != ENOENT) incomplete = true;
                    continue;
                }
                if (!S_ISDIR(st.st_mode)) {
                    countFile(st, root, c);
                    continue;
                }
                if (options_.device && static_cast<std::uint64_t>(st.st_dev) != *options_.device) {
                    ++c.otherDevice;
                    continue;
                }
                if (isAncestor(self.get(), st.st_dev, st.st_ino)) {
                    ++c.loops;
                    continue;
                }
                Task t;
                t.parent = folder;
                t.name = d->name;
                t.above = self;
                t.root = root;
                t.checked = true;
                t.dev = st.st_dev;
                t.ino = st.st_ino;
                children.push_back(std::move(t));
            }
            if (stop_.stop_requested()) break;
            // On until the folder says it has no more: a read that a signal (or an
            // io_uring notice to this thread) ends early is short too.
        }
        if (incomplete) countUnread(*folder, c);
    }

    static void countUnread(OpenFolder& folder, Counts& c) {
        if (!folder.unreadCounted.exchange(true)) ++c.unreadable;
    }

    void countFile(const struct stat& st, std::uint32_t root, Counts& c) {
        if (options_.hardLinksOnce && st.st_nlink > 1 && !firstSight(FileId{st.st_dev, st.st_ino, root})) return;
        c.bytes += static_cast<std::uint64_t>(st.st_size);
        ++c.files;
    }

    static bool isAncestor(const Ancestry* a, dev_t dev, ino_t ino) {
        for (; a; a = a->parent.get())
            if (a->dev == dev && a->ino == ino) return true;
        return false;
    }

    bool firstSight(const FileId& id) {
        std::lock_guard g(linkMutex_);
        return seenLinks_.insert(id).second;
    }

    SizeWalkOptions options_;
    std::stop_token stop_;
    const std::function<void(std::size_t)>& started_;
    unsigned maxWorkers_ = 1;
    bool openListed_ = false;
    bool noXdev_ = false;
    std::uint32_t roots_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> stack_;
    unsigned active_ = 0;
    unsigned workers_ = 0;
    bool finished_ = false;
    bool stopped_ = false;
    std::vector<std::thread> helpers_;
    std::vector<Counts> totals_;
    std::vector<ListStatus> status_;

    std::mutex linkMutex_;
    std::unordered_set<FileId, FileIdHash> seenLinks_;
};

}  // namespace

ListStatus ListFolder(const fs::path& folder, const DirEntryVisitor& visit, bool withSizes) {
    ListStatus status;
    int raw = openStartFolder(folder, status, nullptr);
    if (raw < 0) return status;
    Fd fd(raw);
    std::vector<char> buffer(kBufferSize);
    DirEntry e;
    struct stat st{};
    for (;;) {
        long n = ::getdents64(raw, buffer.data(), buffer.size());
        if (n == 0) return ListStatus::Ok;
        if (n < 0) return ListStatus::Failed;
        for (long pos = 0; pos < n;) {
            auto* d = reinterpret_cast<RawDirent*>(buffer.data() + pos);
            pos += d->reclen;
            if (isDotOrDotDot(d->name)) continue;
            e = DirEntry{};
            e.name = d->name;
            e.hidden = d->name[0] == '.';
            if (withSizes || d->type == DT_UNKNOWN) {
                if (::fstatat(raw, d->name, &st, kStatFlags) != 0) continue;  // vanished meanwhile
                e.isFolder = S_ISDIR(st.st_mode);
                e.isLink = S_ISLNK(st.st_mode);
                e.size = e.isFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
                e.device = static_cast<std::uint64_t>(st.st_dev);
                e.inode = static_cast<std::uint64_t>(st.st_ino);
                e.links = static_cast<std::uint64_t>(st.st_nlink);
            } else {
                e.isFolder = d->type == DT_DIR;
                e.isLink = d->type == DT_LNK;
            }
            if (!visit(e)) return ListStatus::Ok;
        }
    }
}

SizeWalkResult SumFolderSizes(const fs::path& folder, const SizeWalkOptions& options, std::stop_token stop) {
    return SumFolderSizesEach({folder}, options, std::move(stop))[0];
}

std::vector<SizeWalkResult> SumFolderSizesEach(const std::vector<fs::path>& folders, const SizeWalkOptions& options,
                                               std::stop_token stop, const std::function<void(std::size_t)>& started) {
    if (folders.empty()) return {};
    SizeWalk walk(options, std::move(stop), started);
    return walk.run(folders);
}

std::optional<std::uint64_t> DeviceOf(const fs::path& path) {
    struct stat st{};
    if (::fstatat(AT_FDCWD, withoutTrailingSlash(path).c_str(), &st, kStatFlags) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

}  // namespace tidyrex::platform
