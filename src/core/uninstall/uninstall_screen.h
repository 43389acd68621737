#pragma once
// The Uninstall screen without its drawing: publisher, search and the two view
// switches that decide the rows, the one sort-direction flag, check marks across
// rebuilds, the enabled state of the actions and which entries an action takes.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/uninstall/inventory.h"

namespace tidyrex::uninstall {

// An inventory loaded away from the screen (on a worker thread), ready to be adopted.
struct LoadedInventory {
    std::unique_ptr<UninstallInventory> inventory;
    std::vector<std::string> publishers;
    int publisherIndex = 0;
};

// Loads a fresh inventory: the publisher list in the direction left from before, then
// by name ascending. While the number of publishers did not change the choice is kept:
// by publisherName when one is given (the list may come in the other direction), else
// by index; otherwise it goes back to 0. Touches no screen state, so it may run on any thread.
LoadedInventory LoadForScreen(const UninstallConfig& config, bool previousDescending, int publisherIndex,
                              std::size_t publisherCount, const std::string& publisherName = {});

enum class ActionState { Enable, Disable, Keep };

// The icon of a row in the list: 0 plain, 1 hidden, 2 update, 3 hidden update.
int IconOf(const TMyUninstallList& row);

class UninstallScreen {
public:
    explicit UninstallScreen(UninstallConfig config);

    // Starts over with another configuration and an empty inventory (the screen is
    // shown again, or left: the inventory is freed).
    void Reset(UninstallConfig config);
    // Takes a loaded inventory (show, refresh, after a run) and rebuilds the view.
    void Adopt(LoadedInventory loaded);
    // What a refresh passes to LoadForScreen.
    int publisherIndex() const { return publisherIndex_; }
    std::size_t publisherCount() const { return publishers_.size(); }
    bool sortDescending() const { return inventory_->SortDescending; }
    const std::vector<std::string>& publishers() const { return publishers_; }
    const UninstallConfig& config() const { return config_; }
    UninstallInventory& inventory() { return *inventory_; }

    // Each change rebuilds the view.
    void SetPublisher(int index);
    void SetSearch(std::string text);
    void SetShowHidden(bool on);
    void SetShowUpdates(bool on);
    bool showHidden() const { return showHidden_; }
    bool showUpdates() const { return showUpdates_; }
    const std::string& search() const { return search_; }
    void Rebuild();

    std::size_t RowCount() const { return inventory_->ViewRows.size(); }
    const TMyUninstallList& Row(std::size_t row) const { return inventory_->ViewRows[row]; }
    bool AnyChecked() const;
    // A column header was clicked (0 name, 1 version, 2 publisher): the one direction
    // flag flips and the inventory is sorted by that column. Returns the new direction.
    bool HeaderClick(int column);
    void SetChecked(std::size_t row, bool on);
    // Select all / Select none: every row of the view; rows filtered out keep theirs.
    void CheckAll(bool on);
    // Hide / restore the checked rows, else the selected one; false with error when
    // the hidden list could not be saved (the view is rebuilt either way).
    bool Hide(std::optional<std::size_t> selected, std::string* error = nullptr);
    bool Restore(std::optional<std::size_t> selected, std::string* error = nullptr);
    // Uninstall, Hide and Restore: enabled with a selection or a checked row, disabled
    // when the view has rows but none is checked, left as it was when the view is empty.
    ActionState Actions(bool anySelected) const;
    // The entries an uninstall takes: the checked rows in view order, else the first
    // selected row, else none.
    std::vector<TMyUninstallList> UninstallEntries(std::optional<std::size_t> firstSelected) const;
    // "Total programs: N".
    std::string StatusText() const;

private:
    UninstallConfig config_;
    std::unique_ptr<UninstallInventory> inventory_;
    std::vector<std::string> publishers_;
    int publisherIndex_ = 0;
    bool showHidden_ = false;
    bool showUpdates_ = false;
    std::string search_;
};

}  // namespace tidyrex::uninstall
