// Putting items back, duplicates made hard links, the append file and the secure
// removal on real files of the C: drive.

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/file_links.h"
#include "platform/file_ops.h"
#include "platform/restore.h"
#include "support/test_support.h"
#include "windows/windows_fixture.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(WindowsRestore, PutBackNeverReplacesAndMakesTheFoldersAbove) {
    TempDir dir;
    WriteFile(dir / "held.txt", "old");
    std::string why;
    // PutBack moves held.txt to its new place, creating the folders a and b on the way.
    EXPECT_EQ(PutBack(dir / "held.txt", dir / "a" / "b" / "back.txt", &why), PutBackResult::Done) << why;
    EXPECT_EQ(ReadFile(dir / "a" / "b" / "back.txt"), "old");
    EXPECT_FALSE(test::win::Exists(dir / "held.txt"));

    WriteFile(dir / "other.txt", "other");
    // The destination exists, so PutBack returns Taken and neither file changes.
    EXPECT_EQ(PutBack(dir / "other.txt", dir / "a" / "b" / "back.txt"), PutBackResult::Taken);
    EXPECT_EQ(ReadFile(dir / "a" / "b" / "back.txt"), "old");
    EXPECT_EQ(ReadFile(dir / "other.txt"), "other");
    EXPECT_EQ(PutBack(dir / "missing.txt", dir / "x.txt"), PutBackResult::Missing);
}

TEST(WindowsRestore, WriteNewFileKeepsBytesAndTimeAndRefusesATakenPlace) {
    TempDir dir;
    // 1600000000 seconds written as nanoseconds, 1.6e18, which still fits in int64 (about 9.2e18
    // at most).
    const std::int64_t modified = 1600000000LL * 1000000000LL;
    std::string why;
    // Built with an explicit length of 3 so the embedded null byte is part of the content.
    ASSERT_EQ(WriteNewFile(dir / "new" / "f.bin", std::string("a\0b", 3), 0644, modified, &why), PutBackResult::Done)
        << why;
    EXPECT_EQ(ReadFile(dir / "new" / "f.bin"), std::string("a\0b", 3));
    auto st = StatEntry(dir / "new" / "f.bin");
    ASSERT_TRUE(st);
    EXPECT_EQ(st->modifiedNs, modified);
    EXPECT_FALSE(st->readOnly);
    // A second write to an existing file is refused as Taken, and the first bytes stay.
    EXPECT_EQ(WriteNewFile(dir / "new" / "f.bin", "other", 0644, std::nullopt), PutBackResult::Taken);
    EXPECT_EQ(ReadFile(dir / "new" / "f.bin"), std::string("a\0b", 3));
    // A mode without write bits is the read-only attribute.
    ASSERT_EQ(WriteNewFile(dir / "ro.txt", "r", 0444, std::nullopt), PutBackResult::Done);
    auto ro = StatEntry(dir / "ro.txt");
    ASSERT_TRUE(ro);
    EXPECT_TRUE(ro->readOnly);
    // Read-only files refuse deletion on Windows, so the attribute is cleared before the temporary
    // folder goes away.
    SetFileAttributesW((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

    WriteFile(dir / "a.txt", "1");
    WriteFile(dir / "a (restored).txt", "2");
    // "a (restored).txt" is taken, so the next free name carries the number 2.
    EXPECT_EQ(FreeRestoredName(dir / "a.txt"), dir / "a (restored 2).txt");
    // Original paths compare without regard to case and after resolving "..".
    EXPECT_TRUE(SameOriginalPath(dir / "A.TXT", dir / "sub" / ".." / "a.txt"));
}

TEST(WindowsLinks, ADuplicateBecomesAHardLinkOnlyWhileItsBytesMatch) {
    TempDir dir;
    WriteFile(dir / "kept.txt", "same bytes");
    WriteFile(dir / "copy.txt", "same bytes");
    WriteFile(dir / "other.txt", "same BYTES");
    auto linked = ReplaceByLink(dir / "kept.txt", dir / "copy.txt", LinkKind::Hard);
    ASSERT_EQ(linked.result, LinkResult::Linked) << linked.detail;
    // 10 bytes freed is the length of "same bytes", the copy's data now shared with kept.txt.
    EXPECT_EQ(linked.bytesFreed, 10u);
    EXPECT_TRUE(SameFile(dir / "kept.txt", dir / "copy.txt"));
    EXPECT_EQ(ReplaceByLink(dir / "kept.txt", dir / "copy.txt", LinkKind::Hard).result, LinkResult::AlreadyLinked);
    // "same BYTES" differs only in case, which is enough for Differs, and other.txt is left as it
    // was.
    EXPECT_EQ(ReplaceByLink(dir / "kept.txt", dir / "other.txt", LinkKind::Hard).result, LinkResult::Differs);
    EXPECT_EQ(ReadFile(dir / "other.txt"), "same BYTES");

    // A change made right before the replacement is caught by the last comparison.
    WriteFile(dir / "late.txt", "same bytes");
    // The callback runs right before the replacement and rewrites kept.txt, so only the last
    // comparison can notice; late.txt must stay a separate, unchanged file.
    auto late = ReplaceByLink(dir / "kept.txt", dir / "late.txt", LinkKind::Hard,
                              [&] { WriteFile(dir / "kept.txt", "SAME bytes"); });
    EXPECT_EQ(late.result, LinkResult::Differs);
    EXPECT_FALSE(SameFile(dir / "kept.txt", dir / "late.txt"));
    EXPECT_EQ(ReadFile(dir / "late.txt"), "same bytes");

    WriteFile(dir / "r1.txt", "r");
    WriteFile(dir / "r2.txt", "r");
    // Reflinks are refused here, and both files stay separate.
    EXPECT_EQ(ReplaceByLink(dir / "r1.txt", dir / "r2.txt", LinkKind::Reflink).result, LinkResult::Refused);
    EXPECT_FALSE(SameFile(dir / "r1.txt", dir / "r2.txt"));

    std::string why;
    // MakeSeparateFile gives copy.txt data of its own, breaking its hard link to kept.txt.
    ASSERT_TRUE(MakeSeparateFile(dir / "copy.txt", std::nullopt, std::nullopt, std::nullopt, std::nullopt, &why)) << why;
    EXPECT_FALSE(SameFile(dir / "kept.txt", dir / "copy.txt"));
    EXPECT_EQ(ReadFile(dir / "copy.txt"), "SAME bytes");  // kept.txt's new bytes: it was one file then
    // No temporary name is left beside the copies.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    // Six entries: kept, copy, other, late, r1 and r2.
    EXPECT_EQ(entries, 6u);
}

TEST(WindowsFileOps, AppendFileOpensOnlyDiskFilesAndHoldsNoLock) {
    TempDir dir;
    std::string why;
    auto f = OpenAppendFile(dir / "log.txt", &why);
    ASSERT_TRUE(f) << why;
    ASSERT_TRUE(f->append("one\n"));
    // A second handle opens while the first is still open, so an append file takes no exclusive
    // lock.
    auto g = OpenAppendFile(dir / "log.txt", &why);
    ASSERT_TRUE(g) << why;
    ASSERT_TRUE(g->append("two\n") && g->sync() && f->sync());
    // Both appends land in the order they were made.
    EXPECT_EQ(ReadFile(dir / "log.txt"), "one\ntwo\n");
    // A folder and the NUL device are both refused; only disk files open.
    EXPECT_FALSE(OpenAppendFile(dir.path(), &why));
    EXPECT_FALSE(OpenAppendFile("NUL", &why));
    EXPECT_FALSE(HeldProgramLock(dir.path()));
    WriteFile(dir / "parent.lock", "");
    test::win::HeldFile held(dir / "parent.lock");
    ASSERT_TRUE(held.held());
    // With parent.lock held open, HeldProgramLock reports that file's name.
    EXPECT_EQ(HeldProgramLock(dir.path()), std::optional<std::string>("parent.lock"));
}

TEST(WindowsFileOps, SecureRemovalTellsAFileOfOtherLinksAndNoMountIsHeld) {
    TempDir dir;
    fs::create_directory(dir / "tree");
    WriteFile(dir / "tree" / "a.txt", "secret");
    WriteFile(dir / "keep.txt", "shared");
    // b.txt inside the tree is a second name for keep.txt, which lies outside it.
    ASSERT_TRUE(CreateHardLinkW((dir / "tree" / "b.txt").c_str(), (dir / "keep.txt").c_str(), nullptr));
    auto placed = PlaceEntry({}, dir / "tree");
    ASSERT_TRUE(placed.entry);
    EXPECT_FALSE(HoldsMount(*placed.entry));
    std::vector<OpFailure> failures, partly;
    std::vector<fs::path> notOverwritten;
    // a.txt is overwritten and removed; b.txt has another link and is removed without overwriting,
    // so it is listed in notOverwritten and keep.txt still reads "shared".
    EXPECT_TRUE(SecureRemoveTree(*placed.entry, failures, notOverwritten, partly));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(partly.empty());
    ASSERT_EQ(notOverwritten.size(), 1u);
    EXPECT_EQ(notOverwritten.front().filename(), "b.txt");
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "shared");
    EXPECT_FALSE(test::win::Exists(dir / "tree"));
}

}  // namespace
}  // namespace tidyrex::platform
