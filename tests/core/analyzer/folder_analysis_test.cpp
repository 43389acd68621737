// The analysis of one folder: rows, sizes and shares, on real folders.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/analyzer/folder_size.h"
#include "platform/memory/memory_volumes.h"
#include "support/test_support.h"

namespace tidyrex::analyzer {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One entry of a fixture: a file with that many bytes, or a folder when bytes < 0.
struct Item {
    // A path relative to the fixture root.
    std::string path;
    // The number of bytes to write; a negative value makes a folder instead of a file.
    long bytes;
};

// Files are filled with the given number of 'x' bytes, so the expected sizes are exact byte
// counts.
void Build(const fs::path& root, const std::vector<Item>& items) {
    for (const auto& it : items) {
        if (it.bytes < 0) fs::create_directories(root / it.path);
        else test::WriteFile(root / it.path, std::string(static_cast<std::size_t>(it.bytes), 'x'));
    }
}

// A nullopt size or share means the row must have no value, as happens when the total is 0 or the
// walk was stopped.
struct Expected {
    std::string name;
    std::optional<std::int64_t> size;
    std::optional<int> share;
};

// Prints each row as name=size/share, with "-" for a missing value, for use in failure messages.
std::string Describe(const std::vector<AnalyzerRow>& rows) {
    std::string s;
    for (auto& r : rows) {
        s += r.name + "=" + (r.size ? std::to_string(*r.size) : "-") + "/" +
             (r.share ? std::to_string(*r.share) : "-") + " ";
    }
    return s;
}

void ExpectRows(const FolderAnalysis& a, const std::vector<Expected>& expected) {
    // Checks the row count first, with ASSERT, so the indexed checks below never read past the
    // end.
    ASSERT_EQ(a.rows.size(), expected.size()) << Describe(a.rows);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(a.rows[i].name, expected[i].name) << Describe(a.rows);
        EXPECT_EQ(a.rows[i].size, expected[i].size) << a.rows[i].name;
        EXPECT_EQ(a.rows[i].share, expected[i].share) << a.rows[i].name;
    }
}

struct RuleCase {
    const char* title;
    std::vector<Item> items;
    std::vector<Expected> rows;  // folders in name order, then "[FILES]"
    std::int64_t total;
};

// Each case builds its tree in a fresh temporary folder. MemoryVolumes has no volumes registered,
// and the analysis still reports itself as ready.
class AnalyzeRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AnalyzeRules, RowsSizesAndShares) {
    const RuleCase& c = GetParam();
    TempDir dir;
    Build(dir.path(), c.items);
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    EXPECT_TRUE(a.ready);
    EXPECT_EQ(a.status, platform::ListStatus::Ok);
    EXPECT_FALSE(a.stopped);
    // The analysed folder is reported with a trailing slash added.
    EXPECT_EQ(a.folder, dir.path().string() + "/");
    ExpectRows(a, c.rows);
    EXPECT_EQ(a.total, c.total);
}

// share is size*100/total, truncated: 10 of 110 gives 9, 100 of 110 gives 90, and 2 of 7 gives 28,
// so the shares may not add up to 100. The [FILES] row comes before the hidden row. When the total
// is 0, sizes and shares are empty; with a non-zero total, an empty folder shows 0/0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyzeRules,
    ::testing::Values(
        RuleCase{"SubFoldersWithoutFilesHaveNoFilesRow",
                 {{"a/x", 10}, {"b/y", 30}},
                 {{"a", 10, 25}, {"b", 30, 75}},
                 40},
        RuleCase{"OnlyHiddenFilesDirectlyGiveNoFilesRowButTheHiddenRow",
                 {{".h", 100}, {"a/x", 10}},
                 {{"a", 10, 9}, {kHiddenRow.data(), 100, 90}},
                 110},
        RuleCase{"HiddenMegabyteIsSharedOutNextToAnEmptyFolder",
                 {{".big", 1 << 20}, {"empty", -1}},
                 {{"empty", 0, 0}, {kHiddenRow.data(), 1 << 20, 100}},
                 1 << 20},
        RuleCase{"EmptyHiddenEntriesGiveAZeroTotal",
                 {{".none", 0}, {".dir", -1}, {"empty", -1}},
                 {{"empty", std::nullopt, std::nullopt}, {kHiddenRow.data(), std::nullopt, std::nullopt}},
                 0},
        RuleCase{"FolderCountsItsHiddenFiles",
                 {{"a/.h", 7}, {"a/v", 3}, {"a/.hid/deep", 5}},
                 {{"a", 15, 100}},
                 15},
        RuleCase{"OneOneOneBytesShowThirtyThree",
                 {{"a/f", 1}, {"b/f", 1}, {"c/f", 1}},
                 {{"a", 1, 33}, {"b", 1, 33}, {"c", 1, 33}},
                 3},
        RuleCase{"ZeroByteFolderShowsZero",
                 {{"a/f", 10}, {"z", -1}, {"y/empty", 0}},
                 {{"a", 10, 100}, {"y", 0, 0}, {"z", 0, 0}},
                 10},
        RuleCase{"HiddenFolderIsTotalledInTheHiddenRow",
                 {{".hid/f", 100}, {"a/f", 50}, {"file", 50}},
                 {{"a", 50, 25}, {kFilesRow.data(), 50, 25}, {kHiddenRow.data(), 100, 50}},
                 200},
        RuleCase{"HiddenRowSumsHiddenFoldersAndFiles",
                 {{".cache/a/b", 60}, {".config/c", 30}, {".bashrc", 10}, {"Documents/d", 100}},
                 {{"Documents", 100, 50}, {kHiddenRow.data(), 100, 50}},
                 200},
        RuleCase{"FilesRowSumsVisibleFilesDirectlyIn",
                 {{"f1", 3}, {"f2", 1}, {".f3", 100}, {"a/x", 4}},
                 {{"a", 4, 3}, {kFilesRow.data(), 4, 3}, {kHiddenRow.data(), 100, 92}},
                 108},
        RuleCase{"SharesAreTruncatedAndMayNotAddUp",
                 {{"a/f", 2}, {"b/f", 2}, {"c/f", 2}, {"d/f", 1}},
                 {{"a", 2, 28}, {"b", 2, 28}, {"c", 2, 28}, {"d", 1, 14}},
                 7},
        RuleCase{"DeepTreesCountEveryLevel",
                 {{"a/b/c/d/e", 5}, {"a/x", 5}, {"a/b/y", 10}},
                 {{"a", 20, 100}},
                 20},
        RuleCase{"EmptyFolderHasNoRows", {}, {}, 0},
        RuleCase{"ZeroByteFilesGiveNoFilesRow",
                 {{"empty.txt", 0}, {"a/x", 1}},
                 {{"a", 1, 100}},
                 1}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.title); });

// Shown one by one, hidden folders are rows of their own and hidden files count in
// "[FILES]"; there is no "[HIDDEN]" row then. The total is the same either way.
TEST(AnalyzeFolder, HiddenFoldersShownOneByOne) {
    // With showHidden set, .bashrc's 10 bytes go into [FILES] as 10*100/200=5, and each hidden
    // folder becomes its own row. In the default mode the same 200 bytes give two rows, and the
    // second carries both the hidden and the files flags.
    TempDir dir;
    Build(dir.path(), {{".cache/a/b", 60}, {".config/c", 30}, {".bashrc", 10}, {"Documents/d", 100}});
    platform::MemoryVolumes volumes;
    AnalyzerOptions options;
    options.showHidden = true;
    FolderAnalysis shown = AnalyzeFolder(dir.path().string(), volumes, options);
    ExpectRows(shown, {{".cache", 60, 30}, {".config", 30, 15}, {"Documents", 100, 50}, {kFilesRow.data(), 10, 5}});
    EXPECT_EQ(shown.total, 200);
    for (const auto& r : shown.rows) EXPECT_FALSE(r.isHidden);
    FolderAnalysis totalled = AnalyzeFolder(dir.path().string(), volumes);
    EXPECT_EQ(totalled.total, shown.total);
    ASSERT_EQ(totalled.rows.size(), 2u);
    EXPECT_TRUE(totalled.rows[1].isHidden && totalled.rows[1].isFiles);
}

// Plain byte order would put "_x" before "beta", so this order is not a raw string sort.
TEST(AnalyzeFolder, RowsComeInNameOrderWhateverTheListingOrder) {
    TempDir dir;
    Build(dir.path(), {{"beta/f", 1}, {"Alpha/f", 1}, {"gamma/f", 1}, {"_x/f", 1}});
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    std::vector<std::string> names;
    for (auto& r : a.rows) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma", "_x"}));
}

// The removable volume is registered at the temporary root and marked not ready. A folder below it
// counts as on that volume, so it gives no rows. Once the volume is ready, the root gives two
// rows: "a" and [FILES] for f.
TEST(AnalyzeFolder, NotReadyVolumeGivesNoRows) {
    TempDir dir;
    Build(dir.path(), {{"a/x", 10}, {"f", 3}});
    platform::MemoryVolumes volumes;
    volumes.add(dir.path(), platform::VolumeKind::Removable, /*ready=*/false);
    FolderAnalysis a = AnalyzeFolder((dir / "a").string(), volumes);
    EXPECT_FALSE(a.ready);
    EXPECT_TRUE(a.rows.empty());
    // The same folder on a ready volume has its row.
    volumes.setReady(dir.path(), true);
    EXPECT_EQ(AnalyzeFolder(dir.path().string(), volumes).rows.size(), 2u);
}

// A missing folder reports NotFound and a zero total instead of failing.
TEST(AnalyzeFolder, MissingFolderGivesNoRows) {
    TempDir dir;
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder((dir / "gone").string(), volumes);
    EXPECT_EQ(a.status, platform::ListStatus::NotFound);
    EXPECT_TRUE(a.rows.empty());
    EXPECT_EQ(a.total, 0);
}

// Each symlink counts as the length of the path it points to, which is how the expected sizes are
// computed. The links inside "a" add up in its row; the two top-level links, including the one to
// a folder, go into [FILES]. The shares use the same truncating integer division.
TEST(AnalyzeFolder, LinksAreNeverFollowed) {
    TempDir dir;
    TempDir outside;
    Build(outside.path(), {{"big", 100000}, {"tree/f", 100000}});
    fs::create_directories(dir / "a");
    fs::create_symlink(outside / "big", dir / "a" / "to-file");
    fs::create_symlink(outside / "tree", dir / "a" / "to-folder");
    fs::create_symlink(outside / "tree", dir / "folder-link");
    fs::create_symlink(outside / "big", dir / "file-link");
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    // A link to a folder is no row; links count their own size (the target's path).
    std::int64_t linkA = (outside / "big").string().size() + (outside / "tree").string().size();
    std::int64_t files = (outside / "tree").string().size() + (outside / "big").string().size();
    ExpectRows(a, {{"a", linkA, static_cast<int>(linkA * 100 / (linkA + files))},
                   {kFilesRow.data(), files, static_cast<int>(files * 100 / (linkA + files))}});
}

// The ".." target is 2 bytes long; the other two targets are absolute paths. The walk ends without
// following any cycle, and the row holds the 10-byte file plus the three link sizes.
TEST(AnalyzeFolder, LinkCyclesEndAndCountOnlyTheLinks) {
    TempDir dir;
    Build(dir.path(), {{"a/b/f", 10}});
    fs::create_directory_symlink("..", dir / "a" / "b" / "up");
    fs::create_directory_symlink(dir / "a", dir / "a" / "self");
    fs::create_directory_symlink(dir.path(), dir / "a" / "b" / "root");
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    std::int64_t links = 2 + static_cast<std::int64_t>((dir / "a").string().size() + dir.path().string().size());
    ExpectRows(a, {{"a", 10 + links, 100}});
}

// "a" reaches the same inode three times but counts it once. "b" counts it again, next to its own
// 500 bytes, giving 1500. direct1 and direct2 give 1000 once. The total is 3500, so the shares are
// 28, 42 and 28. The whole-tree size counts the inode once: 1000 + 500 = 1500.
TEST(AnalyzeFolder, HardLinkedFileCountsOncePerRow) {
    TempDir dir;
    Build(dir.path(), {{"a/f", 1000}, {"b/other", 500}});
    fs::create_hard_link(dir / "a" / "f", dir / "a" / "g");
    fs::create_directories(dir / "a" / "sub");
    fs::create_hard_link(dir / "a" / "f", dir / "a" / "sub" / "h");
    fs::create_hard_link(dir / "a" / "f", dir / "b" / "f");
    fs::create_hard_link(dir / "a" / "f", dir / "direct1");
    fs::create_hard_link(dir / "a" / "f", dir / "direct2");
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    // Each row holds the file once; a row shows what its folder takes on its own.
    ExpectRows(a, {{"a", 1000, 28}, {"b", 1500, 42}, {kFilesRow.data(), 1000, 28}});
    EXPECT_EQ(FolderTotalSize(dir.path().string()), 1500);
}

// The total is 1+2+3+4+10 = 20, so the shares are 5, 10, 15, 20 and 50. Only the row with isFiles
// set is the pseudo-row, even though two rows are named "[FILES]".
TEST(AnalyzeFolder, OddNamesAreRowsLikeAnyOther) {
    TempDir dir;
    std::string newline = "new\nline", invalid = "bad\xff\xfe", blank = " lead and trail ";
    Build(dir.path(), {{newline + "/f", 1}, {invalid + "/f", 2}, {blank + "/f", 3}, {"[FILES]/f", 4}, {"top", 10}});
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    // A folder named "[FILES]" keeps its own size; the pseudo-row is the last one.
    ExpectRows(a, {{blank, 3, 15}, {invalid, 2, 10}, {newline, 1, 5}, {"[FILES]", 4, 20}, {"[FILES]", 10, 50}});
    EXPECT_FALSE(a.rows[3].isFiles);
    EXPECT_TRUE(a.rows[4].isFiles);
}

// Records the progress and runs an action when a row starts.
class ProgressProbe : public AnalyzeProgress {
public:
    std::function<void(std::size_t)> onRow;
    std::size_t count = 0;
    std::vector<std::size_t> seen;
    void started(std::size_t rowCount) override { count = rowCount; }
    void rowStarted(std::size_t index) override {
        seen.push_back(index);
        if (onRow) onRow(index);
    }
};

// The [FILES] row also gets a rowStarted call, after "a" and "b", so three rows are numbered 0 to
// 2.
TEST(AnalyzeFolder, ProgressCountsRowsFromZero) {
    TempDir dir;
    Build(dir.path(), {{"a/f", 1}, {"b/f", 1}, {"f", 1}});
    platform::MemoryVolumes volumes;
    ProgressProbe probe;
    AnalyzeFolder(dir.path().string(), volumes, {}, {}, &probe);
    EXPECT_EQ(probe.count, 3u);
    EXPECT_EQ(probe.seen, (std::vector<std::size_t>{0, 1, 2}));
}

// "b" is removed when row 0 starts, before it is walked, so it shows 0 bytes and a 0 share, while
// "a" holds all 10 bytes.
TEST(AnalyzeFolder, FolderThatVanishesDuringTheWalkCountsZero) {
    TempDir dir;
    Build(dir.path(), {{"a/f", 10}, {"b/deep/f", 30}});
    platform::MemoryVolumes volumes;
    ProgressProbe probe;
    probe.onRow = [&](std::size_t i) {
        if (i == 0) fs::remove_all(dir / "b");
    };
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes, {}, {}, &probe);
    ExpectRows(a, {{"a", 10, 100}, {"b", 0, 0}});
}

// A stop requested before the call still lists every folder row, but all sizes are empty. A stop
// requested at row 1 means row 2 never starts, and row 0's size is discarded even though that row
// was walked.
TEST(AnalyzeFolder, StopLeavesSizesEmpty) {
    TempDir dir;
    Build(dir.path(), {{"a/f", 10}, {"b/f", 30}, {"c/f", 5}});
    platform::MemoryVolumes volumes;
    {
        std::stop_source stop;
        stop.request_stop();
        FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes, {}, stop.get_token());
        EXPECT_TRUE(a.stopped);
        ExpectRows(a, {{"a", std::nullopt, std::nullopt}, {"b", std::nullopt, std::nullopt},
                       {"c", std::nullopt, std::nullopt}});
    }
    {
        std::stop_source stop;
        ProgressProbe probe;
        probe.onRow = [&](std::size_t i) {
            if (i == 1) stop.request_stop();
        };
        FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes, {}, stop.get_token(), &probe);
        EXPECT_TRUE(a.stopped);
        EXPECT_FALSE(a.rows[0].size.has_value());
        EXPECT_EQ(probe.seen, (std::vector<std::size_t>{0, 1}));
    }
}

// A sub-folder with no permissions counts 0 and is counted in unreadableFolders. Analysing it
// directly reports NoAccess. The permissions are restored at the end so the temporary folder can
// be removed.
TEST(AnalyzeFolder, UnreadableSubFolderCountsZero) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    Build(dir.path(), {{"locked/f", 100}, {"locked/sub/g", 100}, {"open/f", 10}});
    fs::permissions(dir / "locked", fs::perms::none);
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    ExpectRows(a, {{"locked", 0, 0}, {"open", 10, 100}});
    EXPECT_EQ(a.unreadableFolders, 1u);
    // Unreadable as the analysed folder: no rows.
    FolderAnalysis b = AnalyzeFolder((dir / "locked").string(), volumes);
    EXPECT_EQ(b.status, platform::ListStatus::NoAccess);
    EXPECT_TRUE(b.rows.empty());
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

// Read permission without execute lets the names be listed but not examined, so the folder counts
// 0 and is reported as unreadable.
TEST(AnalyzeFolder, ListableButNotSearchableFolderIsReported) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    Build(dir.path(), {{"half/f", 100}, {"open/f", 10}});
    fs::permissions(dir / "half", fs::perms::owner_read);
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir.path().string(), volumes);
    ExpectRows(a, {{"half", 0, 0}, {"open", 10, 100}});
    EXPECT_EQ(a.unreadableFolders, 1u);
    fs::permissions(dir / "half", fs::perms::owner_all);
}

// A tmpfs mounted below the analysed folder (needs root; skipped otherwise).
class MountedBelow : public ::testing::Test {
protected:
    // Mounts a 4 MB tmpfs at mnt before the files are written, so the files under mnt live on the
    // other volume.
    void SetUp() override {
        if (!test::RunningAsRoot()) GTEST_SKIP() << "mounting needs root";
        fs::create_directories(dir_ / "mnt");
        if (::mount("tidyrex-test", (dir_ / "mnt").c_str(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted_ = true;
        Build(dir_.path(), {{"mnt/inside", 5000}, {"mnt/sub/more", 1000}, {"a/x", 10}});
    }
    void TearDown() override {
        // MNT_DETACH is a lazy unmount, so the mount is removed even if something still uses it.
        if (mounted_) ::umount2((dir_ / "mnt").c_str(), MNT_DETACH);
    }
    TempDir dir_;
    bool mounted_ = false;
};

// By default the walk stops at the mount, so mnt shows 0 and is counted in otherVolumeFolders.
// When crossing, mnt holds 6000 bytes: 6000*100/6010 truncates to 99, and 10*100/6010 truncates to
// 0.
TEST_F(MountedBelow, StaysOnOneFileSystemUnlessAskedToCross) {
    platform::MemoryVolumes volumes;
    FolderAnalysis a = AnalyzeFolder(dir_.path().string(), volumes);
    ExpectRows(a, {{"a", 10, 100}, {"mnt", 0, 0}});
    EXPECT_EQ(a.otherVolumeFolders, 1u);
    EXPECT_EQ(FolderTotalSize(dir_.path().string()), 10);

    AnalyzerOptions cross;
    cross.oneFileSystem = false;
    FolderAnalysis b = AnalyzeFolder(dir_.path().string(), volumes, cross);
    ExpectRows(b, {{"a", 10, 0}, {"mnt", 6000, 99}});
    EXPECT_EQ(FolderTotalSize(dir_.path().string(), {}, cross), 6010);
    // Analysing the mounted folder itself walks its own volume.
    EXPECT_EQ(FolderTotalSize((dir_ / "mnt").string()), 6000);
}

// The total counts hidden entries: 10+20+40+80 = 150, with or without a trailing slash. The direct
// size counts only the visible file f, so it is 10. A missing path and a file path both give 0.
TEST(FolderSizes, TotalCountsHiddenAndDirectCountsVisibleFilesOnly) {
    TempDir dir;
    Build(dir.path(), {{"f", 10}, {".h", 20}, {"a/g", 40}, {".d/i", 80}});
    EXPECT_EQ(FolderTotalSize(dir.path().string()), 150);
    EXPECT_EQ(FolderTotalSize(dir.path().string() + "/"), 150);
    EXPECT_EQ(DirectFilesSize(dir.path().string()), 10);
    EXPECT_EQ(FolderTotalSize((dir / "missing").string()), 0);
    EXPECT_EQ(DirectFilesSize((dir / "missing").string()), 0);
    // A file given as the folder has nothing below it.
    EXPECT_EQ(FolderTotalSize((dir / "f").string()), 0);
}

// A symlink to a folder, given as the folder itself, counts 0 even with a trailing slash.
TEST(FolderSizes, ALinkGivenAsTheFolderIsNotFollowed) {
    TempDir dir;
    Build(dir.path(), {{"real/f", 10}});
    fs::create_directory_symlink(dir / "real", dir / "link");
    EXPECT_EQ(FolderTotalSize((dir / "link").string()), 0);
    EXPECT_EQ(FolderTotalSize((dir / "link").string() + "/"), 0);
    EXPECT_EQ(DirectFilesSize((dir / "link").string()), 0);
}

}  // namespace
}  // namespace tidyrex::analyzer
