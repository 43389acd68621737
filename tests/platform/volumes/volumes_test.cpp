// The volumes seam: the Linux mount table rules, the real system's volumes, the fake.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/mount_table.h"
#include "platform/memory/memory_volumes.h"
#include "platform/system.h"
#include "support/test_support.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using linux_mounts::MountEntry;

// Each case fixes one rule: a backslash followed by three octal digits becomes one character (\040
// a blank, \012 a newline, \134 a backslash, \011 a tab), while a cut-short escape such as "\04"
// or a lone trailing backslash is kept as written.
TEST(MountTable, UnescapesOctalFields) {
    EXPECT_EQ(linux_mounts::UnescapeMountField("/media/My\\040Stick"), "/media/My Stick");
    EXPECT_EQ(linux_mounts::UnescapeMountField("/a\\012b\\134c\\011d"), "/a\nb\\c\td");
    EXPECT_EQ(linux_mounts::UnescapeMountField("/plain"), "/plain");
    EXPECT_EQ(linux_mounts::UnescapeMountField("/cut\\04"), "/cut\\04");
    EXPECT_EQ(linux_mounts::UnescapeMountField("/end\\"), "/end\\");
}

// The lines carry zero, one or two optional fields (shared:N, master:N) before the "-" separator,
// and the file system and source must still be read from after it.
TEST(MountTable, ParsesMountInfoWithOptionalFields) {
    std::string text =
        "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 27 8:17 / /media/My\\040Stick rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "41 27 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
        "broken line\n"
        "42 27 0:51 / /run/user/1000 rw - tmpfs tmpfs rw";
    auto m = linux_mounts::ParseMountInfo(text);
    // Five lines give four entries: the malformed line is dropped without failing the parse, and
    // the last line counts even without a final newline.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].mountPoint, "/");
    EXPECT_EQ(m[0].fileSystem, "ext4");
    EXPECT_EQ(m[0].source, "/dev/vda");
    // Device numbers come from the "major:minor" field, e.g. "254:0" gives major 254 and "8:17"
    // gives minor 17.
    EXPECT_EQ(m[0].major, 254u);
    EXPECT_EQ(m[1].mountPoint, "/media/My Stick");
    EXPECT_EQ(m[1].fileSystem, "vfat");
    EXPECT_EQ(m[1].minor, 17u);
    // A source containing a colon and a slash is kept as one field.
    EXPECT_EQ(m[2].source, "server:/export");
    EXPECT_EQ(m[3].mountPoint, "/run/user/1000");
}

TEST(MountTable, ParsesMounts) {
    // The older mounts format carries no device numbers, so major stays 0, but mount points are
    // unescaped the same way.
    auto m = linux_mounts::ParseMounts("/dev/sda1 /home\\040x ext4 rw 0 0\nproc /proc proc rw 0 0\n");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].mountPoint, "/home x");
    EXPECT_EQ(m[0].major, 0u);
    EXPECT_EQ(m[1].fileSystem, "proc");
}

// Each row gives ClassifyMount a MountEntry at "/m" with minor 1 plus device traits, and the test
// expects the kind shown; udf with empty traits still gives CDROM, while squashfs on a loop device
// and an unrecognised fuse type give Unknown.
TEST(MountTable, KindsOfMounts) {
    struct Case {
        const char* fileSystem;
        const char* source;
        unsigned major;
        linux_mounts::DeviceTraits traits;
        VolumeKind kind;
    } cases[] = {
        {"ext4", "/dev/sda2", 8, {}, VolumeKind::Fixed},
        {"xfs", "/dev/mapper/vg-home", 253, {}, VolumeKind::Fixed},
        {"btrfs", "/dev/nvme0n1p2", 0, {}, VolumeKind::Fixed},  // btrfs reports an anonymous device
        {"overlay", "overlay", 0, {}, VolumeKind::Fixed},       // a container's root
        {"vfat", "/dev/sdb1", 8, {true, false}, VolumeKind::Removable},
        {"exfat", "/dev/mmcblk0p1", 179, {true, false}, VolumeKind::Removable},
        {"nfs4", "server:/export", 0, {}, VolumeKind::Remote},
        {"cifs", "//server/share", 0, {}, VolumeKind::Remote},
        {"fuse.sshfs", "me@host:", 0, {}, VolumeKind::Remote},
        {"9p", "hostshare", 0, {}, VolumeKind::Remote},
        {"iso9660", "/dev/sr0", 11, {false, true}, VolumeKind::CDROM},
        {"udf", "/dev/sr0", 11, {}, VolumeKind::CDROM},
        {"tmpfs", "tmpfs", 0, {}, VolumeKind::RAM},
        {"ramfs", "none", 0, {}, VolumeKind::RAM},
        {"squashfs", "/dev/loop3", 7, {}, VolumeKind::Unknown},
        {"fuse.someapp", "someapp", 0, {}, VolumeKind::Unknown},
    };
    for (const auto& c : cases) {
        MountEntry e{"/m", c.source, c.fileSystem, c.major, 1};
        // The file system and source are added to the failure message because every row fails on
        // the same line.
        EXPECT_EQ(linux_mounts::ClassifyMount(e, c.traits), c.kind) << c.fileSystem << " " << c.source;
    }
}

// The expected result keeps only "/" and the later of the two "/mnt" entries, dropping the proc,
// tmpfs, fuse.portal and cgroup2 entries.
TEST(MountTable, PseudoMountsAreLeftOutAndTheLastMountOnAPointWins) {
    std::vector<MountEntry> entries = {
        {"/", "/dev/vda", "ext4", 254, 0},        {"/proc", "proc", "proc", 0, 20},
        {"/sys/fs/cgroup", "tmpfs", "tmpfs", 0, 1}, {"/dev/shm", "tmpfs", "tmpfs", 0, 2},
        {"/mnt", "/dev/sdb1", "ext4", 8, 17},     {"/run/user/1000/doc", "portal", "fuse.portal", 0, 3},
        {"/mnt", "/dev/sdc1", "vfat", 8, 33},     {"/srv/cg", "cgroup", "cgroup2", 0, 4},
    };
    auto visible = linux_mounts::VisibleMounts(entries);
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].mountPoint, "/");
    EXPECT_EQ(visible[1].mountPoint, "/mnt");
    EXPECT_EQ(visible[1].source, "/dev/sdc1");
}

// Runs against the live mount table, so it asserts only properties of the whole list rather than
// particular mounts.
TEST(SystemVolumes, RootIsTheReadySystemVolumeAndOrderIsStable) {
    auto volumes = MakeSystemVolumes();
    auto list = volumes->list();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().root, fs::path("/"));
    EXPECT_TRUE(list.front().system);
    EXPECT_TRUE(list.front().ready);
    EXPECT_GT(list.front().totalBytes, 0u);
    EXPECT_LE(list.front().freeBytes, list.front().totalBytes);
    int systems = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A bool adds 1 for each volume marked system, so the later check demands exactly one.
        systems += list[i].system;
        if (i) {
            // Strict less-than on the native strings checks the sort order and also that no root
            // appears twice.
            EXPECT_LT(list[i - 1].root.native(), list[i].root.native());
        }
        EXPECT_NE(list[i].fileSystem, "proc");
        EXPECT_NE(list[i].fileSystem, "sysfs");
    }
    EXPECT_EQ(systems, 1);
    // A second call must give the same roots in the same order.
    auto again = volumes->list();
    ASSERT_EQ(again.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(again[i].root, list[i].root);
    auto sys = volumes->systemVolume();
    ASSERT_TRUE(sys.has_value());
    EXPECT_EQ(sys->root, fs::path("/"));
}

TEST(SystemVolumes, VolumeOfAPath) {
    auto volumes = MakeSystemVolumes();
    test::TempDir dir;
    auto v = volumes->volumeOf(dir.path());
    ASSERT_TRUE(v.has_value());
    // Containment rather than equality, since the temporary folder may lie on "/" or on a mount of
    // its own.
    EXPECT_TRUE(RootContains(v->root, dir.path()));
    // A path that does not exist yet belongs to the volume of its existing part.
    auto w = volumes->volumeOf(dir / "not" / "yet");
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->root, v->root);
    // Kernel file systems are no volume.
    EXPECT_FALSE(volumes->volumeOf("/proc/self").has_value());
}

// Containment works on whole path components, ignores trailing slashes on either side, and puts a
// relative path in no root.
TEST(Volumes, RootContainsComparesWholeComponents) {
    EXPECT_TRUE(RootContains("/", "/anything/at/all"));
    EXPECT_TRUE(RootContains("/media/stick", "/media/stick"));
    EXPECT_TRUE(RootContains("/media/stick/", "/media/stick/a"));
    EXPECT_TRUE(RootContains("/media/stick", "/media/stick/"));
    EXPECT_FALSE(RootContains("/media/stick", "/media/sticker"));
    EXPECT_FALSE(RootContains("/media/stick", "/media"));
    EXPECT_FALSE(RootContains("/media", "relative/path"));
}

TEST(MemoryVolumes, ListsInRootOrderAndFindsTheLongestRoot) {
    MemoryVolumes v;
    v.add("/media/usb", VolumeKind::Removable);
    v.add("/", VolumeKind::Fixed, true, true);
    v.add("/mnt/cd", VolumeKind::CDROM, false);
    // Adding a root already present replaces its entry, so the list holds three volumes, and the
    // third argument, false here, is what list[1].ready reports.
    v.add("/media/usb", VolumeKind::Removable, false);  // replaces the first
    auto list = v.list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].root, fs::path("/"));
    EXPECT_EQ(list[1].root, fs::path("/media/usb"));
    EXPECT_FALSE(list[1].ready);
    EXPECT_EQ(v.volumeOf("/media/usb/photos")->root, fs::path("/media/usb"));
    // "/media/usbx" only shares characters with "/media/usb", not a whole component, so the
    // longest matching root is "/".
    EXPECT_EQ(v.volumeOf("/media/usbx")->root, fs::path("/"));
    EXPECT_EQ(v.systemVolume()->root, fs::path("/"));
    // setReady reports whether the root was known: true for "/mnt/cd", false for "/nowhere".
    EXPECT_TRUE(v.setReady("/mnt/cd", true));
    EXPECT_TRUE(v.volumeOf("/mnt/cd/x")->ready);
    EXPECT_FALSE(v.setReady("/nowhere", true));
    EXPECT_EQ(VolumeKindName(VolumeKind::CDROM), "CDROM");
}

}  // namespace
}  // namespace tidyrex::platform
