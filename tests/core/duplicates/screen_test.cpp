// The result list's menu rules, double click and Delete key, and the group editor's steps.

#include <gtest/gtest.h>

#include "core/duplicates/dup_screen.h"
#include "core/duplicates/file_groups.h"
#include "support/test_support.h"

namespace tidyrex::duplicates {
namespace {

using I = ListMenuItem;

TDFL Rec(std::string path, std::uint64_t size) {
    TDFL t;
    t.FullName = std::move(path);
    t.Size = size;
    return t;
}

// Rows: G1, /a/x, /b/x, G2, /a/y (gone), /b/y.
DupResults Sample() {
    DupResults r;
    ExistsFn all = [](const std::string&) { return true; };
    r.Build({Rec("/a/x", 1), Rec("/b/x", 1), Rec("/a/y", 2), Rec("/b/y", 2)}, SearchMode::UserSettings,
            DetectCriteria{.fileName = true, .fileSize = true}, nullptr, all);
    r.MarkMissing([](const std::string& p) { return p != "/a/y"; });
    return r;
}

std::string Shown(const ListMenuState& m) {
    // The names are matched to m.items by position, so this table must follow the item order. "|"
    // marks the separators.
    static const char* names[] = {"Execute", "OpenFolder", "Remove", "RemoveFromList", "AddIgnore", "|",
                                  "Auto",    "Select",     "Unselect", "SelectGroup", "UnselectGroup",
                                  "RemoveGroup", "Regroup", "|", "FileInfo"};
    std::string s;
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        if (!m.items[i].visible) continue;
        s += names[i];
        // Each visible item appears as its name plus "+" when enabled or "-" when disabled.
        s += m.items[i].enabled ? "+ " : "- ";
    }
    return s;
}

TEST(ListMenu, VisibilityAndEnabledStatePerSelectedRow) {
    struct Case {
        const char* what;
        std::optional<std::size_t> row;
        bool checkSomething;
        std::size_t checkRow;
        std::string shown;
        I defaultItem;
    };
    // With no row, the general items show disabled, but AddIgnore is enabled as soon as anything
    // is checked. A header shows only its three group items, with SelectGroup or UnselectGroup
    // enabled by the header's mark. A missing file shows only Regroup, and row 99 counts as no
    // row.
    const Case cases[] = {
        {"nothing selected, nothing checked", std::nullopt, false, 0,
         "Execute- OpenFolder- Remove- RemoveFromList- AddIgnore- |- Auto- Select- Unselect- |- FileInfo- ",
         I::Execute},
        {"nothing selected, a row checked: only the exclusions", std::nullopt, true, 1,
         "Execute- OpenFolder- Remove- RemoveFromList- AddIgnore+ |- Auto- Select- Unselect- |- FileInfo- ",
         I::Execute},
        {"an unchecked header: its group items", 0, false, 0, "SelectGroup+ UnselectGroup- RemoveGroup+ ",
         I::SelectGroup},
        {"a checked header", 0, true, 0, "SelectGroup- UnselectGroup+ RemoveGroup+ ", I::SelectGroup},
        {"an unchecked file", 2, false, 0,
         "Execute+ OpenFolder+ Remove+ RemoveFromList+ AddIgnore+ |+ Auto+ Select+ Unselect- |+ FileInfo+ ",
         I::Execute},
        {"a checked file", 2, true, 2,
         "Execute+ OpenFolder+ Remove+ RemoveFromList+ AddIgnore+ |+ Auto+ Select- Unselect+ |+ FileInfo+ ",
         I::Execute},
        {"a missing file: only Regroup", 4, false, 0, "Regroup+ ", I::RegroupList},
        {"a row past the end counts as none", 99, false, 0,
         "Execute- OpenFolder- Remove- RemoveFromList- AddIgnore- |- Auto- Select- Unselect- |- FileInfo- ",
         I::Execute},
    };
    for (const auto& c : cases) {
        DupResults r = Sample();
        if (c.checkSomething) r.SetChecked(c.checkRow, true);
        ListMenuState m = ListMenuFor(r, c.row);
        EXPECT_EQ(Shown(m), c.shown) << c.what;
        EXPECT_EQ(m.defaultItem, c.defaultItem) << c.what;
    }
}

TEST(ListMenu, DoubleClickAndDeleteKeyPerRowKind) {
    DupResults r = Sample();
    struct Case {
        std::optional<std::size_t> row;
        RowAction doubleClick, deleteKey;
    };
    // A double click runs a file, regroups on a missing file and does nothing on a header. Delete
    // removes the whole group on a header and one row on any file, missing or not. Row 6 is past
    // the last row, 5, so both actions do nothing.
    const Case cases[] = {
        {std::nullopt, RowAction::Nothing, RowAction::Nothing},
        {0, RowAction::Nothing, RowAction::RemoveGroupFromList},
        {1, RowAction::Execute, RowAction::RemoveFromList},
        {4, RowAction::Regroup, RowAction::RemoveFromList},
        {6, RowAction::Nothing, RowAction::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoubleClickAction(r, c.row), c.doubleClick) << (c.row ? *c.row : -1);
        EXPECT_EQ(DeleteKeyAction(r, c.row), c.deleteKey) << (c.row ? *c.row : -1);
    }
    // MP3 results have 10 columns; the other two modes have 7.
    EXPECT_EQ(ResultColumnCount(SearchMode::MP3Files), 10);
    EXPECT_EQ(ResultColumnCount(SearchMode::FileGroups), 7);
    EXPECT_EQ(ResultColumnCount(SearchMode::UserSettings), 7);
}

// NewGroup takes the smallest positive n not used by an id of the form "New Group ID #n". After #2
// is erased, the next new group reuses 2.
TEST(GroupEditor, NewGroupsTakeTheSmallestFreeNumber) {
    std::vector<FileGroup> groups{{"office", "MS Office", "*.doc;"}};
    for (int i = 0; i < 3; ++i) groups.push_back(NewGroup(groups));
    EXPECT_EQ(groups[1].id, "New Group ID #1");
    EXPECT_EQ(groups[2].id, "New Group ID #2");
    EXPECT_EQ(groups[3].name, "New Group #3");
    EXPECT_EQ(groups[3].wildcards, "*.*;");
    groups.erase(groups.begin() + 2);
    EXPECT_EQ(NewGroup(groups).id, "New Group ID #2");
    // Only the exact form counts.
    EXPECT_EQ(NextNewGroupNumber({{"New Group ID #01", "", ""}, {"new group id #1", "", ""}}), 1);
}

TEST(GroupEditor, ApplyTerminatesTheWildcards) {
    const std::pair<std::string, std::string> cases[] = {
        {"*.a;*.b", "*.a;*.b;"}, {"*.a;", "*.a;"}, {"", ""}, {";", ";"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(TerminatedWildcards(in), out) << in;
}

TEST(GroupEditor, SavedFileReadsBackAndRepeatedIdsMerge) {
    test::TempDir dir;
    // Two groups share the id "b".
    std::vector<FileGroup> groups{{"b", "Second", "*.txt;"}, {"a", "First", "*.doc;*.xls;"}, {"b", "Later", "*.md;"}};
    ASSERT_TRUE(SaveFileGroups(dir.path() / "fgroups.ini", groups));
    auto back = LoadFileGroups(dir.path() / "fgroups.ini");
    // The repeated id merges into a single group at the first "b"'s place, taking the later name
    // and wildcards. "a" keeps second place.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].id, "b");
    EXPECT_EQ(back[0].name, "Later");
    EXPECT_EQ(back[0].wildcards, "*.md;");
    EXPECT_EQ(back[1].name, "First");
    EXPECT_EQ(back[1].wildcards, "*.doc;*.xls;");
}

}  // namespace
}  // namespace tidyrex::duplicates
