#pragma once
// The logic of the cleanup results page that is not drawing: which found items are
// shown (all, or one group), their total size, check marks and the selection menus,
// taking items out of the list, the exclusion rules, and sorting with the one
// direction flag. A shown row is tied to its found item by its position in MyTemps;
// every change of MyTemps made here rebuilds the rows, so positions stay exact.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/found_items.h"
#include "platform/locale.h"

namespace tidyrex::cleanup {

// Above this many rows the selection commands show the busy panel.
inline constexpr std::size_t kBusyRowLimit = 1500;

// True when a file, folder or link exists at path (links are not followed).
bool EntryExists(const std::string& path);
using ExistsTest = std::function<bool(const std::string& path)>;

// The lines a local exclusion adds to the user's list files: patterns that match
// exactly the chosen items (wildcard characters of their names put in sets).
struct ExclusionLines {
    std::vector<std::string> files;         // "uexclusions.ini"
    std::vector<std::string> folders;       // "ufexclusions.ini"
    std::vector<std::string> emptyFolders;  // "uempty.ini"
    std::vector<std::size_t> rows;          // the rows excluded
    std::vector<std::string> refused;       // paths a list line cannot hold (a line break)
};

// Whether a list line can hold the text (no line break in it).
bool FitsOnListLine(std::string_view text);
inline constexpr std::string_view kUserFileExclusions = "uexclusions.ini";
inline constexpr std::string_view kUserFolderExclusions = "ufexclusions.ini";
inline constexpr std::string_view kUserEmptyExclusions = "uempty.ini";


class ResultsView {
public:
    explicit ResultsView(MyTemps& temps, ExistsTest exists = EntryExists);

    // The rows are dropped (the page was hidden, or MyTemps is about to change).
    void Clear();
    // The first build after a scan: every item, in list order, without the existence
    // test; the group is "All items".
    void ShowAll();
    // The filter's entries after "All items": each description in order of first
    // occurrence, leaving out one the list already holds in any letter case.
    std::vector<std::string> Groups() const;
    // nullopt: all items; otherwise the rows whose description equals it exactly.
    void SetGroup(std::optional<std::string> group) { group_ = std::move(group); }
    const std::optional<std::string>& group() const { return group_; }
    // Rebuilds the rows of the group; a candidate that no longer exists on disk leaves
    // MyTemps for good. Returns how many left.
    std::size_t ApplyFilter();

    std::size_t RowCount() const { return rows_.size(); }
    std::size_t ItemOf(std::size_t row) const { return rows_[row]; }
    const std::vector<std::size_t>& ShownItems() const { return rows_; }
    std::uint64_t TotalSize() const { return total_; }

    bool Checked(std::size_t row) const { return temps_.Selected(rows_[row]); }
    // Sets the row's mark and its found item's.
    void SetChecked(std::size_t row, bool value);
    std::size_t CheckedCount() const { return checked_; }
    // The Delete button's state: at least one shown row is checked.
    bool DeleteEnabled() const { return checked_ > 0; }

    enum class Mark { All, None, Invert };
    // Select all, unselect all or invert over the shown rows; step(row) after each row.
    void MarkRows(Mark mark, const std::function<void(std::size_t row)>& step = {});
    static bool NeedsBusyPanel(std::size_t rows) { return rows > kBusyRowLimit; }

    // Takes the rows' items out of MyTemps (nothing on disk changes) and rebuilds the
    // rows. Returns the row to highlight afterwards: the one now at the position of
    // the first removed row (the last row when the list got shorter than that).
    std::optional<std::size_t> RemoveRows(const std::vector<std::size_t>& rows);
    // The lines of a local exclusion of the rows; the caller appends them, then
    // RemoveRows takes the excluded rows out.
    ExclusionLines LocalExclusion(const std::vector<std::size_t>& rows, std::string_view emptyFolderDescription) const;
    // The distinct folders of the rows (for "ufexclusions.ini", as patterns that match
    // exactly each folder and what lies below it) and every shown row in one of them
    // or below it, in any letter case. A folder a list line cannot hold is refused.
    struct GlobalPlan {
        std::vector<std::string> folders;
        std::vector<std::size_t> rows;
        std::vector<std::string> refused;
    };
    GlobalPlan GlobalExclusion(const std::vector<std::size_t>& rows) const;

    // A header click: flips the one direction flag, sorts MyTemps by the column's key
    // (0 name, 1 folder, 2 description, 3 size) and rebuilds the rows. Returns whether
    // the sort was descending.
    bool SortByColumn(int column, const platform::Locale& locale);
    bool lastSortDescending() const { return descending_; }

private:
    void recount();

    MyTemps& temps_;
    ExistsTest exists_;
    std::vector<std::size_t> rows_;
    std::uint64_t total_ = 0;
    std::size_t checked_ = 0;
    std::optional<std::string> group_;
    bool descending_ = false;  // flipped before every sort: the first sort is descending
};

}  // namespace tidyrex::cleanup
