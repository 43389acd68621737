/*
 * Checks the journal a removal run writes. Each PathResult maps to a journal status, RemovePaths
 * records its own run with each item's stamp and outcome, a stop leaves the remaining items
 * counted as not reached, DeleteSelected journals just the selected rows in row order, and a
 * declined confirmation writes no journal at all. Each test reads the journal back from its file
 * with ReadJournal instead of relying on the record kept in memory, so what is checked is what was
 * written to disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stop_token>

#include "core/cleanup/delete_selected.h"
#include "core/cleanup/removal.h"
#include "core/journal/journal.h"
#include "platform/file_ops.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Takes kind, size, modification time, inode and device from the disk, the identity a later
// removal compares against; a path that cannot be stat'ed fails the test here.
ItemStamp stampOf(const fs::path& p) {
    auto st = platform::StatEntry(p);
    EXPECT_TRUE(st) << p;
    return ItemStamp{st->kind, st->size, st->modifiedNs, st->inode, st->device};
}

// Reads the file the in-memory record names; on a failed read it returns an empty RunRecord, so
// the caller's expectations fail instead of reaching into a missing value.
journal::RunRecord readBack(const journal::RunRecord& mem) {
    EXPECT_FALSE(mem.file.empty());
    auto r = journal::ReadJournal(mem.file);
    EXPECT_TRUE(r);
    return r ? r->run : journal::RunRecord{};
}

}  // namespace

// Every result where the item no longer stands at its place is Done, AlreadyGone included; results
// that leave the item on purpose are Skipped, and only Failed maps to Failed.
TEST(RemovalJournal, ResultsAreJournaledAsDoneSkippedOrFailed) {
    struct Case {
        PathResult result;
        journal::ItemStatus status;
    } cases[] = {{PathResult::Removed, journal::ItemStatus::Done},
                 {PathResult::Trashed, journal::ItemStatus::Done},
                 {PathResult::MovedToFolder, journal::ItemStatus::Done},
                 {PathResult::AlreadyGone, journal::ItemStatus::Done},
                 {PathResult::Changed, journal::ItemStatus::Skipped},
                 {PathResult::Protected, journal::ItemStatus::Skipped},
                 {PathResult::InUse, journal::ItemStatus::Skipped},
                 {PathResult::NoTrashAvailable, journal::ItemStatus::Skipped},
                 {PathResult::Failed, journal::ItemStatus::Failed}};
    for (const auto& c : cases) EXPECT_EQ(JournalStatusOf(c.result), c.status) << PathResultName(c.result);
}

TEST(RemovalJournal, RemovePathsJournalsItsOwnRun) {
    TempDir tmp;
    WriteFile(tmp / "t" / "a.tmp", "aaa");
    WriteFile(tmp / "t" / "b.tmp", "b");
    const ItemStamp a = stampOf(tmp / "t" / "a.tmp");
    RemovalRequest req;
    req.method = RemovalKind::Permanently;
    // Three items: a.tmp with its stamp, b.tmp with none but listed as protected, and gone.tmp,
    // which was never created.
    req.items = {{tmp / "t" / "a.tmp", a}, {tmp / "t" / "b.tmp", std::nullopt}, {tmp / "t" / "gone.tmp", std::nullopt}};
    req.protectedPaths = {tmp / "t" / "b.tmp"};
    req.journal.folder = tmp / "journal";
    RemovalReport rep = RemovePaths(req);
    EXPECT_TRUE(rep.journalError.empty()) << rep.journalError;
    journal::RunRecord run = readBack(rep.journal);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.kind, journal::RunKind::Clean);
    EXPECT_EQ(run.method, "delete");
    ASSERT_EQ(run.items.size(), 3u);
    EXPECT_EQ(run.items[0].inode, a.inode);
    EXPECT_EQ(run.items[0].size, 3u);
    // b.tmp got no stamp from the caller, yet the journal still holds its type and inode, so these
    // are read from the disk when the run is planned; gone.tmp is recorded as "missing".
    EXPECT_EQ(run.items[1].type, "file");  // no stamp: taken from the disk at planning
    EXPECT_TRUE(run.items[1].inode.has_value());
    EXPECT_EQ(run.items[2].type, "missing");
    auto s = journal::Summarize(run);
    // Two done (a.tmp removed, gone.tmp already gone) and one skipped, the protected b.tmp, which
    // is also the one item left behind.
    EXPECT_EQ(s.done, 2u);  // removed, and already gone
    EXPECT_EQ(s.skipped, 1u);
    ASSERT_EQ(s.leftBehind.size(), 1u);
    EXPECT_EQ(s.leftBehind[0].first, (tmp / "t" / "b.tmp").string());
    // outcomeOf numbers the items from 1, so 3 is gone.tmp, the third entry.
    EXPECT_EQ(run.outcomeOf(3)->result, "gone");
}

TEST(RemovalJournal, AStoppedRunLeavesTheRestUnreached) {
    TempDir tmp;
    RemovalRequest req;
    req.method = RemovalKind::Permanently;
    for (int i = 0; i < 4; ++i) {
        WriteFile(tmp / "t" / (std::to_string(i) + ".tmp"), "x");
        req.items.push_back({tmp / "t" / (std::to_string(i) + ".tmp"), std::nullopt});
    }
    req.journal.folder = tmp / "journal";
    std::stop_source stop;
    // With the stop already requested before the call, the test expects exactly one item done and
    // three not reached, so the first path is finished before the token stops the run.
    stop.request_stop();  // the path at hand is finished, then the run stops
    RemovalReport rep = RemovePaths(req, stop.get_token());
    journal::RunRecord run = readBack(rep.journal);
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(run.stopped);
    auto s = journal::Summarize(run);
    EXPECT_EQ(s.done, 1u);
    EXPECT_EQ(s.notReached, 3u);
}

TEST(RemovalJournal, DeleteSelectedJournalsEverySelectedItemInRowOrder) {
    TempDir tmp;
    const fs::path dir = tmp / "t";
    WriteFile(dir / "a.tmp", "a");
    WriteFile(dir / "open.tmp", "o");
    WriteFile(dir / "c.tmp", "c");
    WriteFile(dir / "unselected.tmp", "u");
    MyTemps temps;
    // Rows go in as a.tmp, open.tmp, unselected.tmp, c.tmp; selecting 0, 1 and 3 leaves the third
    // out, and the journal must hold the other three in that row order.
    for (const char* n : {"a.tmp", "open.tmp", "unselected.tmp", "c.tmp"})
        temps.AddItem(n, dir.string() + "/", "Temporary files", 1, 0, -1, stampOf(dir / n));
    for (std::size_t i : {0u, 1u, 3u}) temps.SetSelectedAt(i, true);
    // Rewriting c.tmp after its stamp was taken changes its size and time, so the removal must
    // report it as changed and keep the new contents.
    WriteFile(dir / "c.tmp", "changed since the scan");
    // Another program holds open.tmp open: the removal leaves it out.
    int fd = ::open((dir / "open.tmp").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Whether an open descriptor counts as in use is decided by IsLocked on this system; the
    // in-use expectations below run only when it does.
    const bool inUse = IsLocked(dir / "open.tmp");

    DeleteRequest req;
    req.method = RemovalKind::Permanently;
    req.autoDelete = true;
    req.standardScan = false;
    req.journal.folder = tmp / "journal";
    DeleteResult r = DeleteSelected(temps, nullptr, req, {});
    ::close(fd);
    journal::RunRecord run = readBack(r.report.journal);
    ASSERT_EQ(run.items.size(), 3u);
    EXPECT_EQ(run.items[0].path, (dir / "a.tmp").string());
    EXPECT_EQ(run.items[1].path, (dir / "open.tmp").string());
    EXPECT_EQ(run.items[2].path, (dir / "c.tmp").string());
    // outcomeOf(1) is a.tmp, the first selected row, which is removed.
    EXPECT_EQ(run.outcomeOf(1)->status, journal::ItemStatus::Done);
    if (inUse) {
        EXPECT_EQ(run.outcomeOf(2)->result, "in-use");
        EXPECT_EQ(run.outcomeOf(2)->status, journal::ItemStatus::Skipped);
    }
    EXPECT_EQ(run.outcomeOf(3)->result, "changed");
    EXPECT_TRUE(run.finished);
    // Skipped items still count as reached: every selected row has an outcome and the run is
    // marked finished.
    EXPECT_EQ(journal::Summarize(run).notReached, 0u);
    EXPECT_EQ(ReadFile(dir / "c.tmp"), "changed since the scan");
}

TEST(RemovalJournal, NothingIsJournaledWhenTheUserSaysNo) {
    TempDir tmp;
    WriteFile(tmp / "t" / "a.tmp", "a");
    MyTemps temps;
    temps.AddItem("a.tmp", (tmp / "t").string() + "/", "Temporary files", 1, 0, -1, stampOf(tmp / "t" / "a.tmp"));
    temps.SetSelectedAt(0, true);
    DeleteRequest req;
    req.method = RemovalKind::Permanently;
    req.journal.folder = tmp / "journal";
    DeleteCallbacks cb;
    // A confirm callback returning false declines the whole delete: the result says so, the
    // journal folder holds no run, and the file stays.
    cb.confirm = [](std::size_t) { return false; };
    DeleteResult r = DeleteSelected(temps, nullptr, req, cb);
    EXPECT_TRUE(r.declined);
    EXPECT_TRUE(journal::ListJournals(tmp / "journal").empty());
    EXPECT_TRUE(fs::exists(tmp / "t" / "a.tmp"));
}
