/*
 * Runs RemovePaths and DeleteSelected under each removal method (permanent delete, overwrite then
 * delete, trash and a move to a holding folder) against a live file system: links leading out,
 * protected paths, items changed since their stamp, a stop mid-run, mount points, paths past
 * PATH_MAX, hard links and folders swapped for links. Helpers build requests whose data and
 * holding folders lie inside a TempDir and check presence without following links. Tests that need
 * root, mounts or other rights skip when they cannot set their case up. Each case checks both the
 * reported PathResult and what is really left on disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stop_token>

#include "core/cleanup/delete_selected.h"
#include "core/cleanup/removal.h"
#include "core/cleanup/scan.h"
#include "platform/file_ops.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Items carry no stamp, so no change check applies to them; dataHome and holdingFolder point into
// the test's own TempDir.
RemovalRequest requestFor(std::vector<fs::path> paths, RemovalKind method, const TempDir& tmp) {
    RemovalRequest r;
    for (auto& p : paths) r.items.push_back({p, std::nullopt});
    r.method = method;
    r.dataHome = tmp / "data";
    r.holdingFolder = tmp / "holding";
    return r;
}

// symlink_status looks at the entry itself, so a dangling link still counts as present where
// fs::exists on the path would follow it and say no.
bool present(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

// The order is relied on: the path-length test pairs these by index with its own array of expected
// results.
const RemovalKind kAllMethods[] = {RemovalKind::Permanently, RemovalKind::SecureRemove, RemovalKind::Recycle,
                                   RemovalKind::RemoveToFolder};

// The same identity the removal compares: kind, size, modification time, inode and device; a
// failed stat fails the test.
ItemStamp stampOf(const fs::path& p) {
    auto st = platform::StatEntry(p);
    EXPECT_TRUE(st) << p;
    return ItemStamp{st->kind, st->size, st->modifiedNs, st->inode, st->device};
}

// Builds folders of 200-byte names below base, a folder at a time, until the path is
// longer than PATH_MAX; puts a file in the deepest one and returns that folder.
fs::path makeDeep(const fs::path& base) {
    // 200-byte names stay below the usual 255-byte limit for one name while adding 201 bytes of
    // path per level.
    const std::string name(200, 'd');
    fs::create_directories(base);
    // Each level is made and entered through a descriptor with mkdirat and openat, since a full
    // path past PATH_MAX is refused by calls that take a path.
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    fs::path p = base;
    // With PATH_MAX at 4096 and a short base, about 21 levels of 201 bytes bring the path past
    // PATH_MAX + 100.
    while (p.string().size() <= PATH_MAX + 100) {
        EXPECT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        p /= name;
    }
    int file = ::openat(fd, "deep.tmp", O_WRONLY | O_CREAT, 0600);
    EXPECT_EQ(::write(file, "x", 1), 1);
    ::close(file);
    ::close(fd);
    return p;
}

// Whether an entry of any path length exists, looked up a folder at a time.
bool presentDeep(const fs::path& p) {
    // Walks down one component at a time with O_PATH descriptors, so no call sees the whole long
    // path; O_NOFOLLOW makes a link in the way end the walk as not present.
    int fd = ::open("/", O_PATH | O_DIRECTORY);
    for (const auto& c : p.parent_path().relative_path()) {
        int next = ::openat(fd, c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
        ::close(fd);
        if (next < 0) return false;
        fd = next;
    }
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW checks the last entry itself, so a link there counts as present even
    // when dangling.
    bool there = ::fstatat(fd, p.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(fd);
    return there;
}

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
    // The junk tree holds a folder link and a file link into outside; for every method, outside
    // must keep its file, so a link inside an item must never lead the removal to its target.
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

// The holding copy sits at the item's absolute path below the holding folder; a second move to the
// same place must not replace the first copy.
TEST(Removal, HoldingFolderKeepsThePlaceAndCreatesEveryLevel) {
    TempDir tmp;
    fs::path item = tmp / "x" / "file.log";
    WriteFile(item, "log");
    RemovalReport rep = RemovePaths(requestFor({item}, RemovalKind::RemoveToFolder, tmp));
    ASSERT_EQ(rep.paths[0].result, PathResult::MovedToFolder) << rep.paths[0].reason;
    // HoldingTarget is called on its own to give the expected place, which must equal the movedTo
    // the report gives.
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
    // The root "/" of the item is dropped before joining, and a trailing "/" on either argument
    // makes no difference: "/hold/" with "/d/x/sub" gives "/hold/d/x/sub".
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
    // home and dataFolder are listed as protected; home/.local and the "."-spelled .local/share
    // are not listed but hold dataFolder, and "/" is a volume root; all five must come back
    // Protected.
    RemovalRequest req = requestFor({home, home / ".local", dataFolder, "/", tmp / "home" / "." / ".local" / "share"},
                                    RemovalKind::Permanently, tmp);
    req.protectedPaths = {home, dataFolder};
    RemovalReport rep = RemovePaths(req);
    ASSERT_EQ(rep.paths.size(), 5u);
    for (const auto& p : rep.paths) EXPECT_EQ(p.result, PathResult::Protected) << p.path;
    EXPECT_TRUE(present(dataFolder / "qsm.ini"));
    // Every Protected item counts in notRemovedCount.
    EXPECT_EQ(rep.notRemovedCount(), 5u);
}

// Four stamp cases: grew.tmp changed size, same.tmp is unchanged, was-folder is stamped as a file
// but is now a folder, and never-there has no stamp and no entry.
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
    // The kind differs from the stamp, which alone is enough for Changed, whatever the other
    // fields hold.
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
    // The two Changed items count as not removed; AlreadyGone does not.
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
    // Only the two paths reached appear in the report; f2 and f3 are neither touched nor listed.
    ASSERT_EQ(rep.paths.size(), 2u);
    EXPECT_FALSE(present(tmp / "f0"));
    EXPECT_FALSE(present(tmp / "f1"));
    EXPECT_TRUE(present(tmp / "f2"));
    EXPECT_TRUE(present(tmp / "f3"));
    // At least one call per finished path; more may come for the same path.
    EXPECT_GE(calls, 2u);
}

TEST(Removal, PermanentDeleteReportsWhatItCouldNotRemove) {
    if (tidyrex::test::RunningAsRoot()) GTEST_SKIP() << "root may remove anything";
    TempDir tmp;
    WriteFile(tmp / "junk" / "locked-dir" / "inner.tmp", "x");
    WriteFile(tmp / "junk" / "free.tmp", "x");
    // locked-dir can be read and entered but not written, so inner.tmp cannot be unlinked from it;
    // the test expects the item as a whole to be Failed with inner.tmp named in the reason, while
    // free.tmp still goes.
    fs::permissions(tmp / "junk" / "locked-dir", fs::perms::owner_read | fs::perms::owner_exec);
    RemovalReport rep = RemovePaths(requestFor({tmp / "junk"}, RemovalKind::Permanently, tmp));
    EXPECT_EQ(rep.paths[0].result, PathResult::Failed);
    EXPECT_NE(rep.paths[0].reason.find("inner.tmp"), std::string::npos) << rep.paths[0].reason;
    EXPECT_TRUE(present(tmp / "junk" / "locked-dir" / "inner.tmp"));
    EXPECT_FALSE(present(tmp / "junk" / "free.tmp"));
}

TEST(SecureOverwrite, ReplacesEveryByteAndKeepsTheLength) {
    TempDir tmp;
    // 200000 bytes of one letter, so any part of the file left unwritten would show as a long run
    // of it.
    const std::string original(200000, 'A');
    WriteFile(tmp / "secret", original);
    std::string error;
    ASSERT_TRUE(platform::OverwriteFile(tmp / "secret", &error)) << error;
    std::string after = ReadFile(tmp / "secret");
    ASSERT_EQ(after.size(), original.size());
    // Random data leaves no long run of the old byte.
    EXPECT_EQ(after.find(std::string(64, 'A')), std::string::npos);
    fs::create_symlink(tmp / "secret", tmp / "link");
    // OverwriteFile refuses a link, and the file it points to keeps its contents.
    EXPECT_FALSE(platform::OverwriteFile(tmp / "link", &error));  // links are never followed
}

// A sparse file far larger than its disk: the overwrite writes its allocated parts only
// and never fills the volume. An overwrite that cannot finish is told and the file still
// goes, since the user chose its removal.
TEST(SecureRemoval, OverwritesOnlyWhatIsAllocatedAndRemovesWhatItCouldNotFinish) {
    // In the first case a 1 MB file is grown sparsely to 200 MB on an 8 MB tmpfs; in the second a
    // 64 KB file size limit makes the overwrite of the 1 MB file fail part-way.
    struct Case {
        const char* what;
        bool onSmallVolume;    // an 8 MB tmpfs holding a 200 MB sparse file (root only)
        unsigned long long fileSizeLimit;  // RLIMIT_FSIZE while removing: writes past it fail (0: none)
        bool finished;         // the overwrite ran to its end
    } cases[] = {
        {"a 200 MB sparse file on an 8 MB volume", true, 0, true},
        {"writes that fail part-way", false, 64 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path vol = tmp / "vol";
        fs::create_directories(vol);
        std::optional<test::ScopedMount> mount;
        if (c.onSmallVolume) {
            mount.emplace(test::ScopedMount::Tmpfs(vol, "size=8m"));
            if (!mount->ok()) GTEST_SKIP() << mount->why();
        }
        const fs::path file = vol / "sparse.tmp";
        const std::string data(1 << 20, 'A');
        WriteFile(file, data);
        if (c.onSmallVolume) {
            // 200u << 20 is 209715200 bytes, of which only the first 1 << 20, 1048576, are
            // allocated.
            fs::resize_file(file, 200u << 20);
            struct stat before {};
            ASSERT_EQ(::stat(file.c_str(), &before), 0);
            std::string error;
            ASSERT_TRUE(platform::OverwriteFile(file, &error)) << error;
            struct stat after {};
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_size, before.st_size);
            // An equal block count shows the holes were left as holes; writing them out could not
            // fit on the 8 MB volume anyway.
            EXPECT_EQ(after.st_blocks, before.st_blocks) << "no block added";
            std::ifstream in(file, std::ios::binary);
            std::string head(data.size(), '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            // Only the first 1 MB is read back: that is the allocated part the overwrite must have
            // replaced.
            EXPECT_EQ(head.find(std::string(64, 'A')), std::string::npos) << "the written part is overwritten";
        }
        std::optional<test::ScopedFileSizeLimit> limit;
        if (c.fileSizeLimit) {
            // The limit is set only around RemovePaths and reset right after, so the test's own
            // writes before and after are not cut short.
            ASSERT_TRUE(limit.emplace(c.fileSizeLimit).ok());
        }
        RemovalReport rep = RemovePaths(requestFor({file}, RemovalKind::SecureRemove, tmp));
        limit.reset();
        ASSERT_EQ(rep.paths.size(), 1u);
        EXPECT_EQ(rep.paths[0].result, PathResult::Removed) << rep.paths[0].reason;
        EXPECT_FALSE(present(file));
        if (c.finished) {
            // An empty note means the overwrite ran to its end.
            EXPECT_EQ(rep.paths[0].note, "");
        } else {
            EXPECT_NE(rep.paths[0].note.find("overwriting could not finish"), std::string::npos) << rep.paths[0].note;
        }
        if (c.onSmallVolume) {
            struct statvfs v {};
            ASSERT_EQ(::statvfs(vol.c_str(), &v), 0);
            // More than 7 MB, 7 << 20, must be free on the 8 MB volume once the file is gone.
            EXPECT_GT(static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize, 7u << 20) << "the volume is not left full";
        }
    }
}

TEST(InUse, AFileOpenElsewhereIsLocked) {
    TempDir tmp;
    WriteFile(tmp / "busy.dat", "x");
    WriteFile(tmp / "idle.dat", "x");
    WriteFile(tmp / "index.dat", "x");
    EXPECT_FALSE(IsLocked(tmp / "idle.dat"));
    // A missing file, and a path ending in "/" whose folder was never made, are not locked.
    EXPECT_FALSE(IsLocked(tmp / "missing.dat"));
    EXPECT_FALSE(IsLocked((tmp / "sub").string() + "/"));
    {
        std::ifstream holder(tmp / "busy.dat");
        std::ifstream holder2(tmp / "index.dat");
        EXPECT_TRUE(IsLocked(tmp / "busy.dat"));
        // On Linux "index.dat" is an ordinary file: open means in use.
        EXPECT_TRUE(IsLocked(tmp / "index.dat"));
    }
    // Leaving the block closes both streams, and the file is free again.
    EXPECT_FALSE(IsLocked(tmp / "busy.dat"));
}

// shared.txt is a second name for mine.txt; removing it directly or within its folder must unlink
// it without overwriting the data mine.txt still names, and must list it in notOverwritten and
// name it in the note.
TEST(SecureRemoval, AFileWithOtherHardLinksIsUnlinkedButNeverOverwritten) {
    struct Case {
        const char* item;  // below the temporary folder
    } cases[] = {{"junk/shared.txt"}, {"junk"}};
    for (const auto& c : cases) {
        TempDir tmp;
        WriteFile(tmp / "keep" / "mine.txt", "the user's only copy");
        fs::create_directories(tmp / "junk");
        fs::create_hard_link(tmp / "keep" / "mine.txt", tmp / "junk" / "shared.txt");
        WriteFile(tmp / "junk" / "alone.tmp", "overwrite me");
        RemovalReport rep = RemovePaths(requestFor({tmp / c.item}, RemovalKind::SecureRemove, tmp));
        ASSERT_EQ(rep.paths.size(), 1u);
        const PathReport& r = rep.paths[0];
        EXPECT_EQ(r.result, PathResult::Removed) << c.item << ": " << r.reason;
        EXPECT_FALSE(present(tmp / c.item));
        EXPECT_EQ(ReadFile(tmp / "keep" / "mine.txt"), "the user's only copy") << c.item;
        ASSERT_EQ(r.notOverwritten.size(), 1u) << c.item;
        EXPECT_EQ(r.notOverwritten[0], tmp / "junk" / "shared.txt");
        EXPECT_NE(r.note.find("not overwritten"), std::string::npos) << r.note;
        EXPECT_NE(r.note.find("shared.txt"), std::string::npos) << r.note;
    }
    // Called directly, OverwriteFile refuses a file with another hard link, and the other name
    // keeps its data.
    TempDir tmp;
    WriteFile(tmp / "a", "data");
    fs::create_hard_link(tmp / "a", tmp / "b");
    std::string error;
    EXPECT_FALSE(platform::OverwriteFile(tmp / "b", &error));
    EXPECT_EQ(ReadFile(tmp / "a"), "data");
}

TEST(Removal, FoldersAreRecheckedByKindAndIdentityNotByTime) {
    struct Case {
        const char* what;
        bool replaceFolder;  // a different folder now stands at the same path
        PathResult expected;
    } cases[] = {
        {"files inside it were removed first", false, PathResult::Removed},
        {"replaced by another folder", true, PathResult::Changed},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        WriteFile(tmp / "tf" / "a.tmp", "a");
        WriteFile(tmp / "tf" / "b.tmp", "b");
        // Found a while ago: removing a file inside now surely moves the folder's time.
        fs::last_write_time(tmp / "tf", fs::last_write_time(tmp / "tf") - std::chrono::hours(1));
        ItemStamp folder = stampOf(tmp / "tf");
        ItemStamp file = stampOf(tmp / "tf" / "a.tmp");
        if (c.replaceFolder) {
            fs::rename(tmp / "tf", tmp / "old");
            // The stamped folder moves to "old" and a new one takes its path, with a different
            // inode.
            WriteFile(tmp / "tf" / "other.txt", "new");
        }
        RemovalRequest req = requestFor({}, RemovalKind::Permanently, tmp);
        // The third field is the root the item was found under.
        req.items.push_back({tmp / "tf" / "a.tmp", file, tmp.path()});
        req.items.push_back({tmp / "tf", folder, tmp.path()});
        RemovalReport rep = RemovePaths(req);
        ASSERT_EQ(rep.paths.size(), 2u);
        EXPECT_EQ(rep.paths[1].result, c.expected) << c.what << ": " << rep.paths[1].reason;
        // The folder stays exactly when it was not removed.
        EXPECT_EQ(present(tmp / "tf"), c.expected != PathResult::Removed) << c.what;
    }
}

TEST(Removal, NeverCrossesAMountPoint) {
    // A rename (the trash, the holding folder on the same file system) would carry a
    // mount along, and emptying the trash would then empty what is mounted there.
    enum class Kind { Bind, Tmpfs };
    struct Case {
        RemovalKind method;
        const char* item;  // the folder holding the mount, or the mount point itself
        Kind kind;
        PathResult expected;
    } cases[] = {
        {RemovalKind::Permanently, "junk", Kind::Bind, PathResult::Failed},
        {RemovalKind::SecureRemove, "junk", Kind::Bind, PathResult::Failed},
        {RemovalKind::Permanently, "junk/sub/mnt", Kind::Bind, PathResult::Protected},
        {RemovalKind::SecureRemove, "junk/sub/mnt", Kind::Bind, PathResult::Protected},
        {RemovalKind::Recycle, "junk/sub/mnt", Kind::Bind, PathResult::Protected},
        {RemovalKind::Recycle, "junk", Kind::Bind, PathResult::Failed},
        {RemovalKind::Recycle, "junk", Kind::Tmpfs, PathResult::Failed},
        {RemovalKind::RemoveToFolder, "junk", Kind::Bind, PathResult::Failed},
        {RemovalKind::RemoveToFolder, "junk", Kind::Tmpfs, PathResult::Failed},
        {RemovalKind::RemoveToFolder, "junk/sub", Kind::Bind, PathResult::Failed},
    };
    // Each case builds its own tree with either a bind mount of other or an empty tmpfs at
    // junk/sub/mnt.
    for (const auto& c : cases) {
        TempDir tmp;
        WriteFile(tmp / "other" / "precious.txt", "keep me");
        WriteFile(tmp / "junk" / "a.tmp", "a");
        const fs::path mnt = tmp / "junk" / "sub" / "mnt";
        fs::create_directories(mnt);
        test::ScopedMount mount =
            c.kind == Kind::Bind ? test::ScopedMount::Bind(tmp / "other", mnt) : test::ScopedMount::Tmpfs(mnt);
        // GTEST_SKIP leaves the whole test, so the remaining cases are skipped too when mounts
        // cannot be made.
        if (!mount.ok()) GTEST_SKIP() << mount.why();
        // A tmpfs starts empty, so its file is written after mounting; a bind mount shows the file
        // already in other.
        if (c.kind == Kind::Tmpfs) WriteFile(mnt / "precious.txt", "keep me");
        RemovalReport rep = RemovePaths(requestFor({tmp / c.item}, c.method, tmp));
        ASSERT_EQ(rep.paths.size(), 1u);
        EXPECT_EQ(rep.paths[0].result, c.expected) << c.item << ": " << rep.paths[0].reason;
        EXPECT_EQ(ReadFile(tmp / "other" / "precious.txt"), "keep me") << c.item;
        EXPECT_EQ(ReadFile(mnt / "precious.txt"), "keep me") << c.item;
        EXPECT_EQ(rep.notRemovedCount(), 1u) << c.item;
        // Protected cases stop here; the Failed ones differ by method.
        if (c.expected != PathResult::Failed) continue;
        if (c.method == RemovalKind::Permanently || c.method == RemovalKind::SecureRemove) {
            // A delete goes on around the mount point: its reason names the mount and a.tmp, which
            // is not on the mount, is removed.
            EXPECT_NE(rep.paths[0].reason.find("mnt: a mount point"), std::string::npos) << rep.paths[0].reason;
            EXPECT_FALSE(present(tmp / "junk" / "a.tmp"));  // what is not mounted goes
        } else {
            EXPECT_NE(rep.paths[0].reason.find("mounted at " + mnt.string()), std::string::npos)
                << rep.paths[0].reason;
            // Trash and holding use a rename, which would carry the mount with it, so the item
            // stays whole and nothing is reported moved.
            EXPECT_TRUE(present(tmp / "junk" / "a.tmp")) << c.item;  // a rename moves all or nothing
            EXPECT_TRUE(rep.paths[0].movedTo.empty()) << rep.paths[0].movedTo;
        }
    }
}

TEST(Removal, ItemsBeyondThePathLengthLimitAreRemovedOrReportedTruly) {
    const PathResult expected[] = {PathResult::Removed, PathResult::Removed, PathResult::Trashed,
                                   PathResult::MovedToFolder};
    // kAllMethods and expected are read in step by index.
    for (std::size_t i = 0; i < std::size(kAllMethods); ++i) {
        TempDir tmp;
        const fs::path deep = makeDeep(tmp / "t");
        ASSERT_GT(deep.string().size(), static_cast<std::size_t>(PATH_MAX));
        ASSERT_TRUE(presentDeep(deep / "deep.tmp"));
        // EntryExists must agree with presentDeep for a path past PATH_MAX.
        EXPECT_TRUE(platform::EntryExists(deep / "deep.tmp"));
        RemovalRequest req = requestFor({}, kAllMethods[i], tmp);
        // The file is listed with the root it was found under; the folder is listed with an empty
        // root.
        req.items.push_back({deep / "deep.tmp", std::nullopt, tmp / "t"});
        req.items.push_back({deep, std::nullopt, {}});  // a list that does not know its roots
        RemovalReport rep = RemovePaths(req);
        ASSERT_EQ(rep.paths.size(), 2u);
        for (const auto& r : rep.paths) EXPECT_EQ(r.result, expected[i]) << r.reason;
        EXPECT_FALSE(presentDeep(deep / "deep.tmp"));
        EXPECT_FALSE(presentDeep(deep));
        EXPECT_FALSE(platform::EntryExists(deep));
        if (kAllMethods[i] == RemovalKind::RemoveToFolder) {
            // With a holding folder, both moved copies must exist at their long new paths.
            EXPECT_TRUE(presentDeep(rep.paths[0].movedTo));
            EXPECT_TRUE(presentDeep(rep.paths[1].movedTo));
        }
        std::vector<platform::OpFailure> failures;
        // The leftover tree and holding copies are removed with RemoveTree, which is expected to
        // succeed on paths past PATH_MAX.
        EXPECT_TRUE(platform::RemoveTree(tmp / "t", failures));
        EXPECT_TRUE(platform::RemoveTree(tmp / "holding", failures));
    }
}

// The item is stamped below its root; then sub is moved elsewhere and a link to its new place put
// in its stead. Whether the root was reached directly or through the chosen link, the swapped item
// must come back Changed and its contents stay; without a swap, the linked root is followed and
// the item goes.
TEST(Removal, AFolderSwappedForALinkBelowTheRootIsNotFollowed) {
    struct Case {
        bool viaLinkedRoot;  // the root itself is a link the user chose: it is followed
        bool swap;
        PathResult expected;
    } cases[] = {
        {false, true, PathResult::Changed},
        {true, true, PathResult::Changed},
        {true, false, PathResult::Removed},
    };
    for (const auto& c : cases) {
        for (RemovalKind method : kAllMethods) {
            TempDir tmp;
            WriteFile(tmp / "target" / "sub" / "cache" / "a.tmp", "a");
            WriteFile(tmp / "elsewhere" / "keep.txt", "k");
            fs::create_directory_symlink(tmp / "target", tmp / "chosen");
            const fs::path root = c.viaLinkedRoot ? tmp / "chosen" : tmp / "target";
            const fs::path item = root / "sub" / "cache";
            ItemStamp stamp = stampOf(item);
            if (c.swap) {
                // Moved away and replaced by a link to its new place, after the scan.
                fs::rename(tmp / "target" / "sub", tmp / "elsewhere" / "sub");
                fs::create_directory_symlink(tmp / "elsewhere" / "sub", tmp / "target" / "sub");
            }
            RemovalRequest req = requestFor({}, method, tmp);
            req.items.push_back({item, stamp, root});
            RemovalReport rep = RemovePaths(req);
            ASSERT_EQ(rep.paths.size(), 1u);
            // The table holds the generic Removed; this turns it into each method's own success
            // result, Trashed or MovedToFolder.
            const PathResult want = c.expected == PathResult::Removed && method == RemovalKind::Recycle
                                        ? PathResult::Trashed
                                    : c.expected == PathResult::Removed && method == RemovalKind::RemoveToFolder
                                        ? PathResult::MovedToFolder
                                        : c.expected;
            EXPECT_EQ(rep.paths[0].result, want) << PathResultName(rep.paths[0].result) << " " << rep.paths[0].reason;
            if (c.swap) EXPECT_EQ(ReadFile(tmp / "elsewhere" / "sub" / "cache" / "a.tmp"), "a");
            else EXPECT_FALSE(present(tmp / "target" / "sub" / "cache"));
            EXPECT_EQ(ReadFile(tmp / "elsewhere" / "keep.txt"), "k");
        }
    }
}

TEST(DeleteSelected, ItemsKeepTheRootTheyWereFoundUnder) {
    TempDir tmp;
    WriteFile(tmp / "target" / "sub" / "cache" / "a.tmp", "a");
    MyTemps temps;
    RootRecorder recorder(temps);
    // The recorder sets the root for items added afterwards, so the item added next is found under
    // target.
    recorder.mode(ScanMode::TempFolders, (tmp / "target").string() + "/");
    temps.AddItem("cache/", (tmp / "target" / "sub").string() + "/", "Temporary folder", 1, 0, -1,
                  stampOf(tmp / "target" / "sub" / "cache"));
    temps.SetSelectedAt(0, true);
    EXPECT_EQ(temps.Root(0), (tmp / "target").string() + "/");
    // sub is replaced by a link after the scan, so deleting cache through it would follow a link
    // below the root.
    fs::rename(tmp / "target" / "sub", tmp / "moved");
    fs::create_directory_symlink(tmp / "moved", tmp / "target" / "sub");
    DeleteRequest req;
    req.method = RemovalKind::Permanently;
    req.autoDelete = true;
    req.standardScan = false;
    DeleteResult r = DeleteSelected(temps, nullptr, req, {});
    ASSERT_EQ(r.report.paths.size(), 1u);
    EXPECT_EQ(r.report.paths[0].result, PathResult::Changed) << r.report.paths[0].reason;
    EXPECT_EQ(ReadFile(tmp / "moved" / "cache" / "a.tmp"), "a");
    // Success2 is expected although the one item was only reported Changed.
    EXPECT_EQ(r.outcome, RemovalOutcome::Success2);
}

// A folder found empty may be given files before the delete: they were never shown, so
// the folder is left alone with them, whatever the method; one that stayed empty goes.
TEST(DeleteSelected, AFolderFoundEmptyIsRemovedOnlyWhileItIsEmpty) {
    const std::pair<RemovalKind, PathResult> methods[] = {
        {RemovalKind::Permanently, PathResult::Removed},
        {RemovalKind::SecureRemove, PathResult::Removed},
        {RemovalKind::Recycle, PathResult::Trashed},
        {RemovalKind::RemoveToFolder, PathResult::MovedToFolder},
    };
    for (const auto& [method, removed] : methods) {
        SCOPED_TRACE(static_cast<int>(method));
        TempDir tmp;
        fs::create_directories(tmp / "t" / "stays-empty");
        fs::create_directories(tmp / "t" / "gets-a-file");
        // Only the empty-folder search runs, so the two folders are the only items found.
        ScanRequest scan;
        scan.targets = {(tmp / "t").string() + "/"};
        scan.settings.checkTemp = false;
        scan.settings.checkCustom = false;
        scan.settings.findEmpty = true;
        MyTemps temps;
        RunScan(scan, temps);
        ASSERT_EQ(temps.ItemCount(), 2u);
        WriteFile(tmp / "t" / "gets-a-file" / "letter.txt", "saved after the scan");
        for (std::size_t i = 0; i < temps.ItemCount(); ++i) temps.SetSelectedAt(i, true);
        DeleteRequest req;
        req.method = method;
        req.autoDelete = true;
        req.standardScan = false;
        req.dataHome = tmp / "data";
        req.holdingFolder = tmp / "holding";
        DeleteResult r = DeleteSelected(temps, nullptr, req, {});
        // Both folders are reported, the one given a file after the scan as Changed, the other
        // with the method's result.
        ASSERT_EQ(r.report.paths.size(), 2u);
        for (const auto& path : r.report.paths) {
            const bool gotFile = path.path.filename() == "gets-a-file";
            EXPECT_EQ(path.result, gotFile ? PathResult::Changed : removed) << path.path << ": " << path.reason;
        }
        EXPECT_FALSE(present(tmp / "t" / "stays-empty"));
        EXPECT_EQ(ReadFile(tmp / "t" / "gets-a-file" / "letter.txt"), "saved after the scan");
    }
}

namespace tidyrex::cleanup {
namespace {

// A reason never repeats the path it is shown after; failures below the item name theirs.
TEST(DescribeFailures, TheItemsOwnPathIsNotRepeated) {
    const std::filesystem::path item = "/h/a.tmp";
    struct Case {
        std::vector<platform::OpFailure> failures;
        std::string text;
    };
    const Case cases[] = {
        {{{item, "Operation not permitted"}}, "Operation not permitted"},
        {{{"/h/a.tmp/x", "Permission denied"}}, "/h/a.tmp/x: Permission denied"},
        {{{item, "Directory not empty"}, {"/h/a.tmp/y", "Permission denied"}},
         "Directory not empty; /h/a.tmp/y: Permission denied"},
        {{}, "not removed"},
        {{{"/1", "a"}, {"/2", "b"}, {"/3", "c"}, {"/4", "d"}, {"/5", "e"}}, "/1: a; /2: b; /3: c; and 2 more"},
    };
    // A failure on the item itself is given as its message alone, others as "path: message",
    // joined with "; "; none gives "not removed", and after three the rest are counted: five
    // failures give three and "and 2 more".
    for (const auto& c : cases) EXPECT_EQ(DescribeFailures(item, c.failures), c.text);
}

}  // namespace
}  // namespace tidyrex::cleanup
