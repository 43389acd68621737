#pragma once
// Removing the checked copies of a result list through the shared removal, with two
// guards: one more question when every existing copy of a group would go, and a
// re-check right before each file goes: still the file that was found, not in use by
// another program, and a copy that stays still exists as another regular file (another
// device and inode, so a second path to the same file never counts) with, for content
// duplicates, the same bytes.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/duplicates/dup_results.h"
#include "core/journal/journal.h"
#include "core/duplicates/dup_search.h"
#include "core/settings/options.h"

namespace tidyrex::duplicates {

// Where the shared removal records its outcomes: the run's journal, and the journal
// number of the first path handed over (the next paths follow it).
struct JournalSlot {
    journal::RunJournal* run = nullptr;
    std::size_t firstNumber = 0;
};

// The shared removal: removes the paths with the method, recording each outcome in the
// slot's journal; returns true when the user stopped it.
using RemoveFn = std::function<bool(const std::vector<std::filesystem::path>& paths, RemovalKind method,
                                    const JournalSlot& journal)>;

struct DeleteCallbacks {
    // "Are you sure you want to delete the selected (%s) element?"; false ends with nothing changed.
    std::function<bool(std::size_t count)> confirm;
    // Every existing copy of `groups` groups of files that only share a name or size is
    // checked; false ends with nothing changed. Never asked for content duplicates: a
    // last copy of the same bytes always stays, so such a group is left as it is.
    std::function<bool(std::size_t groups)> confirmAllCopies;
    RemoveFn remove;
    // The in-use test right before each removal; a file it reports is skipped.
    // Null: the platform's own test (a write lease on Linux).
    std::function<bool(const std::filesystem::path&)> isLocked;
    // Where the run is journaled (once the user agreed): every collected path.
    journal::JournalPlace journal;
};

enum class DeleteMessage { Nothing, Cancelled, Stopped, Success, Success2 };

struct DeleteOutcome {
    DeleteMessage message = DeleteMessage::Nothing;
    std::vector<std::string> requested;  // the collected paths
    std::vector<DupProblem> skipped;     // left in place by the re-check
    // Content groups whose every copy was checked: left whole, a last copy never goes.
    std::size_t groupsKeptWhole = 0;
    // Files of `skipped` left because no copy of them would stay.
    std::size_t keptAsLastCopy = 0;
    // The journal's records of the run (what the journal file holds), and why the file
    // could not be written, if it could not; empty when nothing was run.
    journal::RunRecord journal;
    std::string journalError;
};

// The search folder a found file lies under: the longest of `searchRoots` (canonical
// folders, as the search walks them) that holds `file`; empty when none does (a loaded
// list). The removal opens every folder below it without following links.
std::filesystem::path SearchRootOf(const std::filesystem::path& file,
                                   const std::vector<std::filesystem::path>& searchRoots);

// The paths Delete would collect: checked file rows, or the selected file row alone.
std::vector<std::string> CollectForDelete(const DupResults& results, std::optional<std::size_t> selectedRow);

// A planned path as it is on disk now, for the run's journal; withPermissions also keeps
// its mode and owner (what making a linked copy a separate file again needs).
journal::ItemIdentity PlannedIdentity(const std::string& path, bool withPermissions = false);
// How many groups would lose every existing copy.
std::size_t GroupsLosingEveryCopy(const DupResults& results, const std::vector<std::string>& paths,
                                  const ExistsFn& exists = PathExists);

// Delete: collect, confirm, re-check and remove each file, then regroup. With
// selectedRow the list menu's Delete on that row alone. A file is removed only while a
// copy of its group stays, except in a group of files that merely share a name or size
// (no content criterion) whose every copy the user agreed to remove (confirmAllCopies).
DeleteOutcome DeleteChecked(DupResults& results, RemovalKind method, const DeleteCallbacks& callbacks,
                            std::optional<std::size_t> selectedRow = std::nullopt, std::stop_token stop = {});

}  // namespace tidyrex::duplicates
