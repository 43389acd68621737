#pragma once
// The Startup screen without its drawing: the rows as read from disk, the one sort
// column with its direction, the cell texts, which commands a row allows, the places
// of Move to... and of the new-entry dialog, and the operations, each followed by a
// fresh read so that the list shows what the next session starts.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/operations.h"
#include "core/startup/startup_entry.h"

namespace tidyrex::startup {

enum class StartupColumn { Name = 0, Status, Type, File, Location };
inline constexpr int kStartupColumnCount = 5;

// One of the six places offered by Move to... and the new-entry dialog, in the order of
// the registry locations. Where the system has registry locations the six are those;
// with desktop launchers the user folder takes the user's Run place and the system
// folder the machine's Run place, and the other four have no counterpart.
struct EntryPlace {
    const char* menuName;   // the Move to... item
    const char* radioName;  // the dialog's radio button
    bool offered = false;   // the place exists on this system
    std::string caption;    // display name, or the folder as rows show it
    std::optional<StartupLocation> location;  // a registry place
    std::filesystem::path folder;             // a launcher folder
};
inline constexpr std::size_t kPlaceCount = 6;
std::array<EntryPlace, kPlaceCount> EntryPlaces(const StartupConfig& config);

// What the tool bar and the menus show for the selected row (or none).
struct StartupCommands {
    bool enDisButton = false;   // btn_Startup_EnDis
    bool deleteButton = false;  // btn_Startup_Delete
    // The drop-down's items; nullopt: left as they were (no row selected).
    std::optional<bool> dropEnable, dropDisable;
    // The context menu.
    bool moveEnabled = false, moveVisible = true;
    bool deleteVisible = false, enableVisible = false, disableVisible = false;
    // Move to... items: enabled, and the row's own place (shown checked).
    std::array<bool, kPlaceCount> placeEnabled{};
    int currentPlace = -1;
};

// The shown texts compared as the list sorts them: letters A-Z without regard to case,
// every other character by its code. <0, 0, >0.
int CompareListText(const std::string& a, const std::string& b);

class StartupScreen {
public:
    explicit StartupScreen(StartupConfig config);

    const StartupConfig& config() const { return config_; }
    // Starts over with another configuration (the screen is shown again): no rows, no sort.
    void Reset(StartupConfig config);
    // Reads every place again; the sort column, when there is one, is applied.
    void Reload();
    // The screen is shown: no sort column.
    void ForgetSort();
    // A column header was clicked: another column sorts ascending, the sort column
    // reverses. Returns true for descending.
    bool HeaderClick(int column);
    std::optional<int> sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return descending_; }

    std::size_t RowCount() const { return rows_.size(); }
    const StartupEntry& Row(std::size_t i) const { return rows_[i]; }
    std::string CellText(std::size_t i, int column) const;
    // The row's check box: the entry starts with the session.
    bool Starts(std::size_t i) const { return rows_[i].Status == EntryStatus::Active; }
    // A system launcher kept off by a user copy with Hidden=true: the copy, else empty.
    const std::string& OverrideCopy(std::size_t i) const { return overrides_[i]; }
    // What a tool tip says of the row beyond its cells (empty: nothing).
    std::string RowNote(std::size_t i) const;
    // The row of that name and location, if it is listed.
    std::optional<std::size_t> Find(const std::string& name, const std::string& location) const;
    // "Items: N".
    std::string ItemCountText() const;
    // Notes of the last read (launchers that were passed over).
    const std::vector<std::string>& notes() const { return notes_; }

    StartupCommands Commands(std::optional<std::size_t> selected) const;
    bool CanMove(const StartupEntry& row) const;
    bool CanToggle(const StartupEntry& row) const;
    const std::array<EntryPlace, kPlaceCount>& places() const { return places_; }

    // The operations; each reads the list anew afterwards. `row` receives the row as
    // it is after the change, to select it again.
    OpResult Disable(std::size_t i, StartupEntry* row = nullptr);
    OpResult Enable(std::size_t i, StartupEntry* row = nullptr);
    // The check box: Enable when on, Disable when off; nothing when it already is so.
    OpResult SetStarts(std::size_t i, bool on, StartupEntry* row = nullptr);
    OpResult MoveTo(std::size_t i, std::size_t place, StartupEntry* row = nullptr);
    OpResult Delete(std::size_t i);
    Question DeleteQuestionFor(std::size_t i) const { return DeleteQuestion(config_, rows_[i]); }

private:
    void sort();
    std::string overrideOf(const StartupEntry& row) const;
    template <typename Op>
    OpResult apply(std::size_t i, StartupEntry* out, Op op);

    StartupConfig config_;
    std::array<EntryPlace, kPlaceCount> places_;
    std::vector<StartupEntry> rows_;
    std::vector<std::string> overrides_;  // OverrideCopy of each row
    std::vector<std::size_t> loadIndex_;  // each row's place in load order
    std::vector<std::string> notes_;
    std::optional<int> sortColumn_;
    bool descending_ = false;
};

}  // namespace tidyrex::startup
