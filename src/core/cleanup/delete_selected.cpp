/*
 * Runs the Delete command over MyTemps. It walks the requested rows, sending locked selected files
 * to an in-use list and everything else to the removal request. It then asks once, journals the
 * plan, removes, saves the quick base, purges vanished items and picks the closing message. Both
 * lists carry each item's 1-based number in the plan, so journal entries for removed and in-use
 * paths line up with plan order.
 */
#include "core/cleanup/delete_selected.h"

#include <memory>

namespace tidyrex::cleanup {

TextRef OutcomeText(RemovalOutcome o) {
    switch (o) {
        case RemovalOutcome::Stopped: return {"Find", "Stopped", "Removal process has been interrupted by the user."};
        case RemovalOutcome::Success: return {"Find", "Success", "All selected items was deleted successfully."};
        case RemovalOutcome::NeedReboot:
            return {"Find", "NeedReboot",
                    "Computer reboot is necessary for end of cleaning process. Close all working applications and "
                    "press OK button."};
        case RemovalOutcome::Success2:
            return {"Find", "Success2",
                    "Some selected items were not deleted. They may be used by other programs or by the operating "
                    "system."};
    }
    // A value outside the four named outcomes gets the Success2 key with an empty default.
    return {"Find", "Success2", ""};
}

DeleteResult DeleteSelected(MyTemps& temps, QuickBase* base, const DeleteRequest& req, const DeleteCallbacks& cb,
                            std::stop_token stop) {
    DeleteResult result;
    RemovalRequest removal;
    removal.holdingFolder = req.holdingFolder;
    removal.dataHome = req.dataHome;
    removal.protectedPaths = req.protectedPaths;
    std::vector<PathReport> inUse;
    // The plan in row order: each selected item, and where it went (removal or in use).
    std::vector<journal::ItemIdentity> plan;
    std::vector<std::size_t> inUseNumbers;

    std::vector<std::size_t> rows = req.rows;
    if (rows.empty())
        for (std::size_t i = 0; i < temps.ItemCount(); ++i) rows.push_back(i);
    for (std::size_t i : rows) {
        // Out-of-range positions and unselected items are skipped; folders are never checked for a
        // lock.
        if (i >= temps.ItemCount() || !temps.Selected(i)) continue;
        std::string path = temps.FullPath(i);
        if (!temps.IsFolder(i) && IsLocked(path)) {
            PathReport rep;
            rep.path = path;
            rep.result = PathResult::InUse;
            rep.reason = "in use by another program";
            inUse.push_back(std::move(rep));
            // plan.size() + 1 is the 1-based number this item is about to receive, so the third
            // selected item gets 3.
            inUseNumbers.push_back(plan.size() + 1);
        } else {
            removal.items.push_back({path, temps.Stamp(i), std::string(temps.Root(i)), plan.size() + 1});
        }
        plan.push_back(JournalIdentity(path, temps.Stamp(i)));
        if (req.standardScan && base)
            base->RecordRemovedItem(temps.Name(i), temps.Folder(i), temps.Description(i), req.emptyFolderDescription);
    }

    // No question when every selected item is in use; without a confirm callback the answer counts
    // as No.
    if (!removal.items.empty() && !req.autoDelete) {
        if (!cb.confirm || !cb.confirm(removal.items.size())) {
            result.declined = true;
            return result;
        }
    }
    std::unique_ptr<journal::RunJournal> run;
    if (req.method && !plan.empty()) {
        std::vector<std::pair<std::string, std::string>> settings;
        if (*req.method == RemovalKind::RemoveToFolder)
            settings.emplace_back("holding-folder", req.holdingFolder.string());
        run = std::make_unique<journal::RunJournal>(req.journal, journal::RunKind::Clean,
                                                    std::string(RemovalMethodName(*req.method)), std::move(plan),
                                                    std::move(settings));
        // In-use files are journaled up front with their plan numbers; the removal run journals
        // the rest through journalRun.
        for (std::size_t k = 0; k < inUse.size(); ++k) JournalPath(*run, inUseNumbers[k], inUse[k]);
    }
    if (!removal.items.empty() && req.method) {
        removal.method = *req.method;
        removal.journalRun = run.get();
        result.report = RemovePaths(removal, stop, cb.progress);
    }
    // In-use reports follow the removal reports, after RemovePaths has filled the report.
    for (auto& p : inUse) result.report.paths.push_back(std::move(p));
    if (run) {
        run->finish(result.report.stopped);
        result.report.journal = run->record();
        result.report.journalError = run->error();
    }

    if (base && !base->empty()) result.baseSaved = base->SaveBase(&result.baseError);
    temps.PurgeVanished();

    // Success means nothing selected remains after the purge; without a method nothing is removed,
    // so with selected items left the outcome is NeedReboot or Success2 unless stopped.
    if (result.report.stopped) result.outcome = RemovalOutcome::Stopped;
    else if (temps.SelectedCount() == 0) result.outcome = RemovalOutcome::Success;
    else if (result.report.rebootNeeded) result.outcome = RemovalOutcome::NeedReboot;
    else result.outcome = RemovalOutcome::Success2;
    if (!req.autoDelete && cb.message) cb.message(*result.outcome, result.report);
    return result;
}

}  // namespace tidyrex::cleanup
