// The file system seams on real files of the C: drive: listings with attributes,
// reparse points never followed, the in-use test, long paths and names outside the
// ANSI code page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/dir_walk.h"
#include "platform/file_content.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"
#include "platform/folder_reader.h"
#include "support/test_support.h"
#include "windows/windows_fixture.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Collects a listing into a map keyed by name. The lambda's comma expression stores the entry and
// then returns true to keep listing, and the status check sits inside the helper so a failed
// listing is reported while the entries read so far are still returned.
std::map<std::string, DirEntry> listing(const fs::path& folder) {
    std::map<std::string, DirEntry> out;
    EXPECT_EQ(ListFolder(folder, [&](const DirEntry& e) { return out.emplace(e.name, e), true; }), ListStatus::Ok);
    return out;
}

TEST(WindowsFileSystem, ListingCarriesKindsSizesAndTheHiddenAttribute) {
    TempDir dir;
    WriteFile(dir / "plain.txt", "12345");
    WriteFile(dir / "hidden.txt", "1");
    // SetFileAttributesW replaces all attributes, leaving hidden.txt with the hidden one only.
    SetFileAttributesW((dir / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    fs::create_directory(dir / "sub");
    auto entries = listing(dir.path());
    // Exactly three entries: the listing yields no "." or ".." entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries["plain.txt"].size, 5u);
    EXPECT_FALSE(entries["plain.txt"].hidden);
    EXPECT_TRUE(entries["hidden.txt"].hidden);
    EXPECT_TRUE(entries["sub"].isFolder);
    // A file given as the folder is NotAFolder, told apart from a path that does not exist
    // (NotFound).
    EXPECT_EQ(ListFolder(dir / "plain.txt", [](const DirEntry&) { return true; }), ListStatus::NotAFolder);
    EXPECT_EQ(ListFolder(dir / "missing", [](const DirEntry&) { return true; }), ListStatus::NotFound);

    auto st = StatEntry(dir / "plain.txt");
    ASSERT_TRUE(st);
    EXPECT_EQ(st->kind, EntryKind::File);
    EXPECT_FALSE(st->readOnly);
    // The read-only flag replaces the file's other attributes, and the fresh StatEntry call must
    // see it.
    SetFileAttributesW((dir / "plain.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(StatEntry(dir / "plain.txt")->readOnly);
}

// A junction made here; where the system cannot make one (Wine 8 has no
// FSCTL_SET_REPARSE_POINT), the folder link scripts/test-windows prepared
// (TIDYREX_TEST_LINKS: doomed\junk.tmp, doomed\link -> outside, outside\keep.txt).
TEST(WindowsFileSystem, ALinkInsideARemovedFolderIsRemovedAsALinkNotFollowed) {
    TempDir dir;
    fs::path base = dir.path();
    WriteFile(dir / "outside" / "keep.txt", "precious");
    WriteFile(dir / "doomed" / "junk.tmp", "junk");
    // When no junction can be made, base switches to a prepared tree with the same layout, so
    // every check below runs against either one.
    if (!test::win::MakeJunction(dir / "doomed" / "link", dir / "outside")) {
        const char* prepared = std::getenv("TIDYREX_TEST_LINKS");
        if (!prepared) GTEST_SKIP() << "no junction can be made here and none was prepared";
        base = prepared;
    }
    auto entries = listing(base / "doomed");
    ASSERT_TRUE(entries.count("link"));
    // The link must be reported as a link and not as a folder, so a walker does not descend
    // through it.
    EXPECT_TRUE(entries["link"].isLink);
    EXPECT_FALSE(entries["link"].isFolder);
    EXPECT_EQ(StatEntry(base / "doomed" / "link")->kind, EntryKind::Symlink);
    // 4 bytes is "junk" in junk.tmp alone; the 8 bytes of keep.txt, reachable through the link,
    // are not added.
    EXPECT_EQ(SumFolderSizes(base / "doomed", {}).bytes, 4u);  // the link's target is not counted

    std::vector<OpFailure> failures;
    // RemoveTree must remove the link itself and not descend into it; keep.txt is read back
    // afterwards to prove its target is untouched.
    const bool removed = RemoveTree(base / "doomed", failures);
    EXPECT_EQ(test::ReadFile(base / "outside" / "keep.txt"), "precious");
    EXPECT_FALSE(test::win::Exists(base / "doomed" / "junk.tmp"));
    // base equals dir.path() only when the junction was made here rather than prepared.
    if (base == dir.path()) {
        EXPECT_TRUE(removed);
        for (const auto& f : failures) ADD_FAILURE() << f.path.string() << ": " << f.reason;
        EXPECT_FALSE(test::win::Exists(base / "doomed"));
    } else {
        // Wine 8 refuses to remove a Unix link to a folder ("Access denied"): then the
        // link is what is reported left, and its folder stays.
        EXPECT_TRUE(removed || (failures.size() == 1 && failures[0].path.filename() == "link"));
    }
}

TEST(WindowsFileSystem, AFileHeldOpenWithoutSharingIsInUse) {
    TempDir dir;
    WriteFile(dir / "held.dat", "data");
    EXPECT_FALSE(IsFileInUse(dir / "held.dat"));
    {
        test::win::HeldFile held(dir / "held.dat");
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(IsFileInUse(dir / "held.dat"));
        auto reader = MakeContentReader();
        std::vector<unsigned char> inUse;
        // testInUse takes a list of paths and fills one flag per path, 1 meaning in use.
        reader->testInUse({(dir / "held.dat").string()}, inUse);
        EXPECT_EQ(inUse, (std::vector<unsigned char>{1}));
        std::vector<OpFailure> failures;
        // Removing a held file returns false with the failure recorded, and the file stays where
        // it was.
        EXPECT_FALSE(RemoveTree(dir / "held.dat", failures));
        ASSERT_EQ(failures.size(), 1u);  // reported, and still there
        EXPECT_TRUE(test::win::Exists(dir / "held.dat"));
    }
    // Once `held` is destroyed at the end of the block, the same file counts as free again.
    EXPECT_FALSE(IsFileInUse(dir / "held.dat"));
}

TEST(WindowsFileSystem, PathsLongerThanMaxPathWork) {
    TempDir dir;
    fs::path deep = dir.path();
    while (deep.native().size() < 300) deep /= std::string(40, 'd');
    ASSERT_GT(deep.native().size(), 300u);
    ASSERT_TRUE(CreateFolders(deep));
    ASSERT_TRUE(WriteFileAtomic(deep / "file.txt", "long"));
    EXPECT_EQ(ReadFileBytes(deep / "file.txt"), "long");
    EXPECT_EQ(listing(deep).count("file.txt"), 1u);
    // The whole temporary tree sums to the 4 bytes of "long"; the deep folders add nothing.
    EXPECT_EQ(SumFolderSizes(dir.path(), {}).bytes, 4u);
    auto placed = PlaceEntry(dir.path(), deep / "file.txt");
    ASSERT_TRUE(placed.entry) << placed.detail;
    EXPECT_EQ(StatEntry(*placed.entry)->size, 4u);
    std::vector<OpFailure> failures;
    // Removing the first 40-character folder takes the whole deep chain with it.
    EXPECT_TRUE(RemoveTree(dir / std::string(40, 'd'), failures));
    EXPECT_FALSE(test::win::Exists(deep));
}

// The engine's paths come from UTF-8 text; names outside the ANSI code page reach the
// system as the same characters.
TEST(WindowsFileSystem, NamesOutsideTheAnsiCodePageKeepTheirCharacters) {
    TempDir dir;
    const std::string name = "\xce\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80.txt";  // Greek, CJK, an emoji
    // The same name in wide characters; finding the file by this form shows the UTF-8 path reached
    // the system as these characters.
    const std::wstring wide = L"\u03a9 \u65e5\u672c \U0001F600.txt";
    ASSERT_TRUE(WriteFileAtomic(dir.path() / name, "x"));
    EXPECT_TRUE(test::win::Exists(dir.path() / wide));
    auto entries = listing(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    // The listing hands the name back as the same UTF-8 bytes.
    EXPECT_EQ(entries.begin()->first, name);
    EXPECT_EQ(StatEntry(dir.path() / name)->size, 1u);
    // FolderReader is a second way to list a folder, and it must agree: one entry with the same
    // name and its size of 1.
    FolderReader reader;
    ASSERT_TRUE(reader.read(dir.path().string()));
    ASSERT_EQ(reader.count(), 1u);
    EXPECT_EQ(reader.name(0), name);
    EXPECT_EQ(reader.status(0)->size, 1u);
    std::vector<OpFailure> failures;
    EXPECT_TRUE(RemoveTree(dir.path() / name, failures));
    EXPECT_FALSE(test::win::Exists(dir.path() / wide));
}

TEST(WindowsFileSystem, OverwriteMoveAndRemovalAtRestart) {
    TempDir dir;
    WriteFile(dir / "secret.txt", std::string(100000, 's'));
    std::string error;
    // OverwriteFile must keep the file's 100000-byte size while replacing every 's' it held.
    ASSERT_TRUE(OverwriteFile(dir / "secret.txt", &error)) << error;
    const std::string after = test::ReadFile(dir / "secret.txt");
    EXPECT_EQ(after.size(), 100000u);
    EXPECT_NE(after, std::string(100000, 's'));

    WriteFile(dir / "a" / "moved.txt", "m");
    fs::create_directory(dir / "b");
    ASSERT_TRUE(MoveEntry(dir / "a" / "moved.txt", dir / "b" / "moved.txt", &error)) << error;
    EXPECT_EQ(test::ReadFile(dir / "b" / "moved.txt"), "m");
    WriteFile(dir / "a" / "moved.txt", "again");
    EXPECT_FALSE(MoveEntry(dir / "a" / "moved.txt", dir / "b" / "moved.txt", &error));  // never over an entry

    EXPECT_TRUE(SupportsRemovalAtRestart());
    // The scheduled removal is read back from the system's PendingFileRenameOperations value under
    // HKEY_LOCAL_MACHINE.
    ASSERT_TRUE(ScheduleRemovalAtRestart(dir / "secret.txt"));
    auto pending = test::win::ReadRaw(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                                      L"PendingFileRenameOperations");
    ASSERT_TRUE(pending);
    // The raw bytes are UTF-16, two per character, so halving the byte count gives the character
    // count; the wstring keeps the embedded null separators, so find searches the whole value.
    const std::wstring text(reinterpret_cast<const wchar_t*>(pending->bytes.data()), pending->bytes.size() / 2);
    EXPECT_NE(text.find((dir / "secret.txt").wstring()), std::wstring::npos);
}

TEST(WindowsFileSystem, ContentDigestsAndComparison) {
    TempDir dir;
    WriteFile(dir / "a", "same content");
    WriteFile(dir / "b", "same content");
    WriteFile(dir / "c", "other conten");
    auto reader = MakeContentReader();
    // Both texts are 12 bytes, so a, b and c pass the size check and only the digests differ.
    auto a = reader->hashFile(dir / "a", 12, true, false, {});
    auto b = reader->hashFile(dir / "b", 12, true, false, {});
    auto c = reader->hashFile(dir / "c", 12, true, false, {});
    ASSERT_EQ(a.status, ReadStatus::Ok);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_NE(a.digest, c.digest);
    // An expected length of 11 against a 12-byte file yields Changed rather than a digest.
    EXPECT_EQ(reader->hashFile(dir / "a", 11, true, false, {}).status, ReadStatus::Changed);
    EXPECT_EQ(reader->compareFiles(dir / "a", dir / "b"), CompareResult::Equal);
    EXPECT_EQ(reader->compareFiles(dir / "a", dir / "c"), CompareResult::Different);
    // The last 7 bytes of "same content".
    EXPECT_EQ(reader->readTail(dir / "a", 7), "content");
    // Identity: one file reached twice is the same file.
    EXPECT_EQ(StatEntry(dir / "a")->inode, StatEntry(dir.path() / "." / "a")->inode);
    EXPECT_NE(StatEntry(dir / "a")->inode, StatEntry(dir / "b")->inode);
}

}  // namespace
}  // namespace tidyrex::platform
