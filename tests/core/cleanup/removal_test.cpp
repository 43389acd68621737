#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stop_token>

#include "core/cleanup/removal.h"
#include "platform/file_ops.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

RemovalRequest requestFor(std::vector<fs::path> paths, RemovalKind method, const TempDir& tmp) {
    RemovalRequest r;
    for (auto& p : paths) r.items.push_back({p, std::nullopt});
    r.method = method;
    r.dataHome = tmp / "data";
    r.holdingFolder = tmp / "holding";
    return r;
}

bool present(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

}  // namespace

TEST(Removal, EveryMethodRemovesAFolderWithoutFollowingLinksOut) {
    struct Case {
        RemovalKind method;
        PathResult expected;
    } cases[] = {
        {RemovalKind::Permanently, PathResult::Removed},
        {RemovalKind::SecureRemove, PathResult::Removed},
        {RemovalKind::Recycle, PathResult::Trashed},
        {RemovalKind::RemoveToFolder, PathResult::MovedToFolder},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        WriteFile(tmp / "outside" / "precious.txt", "keep me");
        WriteFile(tmp / "junk" / "a.tmp", "aaaa");
        WriteFile(tmp / "junk" / "deep" / "b.tmp", "bbbb");
        fs::create_directory_symlink(tmp / "outside", tmp / "junk" / "deep" / "to-outside");
        fs::create_symlink(tmp / "outside" / "precious.txt", tmp / "junk" / "file-link");
        RemovalReport rep = RemovePaths(requestFor({tmp / "junk"}, c.method, tmp));
        ASSERT_EQ(rep.paths.size(), 1u);
        EXPECT_EQ(rep.paths[0].result, c.expected) << PathResultName(rep.paths[0].result) << " " << rep.paths[0].reason;
        EXPECT_FALSE(present(tmp / "junk"));
        EXPECT_EQ(ReadFile(tmp / "outside" / "precious.txt"), "keep me");
        EXPECT_EQ(rep.notRemovedCount(), 0u);
        EXPECT_FALSE(rep.stopped);
    }
}

TEST(Removal, HoldingFolderKeepsThePlaceAndCreatesEveryLevel) {
    TempDir tmp;
    fs::path item = tmp / "x" / "file.log";
    WriteFile(item, "log");
    RemovalReport rep = RemovePaths(requestFor({item}, RemovalKind::RemoveToFolder, tmp));
    ASSERT_EQ(rep.paths[0].result, PathResult::MovedToFolder) << rep.paths[0].reason;
    fs::path expected = HoldingTarget(tmp / "holding", item);
    EXPECT_EQ(rep.paths[0].movedTo, expected);
    EXPECT_EQ(ReadFile(expected), "log");
    // The same place again: the first copy stays, the second gets a free name.
    WriteFile(item, "log 2");
    rep = RemovePaths(requestFor({item}, RemovalKind::RemoveToFolder, tmp));
    ASSERT_EQ(rep.paths[0].result, PathResult::MovedToFolder);
    EXPECT_EQ(ReadFile(expected), "log");
    EXPECT_EQ(ReadFile(rep.paths[0].movedTo), "log 2");
}

TEST(Removal, HoldingTargetDropsTheRoot) {
    EXPECT_EQ(HoldingTarget("/hold", "/tmp/x/f.txt"), fs::path("/hold/tmp/x/f.txt"));
    EXPECT_EQ(HoldingTarget("/hold/", "/d/x/sub"), fs::path("/hold/d/x/sub"));
    EXPECT_EQ(HoldingTarget("/hold", "/d/x/sub/"), fs::path("/hold/d/x/sub"));
}

TEST(Removal, ProtectedPathsAndVolumeRootsAreNeverRemoved) {
    TempDir tmp;
    fs::path home = tmp / "home";
    fs::path dataFolder = home / ".local" / "share" / "Pelmora Tidyrex";
    WriteFile(dataFolder / "qsm.ini", "x");
    WriteFile(home / "doc.txt", "x");
    RemovalRequest req = requestFor({home, home / ".local", dataFolder, "/", tmp / "home" / "." / ".local" / "share"},
                                    RemovalKind::Permanently, tmp);
    req.protectedPaths = {home, dataFolder};
    RemovalReport rep = RemovePaths(req);
    ASSERT_EQ(rep.paths.size(), 5u);
    for (const auto& p : rep.paths) EXPECT_EQ(p.result, PathResult::Protected) << p.path;
    EXPECT_TRUE(present(dataFolder / "qsm.ini"));
    EXPECT_EQ(rep.notRemovedCount(), 5u);
}

TEST(Removal, ChangedItemsAreSkippedAndReported) {
    TempDir tmp;
    WriteFile(tmp / "grew.tmp", "1234");
    WriteFile(tmp / "same.tmp", "1234");
    auto grewStamp = platform::StatEntry(tmp / "grew.tmp");
    auto sameStamp = platform::StatEntry(tmp / "same.tmp");
    WriteFile(tmp / "grew.tmp", "123456789");
    fs::create_directory(tmp / "was-folder");
    RemovalRequest req = requestFor({}, RemovalKind::Permanently, tmp);
    req.items.push_back({tmp / "grew.tmp", ItemStamp{platform::EntryKind::File, grewStamp->size, grewStamp->modifiedNs, grewStamp->inode}});
    req.items.push_back({tmp / "same.tmp", ItemStamp{platform::EntryKind::File, sameStamp->size, sameStamp->modifiedNs, sameStamp->inode}});
    req.items.push_back({tmp / "was-folder", ItemStamp{platform::EntryKind::File, 0, 0, 0}});
    req.items.push_back({tmp / "never-there", std::nullopt});
    RemovalReport rep = RemovePaths(req);
    ASSERT_EQ(rep.paths.size(), 4u);
    EXPECT_EQ(rep.paths[0].result, PathResult::Changed);
    EXPECT_EQ(rep.paths[1].result, PathResult::Removed);
    EXPECT_EQ(rep.paths[2].result, PathResult::Changed);
    EXPECT_EQ(rep.paths[3].result, PathResult::AlreadyGone);
    EXPECT_TRUE(present(tmp / "grew.tmp"));
    EXPECT_TRUE(present(tmp / "was-folder"));
    EXPECT_EQ(rep.notRemovedCount(), 2u);
}

TEST(Removal, StopFinishesThePathAtHandAndLeavesTheRest) {
    TempDir tmp;
    for (int i = 0; i < 4; ++i) WriteFile(tmp / ("f" + std::to_string(i)), "x");
    std::stop_source source;
    std::size_t calls = 0;
    RemovalReport rep = RemovePaths(requestFor({tmp / "f0", tmp / "f1", tmp / "f2", tmp / "f3"}, RemovalKind::Permanently, tmp),
                                    source.get_token(), [&](std::size_t done, std::size_t, std::string_view) {
                                        ++calls;
                                        if (done == 1) source.request_stop();  // while f1 is at hand
                                    });
    EXPECT_TRUE(rep.stopped);
    ASSERT_EQ(rep.paths.size(), 2u);
    EXPECT_FALSE(present(tmp / "f0"));
    EXPECT_FALSE(present(tmp / "f1"));
    EXPECT_TRUE(present(tmp / "f2"));
    EXPECT_TRUE(present(tmp / "f3"));
    EXPECT_GE(calls, 2u);
}

TEST(Removal, PermanentDeleteReportsWhatItCouldNotRemove) {
    if (tidyrex::test::RunningAsRoot()) GTEST_SKIP() << "root may remove anything";
    TempDir tmp;
    WriteFile(tmp / "junk" / "locked-dir" / "inner.tmp", "x");
    WriteFile(tmp / "junk" / "free.tmp", "x");
    fs::permissions(tmp / "junk" / "locked-dir", fs::perms::owner_read | fs::perms::owner_exec);
    RemovalReport rep = RemovePaths(requestFor({tmp / "junk"}, RemovalKind::Permanently, tmp));
    EXPECT_EQ(rep.paths[0].result, PathResult::Failed);
    EXPECT_NE(rep.paths[0].reason.find("inner.tmp"), std::string::npos) << rep.paths[0].reason;
    EXPECT_TRUE(present(tmp / "junk" / "locked-dir" / "inner.tmp"));
    EXPECT_FALSE(present(tmp / "junk" / "free.tmp"));
}

TEST(SecureOverwrite, ReplacesEveryByteAndKeepsTheLength) {
    TempDir tmp;
    const std::string original(200000, 'A');
    WriteFile(tmp / "secret", original);
    std::string error;
    ASSERT_TRUE(platform::OverwriteFile(tmp / "secret", &error)) << error;
    std::string after = ReadFile(tmp / "secret");
    ASSERT_EQ(after.size(), original.size());
    // Random data leaves no long run of the old byte.
    EXPECT_EQ(after.find(std::string(64, 'A')), std::string::npos);
    fs::create_symlink(tmp / "secret", tmp / "link");
    EXPECT_FALSE(platform::OverwriteFile(tmp / "link", &error));  // links are never followed
}

TEST(InUse, AFileOpenElsewhereIsLocked) {
    TempDir tmp;
    WriteFile(tmp / "busy.dat", "x");
    WriteFile(tmp / "idle.dat", "x");
    WriteFile(tmp / "index.dat", "x");
    EXPECT_FALSE(IsLocked(tmp / "idle.dat"));
    EXPECT_FALSE(IsLocked(tmp / "missing.dat"));
    EXPECT_FALSE(IsLocked((tmp / "sub").string() + "/"));
    {
        std::ifstream holder(tmp / "busy.dat");
        std::ifstream holder2(tmp / "index.dat");
        EXPECT_TRUE(IsLocked(tmp / "busy.dat"));
        // On Linux "index.dat" is an ordinary file: open means in use.
        EXPECT_TRUE(IsLocked(tmp / "index.dat"));
    }
    EXPECT_FALSE(IsLocked(tmp / "busy.dat"));
}
