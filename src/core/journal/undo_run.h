#pragma once
// Carrying out an undo: the chosen items of a plan are put back, each journaled in a
// restore run of its own (kind "restore", setting "undoes" = the run's number), so a
// restore cut short is resumed by planning the undo again: what came back shows as
// restored, the rest as still to do.

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/journal/journal.h"
#include "core/journal/undo_plan.h"

namespace tidyrex::journal {

// What to do with an item whose place is taken now.
enum class TakenChoice { Skip, KeepBoth };

struct UndoRequest {
    std::vector<std::size_t> numbers;  // the items to put back; empty: every restorable one
    // Asked for each item whose place is taken; null: keepBoth decides.
    std::function<TakenChoice(const UndoItem& item)> askTaken;
    bool keepBoth = false;  // restore as "name (restored)" beside what is there now
    JournalPlace journal;
};

enum class UndoResult { Restored, Skipped, Failed };
std::string_view UndoResultName(UndoResult result);  // "restored", "skipped", "failed"

struct UndoItemReport {
    std::size_t number = 0;  // in the undone run
    std::string path;        // where it was
    std::string restoredAt;  // where it is now (the path, or "name (restored)")
    UndoResult result = UndoResult::Failed;
    std::string reason;
};

struct UndoReport {
    std::vector<UndoItemReport> items;
    bool stopped = false;
    RunRecord journal;  // the restore run's records
    std::string journalError;
    std::size_t count(UndoResult result) const;
};

// The items handed to the restore: the chosen ones that are restorable or taken.
std::vector<const UndoItem*> ChosenItems(const UndoPlan& plan, const std::vector<std::size_t>& numbers);

// Puts the chosen items back in plan order, checking the stop token after each.
UndoReport RunUndo(const UndoPlan& plan, const UndoRequest& request, std::stop_token stop = {});

}  // namespace tidyrex::journal
