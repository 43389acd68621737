// Undo of removal runs on the real file system and the real freedesktop Trash: each
// method, a place taken since, a run cut short, a trash emptied in between, a restore
// cut short and resumed, and the things that stay gone with their reasons.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "core/cleanup/removal.h"
#include "core/duplicates/dup_delete.h"
#include "core/duplicates/dup_link.h"
#include "core/duplicates/dup_search.h"
#include "platform/file_links.h"
#include "core/journal/journal.h"
#include "core/journal/undo_plan.h"
#include "core/journal/undo_run.h"
#include "support/test_support.h"

namespace tidyrex::journal {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A modification time in nanoseconds since the Unix epoch, with a non-zero nanosecond part, so a
// restore that keeps only whole seconds fails expectRestored.
constexpr std::int64_t kMtimeNs = 1'600'000'000'123'456'789;

// Thrown from an afterOutcome callback to stop a run at a chosen outcome. The tests expect it to
// pass out of RemovePaths and RunUndo.
struct CutShort : std::runtime_error {
    CutShort() : std::runtime_error("cut short") {}
};

// Each test gets its own temporary tree: dataHome holds the Trash, journals the run journals,
// holding the folder for RemoveToFolder, and place the files that get removed.
struct Fixture {
    TempDir d;
    fs::path dataHome = d / "data-home";
    fs::path journals = d / "journal";
    fs::path holding = d / "holding";
    fs::path place = d / "docs";

    // A file with known bytes, mode and modification time.
    fs::path make(const std::string& rel, const std::string& bytes, fs::perms mode = fs::perms(0640)) {
        fs::path p = place / rel;
        WriteFile(p, bytes);
        fs::permissions(p, mode);
        // UTIME_OMIT leaves the access time as it is. Only the modification time is set, split
        // into seconds and nanoseconds.
        struct timespec times[2] = {{0, UTIME_OMIT}, {kMtimeNs / 1000000000, kMtimeNs % 1000000000}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
        return p;
    }

    // Removes the paths with the given method and journals the run into journals. afterOutcome is
    // called after each outcome with its number, which lets a test stop the run part way.
    cleanup::RemovalReport remove(const std::vector<fs::path>& paths, RemovalKind method,
                                  std::function<void(std::size_t)> afterOutcome = {}) {
        cleanup::RemovalRequest req;
        for (const auto& p : paths) req.items.push_back({p, std::nullopt});
        req.method = method;
        req.holdingFolder = holding;
        req.dataHome = dataHome;
        req.journal.folder = journals;
        req.journal.afterOutcome = std::move(afterOutcome);
        return cleanup::RemovePaths(req);
    }

    // The loop keeps the last matching journal in the order ListJournals gives. When no journal of
    // that kind exists, a default RunRecord comes back.
    RunRecord lastRun(RunKind kind = RunKind::Clean) const {
        RunRecord out;
        for (const auto& f : ListJournals(journals))
            if (f.kind == RunKindName(kind)) out = ReadJournal(f.path)->run;
        return out;
    }

    // Plans the undo from the run's journal together with the restore runs already recorded for
    // its number, so items brought back before show as Restored.
    UndoPlan plan(const RunRecord& run) const { return PlanUndo(run, RestoresOf(journals, run.number), dataHome); }

    // keepBoth asks for a second name when the original place is taken. afterOutcome works as in
    // remove.
    UndoReport undo(const UndoPlan& p, bool keepBoth = false, std::function<void(std::size_t)> afterOutcome = {}) {
        UndoRequest req;
        req.keepBoth = keepBoth;
        req.journal.folder = journals;
        req.journal.afterOutcome = std::move(afterOutcome);
        return RunUndo(p, req);
    }
};

// A restored file must have its bytes, mode 0640 and the exact nanosecond modification time that
// make gave it.
void expectRestored(const fs::path& p, const std::string& bytes) {
    ASSERT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(ReadFile(p), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, kMtimeNs);
}

struct MethodCase {
    const char* name;
    RemovalKind method;
    UndoState state;
    const char* reason;  // part of the reason of an item that stays gone
};

class UndoAfterMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(UndoAfterMethod, PutsBytesModeAndTimeBackAndMakesTheFolderAgain) {
    const MethodCase& c = GetParam();
    Fixture f;
    const fs::path file = f.make("deep/sub/a.txt", "alpha bytes");
    auto rep = f.remove({file}, c.method);
    ASSERT_FALSE(fs::exists(file));
    fs::remove(file.parent_path());  // the clean took the emptied folder too
    const UndoPlan p = f.plan(f.lastRun());
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].state, c.state) << p.items[0].reason;
    // Permanent and secure removal leave nothing to restore. The reason must name which one, and
    // ChosenItems must give no items.
    if (c.state != UndoState::Restorable) {
        EXPECT_NE(p.items[0].reason.find(c.reason), std::string::npos) << p.items[0].reason;
        EXPECT_TRUE(ChosenItems(p, {}).empty());
        return;
    }
    const UndoReport r = f.undo(p);
    ASSERT_EQ(r.count(UndoResult::Restored), 1u) << (r.items.empty() ? "" : r.items[0].reason);
    // deep/sub was removed above, so the restore has to make the folder again.
    expectRestored(file, "alpha bytes");
    // Out of the trash for good: its info file went with it.
    if (c.method == RemovalKind::Recycle) {
        // Trash keeps a files folder and an info folder. A restore that leaves the info entry
        // behind fails here.
        EXPECT_TRUE(fs::is_empty(f.dataHome / "Trash" / "info"));
    }
    // The history: the item came back, and a second undo has nothing left to do.
    const UndoPlan again = f.plan(f.lastRun());
    EXPECT_EQ(again.items[0].state, UndoState::Restored);
    // The restore is itself a journaled run of kind Restore, whose first setting holds the number
    // of the run it undid. RestoresOf then reports item 1 as restored.
    EXPECT_EQ(RestoredNumbers(RestoresOf(f.journals, f.lastRun().number)), std::vector<std::size_t>{1});
    EXPECT_EQ(f.lastRun(RunKind::Restore).settings.front().second, std::to_string(f.lastRun().number));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, UndoAfterMethod,
    ::testing::Values(MethodCase{"trash", RemovalKind::Recycle, UndoState::Restorable, ""},
                      MethodCase{"holding", RemovalKind::RemoveToFolder, UndoState::Restorable, ""},
                      MethodCase{"delete", RemovalKind::Permanently, UndoState::NotRestorable, "deleted permanently"},
                      MethodCase{"secure", RemovalKind::SecureRemove, UndoState::NotRestorable, "secure removal"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TakenCase {
    const char* name;
    RemovalKind method;
    bool keepBoth;
};

class UndoWithPlaceTaken : public ::testing::TestWithParam<TakenCase> {};

// After removal, a file of new bytes takes the original path, which makes the plan say Taken. The
// new file must survive either way.
TEST_P(UndoWithPlaceTaken, NeverOverwritesAndKeepsBothWhenAsked) {
    const TakenCase& c = GetParam();
    Fixture f;
    const fs::path file = f.make("a.txt", "old bytes");
    f.remove({file}, c.method);
    WriteFile(file, "new bytes");
    const UndoPlan p = f.plan(f.lastRun());
    ASSERT_EQ(p.items[0].state, UndoState::Taken);
    const UndoReport r = f.undo(p, c.keepBoth);
    EXPECT_EQ(ReadFile(file), "new bytes");
    if (c.keepBoth) {
        ASSERT_EQ(r.count(UndoResult::Restored), 1u);
        // The second name puts " (restored)" before the extension, so a.txt becomes "a
        // (restored).txt".
        EXPECT_EQ(r.items[0].restoredAt, (f.place / "a (restored).txt").string());
        expectRestored(f.place / "a (restored).txt", "old bytes");
    } else {
        EXPECT_EQ(r.count(UndoResult::Skipped), 1u);
        // Still where the removal put it, and still restorable once the place is free.
        fs::remove(file);
        // A skipped item stays in the trash or holding folder, so once the path is free the plan
        // offers it again.
        EXPECT_EQ(f.plan(f.lastRun()).items[0].state, UndoState::Restorable);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, UndoWithPlaceTaken,
                         ::testing::Values(TakenCase{"trash_skip", RemovalKind::Recycle, false},
                                           TakenCase{"trash_keep_both", RemovalKind::Recycle, true},
                                           TakenCase{"holding_skip", RemovalKind::RemoveToFolder, false},
                                           TakenCase{"holding_keep_both", RemovalKind::RemoveToFolder, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Undo, RunCutShortHalfWayFindsWhatItRemovedWithoutARecord) {
    Fixture f;
    std::vector<fs::path> files;
    for (int i = 0; i < 4; ++i) files.push_back(f.make("f" + std::to_string(i), "bytes " + std::to_string(i)));
    // The run dies right after its second outcome: no end record.
    EXPECT_THROW(f.remove(files, RemovalKind::Recycle, [](std::size_t n) { if (n == 2) throw CutShort(); }), CutShort);
    RunRecord run = f.lastRun();
    ASSERT_FALSE(run.finished);
    // And the second outcome line was lost with it (written to the system, never to disk).
    std::string text = ReadFile(run.file);
    // Cutting the text at the last outcome line drops the second outcome, leaving a journal that
    // records only item 1.
    text.erase(text.rfind("outcome\t"));
    { std::ofstream(run.file, std::ios::binary | std::ios::trunc) << text; }
    run = ReadJournal(run.file)->run;
    ASSERT_EQ(run.outcomes.size(), 1u);

    const UndoPlan p = f.plan(run);
    EXPECT_EQ(p.items[0].state, UndoState::Restorable);
    EXPECT_EQ(p.items[1].state, UndoState::Restorable);  // found in the trash by path and date
    // The run stopped after two outcomes, so items 3 and 4 were never removed and there is nothing
    // to undo.
    EXPECT_EQ(p.items[2].state, UndoState::NothingToDo);
    EXPECT_EQ(p.items[3].state, UndoState::NothingToDo);
    const UndoReport r = f.undo(p);
    EXPECT_EQ(r.count(UndoResult::Restored), 2u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadFile(files[i]), "bytes " + std::to_string(i));
}

// The undo stops after its first outcome and leaves an unfinished Restore journal. Planning again
// reads that journal, so only items 2 and 3 are left, and RestoredNumbers lists 1, 2 and 3 across
// both restore runs.
TEST(Undo, RestoreCutShortIsResumedByUndoingAgain) {
    Fixture f;
    std::vector<fs::path> files;
    for (int i = 0; i < 3; ++i) files.push_back(f.make("f" + std::to_string(i), "bytes " + std::to_string(i)));
    f.remove(files, RemovalKind::Recycle);
    const RunRecord run = f.lastRun();
    EXPECT_THROW(f.undo(f.plan(run), false, [](std::size_t n) { if (n == 1) throw CutShort(); }), CutShort);
    EXPECT_FALSE(f.lastRun(RunKind::Restore).finished);
    const UndoPlan p = f.plan(run);
    EXPECT_EQ(p.items[0].state, UndoState::Restored);
    EXPECT_EQ(p.items[1].state, UndoState::Restorable);
    EXPECT_EQ(p.items[2].state, UndoState::Restorable);
    EXPECT_EQ(f.undo(p).count(UndoResult::Restored), 2u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(files[i]), "bytes " + std::to_string(i));
    EXPECT_EQ(RestoredNumbers(RestoresOf(f.journals, run.number)), (std::vector<std::size_t>{1, 2, 3}));
}

TEST(Undo, ARestoreRunIsNotUndone) {
    Fixture f;
    f.remove({f.make("a", "x")}, RemovalKind::Recycle);
    f.undo(f.plan(f.lastRun()));
    // Planning an undo of a Restore run sets an error, so a restore cannot be undone in turn.
    EXPECT_FALSE(f.plan(f.lastRun(RunKind::Restore)).error.empty());
}

struct EmptiedCase {
    const char* name;
    bool refill;  // a later removal of the same path took the same name in the trash
};

class UndoAfterTrashEmptied : public ::testing::TestWithParam<EmptiedCase> {};

// After the Trash is emptied the file is gone. In the refill case an entry with the same trash
// name and original path exists but carries a different deletion date, and the plan must still say
// the item is no longer in the Trash rather than restore another file.
TEST_P(UndoAfterTrashEmptied, SaysSoAndNeverTakesAnotherItemOfTheSameName) {
    Fixture f;
    const fs::path file = f.make("a.txt", "mine");
    f.remove({file}, RemovalKind::Recycle);
    const fs::path trash = f.dataHome / "Trash";
    fs::remove_all(trash / "files");
    fs::remove_all(trash / "info");
    if (GetParam().refill) {
        // The same path, trashed again a day later under the same trash name.
        WriteFile(trash / "files" / "a.txt", "a later file");
        WriteFile(trash / "info" / "a.txt.trashinfo",
                  "[Trash Info]\nPath=" + file.string() + "\nDeletionDate=2031-01-02T03:04:05\n");
    }
    const UndoPlan p = f.plan(f.lastRun());
    EXPECT_EQ(p.items[0].state, UndoState::NotRestorable);
    EXPECT_NE(p.items[0].reason.find("no longer in the Trash"), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Trash, UndoAfterTrashEmptied,
                         ::testing::Values(EmptiedCase{"emptied", false}, EmptiedCase{"name_taken_later", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A startup launcher's whole content, mode and time are in the journal's item identity, so the
// undo writes the file from the journal without any trash copy.
TEST(Undo, StartupLauncherComesBackFromTheJournal) {
    Fixture f;
    const fs::path launcher = f.d / "autostart" / "tool.desktop";
    ItemIdentity id;
    id.path = launcher.string();
    id.type = "launcher";
    id.name = "tool.desktop";
    id.content = "[Desktop Entry]\nType=Application\nExec=tool\n";
    id.mode = 0640;
    id.modifiedNs = kMtimeNs;
    JournalPlace place;
    place.folder = f.journals;
    {
        RunJournal run(place, RunKind::Startup, "startup-delete", {id});
        run.outcome(1, ItemStatus::Done, "removed");
        // The block ends the RunJournal before the plan reads its file.
        run.finish(false);
    }
    const UndoPlan p = f.plan(f.lastRun(RunKind::Startup));
    ASSERT_EQ(p.items[0].state, UndoState::Restorable);
    EXPECT_EQ(f.undo(p).count(UndoResult::Restored), 1u);
    expectRestored(launcher, *id.content);
}

// Uninstalled items cannot be put back by the undo; the plan gives the reinstall command instead.
// Step 1 lists hello and hello-doc as removed together, and the recorded 2.10-3 pins hello's
// version. The snap: prefix is dropped for snap install, and a plain program gets only a reason.
TEST(Undo, UninstalledPackagesGiveTheCommandThatInstallsThemAgain) {
    Fixture f;
    ItemIdentity deb, snap, other;
    deb.path = "hello";
    deb.type = "package";
    deb.detail = "2.10-3";
    snap.path = "snap:jq";
    snap.type = "snap";
    other.path = "Some Program";
    other.type = "program";
    JournalPlace place;
    place.folder = f.journals;
    {
        RunJournal run(place, RunKind::Uninstall, "package", {deb, snap, other});
        run.step(1, {"hello", "hello-doc"}, {"apt-get", "remove", "hello", "hello-doc"});
        for (std::size_t n = 1; n <= 3; ++n) run.outcome(n, ItemStatus::Done, "removed");
        run.finish(false);
    }
    const UndoPlan p = f.plan(f.lastRun(RunKind::Uninstall));
    for (const auto& u : p.items) EXPECT_EQ(u.state, UndoState::NotRestorable);
    EXPECT_EQ(p.items[0].command, "apt-get install hello=2.10-3 hello-doc");
    EXPECT_EQ(p.items[1].command, "snap install jq");
    EXPECT_EQ(p.items[2].command, "");
    EXPECT_NE(p.items[2].reason.find("uninstalled"), std::string::npos);
}

TEST(Undo, OnlyTheChosenItemsComeBack) {
    Fixture f;
    const fs::path a = f.make("a", "A"), b = f.make("b", "B");
    f.remove({a, b}, RemovalKind::Recycle);
    const UndoPlan p = f.plan(f.lastRun());
    UndoRequest req;
    // Item numbers count from 1, so 2 picks b alone and a stays in the trash.
    req.numbers = {2};
    req.journal.folder = f.journals;
    EXPECT_EQ(RunUndo(p, req).count(UndoResult::Restored), 1u);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadFile(b), "B");
}

// Three equal files found by content; the one modified last stays, the other two are checked.
duplicates::DupResults searchCopies(Fixture& f) {
    duplicates::DupSearchRequest req;
    req.mode = duplicates::SearchMode::UserSettings;
    req.SearchMask = "*";
    req.criteria.content = true;
    req.folders = {f.place};
    auto found = duplicates::RunDuplicateSearch(req, nullptr, {});
    duplicates::DupResults results;
    results.Build(found.FoundDuplicates, req.mode, req.criteria);
    // AutoSelect checks every copy but the one modified last. threeCopies makes copy2 the newest.
    results.AutoSelect();
    return results;
}

// The copies have equal 5000-byte content and modification times one second apart, copy0 being the
// oldest. These times replace the one make set.
std::vector<fs::path> threeCopies(Fixture& f) {
    std::vector<fs::path> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(f.make("copy" + std::to_string(i), std::string(5000, 'c')));
        struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000 + i, 0}};
        ::utimensat(AT_FDCWD, files.back().c_str(), times, 0);
    }
    return files;
}

TEST(Undo, DuplicatesDeletedToTheTrashComeBack) {
    Fixture f;
    const auto files = threeCopies(f);
    auto results = searchCopies(f);
    duplicates::DeleteCallbacks cb;
    cb.journal.folder = f.journals;
    // DeleteChecked hands each batch to this callback with a journal slot. Items are numbered from
    // slot.firstNumber upwards so they match the numbers in the duplicates run's journal, and the
    // report's stopped flag is handed back.
    cb.remove = [&](const std::vector<fs::path>& paths, RemovalKind kind, const duplicates::JournalSlot& slot) {
        cleanup::RemovalRequest req;
        req.journalRun = slot.run;
        for (const auto& p : paths) req.items.push_back({p, std::nullopt, {}, slot.firstNumber + req.items.size()});
        req.method = kind;
        req.dataHome = f.dataHome;
        return cleanup::RemovePaths(req).stopped;
    };
    duplicates::DeleteChecked(results, RemovalKind::Recycle, cb);
    // copy0 was checked by AutoSelect, so the deletion removed it.
    ASSERT_FALSE(fs::exists(files[0]));
    const UndoPlan p = f.plan(f.lastRun(RunKind::Duplicates));
    ASSERT_EQ(p.count(UndoState::Restorable), 2u);
    EXPECT_EQ(f.undo(p).count(UndoResult::Restored), 2u);
    for (const auto& file : files) EXPECT_EQ(ReadFile(file), std::string(5000, 'c'));
}

TEST(Undo, CopiesReplacedByHardLinksBecomeFilesOfTheirOwnAgain) {
    Fixture f;
    const auto files = threeCopies(f);
    // A mode that differs from copy2's shows that the undo gives copy0 back its own mode, not the
    // mode of the file it was linked to.
    fs::permissions(files[0], fs::perms(0600));
    struct stat before {};
    ::stat(files[0].c_str(), &before);
    auto results = searchCopies(f);
    duplicates::LinkCallbacks cb;
    cb.journal.folder = f.journals;
    // Linking replaces copy0 and copy1 with hard links to copy2, the copy that stays. The undo
    // must then give each its own file again, with copy0's earlier mode and time.
    const auto run = duplicates::LinkChecked(results, platform::LinkKind::Hard, cb);
    ASSERT_EQ(run.count(platform::LinkResult::Linked), 2u);
    EXPECT_TRUE(platform::SameFile(files[0], files[2]));
    EXPECT_TRUE(platform::SameFile(files[1], files[2]));
    const UndoPlan p = f.plan(f.lastRun(RunKind::Duplicates));
    EXPECT_EQ(p.run.method, "hardlink");
    ASSERT_EQ(p.count(UndoState::Restorable), 2u);
    EXPECT_EQ(f.undo(p).count(UndoResult::Restored), 2u);
    EXPECT_FALSE(platform::SameFile(files[0], files[2]));
    EXPECT_FALSE(platform::SameFile(files[1], files[2]));
    struct stat now {};
    ::stat(files[0].c_str(), &now);
    EXPECT_EQ(now.st_mode & 07777, 0600u);
    EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(ReadFile(files[0]), std::string(5000, 'c'));
    EXPECT_EQ(f.plan(f.lastRun(RunKind::Duplicates)).count(UndoState::Restored), 2u);
}

TEST(Undo, LinkSavingsLeaveOutNamesOfOneFile) {
    Fixture f;
    const auto files = threeCopies(f);
    // copy1 has a second name outside the search: linking it frees nothing.
    fs::create_hard_link(files[1], f.d / "outside");
    auto results = searchCopies(f);
    auto preview = duplicates::PreviewLinks(results);
    ASSERT_EQ(preview.files.size(), 2u);
    EXPECT_EQ(preview.bytesFreed, 5000u);  // copy0 alone
    duplicates::LinkCallbacks cb;
    cb.journal.folder = f.journals;
    const auto run = duplicates::LinkChecked(results, platform::LinkKind::Hard, cb);
    EXPECT_EQ(run.count(platform::LinkResult::Linked), 2u);
    // The list still shows the three names: now one file, linked already, nothing to save.
    results.AutoSelect();
    preview = duplicates::PreviewLinks(results);
    EXPECT_EQ(preview.count(platform::LinkResult::AlreadyLinked), 2u);
    EXPECT_EQ(preview.bytesFreed, 0u);
}

}  // namespace
}  // namespace tidyrex::journal
