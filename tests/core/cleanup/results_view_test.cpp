/*
 * Exercises ResultsView, the row list over a MyTemps item store, along with the free functions
 * EntryExists and AppendListLines. The Fixture ties the view to an existence check that reports
 * every item present unless its folder-plus-name path is in `gone`. Tests add items, then build
 * rows with ShowAll or with SetGroup followed by ApplyFilter, before reading rows. Checkmarks, row
 * removal and purges all write through to the items in MyTemps, so most tests check the store as
 * well as the shown rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/results_view.h"
#include "core/settings/data_folder.h"
#include "platform/memory/fixed_locale.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Items that exist unless their path is in `gone`.
struct Fixture {
    MyTemps temps;
    std::set<std::string> gone;
    // Declared after `temps` and `gone`, so both exist when the view is built; the lambda reads
    // `gone` on each call, so tests can change it after construction.
    ResultsView view{temps, [this](const std::string& p) { return !gone.count(p); }};

    void add(const std::string& name, const std::string& folder, const std::string& description, std::uint64_t size,
             bool selected = false) {
        // The returned index is where the selection flag is set, so items are numbered in the
        // order they are added.
        std::size_t i = temps.AddItem(name, folder, description, size, 0, -1);
        temps.SetSelectedAt(i, selected);
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> out;
        // Rows go through ItemOf to item indices, so the names reflect the current row order after
        // sorting, filtering or purges.
        for (std::size_t r = 0; r < view.RowCount(); ++r) out.emplace_back(temps.Name(view.ItemOf(r)));
        return out;
    }
};

using Names = std::vector<std::string>;

}  // namespace

// The group list drops descriptions that repeat an earlier one without regard to case and keeps
// the first spelling, so "TEMP FILES" and the second "Temp files" add nothing.
TEST(ResultsView, GroupsKeepFirstSpellingAndSkipCaseRepeats) {
    Fixture f;
    f.add("a", "/t/", "Temp files", 1);
    f.add("b", "/t/", "Backups", 2);
    f.add("c", "/t/", "TEMP FILES", 3);
    f.add("d", "/t/", "Temp files", 4);
    EXPECT_EQ(f.view.Groups(), (Names{"Temp files", "Backups"}));
}

TEST(ResultsView, GroupFilterIsExactAndCountsOnlyShownRows) {
    Fixture f;
    f.add("a", "/t/", "Temp files", 10, true);
    f.add("b", "/t/", "Backups", 20);
    f.add("c", "/t/", "TEMP FILES", 40);
    f.add("d", "/t/", "Temp files", 80);
    f.view.ShowAll();
    EXPECT_EQ(f.view.RowCount(), 4u);
    // 10 + 20 + 40 + 80 = 150 over all four shown rows.
    EXPECT_EQ(f.view.TotalSize(), 150u);
    EXPECT_TRUE(f.view.DeleteEnabled());

    f.view.SetGroup("Temp files");
    f.view.ApplyFilter();
    EXPECT_EQ(f.shownNames(), (Names{"a", "d"}));  // "TEMP FILES" is another group
    // Only a (10) and d (80) match the exact spelling: 90.
    EXPECT_EQ(f.view.TotalSize(), 90u);

    f.view.SetGroup("Backups");
    f.view.ApplyFilter();
    EXPECT_EQ(f.shownNames(), Names{"b"});
    // DeleteEnabled counts only checked rows that are shown; item a is still selected in the
    // store.
    EXPECT_FALSE(f.view.DeleteEnabled());  // the checked row is not shown
}

TEST(ResultsView, VanishedItemLeavesForGoodOnlyWhenFiltered) {
    Fixture f;
    f.add("a", "/t/", "G1", 1);
    f.add("b", "/t/", "G2", 2);
    f.add("sub/", "/t/", "G2", 3);
    f.add("c", "/t/", "G1", 4);
    f.gone = {"/t/a", "/t/sub/"};
    // Items listed in `gone` are still listed here.
    f.view.ShowAll();  // the first build after a scan does not test existence
    EXPECT_EQ(f.view.RowCount(), 4u);

    f.view.SetGroup("G2");
    // The return value is the number of items purged; only b and sub/ are tested, and sub/ is
    // gone, so the store drops from 4 to 3 while a, in G1, is left alone.
    EXPECT_EQ(f.view.ApplyFilter(), 1u);  // only candidates of the group are tested
    EXPECT_EQ(f.shownNames(), Names{"b"});
    EXPECT_EQ(f.temps.ItemCount(), 3u);

    f.view.SetGroup(std::nullopt);
    // Clearing the group makes every item a candidate, so a is tested now and purged: one more
    // removal.
    EXPECT_EQ(f.view.ApplyFilter(), 1u);
    EXPECT_EQ(f.shownNames(), (Names{"b", "c"}));
    f.gone.clear();  // coming back on disk does not bring it back to the list
    f.view.ApplyFilter();
    EXPECT_EQ(f.shownNames(), (Names{"b", "c"}));
}

TEST(ResultsView, RowsStayTiedToTheirItemsAfterPurgeInTheMiddle) {
    Fixture f;
    // Items f0 to f9 with sizes 0 to 9; odd numbers go to "Odd".
    for (int i = 0; i < 10; ++i) f.add("f" + std::to_string(i), "/t/", i % 2 ? "Odd" : "Even", i);
    f.gone = {"/t/f0", "/t/f3", "/t/f4"};
    f.view.SetGroup("Odd");
    f.view.ApplyFilter();
    // Of the missing paths only f3 is in the group, so it alone is purged, shifting the store
    // indices of f4 to f9 down by one.
    EXPECT_EQ(f.shownNames(), (Names{"f1", "f5", "f7", "f9"}));
    f.view.SetChecked(2, true);
    // Row 2 must still reach f7 by its new index, found here by name and folder instead of by a
    // fixed number.
    EXPECT_TRUE(f.temps.Selected(*f.temps.FindItem("f7", "/t/")));
    EXPECT_EQ(f.view.CheckedCount(), 1u);
}

TEST(ResultsView, SelectionMenusCopyEveryMarkToTheItems) {
    struct Case {
        const char* name;
        ResultsView::Mark mark;
        std::vector<bool> before, after;
    } cases[] = {
        // Select all with the first row already checked still checks the others.
        {"all", ResultsView::Mark::All, {true, false, false}, {true, true, true}},
        {"none", ResultsView::Mark::None, {true, false, true}, {false, false, false}},
        {"invert", ResultsView::Mark::Invert, {true, false, true}, {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (std::size_t i = 0; i < c.before.size(); ++i) f.add("f" + std::to_string(i), "/t/", "G", 1, c.before[i]);
        // Added fourth, so it is item 3; it is selected but outside the shown group.
        f.add("hidden", "/t/", "Other", 1, true);  // not shown: untouched
        f.view.SetGroup("G");
        f.view.ApplyFilter();
        std::vector<std::size_t> steps;
        f.view.MarkRows(c.mark, [&](std::size_t row) { steps.push_back(row); });
        // The callback is called once for each shown row in order, even for rows whose mark does
        // not change, such as row 0 under All.
        EXPECT_EQ(steps, (std::vector<std::size_t>{0, 1, 2}));
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(f.temps.Selected(i), c.after[i]) << i;
        EXPECT_TRUE(f.temps.Selected(3));
        std::size_t expected = 0;
        for (bool b : c.after) expected += b;
        // The hidden selected item is not counted, so CheckedCount covers shown rows only.
        EXPECT_EQ(f.view.CheckedCount(), expected);
        EXPECT_EQ(f.view.DeleteEnabled(), expected > 0);
    }
}

TEST(ResultsView, BusyPanelAboveFifteenHundredRows) {
    // 1500 rows is the largest count that does not need the panel.
    EXPECT_FALSE(ResultsView::NeedsBusyPanel(1500));
    EXPECT_TRUE(ResultsView::NeedsBusyPanel(1501));
}

TEST(ResultsView, CheckingARowSetsDeleteState) {
    Fixture f;
    f.add("a", "/t/", "G", 1);
    f.add("b", "/t/", "G", 1);
    f.view.ShowAll();
    EXPECT_FALSE(f.view.DeleteEnabled());
    f.view.SetChecked(1, true);
    // Checking an already checked row leaves the count at one.
    f.view.SetChecked(1, true);  // twice is still one mark
    EXPECT_EQ(f.view.CheckedCount(), 1u);
    EXPECT_TRUE(f.temps.Selected(1));
    f.view.SetChecked(1, false);
    EXPECT_FALSE(f.view.DeleteEnabled());
}

TEST(ResultsView, RemoveFromListHighlightsTheRowAtTheFirstRemovedPlace) {
    struct Case {
        std::vector<std::size_t> remove;
        Names left;
        std::optional<std::size_t> highlight;
    } cases[] = {
        {{1, 3}, {"a", "c", "e"}, 1},
        {{4}, {"a", "b", "c", "d"}, 3},  // the last row went: the new last row
        {{0, 1, 2, 3, 4}, {}, std::nullopt},
        {{2, 2}, {"a", "b", "d", "e"}, 2},
    };
    for (const auto& c : cases) {
        Fixture f;
        for (const char* n : {"a", "b", "c", "d", "e"}) f.add(n, "/t/", "G", 1);
        f.view.ShowAll();
        EXPECT_EQ(f.view.RemoveRows(c.remove), c.highlight);
        EXPECT_EQ(f.shownNames(), c.left);
        // The removed rows' items leave MyTemps as well.
        EXPECT_EQ(f.temps.ItemCount(), c.left.size());  // out of MyTemps, nothing on disk
    }
}

TEST(ResultsView, LocalExclusionSendsEachKindToItsList) {
    Fixture f;
    f.add("a.tmp", "/t/", "Temp", 1);
    f.add("cache/", "/t/", "Temporary folder", 1);
    f.add("void/", "/t/x/", "Empty folder", 0);
    f.view.ShowAll();
    // The third argument names the description that sends an item to the empty-folder list.
    ExclusionLines lines = f.view.LocalExclusion({0, 1, 2}, "Empty folder");
    EXPECT_EQ(lines.files, Names{"/t/a.tmp"});
    // A trailing slash marks a folder item; the slash is dropped in the exclusion line.
    EXPECT_EQ(lines.folders, Names{"/t/cache"});
    EXPECT_EQ(lines.emptyFolders, Names{"/t/x/void"});  // not the folder exclusion list
}

TEST(ResultsView, GlobalExclusionTakesTheFolderAnyCaseAndBelow) {
    Fixture f;
    f.add("a", "/home/u/Temp/", "G", 1);
    f.add("b", "/home/u/Temp/Sub/", "G", 1);
    f.add("c", "/home/u/temp/", "G", 1);
    f.add("d", "/home/u/Temporary/", "G", 1);
    f.add("e", "/home/u/Temp/", "G", 1);
    f.add("f", "/other/", "G", 1);
    f.view.ShowAll();
    // Rows 0 and 4 share one folder, so it is listed once.
    ResultsView::GlobalPlan plan = f.view.GlobalExclusion({0, 4});
    EXPECT_EQ(plan.folders, Names{"/home/u/Temp/"});  // once per folder
    // The plan takes every row whose folder is that folder or lies below it, with case ignored
    // (rows 1 and 2), but not /home/u/Temporary/, which shares only part of the name.
    EXPECT_EQ(plan.rows, (std::vector<std::size_t>{0, 1, 2, 4}));
    f.view.RemoveRows(plan.rows);
    EXPECT_EQ(f.shownNames(), (Names{"d", "f"}));
}

TEST(ResultsView, OneDirectionFlagForEveryColumn) {
    platform::FixedLocale locale;
    Fixture f;
    f.add("b", "/2/", "Y", 300);
    f.add("C", "/1/", "x", 100);
    f.add("a", "/3/", "Z", 200);
    f.view.ShowAll();
    // First click: descending, whatever the column.
    EXPECT_TRUE(f.view.SortByColumn(3, locale));
    EXPECT_EQ(f.shownNames(), (Names{"b", "a", "C"}));
    // Size then File: the second click sorts by name ascending, without regard to case.
    EXPECT_FALSE(f.view.SortByColumn(0, locale));
    EXPECT_EQ(f.shownNames(), (Names{"a", "b", "C"}));
    // Descending by folder: /3/, /2/, /1/.
    EXPECT_TRUE(f.view.SortByColumn(1, locale));
    EXPECT_EQ(f.shownNames(), (Names{"a", "b", "C"}));  // folders /3/, /2/, /1/
    EXPECT_FALSE(f.view.SortByColumn(2, locale));
    EXPECT_EQ(f.shownNames(), (Names{"C", "b", "a"}));  // x, Y, Z
    // The previous call returned false, and this one returns false again, so the flag is
    // unchanged.
    EXPECT_FALSE(f.view.SortByColumn(7, locale));         // no such column: nothing flips
}

TEST(ResultsView, SortKeepsTheGroupAndPurges) {
    platform::FixedLocale locale;
    Fixture f;
    f.add("a", "/t/", "G", 1);
    f.add("b", "/t/", "H", 2);
    f.add("c", "/t/", "G", 3);
    f.view.SetGroup("G");
    f.view.ApplyFilter();
    f.gone = {"/t/c"};
    // Sorting reapplies the group and purges like ApplyFilter: c is gone and removed from the
    // store, and b in H stays in the store.
    f.view.SortByColumn(3, locale);
    EXPECT_EQ(f.shownNames(), Names{"a"});
    EXPECT_EQ(f.temps.ItemCount(), 2u);
}

TEST(ResultsView, RealFilesVanishAndExist) {
    TempDir dir;
    WriteFile(dir / "keep.tmp", "x");
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // Appending an empty component gives a trailing separator, so names can be joined directly.
    const std::string base = (dir.path() / "").string();
    EXPECT_TRUE(EntryExists(base + "keep.tmp"));
    // A trailing slash on a folder path still finds the folder.
    EXPECT_TRUE(EntryExists(base + "folder/"));
    EXPECT_TRUE(EntryExists(base + "dangling"));  // a link counts, followed or not
    EXPECT_FALSE(EntryExists(base + "gone.tmp"));
}

TEST(ResultsView, AppendListLinesCreatesOrExtends) {
    TempDir dir;
    fs::path file = dir / "Config" / "uexclusions.ini";
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(AppendListLines(file, {"/a/b.tmp"}));
    // Each line is ended with CRLF, and the missing file is created.
    EXPECT_EQ(ReadFile(file), "/a/b.tmp\r\n");
    WriteFile(file, "/first\r\n/no-newline-at-end");
    EXPECT_TRUE(AppendListLines(file, {"/x", "/y"}));
    // When the existing text does not end with a newline, a CRLF is written before the new lines.
    EXPECT_EQ(ReadFile(file), "/first\r\n/no-newline-at-end\r\n/x\r\n/y\r\n");
    std::string error;
    // The parent folder is not created; the call fails and fills the error text.
    EXPECT_FALSE(AppendListLines(dir / "missing-folder" / "f.ini", {"/x"}, &error));
    EXPECT_FALSE(error.empty());
}
