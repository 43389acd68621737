#include "core/duplicates/dup_delete.h"

#include <chrono>
#include <iterator>
#include <set>
#include <unordered_map>

#include "core/text/format.h"
#include "platform/file_content.h"
#include "platform/file_ops.h"

namespace tidyrex::duplicates {

journal::ItemIdentity PlannedIdentity(const std::string& path, bool withPermissions) {
    journal::ItemIdentity id;
    id.path = path;
    id.type = "missing";
    if (auto st = platform::StatEntry(path)) {
        id.type = st->kind == platform::EntryKind::File ? "file" : "other";
        id.device = st->device;
        id.inode = st->inode;
        id.size = st->size;
        id.modifiedNs = st->modifiedNs;
        if (withPermissions) {
            id.mode = st->mode;
            id.owner = st->owner;
            id.group = st->group;
        }
    }
    return id;
}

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

namespace {

// The header rows of the groups that would lose every existing copy.
std::vector<std::size_t> headersLosingEveryCopy(const DupResults& results, const std::vector<std::string>& paths,
                                                const ExistsFn& exists) {
    std::set<std::string> going(paths.begin(), paths.end());
    std::vector<std::size_t> headers;
    for (std::size_t h : results.GroupStarts()) {
        auto [first, end] = results.groupSpan(h);
        std::size_t existing = 0, removed = 0;
        for (std::size_t i = first; i < end; ++i) {
            const auto& name = results.rows()[i].record.FullName;
            if (!exists(name)) continue;
            ++existing;
            if (going.count(name)) ++removed;
        }
        if (removed > 0 && removed == existing) headers.push_back(h);
    }
    return headers;
}

// Whether the file on disk (its lstat in `now`) is still the one the list shows: a
// regular file of the same size and modification time (to the second).
std::optional<std::string> changedSinceFound(const TDFL& record, const std::optional<platform::EntryStatus>& now) {
    if (!now) return "no longer exists";
    if (now->kind != platform::EntryKind::File) return "is no longer a regular file";
    if (now->size != record.Size) return "changed since the search (size)";
    auto secs = std::chrono::seconds(SecondsOfNs(now->modifiedNs));
    if (!SameDateTime(ToLocal(std::chrono::system_clock::time_point(secs)), record.Modified))
        return "changed since the search (modification time)";
    return std::nullopt;
}

// Why no copy of the file at `row` stays, or nullopt when one does: another row of its
// group that is not going and is, by lstat, a regular file with another device and
// inode than the file going (a second path to the same file, through a linked folder,
// "/./" or "//", is no copy); for content duplicates its bytes must equal the file's.
// Path texts are never compared: they tell nothing about which file a path reaches.
std::optional<std::string> noCopyStays(const DupResults& results, std::size_t row, const platform::EntryStatus& going,
                                       const std::set<std::string>& leaving, platform::ContentReader* reader) {
    const auto& rows = results.rows();
    const std::string& path = rows[row].record.FullName;
    auto [first, end] = results.groupSpan(row);
    bool anotherFile = false;
    for (std::size_t i = first; i < end; ++i) {
        const std::string& other = rows[i].record.FullName;
        if (i == row || leaving.count(other)) continue;
        auto st = platform::StatEntry(other);
        if (!st || st->kind != platform::EntryKind::File) continue;
        if (st->device == going.device && st->inode == going.inode) continue;
        anotherFile = true;
        // A 32-bit checksum is no proof: the bytes themselves are compared.
        if (!reader || reader->compareFiles(path, other) == platform::CompareResult::Equal) return std::nullopt;
    }
    if (!anotherFile) return "no copy that stays: no other regular file of its group remains";
    return "no copy that stays has the same content";
}

}  // namespace

std::size_t GroupsLosingEveryCopy(const DupResults& results, const std::vector<std::string>& paths,
                                  const ExistsFn& exists) {
    return headersLosingEveryCopy(results, paths, exists).size();
}

DeleteOutcome DeleteChecked(DupResults& results, RemovalKind method, const DeleteCallbacks& cb,
                            std::optional<std::size_t> selectedRow, std::stop_token stop) {
    DeleteOutcome out;
    out.requested = CollectForDelete(results, selectedRow);
    if (out.requested.empty()) return out;
    if (cb.confirm && !cb.confirm(out.requested.size())) {
        out.message = DeleteMessage::Cancelled;
        return out;
    }
    const bool content = results.criteria().content;
    const std::vector<std::size_t> allGo = headersLosingEveryCopy(results, out.requested, PathExists);
    // Only a question whose yes is honoured: content groups keep a last copy whatever
    // the answer, so they are reported afterwards instead.
    if (content) {
        out.groupsKeptWhole = allGo.size();
    } else if (!allGo.empty()) {
        if (!cb.confirmAllCopies || !cb.confirmAllCopies(allGo.size())) {
            out.message = DeleteMessage::Cancelled;
            return out;
        }
    }
    // Files that only share a name or size may all go once the user said so; content
    // duplicates are removed only while a copy with the same bytes stays.
    std::set<std::size_t> agreedAllGo;
    if (!content) agreedAllGo.insert(allGo.begin(), allGo.end());
    const std::set<std::string> going(out.requested.begin(), out.requested.end());
    auto reader = content ? platform::MakeContentReader() : nullptr;
    std::function<bool(const std::filesystem::path&)> inUse = cb.isLocked;
    if (!inUse) inUse = [](const std::filesystem::path& p) { return platform::IsFileInUse(p); };
    // The plan: every collected path, as it is on disk now.
    std::vector<journal::ItemIdentity> plan;
    for (const auto& path : out.requested) plan.push_back(PlannedIdentity(path));
    journal::RunJournal run(cb.journal, journal::RunKind::Duplicates, std::string(RemovalMethodName(method)), std::move(plan));
    bool stopped = false;
    const auto& rows = results.rows();
    std::unordered_map<std::string, std::size_t> rowOf;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == RowKind::File) rowOf.emplace(rows[i].record.FullName, i);
    for (std::size_t k = 0; k < out.requested.size(); ++k) {
        const std::string& path = out.requested[k];
        const std::size_t number = k + 1;
        auto skip = [&](std::string result, std::string why) {
            run.outcome(number, journal::ItemStatus::Skipped, std::move(result), why);
            out.skipped.push_back({path, std::move(why)});
        };
        if (stop.stop_requested()) {
            stopped = true;
            break;
        }
        // The row of this path and its group.
        auto found = rowOf.find(path);
        if (found == rowOf.end()) {
            run.outcome(number, journal::ItemStatus::Skipped, "not-listed", "no longer in the list");
            continue;
        }
        const std::size_t row = found->second;
        const auto now = platform::StatEntry(path);
        if (auto why = changedSinceFound(rows[row].record, now)) {
            skip("changed", *why);
            continue;
        }
        const std::size_t header = results.groupSpan(row).first - 1;
        if (!agreedAllGo.count(header)) {
            if (auto why = noCopyStays(results, row, *now, going, reader.get())) {
                skip("no-copy", *why);
                ++out.keptAsLastCopy;
                continue;
            }
        }
        // As the cleanup does: a file another program holds open is left alone.
        if (inUse(std::filesystem::path(path))) {
            skip("in-use", "in use");
            continue;
        }
        if (!cb.remove) break;
        bool stopNow = cb.remove({std::filesystem::path(path)}, method, JournalSlot{&run, number});
        // A removal that recorded nothing is recorded by what is on disk now.
        if (!run.hasOutcome(number)) {
            if (PathExists(path)) run.outcome(number, journal::ItemStatus::Failed, "failed", "still there");
            else run.outcome(number, journal::ItemStatus::Done, "removed");
        }
        if (stopNow) {
            stopped = true;
            break;
        }
    }
    bool anyLeft = false;
    for (const auto& p : out.requested) anyLeft = anyLeft || PathExists(p);
    results.Regroup();
    run.finish(stopped);
    out.journal = run.record();
    out.journalError = run.error();
    if (stopped && !selectedRow) out.message = DeleteMessage::Stopped;
    else out.message = anyLeft ? DeleteMessage::Success2 : DeleteMessage::Success;
    return out;
}

std::filesystem::path SearchRootOf(const std::filesystem::path& file,
                                   const std::vector<std::filesystem::path>& searchRoots) {
    std::filesystem::path best;
    std::size_t bestDepth = 0;
    for (const auto& root : searchRoots) {
        // Compared component by component, so /a/b never holds /a/bc/x.
        auto r = root.begin(), f = file.begin();
        std::size_t depth = 0;
        for (; r != root.end() && f != file.end() && *r == *f; ++r, ++f) ++depth;
        // A trailing separator leaves an empty last component.
        bool rootDone = r == root.end() || (std::next(r) == root.end() && r->empty());
        if (rootDone && f != file.end() && (best.empty() || depth > bestDepth)) {
            best = root;
            bestDepth = depth;
        }
    }
    return best;
}

}  // namespace tidyrex::duplicates
