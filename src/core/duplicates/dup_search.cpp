#include "core/duplicates/dup_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

// One scanned file; the texts of TDFL are made only for the files that are reported.
struct Scanned {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970 UTC
    std::int64_t created = 0;
    std::uint32_t nameStart = 0;  // offset of the last component in path
    std::uint64_t device = 0, inode = 0;
};

struct IdHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const {
        return std::hash<std::uint64_t>{}(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
    }
};
using IdSet = std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdHash>;

std::int64_t seconds(std::int64_t ns) { return ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000); }

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::size_t hashNoCase(std::string_view s) {
    std::size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
    return h;
}

inline std::size_t mix(std::size_t h, std::uint64_t v) {
    return (h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2))) * 0xff51afd7ed558ccdull;
}

class Scanner {
public:
    Scanner(const DupSearchRequest& req, DupProgress* progress, std::stop_token stop, DupSearchResult& result,
            std::vector<Scanned>& out)
        : req_(req), progress_(progress), stop_(stop), result_(result), out_(out), excl_(req.exclusions) {
        if (req.mode == SearchMode::FileGroups) {
            for (const auto& w : ParseWildcardList(req.SearchMask)) masks_.emplace_back(w);
        } else {
            masks_.emplace_back(req.SearchMask);
        }
    }

    void scanRoot(const std::filesystem::path& folder) {
        std::error_code ec;
        // The folder the user named may itself be a link; nothing below it is followed.
        std::filesystem::path root = std::filesystem::canonical(folder, ec);
        if (ec || !std::filesystem::is_directory(root, ec)) {
            result_.problems.push_back({folder.string(), "folder not found"});
            return;
        }
        if (platform::IsPseudoFileSystem(root)) {
            result_.problems.push_back({root.string(), "a system file system (proc, sysfs ...): not searched"});
            return;
        }
        if (auto st = platform::StatEntry(root)) {
            if (!folders_.insert({st->device, st->inode}).second) return;  // already searched
        }
        platform::FolderReader reader;
        std::string prefix = root.string();
        if (!reader.read(prefix)) {
            result_.problems.push_back({prefix, "folder cannot be read"});
            return;
        }
        if (prefix.back() != '/') prefix.push_back('/');
        walk(reader, prefix);
    }

private:
    bool nameMatches(std::string_view name) const {
        for (const auto& m : masks_)
            if (m.matches(name)) return true;
        return false;
    }

    bool walk(platform::FolderReader& reader, std::string& prefix) {
        const std::size_t base = prefix.size();
        bool parentExcluded = false;
        if (!excl_.empty()) parentExcluded = excl_.matchesAny(prefix);  // the folder with its separator
        for (std::size_t i = 0; i < reader.count(); ++i) {
            if (stop_.stop_requested()) return false;
            std::string_view name = reader.name(i);
            platform::EntryKind kind = reader.kind(i);
            if (kind == platform::EntryKind::Folder) {
                ++visited_;
                if (progress_) progress_->foldersVisited(visited_);
                prefix.append(name);
                bool skip = !excl_.empty() && excl_.excludedPath(prefix);
                if (!skip) {
                    auto st = reader.status(i);
                    if (!st || st->kind != platform::EntryKind::Folder) skip = true;
                    // Only a mount point can start another file system: the kernel's
                    // pseudo ones (proc, sysfs ...) hold no files of the user.
                    else if (st->device != reader.device() && platform::IsPseudoFileSystem(prefix)) skip = true;
                    else if (!folders_.insert({st->device, st->inode}).second) skip = true;  // a bind-mount loop or a second root
                }
                if (!skip) {
                    platform::FolderReader child;
                    if (child.readChild(reader, i)) {
                        prefix.push_back('/');
                        bool go = walk(child, prefix);
                        prefix.resize(base);
                        if (!go) return false;
                        continue;
                    }
                    result_.problems.push_back({prefix, "folder cannot be read"});
                }
                prefix.resize(base);
            } else if (kind == platform::EntryKind::File) {
                if (!nameMatches(name)) continue;
                prefix.append(name);
                bool excluded = !excl_.empty() && (parentExcluded || excl_.matchesAny(name) || excl_.matchesAny(prefix));
                if (!excluded) take(reader, i, prefix, base);
                prefix.resize(base);
            }
            // Links and special files are neither searched nor followed.
        }
        return true;
    }

    void take(platform::FolderReader& reader, std::size_t i, const std::string& path, std::size_t nameStart) {
        auto st = reader.status(i);
        if (!st || st->kind != platform::EntryKind::File) return;  // vanished or replaced
        Scanned s;
        s.path = path;
        s.size = st->size;
        s.modified = seconds(st->modifiedNs);
        s.created = seconds(st->createdNs);
        s.nameStart = static_cast<std::uint32_t>(nameStart);
        s.device = st->device;
        s.inode = st->inode;
        out_.push_back(std::move(s));
        if (progress_) progress_->filesFound(out_.size());
    }

    const DupSearchRequest& req_;
    DupProgress* progress_;
    std::stop_token stop_;
    DupSearchResult& result_;
    std::vector<Scanned>& out_;
    ExclusionSet excl_;
    std::vector<DupMask> masks_;
    IdSet folders_;
    std::uint64_t visited_ = 0;
};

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

platform::LocalDateTime localOf(std::int64_t secondsSinceEpoch) {
    return ToLocal(std::chrono::system_clock::time_point(std::chrono::seconds(secondsSinceEpoch)));
}

TDFL makeRecord(const Scanned& s, const platform::ContentDigest* digest) {
    TDFL t;
    t.FullName = s.path;
    t.Size = s.size;
    t.Created = localOf(s.created);
    t.Modified = localOf(s.modified);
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
    std::vector<Scanned> files;
    if (progress) progress->phase(DupPhase::Scanning);
    {
        Scanner scanner(req, progress, stop, result, files);
        for (const auto& folder : req.folders) {
            if (stop.stop_requested()) break;
            scanner.scanRoot(folder);
        }
    }
    // A file reached by several paths (overlapping folders, hard links) is taken once:
    // the path met first stays. Sorting beats a hash set of every file here.
    {
        std::vector<std::uint32_t> order(files.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (files[a].device != files[b].device) return files[a].device < files[b].device;
            if (files[a].inode != files[b].inode) return files[a].inode < files[b].inode;
            return a < b;
        });
        std::vector<bool> drop(files.size(), false);
        for (std::size_t k = 1; k < order.size(); ++k) {
            const Scanned& x = files[order[k - 1]];
            const Scanned& y = files[order[k]];
            if (x.device == y.device && x.inode == y.inode) drop[order[k]] = true;
        }
        std::size_t out = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (drop[i]) continue;
            if (out != i) files[out] = std::move(files[i]);
            ++out;
        }
        files.resize(out);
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
    auto leaveOutLocked = [&](std::vector<std::uint32_t>& indices) {
        if (!req.isLocked) return;
        std::vector<std::uint32_t> kept;
        for (std::uint32_t i : indices) {
            if (req.isLocked(files[i].path)) {
                result.problems.push_back({files[i].path, "in use: left out"});
                --result.scanned;
            } else {
                kept.push_back(i);
            }
        }
        indices.swap(kept);
    };

    std::vector<std::uint32_t> all(n);
    for (std::uint32_t i = 0; i < n; ++i) all[i] = i;
    if (!c.any()) {
        // Without any criterion every file counts as a duplicate.
        leaveOutLocked(all);
        for (std::uint32_t i : all) {
            if (stop.stop_requested()) break;
            result.FoundDuplicates.push_back(makeRecord(files[i], nullptr));
            if (progress) progress->duplicatesDetected(result.FoundDuplicates.size());
        }
        return finish();
    }

    // Cheap keys first: name, size, times (content implies size).
    const bool bySize = c.fileSize || c.content;
    auto name = [&](std::uint32_t i) { return std::string_view(files[i].path).substr(files[i].nameStart); };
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
            tags.emplace(i, ReadId3(*reader, files[i].path));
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
        // First pass on the larger files: the hash of their first block. A file whose
        // start matches no other of its class cannot be a duplicate, and most of its
        // bytes are never read; the full digests below still decide every match.
        std::vector<bool> unique(n, false);
        {
            constexpr std::size_t kHead = 4096;
            std::vector<std::uint32_t> large;
            for (std::uint32_t i : toRead)
                if (files[i].size > kHead * 2) large.push_back(i);
            if (large.size() >= 2) {
                std::vector<std::uint64_t> head(n, 0);
                std::atomic<std::size_t> nextLarge{0};
                auto headWork = [&] {
                    auto reader = platform::MakeContentReader();
                    for (;;) {
                        std::size_t k = nextLarge.fetch_add(1);
                        if (k >= large.size()) break;
                        std::uint32_t i = large[k];
                        if (stop.stop_requested()) {
                            status[i] = platform::ReadStatus::Stopped;
                            continue;
                        }
                        status[i] = reader->hashHead(files[i].path, kHead, &head[i]);
                    }
                };
                {
                    std::vector<std::jthread> helpers;
                    for (unsigned t = 1; t < std::max(1u, req.readThreads) && large.size() > 16; ++t)
                        helpers.emplace_back(headWork);
                    headWork();
                }
                struct KeyHash {
                    std::size_t operator()(const std::pair<std::uint32_t, std::uint64_t>& k) const {
                        return mix(k.first, k.second);
                    }
                };
                std::unordered_map<std::pair<std::uint32_t, std::uint64_t>, std::uint32_t, KeyHash> count(
                    large.size() * 2 + 1);
                for (std::uint32_t i : large)
                    if (status[i] == platform::ReadStatus::Ok) ++count[{classOf[i], head[i]}];
                std::vector<std::uint32_t> rest;
                for (std::uint32_t i : toRead) {
                    bool isLarge = files[i].size > kHead * 2;
                    if (isLarge && status[i] != platform::ReadStatus::Ok) continue;  // settled by the first pass
                    if (isLarge && count[{classOf[i], head[i]}] < 2) {
                        unique[i] = true;
                        continue;
                    }
                    rest.push_back(i);
                }
                toRead.swap(rest);
            }
        }
        const std::uint64_t total = toRead.size();
        std::atomic<std::size_t> nextIndex{0};
        std::atomic<std::uint64_t> done{0};
        // The in-use test runs on the few files that turn out to be duplicates (below):
        // leaving out a file only changes its own class, so the outcome is the same.
        const bool testInUse = false;
        auto work = [&](bool reporting) {
            auto reader = platform::MakeContentReader();
            for (;;) {
                std::size_t k = nextIndex.fetch_add(1);
                if (k >= toRead.size()) break;
                std::uint32_t i = toRead[k];
                if (stop.stop_requested()) {
                    status[i] = platform::ReadStatus::Stopped;
                    continue;
                }
                auto r = reader->hashFile(files[i].path, files[i].size, true, testInUse, stop);
                status[i] = r.status;
                digests[i] = r.digest;
                std::uint64_t d = done.fetch_add(1) + 1;
                if (reporting && progress && (d % 64 == 0 || d == total)) progress->detecting(d, total);
            }
        };
        {
            std::vector<std::jthread> helpers;
            for (unsigned t = 1; t < std::max(1u, req.readThreads) && toRead.size() > 16; ++t)
                helpers.emplace_back([&] { work(false); });
            work(true);
        }
        if (progress) progress->detecting(done.load(), total);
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
                    result.problems.push_back({files[i].path, "in use: left out"});
                    --result.scanned;
                    break;
                case platform::ReadStatus::Changed:
                    result.problems.push_back({files[i].path, "changed during the search: left out"});
                    break;
                case platform::ReadStatus::Failed:
                    result.problems.push_back({files[i].path, "cannot be read: left out of the content comparison"});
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
        if (req.isLocked) {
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
            result.FoundDuplicates.push_back(makeRecord(files[*it], c.content ? &digests[*it] : nullptr));
        m.clear();
        if (progress) progress->duplicatesDetected(result.FoundDuplicates.size());
    }
    return finish();
}

}  // namespace tidyrex::duplicates
