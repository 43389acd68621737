// Copies replaced by hard links and reflinks on real file systems: the reflink cases on
// a btrfs image that the suite loop-mounts as root (skipped with the reason otherwise),
// the refusals on ext4 or tmpfs, and the last byte comparison failing through the hook.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/file_links.h"
#include "support/test_support.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// The copy's modification time, in nanoseconds. Only its whole seconds are used:
// 1'500'000'000'000'000'000 / 1'000'000'000 = 1'500'000'000, with the nanosecond part set to zero.
constexpr std::int64_t kCopyMtimeNs = 1'500'000'000'000'000'000;

// A btrfs image loop-mounted for the suite; empty root() with a reason when it cannot be.
class BtrfsMount {
public:
    // Each step that fails stores its reason in why_ and returns with mounted_ still false. root()
    // then stays empty, so the btrfs cases skip with that reason instead of failing.
    BtrfsMount() {
        if (!test::RunningAsRoot()) {
            why_ = "mounting a btrfs image needs root";
            return;
        }
        // The process id in the folder name keeps test processes running side by side from sharing
        // one image or mount point.
        base_ = fs::temp_directory_path() / ("tidyrex-btrfs-" + std::to_string(::getpid()));
        fs::create_directories(base_ / "mnt");
        const fs::path image = base_ / "image";
        { std::ofstream(image).close(); }
        // 130ull << 20 is 130 × 1'048'576 = 136'314'880 bytes. The empty file is grown by
        // resizing, not written.
        fs::resize_file(image, 130ull << 20);  // mkfs.btrfs wants about 114 MiB
        // The path is single-quoted so spaces in the temp folder do not split the shell words.
        // Output is discarded because only the exit status decides.
        const std::string mkfs = "mkfs.btrfs -q '" + image.string() + "' >/dev/null 2>&1";
        if (std::system(mkfs.c_str()) != 0) {
            why_ = "mkfs.btrfs failed or is missing (Debian: btrfs-progs)";
            return;
        }
        // Quoted the same way. A non-zero status leaves mounted_ false, so the destructor will not
        // try to unmount.
        const std::string mount = "mount -o loop '" + image.string() + "' '" + (base_ / "mnt").string() + "' 2>/dev/null";
        if (std::system(mount.c_str()) != 0) {
            why_ = "the loop mount of the btrfs image failed";
            return;
        }
        // Set only after the mount succeeded. root() and the destructor both depend on it.
        mounted_ = true;
    }
    // MNT_DETACH detaches the mount even if something inside is still open, so remove_all can
    // clear the folder afterwards. The error_code overload keeps cleanup from throwing. base_ is
    // empty when not running as root, so nothing is removed then.
    ~BtrfsMount() {
        if (mounted_) ::umount2((base_ / "mnt").c_str(), MNT_DETACH);
        std::error_code ec;
        if (!base_.empty()) fs::remove_all(base_, ec);
    }
    // An empty path is the signal folderOn checks before giving out a btrfs folder.
    fs::path root() const { return mounted_ ? base_ / "mnt" : fs::path(); }
    const std::string& why() const { return why_; }

private:
    fs::path base_;
    bool mounted_ = false;
    std::string why_;
};

// One mount shared by every test in the run. It is null before the environment's SetUp and after
// its TearDown.
BtrfsMount* gBtrfs = nullptr;

class LinksEnvironment : public ::testing::Environment {
public:
    // gtest calls SetUp once before the first test and TearDown after the last, so the image is
    // made and mounted once per run.
    void SetUp() override { gBtrfs = new BtrfsMount(); }
    void TearDown() override {
        delete gBtrfs;
        gBtrfs = nullptr;
    }
};
// Registering during static initialisation puts the environment in place without main doing it.
// gtest takes ownership of the pointer, and kEnvironment only holds the call's result.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LinksEnvironment);

// Tmp is whatever file system the temp folder lives on, Shm is /dev/shm when it is tmpfs, and
// Btrfs is the suite's loop mount.
enum class Place { Tmp, Shm, Btrfs };

// A fresh folder on the place's file system; empty with the reason when there is none.
fs::path folderOn(Place place, std::string& why) {
    fs::path base;
    switch (place) {
        case Place::Tmp: base = fs::temp_directory_path(); break;
        case Place::Shm: {
            struct statfs s {};
            // The file system type is checked, so a /dev/shm that is a plain folder on disk does
            // not count as tmpfs.
            if (::statfs("/dev/shm", &s) != 0 || s.f_type != 0x01021994 /* TMPFS_MAGIC */) {
                why = "/dev/shm is no tmpfs here";
                return {};
            }
            base = "/dev/shm";
            break;
        }
        case Place::Btrfs:
            if (!gBtrfs || gBtrfs->root().empty()) {
                // The mount's own reason is passed on. "no btrfs mount" appears only when the
                // environment has not set gBtrfs.
                why = gBtrfs ? gBtrfs->why() : "no btrfs mount";
                return {};
            }
            base = gBtrfs->root();
            break;
    }
    // The static counter spans all calls and, together with the pid, gives each folder a new name.
    // With pid 4321 the names are tidyrex-links-4321-1, then -4321-2, and so on.
    static int n = 0;
    fs::path p = base / ("tidyrex-links-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::create_directories(p);
    return p;
}

// The Pair owns its folder. The destructor removes it recursively even when a test skips or stops
// at an ASSERT. The two stat snapshots are filled by makePair.
struct Pair {
    fs::path folder, kept, copy;
    struct stat keptBefore {}, copyBefore {};
    ~Pair() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

// kept (mode 0644) and copy (mode 0600, an old modification time) with the same bytes.
bool makePair(Pair& p, Place place, std::string& why, const std::string& bytes = std::string(200000, 'q')) {
    // An empty folder means the place is unavailable, and why already holds the reason.
    p.folder = folderOn(place, why);
    if (p.folder.empty()) return false;
    p.kept = p.folder / "kept.bin";
    // The copy sits in its own subfolder so that expectNoStrays can count the entries beside it
    // alone.
    p.copy = p.folder / "sub" / "copy.bin";
    WriteFile(p.kept, bytes);
    WriteFile(p.copy, bytes);
    ::chmod(p.kept.c_str(), 0644);
    ::chmod(p.copy.c_str(), 0600);
    // UTIME_OMIT leaves the access time untouched. The second entry sets the modification time to
    // 1'500'000'000 s with 0 ns, so the copy differs from kept in both mode and time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {kCopyMtimeNs / 1000000000, 0}};
    ::utimensat(AT_FDCWD, p.copy.c_str(), times, 0);
    ::stat(p.kept.c_str(), &p.keptBefore);
    ::stat(p.copy.c_str(), &p.copyBefore);
    return true;
}

// Nothing but the copy is left in its folder: no temporary name stays behind.
void expectNoStrays(const Pair& p) {
    // Any temporary name left beside the copy would be a second entry and push the count above
    // one.
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(p.copy.parent_path())) {
        ++n;
        EXPECT_EQ(e.path().filename(), "copy.bin");
    }
    EXPECT_EQ(n, 1u);
}

// One parameter row. name becomes the test-name suffix through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct LinkCase {
    const char* name;
    LinkKind kind;
    Place place;
};

class ReplaceByLinkWorks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ReplaceByLinkWorks, KeepsTheBytesAndTellsWhatItFreed) {
    const LinkCase& c = GetParam();
    Pair p;
    std::string why;
    // Skips with folderOn's reason, for example when not root in the btrfs rows.
    if (!makePair(p, c.place, why)) GTEST_SKIP() << why;
    const LinkOutcome o = ReplaceByLink(p.kept, p.copy, c.kind);
    ASSERT_EQ(o.result, LinkResult::Linked) << o.detail;
    // 200000 is the default size of makePair's bytes, so the whole copy counts as freed.
    EXPECT_EQ(o.bytesFreed, 200000u);
    EXPECT_EQ(ReadFile(p.copy), ReadFile(p.kept));
    struct stat now {};
    ASSERT_EQ(::stat(p.copy.c_str(), &now), 0);
    if (c.kind == LinkKind::Hard) {
        // One file: the copy's name shows the kept file's mode and times.
        EXPECT_TRUE(SameFile(p.kept, p.copy));
        EXPECT_EQ(now.st_mode & 07777, 0644u);
        // A second call on the same two names finds one inode and reports AlreadyLinked instead of
        // linking again.
        EXPECT_EQ(ReplaceByLink(p.kept, p.copy, c.kind).result, LinkResult::AlreadyLinked);
    } else {
        // A reflink keeps its own inode, so SameFile is false, and it keeps the copy's own mode
        // 0600, owner and modification time.
        EXPECT_FALSE(SameFile(p.kept, p.copy));
        EXPECT_EQ(now.st_mode & 07777, 0600u);
        EXPECT_EQ(now.st_uid, p.copyBefore.st_uid);
        EXPECT_EQ(now.st_mtim.tv_sec, p.copyBefore.st_mtim.tv_sec);
        // Independent files: a change of one leaves the other.
        WriteFile(p.kept, "changed");
        // Overwriting kept must leave the copy's 200000 'q' bytes as they were.
        EXPECT_EQ(ReadFile(p.copy), std::string(200000, 'q'));
    }
    expectNoStrays(p);
}

// The btrfs rows skip without root; the tmp row runs anywhere.
INSTANTIATE_TEST_SUITE_P(Kinds, ReplaceByLinkWorks,
                         ::testing::Values(LinkCase{"hard_on_tmp", LinkKind::Hard, Place::Tmp},
                                           LinkCase{"hard_on_btrfs", LinkKind::Hard, Place::Btrfs},
                                           LinkCase{"reflink_on_btrfs", LinkKind::Reflink, Place::Btrfs}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LateCase {
    const char* name;
    LinkKind kind;
    Place place;
    bool changeKept;  // else the copy is changed
};

class ReplaceByLinkLastCheck : public ::testing::TestWithParam<LateCase> {};

TEST_P(ReplaceByLinkLastCheck, AChangeRightBeforeTheReplaceLeavesBothAlone) {
    const LateCase& c = GetParam();
    Pair p;
    std::string why;
    if (!makePair(p, c.place, why)) GTEST_SKIP() << why;
    // The file the hook will edit; expectKept or expectCopy gets the same edit, so both
    // expectations describe the files after the change.
    const fs::path changed = c.changeKept ? p.kept : p.copy;
    std::string expectKept = ReadFile(p.kept), expectCopy = ReadFile(p.copy);
    // Same size, one byte in the middle: only the byte comparison can see it.
    auto change = [&] {
        std::fstream f(changed, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 100000 is the middle of the 200000-byte file. put overwrites one byte, so the
        // size stays the same.
        f.seekp(100000);
        f.put('Z');
    };
    (c.changeKept ? expectKept : expectCopy)[100000] = 'Z';
    // The hook is passed as the fourth argument. The test expects ReplaceByLink to run it before
    // its last byte comparison and then report Differs with both files left alone.
    const LinkOutcome o = ReplaceByLink(p.kept, p.copy, c.kind, change);
    EXPECT_EQ(o.result, LinkResult::Differs) << o.detail;
    EXPECT_FALSE(SameFile(p.kept, p.copy));
    EXPECT_EQ(ReadFile(p.kept), expectKept);
    EXPECT_EQ(ReadFile(p.copy), expectCopy);
    struct stat now {};
    ::stat(p.copy.c_str(), &now);
    // The same inode number shows the copy's name was not replaced by a link or a new file.
    EXPECT_EQ(now.st_ino, p.copyBefore.st_ino);
    expectNoStrays(p);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReplaceByLinkLastCheck,
    ::testing::Values(LateCase{"hard_kept_changed", LinkKind::Hard, Place::Tmp, true},
                      LateCase{"hard_copy_changed", LinkKind::Hard, Place::Tmp, false},
                      LateCase{"reflink_kept_changed", LinkKind::Reflink, Place::Btrfs, true},
                      LateCase{"reflink_copy_changed", LinkKind::Reflink, Place::Btrfs, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    Place place;
};

class ReflinkRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ReflinkRefused, LeavesTheCopyAsItWas) {
    Pair p;
    std::string why;
    if (!makePair(p, GetParam().place, why)) GTEST_SKIP() << why;
    struct statfs s {};
    ::statfs(p.folder.c_str(), &s);
    // The temp folder may itself live on btrfs or XFS, where a reflink would succeed; those hosts
    // skip instead.
    if (s.f_type == 0x9123683E /* BTRFS */ || s.f_type == 0x58465342 /* XFS */)
        GTEST_SKIP() << "this file system shares blocks";
    const LinkOutcome o = ReplaceByLink(p.kept, p.copy, LinkKind::Reflink);
    EXPECT_EQ(o.result, LinkResult::Refused) << o.detail;
    struct stat now {};
    ::stat(p.copy.c_str(), &now);
    // A refusal must leave the copy's inode and mode 0600 exactly as makePair left them.
    EXPECT_EQ(now.st_ino, p.copyBefore.st_ino);
    EXPECT_EQ(now.st_mode & 07777, 0600u);
    expectNoStrays(p);
}

// The "tmp" row tests whatever the temp folder is on; the "tmpfs" row skips where /dev/shm is not
// tmpfs.
INSTANTIATE_TEST_SUITE_P(FileSystems, ReflinkRefused,
                         ::testing::Values(RefusedCase{"tmp", Place::Tmp}, RefusedCase{"tmpfs", Place::Shm}),
                         [](const auto& info) { return std::string(info.param.name); });

// The kept file goes to /dev/shm and the copy stays under the temp folder, so both kinds must
// report OtherFileSystem.
TEST(ReplaceByLink, AcrossFileSystemsNothingIsLinked) {
    Pair p;
    std::string why;
    if (!makePair(p, Place::Tmp, why)) GTEST_SKIP() << why;
    const fs::path other = folderOn(Place::Shm, why);
    if (other.empty()) GTEST_SKIP() << why;
    const fs::path kept = other / "kept.bin";
    // Same bytes in both files, so only the file system differs between them.
    WriteFile(kept, ReadFile(p.copy));
    for (LinkKind kind : {LinkKind::Hard, LinkKind::Reflink})
        EXPECT_EQ(ReplaceByLink(kept, p.copy, kind).result, LinkResult::OtherFileSystem);
    // other is not part of the Pair, so it is removed here.
    fs::remove_all(other);
    expectNoStrays(p);
}

TEST(MakeSeparateFile, ALinkBecomesAFileOfItsOwnWithItsOldModeAndTime) {
    Pair p;
    std::string why;
    if (!makePair(p, Place::Tmp, why)) GTEST_SKIP() << why;
    // First the copy becomes a hard link to kept (two names, one inode). Then MakeSeparateFile
    // must give it an inode of its own with the mode, owner, group and time passed in.
    ASSERT_EQ(ReplaceByLink(p.kept, p.copy, LinkKind::Hard).result, LinkResult::Linked);
    ASSERT_TRUE(MakeSeparateFile(p.copy, 0600, p.copyBefore.st_uid, p.copyBefore.st_gid, kCopyMtimeNs, &why)) << why;
    EXPECT_FALSE(SameFile(p.kept, p.copy));
    struct stat now {}, kept {};
    ::stat(p.copy.c_str(), &now);
    ::stat(p.kept.c_str(), &kept);
    EXPECT_EQ(now.st_mode & 07777, 0600u);
    EXPECT_EQ(now.st_mtim.tv_sec, kCopyMtimeNs / 1000000000);
    // A link count of 1 on kept shows the copy no longer shares its inode.
    EXPECT_EQ(kept.st_nlink, 1u);
    EXPECT_EQ(ReadFile(p.copy), ReadFile(p.kept));
    expectNoStrays(p);
}

}  // namespace
}  // namespace tidyrex::platform
