/*
 * Tests the run journal. This covers the line format of its records (UTC times, escaped values,
 * files cut short), the summary of a run, and RunJournal, which writes the whole plan before any
 * item is acted on and then appends one outcome line per item. Journal files are named with a
 * six-digit run number, a compact UTC time and the run kind. ListJournals,
 * UnreportedInterruptions, MarkReported and PruneJournals each work on a folder of such files. A
 * run with no finished record reads back as interrupted and is reported until a notice mark is
 * appended. Every clock reading comes from JournalPlace::now, so file names and times are fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::journal;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// Seconds since the epoch become a system_clock point; negative values give times before the
// epoch.
Clock::time_point at(std::int64_t unix) { return Clock::time_point(std::chrono::seconds(unix)); }
constexpr std::int64_t kNow = 1797456605;  // 2026-12-16T21:30:05Z

// program is the name stored in each run record, and now fixes the clock so that file names and
// start times carry kNow.
JournalPlace placeIn(const fs::path& folder) {
    JournalPlace p;
    p.folder = folder;
    p.program = "test";
    p.now = [] { return at(kNow); };
    return p;
}

// device, inode and modifiedNs are the same for every item, so only the path and the size tell
// items apart.
ItemIdentity file(std::string path, std::uint64_t size) {
    ItemIdentity i;
    i.path = std::move(path);
    i.type = "file";
    i.device = 2049;
    i.inode = 77;
    i.size = size;
    i.modifiedNs = 1700000000123456789;
    return i;
}

}  // namespace

TEST(JournalText, UtcTimesRoundTrip) {
    struct Case {
        std::int64_t unix;
        const char* text;
    } cases[] = {{0, "1970-01-01T00:00:00Z"},
                 {kNow, "2026-12-16T21:30:05Z"},
                 {951782400, "2000-02-29T00:00:00Z"},
                 {-1, "1969-12-31T23:59:59Z"}};
    // The round trip covers the epoch, a leap day and a negative time. A space in place of T,
    // month 13, a missing Z and an empty string all fail to parse.
    for (const auto& c : cases) {
        EXPECT_EQ(UtcText(c.unix), c.text);
        EXPECT_EQ(ParseUtcText(c.text), c.unix) << c.text;
    }
    for (const char* bad : {"", "2026-12-16 21:30:05Z", "2026-13-16T21:30:05Z", "2026-12-16T21:30:05"})
        EXPECT_FALSE(ParseUtcText(bad)) << bad;
}

TEST(JournalText, ValuesEscapeToOneLineAndBack) {
    const std::string cases[] = {"plain",
                                 "tab\there",
                                 "line\nbreak\r\n",
                                 "back\\slash\\t",
                                 std::string("nul\0and\x01\x1f\x7f", 10),
                                 "caf\xc3\xa9",
                                 "not utf-8 \xff\xfe",
                                 "=equals=",
                                 ""};
    // Escaped text holds no byte below 0x20 and no 0x7f, so tabs and line breaks in a value cannot
    // split a record line. Embedded NULs and bytes that are not UTF-8 survive the round trip. A
    // lone backslash, an unknown escape, a short or non-hex \x escape, and a raw tab or newline
    // are refused.
    for (const auto& v : cases) {
        std::string e = EscapeValue(v);
        for (char c : e) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << e;
        EXPECT_EQ(UnescapeValue(e), v) << e;
    }
    for (std::string bad : {"\\", "a\\q", "\\x1", "\\xzz", "raw\ttab", "raw\nline"})
        EXPECT_FALSE(UnescapeValue(bad)) << bad;
}

TEST(JournalText, ParsesWhatACrashLeaves) {
    const std::string run = std::string(kJournalHeader) +
                            "run\tkind=clean\tmethod=trash\tprogram=x\tstarted=2026-12-16T21:30:05Z\titems=3\n"
                            "item\tn=1\tpath=/a\ttype=file\n"
                            "item\tn=2\tpath=/b\ttype=file\n"
                            "item\tn=3\tpath=/c\ttype=folder\n";
    // The planned line closes the plan; without it planComplete stays false even when every item
    // line is present.
    const std::string planned = "planned\titems=3\n";
    const std::string one = "outcome\tn=1\tstatus=done\tresult=trashed\tto=/t/a\tat=x\n";
    const std::string two = "outcome\tn=2\tstatus=skipped\tresult=changed\treason=changed since it was found\tat=x\n";
    struct Case {
        const char* name;
        std::string text;
        bool parses;
        bool planComplete, finished;
        std::size_t items, outcomes, unread;
    } cases[] = {
        {"not a journal", "hello\n", false, false, false, 0, 0, 0},
        {"plan cut before its mark", run, true, false, false, 3, 0, 0},
        {"plan cut inside an item", run.substr(0, run.size() - 5), true, false, false, 2, 0, 1},
        {"plan only", run + planned, true, true, false, 3, 0, 0},
        {"last outcome cut", run + planned + one + two.substr(0, 20), true, true, false, 3, 1, 1},
        {"finished", run + planned + one + two + "finished\tat=y\tstopped=0\n", true, true, true, 3, 2, 0},
        {"outcome of an unknown item", run + planned + "outcome\tn=9\tstatus=done\tresult=removed\n", true, true,
         false, 3, 0, 1},
        {"unknown record passed over", run + planned + "future\tx=1\n" + one, true, true, false, 3, 1, 0},
        {"bad escape", run + planned + "outcome\tn=1\tstatus=done\tresult=\\q\n", true, true, false, 3, 0, 1},
    };
    // Cutting five bytes from the end lands inside item 3's line, which leaves 2 items and 1
    // unread line. An outcome for an unknown item or one with a bad escape is not kept and counts
    // as unread, while an unknown record kind is passed over without counting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ParseJournal(c.text);
        ASSERT_EQ(r.has_value(), c.parses);
        if (!r) continue;
        EXPECT_EQ(r->planComplete, c.planComplete);
        EXPECT_EQ(r->finished, c.finished);
        EXPECT_EQ(r->items.size(), c.items);
        EXPECT_EQ(r->outcomes.size(), c.outcomes);
        EXPECT_EQ(r->unreadLines, c.unread);
    }
}

TEST(JournalText, SummaryCountsEveryItemOnce) {
    RunRecord r;
    for (int i = 0; i < 5; ++i) r.items.push_back(file("/f" + std::to_string(i), 1));
    // n is 1-based, so n=2 is /f1. The repeated outcome for item 1 is not counted again, and
    // leftBehind lists the skipped and the failed item in item order, each with its reason.
    r.outcomes = {{1, ItemStatus::Done, "removed", "", "", ""},
                  {2, ItemStatus::Skipped, "in-use", "in use by another program", "", ""},
                  {3, ItemStatus::Failed, "failed", "Permission denied", "", ""},
                  {1, ItemStatus::Done, "removed", "", "", ""}};
    RunSummary s = Summarize(r);
    EXPECT_EQ(s.planned, 5u);
    EXPECT_EQ(s.done, 1u);
    EXPECT_EQ(s.skipped, 1u);
    EXPECT_EQ(s.failed, 1u);
    EXPECT_EQ(s.interrupted, 1u);  // the run has no finished record: item 4 was being handled
    EXPECT_EQ(s.notReached, 1u);
    ASSERT_EQ(s.leftBehind.size(), 2u);
    EXPECT_EQ(s.leftBehind[0].first, "/f1");
    EXPECT_EQ(s.leftBehind[0].second, "in use by another program");
    EXPECT_EQ(s.leftBehind[1].second, "Permission denied");
}

// The item a run was handling when it ended is counted as its line shows it: interrupted
// (may be partly done), not as not reached.
TEST(JournalText, AnUnfinishedRunCountsItsOpenItemAsInterrupted) {
    struct Case {
        const char* what;
        bool finished;
        std::vector<std::size_t> withOutcome;
        std::size_t interrupted, notReached;
    } cases[] = {
        {"cut short after item 1", false, {1}, 1, 2},
        {"cut short before anything", false, {}, 1, 3},
        {"cut short after every item", false, {1, 2, 3, 4}, 0, 0},
        {"finished early (stopped)", true, {1}, 0, 3},
    };
    // In an unfinished run, the next item after those with outcomes counts as interrupted and the
    // rest as not reached: outcomes for 1 of 4 give 1 interrupted and 2 not reached. A finished
    // run has none interrupted. Every outcome here is Done, so done, interrupted and not reached
    // add up to planned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunRecord r;
        for (int i = 0; i < 4; ++i) r.items.push_back(file("/f" + std::to_string(i), 1));
        for (std::size_t n : c.withOutcome) r.outcomes.push_back({n, ItemStatus::Done, "removed", "", "", ""});
        r.finished = c.finished;
        RunSummary s = Summarize(r);
        EXPECT_EQ(s.interrupted, c.interrupted);
        EXPECT_EQ(s.notReached, c.notReached);
        EXPECT_EQ(s.done + s.interrupted + s.notReached, s.planned);
    }
}

// A journal whose plan could not be written is no journal: a full disk leaves no file
// (which would show as "not a journal" ever after), and the run goes on in memory.
TEST(Journal, AFullDiskLeavesNoUnreadableJournal) {
    struct Case {
        const char* what;
        bool fullVolume;  // a tmpfs filled to the last block (root only); else a file size limit
    } cases[] = {{"a full volume", true}, {"writes refused by the file size limit", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path vol = tmp / "vol";
        fs::create_directories(vol);
        std::optional<test::ScopedMount> mount;
        // The first case mounts a 64 KiB tmpfs, which needs root, and the test is skipped where
        // mounting is refused.
        if (c.fullVolume) {
            mount.emplace(test::ScopedMount::Tmpfs(vol, "size=64k"));
            if (!mount->ok()) GTEST_SKIP() << mount->why();
        }
        fs::create_directories(vol / "Journal");
        std::optional<test::ScopedFileSizeLimit> limit;
        if (c.fullVolume) {
            // The fill stops at the first 4 KiB block that cannot be written, leaving no room for
            // the plan.
            std::ofstream fill(vol / "fill", std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && fill.write(block.data(), block.size()); ++i) fill.flush();
        } else {
            // A file size limit of 0 makes the plan write fail without needing a mount.
            ASSERT_TRUE(limit.emplace(0).ok());
        }
        {
            RunJournal j(placeIn(vol / "Journal"), RunKind::Clean, "delete", {file("/a", 1), file("/b", 2)});
            // The limit is lifted right after the constructor, so only the plan write meets it.
            // The outcome and finish calls then go on in memory, and the summary still counts the
            // done item.
            limit.reset();
            EXPECT_NE(j.error().find("could not be started"), std::string::npos) << j.error();
            EXPECT_TRUE(j.file().empty());
            j.outcome(1, ItemStatus::Done, "removed");
            j.finish(false);
            EXPECT_EQ(Summarize(j.record()).done, 1u);
        }
        // Once the journal object ends the folder is empty, so ListJournals finds nothing.
        EXPECT_TRUE(fs::is_empty(vol / "Journal"));
        EXPECT_TRUE(ListJournals(vol / "Journal").empty());
    }
}

TEST(Journal, WritesThePlanFirstAndReadsBackWhatWasDone) {
    TempDir tmp;
    const fs::path folder = tmp / "data" / "Journal";
    const std::string odd = "/home/u/odd\tname\nwith break \xff";
    {
        RunJournal j(placeIn(folder), RunKind::Clean, "folder", {file("/home/u/a.tmp", 10), file(odd, 20)},
                     {{"holding-folder", "/hold"}});
        ASSERT_TRUE(j.error().empty()) << j.error();
        ASSERT_FALSE(j.file().empty());
        // The name is run number 1 padded to six digits, then kNow in compact form, then the kind,
        // and the file is readable and writable by its owner only.
        EXPECT_EQ(j.file().filename().string(), "000001-20261216T213005Z-clean.journal");
        // The plan is on disk before any item is acted on, and the run shows as running.
        auto before = ReadJournal(j.file());
        ASSERT_TRUE(before);
        EXPECT_TRUE(before->run.planComplete);
        EXPECT_EQ(before->run.items.size(), 2u);
        EXPECT_EQ(before->state, RunState::Running);
        EXPECT_EQ(fs::status(j.file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

        // Only the first outcome for an item is kept, so the second one for item 1 is dropped, as
        // is the one for item 7, which is not in the plan.
        j.outcome(1, ItemStatus::Done, "moved", "", "/hold/home/u/a.tmp");
        j.outcome(1, ItemStatus::Failed, "failed", "second word ignored");
        j.outcome(2, ItemStatus::Failed, "failed", "Permission denied");
        j.outcome(7, ItemStatus::Done, "removed");  // no such item
        EXPECT_TRUE(j.hasOutcome(1));
        j.finish(false);
        // Once finish has been called, further outcomes leave the record and the file unchanged,
        // which is why item 2 reads back as Failed.
        j.outcome(2, ItemStatus::Done, "removed");  // after the end: ignored
    }
    auto files = ListJournals(folder);
    ASSERT_EQ(files.size(), 1u);
    auto r = ReadJournal(files[0].path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, RunState::Finished);
    EXPECT_EQ(r->run.number, 1u);
    EXPECT_EQ(r->run.kind, RunKind::Clean);
    EXPECT_EQ(r->run.method, "folder");
    EXPECT_EQ(r->run.program, "test");
    EXPECT_EQ(r->run.started, "2026-12-16T21:30:05Z");
    ASSERT_EQ(r->run.settings.size(), 1u);
    EXPECT_EQ(r->run.settings[0].second, "/hold");
    ASSERT_EQ(r->run.items.size(), 2u);
    EXPECT_EQ(r->run.items[1].path, odd);
    EXPECT_EQ(r->run.items[0].device, 2049u);
    EXPECT_EQ(r->run.items[0].inode, 77u);
    EXPECT_EQ(r->run.items[0].size, 10u);
    EXPECT_EQ(r->run.items[0].modifiedNs, 1700000000123456789);
    ASSERT_EQ(r->run.outcomes.size(), 2u);
    EXPECT_EQ(r->run.outcomes[0].movedTo, "/hold/home/u/a.tmp");
    EXPECT_EQ(r->run.outcomes[1].reason, "Permission denied");
    EXPECT_TRUE(r->run.finished);
    EXPECT_FALSE(r->run.stopped);
    // One record per line, whatever the names hold.
    std::string text = ReadFile(files[0].path);
    // There are eight newlines in all, although the odd path holds a tab and a line break, so each
    // record, the odd item included, stays on one line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

TEST(Journal, StepsAndPackagesReadBack) {
    TempDir tmp;
    ItemIdentity e;
    e.path = "dpkg:hello";
    e.type = "package";
    e.name = "Hello";
    e.packages = {"hello"};
    RunJournal j(placeIn(tmp.path()), RunKind::Uninstall, "package", {e});
    // A step records the packages and the command's argument list. The argument "a b" reads back
    // as one element despite its space.
    j.step(1, {"hello", "hello-data"}, {"pkexec", "/usr/bin/apt-get", "remove", "-y", "a b"});
    j.outcome(1, ItemStatus::Done, "removed");
    j.finish(false);
    auto r = ReadJournal(j.file());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->run.steps.size(), 1u);
    EXPECT_EQ(r->run.steps[0].packages, (std::vector<std::string>{"hello", "hello-data"}));
    EXPECT_EQ(r->run.steps[0].command, (std::vector<std::string>{"pkexec", "/usr/bin/apt-get", "remove", "-y", "a b"}));
    EXPECT_EQ(r->run.items[0].packages, std::vector<std::string>{"hello"});
    EXPECT_EQ(r->run.items[0].name, "Hello");
}

TEST(Journal, ARunThatEndsWithoutFinishingIsReportedOnce) {
    TempDir tmp;
    fs::path path;
    {
        RunJournal j(placeIn(tmp.path()), RunKind::Duplicates, "trash", {file("/a", 1), file("/b", 2)});
        j.outcome(1, ItemStatus::Done, "trashed");
        path = j.file();
        // While the RunJournal object lives, the run counts as running and is not reported.
        EXPECT_TRUE(UnreportedInterruptions(tmp.path()).empty());  // still running
    }  // cut short: no finished record
    auto pending = UnreportedInterruptions(tmp.path());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].state, RunState::Interrupted);
    // The notice says 1 of 2 handled, 1 interrupted (item 2) and 0 not reached, and it names the
    // journal file and the run number for the show command.
    std::string notice = InterruptionNotice(pending[0]);
    EXPECT_NE(notice.find("duplicates run"), std::string::npos) << notice;
    EXPECT_NE(notice.find("1 of 2 items were handled, 1 interrupted, 0 not"), std::string::npos) << notice;
    EXPECT_NE(notice.find(path.string()), std::string::npos) << notice;
    EXPECT_NE(notice.find("journal show 1"), std::string::npos) << notice;

    // A crash may leave half a line: the mark still gets a line of its own.
    WriteFile(path, ReadFile(path) + "outcome\tn=2\tsta");
    // MarkReported appends the time of noticing, here kNow plus 60 seconds. Afterwards the run is
    // still Interrupted but no longer reported, and the half line counts as one unread line.
    ASSERT_TRUE(MarkReported(path, at(kNow + 60)));
    EXPECT_TRUE(UnreportedInterruptions(tmp.path()).empty());
    auto r = ReadJournal(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, RunState::Interrupted);
    EXPECT_EQ(r->run.noticedAt, UtcText(kNow + 60));
    EXPECT_EQ(r->run.unreadLines, 1u);
}

// Whether a run needs a notice is told from the end of its journal where that can be
// done; a last line longer than the end that is read, or one cut short, still gives the
// answer a reading of the whole journal gives.
TEST(Journal, InterruptionsAreFoundWhateverTheLengthOfTheLastLine) {
    std::string longPath(6001, 'p');
    longPath[0] = '/';
    struct Case {
        const char* what;
        bool finish;
        std::string lastResult;  // of the last outcome
        std::string appended;    // after what the run wrote
        bool reported;
    };
    const Case cases[] = {
        {"finished", true, "trashed", "", false},
        {"interrupted", false, "trashed", "", true},
        {"interrupted, its last line longer than the end read first", false, longPath, "", true},
        {"finished, then half a line", true, "trashed", "outcome\tn=1\tsta", false},
        {"finished, then a line longer than the end read first", true, "trashed", std::string("noise\t").append(longPath).append("\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        fs::path path;
        {
            std::vector<ItemIdentity> items;
            // 300 items with 200-byte paths make the journal long enough that its end, read first,
            // does not reach the plan. With longPath as the last result, the final outcome line is
            // over 6000 bytes.
            for (int k = 0; k < 300; ++k) items.push_back(file(longPath.substr(0, 200) + std::to_string(k), 1));
            RunJournal j(placeIn(tmp.path()), RunKind::Clean, "trash", items);
            for (std::size_t n = 1; n <= items.size(); ++n) j.outcome(n, ItemStatus::Done, n == items.size() ? c.lastResult : "trashed");
            if (c.finish) j.finish(false);
            path = j.file();
        }
        WriteFile(path, ReadFile(path) + c.appended);
        EXPECT_EQ(UnreportedInterruptions(tmp.path()).size(), c.reported ? 1u : 0u);
        auto whole = ReadJournal(path);
        ASSERT_TRUE(whole);
        // The answer from the end must match the one from a full read: the run is interrupted and
        // no notice time has been recorded.
        EXPECT_EQ(whole->state == RunState::Interrupted && whole->run.noticedAt.empty(), c.reported);
    }
}

TEST(Journal, KeepsRecordsInMemoryWhenTheFolderCannotBeWritten) {
    TempDir tmp;
    // A plain file stands where the data folder should be, so the Journal folder cannot be created
    // and the run keeps its records in memory.
    WriteFile(tmp / "data", "a file where the folder should be");
    RunJournal j(placeIn(tmp / "data" / "Journal"), RunKind::Startup, "startup-delete", {file("/x.desktop", 3)});
    EXPECT_FALSE(j.error().empty());
    EXPECT_TRUE(j.file().empty());
    j.outcome(1, ItemStatus::Done, "removed");
    j.finish(false);
    EXPECT_EQ(Summarize(j.record()).done, 1u);
    EXPECT_TRUE(j.record().finished);
}

TEST(Journal, NumbersFollowTheNewestJournal) {
    TempDir tmp;
    WriteFile(tmp / "000041-20261201T000000Z-clean.journal", std::string(kJournalHeader));
    WriteFile(tmp / "notes.txt", "not a journal");
    WriteFile(tmp / "x-20261201T000000Z-clean.journal", "bad number");
    // The next number is one more than the highest valid journal name, 41. notes.txt and the name
    // without a number are not listed, so only journals 41 and 42 are.
    RunJournal j(placeIn(tmp.path()), RunKind::Startup, "startup-delete", {});
    EXPECT_EQ(j.record().number, 42u);
    auto files = ListJournals(tmp.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].number, 41u);
    EXPECT_EQ(files[1].kind, "startup");
}

TEST(Journal, PruneByAgeAndTotalSize) {
    const std::int64_t day = 86400;
    struct File {
        std::uint64_t number;
        std::int64_t ageDays;
        std::size_t bytes;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        PruneLimits limits;
        std::vector<std::uint64_t> kept;
    } cases[] = {
        {"nothing old, small", {{1, 10, 100}, {2, 5, 100}}, {90, 1000}, {1, 2}},
        {"older than the age limit", {{1, 120, 100}, {2, 91, 100}, {3, 89, 100}, {4, 1, 100}}, {90, 100000}, {3, 4}},
        {"the newest stays however old", {{1, 400, 100}, {2, 300, 100}}, {90, 100000}, {2}},
        {"oldest go until the total fits", {{1, 3, 400}, {2, 2, 400}, {3, 1, 400}}, {90, 900}, {2, 3}},
        {"the newest stays however large", {{1, 3, 400}, {2, 1, 5000}}, {90, 1000}, {2}},
        {"a single journal is never pruned", {{7, 1000, 5000}}, {90, 10}, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        for (const auto& f : c.files) {
            char name[80];
            // ageDays is counted back from kNow and written into the file name in compact form.
            // Every file is written now, so the age PruneJournals uses can only come from the
            // name.
            std::string when = UtcText(kNow - f.ageDays * day);
            std::string compact;
            for (char ch : when)
                if (ch != '-' && ch != ':') compact += ch;
            std::snprintf(name, sizeof name, "%06llu-%s-clean.journal", static_cast<unsigned long long>(f.number),
                          compact.c_str());
            WriteFile(tmp / name, std::string(f.bytes, 'x'));
        }
        // Limits are {days, bytes}. Journals older than the day limit go first, then the oldest go
        // until the total fits, but the newest always stays. For example, three files of 400 bytes
        // total 1200, which is over 900; dropping number 1 leaves 800, so 2 and 3 are kept.
        PruneJournals(tmp.path(), c.limits, at(kNow));
        std::vector<std::uint64_t> kept;
        for (const auto& f : ListJournals(tmp.path())) kept.push_back(f.number);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(Journal, PruneNeverRemovesARunInProgress) {
    TempDir tmp;
    JournalPlace place = placeIn(tmp.path());
    place.now = [] { return at(kNow - 200 * 86400); };
    RunJournal old(place, RunKind::Clean, "trash", {file("/a", 1)});  // still open
    WriteFile(tmp / "000002-20261216T000000Z-clean.journal", std::string(kJournalHeader));
    // The open run is dated 200 days back and the byte limit is 1, so both rules would take it. It
    // stays because the run is still in progress, even though journal 2 is newer.
    PruneJournals(tmp.path(), {90, 1}, at(kNow));
    EXPECT_TRUE(fs::exists(old.file()));
}
