#pragma once
// What an undo of a removal run can bring back, read from its journal and the disk as
// they are now: each item of the run is restorable (from the Trash, the holding folder,
// a link made separate again, a startup launcher written again from the journal), back
// already, or not restorable with the reason (deleted for good, emptied from the Trash,
// an uninstalled package: the command that installs it again).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal_record.h"

namespace tidyrex::journal {

enum class UndoWay {
    None,
    FromTrash,         // renamed back out of the Trash; its info file goes
    FromHoldingFolder, // moved back out of the holding folder
    SeparateLink,      // a copy replaced by a link becomes a file of its own again
    StartupFile,       // a deleted launcher is written again from the bytes in the journal
};

enum class UndoState {
    Restorable,     // can be put back now
    Taken,          // can be put back, but something exists at its place now
    Restored,       // back already (an earlier undo, or found at its place)
    NotRestorable,  // removed in a way that keeps nothing, or what was kept is gone
    NothingToDo,    // the run did not remove it (skipped, failed, already gone, not reached)
};
std::string_view UndoStateName(UndoState state);  // "restorable", "taken", "restored", "not-restorable", "nothing-to-do"

struct UndoItem {
    std::size_t number = 0;  // the item's number in the run's plan
    std::string path;        // where it was, and where it goes back to
    std::string type;
    std::optional<std::uint64_t> size;
    UndoWay way = UndoWay::None;
    UndoState state = UndoState::NothingToDo;
    std::string source;    // the trashed item, the holding-folder place or the kept copy
    std::string infoFile;  // the trash info file of a trashed item
    std::string reason;    // why it is in this state, for the user
    std::string command;   // an uninstalled package: the command that installs it again
};

struct UndoPlan {
    RunRecord run;
    std::vector<UndoItem> items;  // one per item of the run's plan, in order
    std::string error;            // the run cannot be undone at all (a restore run)
    std::size_t count(UndoState state) const;
    std::uint64_t restorableBytes() const;  // sizes of the restorable and taken items
};

// The restore runs journaled for run `number` in the journal folder, oldest first.
std::vector<RunRecord> RestoresOf(const std::filesystem::path& journalFolder, std::uint64_t number);

// The undo of `run`: every item classified as the disk is now. restores are the restore
// runs of it (RestoresOf); dataHome holds the home Trash.
UndoPlan PlanUndo(const RunRecord& run, const std::vector<RunRecord>& restores, const std::filesystem::path& dataHome);

// The item numbers of `run` that its restore runs brought back.
std::vector<std::size_t> RestoredNumbers(const std::vector<RunRecord>& restores);

// The command that installs an uninstalled entry again, from its journal: the package
// names (the step's set, else the plan's) with the version recorded; empty when no
// package manager installs it.
std::string ReinstallCommand(const ItemIdentity& item, const ItemStep* step);

}  // namespace tidyrex::journal
