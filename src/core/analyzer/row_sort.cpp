/*
 * Keeps the list's sort column and direction and orders rows by them, with CompareRows choosing
 * each column's rule and SortRows applying it through a stable sort.
 */
#include "core/analyzer/row_sort.h"

#include <algorithm>

namespace tidyrex::analyzer {

void RowSortState::click(RowColumn c) {
    if (column == c) {
        ascending = !ascending;
    } else {
        column = c;
        ascending = true;
    }
}

int CompareNames(std::string_view a, std::string_view b) {
    auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int x = upper(static_cast<unsigned char>(a[i])), y = upper(static_cast<unsigned char>(b[i]));
        // "abc" against "ABD" differs at 'C' and 'D', giving -1; "ab" and "AB" reach the length
        // check equal, and a prefix such as "ab" sorts before "abc".
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int CompareRows(const AnalyzerRow& a, const AnalyzerRow& b, RowColumn column) {
    switch (column) {
    case RowColumn::Name: return CompareNames(a.name, b.name);
    case RowColumn::Size: {
        std::int64_t x = a.size.value_or(0), y = b.size.value_or(0);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case RowColumn::Share: {
        int x = a.share.value_or(0), y = b.share.value_or(0);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    }
    return 0;
}

void SortRows(std::vector<AnalyzerRow>& rows, const RowSortState& state) {
    if (!state.column) return;
    RowColumn c = *state.column;
    bool asc = state.ascending;
    std::stable_sort(rows.begin(), rows.end(), [&](const AnalyzerRow& a, const AnalyzerRow& b) {
        int r = CompareRows(a, b, c);
        // Descending tests r > 0 rather than reversing the sorted result, so equal rows keep their
        // previous order in both directions.
        return asc ? r < 0 : r > 0;
    });
}

void SortAfterAnalysis(std::vector<AnalyzerRow>& rows, RowSortState& state) {
    // From another column: Size ascending, then descending; already on Size: two flips restore its
    // direction.
    state.click(RowColumn::Size);
    state.click(RowColumn::Size);
    SortRows(rows, state);
}

}  // namespace tidyrex::analyzer
