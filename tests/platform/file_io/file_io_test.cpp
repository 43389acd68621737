// The atomic save of the program's own files on a real file system: links stay links,
// and what a killed save left behind goes at the next save.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/test_support.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Names of the entries of a folder that look like temporary files of a save.
std::vector<std::string> Temps(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().filename().string());
    return out;
}

void SetAge(const fs::path& p, long secondsAgo) {
    struct timespec t[2];
    ::clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= secondsAgo;
    t[1] = t[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << p;
}

TEST(WriteFileAtomic, ALinkStaysALinkAndItsTargetIsReplaced) {
    struct Case {
        const char* what;
        // Makes the file saved at dir/"settings" and returns where the bytes must land.
        std::function<fs::path(const fs::path& dir)> setUp;
    };
    const Case cases[] = {
        {"plain file",
         [](const fs::path& d) {
             WriteFile(d / "settings", "old");
             return d / "settings";
         }},
        {"absolute link into another folder",
         [](const fs::path& d) {
             WriteFile(d / "dotfiles/settings", "old");
             fs::create_symlink(d / "dotfiles/settings", d / "settings");
             return d / "dotfiles/settings";
         }},
        {"relative link",
         [](const fs::path& d) {
             WriteFile(d / "dotfiles/settings", "old");
             fs::create_symlink("dotfiles/settings", d / "settings");
             return d / "dotfiles/settings";
         }},
        {"chain of two links",
         [](const fs::path& d) {
             WriteFile(d / "store/real", "old");
             fs::create_symlink("../store/real", d / "dotfiles" / "middle");
             fs::create_symlink(d / "dotfiles/middle", d / "settings");
             return d / "store/real";
         }},
        {"link to a file not made yet",
         [](const fs::path& d) {
             fs::create_directories(d / "dotfiles");
             fs::create_symlink("dotfiles/settings", d / "settings");
             return d / "dotfiles/settings";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "dotfiles");
        fs::create_directories(dir / "store");
        const fs::path target = c.setUp(dir.path());
        const bool wasLink = fs::is_symlink(dir / "settings");
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(dir / "settings", "new", &error)) << error;
        EXPECT_EQ(fs::is_symlink(dir / "settings"), wasLink);
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(ReadFile(dir / "settings"), "new");
        for (const char* sub : {"", "dotfiles", "store"}) EXPECT_TRUE(Temps(dir / sub).empty()) << sub;
    }
}

// A save at a path the user gives may name /dev/null or a FIFO: a rename over it would
// replace it by a file (as root, the system's /dev/null). Such a target is written into
// as it is, without waiting on a FIFO nobody reads; a block device is never written.
TEST(WriteFileAtomic, ADeviceOrAFifoIsWrittenAsItIsNeverReplaced) {
    struct Case {
        const char* what;
        mode_t type;        // of the node at dir/"target"
        dev_t device;       // for a device node
        bool linked;        // saved through a symbolic link to it
        bool read;          // a FIFO that a reader holds open
        const char* error;  // part of the error; nullptr: the save succeeds
    } cases[] = {
        {"a FIFO that is read", S_IFIFO, 0, false, true, nullptr},
        {"a link to a FIFO that is read", S_IFIFO, 0, true, true, nullptr},
        {"a FIFO nobody reads", S_IFIFO, 0, false, false, "nothing reads from"},
        {"a null device", S_IFCHR, makedev(1, 3), false, false, nullptr},
        {"a full device", S_IFCHR, makedev(1, 7), false, false, "cannot write"},
        {"a block device", S_IFBLK, makedev(7, 250), false, false, "block device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = dir / "target";
        if (::mknod(target.c_str(), c.type | 0600, c.device) != 0) {
            // Device nodes need root; a FIFO can be made by anyone.
            ASSERT_NE(c.type, S_IFIFO);
            continue;
        }
        const fs::path saved = c.linked ? dir / "link" : target;
        if (c.linked) fs::create_symlink(target, saved);
        int reader = c.read ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::string error;
        const bool ok = WriteFileAtomic(saved, "new", &error);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(target.string()), std::string::npos) << error;
        } else {
            EXPECT_TRUE(ok) << error;
        }
        if (reader >= 0) {
            char buf[16] = {};
            EXPECT_EQ(::read(reader, buf, sizeof buf), 3);
            EXPECT_EQ(std::string(buf), "new");
            ::close(reader);
        }
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "still the same kind of node";
        EXPECT_EQ(fs::is_symlink(saved), c.linked);
        EXPECT_TRUE(Temps(dir.path()).empty());
    }
}

TEST(WriteFileAtomic, ALinkLoopFailsAndChangesNothing) {
    TempDir dir;
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir / "a", "new", &error));
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    EXPECT_EQ(fs::read_symlink(dir / "a"), "b");
    EXPECT_TRUE(Temps(dir.path()).empty());
}

TEST(WriteFileAtomic, LeftoversOfAKilledSaveGoAtTheNextSave) {
    struct Case {
        std::string name;
        enum Kind { File, Folder, Link } kind;
        long secondsAgo;  // negative: changed after this save began
        bool heldByAWriter;
        bool removed;
    };
    const Case cases[] = {
        {".settings.tmp123", Case::File, 60, false, true},
        {".settings.tmp4", Case::File, 2, false, true},
        {".settings.tmp456", Case::File, 60, true, false},      // a save still running
        {".settings.tmp789", Case::File, -3600, false, false},  // newer than this save
        {".other.tmp1", Case::File, 60, false, false},          // another file's
        {".settings.tmpx1", Case::File, 60, false, false},      // not our pattern
        {".settings.tmp", Case::File, 60, false, false},
        {"settings.tmp55", Case::File, 60, false, false},
        {".settings.tmp321", Case::Folder, 60, false, false},
        {".settings.tmp555", Case::Link, 60, false, false},
    };
    TempDir dir;
    WriteFile(dir / "settings", "old");
    WriteFile(dir / "elsewhere", "keep");
    std::vector<int> locks;
    for (const auto& c : cases) {
        const fs::path p = dir / c.name;
        if (c.kind == Case::File) WriteFile(p, std::string(1 << 20, 'x'));
        if (c.kind == Case::Folder) fs::create_directories(p);
        if (c.kind == Case::Link) fs::create_symlink("elsewhere", p);
        SetAge(p, c.secondsAgo);
        if (c.heldByAWriter) {
            int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "settings", "new", &error)) << error;
    EXPECT_EQ(ReadFile(dir / "settings"), "new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!fs::exists(fs::symlink_status(dir / c.name)), c.removed);
    }
    EXPECT_EQ(ReadFile(dir / "elsewhere"), "keep");
    for (int fd : locks) ::close(fd);
}

// Reading never waits on what is not a regular file: a FIFO named like a list or a
// launcher must not hang the program.
TEST(ReadFileBytes, OnlyRegularFilesAreReadAndNothingBlocks) {
    TempDir dir;
    WriteFile(dir / "plain", "bytes");
    fs::create_symlink("plain", dir / "link");
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"plain", "bytes"}, {"link", "bytes"}, {"folder", std::nullopt}, {"fifo", std::nullopt}, {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFileBytes(dir / c.name), c.expected);
        EXPECT_EQ(ReadRegularFile(dir / c.name, 100), c.expected);
    }
    EXPECT_EQ(ReadFileBytes("/dev/zero"), std::nullopt);  // a device would never end
}

}  // namespace
}  // namespace tidyrex::platform
