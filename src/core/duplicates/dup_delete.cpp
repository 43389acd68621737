#include "core/duplicates/dup_delete.h"

#include <chrono>
#include <set>
#include <unordered_map>

#include "core/text/format.h"
#include "platform/file_content.h"
#include "platform/file_ops.h"

namespace tidyrex::duplicates {

std::vector<std::string> CollectForDelete(const DupResults& results, std::optional<std::size_t> selectedRow) {
    std::vector<std::string> paths;
    const auto& rows = results.rows();
    if (selectedRow) {
        if (*selectedRow < rows.size() && rows[*selectedRow].kind == RowKind::File)
            paths.push_back(rows[*selectedRow].record.FullName);
        return paths;
    }
    for (const auto& r : rows)
        if (r.kind == RowKind::File && r.checked) paths.push_back(r.record.FullName);
    return paths;
}

std::size_t GroupsLosingEveryCopy(const DupResults& results, const std::vector<std::string>& paths,
                                  const ExistsFn& exists) {
    std::set<std::string> going(paths.begin(), paths.end());
    std::size_t groups = 0;
    for (std::size_t h : results.GroupStarts()) {
        auto [first, end] = results.groupSpan(h);
        std::size_t existing = 0, removed = 0;
        for (std::size_t i = first; i < end; ++i) {
            const auto& name = results.rows()[i].record.FullName;
            if (!exists(name)) continue;
            ++existing;
            if (going.count(name)) ++removed;
        }
        if (removed > 0 && removed == existing) ++groups;
    }
    return groups;
}

namespace {

// Whether the file on disk is still the one the list shows: a regular file of the
// same size and modification time (to the second).
std::optional<std::string> changedSinceFound(const TDFL& record) {
    auto st = platform::StatEntry(record.FullName);
    if (!st) return "no longer exists";
    if (st->kind != platform::EntryKind::File) return "is no longer a regular file";
    if (st->size != record.Size) return "changed since the search (size)";
    auto secs = std::chrono::seconds(st->modifiedNs >= 0 ? st->modifiedNs / 1000000000
                                                          : -((-st->modifiedNs + 999999999) / 1000000000));
    if (!SameDateTime(ToLocal(std::chrono::system_clock::time_point(secs)), record.Modified))
        return "changed since the search (modification time)";
    return std::nullopt;
}

}  // namespace

DeleteOutcome DeleteChecked(DupResults& results, RemovalKind method, const DeleteCallbacks& cb,
                            std::optional<std::size_t> selectedRow, std::stop_token stop) {
    DeleteOutcome out;
    out.requested = CollectForDelete(results, selectedRow);
    if (out.requested.empty()) return out;
    if (cb.confirm && !cb.confirm(out.requested.size())) {
        out.message = DeleteMessage::Cancelled;
        return out;
    }
    if (std::size_t n = GroupsLosingEveryCopy(results, out.requested); n > 0) {
        if (!cb.confirmAllCopies || !cb.confirmAllCopies(n)) {
            out.message = DeleteMessage::Cancelled;
            return out;
        }
    }
    std::set<std::string> going(out.requested.begin(), out.requested.end());
    const bool content = results.criteria().content;
    auto reader = content ? platform::MakeContentReader() : nullptr;
    bool stopped = false;
    const auto& rows = results.rows();
    std::unordered_map<std::string, std::size_t> rowOf;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == RowKind::File) rowOf.emplace(rows[i].record.FullName, i);
    for (const auto& path : out.requested) {
        if (stop.stop_requested()) {
            stopped = true;
            break;
        }
        // The row of this path and its group.
        auto found = rowOf.find(path);
        if (found == rowOf.end()) continue;
        const std::size_t row = found->second;
        const TDFL& record = rows[row].record;
        if (auto why = changedSinceFound(record)) {
            out.skipped.push_back({path, *why});
            continue;
        }
        if (content) {
            // A 32-bit checksum is no proof: a copy that stays must still hold the same bytes.
            auto [first, end] = results.groupSpan(row);
            bool proven = false;
            for (std::size_t i = first; i < end && !proven; ++i) {
                const auto& other = rows[i].record.FullName;
                if (i == row || going.count(other)) continue;
                proven = reader->compareFiles(path, other) == platform::CompareResult::Equal;
            }
            if (!proven) {
                out.skipped.push_back({path, "no copy that stays has the same content"});
                continue;
            }
        }
        if (!cb.remove) break;
        if (cb.remove({std::filesystem::path(path)}, method)) {
            stopped = true;
            break;
        }
    }
    bool anyLeft = false;
    for (const auto& p : out.requested) anyLeft = anyLeft || PathExists(p);
    results.Regroup();
    if (stopped && !selectedRow) out.message = DeleteMessage::Stopped;
    else out.message = anyLeft ? DeleteMessage::Success2 : DeleteMessage::Success;
    return out;
}

}  // namespace tidyrex::duplicates
