/*
 * Plans and carries out replacing checked copies by links to a copy of the same group that stays.
 * PreviewLinks and LinkChecked both collect paths through the deletion's collection, treat that
 * set as going, and pick a link target with keptCopyOf from the rest of the row's group.
 * LinkChecked journals every path before any change, replaces each file through the platform, and
 * records one outcome per path under its 1-based plan number. It then regroups the list, also
 * after a stop.
 */
#include "core/duplicates/dup_link.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/duplicates/dup_delete.h"
#include "platform/file_ops.h"

namespace tidyrex::duplicates {

namespace {

using platform::LinkResult;

// Device and inode identify one file whatever its name; the defaulted comparison lets it serve as
// a map and set key.
struct FileId {
    std::uint64_t device = 0, inode = 0;
    auto operator<=>(const FileId&) const = default;
};

// The copy of row's group that the file at row is linked to: a row that is not being
// replaced, a regular file, on the same device when one is; the first such in list order.
std::optional<std::string> keptCopyOf(const DupResults& results, std::size_t row, const std::set<std::string>& going,
                                      const std::optional<platform::EntryStatus>& self) {
    const auto& rows = results.rows();
    auto [first, end] = results.groupSpan(row);
    // Holds the first regular file found on another device, returned only when no same-device
    // candidate turns up; when self is empty, the first candidate is returned at once.
    std::optional<std::string> other;
    for (std::size_t i = first; i < end; ++i) {
        const std::string& p = rows[i].record.FullName;
        if (i == row || going.count(p)) continue;
        // Each candidate is statted now, so a row whose file is gone or is no longer of kind File
        // is never chosen.
        auto st = platform::StatEntry(p);
        if (!st || st->kind != platform::EntryKind::File) continue;
        if (!self || st->device == self->device) return p;
        if (!other) other = p;
    }
    return other;
}

// Maps each file row's full path to its row index; emplace keeps the first row when a path is
// listed twice.
std::map<std::string, std::size_t> fileRows(const DupResults& results) {
    std::map<std::string, std::size_t> out;
    const auto& rows = results.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == RowKind::File) out.emplace(rows[i].record.FullName, i);
    return out;
}

std::string resultWord(LinkResult r, platform::LinkKind kind) {
    switch (r) {
        case LinkResult::Linked: return kind == platform::LinkKind::Hard ? "hardlinked" : "reflinked";
        case LinkResult::AlreadyLinked: return "already-linked";
        case LinkResult::Differs: return "differs";
        case LinkResult::OtherFileSystem: return "other-fs";
        case LinkResult::Refused: return "refused";
        case LinkResult::Failed: return "failed";
    }
    // Reached only for a value outside the listed enumerators.
    return "failed";
}

}  // namespace

std::string_view LinkMethodName(platform::LinkKind kind) {
    return kind == platform::LinkKind::Hard ? "hardlink" : "reflink";
}

std::size_t LinkRun::count(LinkResult result) const {
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [&](const LinkedFile& f) { return f.result == result; }));
}

LinkRun PreviewLinks(const DupResults& results, std::optional<std::size_t> selectedRow) {
    LinkRun out;
    const auto paths = CollectForDelete(results, selectedRow);
    // A path that is itself being replaced is never chosen as another checked path's link target.
    const std::set<std::string> going(paths.begin(), paths.end());
    const auto rowOf = fileRows(results);
    // Names of one file among the checked paths: its space is freed once, and only when
    // no name of it stays outside them.
    std::map<FileId, std::size_t> namesGoing;
    // Example: a file with 2 links whose two names are both checked frees its size once; with only
    // 1 of its 2 names checked, it frees nothing.
    std::map<FileId, std::uint64_t> linksOf;
    for (const auto& p : paths)
        if (auto st = platform::StatEntry(p)) {
            ++namesGoing[{st->device, st->inode}];
            linksOf[{st->device, st->inode}] = st->links;
        }
    std::set<FileId> counted;
    for (const auto& p : paths) {
        LinkedFile f;
        f.path = p;
        auto row = rowOf.find(p);
        auto st = platform::StatEntry(p);
        // These entries keep the default Failed result, with the reason in detail.
        if (row == rowOf.end() || !st || st->kind != platform::EntryKind::File) {
            f.detail = "not a listed regular file";
            out.files.push_back(std::move(f));
            continue;
        }
        auto kept = keptCopyOf(results, row->second, going, st);
        if (!kept) {
            f.detail = "no copy of its group stays to link to";
            out.files.push_back(std::move(f));
            continue;
        }
        f.kept = *kept;
        auto ks = platform::StatEntry(*kept);
        const FileId id{st->device, st->inode};
        // Same device and inode means the path is already one file with the kept copy, so nothing
        // is freed.
        if (ks && ks->device == st->device && ks->inode == st->inode) {
            f.result = LinkResult::AlreadyLinked;
            f.detail = "already a hard link of " + *kept;
        } else if (ks && ks->device != st->device) {
            f.result = LinkResult::OtherFileSystem;
            f.detail = "the kept copy lies on another file system";
        } else {
            f.result = LinkResult::Linked;
            // counted stops a file with several checked names from being freed twice; only its
            // first name carries the bytes.
            if (!counted.count(id) && namesGoing[id] >= linksOf[id]) f.bytesFreed = st->size;
            counted.insert(id);
        }
        out.bytesFreed += f.bytesFreed;
        out.files.push_back(std::move(f));
    }
    return out;
}

LinkRun LinkChecked(DupResults& results, platform::LinkKind kind, const LinkCallbacks& cb,
                    std::optional<std::size_t> selectedRow, std::stop_token stop) {
    LinkRun out;
    const auto paths = CollectForDelete(results, selectedRow);
    // Nothing collected gives an empty run: no question and no journal.
    if (paths.empty()) return out;
    // A null confirm goes ahead without asking.
    if (cb.confirm && !cb.confirm(paths.size())) {
        out.cancelled = true;
        return out;
    }
    const bool content = results.criteria().content;
    const std::set<std::string> going(paths.begin(), paths.end());
    const auto rowOf = fileRows(results);
    // The plan: every checked path as it is now, with what a separate file needs again.
    std::vector<journal::ItemIdentity> plan;
    // Every path is planned with mode and owner before the first replacement; each outcome below
    // refers to its entry by number.
    for (const auto& p : paths) plan.push_back(PlannedIdentity(p, true));
    journal::RunJournal run(cb.journal, journal::RunKind::Duplicates, std::string(LinkMethodName(kind)), std::move(plan));
    for (std::size_t k = 0; k < paths.size(); ++k) {
        // A stop is seen only between files; the loop breaks, but the list is still regrouped and
        // the journal finished below.
        if (stop.stop_requested()) {
            out.stopped = true;
            break;
        }
        LinkedFile f;
        f.path = paths[k];
        auto row = rowOf.find(f.path);
        auto st = platform::StatEntry(f.path);
        std::optional<std::string> kept;
        bool tried = false;
        // Without the content criterion no path is tried, and each one gets a Skipped outcome with
        // this reason.
        if (!content) {
            f.detail = "only files found equal by content are linked";
        } else if (row == rowOf.end()) {
            f.detail = "no longer in the list";
        } else if (!st || st->kind != platform::EntryKind::File) {
            f.detail = "no longer a regular file";
        } else if (!(kept = keptCopyOf(results, row->second, going, st))) {
            f.detail = "no copy of its group stays to link to";
        } else {
            f.kept = *kept;
            tried = true;
            auto done = platform::ReplaceByLink(*kept, f.path, kind, cb.beforeReplace);
            f.result = done.result;
            f.detail = done.detail;
            f.bytesFreed = done.bytesFreed;
        }
        const auto status = f.result == LinkResult::Linked             ? journal::ItemStatus::Done
                            : f.result == LinkResult::Failed && tried ? journal::ItemStatus::Failed
                                                                      : journal::ItemStatus::Skipped;
        // Path k is journal number k + 1, following the plan order. Untried paths get the word
        // not-linked, and a Linked outcome carries no detail. Example: AlreadyLinked after a try
        // is recorded as Skipped with the word already-linked.
        run.outcome(k + 1, status, tried ? resultWord(f.result, kind) : "not-linked", f.result == LinkResult::Linked ? std::string() : f.detail,
                    f.kept);
        out.bytesFreed += f.bytesFreed;
        out.files.push_back(std::move(f));
    }
    // Drops rows whose files no longer exist and any group left with fewer than two files.
    results.Regroup();
    run.finish(out.stopped);
    out.journal = run.record();
    out.journalError = run.error();
    return out;
}

}  // namespace tidyrex::duplicates
