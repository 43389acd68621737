/*
 * Carries out a removal run item by item and reports each outcome. RemovePaths journals every
 * item, opening its own run journal when the request brings none, and passes each item to
 * removeOne. removeOne reaches the item through its root and checks it against protected paths,
 * mount points and its found stamp before it deletes, shreds, trashes or moves it. Each PathReport
 * maps to a journal status and a short name.
 */
#include "core/cleanup/removal.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <system_error>

#include "platform/file_content.h"
#include "platform/trash.h"

namespace tidyrex::cleanup {

namespace fs = std::filesystem;

std::optional<RemovalKind> RemovalMethod(const Options& options) { return options.CurrentRemovalKind(); }

namespace {

// Gives the ASCII lower case of s; the cast to unsigned char keeps bytes above 127 from reaching
// tolower as negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The file name is compared without regard to case, so "Index.DAT" counts too.
bool isIndexDat(const fs::path& p) { return lower(p.filename().string()) == "index.dat"; }

// The path is made absolute and lexically normal, falling back to the lexical form of p when no
// absolute path can be formed. Trailing slashes go (a lone "/" stays), so "/tmp/./x/" becomes
// "/tmp/x" and holds and isVolumeRoot see no empty last name.
fs::path normalised(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec).lexically_normal();
    if (ec) a = p.lexically_normal();
    std::string s = a.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The path with its folders resolved (the last component stays: it may be a link).
fs::path resolvedParent(const fs::path& p) {
    std::error_code ec;
    // On any error p is returned as it came, unresolved.
    fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    return ec ? p : parent / p.filename();
}

// Whether a equals b or holds it, comparing whole components.
bool holds(const fs::path& a, const fs::path& b) {
    // True when each non-empty component of a equals the one at the same place in b, so b is a or
    // lies below it: "/home/u" holds "/home/u/x" but not "/home/user".
    auto ai = a.begin(), bi = b.begin();
    for (; ai != a.end(); ++ai, ++bi) {
        if (ai->empty()) continue;
        if (bi == b.end() || *ai != *bi) return false;
    }
    return true;
}

bool isVolumeRoot(const fs::path& p) { return p.empty() || p == p.root_path() || !p.has_filename(); }

// p as given (normalised) and real, the place it was found at with its root's links resolved.
std::optional<std::string> protectionOf(const fs::path& p, const fs::path& real, const RemovalRequest& req) {
    // An item is guarded when it is q or holds q. This is judged both on the given path and on the
    // resolved one, so a link in a parent folder does not hide that relation.
    auto guard = [&](const fs::path& q, const char* what) -> std::optional<std::string> {
        if (q.empty()) return std::nullopt;
        fs::path nq = normalised(q);
        fs::path rq = resolvedParent(nq);
        if (holds(p, nq) || holds(real, rq)) return std::string(what);
        return std::nullopt;
    };
    // Protected paths are tested first, so their reason wins when the holding-folder test would
    // also apply.
    for (const auto& q : req.protectedPaths)
        if (auto why = guard(q, "protected: the home or data folder, or a folder holding it")) return why;
    if (req.method == RemovalKind::RemoveToFolder && !req.holdingFolder.empty()) {
        if (auto why = guard(req.holdingFolder, "the holding folder or a folder holding it")) return why;
        fs::path h = normalised(req.holdingFolder);
        // The reverse test: an item at or below the holding folder is refused, because it already
        // lies there.
        if (holds(h, p) || holds(resolvedParent(h), real)) return "already in the holding folder";
    }
    return std::nullopt;
}

// Inode, device and modification time are compared only when the stamp recorded them (non-zero). A
// folder is judged by kind, inode and device alone, a file also by size, and any other kind also
// by modification time.
bool matches(const platform::EntryStatus& now, const ItemStamp& was) {
    if (now.kind != was.kind) return false;
    if (was.inode != 0 && now.inode != was.inode) return false;
    if (was.device != 0 && now.device != was.device) return false;
    if (was.kind == platform::EntryKind::Folder) return true;
    if (was.kind == platform::EntryKind::File && now.size != was.size) return false;
    if (was.modifiedNs != 0 && now.modifiedNs != was.modifiedNs) return false;
    return true;
}


std::string notOverwrittenNote(const std::vector<fs::path>& files) {
    std::string s = "content not overwritten, other hard links keep it: ";
    for (std::size_t i = 0; i < files.size(); ++i) {
        // At most three paths are listed; with five, the text ends "; and 2 more".
        if (i == 3) {
            s += "; and " + std::to_string(files.size() - i) + " more";
            break;
        }
        s += (i ? "; " : "") + files[i].string();
    }
    return s;
}

void removeOne(const RemovalItem& item, const RemovalRequest& req, PathReport& rep, bool& reboot) {
    const fs::path p = normalised(item.path);
    rep.path = item.path;
    if (isVolumeRoot(p)) {
        rep.result = PathResult::Protected;
        rep.reason = "a volume root is never removed";
        return;
    }
    // Every step below works on the folder reached here, not on the path again.
    platform::PlaceResult placed = platform::PlaceEntry(item.root, p);
    if (!placed.entry) {
        // A missing item counts as already gone and carries no reason; a link met on the way
        // counts as changed.
        rep.result = placed.error == platform::PlaceError::NotFound       ? PathResult::AlreadyGone
                     : placed.error == platform::PlaceError::LinkOnTheWay ? PathResult::Changed
                                                                          : PathResult::Failed;
        if (rep.result != PathResult::AlreadyGone) rep.reason = placed.detail;
        return;
    }
    const platform::PlacedEntry& entry = *placed.entry;
    bool missing = false;
    auto st = platform::StatEntry(entry, &missing);
    if (!st) {
        rep.result = missing ? PathResult::AlreadyGone : PathResult::Failed;
        if (!missing) rep.reason = "cannot be looked at";
        return;
    }
    // Protection is judged on the real path of the placed entry. An item found gone was already
    // reported as gone above, not as protected.
    if (auto why = protectionOf(p, entry.realPath(), req)) {
        rep.result = PathResult::Protected;
        rep.reason = *why;
        return;
    }
    if (platform::IsMountPoint(entry)) {
        rep.result = PathResult::Protected;
        rep.reason = "a volume root or mount point is never removed";
        return;
    }
    // Only items with a recorded stamp are compared; an item without one is taken as it is.
    if (item.expect && !matches(*st, *item.expect)) {
        rep.result = PathResult::Changed;
        rep.reason = "changed since it was found";
        return;
    }
    // An item found as an empty folder must still be empty, or whatever arrived since would be
    // removed with it.
    const bool wasEmpty = item.expect && item.expect->empty;
    if (wasEmpty && !platform::IsEmptyFolder(entry)) {
        rep.result = PathResult::Changed;
        rep.reason = "no longer empty";
        return;
    }
    if (platform::SupportsRemovalAtRestart() && isIndexDat(p)) {
        // The system keeps these open; it deletes them itself at its next start.
        platform::ScheduleRemovalAtRestart(p);
        // The reboot flag is shared by the whole run and is only ever set here.
        reboot = true;
        rep.result = PathResult::ScheduledAtRestart;
        return;
    }
    std::vector<platform::OpFailure> failures;
    if (wasEmpty && (req.method == RemovalKind::Permanently || req.method == RemovalKind::SecureRemove)) {
        // Nothing to overwrite; and what arrives meanwhile makes the system refuse.
        bool notEmpty = false;
        // On any failure other than not-empty, only rep.reason changes, and RemoveEmptyFolder
        // fills it.
        if (platform::RemoveEmptyFolder(entry, &notEmpty, &rep.reason)) {
            rep.result = PathResult::Removed;
        } else if (notEmpty) {
            rep.result = PathResult::Changed;
            rep.reason = "no longer empty";
        }
        return;
    }
    switch (req.method) {
        case RemovalKind::Permanently:
            // A failure sets only the reason, naming up to three failures.
            if (platform::RemoveTree(entry, failures)) rep.result = PathResult::Removed;
            else rep.reason = DescribeFailures(entry.path(), failures);
            return;
        case RemovalKind::SecureRemove: {
            std::vector<platform::OpFailure> partly;
            // The removal can succeed while some files stay un-overwritten (other hard links keep
            // them) or only partly overwritten; both go into the note, not the reason.
            if (platform::SecureRemoveTree(entry, failures, rep.notOverwritten, partly)) rep.result = PathResult::Removed;
            else rep.reason = DescribeFailures(entry.path(), failures);
            if (!rep.notOverwritten.empty()) rep.note = notOverwrittenNote(rep.notOverwritten);
            if (!partly.empty())
                rep.note += (rep.note.empty() ? "" : "; ") + std::string("overwriting could not finish, removed all the same: ") +
                            DescribeFailures(entry.path(), partly);
            return;
        }
        case RemovalKind::Recycle: {
            auto t = platform::MoveToTrash(entry, req.dataHome);
            // The trashed-as path and the detail are copied whatever the outcome; any outcome not
            // named here counts as failed.
            rep.movedTo = t.trashedAs;
            rep.reason = t.detail;
            switch (t.outcome) {
                case platform::TrashOutcome::Trashed: rep.result = PathResult::Trashed; break;
                case platform::TrashOutcome::NotFound: rep.result = PathResult::AlreadyGone; break;
                case platform::TrashOutcome::NoTrashAvailable: rep.result = PathResult::NoTrashAvailable; break;
                default: rep.result = PathResult::Failed; break;
            }
            return;
        }
        case RemovalKind::RemoveToFolder: {
            if (req.holdingFolder.empty()) {
                rep.reason = "no holding folder is set";
                return;
            }
            if (!req.holdingFolder.is_absolute()) {  // a setting stored by hand or by an older version
                rep.reason = "the holding folder is not a full path: " + req.holdingFolder.string();
                return;
            }
            // The item's folder path below the holding folder: HoldingTarget without a base.
            const fs::path below = HoldingTarget(fs::path(), p).parent_path();
            std::string err;
            // Example: "/tmp/x/file" gives below as "tmp/x", so the item goes into that folder
            // under the holding folder.
            if (platform::MoveIntoFolder(entry, req.holdingFolder, below, &rep.movedTo, &err))
                rep.result = PathResult::MovedToFolder;
            else
                rep.reason = err;
            return;
        }
    }
}

}  // namespace

// A folder path (ending with "/") is never reported in use, nor is an index.dat where it would be
// scheduled for removal at restart instead.
bool IsLocked(const fs::path& path) {
    std::string s = path.string();
    if (!s.empty() && s.back() == '/') return false;
    if (platform::SupportsRemovalAtRestart() && isIndexDat(path)) return false;
    return platform::IsFileInUse(path);
}

void AreLocked(const std::vector<std::string>& paths, std::vector<unsigned char>& inUse) {
    // A first test runs over all paths at once; each path it flags is then confirmed by IsLocked,
    // so inUse[k] stays set only when both tests find paths[k] in use.
    platform::MakeContentReader()->testInUse(paths, inUse);
    for (std::size_t k = 0; k < paths.size(); ++k)
        if (inUse[k]) inUse[k] = IsLocked(paths[k]);
}

std::string_view PathResultName(PathResult r) {
    switch (r) {
        case PathResult::Removed: return "removed";
        case PathResult::Trashed: return "trashed";
        case PathResult::MovedToFolder: return "moved";
        case PathResult::ScheduledAtRestart: return "scheduled";
        case PathResult::AlreadyGone: return "gone";
        case PathResult::Changed: return "changed";
        case PathResult::Protected: return "protected";
        case PathResult::InUse: return "in-use";
        case PathResult::NoTrashAvailable: return "no-trash";
        case PathResult::Failed: return "failed";
    }
    return "failed";
}

// Results where the item left its place, will leave it at restart, or was already gone count as
// done; results where a check left the item in place count as skipped.
journal::ItemStatus JournalStatusOf(PathResult r) {
    switch (r) {
        case PathResult::Removed:
        case PathResult::Trashed:
        case PathResult::MovedToFolder:
        case PathResult::ScheduledAtRestart:
        case PathResult::AlreadyGone: return journal::ItemStatus::Done;
        case PathResult::Changed:
        case PathResult::Protected:
        case PathResult::InUse:
        case PathResult::NoTrashAvailable: return journal::ItemStatus::Skipped;
        case PathResult::Failed: return journal::ItemStatus::Failed;
    }
    return journal::ItemStatus::Failed;
}

// Uses the found stamp or, when there is none, a stat taken now; with neither, the identity holds
// only the path and the type "missing".
journal::ItemIdentity JournalIdentity(const fs::path& path, const std::optional<ItemStamp>& stamp) {
    journal::ItemIdentity id;
    id.path = path.string();
    std::optional<ItemStamp> s = stamp;
    if (!s) {
        if (auto st = platform::StatEntry(path))
            s = ItemStamp{st->kind, st->size, st->modifiedNs, st->inode, st->device};
    }
    if (!s) {
        id.type = "missing";
        return id;
    }
    id.type = s->kind == platform::EntryKind::Folder ? "folder" : s->kind == platform::EntryKind::File ? "file" : "other";
    if (s->device) {
        id.device = s->device;
    } else if (auto st = platform::StatEntry(path); st && (s->inode == 0 || st->inode == s->inode)) {
        id.device = st->device;  // the scan keeps the inode only; the device is the one it lies on now
    }
    if (s->inode) id.inode = s->inode;
    // Size is kept only for files, and inode and modification time only when known; the other
    // fields keep their starting values.
    if (s->kind == platform::EntryKind::File) id.size = s->size;
    if (s->modifiedNs) id.modifiedNs = s->modifiedNs;
    return id;
}

void JournalPath(journal::RunJournal& run, std::size_t number, const PathReport& rep) {
    std::string reason = rep.reason;
    // The note follows the reason, joined by "; ", because the journal keeps one text.
    if (!rep.note.empty()) reason += (reason.empty() ? "" : "; ") + rep.note;
    run.outcome(number, JournalStatusOf(rep.result), std::string(PathResultName(rep.result)), std::move(reason),
                rep.movedTo.string());
}

std::size_t RemovalReport::notRemovedCount() const {
    return static_cast<std::size_t>(std::count_if(paths.begin(), paths.end(), [](const PathReport& p) {
        // Unlike JournalStatusOf, an item scheduled for removal at restart counts here as not
        // removed.
        switch (p.result) {
            case PathResult::Removed:
            case PathResult::Trashed:
            case PathResult::MovedToFolder:
            case PathResult::AlreadyGone: return false;
            default: return true;
        }
    }));
}

fs::path HoldingTarget(const fs::path& holdingFolder, const fs::path& item) {
    // Example: holding folder "/keep" and item "/tmp/x/file" give "/keep/tmp/x/file"; a drive name
    // "C:" becomes a folder "C".
    fs::path p = normalised(item);
    std::string rel = p.relative_path().string();  // "/tmp/x/file" -> "tmp/x/file"; "C:\x" -> "x"
    fs::path out = holdingFolder;
    if (p.has_root_name()) {
        std::string drive = p.root_name().string();
        drive.erase(std::remove(drive.begin(), drive.end(), ':'), drive.end());
        out /= drive;
    }
    return out / rel;
}

std::string DescribeFailures(const std::filesystem::path& entry, const std::vector<platform::OpFailure>& failures) {
    std::string s;
    std::size_t shown = 0;
    for (const auto& f : failures) {
        // Three failures are named; with five, the text ends "; and 2 more", and with none it is
        // "not removed".
        if (shown == 3) {
            s += "; and " + std::to_string(failures.size() - shown) + " more";
            break;
        }
        if (!s.empty()) s += "; ";
        // The item's own path is already in front of its reason wherever it is shown.
        s += f.path == entry ? f.reason : f.path.string() + ": " + f.reason;
        ++shown;
    }
    return s.empty() ? "not removed" : s;
}

RemovalReport RemovePaths(const RemovalRequest& request, std::stop_token stop, const RemovalProgress& progress) {
    RemovalReport report;
    const std::size_t total = request.items.size();
    report.paths.reserve(total);
    // A run of its own is journaled here; a part of a larger run goes to the caller's journal.
    std::unique_ptr<journal::RunJournal> own;
    journal::RunJournal* run = request.journalRun;
    // The plan records each item's identity before any removal starts.
    if (!run) {
        std::vector<journal::ItemIdentity> plan;
        plan.reserve(total);
        for (const auto& item : request.items) plan.push_back(JournalIdentity(item.path, item.expect));
        std::vector<std::pair<std::string, std::string>> settings;
        if (request.method == RemovalKind::RemoveToFolder)
            settings.emplace_back("holding-folder", request.holdingFolder.string());
        own = std::make_unique<journal::RunJournal>(request.journal, journal::RunKind::Clean,
                                                    std::string(RemovalMethodName(request.method)), std::move(plan),
                                                    std::move(settings));
        run = own.get();
    }
    for (std::size_t i = 0; i < total; ++i) {
        const auto& item = request.items[i];
        // Progress is reported before each item, then once more at the end with the count reached
        // and no name.
        if (progress) progress(i, total, item.path.filename().string());
        PathReport rep;
        try {
            // An exception from one item marks that item failed, and the run goes on.
            removeOne(item, request, rep, report.rebootNeeded);
        } catch (const std::exception& e) {
            rep.result = PathResult::Failed;
            rep.reason = e.what();
        }
        // Journal numbers are 1-based positions unless the item brings its own number.
        JournalPath(*run, item.journalNumber ? item.journalNumber : i + 1, rep);
        report.paths.push_back(std::move(rep));
        // The stop is tested only after the item is done and journaled, so no item is left
        // half-reported.
        if (stop.stop_requested()) {
            report.stopped = true;
            break;
        }
    }
    if (progress) progress(report.paths.size(), total, {});
    if (own) {
        // The run's own journal is closed with the stop state, and its record and error go into
        // the report.
        own->finish(report.stopped);
        report.journal = own->record();
        report.journalError = own->error();
    }
    return report;
}

}  // namespace tidyrex::cleanup
