/*
 * Tests UninstallInventory over registry uninstall keys held in a MemoryRegistry. The fixture
 * fills keys through add, LoadInventory reads them through RegistrySource into MyUninstall, and
 * BuildView filters those records into ViewRows by publisher, hidden state, updates and search
 * text. Check marks live on the MyUninstall records, so they survive rebuilding the view but not a
 * reload. HideRows and RestoreRows edit the hidden list file named by HiddenFileOf, and must fail
 * without touching it when it cannot be read or written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/uninstall/inventory.h"
#include "core/uninstall/registry_source.h"
#include "platform/memory/fixed_locale.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex::uninstall {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegValue;

class InventoryTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir, reg and locale exist before source and inv
    // take them; moving source or inv above them would hand inv unbuilt objects.
    InventoryTest() : source(reg), inv(UninstallConfig{&source, HiddenFileOf(dir.path()), &locale, {}}) {}

    // A sub-key of the Uninstall key with string values (an empty text leaves the value out).
    void add(const std::string& key, const std::string& name, const std::string& publisher = "",
             const std::string& version = "", const std::string& releaseType = "") {
        // Every key sits directly below kUninstallKey under LocalMachine, and each gets an
        // UninstallString even when its other values are left out.
        std::string k = std::string(kUninstallKey) + "\\" + key;
        reg.createKey(RegRoot::LocalMachine, k);
        if (!name.empty()) reg.writeValue(RegRoot::LocalMachine, k, "DisplayName", RegValue::String(name));
        if (!publisher.empty()) reg.writeValue(RegRoot::LocalMachine, k, "Publisher", RegValue::String(publisher));
        if (!version.empty()) reg.writeValue(RegRoot::LocalMachine, k, "DisplayVersion", RegValue::String(version));
        if (!releaseType.empty())
            reg.writeValue(RegRoot::LocalMachine, k, "ReleaseType", RegValue::String(releaseType));
        reg.writeValue(RegRoot::LocalMachine, k, "UninstallString", RegValue::String("\"C:\\un " + key + ".exe\""));
    }

    std::vector<std::string> names(const std::vector<TMyUninstallList>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.DisplayName);
        return out;
    }

    // The arguments are publisher index, publisher text, show hidden, show updates and search
    // text; this call shows every record.
    void viewAll() { inv.BuildView(0, "", true, true, ""); }

    test::TempDir dir;
    platform::MemoryRegistry reg;
    platform::FixedLocale locale;
    RegistrySource source;
    UninstallInventory inv;
};

TEST_F(InventoryTest, LoadKeepsTheFirstOfADisplayNameAndNeedsOne) {
    add("k1", "Same", "P1", "1");
    add("k2", "Same", "P2", "2");
    add("k3", "", "P3");  // no DisplayName, though it has an UninstallString
    add("k4", "Other");
    std::string k5 = std::string(kUninstallKey) + "\\k5";
    reg.writeValue(RegRoot::LocalMachine, k5, "DisplayName", RegValue::String("Numbers"));
    reg.writeValue(RegRoot::LocalMachine, k5, "DisplayVersion", RegValue::Dword(5));
    reg.writeValue(RegRoot::LocalMachine, k5, "Publisher", RegValue::String(""));
    std::string k6 = std::string(kUninstallKey) + "\\k6";
    reg.writeValue(RegRoot::LocalMachine, k6, "DisplayName", RegValue::String("Binary"));
    reg.writeValue(RegRoot::LocalMachine, k6, "DisplayVersion", RegValue::Binary({1, 2}));

    inv.LoadInventory();
    // k2 repeats k1's DisplayName and is dropped, k3 has no DisplayName and is dropped; k5 and k6
    // stay though they have no UninstallString.
    ASSERT_EQ(names(inv.MyUninstall), (std::vector<std::string>{"Same", "Other", "Numbers", "Binary"}));
    EXPECT_EQ(inv.MyUninstall[0].KeyName, "k1");
    EXPECT_EQ(inv.MyUninstall[0].Publisher, "P1");
    // A missing Publisher becomes Unknown, while a present but empty one stays empty.
    EXPECT_EQ(inv.MyUninstall[1].Publisher, "Unknown");
    EXPECT_EQ(inv.MyUninstall[2].Publisher, "");  // an empty value stays empty
    // A DWORD version is written out as decimal text; a binary one gives no version.
    EXPECT_EQ(inv.MyUninstall[2].DisplayVersion, "5");
    EXPECT_EQ(inv.MyUninstall[3].DisplayVersion, "");
    EXPECT_EQ(inv.MyUninstall[0].UninstallString, "\"C:\\un k1.exe\"");
    // Registry entries are run as a command line and their key may be removed, unlike the dpkg
    // entries.
    EXPECT_TRUE(inv.MyUninstall[0].RunAsCommandLine);
    EXPECT_TRUE(inv.MyUninstall[0].KeyRemovable);
}

TEST_F(InventoryTest, UpdateDetection) {
    struct Case {
        std::string name, releaseType;
        bool update;
    };
    // ReleaseType matches without case but must be a whole known kind, so Update Rollup is not
    // one; in names only an uppercase KB or SP in brackets, or " - KB", marks an update.
    const Case cases[] = {
        {"A", "Security Update", true}, {"B", "sEcUrItY uPdAtE", true}, {"C", "Update Rollup", false},
        {"D", "Hotfix", true},          {"E", "update", true},          {"Foo (kb123456)", "", false},
        {"Foo - KB123456", "", true},   {"Bar (SP2)", "", true},        {"Baz (KB1)", "", true},
        {"Plain", "", false},
    };
    int i = 0;
    for (const auto& c : cases) add("key" + std::to_string(i++), c.name, "", "", c.releaseType);
    inv.LoadInventory();
    ASSERT_EQ(inv.MyUninstall.size(), std::size(cases));
    for (size_t j = 0; j < std::size(cases); ++j)
        EXPECT_EQ(inv.MyUninstall[j].IsUpdate, cases[j].update) << cases[j].name;
    // A key name that is not in the registry is not an update.
    EXPECT_FALSE(source.IsUpdateEntry("no such key"));
}

TEST_F(InventoryTest, SortIsByTextWithoutCase) {
    add("a", "beta", "Zed", "9.0");
    add("b", "Alpha", "acme", "10.0");
    add("c", "gamma", "ACME", "1.5");
    inv.LoadInventory();
    inv.SortInventory(SortKey::Name, false);
    EXPECT_EQ(names(inv.MyUninstall), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    inv.SortInventory(SortKey::Name, true);
    EXPECT_EQ(names(inv.MyUninstall), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
    // Versions compare as text without case, not as numbers.
    inv.SortInventory(SortKey::Version, false);  // "10.0" < "1.5"? no: '0' > '.', so 1.5, 10.0, 9.0
    EXPECT_EQ(names(inv.MyUninstall), (std::vector<std::string>{"gamma", "Alpha", "beta"}));

    // ACME and acme: the first met stands for both; selecting it shows only that spelling.
    auto publishers = inv.BuildPublisherList();
    ASSERT_EQ(publishers.size(), 3u);
    // Index 0 is always All Publishers; the rest hold each publisher once, compared without case.
    EXPECT_EQ(publishers[0], "All Publishers");
    EXPECT_EQ(publishers[2], "Zed");
    // Index 1 with its text selects only rows whose Publisher has exactly that spelling, so just
    // one of the two Acme rows is shown.
    inv.BuildView(1, publishers[1], false, false, "");
    EXPECT_EQ(inv.ViewRows.size(), 1u);
    EXPECT_EQ(inv.ViewRows[0].Publisher, publishers[1]);
}

TEST_F(InventoryTest, ViewFiltersAndSearch) {
    add("a", "Editor", "Acme", "1.0");
    add("b", "Player", "Acme", "2.0");
    add("c", "Patch (KB1)", "Acme", "1");
    add("d", "Viewer", "Other", "3.0");
    inv.LoadInventory();
    inv.BuildView(0, "", false, false, "");
    // By default updates are left out, so Patch (KB1) is missing.
    EXPECT_EQ(names(inv.ViewRows), (std::vector<std::string>{"Editor", "Player", "Viewer"}));
    inv.BuildView(0, "", false, true, "");
    EXPECT_EQ(inv.ViewRows.size(), 4u);
    // With all publishers the search also looks at the publisher, so both Acme rows match and
    // Viewer does not.
    inv.BuildView(0, "", false, false, "ACME");  // publisher text counts with all publishers
    EXPECT_EQ(names(inv.ViewRows), (std::vector<std::string>{"Editor", "Player"}));
    inv.BuildView(1, "Acme", false, false, "acme");  // but not with one publisher
    EXPECT_TRUE(inv.ViewRows.empty());
    // The search looks at the version too: 2.0 finds Player.
    inv.BuildView(1, "Acme", false, false, "2.0");
    EXPECT_EQ(names(inv.ViewRows), (std::vector<std::string>{"Player"}));
    inv.BuildView(0, "", false, false, "");
    EXPECT_EQ(inv.ViewRows.size(), 3u);
}

TEST_F(InventoryTest, EmptyInventory) {
    inv.LoadInventory();
    EXPECT_EQ(inv.BuildPublisherList(), (std::vector<std::string>{"All Publishers"}));
    viewAll();
    EXPECT_TRUE(inv.ViewRows.empty());
    // A null source and null locale are allowed and just give an empty inventory.
    UninstallInventory noSource(UninstallConfig{nullptr, HiddenFileOf(dir.path()), nullptr, {}});
    noSource.LoadInventory();
    EXPECT_TRUE(noSource.MyUninstall.empty());
}

TEST_F(InventoryTest, HideAndRestore) {
    add("KeyA", "A");
    add("KeyB", "B");
    // Hidden names match key names without case.
    test::WriteFile(HiddenFileOf(dir.path()), "keyb\r\n");  // other letter case still hides
    inv.LoadInventory();
    EXPECT_FALSE(inv.MyUninstall[0].IsHidden);
    EXPECT_TRUE(inv.MyUninstall[1].IsHidden);

    // Hiding the selected row twice writes its name twice; one restore removes one.
    inv.BuildView(0, "", false, false, "");
    ASSERT_EQ(names(inv.ViewRows), (std::vector<std::string>{"A"}));
    // The view is not rebuilt between the two calls, so row 0 is still A and both calls append it.
    ASSERT_TRUE(inv.HideRows(0));
    ASSERT_TRUE(inv.HideRows(0));
    // Existing lines keep their spelling and line end; new names are appended as the key is
    // spelled, ending in CRLF.
    EXPECT_EQ(test::ReadFile(HiddenFileOf(dir.path())), "keyb\r\nKeyA\r\nKeyA\r\n");
    // One restore drops one KeyA line, so the reload still finds the other and A stays hidden.
    ASSERT_TRUE(inv.RestoreRows(0));
    inv.LoadInventory();
    EXPECT_TRUE(inv.MyUninstall[0].IsHidden);

    // Checked rows: all of them, and they lose their marks.
    viewAll();
    inv.SetRowChecked(0, true);
    inv.SetRowChecked(1, true);
    // RecordOf maps a view row back to its MyUninstall record, where the check mark is stored.
    EXPECT_TRUE(inv.RecordOf(inv.ViewRows[1])->Checked);
    // With no selection the checked rows are the ones acted on.
    ASSERT_TRUE(inv.RestoreRows(std::nullopt));
    for (const auto& r : inv.MyUninstall) {
        EXPECT_FALSE(r.IsHidden);
        EXPECT_FALSE(r.Checked);
    }
    EXPECT_FALSE(fs::exists(HiddenFileOf(dir.path())));  // the last restore deletes the file

    // Hiding with Show hidden on keeps the row in view, marked hidden.
    viewAll();
    // Row 1 is B; HideRows marks the record at once, so the next view shows it hidden without a
    // reload.
    ASSERT_TRUE(inv.HideRows(1));
    viewAll();
    EXPECT_TRUE(inv.ViewRows[1].IsHidden);
    // Having nothing to act on is not a failure: the call returns true and the file keeps only
    // KeyB.
    EXPECT_TRUE(inv.HideRows(std::nullopt));  // nothing selected or checked: nothing changes
    EXPECT_EQ(test::ReadFile(HiddenFileOf(dir.path())), "KeyB\r\n");
}

TEST_F(InventoryTest, AHiddenListThatCannotBeWrittenIsReported) {
    add("a", "A");
    // A file named Config where the hidden list's folder would go makes the save fail.
    test::WriteFile(dir / "Config", "a file where the folder belongs");
    inv.LoadInventory();
    viewAll();
    std::string error;
    EXPECT_FALSE(inv.HideRows(0, &error));
    EXPECT_FALSE(error.empty());
    // The failed save leaves the blocking file as it was.
    EXPECT_EQ(test::ReadFile(dir / "Config"), "a file where the folder belongs");
}

// A hidden.ini that is there but cannot be read is never taken for an empty list: hiding
// and restoring fail with an error naming it, and the file stays as it is.
TEST_F(InventoryTest, AHiddenListThatCannotBeReadIsNeverSavedOver) {
    enum class Broken { DanglingLink, Folder, NoPermission };
    const fs::path hidden = HiddenFileOf(dir.path());
    add("a", "A");
    for (Broken broken : {Broken::DanglingLink, Broken::Folder, Broken::NoPermission}) {
        SCOPED_TRACE(static_cast<int>(broken));
        // Permission bits do not stop root from reading, so that case cannot fail there and is
        // skipped.
        if (broken == Broken::NoPermission && test::RunningAsRoot()) continue;  // root reads every file
        fs::remove_all(hidden.parent_path());
        fs::create_directories(hidden.parent_path());
        switch (broken) {
            case Broken::DanglingLink: fs::create_symlink("../../dotfiles/hidden.ini", hidden); break;
            case Broken::Folder: fs::create_directories(hidden); break;
            case Broken::NoPermission:
                test::WriteFile(hidden, "a\r\n");
                // Write-only: the file exists but cannot be read.
                fs::permissions(hidden, fs::perms::owner_write);
                break;
        }
        inv.LoadInventory();
        // LoadInventory records the read failure with the file's path instead of treating the list
        // as empty.
        EXPECT_NE(inv.hiddenReadError().find(hidden.string()), std::string::npos) << inv.hiddenReadError();
        viewAll();
        for (bool hide : {true, false}) {
            std::string error;
            EXPECT_FALSE(hide ? inv.HideRows(0, &error) : inv.RestoreRows(0, &error));
            EXPECT_NE(error.find(hidden.string()), std::string::npos) << error;
        }
        // Since the list was unreadable, A is never marked hidden, even by the failed hide.
        EXPECT_FALSE(inv.MyUninstall[0].IsHidden);
        switch (broken) {
            case Broken::DanglingLink: EXPECT_TRUE(fs::is_symlink(hidden) && !fs::exists(hidden)); break;
            case Broken::Folder: EXPECT_TRUE(fs::is_directory(hidden)); break;
            case Broken::NoPermission:
                // Read permission is given back only so the test can confirm the content was not
                // replaced.
                fs::permissions(hidden, fs::perms::owner_read | fs::perms::owner_write);
                EXPECT_EQ(test::ReadFile(hidden), "a\r\n");
                break;
        }
    }
}

// Each line of hidden.ini stands on its own and keeps its bytes through a save.
TEST_F(InventoryTest, HiddenLinesKeepTheirBytes) {
    add("M\xC3\xBCll", "Muell");
    add("Caf\xC3\xA9", "Cafe");
    add("x", "X");
    // A UTF-8 name, a name that is not UTF-8 (kept as is), and one in Windows-1252 for a UTF-8 key.
    test::WriteFile(HiddenFileOf(dir.path()), "m\xC3\xBCll\r\nraw\xFF\r\ncaf\xE9\r\n");
    inv.LoadInventory();
    // The line differing in case from the first key and the line in another encoding both hide
    // their keys; only x stays visible.
    for (const auto& r : inv.MyUninstall) EXPECT_EQ(r.IsHidden, r.KeyName != "x") << r.KeyName;
    viewAll();
    std::size_t row = 0;
    while (inv.ViewRows[row].KeyName != "x") ++row;
    ASSERT_TRUE(inv.HideRows(row));
    // All three lines, the non-UTF-8 one included, come back byte for byte with x appended.
    EXPECT_EQ(test::ReadFile(HiddenFileOf(dir.path())), "m\xC3\xBCll\r\nraw\xFF\r\ncaf\xE9\r\nx\r\n");
}

TEST_F(InventoryTest, CheckMarksSurviveFilteringButNotAReload) {
    add("a", "A");
    add("b", "B (KB2)");
    inv.LoadInventory();
    viewAll();
    inv.SetRowChecked(1, true);
    // With updates hidden, B leaves the view but keeps its check mark on its record.
    inv.BuildView(0, "", true, false, "");
    EXPECT_EQ(inv.ViewRows.size(), 1u);
    viewAll();
    EXPECT_TRUE(inv.ViewRows[1].Checked);
    // ActionRows returns the view indexes of checked rows when there are any, else the selected
    // row.
    EXPECT_EQ(inv.ActionRows(0), (std::vector<size_t>{1}));  // checked rows win over the selection
    inv.LoadInventory();
    viewAll();
    // LoadInventory builds new records, so the check mark is gone.
    EXPECT_FALSE(inv.ViewRows[1].Checked);
    EXPECT_EQ(inv.ActionRows(0), (std::vector<size_t>{0}));
    // No selection and no checks gives nothing to act on.
    EXPECT_TRUE(inv.ActionRows(std::nullopt).empty());
}

TEST_F(InventoryTest, RefreshKeepsThePublisherWhenTheListDidNotChange) {
    add("a", "A", "P1");
    add("b", "B", "P2");
    add("c", "C", "P3");
    inv.LoadInventory();
    auto before = inv.BuildPublisherList();
    std::vector<std::string> publishers;
    // Index 3 selects P3; while the rebuilt list matches, Refresh returns the same index and hands
    // back the list.
    EXPECT_EQ(inv.Refresh(3, before.size(), &publishers), 3);
    EXPECT_EQ(publishers, before);
    reg.deleteKey(RegRoot::LocalMachine, std::string(kUninstallKey) + "\\c");
    // With key c gone P3 is no longer listed, so the selection falls back to 0, All Publishers.
    EXPECT_EQ(inv.Refresh(3, before.size()), 0);
    // Refresh also resets the sort to ascending and reloads MyUninstall.
    EXPECT_FALSE(inv.SortDescending);
    EXPECT_EQ(names(inv.MyUninstall), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace tidyrex::uninstall
