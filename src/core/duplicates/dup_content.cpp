#include "core/duplicates/dup_content.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/duplicates/dup_runs.h"

namespace tidyrex::duplicates {

ContentReads ReadContent(const FileTable& table, const Classes& classes, unsigned threads, DupProgress* progress,
                         std::stop_token stop) {
    const std::vector<Scanned>& files = table.files;
    const std::vector<std::uint32_t>& classOf = classes.classOf;
    const std::size_t n = files.size();
    ContentReads reads;
    reads.digests.assign(n, {});
    reads.status.assign(n, platform::ReadStatus::Ok);
    reads.unique.assign(n, false);
    std::vector<platform::ContentDigest>& digests = reads.digests;
    std::vector<platform::ReadStatus>& status = reads.status;
    std::vector<std::uint32_t> toRead;
    for (std::uint32_t i : classes.members)
        if (files[i].size > 0) toRead.push_back(i);  // empty files are all equal; nothing to read
    // Files of more than two blocks are first told apart by a hash of their first
    // block: one whose start matches no other of its class cannot be a duplicate,
    // and the rest of it is never read. Each file is opened once: a file whose start
    // was already seen in its class is read to its end on the same open; only the
    // first file of each such start is opened a second time. The full digests
    // still decide every match.
    constexpr std::size_t kHead = 4096;
    struct KeyHash {
        std::size_t operator()(const std::pair<std::uint32_t, std::uint64_t>& k) const {
            return MixHash(k.first, k.second);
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
    // duplicates (later); leaving out a file only changes its own class, so the
    // outcome is the same.
    // The pool takes the list in runs of neighbours, as they mostly share a folder;
    // each run is read as one batch.
    auto onPool = [&](const std::vector<std::uint32_t>& list, auto fn) {
        InRuns(list.size(), 128, threads, 16, [&](bool reporting, auto& take) {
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
    // First blocks (whole small files); a start seen before in its class reads on.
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
    // The first file of each shared start, read to its end.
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
        if (status[i] == platform::ReadStatus::Ok && !whole[i]) reads.unique[i] = true;
    if (progress) progress->detecting(done.load(), total.load());
    return reads;
}

Classes ContentClasses(const FileTable& table, Classes before, const ContentReads& reads, DupSearchResult& report) {
    const std::vector<platform::ContentDigest>& digests = reads.digests;
    std::vector<std::uint32_t> readable;
    std::vector<bool> incomplete(before.count, false);
    for (std::uint32_t i : before.members) {
        switch (reads.status[i]) {
            case platform::ReadStatus::Ok:
                if (!reads.unique[i]) readable.push_back(i);
                break;
            case platform::ReadStatus::Stopped: incomplete[before.classOf[i]] = true; break;
            case platform::ReadStatus::InUse:
                report.problems.push_back({table.path(i), "in use: left out"});
                --report.scanned;
                break;
            case platform::ReadStatus::Changed:
                report.problems.push_back({table.path(i), "changed during the search: left out"});
                break;
            case platform::ReadStatus::Failed:
                report.problems.push_back({table.path(i), "cannot be read: left out of the content comparison"});
                break;
        }
    }
    const std::vector<std::uint32_t> prev = before.classOf;
    std::vector<std::uint32_t> complete;
    for (std::uint32_t i : readable)
        if (!incomplete[prev[i]]) complete.push_back(i);
    return SortIntoClasses(
        complete, std::move(before.classOf),
        [&](std::uint32_t i) {
            return MixHash(MixHash(MixHash(0, prev[i]), digests[i].strongLow), digests[i].strongHigh ^ digests[i].crc32);
        },
        [&](std::uint32_t a, std::uint32_t b) { return prev[a] == prev[b] && digests[a] == digests[b]; });
}

}  // namespace tidyrex::duplicates
