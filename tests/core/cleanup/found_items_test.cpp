/*
 * Checks the cleanup side: the list of found items (MyTemps), the file of removed-item records
 * (QuickBase), the list of scan targets (TargetList) and the rule for starting a scan. Options
 * over an in-memory registry and a data folder inside a temporary folder hold the settings this
 * code reads and writes, such as AutoCheckFF and CheckedDrives. A TargetList is filled with
 * FillTargetList before ApplyCheckedDrives. Its user folders, like QuickBase's records, are kept
 * in a file under the data folder, so a later object built on the same folder reads them back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/cleanup/found_items.h"
#include "core/cleanup/quick_base.h"
#include "core/cleanup/targets.h"
#include "platform/memory/fixed_locale.h"
#include "platform/memory/memory_registry.h"
#include "platform/memory/memory_volumes.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

TEST(MyTemps, IdentityIsNameAndFolderExactly) {
    MyTemps t;
    // The three items differ only by folder or by the case of the name, and all three are kept as
    // separate items.
    t.AddItem("a.tmp", "/x/", "Temp", 1, 0, 0);
    t.AddItem("a.tmp", "/y/", "Temp", 2, 0, 0);
    t.AddItem("A.tmp", "/x/", "Temp", 3, 0, 0);
    EXPECT_EQ(t.FindItem("a.tmp", "/x/"), 0u);
    EXPECT_EQ(t.FindItem("a.tmp", "/y/"), 1u);
    EXPECT_EQ(t.FindItem("A.tmp", "/x/"), 2u);
    // Lookup matches name and folder exactly, case included, so "a.TMP" finds nothing.
    EXPECT_FALSE(t.FindItem("a.TMP", "/x/"));
    EXPECT_FALSE(t.FindItem("a.tmp", "/z/"));
    EXPECT_TRUE(t.SetSelected("a.tmp", "/y/", true));
    EXPECT_FALSE(t.SetSelected("nope", "/y/", true));
    EXPECT_TRUE(t.RemoveItem("a.tmp", "/x/"));
    // Removing index 0 shifts the /y/ item to index 0, and its selected mark moves with it.
    EXPECT_EQ(t.FindItem("a.tmp", "/y/"), 0u);  // the index follows the removal
    EXPECT_TRUE(t.Selected(0));
    for (int i = 0; i < 5000; ++i) t.AddItem("f" + std::to_string(i), "/many/", "Temp", 0, 0, 0);
    // After 5000 more additions the last one is found at the last index.
    EXPECT_EQ(t.FindItem("f4999", "/many/"), t.ItemCount() - 1);
    t.ClearItems();
    // ClearItems empties the lookup as well.
    EXPECT_FALSE(t.FindItem("f1", "/many/"));
}

TEST(MyTemps, SortKeysDirectionAndGroups) {
    platform::FixedLocale locale;
    MyTemps t;
    t.AddItem("b", "/2/", "Zeta", 30, 0, 0);
    t.AddItem("C", "/1/", "alpha", 10, 0, 0);
    t.AddItem("a", "/3/", "Zeta", 20, 0, 0);
    auto names = [&] {
        std::string s;
        for (std::size_t i = 0; i < t.ItemCount(); ++i) s += t.Name(i);
        return s;
    };
    // The second argument is true for descending: false gives a, b, C with case ignored, and true
    // gives C, b, a.
    t.SortItems(SortKey::Name, false, locale);
    EXPECT_EQ(names(), "abC");  // without regard to case
    t.SortItems(SortKey::Name, true, locale);
    EXPECT_EQ(names(), "Cba");
    // By size: C 10, a 20, b 30. By folder, descending: /3/ a, /2/ b, /1/ C.
    t.SortItems(SortKey::Size, false, locale);
    EXPECT_EQ(names(), "Cab");
    t.SortItems(SortKey::Folder, true, locale);
    EXPECT_EQ(names(), "abC");
    t.SortItems(SortKey::Description, false, locale);
    // By description, "alpha" sorts before "Zeta" despite the capital, so C comes first.
    EXPECT_EQ(names()[0], 'C');
    // Lookup by name and folder still works after the items were reordered.
    EXPECT_EQ(t.FindItem("b", "/2/").has_value(), true);
    // Counts per description: one "alpha", then two "Zeta".
    auto groups = t.GroupCounts();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::pair<std::string, std::uint64_t>{"alpha", 1}));
    EXPECT_EQ(groups[1], (std::pair<std::string, std::uint64_t>{"Zeta", 2}));
}

TEST(MyTemps, PurgeVanishedAndAutoSelect) {
    TempDir tmp;
    WriteFile(tmp / "here.tmp", "x");
    fs::create_directories(tmp / "dir");
    const std::string f = tmp.path().string() + "/";
    MyTemps t;
    t.AddItem("here.tmp", f, "T", 1, 0, 0);
    t.AddItem("gone.tmp", f, "T", 1, 0, 0);
    // "dir/" names a folder that exists, with -1 as the last argument, and it is kept.
    t.AddItem("dir/", f, "T", 0, 0, -1);
    // PurgeVanished drops only gone.tmp, which was never written to disk, and returns a count of
    // 1.
    EXPECT_EQ(t.PurgeVanished(), 1u);
    EXPECT_EQ(t.ItemCount(), 2u);
    EXPECT_FALSE(t.FindItem("gone.tmp", f));

    platform::MemoryRegistry registry;
    Options options(registry, tmp.path());
    // With AutoCheckFF absent, AutoSelect stores it as true, returns true and selects both items.
    EXPECT_TRUE(t.AutoSelect(options));  // missing: written as true, all selected
    EXPECT_TRUE(options.exists("AutoCheckFF"));
    EXPECT_EQ(t.SelectedCount(), 2u);
    for (std::size_t i = 0; i < t.ItemCount(); ++i) t.SetSelectedAt(i, false);
    options.setBool("AutoCheckFF", false);
    // With the option false it returns false, and the selection, cleared just before, stays empty.
    EXPECT_FALSE(t.AutoSelect(options));
    EXPECT_EQ(t.SelectedCount(), 0u);
}

TEST(QuickBase, RecordsSavesLoadsAndBuildsWorkLists) {
    TempDir tmp;
    const std::string t = tmp.path().string() + "/t/";
    fs::create_directories(tmp / "t" / "cache" / "tmp");
    fs::create_directories(tmp / "t" / "docs");
    QuickBase base(tmp / "data");
    base.RecordRemovedItem("a.tmp", t + "docs/", "Temporary files", "Empty folder");
    // Name and folder differ only in case from the first record, so no second line is added.
    base.RecordRemovedItem("A.TMP", t + "DOCS/", "Temporary files", "Empty folder");  // same line in another case
    // An item with the description "Empty folder" is not recorded.
    base.RecordRemovedItem("e/", t + "docs/", "Empty folder", "Empty folder");        // never recorded
    base.RecordRemovedItem("x.bin", t + "cache/tmp/", "File of temporary folder", "Empty folder");
    base.RecordRemovedItem("f, \"odd\".log", t + "docs/", "Old logs", "Empty folder");
    // Three lines remain: a.tmp, x.bin, and the log file whose name holds a comma and quotes.
    ASSERT_EQ(base.lines().size(), 3u);
    ASSERT_TRUE(base.SaveBase());
    EXPECT_EQ(ReadFile(base.file()).substr(0, 2), "\"-");

    // A second QuickBase on the same data folder reads the saved file: the same lines, 3 records,
    // and a byte count equal to the file's size.
    QuickBase again(tmp / "data");
    BaseInfo info = again.ShowBaseInfo();
    EXPECT_TRUE(info.present);
    EXPECT_EQ(info.records, 3u);
    EXPECT_EQ(info.bytes, fs::file_size(base.file()));
    EXPECT_EQ(again.lines(), base.lines());

    RuleSnapshot s;
    s.masks = {{"*.tmp", "Temporary files"}};
    s.tempFolders = {{"*/cache/tmp", TempFolderMethod::CleanUp}};  // (the test folder itself lies in /tmp)
    s.customFolders = {{t + "docs/", "*.log", "Old logs", 3}};
    s.allCustomFolders = s.customFolders;
    ScanRules rules(s);
    QuickWorkLists w = BuildQuickWorkLists(again.lines(), {t}, rules);
    EXPECT_EQ(w.maskFolders, std::vector<std::string>{t + "docs/"});
    ASSERT_EQ(w.tempFolders.size(), 1u);
    EXPECT_EQ(w.tempFolders[0], (std::pair<int, std::string>{1, t + "cache/tmp/"}));
    ASSERT_EQ(w.customFolders.size(), 1u);
    EXPECT_EQ(w.customFolders[0].mask, "*.log");
    EXPECT_EQ(w.units(), 3u);
    // A record on a target that is not checked is left out.
    EXPECT_EQ(BuildQuickWorkLists(again.lines(), {"/elsewhere/"}, rules).units(), 0u);

    // ClearBase deletes the file. After that, and again with an empty file written in its place,
    // ShowBaseInfo reports no base.
    EXPECT_TRUE(again.ClearBase());
    EXPECT_FALSE(fs::exists(again.file()));
    EXPECT_FALSE(again.ShowBaseInfo().present);
    WriteFile(again.file(), "");
    EXPECT_FALSE(again.ShowBaseInfo().present);  // a 0-byte base is no base
}

TEST(Targets, VolumesUserFoldersAndCheckedDrives) {
    TempDir tmp;
    fs::create_directories(tmp / "Work");
    fs::create_directories(tmp / "a;b");
    platform::MemoryVolumes volumes;
    volumes.add("/", platform::VolumeKind::Fixed, true, true);
    volumes.add("/media/stick", platform::VolumeKind::Removable);
    volumes.add("/mnt/cd", platform::VolumeKind::CDROM);
    volumes.add("/net", platform::VolumeKind::Remote);
    platform::MemoryRegistry registry;
    Options options(registry, tmp / "data");
    TargetList list(volumes, tmp / "data");
    list.FillTargetList();
    // The rows are "/", "/media/stick/" and "/net/": the remote volume is listed, the CDROM is
    // not, and each caption ends in "/".
    ASSERT_EQ(list.rows().size(), 3u);  // the optical drive is not listed
    EXPECT_EQ(list.rows()[1].caption, "/media/stick/");
    EXPECT_FALSE(list.rows()[1].showSizes);
    list.ApplyCheckedDrives(options);  // no value: only the system volume
    EXPECT_EQ(list.CheckedTargets(), std::vector<std::string>{"/"});

    const std::string work = (tmp / "Work").string() + "/";
    EXPECT_TRUE(list.AddUserFolder((tmp / "Work").string()));
    // Work with a trailing separator names the folder just added, so the call returns false.
    EXPECT_FALSE(list.AddUserFolder(work));
    EXPECT_TRUE(list.AddUserFolder((tmp / "a;b").string()));
    // The user-folder file holds one folder per line in the order added, each ending in "/" and
    // "\r\n".
    EXPECT_EQ(ReadFile(list.userPathFile()), work + "\r\n" + (tmp / "a;b").string() + "/\r\n");
    // Rows 3 and 4 are the two user folders, after the three volume rows.
    list.SetChecked(3, true);
    list.SetChecked(4, true);
    ASSERT_TRUE(list.SaveCheckedDrives(options));
    // CheckedDrives stores each checked row followed by ";", and the ";" inside "a;b/" is written
    // as it is.
    EXPECT_EQ(*options.CheckedDrives(), "/;" + work + ";" + (tmp / "a;b").string() + "/;");

    TargetList fresh(volumes, tmp / "data");
    fresh.FillTargetList();
    ASSERT_EQ(fresh.rows().size(), 5u);
    fresh.ApplyCheckedDrives(options);
    // A folder with ";" in its path is not checked again.
    EXPECT_EQ(fresh.CheckedTargets(), (std::vector<std::string>{"/", work}));
    options.setString("CheckedDrives", "/;/net/");  // no final ";": the last piece does not count
    TargetList third(volumes, tmp / "data");
    third.FillTargetList();
    third.ApplyCheckedDrives(options);
    EXPECT_EQ(third.CheckedTargets(), std::vector<std::string>{"/"});
    // Row 0 is a volume and cannot be removed; row 3, the Work folder, can.
    EXPECT_FALSE(third.RemoveUserFolder(0));
    EXPECT_TRUE(third.RemoveUserFolder(3));
    fs::remove_all(tmp / "a;b");
    TargetList fourth(volumes, tmp / "data");
    fourth.FillTargetList();
    EXPECT_EQ(fourth.rows().size(), 3u);  // Work removed, the missing folder skipped
}

// The first start (no stored marks) checks the user's home folder, listed as a folder
// row after the volumes, which stay unchecked; a home that is itself a listed volume is
// checked as that row. The row stays for later starts, which keep their own marks.
TEST(Targets, FirstStartChecksTheHomeFolder) {
    // Runs once with the home as a plain folder on "/", and once with the home added as its own
    // Fixed volume.
    for (bool homeIsVolume : {false, true}) {
        SCOPED_TRACE(homeIsVolume ? "home is a volume" : "home on the root volume");
        TempDir tmp;
        const fs::path home = tmp / "home/ann";
        fs::create_directories(home);
        const std::string homeRow = home.string() + "/";
        platform::MemoryVolumes volumes;
        volumes.add("/", platform::VolumeKind::Fixed, true, true);
        volumes.add("/media/stick", platform::VolumeKind::Removable);
        if (homeIsVolume) volumes.add(home.string(), platform::VolumeKind::Fixed);
        platform::MemoryRegistry registry;
        Options options(registry, tmp / "data");
        TargetList list(volumes, tmp / "data", home);
        list.FillTargetList();
        list.ApplyCheckedDrives(options);
        // On the first start only the home row is checked; "/" stays unchecked.
        EXPECT_EQ(list.CheckedTargets(), std::vector<std::string>{homeRow});
        ASSERT_EQ(list.rows().size(), 3u);
        EXPECT_EQ(list.rows()[0].caption, "/");
        EXPECT_FALSE(list.rows()[0].checked);
        // Row 2 is a user-folder row, and the user-folder file exists, only when the home is not a
        // volume.
        EXPECT_EQ(list.IsUserFolder(2), !homeIsVolume);
        EXPECT_EQ(fs::exists(list.userPathFile()), !homeIsVolume);
        ASSERT_TRUE(list.SaveCheckedDrives(options));

        // A later start: the marks are the stored ones, the home row is still listed.
        list.SetChecked(2, false);
        list.SetChecked(0, true);
        ASSERT_TRUE(list.SaveCheckedDrives(options));
        TargetList later(volumes, tmp / "data", home);
        later.FillTargetList();
        // Every row is unchecked first, so the marks seen afterwards come only from the stored
        // value.
        for (std::size_t i = 0; i < later.rows().size(); ++i) later.SetChecked(i, false);
        later.ApplyCheckedDrives(options);
        // The stored marks ("/" only) win over the first-start rule, and the home row is still
        // listed.
        EXPECT_EQ(later.CheckedTargets(), std::vector<std::string>{"/"});
        EXPECT_EQ(later.rows().size(), 3u);
    }
}

// Without a home folder on disk the first start falls back to the volumes: the system
// volume and the one holding the home folder's path.
TEST(Targets, WithoutStoredMarksTheSystemAndTheHomeVolumesAreChecked) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, platform::VolumeKind>> volumes;  // "/" is always there, fixed
        std::string home;
        std::vector<std::string> checked;
    };
    using K = platform::VolumeKind;
    const std::vector<Case> cases = {
        {"home on the root volume", {{"/data", K::Fixed}}, "/home/ann", {"/"}},
        {"a separate /home partition", {{"/home", K::Fixed}, {"/data", K::Fixed}}, "/home/ann", {"/", "/home/"}},
        {"the home folder is itself a mount point", {{"/home/ann", K::Fixed}}, "/home/ann", {"/", "/home/ann/"}},
        {"a sub-volume under /var/home", {{"/var/home", K::Fixed}}, "/var/home/ann", {"/", "/var/home/"}},
        {"home on a removable disk", {{"/media/ann/usb", K::Removable}}, "/media/ann/usb/home", {"/"}},
        {"home on a network share", {{"/net/home", K::Remote}}, "/net/home/ann", {"/"}},
        {"no home folder known", {{"/home", K::Fixed}}, "", {"/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        platform::MemoryVolumes volumes;
        volumes.add("/", K::Fixed, true, true);
        for (const auto& [root, kind] : c.volumes) volumes.add(root, kind);
        platform::MemoryRegistry registry;
        Options options(registry, tmp / "data");
        TargetList list(volumes, tmp / "data", c.home);
        list.FillTargetList();
        list.ApplyCheckedDrives(options);
        // Only Fixed volumes join "/": the one whose root holds the home path, such as "/home/"
        // for "/home/ann". /data holds no home, removable and remote volumes are not checked even
        // when they hold it, and an empty home checks "/" alone.
        EXPECT_EQ(list.CheckedTargets(), c.checked);
        // Stored marks win: a saved empty list checks nothing.
        options.setString("CheckedDrives", "");
        list.FillTargetList();
        // Every row is unchecked after the refill, so the outcome rests on the stored value alone.
        for (std::size_t i = 0; i < list.rows().size(); ++i) list.SetChecked(i, false);
        list.ApplyCheckedDrives(options);
        EXPECT_TRUE(list.CheckedTargets().empty());
    }
}

TEST(Targets, ScanButtonRule) {
    // A false first argument blocks the scan even though the other values allow it elsewhere.
    EXPECT_FALSE(CanStartScan(false, true, true, true, 5));
    EXPECT_TRUE(CanStartScan(true, true, true, false, 0));
    EXPECT_FALSE(CanStartScan(true, true, false, true, 5));
    EXPECT_TRUE(CanStartScan(true, false, false, true, 1));
    EXPECT_FALSE(CanStartScan(true, false, true, true, 0));   // a cleared base
    EXPECT_FALSE(CanStartScan(true, false, true, false, 3));
}
