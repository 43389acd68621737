/*
 * Tests moving files, folders and links into a trash folder: the items go under files/, a
 * .trashinfo file under info/ records the percent-encoded original path and the deletion time, and
 * directorysizes records trashed folders. Small helpers check each info file against its original
 * path. An item on another mount goes to a trash at the top of that mount, either a shared sticky
 * .Trash/<uid> folder or a .Trash-<uid> folder of its own.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "platform/file_ops.h"
#include "platform/trash.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::platform;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
using tidyrex::test::ReadFile;
namespace fs = std::filesystem;

namespace {

// The value of a key of a .trashinfo file, or "" when missing.
std::string infoValue(const std::string& info, const std::string& key) {
    // The key goes straight into the pattern; the keys used here hold no regex special characters.
    // Group 2 takes the rest of the line up to "\n".
    std::regex re("(^|\n)" + key + "=([^\n]*)");
    std::smatch m;
    return std::regex_search(info, m, re) ? m[2].str() : std::string();
}

void expectValidInfo(const fs::path& infoFile, const fs::path& original) {
    std::string info = ReadFile(infoFile);
    // rfind at position 0 tests that the file begins with the group header.
    EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
    std::string path = infoValue(info, "Path");
    // The Path written to the file must decode to the original absolute path, and it must match
    // what ParseTrashInfo returns.
    EXPECT_EQ(TrashPercentDecode(path), original.string());
    auto parsed = ParseTrashInfo(info);
    ASSERT_TRUE(parsed) << info;
    EXPECT_EQ(parsed->path, original.string());
    EXPECT_EQ(parsed->deletionDate, infoValue(info, "DeletionDate"));
    // Only unreserved characters and "/" may stay unescaped.
    EXPECT_TRUE(std::regex_match(path, std::regex("[A-Za-z0-9/%._~-]*"))) << path;
    // The date is seconds precision with no time zone, as in 2024-01-01T00:00:00.
    EXPECT_TRUE(std::regex_match(infoValue(info, "DeletionDate"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
        << info;
}

}  // namespace

TEST(PercentEncoding, EncodesEveryByteButUnreservedAndSlash) {
    struct Case {
        std::string raw, encoded;
    } cases[] = {
        {"/home/a b/x+y%z.txt", "/home/a%20b/x%2By%25z.txt"},
        {"line\nbreak", "line%0Abreak"},
        {std::string("bad\xff\xfe"), "bad%FF%FE"},
        {"\"quoted\" 'it'", "%22quoted%22%20%27it%27"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"plain-name_1.~", "plain-name_1.~"},
    };
    // Each case is checked both ways, so decoding must exactly undo encoding, even for bytes that
    // are not valid UTF-8.
    for (const auto& c : cases) {
        EXPECT_EQ(TrashPercentEncode(c.raw), c.encoded);
        EXPECT_EQ(TrashPercentDecode(c.encoded), c.raw);
    }
    // A "%" not followed by two hex digits is kept as it is: in "%zz%4", "zz" is not hex and "%4"
    // is too short.
    EXPECT_EQ(TrashPercentDecode("100%"), "100%");  // a stray "%" is kept as it is
    EXPECT_EQ(TrashPercentDecode("%zz%4"), "%zz%4");
}

TEST(TrashInfoFile, ReadsPathAndDateOfTheTrashInfoGroup) {
    struct Case {
        std::string text;
        std::optional<std::string> path;
        std::string date;
    } cases[] = {
        {TrashInfoText("/home/a b/x%y", "2009-04-09T10:20:30"), "/home/a b/x%y", "2009-04-09T10:20:30"},
        {"[Trash Info]\r\nPath=rel/f%C3%A9\r\nDeletionDate=2024-01-01T00:00:00\r\n", "rel/f\xC3\xA9",
         "2024-01-01T00:00:00"},
        {"# comment\n[Other]\nPath=/not/this\n[Trash Info]\nbroken\nPath = /spaced\nPath=/second\n", "/spaced", ""},
        {"[Trash Info]\nDeletionDate=2024-01-01T00:00:00\n", std::nullopt, ""},
        {"Path=/outside/any/group\n", std::nullopt, ""},
        {"[Trash Info]\nPath=\n", std::nullopt, ""},
        {"[Trash Info]\nPath=/a%00b\n", std::nullopt, ""},
        {"[Trash Info]\n[Trash Info]\nPath=/second/group\n", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    // From the cases: CRLF lines are accepted, groups other than Trash Info are ignored, spaces
    // around "=" are allowed, and the first Path wins. A missing or empty Path, an encoded NUL, or
    // a second Trash Info header gives no result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto info = ParseTrashInfo(c.text);
        ASSERT_EQ(info.has_value(), c.path.has_value());
        if (!info) continue;
        EXPECT_EQ(info->path, *c.path);
        EXPECT_EQ(info->deletionDate, c.date);
    }
}

TEST(HomeTrash, MovesFilesWithInfoWrittenAndNamesKeptDistinct) {
    TempDir tmp;
    fs::path data = tmp / "data";
    // The names hold a space, percent and plus signs, a newline and a byte that is not UTF-8, all
    // of which must be escaped in the info file.
    const std::string names[] = {"report 1.txt", "odd%+name", "new\nline", std::string("bin\xff.dat")};
    for (const auto& n : names) {
        fs::path item = tmp / "work" / n;
        WriteFile(item, "content of " + n);
        TrashResult r = MoveToTrash(item, data);
        ASSERT_EQ(r.outcome, TrashOutcome::Trashed) << r.detail;
        // symlink_status also catches a leftover link, which exists() following the link could
        // miss.
        EXPECT_FALSE(fs::exists(fs::symlink_status(item)));
        EXPECT_EQ(r.trashFolder, data / "Trash");
        EXPECT_EQ(ReadFile(r.trashedAs), "content of " + n);
        EXPECT_EQ(r.infoFile, data / "Trash" / "info" / (r.trashedAs.filename().string() + ".trashinfo"));
        // The info file records the canonical path, because the temporary folder's own path may
        // pass through links.
        expectValidInfo(r.infoFile, fs::canonical(tmp.path()) / "work" / n);
    }
    // Same name twice: both kept, each with its own info file.
    WriteFile(tmp / "a" / "same.txt", "first");
    WriteFile(tmp / "b" / "same.txt", "second");
    // Two items with the same name must get different names in the trash, and each keeps its own
    // content and info file.
    TrashResult first = MoveToTrash(tmp / "a" / "same.txt", data);
    TrashResult second = MoveToTrash(tmp / "b" / "same.txt", data);
    ASSERT_EQ(second.outcome, TrashOutcome::Trashed);
    EXPECT_NE(first.trashedAs, second.trashedAs);
    EXPECT_EQ(ReadFile(first.trashedAs), "first");
    EXPECT_EQ(ReadFile(second.trashedAs), "second");
    expectValidInfo(second.infoFile, fs::canonical(tmp.path()) / "b" / "same.txt");
}

// A bind mount of the home's file system has the home's device, but nothing is renamed
// across it: an item there goes to the trash at the top of that mount.
TEST(VolumeTrash, ABindMountOfTheHomesFileSystemHasATrashOfItsOwn) {
    TempDir tmp;
    fs::path data = tmp / "data";
    WriteFile(tmp / "source" / "x.tmp", "bound");
    fs::create_directories(tmp / "bound");
    // The mount is made only when the process is root; otherwise the test is skipped.
    if (::geteuid() != 0 || ::mount((tmp / "source").c_str(), (tmp / "bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount needs root";
    // Unmount is declared after tmp, so it is destroyed first and the mount is detached before the
    // temporary tree is removed.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{tmp / "bound"};
    TrashResult r = MoveToTrash(tmp / "bound" / "x.tmp", data);
    ASSERT_EQ(r.outcome, TrashOutcome::Trashed) << r.detail;
    EXPECT_EQ(r.trashFolder.parent_path(), fs::canonical(tmp.path()) / "bound");
    EXPECT_FALSE(fs::exists(tmp / "source" / "x.tmp"));
    EXPECT_EQ(ReadFile(r.trashedAs), "bound");
    // In a trash at the top of a mount, Path is stored relative to that top, here just "x.tmp".
    EXPECT_EQ(infoValue(ReadFile(r.infoFile), "Path"), "x.tmp");
}

TEST(HomeTrash, FolderGoesWholeAndIsRecordedInDirectorySizes) {
    TempDir tmp;
    fs::path data = tmp / "data";
    WriteFile(tmp / "junk" / "sub" / "f.bin", std::string(10000, 'x'));
    TrashResult r = MoveToTrash(tmp / "junk", data);
    ASSERT_EQ(r.outcome, TrashOutcome::Trashed) << r.detail;
    EXPECT_TRUE(fs::exists(r.trashedAs / "sub" / "f.bin"));
    std::string sizes = ReadFile(data / "Trash" / "directorysizes");
    struct stat st {};
    ASSERT_EQ(::stat(r.infoFile.c_str(), &st), 0);
    std::smatch m;
    // The line holds the disk usage, the info file's modification time in seconds, and the encoded
    // folder name.
    ASSERT_TRUE(std::regex_match(sizes, m, std::regex(R"((\d+) (\d+) junk\n)"))) << sizes;
    EXPECT_GE(std::stoull(m[1].str()), 10000u);  // disk usage, at least the file's bytes
    EXPECT_EQ(std::stoll(m[2].str()), static_cast<long long>(st.st_mtime));
}

TEST(HomeTrash, LinkIsTrashedAsALinkAndItsTargetStays) {
    TempDir tmp;
    WriteFile(tmp / "outside" / "keep.txt", "keep");
    fs::create_directories(tmp / "work");
    fs::create_directory_symlink(tmp / "outside", tmp / "work" / "link");
    TrashResult r = MoveToTrash(tmp / "work" / "link", tmp / "data");
    ASSERT_EQ(r.outcome, TrashOutcome::Trashed) << r.detail;
    // The link itself is moved, and what it points to stays where it was.
    EXPECT_TRUE(fs::is_symlink(r.trashedAs));
    EXPECT_EQ(ReadFile(tmp / "outside" / "keep.txt"), "keep");
}

TEST(HomeTrash, MissingItemAndUnwritableFolderLeaveEverythingInPlace) {
    TempDir tmp;
    // A missing item reports NotFound and needs no special rights, so this runs even as root.
    EXPECT_EQ(MoveToTrash(tmp / "nothing", tmp / "data").outcome, TrashOutcome::NotFound);
    if (tidyrex::test::RunningAsRoot()) GTEST_SKIP() << "root may change any folder";
    WriteFile(tmp / "ro" / "file", "x");
    fs::permissions(tmp / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    TrashResult r = MoveToTrash(tmp / "ro" / "file", tmp / "data");
    // A folder without write permission cannot lose the item, so the move is refused and the file
    // is left in place.
    EXPECT_EQ(r.outcome, TrashOutcome::PermissionDenied);
    EXPECT_EQ(ReadFile(tmp / "ro" / "file"), "x");
}

TEST(VolumeTrash, SharedTrashOnlyWhenStickyAndNotALink) {
    TempDir tmp;
    const std::uint32_t uid = ::getuid();
    const std::string id = std::to_string(uid);
    struct Case {
        const char* name;
        // A shared .Trash counts only when it is a real folder with the sticky bit; otherwise the
        // per-user .Trash-<uid> is used, and for setups 2 and 3 the rejected .Trash is reported in
        // detail.
        int setup;  // 0 none, 1 sticky .Trash, 2 .Trash without sticky bit, 3 .Trash a link to a sticky folder
        bool shared;  // $topdir/.Trash/$uid rather than $topdir/.Trash-$uid
        bool reported;
    } cases[] = {
        {"none", 0, false, false},
        {"sticky", 1, true, false},
        {"notSticky", 2, false, true},
        {"link", 3, false, true},
    };
    for (const auto& c : cases) {
        fs::path top = tmp / c.name;
        fs::create_directories(top);
        if (c.setup == 1 || c.setup == 2) {
            fs::create_directory(top / ".Trash");
            ::chmod((top / ".Trash").c_str(), c.setup == 1 ? 01777 : 0777);
        } else if (c.setup == 3) {
            fs::create_directory(tmp / "elsewhere");
            ::chmod((tmp / "elsewhere").c_str(), 01777);
            fs::create_directory_symlink(tmp / "elsewhere", top / ".Trash");
        }
        std::string detail;
        // VolumeTrashFolder creates files/ and info/ in the folder it picks.
        fs::path trash = VolumeTrashFolder(top, uid, &detail);
        fs::path want = c.shared ? top / ".Trash" / id : top / (".Trash-" + id);
        EXPECT_EQ(trash, want) << c.name;
        EXPECT_TRUE(fs::is_directory(trash / "files")) << c.name;
        EXPECT_TRUE(fs::is_directory(trash / "info")) << c.name;
        EXPECT_EQ(!detail.empty(), c.reported) << c.name << ": " << detail;
    }
    // No <uid> folder appears in the link's target, so the link was never followed.
    EXPECT_FALSE(fs::exists(tmp / "elsewhere" / id));  // the link was never used
}
