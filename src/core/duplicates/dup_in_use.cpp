/*
 * Filters files held open by another program out of a list of file indices, using the request's
 * batch test when it has one and its per-file test otherwise. Every file left out is added to the
 * report as a problem and lowers the scanned count by one, while the remaining indices keep their
 * order. KeepNotInUse applies this filter to the members of the classes and then regroups them.
 */
#include "core/duplicates/dup_in_use.h"

#include <string>

#include "core/duplicates/dup_runs.h"

namespace tidyrex::duplicates {

bool TestsInUse(const DupSearchRequest& req) { return req.isLocked || req.areLocked; }

void LeaveOutInUse(const DupSearchRequest& req, const FileTable& table, std::vector<std::uint32_t>& indices,
                   DupSearchResult& report) {
    if (!TestsInUse(req)) return;
    // One flag per index, written by position, so batches running at once each fill their own
    // slots and the final pass keeps list order.
    std::vector<unsigned char> locked(indices.size(), 0);
    if (req.areLocked) {
        constexpr std::size_t kRun = 1024;
        InRuns(indices.size(), kRun, req.readThreads, kRun, [&](bool, auto& take) {
            std::vector<std::string> paths;
            std::vector<unsigned char> flags;
            std::size_t from, to;
            while (take(from, to)) {
                paths.clear();
                for (std::size_t k = from; k < to; ++k) paths.push_back(table.path(indices[k]));
                req.areLocked(paths, flags);
                // When the batch test returns fewer flags than paths, the files past its answers
                // stay flagged 0 and are kept.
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
            report.problems.push_back({table.path(indices[k]), "in use: left out"});
            --report.scanned;
        } else {
            kept.push_back(indices[k]);
        }
    }
    indices.swap(kept);
}

Classes KeepNotInUse(const DupSearchRequest& req, const FileTable& table, Classes before, DupSearchResult& report) {
    std::vector<std::uint32_t> kept = before.members;
    LeaveOutInUse(req, table, kept, report);
    return Regroup(std::move(before), kept);
}

}  // namespace tidyrex::duplicates
