// Cell texts, the sort rules of the three columns, and the diagram's data and pages.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/analyzer/analyzer_rows.h"
#include "core/analyzer/diagram.h"
#include "core/analyzer/row_sort.h"
#include "platform/memory/fixed_locale.h"

namespace tidyrex::analyzer {
namespace {

// isFiles is always false here, while the size and share cells may each be empty.
AnalyzerRow Row(std::string name, std::optional<std::int64_t> size, std::optional<int> share) {
    return AnalyzerRow{std::move(name), false, size, share};
}

std::vector<std::string> Names(const std::vector<AnalyzerRow>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.name);
    return out;
}

TEST(AnalyzerCells, SizeAndShareTexts) {
    platform::FixedLocale english(",");
    platform::FixedLocale german(".");
    // The size text groups thousands with the locale's separator and ends in " b"; an empty size
    // gives an empty text.
    EXPECT_EQ(SizeCellText(Row("a", 1234567, 5), english), "1,234,567 b");
    EXPECT_EQ(SizeCellText(Row("a", 1234, 5), german), "1.234 b");
    EXPECT_EQ(SizeCellText(Row("a", 0, 0), english), "0 b");
    EXPECT_EQ(SizeCellText(Row("a", 999, 0), english), "999 b");
    EXPECT_EQ(SizeCellText(Row("a", std::nullopt, std::nullopt), english), "");
    EXPECT_EQ(ShareCellText(Row("a", 1, 33)), "33%");
    EXPECT_EQ(ShareCellText(Row("a", 0, 0)), "0%");
    EXPECT_EQ(ShareCellText(Row("a", std::nullopt, std::nullopt)), "");
}

// SharePercent truncates rather than rounds: 2 of 3 gives 66, and 199 of 200 gives 99. A total of
// 0 gives 0. The cases near the int64 maximum (max-1 of max gives 99, max/100+1 of max gives 1)
// check that the result stays exact where size*100 would overflow.
TEST(AnalyzerCells, SharesTruncateWithoutOverflow) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t size, total;
        int share;
    } cases[] = {
        {1, 3, 33},   {2, 3, 66},         {3, 3, 100},           {0, 5, 0},
        {1, 0, 0},    {199, 200, 99},     {max / 2, max, 49},    {max, max, 100},
        {max - 1, max, 99}, {max / 100 + 1, max, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(SharePercent(c.size, c.total), c.share) << c.size << "/" << c.total;
}

TEST(AnalyzerCells, DiagramNeedsEveryCellFilled) {
    // An empty list has no diagram. A row with 0 in both cells counts as filled, but one empty
    // cell in any row rules the diagram out.
    EXPECT_FALSE(DiagramAvailable({}));
    EXPECT_TRUE(DiagramAvailable({Row("a", 0, 0), Row("b", 5, 100)}));
    EXPECT_FALSE(DiagramAvailable({Row("a", 5, 100), Row("b", std::nullopt, std::nullopt)}));
    EXPECT_FALSE(DiagramAvailable({Row("a", 5, std::nullopt)}));
}

TEST(RowSort, ClickMakesAColumnAscendingAndReversesTheSortColumn) {
    RowSortState s;
    EXPECT_FALSE(s.column.has_value());
    // The first click on a column sorts ascending. A click on the sort column flips it, and a
    // click on another column starts ascending again.
    s.click(RowColumn::Name);
    EXPECT_EQ(s.column, RowColumn::Name);
    EXPECT_TRUE(s.ascending);
    s.click(RowColumn::Name);
    EXPECT_FALSE(s.ascending);
    s.click(RowColumn::Share);
    EXPECT_EQ(s.column, RowColumn::Share);
    EXPECT_TRUE(s.ascending);
    s.forget();
    EXPECT_FALSE(s.column.has_value());
}

TEST(RowSort, ColumnOrders) {
    // Zulu has both cells empty and so sorts as 0, tying with alpha2's size 0 and with the 0
    // shares of Alpha and alpha2.
    std::vector<AnalyzerRow> rows = {
        Row("beta", 1000, 10),        Row("Alpha", 20, 0),    Row("[FILES]", 5000, 60),
        Row("_under", 999999, 30),    Row("alpha2", 0, 0),    Row("Zulu", std::nullopt, std::nullopt),
    };
    struct Case {
        RowColumn column;
        bool ascending;
        std::vector<std::string> order;
    } cases[] = {
        // Letters compare as upper case, so "[" and "_" (after "Z") come after every name.
        {RowColumn::Name, true, {"Alpha", "alpha2", "beta", "Zulu", "[FILES]", "_under"}},
        {RowColumn::Name, false, {"_under", "[FILES]", "Zulu", "beta", "alpha2", "Alpha"}},
        // An empty cell counts 0; equal values keep their order.
        {RowColumn::Size, true, {"alpha2", "Zulu", "Alpha", "beta", "[FILES]", "_under"}},
        {RowColumn::Size, false, {"_under", "[FILES]", "beta", "Alpha", "alpha2", "Zulu"}},
        {RowColumn::Share, true, {"Alpha", "alpha2", "Zulu", "beta", "_under", "[FILES]"}},
        {RowColumn::Share, false, {"[FILES]", "_under", "beta", "Alpha", "alpha2", "Zulu"}},
    };
    // Descending is not ascending reversed: rows with equal values keep their list order in both
    // directions, so alpha2 stays before Zulu by size either way.
    for (const auto& c : cases) {
        auto sorted = rows;
        RowSortState s{c.column, c.ascending};
        SortRows(sorted, s);
        // The cast prints the column as a number in the failure message.
        EXPECT_EQ(Names(sorted), c.order) << static_cast<int>(c.column) << " " << c.ascending;
    }
}

TEST(RowSort, SizeOrderIsByValueNotByText) {
    // "9 b" < "10 b" < "1,000 b" by value, though not as texts.
    std::vector<AnalyzerRow> rows = {Row("a", 1000, 1), Row("b", 9, 1), Row("c", 10, 1)};
    RowSortState s{RowColumn::Size, true};
    SortRows(rows, s);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"b", "c", "a"}));
}

// SortAfterAnalysis sorts largest first and makes size the sort column. When size is already the
// sort column, its direction is kept instead.
TEST(RowSort, AfterAnalysisLargestFirstUnlessSizeWasAlreadyTheSortColumn) {
    std::vector<AnalyzerRow> base = {Row("a", 10, 10), Row("b", 30, 30), Row("c", 20, 20)};
    {
        auto rows = base;
        RowSortState s;  // forgotten on showing the screen
        SortAfterAnalysis(rows, s);
        EXPECT_EQ(Names(rows), (std::vector<std::string>{"b", "c", "a"}));
        EXPECT_EQ(s.column, RowColumn::Size);
        EXPECT_FALSE(s.ascending);
        // Then a click on the size column: smallest first.
        s.click(RowColumn::Size);
        SortRows(rows, s);
        EXPECT_EQ(Names(rows), (std::vector<std::string>{"a", "c", "b"}));
    }
    {
        auto rows = base;
        // A name sort chosen earlier is replaced by size, largest first.
        RowSortState s{RowColumn::Name, false};
        SortAfterAnalysis(rows, s);
        EXPECT_EQ(Names(rows), (std::vector<std::string>{"b", "c", "a"}));
    }
    {
        auto rows = base;
        RowSortState s{RowColumn::Size, true};  // the user chose smallest first
        SortAfterAnalysis(rows, s);
        EXPECT_EQ(Names(rows), (std::vector<std::string>{"a", "c", "b"}));
        EXPECT_TRUE(s.ascending);
    }
}

// Row i gets size i*1000 and share i%7, so the names row1 to rowN follow the order of the sizes.
std::vector<AnalyzerRow> ManyRows(int n) {
    std::vector<AnalyzerRow> rows;
    for (int i = 1; i <= n; ++i) rows.push_back(Row("row" + std::to_string(i), i * 1000, i % 7));
    return rows;
}

TEST(Diagram, FortyRowsMakeThreePagesOfFifteen) {
    Diagram d(ManyRows(40), "/home/ann/", 7);
    // 40 rows at 15 bars per page give pages of 15, 15 and 10.
    EXPECT_EQ(d.pageCount(), 3u);
    EXPECT_EQ(d.page(), 0u);
    EXPECT_FALSE(d.canPageUp());
    // Paging up from the first page returns false and stays put. pageDown likewise returns true
    // only when it moves, so it is true from pages 0 and 1 only.
    EXPECT_FALSE(d.pageUp());
    struct Page {
        std::size_t count;
        std::string first, last;
    } pages[] = {{15, "row1", "row15"}, {15, "row16", "row30"}, {10, "row31", "row40"}};
    for (std::size_t p = 0; p < 3; ++p) {
        auto bars = d.pageBars();
        ASSERT_EQ(bars.size(), pages[p].count) << p;
        EXPECT_EQ(bars.front().label, pages[p].first);
        EXPECT_EQ(bars.back().label, pages[p].last);
        EXPECT_EQ(d.pageDown(), p < 2);
    }
    EXPECT_EQ(d.page(), 2u);
    EXPECT_FALSE(d.canPageDown());
    EXPECT_TRUE(d.pageUp());
    // One pageUp from the last page shows the second page, starting at row16.
    EXPECT_EQ(d.pageBars().front().label, "row16");
}

TEST(Diagram, SharesAndSizesInTheListOrder) {
    std::vector<AnalyzerRow> rows = {Row("big", 3000, 75), Row("[FILES]", 1000, 25)};
    Diagram d(rows, "/data/", 1);
    EXPECT_EQ(d.title(), "/data/");
    // A new diagram shows shares with "%" as its foot text. showSizes switches the bar values to
    // bytes and keeps the labels in list order.
    EXPECT_EQ(d.mode(), DiagramMode::Shares);
    EXPECT_STREQ(d.footText(), "%");
    ASSERT_EQ(d.bars().size(), 2u);
    EXPECT_EQ(d.bars()[0].label, "big");
    EXPECT_EQ(d.bars()[0].value, 75);
    EXPECT_EQ(d.bars()[1].value, 25);
    d.showSizes();
    EXPECT_EQ(d.mode(), DiagramMode::Sizes);
    EXPECT_STREQ(d.footText(), "bytes");
    EXPECT_EQ(d.bars()[0].value, 3000);
    EXPECT_EQ(d.bars()[1].label, "[FILES]");
    EXPECT_EQ(d.bars()[1].value, 1000);
    EXPECT_EQ(d.pageCount(), 1u);
}

TEST(Diagram, ColoursAreShadesOfRedFromTheSeed) {
    auto rows = ManyRows(200);
    Diagram a(rows, "", 42), b(rows, "", 42);
    bool varied = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Every red stays at or below 254. Two diagrams made with the same third argument give the
        // same reds, and over 200 rows the reds are not all equal.
        EXPECT_LE(a.bars()[i].red, 254);
        EXPECT_EQ(a.bars()[i].red, b.bars()[i].red);
        varied |= a.bars()[i].red != a.bars()[0].red;
    }
    EXPECT_TRUE(varied);
}

TEST(Diagram, SwitchingModeKeepsThePageAndEmptyListHasOnePage) {
    Diagram d(ManyRows(20), "", 3);
    d.pageDown();
    d.showSizes();
    // 20 rows make pages of 15 and 5, and switching to sizes keeps page 1 with its 5 bars.
    EXPECT_EQ(d.page(), 1u);
    EXPECT_EQ(d.pageBars().size(), 5u);
    Diagram empty({}, "", 3);
    // An empty list still has one empty page, and pageDown fails on it.
    EXPECT_EQ(empty.pageCount(), 1u);
    EXPECT_TRUE(empty.pageBars().empty());
    EXPECT_FALSE(empty.pageDown());
}

}  // namespace
}  // namespace tidyrex::analyzer
