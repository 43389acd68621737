// The Recycle Bin through the shell's file operation, read back from the bin itself.

#include <gtest/gtest.h>

#include "platform/trash.h"
#include "platform/windows/win_recycle.h"
#include "support/test_support.h"
#include "windows/windows_fixture.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Removal to the bin is checked by reading the bin back and then restoring the file from it.
TEST(WindowsRecycleBin, ARemovedFileIsInTheBinAndRestorable) {
    TempDir dir;
    WriteFile(dir / "recycle-me.txt", "keep me");
    TrashResult r = MoveToTrash(dir / "recycle-me.txt", {});
    ASSERT_EQ(r.outcome, TrashOutcome::Trashed) << r.detail;
    EXPECT_FALSE(test::win::Exists(dir / "recycle-me.txt"));
    auto names = test::win::RecycledNamesFrom(dir.path());
    ASSERT_EQ(names, (std::vector<std::wstring>{L"recycle-me.txt"}));
    // Restoring the file and reading "keep me" back shows the bin held the very bytes that were
    // removed.
    ASSERT_TRUE(test::win::RestoreFromRecycleBin(dir.path(), L"recycle-me.txt"));
    EXPECT_EQ(test::ReadFile(dir / "recycle-me.txt"), "keep me");
}

TEST(WindowsRecycleBin, OneCallForABatchWithEachOutcomeReadBack) {
    TempDir dir;
    WriteFile(dir / "one.txt", "1");
    WriteFile(dir / "folder" / "two.txt", "2");
    WriteFile(dir / "held.txt", "3");
    test::win::HeldFile held(dir / "held.txt");
    ASSERT_TRUE(held.held());
    // One call for four paths; the index checks below rely on results coming back in the order of
    // the input.
    auto results = win::Recycle({dir / "one.txt", dir / "folder", dir / "missing.txt", dir / "held.txt"});
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].outcome, TrashOutcome::Trashed);
    EXPECT_EQ(results[1].outcome, TrashOutcome::Trashed);
    // A missing path is reported as NotFound without spoiling the other items of the batch.
    EXPECT_EQ(results[2].outcome, TrashOutcome::NotFound);
    // The item the shell could not move is still there and is not called recycled.
    EXPECT_NE(results[3].outcome, TrashOutcome::Trashed);
    EXPECT_TRUE(test::win::Exists(dir / "held.txt"));
    // The folder goes to the bin whole, its file with it.
    EXPECT_FALSE(test::win::Exists(dir / "folder"));
}

TEST(WindowsRecycleBin, APathTooLongForTheShellIsLeftInPlace) {
    TempDir dir;
    fs::path deep = dir.path();
    while (deep.native().size() < 280) deep /= std::string(50, 'x');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep.wstring()).c_str(), nullptr) || fs::exists(deep) ||
                fs::create_directories(L"\\\\?\\" + deep.wstring()));
    const std::wstring file = L"\\\\?\\" + (deep / "f.txt").wstring();
    // CREATE_NEW fails if the file is already there, so the handle check proves this call created
    // it.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    TrashResult r = MoveToTrash(deep / "f.txt", {});
    // When the bin cannot take the path, the outcome is NoTrashAvailable and the file stays;
    // nothing falls back to a permanent removal.
    EXPECT_EQ(r.outcome, TrashOutcome::NoTrashAvailable);
    EXPECT_TRUE(test::win::Exists(deep / "f.txt"));
}

}  // namespace
}  // namespace tidyrex::platform
