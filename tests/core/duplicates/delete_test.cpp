// Delete through a removal callback: confirmations, the every-copy guard, and the
// re-check right before each file goes.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/duplicates/dup_delete.h"
#include "core/duplicates/dup_search.h"
#include "core/text/format.h"
#include "dup_test_util.h"

namespace tidyrex::duplicates {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Holds one temporary folder, the results built from a search of it, and callbacks that by default
// confirm a delete, refuse deleting every copy of a group and record each path they remove; tests
// replace single callbacks after calling search.
struct Fixture {
    TempDir d;
    DupResults results;
    std::vector<std::string> removedPaths;
    DeleteCallbacks cb;
    std::size_t allCopiesAsked = 0;
    // Kept open for the fixture's lifetime so the delete's re-check finds the file in use.
    std::optional<std::ifstream> holder;  // another program's open handle

    // Each (name, content) pair goes into its own root r0, r1, ..., so equal names in different
    // roots can form a group.
    void search(const DetectCriteria& c, std::vector<std::pair<std::string, std::string>> files) {
        std::vector<fs::path> roots;
        for (std::size_t i = 0; i < files.size(); ++i) {
            fs::path root = d / ("r" + std::to_string(i));
            WriteFile(root / files[i].first, files[i].second);
            // Times rise with the index, so the last root holds the newest file: three files get
            // 1'600'000'000, 1'600'000'001 and 1'600'000'002.
            test::SetModified(root / files[i].first, 1'600'000'000 + static_cast<std::int64_t>(i));
            roots.push_back(root);
        }
        DupSearchRequest req;
        req.mode = SearchMode::UserSettings;
        req.SearchMask = "*";
        req.criteria = c;
        req.folders = roots;
        auto found = RunDuplicateSearch(req, nullptr, {});
        // The results are grouped with the same mode and criteria the search ran with.
        results.Build(found.FoundDuplicates, req.mode, req.criteria);
        cb.confirm = [](std::size_t) { return true; };
        // Records the count it was asked about and says no, so by default removing every copy of a
        // group is cancelled.
        cb.confirmAllCopies = [this](std::size_t n) { allCopiesAsked = n; return false; };
        // Deletes each path for real and logs its string form; the existence checks and
        // removedPaths comparisons in the tests rest on this.
        cb.remove = [this](const std::vector<fs::path>& paths, RemovalKind, const JournalSlot&) {
            for (const auto& p : paths) {
                fs::remove(p);
                removedPaths.push_back(p.string());
            }
            return false;
        };
    }
    // Built from the canonical temporary folder so the string matches the full names the results
    // hold even when the folder is reached through a link.
    std::string path(int root, const std::string& name) const {
        return fs::canonical(d.path()).string() + "/r" + std::to_string(root) + "/" + name;
    }
};

// AutoSelect checks every copy but the newest; with a, b and c stamped at rising times, c stays
// and the confirmation is asked for the two checked files.
TEST(DupDelete, AutoSelectThenDeleteRemovesAllButTheNewest) {
    Fixture f;
    f.search({.content = true}, {{"a", "same"}, {"b", "same"}, {"c", "same"}});
    f.results.AutoSelect();
    std::size_t confirmed = 0;
    f.cb.confirm = [&](std::size_t n) { confirmed = n; return true; };
    auto out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
    EXPECT_EQ(confirmed, 2u);
    EXPECT_EQ(out.message, DeleteMessage::Success);
    EXPECT_TRUE(out.skipped.empty());
    EXPECT_TRUE(fs::exists(f.path(2, "c")));  // modified last
    EXPECT_FALSE(fs::exists(f.path(0, "a")));
    EXPECT_FALSE(fs::exists(f.path(1, "b")));
    // After the delete the group holds one file, so regrouping drops it and no rows remain.
    EXPECT_TRUE(f.results.rows().empty());  // the group went at regrouping
}

TEST(DupDelete, TheRunIsJournaledWithEachFileAsItWasOnDisk) {
    Fixture f;
    f.search({.content = true}, {{"a", "same"}, {"b", "same"}, {"c", "same"}});
    f.results.AutoSelect();
    // Setting a journal folder makes the run write a journal file that the test reads back.
    f.cb.journal.folder = f.d / "journal";
    auto out = DeleteChecked(f.results, RemovalKind::Recycle, f.cb);
    ASSERT_FALSE(out.journal.file.empty()) << out.journalError;
    auto run = journal::ReadJournal(out.journal.file);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->run.kind, journal::RunKind::Duplicates);
    // A Recycle removal is journaled with the method name "trash".
    EXPECT_EQ(run->run.method, "trash");
    ASSERT_EQ(run->run.items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& item = run->run.items[i];
        EXPECT_EQ(item.path, out.requested[i]);  // in the order they were handled
        EXPECT_NE(item.path, f.path(2, "c"));     // the newest stays
        // Each item is four bytes, the length of "same", and carries the file's inode, device and
        // nanosecond modification time.
        EXPECT_EQ(item.size, 4u);
        EXPECT_TRUE(item.inode && item.device && item.modifiedNs);
    }
    // The callback here records nothing: the engine records what the disk shows.
    auto s = journal::Summarize(run->run);
    // Both items count as done even though the callback records nothing.
    EXPECT_EQ(s.done, 2u);
    EXPECT_TRUE(run->run.finished);
}

// A no to the first question cancels before any removal, so both file rows remain.
TEST(DupDelete, NoToTheQuestionChangesNothing) {
    Fixture f;
    f.search({.content = true}, {{"a", "same"}, {"b", "same"}});
    f.results.AutoSelect();
    f.cb.confirm = [](std::size_t) { return false; };
    auto out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
    EXPECT_EQ(out.message, DeleteMessage::Cancelled);
    EXPECT_TRUE(f.removedPaths.empty());
    EXPECT_EQ(f.results.fileRowCount(), 2u);
}

// The contents "1" and "2" differ but share size and name, so the pair groups under these
// criteria; with both checked the guard asks once, for one group.
TEST(DupDelete, EveryCopyOfAGroupNeedsOneMoreConfirmation) {
    Fixture f;
    f.search({.fileName = true, .fileSize = true}, {{"a", "1"}, {"a", "2"}});
    f.results.SelectAll();
    auto out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
    EXPECT_EQ(f.allCopiesAsked, 1u);
    EXPECT_EQ(out.message, DeleteMessage::Cancelled);
    EXPECT_TRUE(f.removedPaths.empty());

    // Answering yes to the every-copy question lets both files go.
    f.cb.confirmAllCopies = [](std::size_t) { return true; };
    out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
    EXPECT_EQ(out.message, DeleteMessage::Success);
    EXPECT_EQ(f.removedPaths.size(), 2u);
}

// The all-copies question is asked only where a yes is honoured: files that merely
// share a name or size may all go; content duplicates always keep a last copy.
TEST(DupDelete, TheAllCopiesQuestionOnlyWhereAYesIsHonoured) {
    // removed counts files the callback deleted, keptWhole groups left untouched, keptAsLast files
    // kept so a group keeps a copy.
    struct Case {
        const char* name;
        DetectCriteria criteria;
        bool asked;
        std::size_t removed, keptWhole, keptAsLast;
        DeleteMessage message;
    };
    const Case cases[] = {
        {"name and size", {.fileName = true, .fileSize = true}, true, 2, 0, 0, DeleteMessage::Success},
        {"content", {.fileSize = true, .content = true}, false, 0, 1, 2, DeleteMessage::Success2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.search(c.criteria, {{"a", "same"}, {"a", "same"}});
        f.results.SelectAll();
        // Captures this iteration's fixture by reference, since each case builds its own.
        f.cb.confirmAllCopies = [&f](std::size_t n) {
            f.allCopiesAsked = n;
            return true;
        };
        auto out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
        EXPECT_EQ(f.allCopiesAsked != 0, c.asked);
        EXPECT_EQ(f.removedPaths.size(), c.removed);
        EXPECT_EQ(out.groupsKeptWhole, c.keptWhole);
        EXPECT_EQ(out.keptAsLastCopy, c.keptAsLast);
        EXPECT_EQ(out.message, c.message);
    }
}

// Each change happens after the selection and before the delete, so only the re-check right before
// removal can catch it.
TEST(DupDelete, FilesChangedSinceTheSearchOrInUseAreSkipped) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> change;  // applied to the checked file r0/a or the kept r1/a
        const char* reason;
    };
    const Case cases[] = {
        {"size", [](Fixture& f) { WriteFile(f.path(0, "a"), "same plus"); }, "size"},
        {"modification time",
         [](Fixture& f) { test::SetModified(f.path(0, "a"), 1'700'000'000); }, "modification time"},
        {"kept copy now differs",
         [](Fixture& f) {
             // Same size as "same" and the time r1/a had at the search, so only the content
             // differs.
             WriteFile(f.path(1, "a"), "SAME");
             test::SetModified(f.path(1, "a"), 1'600'000'001);
         },
         "no copy that stays"},
        {"kept copy gone", [](Fixture& f) { fs::remove(f.path(1, "a")); }, "no copy that stays"},
        {"open in another program", [](Fixture& f) { f.holder.emplace(f.path(0, "a")); }, "in use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.search({.fileName = true, .content = true}, {{"a", "same"}, {"a", "same"}});
        f.results.AutoSelect();  // r1/a is newer and stays; r0/a is checked
        // The row about to be deleted must be checked, or no re-check would run for it.
        ASSERT_TRUE(f.results.rows()[2].checked);
        c.change(f);
        // Saying yes here keeps the all-copies guard from cancelling, so the skip is the
        // re-check's doing.
        f.cb.confirmAllCopies = [](std::size_t) { return true; };
        f.cb.journal.folder = f.d / "journal";
        auto out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
        EXPECT_TRUE(f.removedPaths.empty());
        ASSERT_EQ(out.skipped.size(), 1u);
        EXPECT_NE(out.skipped[0].reason.find(c.reason), std::string::npos) << out.skipped[0].reason;
        // The journal says the same, read back from its file.
        auto run = journal::ReadJournal(out.journal.file);
        ASSERT_TRUE(run);
        // The journal read back from its file shows a finished run with the item skipped for the
        // same reason.
        EXPECT_EQ(run->state, journal::RunState::Finished);
        ASSERT_TRUE(run->run.outcomeOf(1));
        EXPECT_EQ(run->run.outcomeOf(1)->status, journal::ItemStatus::Skipped);
        EXPECT_NE(run->run.outcomeOf(1)->reason.find(c.reason), std::string::npos);
        EXPECT_EQ(out.message, DeleteMessage::Success2);
        EXPECT_TRUE(fs::exists(f.path(0, "a")));
    }
}

// A record of the file at path as a list file gives it (the time to the second).
TDFL RecordOf(const fs::path& path, const std::string& content) {
    TDFL t;
    t.FullName = path.string();
    t.Size = content.size();
    t.Checksum = test::CrcOf(content);
    // The file's time is moved to the system clock and floored to whole seconds, as a list file
    // keeps it, then made local.
    auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    t.Modified = ToLocal(std::chrono::floor<std::chrono::seconds>(sys));
    return t;
}

TEST(DupDelete, TheOnlyCopyIsNeverRemoved) {
    // Each case lists two rows of one group, the first checked; `real` is the file
    // behind the first row, which must survive unless another file really stays.
    struct Case {
        const char* name;
        // Returns the checked and the kept path, after reshaping the tree where the case needs it.
        std::function<std::pair<fs::path, fs::path>(const fs::path& root)> rows;  // checked, kept
        bool removed;
    };
    const Case cases[] = {
        {"a real second copy stays",
         [](const fs::path& r) { return std::pair{r / "x/f", r / "y/f"}; }, true},
        {"kept row through a folder linked onto the checked one's",
         [](const fs::path& r) {
             // Through the folder link, link/f is the same file as x/f, so the kept row names the
             // checked file.
             fs::create_directory_symlink(r / "x", r / "link");
             return std::pair{r / "x/f", r / "link/f"};
         },
         false},
        {"checked row through the linked folder",
         [](const fs::path& r) {
             fs::create_directory_symlink(r / "x", r / "link");
             return std::pair{r / "link/f", r / "x/f"};
         },
         false},
        {"kept row with /./", [](const fs::path& r) { return std::pair{r / "x/f", fs::path(r.string() + "/x/./f")}; },
         false},
        {"kept row with //", [](const fs::path& r) { return std::pair{r / "x/f", fs::path(r.string() + "/x//f")}; },
         false},
        {"kept row replaced by a link to the checked file",
         [](const fs::path& r) {
             // The kept path becomes a symbolic link to the checked file, so removing x/f would
             // leave only a dangling link.
             fs::remove(r / "y/f");
             fs::create_symlink(r / "x/f", r / "y/f");
             return std::pair{r / "x/f", r / "y/f"};
         },
         false},
        {"kept row is a hard link of the checked file",
         [](const fs::path& r) {
             // A hard link shares the checked file's inode, so removing x/f's name would leave no
             // separate copy.
             fs::remove(r / "y/f");
             fs::create_hard_link(r / "x/f", r / "y/f");
             return std::pair{r / "x/f", r / "y/f"};
         },
         false},
    };
    // Each case runs under content criteria and again under name-and-size criteria.
    const DetectCriteria criteria[] = {{.content = true}, {.fileName = true, .fileSize = true}};
    for (const auto& crit : criteria) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (crit.content ? " (content)" : " (name and size)"));
            Fixture f;
            // A search over nothing only sets up the callbacks; the rows come from the records
            // built below.
            f.search({}, {});
            const fs::path root = fs::canonical(f.d.path());
            WriteFile(root / "x/f", "same");
            WriteFile(root / "y/f", "same");
            auto [checked, kept] = c.rows(root);
            // Building from records skips the search, as a loaded list file does, so the rows can
            // name any paths.
            f.results.Build({RecordOf(checked, "same"), RecordOf(kept, "same")}, SearchMode::UserSettings, crit);
            ASSERT_EQ(f.results.fileRowCount(), 2u);
            f.results.Select(1);
            auto out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
            EXPECT_EQ(f.allCopiesAsked, 0u);  // a row that stays exists: no question
            // Only the case with a distinct second file lets the checked file go.
            if (c.removed) {
                EXPECT_EQ(f.removedPaths, std::vector<std::string>{checked.string()});
                EXPECT_FALSE(fs::exists(root / "x/f"));
                continue;
            }
            EXPECT_TRUE(f.removedPaths.empty());
            EXPECT_TRUE(fs::exists(root / "x/f"));
            EXPECT_EQ(out.message, DeleteMessage::Success2);
            EXPECT_EQ(out.skipped.size(), 1u);
            if (out.skipped.size() == 1) {
                EXPECT_NE(out.skipped[0].reason.find("no copy that stays"), std::string::npos) << out.skipped[0].reason;
            }
        }
    }
}

TEST(DupDelete, ALoadedListWithCollidingChecksumsNeverLosesAUniqueFile) {
    // Two different files of equal size and CRC-32, grouped as a list file groups them.
    const std::string a = test::RandomBytes(4096, 11);
    // b differs from a but has the same size and CRC-32, so a list file's records cannot tell them
    // apart.
    const std::string b = test::CrcTwin(a, 10, 2000);
    ASSERT_EQ(test::CrcOf(a), test::CrcOf(b));
    Fixture f;
    f.search({}, {});
    WriteFile(f.d / "x/a", a);
    WriteFile(f.d / "y/b", b);
    // Both records carry a's size and CRC, and canonical names like the rest of the results.
    auto rec = [&](const fs::path& p) {
        TDFL t;
        t.FullName = fs::canonical(p).string();
        t.Size = a.size();
        t.Checksum = test::CrcOf(a);
        auto st = fs::last_write_time(p);
        auto sys = std::chrono::file_clock::to_sys(st);
        t.Modified = ToLocal(std::chrono::floor<std::chrono::seconds>(sys));
        return t;
    };
    f.results.Build({rec(f.d / "x/a"), rec(f.d / "y/b")}, SearchMode::UserSettings, {.content = true});
    ASSERT_EQ(f.results.fileRowCount(), 2u);
    f.results.Select(1);
    // The re-check before removal finds the kept file's content differs, so the checked one is
    // skipped and survives.
    auto out = DeleteChecked(f.results, RemovalKind::Permanently, f.cb);
    EXPECT_TRUE(f.removedPaths.empty());
    ASSERT_EQ(out.skipped.size(), 1u);
    EXPECT_TRUE(fs::exists(f.d / "x/a"));
}

// A root holds the file only when it matches whole path components; the deepest matching root wins
// regardless of the roots' order, and no match gives an empty path.
TEST(SearchRootOf, TheDeepestSearchFolderHoldingTheFileByWholeComponents) {
    struct Case {
        const char* file;
        std::vector<fs::path> roots;
        const char* expected;
    } cases[] = {
        {"/home/u/a/f", {"/home/u"}, "/home/u"},
        {"/home/u/a/f", {"/home/u", "/home/u/a"}, "/home/u/a"},
        {"/home/u/a/f", {"/home/u/a", "/home/u"}, "/home/u/a"},
        {"/home/u/ab/f", {"/home/u/a"}, ""},          // a name that only starts the same
        {"/home/u/a/f", {"/home/u/a/"}, "/home/u/a/"},  // trailing separator
        {"/home/u/a", {"/home/u/a"}, ""},             // the folder itself is no file below it
        {"/srv/x/f", {"/home/u"}, ""},                // a loaded list's row outside every folder
        {"/f", {"/"}, "/"},
    };
    // The expected root is returned as given, trailing separator included.
    for (const auto& c : cases)
        EXPECT_EQ(SearchRootOf(c.file, c.roots), fs::path(c.expected)) << c.file;
}

}  // namespace
}  // namespace tidyrex::duplicates
