/*
 * Tests UninstallScreen, the list state behind the uninstall screen. A fake ListSource supplies
 * five entries; LoadForScreen builds a load from the config plus the screen's current sort
 * direction and publisher choice, and Adopt installs it. Setters for publisher, search and the
 * update and hidden switches rebuild the visible rows, and HeaderClick re-sorts them. Checks,
 * hides and restores address rows by their index in the current view. Hidden marks are stored in
 * the hidden file inside the temporary folder, so they outlive a reload, while checks do not.
 */
#include <gtest/gtest.h>

#include "core/uninstall/uninstall_screen.h"
#include "platform/memory/fixed_locale.h"
#include "support/test_support.h"

namespace tidyrex::uninstall {
namespace {

// Entries as a source lists them (the screen's logic above the source seam).
class ListSource : public SoftwareSource {
public:
    std::vector<SourceEntry> entries;
    // Returned by value on each call, so entries added after a load show only on the next load.
    std::vector<SourceEntry> Entries() const override { return entries; }
    void add(const std::string& name, const std::string& publisher, const std::string& version, bool update = false) {
        SourceEntry e;
        // The key is built from the name, so keys stay unique as long as names do.
        e.KeyName = "key-" + name;
        e.DisplayName = name;
        e.Publisher = publisher;
        e.DisplayVersion = version;
        e.IsUpdate = update;
        entries.push_back(e);
    }
};

class ScreenTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so dir, locale and source already exist when
    // screen is built from config().
    ScreenTest() : screen(config()) {
        // Three publishers result: Acme (three entries, one of them the update), Beta Corp and
        // Zulu.
        source.add("Zed", "Acme", "10.0");
        source.add("alpha", "Beta Corp", "9.0");
        source.add("Mid", "Acme", "2.5");
        source.add("libpatch", "Acme", "1", true);
        source.add("Orphan", "Zulu", "1.1");
    }
    UninstallConfig config() { return UninstallConfig{&source, HiddenFileOf(dir.path()), &locale, {}}; }
    void load() {
        // The screen's own direction, publisher index and publisher count go into the load, so
        // that a reload can decide whether to keep the publisher choice.
        screen.Adopt(LoadForScreen(config(), screen.sortDescending(), screen.publisherIndex(), screen.publisherCount()));
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        // Visible rows only, in display order.
        for (std::size_t i = 0; i < screen.RowCount(); ++i) out.push_back(screen.Row(i).DisplayName);
        return out;
    }

    test::TempDir dir;
    platform::FixedLocale locale;
    ListSource source;
    UninstallScreen screen;
};

using Names = std::vector<std::string>;

TEST_F(ScreenTest, ShownSortedByNameWithTheAllPublishersEntryFirst) {
    load();
    // Sorting ignores case, so "alpha" comes before "Mid".
    EXPECT_EQ(rows(), (Names{"alpha", "Mid", "Orphan", "Zed"}));  // the update is not shown
    // Index 0 is "All Publishers"; 1 is Acme, 2 is Beta Corp and 3 is Zulu, the indices
    // SetPublisher takes.
    EXPECT_EQ(screen.publishers(), (Names{"All Publishers", "Acme", "Beta Corp", "Zulu"}));
    EXPECT_EQ(screen.StatusText(), "Total programs: 4");
    EXPECT_FALSE(screen.sortDescending());
}

TEST_F(ScreenTest, PublisherSearchAndSwitchesDecideTheRows) {
    load();
    struct Case {
        int publisher;
        const char* search;
        bool updates;
        Names expected;
    };
    // The cases run one after another on the same screen, so each sets all three switches.
    const Case cases[] = {
        {0, "", false, {"alpha", "Mid", "Orphan", "Zed"}},
        {0, "", true, {"alpha", "libpatch", "Mid", "Orphan", "Zed"}},
        {1, "", true, {"libpatch", "Mid", "Zed"}},
        {0, "ACME", false, {"Mid", "Zed"}},  // all publishers: the publisher text is searched too
        {1, "acme", false, {}},              // one publisher: only name and version
        {0, "9.0", false, {"alpha"}},
        {2, "", false, {"alpha"}},
        {0, "nothing", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.publisher) + " " + c.search);
        screen.SetShowUpdates(c.updates);
        screen.SetPublisher(c.publisher);
        screen.SetSearch(c.search);
        EXPECT_EQ(rows(), c.expected);
    }
    screen.SetSearch("");
    screen.SetPublisher(0);
    screen.SetShowUpdates(false);
    EXPECT_EQ(rows().size(), 4u);
}

TEST_F(ScreenTest, OneDirectionFlagIsSharedByAllColumns) {
    load();
    struct Click {
        int column;
        bool descending;
        Names expected;
    };
    // One flag serves every column, and each click flips it. Column 0 turns descending, then
    // ascending; clicking column 1 then flips it to descending rather than starting ascending, and
    // column 2 flips it back.
    const Click clicks[] = {
        {0, true, {"Zed", "Orphan", "Mid", "alpha"}},
        {0, false, {"alpha", "Mid", "Orphan", "Zed"}},
        {1, true, {"alpha", "Mid", "Zed", "Orphan"}},  // versions compared as text: 9.0 > 2.5 > 10.0 > 1.1
        {2, false, {"Zed", "Mid", "alpha", "Orphan"}},  // continues from the last direction
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(screen.HeaderClick(c.column), c.descending);
        // Zed and Mid share Acme, so under an ascending publisher sort only positions 2 (Beta
        // Corp) and 3 (Zulu) are fixed.
        if (c.column == 2) {
            // Equal publishers keep no particular order: check the groups.
            EXPECT_EQ(screen.Row(2).DisplayName, "alpha");
            EXPECT_EQ(screen.Row(3).DisplayName, "Orphan");
        } else {
            EXPECT_EQ(rows(), c.expected);
        }
    }
    // A reload sorts by name ascending again.
    screen.HeaderClick(0);
    load();
    EXPECT_FALSE(screen.sortDescending());
    EXPECT_EQ(rows(), (Names{"alpha", "Mid", "Orphan", "Zed"}));
}

TEST_F(ScreenTest, ChecksSurviveRebuildsButNotAReload) {
    load();
    // Indices refer to the current view: 1 is Mid in alpha, Mid, Orphan, Zed.
    screen.SetChecked(1, true);  // Mid
    screen.SetPublisher(2);      // Beta Corp: Mid is filtered out
    EXPECT_FALSE(screen.AnyChecked());
    // CheckAll touches only visible rows, so Mid keeps its check while filtered out.
    screen.CheckAll(true);       // alpha only
    screen.SetPublisher(0);
    std::vector<std::string> checked;
    for (std::size_t i = 0; i < screen.RowCount(); ++i)
        if (screen.Row(i).Checked) checked.push_back(screen.Row(i).DisplayName);
    EXPECT_EQ(checked, (Names{"alpha", "Mid"}));
    // 3 is the selected row, Zed, but once any row is checked the selection is ignored.
    EXPECT_EQ(screen.UninstallEntries(3).size(), 2u);  // checked rows win over the selection
    EXPECT_EQ(screen.UninstallEntries(3)[0].DisplayName, "alpha");
    screen.SetSearch("mid");
    screen.CheckAll(false);  // only the row in view loses its mark
    screen.SetSearch("");
    EXPECT_TRUE(screen.Row(0).Checked);
    EXPECT_FALSE(screen.Row(1).Checked);
    load();
    EXPECT_FALSE(screen.AnyChecked());
}

TEST_F(ScreenTest, ActionStatesAndTheEntriesAnUninstallTakes) {
    load();
    // With nothing checked, the state follows whether a row is selected.
    EXPECT_EQ(screen.Actions(false), ActionState::Disable);
    EXPECT_EQ(screen.Actions(true), ActionState::Enable);
    EXPECT_TRUE(screen.UninstallEntries(std::nullopt).empty());
    ASSERT_EQ(screen.UninstallEntries(2).size(), 1u);
    EXPECT_EQ(screen.UninstallEntries(2)[0].DisplayName, "Orphan");
    screen.SetChecked(0, true);
    EXPECT_EQ(screen.Actions(false), ActionState::Enable);
    screen.SetSearch("nothing matches");
    // Keep appears only with no selection and an empty view; with a selection the result is still
    // Enable.
    EXPECT_EQ(screen.Actions(false), ActionState::Keep);  // an empty view leaves them as they are
    EXPECT_EQ(screen.Actions(true), ActionState::Enable);
}

TEST_F(ScreenTest, HiddenRowsGoOrStayWithTheirIconAndComeBack) {
    load();
    ASSERT_TRUE(screen.Hide(std::size_t{2}));  // Orphan, selected
    EXPECT_EQ(rows(), (Names{"alpha", "Mid", "Zed"}));
    screen.SetShowHidden(true);
    ASSERT_EQ(rows(), (Names{"alpha", "Mid", "Orphan", "Zed"}));
    // In this test the icons are 0 for plain, 1 for hidden, 2 for an update and 3 for a hidden
    // update.
    EXPECT_EQ(IconOf(screen.Row(2)), 1);
    screen.SetShowUpdates(true);
    ASSERT_EQ(screen.Row(1).DisplayName, "libpatch");
    EXPECT_EQ(IconOf(screen.Row(1)), 2);
    screen.SetChecked(1, true);
    // With a row checked, Hide acts on the checked row and ignores index 0 (alpha); hiding also
    // clears the check.
    ASSERT_TRUE(screen.Hide(std::size_t{0}));  // the checked row, not the selected one
    EXPECT_EQ(IconOf(screen.Row(1)), 3);
    EXPECT_FALSE(screen.Row(1).Checked);
    EXPECT_EQ(IconOf(screen.Row(0)), 0);
    // A reload keeps them hidden; restoring brings them back for good.
    load();
    // The show switches survive the load, so the rows are alpha, libpatch, Mid, Orphan, Zed, and
    // row 3 is Orphan.
    EXPECT_TRUE(screen.Row(3).IsHidden);
    ASSERT_TRUE(screen.Restore(std::size_t{3}));
    load();
    EXPECT_FALSE(screen.Row(3).IsHidden);
}

TEST_F(ScreenTest, RefreshKeepsThePublisherOnlyWhileThePublishersStayTheSame) {
    load();
    screen.SetPublisher(3);  // Zulu
    load();
    // The publisher list is unchanged, so index 3 still means Zulu and the filter stays.
    EXPECT_EQ(screen.publisherIndex(), 3);
    EXPECT_EQ(rows(), (Names{"Orphan"}));
    // A new publisher changes the list, so index 3 is dropped for 0, and all five non-update rows
    // show: the four plus New.
    source.add("New", "Newcomer", "1");
    load();
    EXPECT_EQ(screen.publisherIndex(), 0);
    EXPECT_EQ(rows().size(), 5u);
}

}  // namespace
}  // namespace tidyrex::uninstall
