/*
 * Builds an undo plan by checking a journaled run against the disk as it is now. PlanUndo walks
 * the run's items in plan order and makes one UndoItem for each. Items that earlier restore runs
 * brought back (RestoresOf, then RestoredNumbers) are marked first. Items an unfinished run left
 * without an outcome are looked for where its method would have put them. Done items go by their
 * result word to fromTrash, fromHolding, fromLink or removedForGood, which stat, read the Trash or
 * compare files through the platform layer. ReinstallCommand gives the command for an uninstalled
 * package entry.
 */
#include "core/journal/undo_plan.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>

#include "core/journal/journal.h"
#include "platform/file_links.h"
#include "platform/file_ops.h"
#include "platform/restore.h"

namespace tidyrex::journal {

namespace fs = std::filesystem;

namespace {

// A trash info file is written right before the rename and the outcome right after; a
// deletion date this far from the outcome's time belongs to another removal of the path.
constexpr std::int64_t kTrashDateSlack = 180;

// Only a value that strtoull reads to its end counts. For example, "12" gives 12, while "12a" or
// "" is passed over and a later setting with the same key is tried.
std::optional<std::int64_t> settingNumber(const RunRecord& run, std::string_view key) {
    for (const auto& [k, v] : run.settings)
        if (k == key) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (end && *end == 0 && !v.empty()) return static_cast<std::int64_t>(n);
        }
    return std::nullopt;
}

// Returns the first match, or empty when the key is missing, so callers cannot tell a missing
// setting from an empty one.
std::string setting(const RunRecord& run, std::string_view key) {
    for (const auto& [k, v] : run.settings)
        if (k == key) return v;
    return {};
}

// The item is at its place again as the very entry that was removed (a rename keeps it).
bool backInPlace(const ItemIdentity& id) {
    // Without a recorded inode the removed entry cannot be told apart from a new one at the path,
    // so the answer is no. The device is compared only when it was recorded.
    if (!id.inode) return false;
    auto st = platform::StatEntry(id.path);
    return st && st->inode == *id.inode && (!id.device || st->device == *id.device);
}

bool dateFits(const platform::TrashedEntry& e, std::int64_t lo, std::int64_t hi) {
    // Widens the window by the slack on both sides. For example, lo 1000 and hi 1010 accept
    // deletion dates from 820 to 1190. A trash entry with no deletion date never fits.
    return e.deletedUnix && *e.deletedUnix >= lo - kTrashDateSlack && *e.deletedUnix <= hi + kTrashDateSlack;
}

// Restorable, or taken when something exists at the item's place now.
void restorableFrom(UndoItem& u, UndoWay way, std::string source) {
    u.way = way;
    u.source = std::move(source);
    // Anything at the path, of any kind, makes the item Taken rather than Restorable.
    if (platform::EntryExists(u.path)) {
        u.state = UndoState::Taken;
        u.reason = "something exists at its place now";
    } else {
        u.state = UndoState::Restorable;
    }
}

void fromTrash(UndoItem& u, const ItemIdentity& id, const std::string& trashedAs, std::int64_t lo, std::int64_t hi,
               const fs::path& dataHome) {
    // By the recorded name first; a name the trash gave again to a later item of the same
    // path is told apart by its deletion date.
    std::optional<platform::TrashedEntry> hit;
    // The recorded name is used only when its info names the same original path and a fitting
    // date. Otherwise the first fitting entry that FindInTrash returns is taken.
    if (!trashedAs.empty())
        if (auto e = platform::ReadTrashedEntry(trashedAs);
            e && platform::SameOriginalPath(e->originalPath, id.path) && dateFits(*e, lo, hi))
            hit = std::move(e);
    if (!hit)
        for (auto& e : platform::FindInTrash(id.path, dataHome))
            if (dateFits(e, lo, hi)) {
                hit = std::move(e);
                break;
            }
    if (hit) {
        restorableFrom(u, UndoWay::FromTrash, hit->trashedAs.string());
        u.infoFile = hit->infoFile.string();
        return;
    }
    // When nothing was found, the way stays FromTrash, and the state depends on whether the very
    // entry is at its place again.
    u.way = UndoWay::FromTrash;
    if (backInPlace(id)) {
        u.state = UndoState::Restored;
        u.reason = "it is back at its place";
    } else {
        u.state = UndoState::NotRestorable;
        u.reason = "no longer in the Trash (emptied, or restored elsewhere)";
    }
}

void fromHolding(UndoItem& u, const ItemIdentity& id, const std::string& place) {
    u.way = UndoWay::FromHoldingFolder;
    auto st = place.empty() ? std::nullopt : platform::StatEntry(place);
    // The size is compared only for a file with a recorded size; a folder or link fits as soon as
    // something exists at the place.
    const bool fits = st && (!id.size || id.type != "file" || st->size == *id.size);
    if (fits) {
        restorableFrom(u, UndoWay::FromHoldingFolder, place);
    } else if (backInPlace(id)) {
        u.state = UndoState::Restored;
        u.reason = "it is back at its place";
    } else {
        u.state = UndoState::NotRestorable;
        u.reason = st ? "what is in the holding folder now is another file" : "no longer in the holding folder";
    }
}

void fromLink(UndoItem& u, const ItemIdentity& id, const ItemOutcome& o) {
    u.way = UndoWay::SeparateLink;
    u.source = o.movedTo;
    auto st = platform::StatEntry(id.path);
    // The item's path must still hold a regular file for there to be anything to separate.
    if (!st || st->kind != platform::EntryKind::File) {
        u.state = UndoState::NotRestorable;
        u.reason = "the link is no longer there";
        return;
    }
    // A hardlink that no longer shares its file with the kept copy already stands on its own. A
    // reflink cannot be checked that way, so it goes on to the size test.
    if (o.result == "hardlinked" && !platform::SameFile(id.path, o.movedTo)) {
        u.state = UndoState::Restored;
        u.reason = "no longer a link of " + o.movedTo + ": a file of its own";
        return;
    }
    // A recorded size that no longer matches means the shared content changed, and separating it
    // would not give back the old bytes.
    if (id.size && st->size != *id.size) {
        u.state = UndoState::NotRestorable;
        u.reason = "its content changed since it was linked";
        return;
    }
    u.state = UndoState::Restorable;
    u.reason = o.result == "hardlinked" ? "made a file of its own with the bytes it shares now"
                                        : "its blocks are copied so that they are no longer shared";
}

void removedForGood(UndoItem& u, const RunRecord& run, const ItemIdentity& id) {
    u.state = UndoState::NotRestorable;
    switch (run.kind) {
        case RunKind::Uninstall: {
            const ItemStep* step = nullptr;
            // If several steps carry the item's number, the last one is used.
            for (const auto& s : run.steps)
                if (s.number == u.number) step = &s;
            u.command = ReinstallCommand(id, step);
            u.reason = u.command.empty() ? "uninstalled; install it again from its vendor"
                                         : "uninstalled; install it again with: " + u.command;
            return;
        }
        case RunKind::Startup:
            // A startup entry whose bytes are in the journal can be written again, but it is still
            // Taken when something exists at its path.
            if (id.content) {
                restorableFrom(u, UndoWay::StartupFile, "the journal");
                return;
            }
            u.reason = id.type == "registry value" ? "a registry value; its command was: " + id.detail
                                                   : "deleted; the journal holds no copy of it";
            return;
        default: break;
    }
    // Reached for every kind other than uninstall and startup; the wording depends only on the
    // run's method.
    u.reason = run.method == "secure" ? "overwritten and deleted (secure removal)" : "deleted permanently";
}

}  // namespace

std::string_view UndoStateName(UndoState s) {
    switch (s) {
        case UndoState::Restorable: return "restorable";
        case UndoState::Taken: return "taken";
        case UndoState::Restored: return "restored";
        case UndoState::NotRestorable: return "not-restorable";
        case UndoState::NothingToDo: return "nothing-to-do";
    }
    // Covers a value outside the enumerators.
    return "nothing-to-do";
}

std::size_t UndoPlan::count(UndoState state) const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [&](const UndoItem& i) { return i.state == state; }));
}

std::uint64_t UndoPlan::restorableBytes() const {
    std::uint64_t total = 0;
    for (const auto& i : items)
        if ((i.state == UndoState::Restorable || i.state == UndoState::Taken) && i.size) total += *i.size;
    return total;
}

std::vector<RunRecord> RestoresOf(const fs::path& folder, std::uint64_t number) {
    std::vector<RunRecord> out;
    for (const auto& f : ListJournals(folder)) {
        // Only restore journals are read, and only those whose "undoes" setting equals the run's
        // number are kept.
        if (f.kind != RunKindName(RunKind::Restore)) continue;
        auto r = ReadJournal(f.path);
        if (r && settingNumber(r->run, "undoes") == static_cast<std::int64_t>(number)) out.push_back(std::move(r->run));
    }
    return out;
}

std::vector<std::size_t> RestoredNumbers(const std::vector<RunRecord>& restores) {
    // A set removes duplicates and sorts the numbers, which PlanUndo's binary_search relies on.
    std::set<std::size_t> out;
    for (const auto& r : restores)
        for (const auto& o : r.outcomes) {
            if (o.status != ItemStatus::Done) continue;
            // A restore item's detail is the number of the item it brings back.
            const std::string& d = r.items[o.number - 1].detail;
            char* end = nullptr;
            const unsigned long n = std::strtoul(d.c_str(), &end, 10);
            // A detail that is not wholly decimal, or is 0, brings back nothing. A detail of "7"
            // marks item 7.
            if (end && *end == 0 && n) out.insert(n);
        }
    return {out.begin(), out.end()};
}

std::string ReinstallCommand(const ItemIdentity& id, const ItemStep* step) {
    if (id.type == "snap") {
        // For example, "snap:foo" gives "snap install foo"; a path without the prefix is used
        // whole.
        const std::string name = id.path.rfind("snap:", 0) == 0 ? id.path.substr(5) : id.path;
        return "snap install " + name;
    }
    if (id.type == "flatpak") {
        // "flatpak:user:<id>" or "flatpak:system:<id>".
        std::string rest = id.path.rfind("flatpak:", 0) == 0 ? id.path.substr(8) : id.path;
        // A path with neither scope prefix is installed system-wide. For example,
        // "flatpak:user:org.x.Y" gives "flatpak install --user org.x.Y".
        std::string scope = "--system";
        if (rest.rfind("user:", 0) == 0) {
            scope = "--user";
            rest = rest.substr(5);
        } else if (rest.rfind("system:", 0) == 0) {
            rest = rest.substr(7);
        }
        return "flatpak install " + scope + " " + rest;
    }
    if (id.type != "package") return {};
    // The step's package set, which is what the user agreed to, comes before the plan's. When both
    // are empty, the entry's own path is the package name.
    std::vector<std::string> names = step && !step->packages.empty() ? step->packages : id.packages;
    if (names.empty()) names.push_back(id.path);
    std::string cmd = "apt-get install";
    for (const auto& n : names) {
        cmd += " " + n;
        // The version recorded is the entry's own: it pins the entry's package only.
        if (n == id.path && !id.detail.empty()) cmd += "=" + id.detail;
    }
    return cmd;
}

UndoPlan PlanUndo(const RunRecord& run, const std::vector<RunRecord>& restores, const fs::path& dataHome) {
    UndoPlan plan;
    plan.run = run;
    // The plan of a restore run keeps no items, only the error.
    if (run.kind == RunKind::Restore) {
        plan.error = "a restore run is not undone; its items are where it put them";
        return plan;
    }
    const std::vector<std::size_t> restored = RestoredNumbers(restores);
    // An unreadable start time becomes 0, which leaves the trash window's lower edge at 1970.
    const std::int64_t started = ParseUtcText(run.started).value_or(0);
    const std::string holding = setting(run, "holding-folder");
    for (std::size_t n = 1; n <= run.items.size(); ++n) {
        const ItemIdentity& id = run.items[n - 1];
        UndoItem u;
        u.number = n;
        u.path = id.path;
        u.type = id.type;
        u.size = id.size;
        const ItemOutcome* o = run.outcomeOf(n);
        // Checked before the outcome, so an item an earlier undo brought back is never offered
        // again.
        if (std::binary_search(restored.begin(), restored.end(), n)) {
            u.state = UndoState::Restored;
            u.reason = "restored by an earlier undo";
            if (o) u.source = o->movedTo;
        } else if (!o) {
            // A run cut short may have removed an item without recording it (or its record
            // was lost): it is looked for where the method would have put it, unless it is
            // still at its place as the entry the run found.
            u.reason = "not reached by the run";
            // A finished run that recorded no outcome never touched the item, and an item still at
            // its place as the same entry was not removed.
            const bool mayBeGone = !run.finished && !backInPlace(id);
            if (mayBeGone && run.method == "trash") {
                // The upper bound leaves room for the slack that dateFits adds, so hi plus the
                // slack reaches the int64 maximum without overflowing.
                fromTrash(u, id, {}, started, std::numeric_limits<std::int64_t>::max() - kTrashDateSlack, dataHome);
            } else if (mayBeGone && run.method == "folder" && !holding.empty()) {
                // The holding place mirrors the item's path. For example, holding folder "/h" and
                // path "/home/a/x" give "/h/home/a/x".
                fromHolding(u, id, (fs::path(holding) / fs::path(id.path).relative_path()).string());
            }
            // When the search found nothing to put back, the item counts as untouched, and the
            // reason set by fromTrash or fromHolding is replaced.
            if (u.state != UndoState::Restorable && u.state != UndoState::Taken) {
                u.state = UndoState::NothingToDo;
                u.reason = "not reached by the run";
            }
        } else if (o->status != ItemStatus::Done) {
            u.reason = "not removed: " + (o->reason.empty() ? o->result : o->reason);
        } else if (o->result == "gone") {
            u.reason = "it was already gone when the run came to it";
        } else if (o->result == "trashed") {
            // An unreadable outcome time falls back to the run's start, so the window is never
            // empty.
            const std::int64_t at = ParseUtcText(o->at).value_or(started);
            fromTrash(u, id, o->movedTo, std::min(started, at), at, dataHome);
        } else if (o->result == "moved") {
            fromHolding(u, id, o->movedTo);
        } else if (o->result == "hardlinked" || o->result == "reflinked") {
            fromLink(u, id, *o);
        } else if (o->result == "scheduled") {
            u.state = UndoState::NotRestorable;
            u.reason = "left to the system to delete at its next start";
        } else {
            // Any other result word, such as "removed", means nothing was kept by a move or a
            // link.
            removedForGood(u, run, id);
        }
        plan.items.push_back(std::move(u));
    }
    return plan;
}

}  // namespace tidyrex::journal
