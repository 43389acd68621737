#include "core/duplicates/dup_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/duplicates/dup_match.h"
#include "core/text/format.h"
#include "platform/file_ops.h"
#include "platform/file_system_kind.h"
#include "platform/folder_reader.h"

namespace tidyrex::duplicates {

namespace {

// One scanned file. Folder paths and names are kept once in the file table; the texts
// of TDFL are made only for the files that are reported.
struct Scanned {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970 UTC
    std::int64_t created = 0;
    std::uint64_t device = 0, inode = 0;
    std::uint64_t nameOffset = 0;  // in FileTable::names
    std::uint32_t folder = 0;      // in FileTable::folders
    std::uint32_t nameLength : 31 = 0;
    std::uint32_t linked : 1 = 0;  // it had more than one hard link when it was looked at
};

struct FileTable {
    std::vector<Scanned> files;       // in scan order
    std::vector<std::string> folders;  // each with its separator
    std::string names;
    // Some file may have been met by two paths without being linked: one mounted on its
    // own, or one below a searched folder whose identity is not known.
    bool anyFileTwice = false;

    std::string_view name(std::uint32_t i) const { return {names.data() + files[i].nameOffset, files[i].nameLength}; }
    std::string path(std::uint32_t i) const {
        std::string p = folders[files[i].folder];
        p.append(name(i));
        return p;
    }
};

struct IdHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const {
        return std::hash<std::uint64_t>{}(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
    }
};
using IdSet = std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdHash>;

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::size_t hashNoCase(std::string_view s) {
    std::size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
    return h;
}

inline std::size_t mix(std::size_t h, std::uint64_t v) {
    return (h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2))) * 0xff51afd7ed558ccdull;
}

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

// Hands [0, count) out in runs of `run` neighbours (they mostly share a folder) to
// `threads` threads, this one among them: each runs work(reporting, take), where take(from,
// to) gives the next run until none is left. Only this thread reports; helpers start only
// when there are more than `helpersFrom` items.
template <class Work>
void inRuns(std::size_t count, std::size_t run, unsigned threads, std::size_t helpersFrom, Work work) {
    std::atomic<std::size_t> next{0};
    auto take = [&](std::size_t& from, std::size_t& to) {
        from = next.fetch_add(run);
        if (from >= count) return false;
        to = std::min(count, from + run);
        return true;
    };
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < std::max(1u, threads) && count > helpersFrom; ++t)
        helpers.emplace_back([&] { work(false, take); });
    work(true, take);
}

// Groups the given records into classes of equal keys; classOf receives the class ids.
template <class Hash, class Eq>
std::uint32_t classify(const std::vector<std::uint32_t>& indices, std::vector<std::uint32_t>& classOf, Hash hash,
                       Eq eq) {
    std::unordered_map<std::uint32_t, std::uint32_t, Hash, Eq> reps(indices.size() * 2 + 1, hash, eq);
    std::uint32_t next = 0;
    for (std::uint32_t i : indices) {
        auto [it, inserted] = reps.try_emplace(i, next);
        classOf[i] = it->second;
        if (inserted) ++next;
    }
    return next;
}

// The members of classes with at least two members, in ascending order.
std::vector<std::uint32_t> keepShared(const std::vector<std::uint32_t>& indices,
                                      const std::vector<std::uint32_t>& classOf, std::uint32_t classes) {
    std::vector<std::uint32_t> count(classes, 0);
    for (std::uint32_t i : indices) ++count[classOf[i]];
    std::vector<std::uint32_t> out;
    for (std::uint32_t i : indices)
        if (count[classOf[i]] >= 2) out.push_back(i);
    return out;
}

TDFL makeRecord(const FileTable& table, std::uint32_t i, const platform::ContentDigest* digest, LocalTimeCache& times) {
    const Scanned& s = table.files[i];
    TDFL t;
    t.FullName = table.path(i);
    t.Size = s.size;
    t.Created = times.at(s.created);
    t.Modified = times.at(s.modified);
    if (digest) {
        t.Checksum = digest->crc32;
        t.strong = StrongHash{digest->strongLow, digest->strongHigh};
    }
    return t;
}

}  // namespace

DupSearchResult RunDuplicateSearch(const DupSearchRequest& req, DupProgress* progress, std::stop_token stop) {
    DupSearchResult result;
    if (req.SearchMask.empty()) {
        result.noMask = true;
        return result;
    }
    FileTable table;
    std::vector<Scanned>& files = table.files;
    if (progress) progress->phase(DupPhase::Scanning);
    {
        Scanner scanner(req, progress, stop);
        scanner.scan(req.folders, table, result.problems);
    }
    // A file reached by several paths is taken once: the path met first stays. A folder
    // met twice was already left out by the scan, so as a rule only files with several
    // hard links can be met twice; sorting those beats a hash set of every file.
    {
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
    result.scanned = files.size();
    if (progress) progress->phase(DupPhase::Detecting);
    const DetectCriteria& c = req.criteria;
    const auto n = static_cast<std::uint32_t>(files.size());
    auto finish = [&] {
        result.stopped = stop.stop_requested();
        if (progress) progress->phase(DupPhase::Done);
        return std::move(result);
    };
    const bool testsInUse = req.isLocked || req.areLocked;
    auto leaveOutLocked = [&](std::vector<std::uint32_t>& indices) {
        if (!testsInUse) return;
        std::vector<unsigned char> locked(indices.size(), 0);
        if (req.areLocked) {
            constexpr std::size_t kRun = 1024;
            inRuns(indices.size(), kRun, req.readThreads, kRun, [&](bool, auto& take) {
                std::vector<std::string> paths;
                std::vector<unsigned char> flags;
                std::size_t from, to;
                while (take(from, to)) {
                    paths.clear();
                    for (std::size_t k = from; k < to; ++k) paths.push_back(table.path(indices[k]));
                    req.areLocked(paths, flags);
                    for (std::size_t k = from; k < to && k - from < flags.size(); ++k) locked[k] = flags[k - from];
                }
            });
        } else {
            for (std::size_t k = 0; k < indices.size(); ++k) locked[k] = req.isLocked(table.path(indices[k]));
        }
        std::vector<std::uint32_t> kept;
        kept.reserve(indices.size());
        for (std::size_t k = 0; k < indices.size(); ++k) {
            if (locked[k]) {
                result.problems.push_back({table.path(indices[k]), "in use: left out"});
                --result.scanned;
            } else {
                kept.push_back(indices[k]);
            }
        }
        indices.swap(kept);
    };

    LocalTimeCache times;
    std::vector<std::uint32_t> all(n);
    for (std::uint32_t i = 0; i < n; ++i) all[i] = i;
    if (!c.any()) {
        // Without any criterion every file counts as a duplicate.
        leaveOutLocked(all);
        for (std::uint32_t i : all) {
            if (stop.stop_requested()) break;
            result.FoundDuplicates.push_back(makeRecord(table, i, nullptr, times));
            if (progress) progress->duplicatesDetected(result.FoundDuplicates.size());
        }
        return finish();
    }

    // Cheap keys first: name, size, times (content implies size).
    const bool bySize = c.fileSize || c.content;
    auto name = [&](std::uint32_t i) { return table.name(i); };
    std::vector<std::uint32_t> classOf(n, 0);
    std::uint32_t classes = classify(
        all, classOf,
        [&](std::uint32_t i) {
            std::size_t h = 0;
            if (c.fileName) h = mix(h, hashNoCase(name(i)));
            if (bySize) h = mix(h, files[i].size);
            if (c.creationDate) h = mix(h, static_cast<std::uint64_t>(files[i].created));
            if (c.modificationDate) h = mix(h, static_cast<std::uint64_t>(files[i].modified));
            return h;
        },
        [&](std::uint32_t a, std::uint32_t b) {
            if (c.fileName && !EqualNoCaseAscii(name(a), name(b))) return false;
            if (bySize && files[a].size != files[b].size) return false;
            if (c.creationDate && files[a].created != files[b].created) return false;
            if (c.modificationDate && files[a].modified != files[b].modified) return false;
            return true;
        });
    std::vector<std::uint32_t> candidates = keepShared(all, classOf, classes);
    all.clear();
    all.shrink_to_fit();

    // ID3 tags, read once per file that can still match.
    if (req.mode == SearchMode::MP3Files && c.anyId3() && !candidates.empty()) {
        auto reader = platform::MakeContentReader();
        std::unordered_map<std::uint32_t, Id3Fields> tags;
        for (std::uint32_t i : candidates) {
            if (stop.stop_requested()) return finish();
            tags.emplace(i, ReadId3(*reader, table.path(i)));
        }
        std::vector<std::uint32_t> prev = classOf;
        classes = classify(
            candidates, classOf,
            [&](std::uint32_t i) {
                const Id3Fields& t = tags.at(i);
                std::size_t h = mix(0, prev[i]);
                if (c.id3Artist) h = mix(h, hashNoCase(t.artist));
                if (c.id3Album) h = mix(h, hashNoCase(t.album));
                if (c.id3Title) h = mix(h, hashNoCase(t.title));
                return h;
            },
            [&](std::uint32_t a, std::uint32_t b) {
                const Id3Fields& x = tags.at(a);
                const Id3Fields& y = tags.at(b);
                return prev[a] == prev[b] && (!c.id3Artist || EqualNoCaseAscii(x.artist, y.artist)) &&
                       (!c.id3Album || EqualNoCaseAscii(x.album, y.album)) &&
                       (!c.id3Title || EqualNoCaseAscii(x.title, y.title));
            });
        candidates = keepShared(candidates, classOf, classes);
    }

    std::vector<platform::ContentDigest> digests;
    std::vector<bool> resolvedClass;  // every member of the class was read to its end
    if (c.content) {
        // One pass over each file that can still match: CRC-32 and the 128-bit hash together.
        digests.assign(n, {});
        std::vector<platform::ReadStatus> status(n, platform::ReadStatus::Ok);
        std::vector<std::uint32_t> toRead;
        for (std::uint32_t i : candidates)
            if (files[i].size > 0) toRead.push_back(i);  // empty files are all equal; nothing to read
        // Files of more than two blocks are first told apart by a hash of their first
        // block: one whose start matches no other of its class cannot be a duplicate,
        // and the rest of it is never read. Each file is opened once: a file whose start
        // was already seen in its class is read to its end on the same open; only the
        // first file of each such start is opened a second time. The full digests below
        // still decide every match.
        constexpr std::size_t kHead = 4096;
        std::vector<bool> unique(n, false);
        struct KeyHash {
            std::size_t operator()(const std::pair<std::uint32_t, std::uint64_t>& k) const {
                return mix(k.first, k.second);
            }
        };
        struct HeadSeen {
            std::uint32_t first;
            std::uint32_t count;
        };
        std::mutex headMutex;
        std::unordered_map<std::pair<std::uint32_t, std::uint64_t>, HeadSeen, KeyHash> heads;
        std::vector<std::uint32_t> again;  // first files of a start seen twice: read to the end later
        std::vector<unsigned char> whole(n, 0);  // bytes, not bits: threads set them side by side
        std::atomic<std::uint64_t> done{0};
        std::atomic<std::uint64_t> total{toRead.size()};
        // No in-use test while reading: it runs on the few files that turn out to be
        // duplicates (below); leaving out a file only changes its own class, so the
        // outcome is the same.
        // The pool takes the list in runs of neighbours, as they mostly share a folder;
        // each run is read as one batch.
        auto onPool = [&](const std::vector<std::uint32_t>& list, auto fn) {
            inRuns(list.size(), 128, req.readThreads, 16, [&](bool reporting, auto& take) {
                auto reader = platform::MakeContentReader();
                std::vector<platform::HashJob> jobs;
                std::size_t from, to;
                while (take(from, to)) {
                    if (stop.stop_requested()) {
                        for (std::size_t k = from; k < to; ++k) status[list[k]] = platform::ReadStatus::Stopped;
                        continue;
                    }
                    fn(*reader, list.data() + from, to - from, jobs);
                    std::uint64_t d = done.fetch_add(to - from) + (to - from);
                    if (reporting && progress) progress->detecting(d, total.load());
                }
            });
        };
        auto store = [&](const std::uint32_t* run, const std::vector<platform::HashJob>& jobs) {
            for (std::size_t k = 0; k < jobs.size(); ++k) {
                std::uint32_t i = run[k];
                status[i] = jobs[k].status;
                digests[i] = jobs[k].digest;
                whole[i] = jobs[k].whole;
            }
        };
        onPool(toRead, [&](platform::ContentReader& reader, const std::uint32_t* run, std::size_t count,
                           std::vector<platform::HashJob>& jobs) {
            jobs.resize(count);
            for (std::size_t k = 0; k < count; ++k) {
                std::uint32_t i = run[k];
                jobs[k].path = table.path(i);
                jobs[k].size = files[i].size;
                jobs[k].head = files[i].size > kHead * 2 ? kHead : 0;
            }
            reader.hashBatch(
                jobs,
                [&](std::size_t k, std::uint64_t h) {
                    const std::uint32_t i = run[k];
                    std::lock_guard g(headMutex);
                    auto [it, inserted] = heads.try_emplace({classOf[i], h}, HeadSeen{i, 0});
                    if (++it->second.count == 2) again.push_back(it->second.first);
                    return !inserted;
                },
                stop);
            store(run, jobs);
        });
        total += again.size();
        std::sort(again.begin(), again.end());  // scan order: neighbours share a folder
        onPool(again, [&](platform::ContentReader& reader, const std::uint32_t* run, std::size_t count,
                          std::vector<platform::HashJob>& jobs) {
            jobs.resize(count);
            for (std::size_t k = 0; k < count; ++k) {
                jobs[k].path = table.path(run[k]);
                jobs[k].size = files[run[k]].size;
                jobs[k].head = 0;
            }
            reader.hashBatch(jobs, [](std::size_t, std::uint64_t) { return true; }, stop);
            store(run, jobs);
        });
        // A larger file whose start is shared by no other file of its class.
        for (std::uint32_t i : toRead)
            if (status[i] == platform::ReadStatus::Ok && !whole[i]) unique[i] = true;
        if (progress) progress->detecting(done.load(), total.load());
        // Files that could not be read are left out (reported), so unknown content
        // never counts as equal to anything.
        std::vector<std::uint32_t> readable;
        std::vector<bool> incomplete(classes, false);
        for (std::uint32_t i : candidates) {
            switch (status[i]) {
                case platform::ReadStatus::Ok:
                    if (!unique[i]) readable.push_back(i);
                    break;
                case platform::ReadStatus::Stopped: incomplete[classOf[i]] = true; break;
                case platform::ReadStatus::InUse:
                    result.problems.push_back({table.path(i), "in use: left out"});
                    --result.scanned;
                    break;
                case platform::ReadStatus::Changed:
                    result.problems.push_back({table.path(i), "changed during the search: left out"});
                    break;
                case platform::ReadStatus::Failed:
                    result.problems.push_back({table.path(i), "cannot be read: left out of the content comparison"});
                    break;
            }
        }
        std::vector<std::uint32_t> prev = classOf;
        std::vector<std::uint32_t> complete;
        for (std::uint32_t i : readable)
            if (!incomplete[prev[i]]) complete.push_back(i);
        classes = classify(
            complete, classOf,
            [&](std::uint32_t i) {
                return mix(mix(mix(0, prev[i]), digests[i].strongLow), digests[i].strongHigh ^ digests[i].crc32);
            },
            [&](std::uint32_t a, std::uint32_t b) { return prev[a] == prev[b] && digests[a] == digests[b]; });
        candidates = keepShared(complete, classOf, classes);
        if (testsInUse) {
            leaveOutLocked(candidates);
            prev = classOf;
            classes = classify(
                candidates, classOf, [&](std::uint32_t i) { return std::hash<std::uint32_t>{}(prev[i]); },
                [&](std::uint32_t a, std::uint32_t b) { return prev[a] == prev[b]; });
            candidates = keepShared(candidates, classOf, classes);
        }
    } else {
        leaveOutLocked(candidates);
        std::vector<std::uint32_t> prev = classOf;
        classes = classify(
            candidates, classOf, [&](std::uint32_t i) { return std::hash<std::uint32_t>{}(prev[i]); },
            [&](std::uint32_t a, std::uint32_t b) { return prev[a] == prev[b]; });
        candidates = keepShared(candidates, classOf, classes);
    }

    // The classes in the order of their first members; each: the others in descending
    // scan order, then the first.
    std::vector<std::vector<std::uint32_t>> members(classes);
    for (std::uint32_t i : candidates) members[classOf[i]].push_back(i);
    for (std::uint32_t i : candidates) {
        if (stop.stop_requested() && !c.content) break;
        auto& m = members[classOf[i]];
        if (m.empty() || m.front() != i) continue;
        for (auto it = m.rbegin(); it != m.rend(); ++it)
            result.FoundDuplicates.push_back(makeRecord(table, *it, c.content ? &digests[*it] : nullptr, times));
        m.clear();
        if (progress) progress->duplicatesDetected(result.FoundDuplicates.size());
    }
    return finish();
}

}  // namespace tidyrex::duplicates
