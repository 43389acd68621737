#include "core/duplicates/dup_search.h"

#include "core/duplicates/dup_classes.h"
#include "core/duplicates/dup_content.h"
#include "core/duplicates/dup_in_use.h"
#include "core/duplicates/dup_records.h"
#include "core/duplicates/dup_walk.h"

namespace tidyrex::duplicates {

// walk -> one path per file -> size classes -> [tag classes] -> first-block and
// full-content classes -> in-use test -> records. Each stage takes the classes of the
// one before; a file alone in its class drops out.
DupSearchResult RunDuplicateSearch(const DupSearchRequest& req, DupProgress* progress, std::stop_token stop) {
    DupSearchResult result;
    if (req.SearchMask.empty()) {
        result.noMask = true;
        return result;
    }
    auto finish = [&] {
        result.stopped = stop.stop_requested();
        if (progress) progress->phase(DupPhase::Done);
        return std::move(result);
    };

    if (progress) progress->phase(DupPhase::Scanning);
    FileTable table = WalkFolders(req, progress, stop, result.problems);
    DropSecondPaths(table);
    result.scanned = table.files.size();
    if (progress) progress->phase(DupPhase::Detecting);

    const DetectCriteria& c = req.criteria;
    std::vector<std::uint32_t> all = AllFiles(table);
    if (!c.any()) {
        // Without any criterion every file counts as a duplicate.
        LeaveOutInUse(req, table, all, result);
        result.FoundDuplicates = RecordsOfEveryFile(table, all, progress, stop);
        return finish();
    }

    Classes classes = SizeClasses(table, all, c);
    all = {};
    if (req.mode == SearchMode::MP3Files && c.anyId3() && !classes.members.empty()) {
        std::optional<Classes> byTags = TagClasses(table, std::move(classes), c, stop);
        if (!byTags) return finish();
        classes = std::move(*byTags);
    }
    if (!c.content) {
        classes = KeepNotInUse(req, table, std::move(classes), result);
        result.FoundDuplicates = RecordsOfClasses(table, classes, nullptr, progress, stop);
        return finish();
    }
    ContentReads reads = ReadContent(table, classes, req.readThreads, progress, stop);
    classes = ContentClasses(table, std::move(classes), reads, result);
    if (TestsInUse(req)) classes = KeepNotInUse(req, table, std::move(classes), result);
    result.FoundDuplicates = RecordsOfClasses(table, classes, &reads.digests, progress, stop);
    return finish();
}

}  // namespace tidyrex::duplicates
