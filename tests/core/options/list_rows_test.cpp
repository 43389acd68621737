// The refusals of the list-entry dialogs, the rows they add, removal, sorting and
// the check commands.

#include <gtest/gtest.h>

#include "core/options/list_rows.h"

namespace tidyrex::options {
namespace {

// Builds a list row. Unless told otherwise it comes from "sweeprx.ini" and is checked, so tests
// only spell out what they vary.
ListEntry Row(std::vector<std::string> fields, std::string origin = "sweeprx.ini", bool active = true) {
    ListEntry e;
    e.fields = std::move(fields);
    e.origin = std::move(origin);
    e.active = active;
    return e;
}

// Two masks from two origins, so the repeat check is shown to look across both files.
const std::vector<ListEntry> kMasks = {Row({"*.tmp", "Temporary files"}), Row({"*.bak", "Backups"}, "usweeprx.ini")};

// Either field empty gives Empty. A repeat is found whichever file the row came from, but the
// comparison keeps case, so "*.TMP" is accepted next to "*.tmp".
TEST(EntryRefusals, MaskDialog) {
    struct Case {
        const char* mask;
        const char* description;
        MaskRefusal expected;
    };
    for (const Case& c : {Case{"", "Something", MaskRefusal::Empty}, Case{"*.log", "", MaskRefusal::Empty},
                          Case{"*.tmp", "Again", MaskRefusal::Present}, Case{"*.bak", "Again", MaskRefusal::Present},
                          Case{"*.TMP", "Case differs", MaskRefusal::None},
                          Case{"*.log", "Logs", MaskRefusal::None}}) {
        SCOPED_TRACE(std::string(c.mask) + "|" + c.description);
        EXPECT_EQ(CheckNewMask(kMasks, c.mask, c.description), c.expected);
    }
    // A new mask row is written to "usweeprx.ini" and starts checked.
    ListEntry added = NewMaskRow("*.log", "Logs");
    EXPECT_EQ(added.fields, (std::vector<std::string>{"*.log", "Logs"}));
    EXPECT_EQ(added.origin, "usweeprx.ini");
    EXPECT_TRUE(added.active);
}

// The repeat check compares the exact text: a different letter case, or a missing trailing slash,
// is a new entry.
TEST(EntryRefusals, ExclusionDialog) {
    const std::vector<ListEntry> list = {Row({"/home/u/keep/"}, "fexclusions.ini")};
    struct Case {
        const char* text;
        ExclusionRefusal expected;
    };
    for (const Case& c : {Case{"", ExclusionRefusal::Empty}, Case{"/home/u/keep/", ExclusionRefusal::Present},
                          Case{"/home/u/Keep/", ExclusionRefusal::None}, Case{"/home/u/keep", ExclusionRefusal::None}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckNewExclusion(list, c.text), c.expected);
    }
    struct ModeCase {
        ExclusionMode mode;
        ListKind list;
        const char* origin;
    };
    // Each mode maps to one list and back again, and new rows of each mode go to their own file.
    for (const ModeCase& m : {ModeCase{ExclusionMode::File, ListKind::FileExclusions, "uexclusions.ini"},
                              ModeCase{ExclusionMode::Folder, ListKind::FolderExclusions, "ufexclusions.ini"},
                              ModeCase{ExclusionMode::EmptyFolder, ListKind::EmptyExclusions, "uempty.ini"},
                              ModeCase{ExclusionMode::Dupes, ListKind::DupeExclusions, "udupes_ex.ini"}}) {
        EXPECT_EQ(ListOf(m.mode), m.list);
        EXPECT_EQ(ExclusionModeOf(m.list), m.mode);
        EXPECT_EQ(NewExclusionRow(m.mode, "x").origin, m.origin);
    }
}

// Editing only refuses an empty field. Unlike adding, it never checks for repeats.
TEST(EntryRefusals, ChangeDialogOnlyRefusesAnEmptyField) {
    EXPECT_FALSE(ChangeAccepted(""));
    EXPECT_TRUE(ChangeAccepted("*.tmp"));  // a repeat is not checked
}

// The repeat check keeps case here too. In NewTempFolderRow the second argument becomes the "1" or
// "0" field and the third sets the check mark: (true, false) gives "1" and unchecked, and (false,
// true) gives "0".
TEST(EntryRefusals, TemporaryFolderDialog) {
    const std::vector<ListEntry> list = {Row({"/tmp/", "0"}, "tmpfldrs.ini")};
    EXPECT_EQ(CheckNewTempFolder(list, ""), TempFolderRefusal::Empty);
    EXPECT_EQ(CheckNewTempFolder(list, "/tmp/"), TempFolderRefusal::Exists);
    EXPECT_EQ(CheckNewTempFolder(list, "/TMP/"), TempFolderRefusal::None);
    ListEntry added = NewTempFolderRow("/var/tmp/", true, false);
    EXPECT_EQ(added.fields, (std::vector<std::string>{"/var/tmp/", "1"}));
    EXPECT_EQ(added.origin, "utmpfldrs.ini");
    EXPECT_FALSE(added.active);
    EXPECT_EQ(NewTempFolderRow("/a/", false, true).fields[1], "0");
}

// Only digits are allowed, up to 1095. An empty field passes while the user types. A digit string
// too long for an integer is OverLimit, not a parse failure. A minus sign or a leading space is an
// illegal symbol.
TEST(EntryRefusals, DaysFieldWhileTyping) {
    struct Case {
        const char* text;
        DaysRefusal expected;
    };
    for (const Case& c : {Case{"0", DaysRefusal::None}, Case{"1095", DaysRefusal::None}, Case{"", DaysRefusal::None},
                          Case{"1096", DaysRefusal::OverLimit}, Case{"99999999999999", DaysRefusal::OverLimit},
                          Case{"12a", DaysRefusal::IllegalSymbol}, Case{"-1", DaysRefusal::IllegalSymbol},
                          Case{" 5", DaysRefusal::IllegalSymbol}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckDaysWhileTyping(c.text), c.expected);
    }
}

// A null list means an edit, so the repeat check is skipped. Unlike the typing check, empty days
// are refused here as DaysLimit. A repeat needs both the folder and the mask to match.
TEST(EntryRefusals, CustomFolderDialog) {
    const std::vector<ListEntry> list = {Row({"/tmp/", "*", "Temporary", "7"}, "customfldrs.ini")};
    struct Case {
        const char* name;
        bool newRow;
        const char* folder;
        const char* mask;
        const char* days;
        CustomRefusal expected;
    };
    for (const Case& c : {
             Case{"no folder", true, "", "*", "1", CustomRefusal::FolderOrMaskEmpty},
             Case{"no mask", true, "/x/", "", "1", CustomRefusal::FolderOrMaskEmpty},
             Case{"days over", true, "/x/", "*", "1096", CustomRefusal::DaysLimit},
             Case{"days empty", true, "/x/", "*", "", CustomRefusal::DaysLimit},
             Case{"days 1095", true, "/x/", "*", "1095", CustomRefusal::None},
             Case{"same folder and mask", true, "/tmp/", "*", "3", CustomRefusal::Exists},
             Case{"same folder other mask", true, "/tmp/", "*.log", "3", CustomRefusal::None},
             Case{"edit is not checked for repeats", false, "/tmp/", "*", "3", CustomRefusal::None},
         }) {
        SCOPED_TRACE(c.name);
        // The list pointer is what turns the repeat check on or off.
        EXPECT_EQ(CheckCustomFolder(c.newRow ? &list : nullptr, c.folder, c.mask, c.days), c.expected);
    }
    // The fields keep the order folder, mask, description, days. The last argument sets the check
    // mark. The row goes to "customfldrs.ini" with no "u" prefix, unlike the other dialogs.
    ListEntry added = NewCustomRow("/x/", "*", "X", "3", false);
    EXPECT_EQ(added.fields, (std::vector<std::string>{"/x/", "*", "X", "3"}));
    EXPECT_EQ(added.origin, "customfldrs.ini");
    EXPECT_FALSE(added.active);
}

// Arguments are the row count before removal and the removed index. Removing the only row leaves
// no selection. Removing the last selects the new last, so (3, 2) gives 1. Otherwise the same
// index is kept, which now holds the next row.
TEST(ListRows, SelectionAfterRemoval) {
    EXPECT_EQ(SelectionAfterRemoval(1, 0), std::nullopt);  // the only row
    EXPECT_EQ(SelectionAfterRemoval(3, 2), 1u);            // the last row: the new last
    EXPECT_EQ(SelectionAfterRemoval(3, 0), 0u);            // the row that moved up
    EXPECT_EQ(SelectionAfterRemoval(3, 1), 1u);
}

// Only A to Z are folded. The order of equal keys is kept, so "A" (row 2) stays ahead of "a" (row
// 3).
TEST(ListRows, SortIgnoresTheCaseOfAToZAndKeepsTies) {
    std::vector<ListEntry> rows = {Row({"b", "1"}), Row({"A", "2"}), Row({"a", "3"}), Row({"_", "4"}),
                                   Row({"\xc3\xa9", "5"})};
    SortRows(rows, [](const ListEntry& e) { return e.fields[0]; });
    std::vector<std::string> order;
    for (const auto& r : rows) order.push_back(r.fields[1]);
    // "_" (0x5f) sorts before letters once they are folded to lower case; bytes above
    // ASCII come last.
    EXPECT_EQ(order, (std::vector<std::string>{"4", "2", "3", "1", "5"}));
    // After folding, "abc" is below "abd", so it is less. "ABC" and "abc" are equal, so neither is
    // less.
    EXPECT_TRUE(LessNoCaseAZ("abc", "ABD"));
    EXPECT_FALSE(LessNoCaseAZ("ABC", "abc"));
}

// Setting every mark keeps the row count and the fields and changes only the active flag.
TEST(ListRows, CheckAllAndRemoveAllOnlyChangeMarks) {
    std::vector<ListEntry> rows = kMasks;
    SetAllActive(rows, false);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) EXPECT_FALSE(r.active);
    SetAllActive(rows, true);
    for (const auto& r : rows) EXPECT_TRUE(r.active);
    // The status line joins the label and the count with ": ".
    EXPECT_EQ(StatusLine("Total records", 2), "Total records: 2");
}

}  // namespace
}  // namespace tidyrex::options
