/*
 * Holds the uninstall screen's filters (publisher, search text, hidden and update switches) and
 * keeps the inventory's visible rows in step with them. LoadForScreen builds a fresh inventory and
 * its publisher list, and Adopt takes that result over, clamping the publisher index. Each setter
 * stores its value and then calls Rebuild, which hands every filter to BuildView. Checked rows, or
 * else the first selected row, become the entries to uninstall.
 */
#include "core/uninstall/uninstall_screen.h"

#include <algorithm>

namespace tidyrex::uninstall {

LoadedInventory LoadForScreen(const UninstallConfig& config, bool previousDescending, int publisherIndex,
                              std::size_t publisherCount, const std::string& publisherName) {
    LoadedInventory out;
    out.inventory = std::make_unique<UninstallInventory>(config);
    // The publisher list is built in the direction the last header clicks left.
    out.inventory->SortDescending = previousDescending;
    out.publisherIndex = out.inventory->Refresh(publisherIndex, publisherCount, &out.publishers);
    // The list may come in the other direction: the same publisher, wherever it is now.
    if (!publisherName.empty() && out.publishers.size() == publisherCount) {
        // The name is looked up only when the list has the old length, skipping index 0. Index 0
        // is the no-filter slot, so a name that is not found falls back to it.
        auto at = std::find(out.publishers.begin() + (out.publishers.empty() ? 0 : 1), out.publishers.end(),
                            publisherName);
        out.publisherIndex = at == out.publishers.end() ? 0 : static_cast<int>(at - out.publishers.begin());
    }
    return out;
}

// Two flags give four icons: 0 plain, 1 hidden, 2 update, 3 hidden update.
int IconOf(const TMyUninstallList& row) { return (row.IsHidden ? 1 : 0) + (row.IsUpdate ? 2 : 0); }

UninstallScreen::UninstallScreen(UninstallConfig config)
    : config_(std::move(config)), inventory_(std::make_unique<UninstallInventory>(config_)) {}

void UninstallScreen::Reset(UninstallConfig config) {
    config_ = std::move(config);
    inventory_ = std::make_unique<UninstallInventory>(config_);
    publishers_.clear();
    publisherIndex_ = 0;
}

void UninstallScreen::Adopt(LoadedInventory loaded) {
    if (loaded.inventory) inventory_ = std::move(loaded.inventory);
    publishers_ = std::move(loaded.publishers);
    // An empty list still gets one entry, so index 0 always exists for Rebuild.
    if (publishers_.empty()) publishers_.push_back(config_.Text("Uninstall", "AllPublishers", "All Publishers"));
    // A negative or too large index falls back to 0.
    publisherIndex_ = loaded.publisherIndex >= 0 && static_cast<std::size_t>(loaded.publisherIndex) < publishers_.size()
                          ? loaded.publisherIndex
                          : 0;
    Rebuild();
}

void UninstallScreen::Rebuild() {
    // Index 0 filters nothing and passes an empty text; any other index passes that publisher's
    // name.
    std::string text = publisherIndex_ > 0 ? publishers_[static_cast<std::size_t>(publisherIndex_)] : std::string();
    inventory_->BuildView(publisherIndex_, text, showHidden_, showUpdates_, search_);
}

void UninstallScreen::SetPublisher(int index) {
    publisherIndex_ = index >= 0 && static_cast<std::size_t>(index) < publishers_.size() ? index : 0;
    Rebuild();
}

void UninstallScreen::SetSearch(std::string text) {
    search_ = std::move(text);
    Rebuild();
}

void UninstallScreen::SetShowHidden(bool on) {
    showHidden_ = on;
    Rebuild();
}

void UninstallScreen::SetShowUpdates(bool on) {
    showUpdates_ = on;
    Rebuild();
}

bool UninstallScreen::AnyChecked() const {
    for (const auto& r : inventory_->ViewRows)
        if (r.Checked) return true;
    return false;
}

bool UninstallScreen::HeaderClick(int column) {
    // Every click flips the direction, whichever column was clicked, and the new direction is
    // returned. Columns other than 1 and 2 sort by name.
    bool descending = !inventory_->SortDescending;
    inventory_->SortDescending = descending;
    SortKey key = column == 1 ? SortKey::Version : column == 2 ? SortKey::Publisher : SortKey::Name;
    inventory_->ViewRows.clear();
    inventory_->SortInventory(key, descending);
    Rebuild();
    return descending;
}

// Unlike CheckAll, this does not rebuild the view; row is an index into ViewRows.
void UninstallScreen::SetChecked(std::size_t row, bool on) { inventory_->SetRowChecked(row, on); }

void UninstallScreen::CheckAll(bool on) {
    for (std::size_t i = 0; i < inventory_->ViewRows.size(); ++i) inventory_->SetRowChecked(i, on);
    Rebuild();
}

bool UninstallScreen::Hide(std::optional<std::size_t> selected, std::string* error) {
    bool ok = inventory_->HideRows(selected, error);
    Rebuild();
    return ok;
}

bool UninstallScreen::Restore(std::optional<std::size_t> selected, std::string* error) {
    bool ok = inventory_->RestoreRows(selected, error);
    Rebuild();
    return ok;
}

ActionState UninstallScreen::Actions(bool anySelected) const {
    // Enable when anything is selected or checked, Disable when rows exist but none is chosen, and
    // Keep when the view is empty.
    if (anySelected || AnyChecked()) return ActionState::Enable;
    if (!inventory_->ViewRows.empty()) return ActionState::Disable;
    return ActionState::Keep;
}

std::vector<TMyUninstallList> UninstallScreen::UninstallEntries(std::optional<std::size_t> firstSelected) const {
    std::vector<TMyUninstallList> out;
    for (const auto& r : inventory_->ViewRows)
        if (r.Checked) out.push_back(r);
    // The selection counts only when nothing is checked; a selection index past the end of the
    // view gives an empty list.
    if (out.empty() && firstSelected && *firstSelected < inventory_->ViewRows.size())
        out.push_back(inventory_->ViewRows[*firstSelected]);
    return out;
}

std::string UninstallScreen::StatusText() const {
    return config_.Text("Uninstall", "TotalSoft", "Total programs") + ": " + std::to_string(RowCount());
}

}  // namespace tidyrex::uninstall
