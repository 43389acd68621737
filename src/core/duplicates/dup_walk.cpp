#include "core/duplicates/dup_walk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "core/duplicates/dup_match.h"
#include "core/text/format.h"
#include "platform/file_ops.h"
#include "platform/file_system_kind.h"
#include "platform/folder_reader.h"

namespace tidyrex::duplicates {

namespace {

struct IdHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const {
        return std::hash<std::uint64_t>{}(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
    }
};
using IdSet = std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdHash>;

// The folders above a folder, to recognise one that is its own ancestor (a bind mount).
struct Ancestry {
    std::uint64_t device, inode;
    std::shared_ptr<const Ancestry> parent;
};

// One folder of the walk: what it holds in listing order, filled by whichever thread
// reads it. The file table is made from these in the order of a depth-first walk, so
// the outcome does not depend on which thread read what.
struct WalkNode {
    std::string path;         // with its separator
    std::string problemPath;  // a root as a problem names it (other folders: path without its separator)
    std::uint64_t device = 0, inode = 0;
    bool identified = false;  // device and inode are known (a root may not tell)
    bool unreadable = false;
    bool passed = false;      // not searched, silently: gone since listed, a loop, a system file system
    std::string rootProblem;  // a root that is not searched, and why
    std::uint64_t parentDevice = 0;
    // A root: the folder itself and nothing above. Another folder: the folders above it
    // until it is read, then with itself.
    std::shared_ptr<const Ancestry> ancestry;
    std::vector<Scanned> files;  // nameOffset into names
    std::string names;
    std::vector<std::unique_ptr<WalkNode>> children;
    std::vector<std::uint32_t> childAt;  // for each child: the number of files listed before it
};

// The scan: folders are handed to a small pool of threads; each folder is listed and its
// files' status taken by one thread. Folders met twice (overlapping roots, bind mounts)
// are dropped when the table is made, keeping the first in walk order, as a walk on
// one thread would.
class Scanner {
public:
    Scanner(const DupSearchRequest& req, DupProgress* progress, std::stop_token stop)
        : progress_(progress), stop_(stop), excl_(req.exclusions), threads_(std::max(1u, req.readThreads)) {
        if (req.mode == SearchMode::FileGroups) {
            for (const auto& w : ParseWildcardList(req.SearchMask)) masks_.emplace_back(w);
        } else {
            masks_.emplace_back(req.SearchMask);
        }
    }

    void scan(const std::vector<std::filesystem::path>& folders, FileTable& table,
              std::vector<DupProblem>& problems) {
        std::vector<std::unique_ptr<WalkNode>> roots;
        for (const auto& folder : folders) {
            if (stop_.stop_requested()) break;
            roots.push_back(makeRoot(folder));
            WalkNode* r = roots.back().get();
            if (r->rootProblem.empty()) stack_.push_back(Task{r, nullptr, 0});
        }
        {
            std::vector<std::jthread> helpers;
            for (unsigned t = 1; t < threads_; ++t) helpers.emplace_back([this] { work(false); });
            work(true);
        }
        table.files.reserve(found_.load());
        table.names.reserve(nameBytes_.load());
        IdSet seen;
        for (auto& r : roots) {
            if (!r->rootProblem.empty()) {
                problems.push_back({r->problemPath, r->rootProblem});
                continue;
            }
            if (r->identified && !seen.insert({r->device, r->inode}).second) continue;  // already searched
            if (!r->identified) table.anyFileTwice = true;
            if (r->unreadable) problems.push_back({r->problemPath, "folder cannot be read"});
            else emit(*r, seen, table, problems);
            r.reset();
        }
        if (mountedFiles_) table.anyFileTwice = true;
        if (progress_) {
            progress_->foldersVisited(visited_.load());
            progress_->filesFound(found_.load());
        }
    }

private:
    struct Task {
        WalkNode* node;
        std::shared_ptr<platform::FolderReader> parent;  // holds the parent open while needed
        std::size_t index;                                // of the folder in parent
    };

    std::unique_ptr<WalkNode> makeRoot(const std::filesystem::path& folder) {
        auto node = std::make_unique<WalkNode>();
        std::error_code ec;
        // The folder the user named may itself be a link; nothing below it is followed.
        std::filesystem::path root = std::filesystem::canonical(folder, ec);
        if (ec || !std::filesystem::is_directory(root, ec)) {
            node->problemPath = folder.string();
            node->rootProblem = "folder not found";
            return node;
        }
        node->problemPath = root.string();
        if (platform::IsPseudoFileSystem(root)) {
            node->rootProblem = "a system file system (proc, sysfs ...): not searched";
            return node;
        }
        if (auto st = platform::StatEntry(root)) {
            node->identified = true;
            node->device = st->device;
            node->inode = st->inode;
        }
        node->path = node->problemPath;
        if (node->path.back() != '/') node->path.push_back('/');
        node->ancestry = std::make_shared<const Ancestry>(Ancestry{node->device, node->inode, nullptr});
        return node;
    }

    bool nameMatches(std::string_view name) const {
        for (const auto& m : masks_)
            if (m.matches(name)) return true;
        return false;
    }

    void work(bool reporting) {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (stack_.empty() && active_ > 0 && !finished_) wake_.wait(lock);
            if (stack_.empty() || finished_) {
                finished_ = true;
                wake_.notify_all();
                return;
            }
            Task task = std::move(stack_.back());
            stack_.pop_back();
            ++active_;
            lock.unlock();
            std::vector<Task> children;
            if (!stop_.stop_requested()) readFolder(task, children);
            if (reporting && progress_) {
                progress_->foldersVisited(visited_.load());
                progress_->filesFound(found_.load());
            }
            lock.lock();
            --active_;
            if (stop_.stop_requested()) {
                finished_ = true;
                stack_.clear();
                wake_.notify_all();
                continue;
            }
            // Last in, first out, the first sub-folder on top: the walk stays deep and
            // few parents wait with their folders open.
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack_.push_back(std::move(*it));
            if (!children.empty()) wake_.notify_all();
        }
    }

    void readFolder(Task& task, std::vector<Task>& children) {
        WalkNode& node = *task.node;
        auto reader = std::make_shared<platform::FolderReader>();
        bool ok = task.parent ? reader->readChild(*task.parent, task.index) : reader->read(node.problemPath);
        const bool child = task.parent != nullptr;
        task.parent.reset();
        if (!ok) {
            if (child && reader->lastFailure() == platform::ReadFailure::Gone) node.passed = true;
            else node.unreadable = true;
            return;
        }
        if (child) {
            // A sub-folder learns who it is from its own open, not from a status call
            // per folder in its parent.
            node.identified = true;
            node.device = reader->device();
            node.inode = reader->inode();
            // Only a mount point can start another file system: the kernel's pseudo
            // ones (proc, sysfs ...) hold no files of the user.
            bool pass = node.device != node.parentDevice &&
                        platform::IsPseudoFileSystem(std::string_view(node.path).substr(0, node.path.size() - 1));
            for (const Ancestry* a = node.ancestry.get(); a && !pass; a = a->parent.get())
                pass = a->device == node.device && a->inode == node.inode;  // a bind-mount loop
            if (pass) {
                node.passed = true;
                node.ancestry.reset();
                return;
            }
            node.ancestry = std::make_shared<const Ancestry>(Ancestry{node.device, node.inode, std::move(node.ancestry)});
        }
        const bool parentExcluded = !excl_.empty() && excl_.matchesAny(node.path);  // the folder with its separator
        // Exact room for the files: the records stay until the walk ends.
        std::size_t fileCount = 0;
        for (std::size_t i = 0; i < reader->count(); ++i) fileCount += reader->kind(i) == platform::EntryKind::File;
        node.files.reserve(fileCount);
        std::string path = node.path;
        const std::size_t base = path.size();
        std::uint64_t found = 0, visited = 0;
        for (std::size_t i = 0; i < reader->count(); ++i) {
            if (stop_.stop_requested()) break;
            std::string_view name = reader->name(i);
            platform::EntryKind kind = reader->kind(i);
            if (kind == platform::EntryKind::Folder) {
                ++visited;
                path.resize(base);
                path.append(name);
                if (!excl_.empty() && excl_.excludedPath(path)) continue;
                auto child = std::make_unique<WalkNode>();
                child->path = path + '/';
                child->parentDevice = reader->device();
                child->ancestry = node.ancestry;
                node.childAt.push_back(static_cast<std::uint32_t>(node.files.size()));
                children.push_back(Task{child.get(), reader, i});
                node.children.push_back(std::move(child));
            } else if (kind == platform::EntryKind::File) {
                if (!nameMatches(name)) continue;
                if (!excl_.empty()) {
                    path.resize(base);
                    path.append(name);
                    if (parentExcluded || excl_.matchesAny(name) || excl_.matchesAny(path)) continue;
                }
                auto st = reader->status(i);
                if (!st || st->kind != platform::EntryKind::File) continue;  // vanished or replaced
                Scanned s;
                s.size = st->size;
                s.modified = SecondsOfNs(st->modifiedNs);
                s.created = SecondsOfNs(st->createdNs);
                s.device = st->device;
                s.inode = st->inode;
                s.nameOffset = node.names.size();
                s.nameLength = static_cast<std::uint32_t>(name.size());
                s.linked = st->links > 1;
                // A file mounted over this place is also met where it comes from; where
                // the mount cannot be told, any file may be.
                if (st->mountId == 0 || st->mountId != reader->mountId()) mountedFiles_ = true;
                node.names.append(name);
                node.files.push_back(s);
                ++found;
            }
            // Links and special files are neither searched nor followed.
        }
        if (node.files.capacity() > node.files.size() + node.files.size() / 4) node.files.shrink_to_fit();
        node.ancestry.reset();  // the sub-folders hold the chain now
        visited_ += visited;
        found_ += found;
        nameBytes_ += node.names.size();
    }

    // Appends node and what is below it to the table in depth-first order, freeing
    // each folder's record once it is in.
    static void emit(WalkNode& node, IdSet& seen, FileTable& table, std::vector<DupProblem>& problems) {
        const auto folder = static_cast<std::uint32_t>(table.folders.size());
        table.folders.push_back(std::move(node.path));
        const std::uint64_t base = table.names.size();
        table.names.append(node.names);
        node.names = std::string();
        std::size_t next = 0;  // the next file to take
        auto takeFiles = [&](std::size_t upTo) {
            for (; next < upTo; ++next) {
                Scanned s = node.files[next];
                s.nameOffset += base;
                s.folder = folder;
                table.files.push_back(s);
            }
        };
        for (std::size_t k = 0; k < node.children.size(); ++k) {
            takeFiles(node.childAt[k]);
            auto& child = node.children[k];
            if (child->passed || (child->identified && !seen.insert({child->device, child->inode}).second)) {
                child.reset();  // gone, a loop, a system file system, or a bind mount of a folder already searched
                continue;
            }
            if (child->unreadable) {
                child->path.pop_back();
                problems.push_back({std::move(child->path), "folder cannot be read"});
            }
            else emit(*child, seen, table, problems);
            child.reset();
        }
        takeFiles(node.files.size());
        node.files = std::vector<Scanned>();
        node.children = std::vector<std::unique_ptr<WalkNode>>();
    }

    DupProgress* progress_;
    std::stop_token stop_;
    ExclusionSet excl_;
    std::vector<DupMask> masks_;
    unsigned threads_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> stack_;
    unsigned active_ = 0;
    bool finished_ = false;
    std::atomic<std::uint64_t> visited_{0}, found_{0}, nameBytes_{0};
    std::atomic<bool> mountedFiles_{false};
};

}  // namespace

FileTable WalkFolders(const DupSearchRequest& req, DupProgress* progress, std::stop_token stop,
                      std::vector<DupProblem>& problems) {
    FileTable table;
    Scanner scanner(req, progress, stop);
    scanner.scan(req.folders, table, problems);
    return table;
}

// A folder met twice was already left out by the walk, so as a rule only files with
// several hard links can be met twice; sorting those beats a hash set of every file.
void DropSecondPaths(FileTable& table) {
    std::vector<Scanned>& files = table.files;
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < files.size(); ++i)
        if (files[i].linked || table.anyFileTwice) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (files[a].device != files[b].device) return files[a].device < files[b].device;
        if (files[a].inode != files[b].inode) return files[a].inode < files[b].inode;
        return a < b;
    });
    std::vector<bool> drop(files.size(), false);
    bool dropped = false;
    for (std::size_t k = 1; k < order.size(); ++k) {
        const Scanned& x = files[order[k - 1]];
        const Scanned& y = files[order[k]];
        if (x.device == y.device && x.inode == y.inode) dropped = drop[order[k]] = true;
    }
    if (dropped) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (drop[i]) continue;
            if (out != i) files[out] = std::move(files[i]);
            ++out;
        }
        files.resize(out);
    }
}

}  // namespace tidyrex::duplicates
