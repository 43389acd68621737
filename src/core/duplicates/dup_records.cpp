/*
 * Turns file table entries into result records, either every file in order or the files of each
 * duplicate class kept together. Times are converted through one LocalTimeCache per call, and
 * checksums are filled only when digests are given.
 */
#include "core/duplicates/dup_records.h"

#include "core/text/format.h"

namespace tidyrex::duplicates {

namespace {

TDFL MakeRecord(const FileTable& table, std::uint32_t i, const platform::ContentDigest* digest, LocalTimeCache& times) {
    const Scanned& s = table.files[i];
    TDFL t;
    t.FullName = table.path(i);
    t.Size = s.size;
    t.Created = times.at(s.created);
    t.Modified = times.at(s.modified);
    // Without a digest the checksum fields keep their defaults.
    if (digest) {
        t.Checksum = digest->crc32;
        t.strong = StrongHash{digest->strongLow, digest->strongHigh};
    }
    return t;
}

}  // namespace

std::vector<TDFL> RecordsOfEveryFile(const FileTable& table, const std::vector<std::uint32_t>& files,
                                     DupProgress* progress, std::stop_token stop) {
    LocalTimeCache times;
    std::vector<TDFL> out;
    for (std::uint32_t i : files) {
        if (stop.stop_requested()) break;
        out.push_back(MakeRecord(table, i, nullptr, times));
        if (progress) progress->duplicatesDetected(out.size());
    }
    return out;
}

std::vector<TDFL> RecordsOfClasses(const FileTable& table, const Classes& classes,
                                   const std::vector<platform::ContentDigest>* digests, DupProgress* progress,
                                   std::stop_token stop) {
    LocalTimeCache times;
    std::vector<TDFL> out;
    std::vector<std::vector<std::uint32_t>> members(classes.count);
    // Members are bucketed by class in member order, so the front of each bucket is the class's
    // first member.
    for (std::uint32_t i : classes.members) members[classes.classOf[i]].push_back(i);
    for (std::uint32_t i : classes.members) {
        // With digests a stop is ignored here, so a content search still gets the records of every
        // class.
        if (stop.stop_requested() && !digests) break;
        auto& m = members[classes.classOf[i]];
        // A class is written when its first member comes up, in reverse member order: members 3,
        // 7, 9 come out as 9, 7, 3. Clearing the bucket then skips the class at its later members.
        if (m.empty() || m.front() != i) continue;
        for (auto it = m.rbegin(); it != m.rend(); ++it)
            out.push_back(MakeRecord(table, *it, digests ? &(*digests)[*it] : nullptr, times));
        m.clear();
        if (progress) progress->duplicatesDetected(out.size());
    }
    return out;
}

}  // namespace tidyrex::duplicates
