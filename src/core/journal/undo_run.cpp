/*
 * Carries out an undo plan. The chosen items are put back in plan order, and each outcome is
 * logged in a new restore journal whose item list is built from the chosen items before any of
 * them is touched. For each item, RunUndo decides the target place: an occupied place is either
 * kept, so the put-back reports it taken, or swapped for a free "restored" name. The private
 * putBack then uses the platform call that matches the item's way back. Each result is turned into
 * both an UndoItemReport and a journal outcome, and the journal is finished even when a stop cuts
 * the loop short.
 */
#include "core/journal/undo_run.h"

#include <algorithm>

#include "platform/file_links.h"
#include "platform/file_ops.h"
#include "platform/restore.h"

namespace tidyrex::journal {

namespace fs = std::filesystem;

namespace {

// Puts one item back at `to`; Taken when `to` exists (nothing moved).
platform::PutBackResult putBack(const UndoItem& item, const ItemIdentity& id, const fs::path& to, std::string& why) {
    // Every branch reports through PutBackResult, so RunUndo can treat all ways alike; `why` is
    // filled only by the platform calls or the fallthrough below.
    switch (item.way) {
        case UndoWay::FromTrash: {
            auto r = platform::PutBack(item.source, to, &why);
            // The trash info file is dropped only after a successful put-back, so a failed or
            // taken put-back leaves the item still listed in the trash.
            if (r == platform::PutBackResult::Done && !item.infoFile.empty()) platform::ForgetTrashInfo(item.infoFile);
            return r;
        }
        case UndoWay::FromHoldingFolder: return platform::PutBack(item.source, to, &why);
        case UndoWay::StartupFile:
            // The file is written anew from the recorded identity: no recorded content gives an
            // empty file, and no recorded mode gives 0644.
            return platform::WriteNewFile(to, id.content.value_or(""), id.mode.value_or(0644), id.modifiedNs, &why);
        case UndoWay::SeparateLink:
            // The link is at the place: it is replaced by a file of its own, never by anything else.
            return platform::MakeSeparateFile(id.path, id.mode, id.owner, id.group, id.modifiedNs, &why)
                       ? platform::PutBackResult::Done
                       : platform::PutBackResult::Failed;
        // None leaves the switch so it reaches the shared failure below.
        case UndoWay::None: break;
    }
    why = "nothing to put back";
    return platform::PutBackResult::Failed;
}

}  // namespace

std::string_view UndoResultName(UndoResult r) {
    switch (r) {
        case UndoResult::Restored: return "restored";
        case UndoResult::Skipped: return "skipped";
        case UndoResult::Failed: return "failed";
    }
    // Reached only for a value outside the enum; it is reported as failed.
    return "failed";
}

std::size_t UndoReport::count(UndoResult result) const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [&](const UndoItemReport& i) { return i.result == result; }));
}

// Keeps plan order, not the order of `numbers`; for example, numbers {3,1} over restorable items
// 1..4 gives items 1 then 3, and a number listed twice is still taken once.
std::vector<const UndoItem*> ChosenItems(const UndoPlan& plan, const std::vector<std::size_t>& numbers) {
    std::vector<const UndoItem*> out;
    for (const auto& item : plan.items) {
        // Only items that can still come back are offered; ones already restored or otherwise
        // settled are left out even when named in `numbers`.
        if (item.state != UndoState::Restorable && item.state != UndoState::Taken) continue;
        if (!numbers.empty() && std::find(numbers.begin(), numbers.end(), item.number) == numbers.end()) continue;
        out.push_back(&item);
    }
    return out;
}

UndoReport RunUndo(const UndoPlan& plan, const UndoRequest& request, std::stop_token stop) {
    UndoReport report;
    const auto chosen = ChosenItems(plan, request.numbers);
    // The restore run's items mirror `chosen` one for one, so outcome k+1 below refers to
    // chosen[k]; `detail` carries the item's number in the undone run.
    std::vector<ItemIdentity> items;
    for (const UndoItem* item : chosen) {
        ItemIdentity id;
        id.path = item->path;
        id.type = item->type;
        id.size = item->size;
        id.detail = std::to_string(item->number);  // the item of the undone run
        id.name = item->source;
        items.push_back(std::move(id));
    }
    RunJournal run(request.journal, RunKind::Restore, "restore", std::move(items),
                   {{"undoes", std::to_string(plan.run.number)}, {"journal", plan.run.file.string()}});
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const UndoItem& item = *chosen[k];
        // The identity recorded by the undone run; item.number is 1-based into that run's items.
        const ItemIdentity& id = plan.run.items[item.number - 1];
        UndoItemReport rep;
        rep.number = item.number;
        rep.path = item.path;
        fs::path to = item.path;
        // A separate link is remade where the link stands, so an occupied place is no reason to
        // ask.
        const bool placeMatters = item.way != UndoWay::SeparateLink;
        if (placeMatters && platform::EntryExists(to)) {
            // askTaken wins when set; otherwise keepBoth picks the choice. With Skip, `to` stays
            // the occupied path and putBack is left to answer Taken.
            const TakenChoice choice = request.askTaken ? request.askTaken(item)
                                                        : request.keepBoth ? TakenChoice::KeepBoth : TakenChoice::Skip;
            if (choice == TakenChoice::KeepBoth) to = platform::FreeRestoredName(to);
        }
        std::string why;
        // An empty `to`, such as one FreeRestoredName could not produce, fails without touching
        // anything.
        const auto r = to.empty() ? platform::PutBackResult::Failed : putBack(item, id, to, why);
        switch (r) {
            case platform::PutBackResult::Done:
                rep.result = UndoResult::Restored;
                rep.restoredAt = to.string();
                run.outcome(k + 1, ItemStatus::Done, "restored", {}, rep.restoredAt);
                break;
            case platform::PutBackResult::Taken:
                rep.result = UndoResult::Skipped;
                rep.reason = "something exists at " + to.string() + "; not overwritten";
                run.outcome(k + 1, ItemStatus::Skipped, "taken", rep.reason);
                break;
            case platform::PutBackResult::Missing:
                rep.result = UndoResult::Failed;
                rep.reason = "no longer at " + item.source;
                run.outcome(k + 1, ItemStatus::Failed, "missing", rep.reason);
                break;
            case platform::PutBackResult::Failed:
                rep.result = UndoResult::Failed;
                rep.reason = why.empty() ? "not restored" : why;
                run.outcome(k + 1, ItemStatus::Failed, "failed", rep.reason);
                break;
        }
        report.items.push_back(std::move(rep));
        // A stop counts only when items remain, so a stop after the last item still reports a
        // complete run.
        if (stop.stop_requested() && k + 1 < chosen.size()) {
            report.stopped = true;
            break;
        }
    }
    // Finishing after the loop records the stopped flag in the journal, so the undo can be planned
    // again and resumed.
    run.finish(report.stopped);
    report.journal = run.record();
    report.journalError = run.error();
    return report;
}

}  // namespace tidyrex::journal
