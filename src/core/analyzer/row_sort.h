#pragma once
// The sort rules of the folder list's three columns.

#include <optional>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer_rows.h"

namespace tidyrex::analyzer {

enum class RowColumn { Name = 0, Size = 1, Share = 2 };

struct RowSortState {
    std::optional<RowColumn> column;  // none until a column is clicked
    bool ascending = true;

    // A click on a column header: another column becomes the sort column, ascending;
    // the sort column reverses its direction.
    void click(RowColumn c);
    void forget() {
        column.reset();
        ascending = true;
    }
};

// Names compared with the letters a-z taken as A-Z, every other byte by its code.
int CompareNames(std::string_view a, std::string_view b);
// Ascending order of one column: names as above; sizes and shares by value, an empty
// cell counting 0.
int CompareRows(const AnalyzerRow& a, const AnalyzerRow& b, RowColumn column);

// Sorts by the state's column and direction (stable; nothing when no column is set).
void SortRows(std::vector<AnalyzerRow>& rows, const RowSortState& state);
// The order after an analysis: the size column clicked twice, which leaves the rows
// largest first unless size already was the sort column (its direction is kept).
void SortAfterAnalysis(std::vector<AnalyzerRow>& rows, RowSortState& state);

}  // namespace tidyrex::analyzer
