// Folder listing and the size walk on real folders.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/dir_walk.h"
#include "platform/folder_reader.h"
#include "support/test_support.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Collects the listing into a map keyed by name, so entries can be looked up in any order. The
// visitor returns true to keep the listing going, and the folder's status is handed back only when
// asked for.
std::map<std::string, DirEntry> ListAll(const fs::path& folder, bool withSizes, ListStatus* status = nullptr) {
    std::map<std::string, DirEntry> out;
    ListStatus s = ListFolder(folder, [&](const DirEntry& e) {
        out[e.name] = e;
        return true;
    }, withSizes);
    if (status) *status = s;
    return out;
}

TEST(ListFolder, EntriesWithKindsSizesAndHiddenMark) {
    TempDir dir;
    test::WriteFile(dir / "file", std::string(123, 'x'));
    test::WriteFile(dir / ".hidden", std::string(7, 'x'));
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / ".hidden-dir");
    fs::create_symlink("file", dir / "link");
    fs::create_directory_symlink("sub", dir / "dirlink");
    // A name holding a newline must come through as one entry.
    test::WriteFile(dir / "new\nline", "ab");

    ListStatus status;
    auto e = ListAll(dir.path(), true, &status);
    EXPECT_EQ(status, ListStatus::Ok);
    // Seven entries: file, .hidden, sub, .hidden-dir, link, dirlink and the newline name; "." and
    // ".." are not reported.
    ASSERT_EQ(e.size(), 7u);
    EXPECT_FALSE(e.count(".") || e.count(".."));
    EXPECT_EQ(e["file"].size, 123u);
    EXPECT_FALSE(e["file"].isFolder);
    EXPECT_FALSE(e["file"].hidden);
    EXPECT_EQ(e["file"].links, 1u);
    // hidden follows from the leading dot, for files and folders alike.
    EXPECT_TRUE(e[".hidden"].hidden);
    EXPECT_TRUE(e["sub"].isFolder);
    // A folder is listed with size 0; its contents are not added.
    EXPECT_EQ(e["sub"].size, 0u);
    EXPECT_TRUE(e[".hidden-dir"].isFolder);
    EXPECT_TRUE(e[".hidden-dir"].hidden);
    EXPECT_TRUE(e["link"].isLink);
    // A symbolic link is described as itself, not its target.
    EXPECT_EQ(e["link"].size, 4u);  // the link itself: "file"
    EXPECT_TRUE(e["dirlink"].isLink);
    // A link to a folder is a link, not a folder: it is not followed.
    EXPECT_FALSE(e["dirlink"].isFolder);
    EXPECT_EQ(e["new\nline"].size, 2u);
    EXPECT_NE(e["file"].inode, 0u);

    // Without sizes, the kinds are still reported for each entry.
    auto quick = ListAll(dir.path(), false);
    ASSERT_EQ(quick.size(), 7u);
    EXPECT_TRUE(quick["sub"].isFolder);
    EXPECT_FALSE(quick["dirlink"].isFolder);
    EXPECT_FALSE(quick["file"].isFolder);
}

TEST(ListFolder, StatusOfTheFolder) {
    TempDir dir;
    test::WriteFile(dir / "file", "x");
    fs::create_directories(dir / "sub");
    fs::create_directory_symlink(dir / "sub", dir / "link");
    struct Case {
        fs::path path;
        ListStatus status;
    } cases[] = {
        {dir.path(), ListStatus::Ok},
        {dir.path().string() + "/", ListStatus::Ok},
        {dir / "missing", ListStatus::NotFound},
        {dir / "missing" / "deeper", ListStatus::NotFound},
        {dir / "file", ListStatus::NotAFolder},
        {dir / "file" / "below", ListStatus::NotFound},
        {dir / "link", ListStatus::NotAFolder},
        {dir.path().string() + "/link/", ListStatus::NotAFolder},
        {"", ListStatus::NotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(ListFolder(c.path, [](const DirEntry&) { return true; }), c.status) << c.path;
}

TEST(ListFolder, NoAccess) {
    // Permission bits do not stop root, so the test can only run as an ordinary user.
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    EXPECT_EQ(ListFolder(dir / "locked", [](const DirEntry&) { return true; }), ListStatus::NoAccess);
    // When the root of the walk cannot be read, its status is NoAccess and it counts as one
    // unreadable folder.
    auto r = SumFolderSizes(dir / "locked", {});
    EXPECT_EQ(r.status, ListStatus::NoAccess);
    EXPECT_EQ(r.unreadable, 1u);
    // Access is given back so the temporary folder can be deleted.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(ListFolder, VisitorEndsTheListing) {
    TempDir dir;
    for (int i = 0; i < 50; ++i) test::WriteFile(dir / ("f" + std::to_string(i)), "x");
    int seen = 0;
    // The third call makes ++seen equal 3, so the visitor returns false and the listing ends after
    // three entries, still with status Ok.
    EXPECT_EQ(ListFolder(dir.path(), [&](const DirEntry&) { return ++seen < 3; }), ListStatus::Ok);
    EXPECT_EQ(seen, 3);
}

// A random tree with hidden entries, links and hard links; returns the expected sum.
struct Tree {
    // The expected totals. folders starts at 1 because the walk counts its root.
    std::uint64_t bytes = 0, files = 0, folders = 1;
};

// The seed fixes the random choices, so each run builds the same tree.
Tree MakeTree(const fs::path& root, unsigned seed, int folders, int files) {
    std::mt19937 rng(seed);
    Tree t;
    std::vector<fs::path> dirs{root};
    for (int i = 0; i < folders; ++i) {
        // The parent is any folder made so far, so the depth of the tree varies.
        fs::path parent = dirs[rng() % dirs.size()];
        // Every 9th folder (i = 0, 9, 18, …) and every 7th file are hidden, so the walk must count
        // dot names.
        fs::path d = parent / ((i % 9 == 0 ? "." : "") + std::string("d") + std::to_string(i));
        fs::create_directories(d);
        dirs.push_back(d);
        ++t.folders;
    }
    std::vector<fs::path> made;
    for (int i = 0; i < files; ++i) {
        fs::path d = dirs[rng() % dirs.size()];
        fs::path f = d / ((i % 7 == 0 ? "." : "") + std::string("f") + std::to_string(i));
        // File sizes run from 0 to 4999 bytes.
        std::size_t size = rng() % 5000;
        test::WriteFile(f, std::string(size, 'x'));
        made.push_back(f);
        t.bytes += size;
        ++t.files;
    }
    // Hard links add no bytes when counted once; links count their own length.
    for (int i = 0; i < 20 && !made.empty(); ++i) {
        fs::path target = made[rng() % made.size()];
        fs::path d = dirs[rng() % dirs.size()];
        fs::create_hard_link(target, d / ("hl" + std::to_string(i)));
        fs::path link = d / ("sl" + std::to_string(i));
        fs::create_symlink(i % 2 ? root : target, link);
        t.bytes += fs::read_symlink(link).native().size();
        t.files += 1;
    }
    return t;
}

TEST(SumFolderSizes, OneOrTwoWorkersAgreeWithTheTree) {
    TempDir dir;
    Tree t = MakeTree(dir.path(), 5, 300, 3000);
    // The totals must not depend on the thread count; 0 is checked as well.
    for (unsigned threads : {1u, 2u, 0u}) {
        SizeWalkOptions o;
        o.threads = threads;
        auto r = SumFolderSizes(dir.path(), o);
        EXPECT_EQ(r.status, ListStatus::Ok);
        EXPECT_EQ(r.bytes, t.bytes) << threads;
        EXPECT_EQ(r.files, t.files) << threads;
        EXPECT_EQ(r.folders, t.folders) << threads;
        EXPECT_EQ(r.unreadable, 0u);
        EXPECT_FALSE(r.stopped);
    }
}

// A signal that reaches a thread while it lists a folder makes the system end that read
// early, before the end of the folder (io_uring's notices to a thread do the same). Each
// way of listing must read on until the folder says it has no more.
TEST(Listing, IsWholeWhileSignalsArrive) {
    TempDir dir;
    // 600 records fill more than one read, so a read cut short by a signal would show as a short
    // count.
    const int kFiles = 600;  // one read's worth of records
    for (int k = 0; k < kFiles; ++k) test::WriteFile(dir / std::string(30, 'n') / std::to_string(k), "x");
    // The handler does nothing. SA_RESTART restarts calls the signal interrupts, yet a read may
    // still return early.
    struct sigaction quiet {}, old {};
    quiet.sa_handler = [](int) {};
    quiet.sa_flags = SA_RESTART;
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &old), 0);
    // Signals are aimed at this thread, which runs every lister; SumFolderSizes is held to this
    // thread with threads = 1.
    const pthread_t lister = ::pthread_self();
    std::atomic<bool> done{false};
    std::thread sender([&] {
        while (!done) ::pthread_kill(lister, SIGUSR1);
    });
    const std::pair<const char*, std::function<std::size_t()>> listers[] = {
        {"ListFolder", [&] { return ListAll(dir / std::string(30, 'n'), false).size(); }},
        {"SumFolderSizes", [&] {
             SizeWalkOptions o;
             o.threads = 1;  // on this thread
             return static_cast<std::size_t>(SumFolderSizes(dir / std::string(30, 'n'), o).files);
         }},
        {"FolderReader", [&] {
             FolderReader r;
             return r.read((dir / std::string(30, 'n')).string()) ? r.count() : 0;
         }},
    };
    // Each way of listing gets 50 tries, and each try must see all 600 names.
    for (const auto& [name, count] : listers) {
        std::size_t whole = 0;
        const int kTries = 50;
        for (int k = 0; k < kTries; ++k) whole += count() == static_cast<std::size_t>(kFiles);
        EXPECT_EQ(whole, static_cast<std::size_t>(kTries)) << name;
    }
    // The sender is stopped and joined before the old handler comes back; otherwise a SIGUSR1
    // under the default action would end the process.
    done = true;
    sender.join();
    ::sigaction(SIGUSR1, &old, nullptr);
}

TEST(SumFolderSizes, HardLinksOnceOrPerLink) {
    TempDir dir;
    test::WriteFile(dir / "a" / "f", std::string(1000, 'x'));
    // f, g and h are three names for one 1000-byte file, so it counts once as 1000 or per link as
    // 3000.
    fs::create_hard_link(dir / "a" / "f", dir / "a" / "g");
    fs::create_hard_link(dir / "a" / "f", dir / "h");
    SizeWalkOptions once;
    EXPECT_EQ(SumFolderSizes(dir.path(), once).bytes, 1000u);
    SizeWalkOptions each;
    each.hardLinksOnce = false;
    EXPECT_EQ(SumFolderSizes(dir.path(), each).bytes, 3000u);
}

TEST(SumFolderSizes, StopRequestedEndsTheWalk) {
    TempDir dir;
    MakeTree(dir.path(), 9, 50, 200);
    std::stop_source stop;
    // Stop is requested before the walk starts, so it reports stopped and counts no bytes.
    stop.request_stop();
    auto r = SumFolderSizes(dir.path(), {}, stop.get_token());
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.bytes, 0u);
}

TEST(SumFolderSizes, OtherDeviceIsNotEntered) {
    TempDir dir;
    test::WriteFile(dir / "f", "abc");
    // DeviceOf gives the device of the folder, or nothing when the path is missing.
    auto dev = DeviceOf(dir.path());
    ASSERT_TRUE(dev.has_value());
    SizeWalkOptions same;
    same.device = *dev;
    EXPECT_EQ(SumFolderSizes(dir.path(), same).bytes, 3u);
    SizeWalkOptions other;
    // Any other device number makes the root a folder on another device: it is not entered and
    // counts once in otherDevice.
    other.device = *dev + 1;
    auto r = SumFolderSizes(dir.path(), other);
    EXPECT_EQ(r.bytes, 0u);
    EXPECT_EQ(r.otherDevice, 1u);
    EXPECT_FALSE(DeviceOf(dir / "missing").has_value());
}

// Each level is made and opened relative to its parent's descriptor, so every call names one short
// "d". The test itself holds one descriptor at a time.
TEST(SumFolderSizes, VeryDeepChainDoesNotRunOutOfDescriptors) {
    TempDir dir;
    // Deeper than the usual limit of open descriptors would allow if each level kept one.
    const int depth = 1500;
    fs::path p = dir.path();
    std::string rel;
    int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    int f = ::openat(fd, "leaf", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(f, 0);
    ASSERT_EQ(::write(f, "12345", 5), 5);
    ::close(f);
    ::close(fd);
    auto r = SumFolderSizes(dir.path(), {});
    EXPECT_EQ(r.bytes, 5u);
    // 1500 levels plus the root give 1501 folders.
    EXPECT_EQ(r.folders, static_cast<std::uint64_t>(depth + 1));
    EXPECT_EQ(r.unreadable, 0u);
}

TEST(SumFolderSizes, BindMountLoopIsSkipped) {
    if (!test::RunningAsRoot()) GTEST_SKIP() << "mounting needs root";
    TempDir dir;
    test::WriteFile(dir / "a" / "f", "12345");
    fs::create_directories(dir / "a" / "loop");
    // The folder mounted inside itself: same device, so only the ancestry check stops it.
    if (::mount(dir.path().c_str(), (dir / "a" / "loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    auto r = SumFolderSizes(dir.path(), {});
    ::umount2((dir / "a" / "loop").c_str(), MNT_DETACH);
    // f counts once, and the loop is reported once instead of entered.
    EXPECT_EQ(r.bytes, 5u);
    EXPECT_EQ(r.loops, 1u);
}

// The walk takes a shortcut where the listing tells kinds (a folder opened without a
// stat of its own); without it it looks at every entry, as on file systems whose
// listings carry no kinds. Both must agree.
struct WalkWay {
    const char* what;
    unsigned threads;
    bool hints;
    bool oneDevice;
};
// Five ways: with and without listing hints, on one or two threads, held to one device or crossing
// devices.
constexpr WalkWay kWays[] = {
    {"hints, one thread, one device", 1, true, true},  {"hints, two threads, one device", 2, true, true},
    {"hints, two threads, any device", 2, true, false}, {"no hints, one thread, one device", 1, false, true},
    {"no hints, two threads, any device", 2, false, false},
};

// With oneDevice the walk is held to the folder's own device; otherwise the device is left unset.
SizeWalkOptions OptionsFor(const WalkWay& way, const fs::path& folder) {
    SizeWalkOptions o;
    o.threads = way.threads;
    o.listingHints = way.hints;
    if (way.oneDevice) o.device = DeviceOf(folder);
    return o;
}

TEST(SumFolderSizes, EveryWayAgreesWithTheTree) {
    TempDir dir;
    Tree t = MakeTree(dir.path(), 11, 400, 2500);
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.what);
        auto r = SumFolderSizes(dir.path(), OptionsFor(way, dir.path()));
        EXPECT_EQ(r.status, ListStatus::Ok);
        EXPECT_EQ(r.bytes, t.bytes);
        EXPECT_EQ(r.files, t.files);
        EXPECT_EQ(r.folders, t.folders);
        // No way may report unreadable folders, other devices or loops for this tree.
        EXPECT_EQ(r.unreadable + r.otherDevice + r.loops, 0u);
    }
}

// Entries that need care, each walked every way. Permission cases run as an ordinary
// user (root reads every folder).
TEST(SumFolderSizes, EntriesThatNeedCare) {
    // Each case builds a tree under a folder and gives the expected bytes, files, folders and
    // unreadable count.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::uint64_t bytes, files, folders, unreadable;
    };
    const Case cases[] = {
        {"a hard-linked file counts once",
         [](const fs::path& t) {
             // Folders t, a and b make 3. The three names share one inode, so it counts one file
             // of 1000 bytes.
             test::WriteFile(t / "a" / "f", std::string(1000, 'x'));
             fs::create_hard_link(t / "a" / "f", t / "a" / "g");
             fs::create_directories(t / "b");
             fs::create_hard_link(t / "a" / "f", t / "b" / "h");
         },
         1000, 1, 3, 0},
        {"a link to a folder counts its own length and is not entered",
         [](const fs::path& t) {
             // 10 bytes in f plus 1 for the link text "d" makes 11. Files are f and the link;
             // folders are t and d.
             test::WriteFile(t / "d" / "f", std::string(10, 'x'));
             fs::create_directory_symlink("d", t / "l");
         },
         11, 2, 2, 0},
        {"empty folders count no bytes",
         [](const fs::path& t) { fs::create_directories(t / "e" / "f" / "g"); }, 0, 0, 4, 0},
        {"a folder that cannot be opened counts 0",
         [](const fs::path& t) {
             // Only t and open count as folders, with 5 bytes. closed counts as one unreadable
             // folder, and nothing inside it counts.
             test::WriteFile(t / "open" / "f", "12345");
             test::WriteFile(t / "closed" / "g", "1234567");
             test::WriteFile(t / "closed" / "sub" / "h", "123");
             fs::permissions(t / "closed", fs::perms::none);
         },
         5, 1, 2, 1},
        {"a listable folder whose names cannot be looked up counts once",
         [](const fs::path& t) {
             test::WriteFile(t / "half" / "f", "12345");
             test::WriteFile(t / "half" / "sub" / "g", "1234567");
             fs::create_directories(t / "half" / "sub2");
             // Read without execute lets the folder be listed but not entered, so f, sub and sub2
             // are not counted. Only t and half are folders.
             fs::permissions(t / "half", fs::perms::owner_read);
         },
         0, 0, 2, 1},
        {"a folder holding only sub-folders it cannot look up counts once",
         [](const fs::path& t) {
             test::WriteFile(t / "half" / "sub" / "g", "1234567");
             // Same rule with only a sub-folder inside: half is listed but nothing below it
             // counts.
             fs::permissions(t / "half", fs::perms::owner_read);
         },
         0, 0, 2, 1},
        {"a sub-folder that cannot be opened inside a readable one",
         [](const fs::path& t) {
             // Folders t, a and b count, with the 1-byte file. a/closed cannot be listed, and
             // a/b/closed can be passed through but not listed: two unreadable.
             test::WriteFile(t / "a" / "f", "1");
             test::WriteFile(t / "a" / "closed" / "g", "12");
             test::WriteFile(t / "a" / "b" / "closed" / "h", "123");
             fs::permissions(t / "a" / "closed", fs::perms::none);
             fs::permissions(t / "a" / "b" / "closed", fs::perms::owner_exec);
         },
         1, 1, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir / "t");
        for (std::size_t w = 0; w < std::size(kWays); ++w) {
            SCOPED_TRACE(kWays[w].what);
            // Run by an ordinary user: the answer comes back through the exit code.
            const int code = test::RunUnprivileged(dir.path(), [&] {
                auto r = SumFolderSizes(dir / "t", OptionsFor(kWays[w], dir / "t"));
                if (r.status != ListStatus::Ok || r.otherDevice || r.loops) return 99;
                if (r.bytes != c.bytes) return 1;
                if (r.files != c.files) return 2;
                if (r.folders != c.folders) return 3;
                // Unreadable mismatches return 10 plus the count, capped at 9, so 10 to 19.
                if (r.unreadable != c.unreadable) return 10 + static_cast<int>(std::min<std::uint64_t>(r.unreadable, 9));
                return 0;
            });
            EXPECT_EQ(code, 0) << "1: bytes, 2: files, 3: folders, 1x: unreadable x";
        }
    }
}

// Folders swapped with files while the walk runs: each entry is counted as what it is
// when it is looked at, once, and a swapped entry is never taken for an unreadable
// folder. Every entry is swapped once per walk, so the walk sees either kind.
TEST(SumFolderSizes, FoldersSwappedWithFilesDuringTheWalk) {
    TempDir dir;
    constexpr int kEntries = 40;
    // keep adds 3 bytes. Each t/sN starts as a folder holding 1000 bytes; each other/sN is a
    // 7-byte file.
    test::WriteFile(dir / "t" / "keep", "123");
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = "s" + std::to_string(i);
        test::WriteFile(dir / "t" / n / "inner", std::string(1000, 'x'));
        test::WriteFile(dir / "other" / n, std::string(7, 'x'));
    }
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.what);
        const SizeWalkOptions o = OptionsFor(way, dir / "t");
        // Each round swaps every entry once with RENAME_EXCHANGE, which trades the two names at
        // once. Each name always exists, and the walk sees either kind.
        for (int round = 0; round < 150; ++round) {
            std::thread swapper([&] {
                for (int i = 0; i < kEntries; ++i) {
                    const std::string n = "s" + std::to_string(i);
                    ::renameat2(AT_FDCWD, (dir / "t" / n).c_str(), AT_FDCWD, (dir / "other" / n).c_str(),
                                RENAME_EXCHANGE);
                }
            });
            auto r = SumFolderSizes(dir / "t", o);
            swapper.join();
            // k entries seen as folders (1000 bytes inside), the rest as files of 7.
            ASSERT_EQ(r.files, 1u + kEntries);
            ASSERT_GE(r.folders, 1u);
            const std::uint64_t k = r.folders - 1;
            ASSERT_LE(k, static_cast<std::uint64_t>(kEntries));
            // With k of 40 seen as folders the sum is 3 + 1000k + 7(40 − k); for example k = 40
            // gives 40003 and k = 0 gives 283.
            ASSERT_EQ(r.bytes, 3 + 1000 * k + 7 * (kEntries - k));
            // A folder swapped away after being seen must not count as unreadable.
            ASSERT_EQ(r.unreadable, 0u);
        }
    }
}

// Other volumes below the walked folder (needs root to mount; skipped otherwise): a
// tmpfs counts only when the walk may cross volumes, a bind mount of a folder of the
// same volume is entered like any folder.
TEST(SumFolderSizes, VolumesMountedBelow) {
    if (!test::RunningAsRoot()) GTEST_SKIP() << "mounting needs root";
    TempDir dir;
    test::WriteFile(dir / "t" / "a" / "f", "12345");
    test::WriteFile(dir / "elsewhere" / "g", "1234567");
    fs::create_directories(dir / "t" / "tmp");
    fs::create_directories(dir / "t" / "bound");
    // The tmpfs is another volume holding 100 bytes in tmp/sub/h.
    if (::mount("tidyrex-test", (dir / "t" / "tmp").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    test::WriteFile(dir / "t" / "tmp" / "sub" / "h", std::string(100, 'x'));
    // The bind mount can fail; then bound stays an empty folder and adds no bytes.
    const bool bound = ::mount((dir / "elsewhere").c_str(), (dir / "t" / "bound").c_str(), nullptr, MS_BIND, nullptr) == 0;
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.what);
        auto r = SumFolderSizes(dir / "t", OptionsFor(way, dir / "t"));
        const std::uint64_t boundBytes = bound ? 7 : 0;
        if (way.oneDevice) {
            // Held to one device: t, a and bound are entered, tmp is counted once as another
            // device, and 5 + 7 bytes count.
            EXPECT_EQ(r.bytes, 5 + boundBytes);
            EXPECT_EQ(r.otherDevice, 1u);
            EXPECT_EQ(r.folders, 3u);  // t, a, bound; tmp not entered
        } else {
            // Crossing devices adds tmp, tmp/sub and their 100 bytes.
            EXPECT_EQ(r.bytes, 5 + boundBytes + 100);
            EXPECT_EQ(r.otherDevice, 0u);
            EXPECT_EQ(r.folders, 5u);  // t, a, tmp, tmp/sub, bound
        }
        EXPECT_EQ(r.unreadable + r.loops, 0u);
    }
    // Both mounts are detached so the temporary folder can be removed.
    if (bound) ::umount2((dir / "t" / "bound").c_str(), MNT_DETACH);
    ::umount2((dir / "t" / "tmp").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tidyrex::platform
