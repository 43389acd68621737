// tidyrex-cli journal undo and dupes --link, run as a user would: preview, --yes, the
// place taken (skipped, or kept beside with --rename), the exit codes, and links undone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_support.h"

namespace {

using tidyrex::test::ReadFile;
using tidyrex::test::RunCli;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
using json = nlohmann::json;
namespace fs = std::filesystem;

// A temporary folder used as HOME. docs is canonical so that its paths compare equal to the paths
// the CLI resolves. d is declared before docs, so the folder exists when fs::canonical runs.
struct Home {
    TempDir d;
    fs::path docs = fs::canonical(d.path()) / "docs";

    // Three equal files; the one modified last (c) stays.
    void copies() {
        // Three files of 3000 'z' bytes each: a is 48 hours older than c and b is 24 hours older.
        // a gets mode 0600 so that tests can check the mode survives.
        for (const char* n : {"a", "b", "c"}) WriteFile(docs / n, std::string(3000, 'z'));
        fs::last_write_time(docs / "a", fs::last_write_time(docs / "c") - std::chrono::hours(48));
        fs::last_write_time(docs / "b", fs::last_write_time(docs / "c") - std::chrono::hours(24));
        fs::permissions(docs / "a", fs::perms(0600));
    }
    tidyrex::test::CliResult cli(std::vector<std::string> args) { return RunCli(args, d.path()); }
    tidyrex::test::CliResult dupes(std::vector<std::string> extra) {
        // Compares every file in docs by size then content and lets the CLI pick. Extra options
        // come before the folder, which is always the last argument.
        std::vector<std::string> args{"dupes", "--mode", "user", "--mask", "*", "--by", "size,content", "--auto-select"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(docs.string());
        return cli(args);
    }
    // Returns the number of the last entry in the list, which is the most recent run in this home.
    std::uint64_t lastJournal() {
        auto list = json::parse(cli({"journal", "list", "--json"}).out);
        return list.back()["number"].get<std::uint64_t>();
    }
};

TEST(CliUndo, PreviewRestoresNothingAndYesPutsTheTrashedCopiesBack) {
    Home h;
    h.copies();
    ASSERT_EQ(h.dupes({"--delete", "--method", "trash", "--yes"}).exitCode, 0);
    ASSERT_FALSE(fs::exists(h.docs / "a"));
    const std::string n = std::to_string(h.lastJournal());
    auto preview = h.cli({"journal", "undo", n, "--json"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    auto p = json::parse(preview.out);
    // Both older copies, a and b, went to the trash. The preview counts them but moves nothing,
    // and a stays missing.
    EXPECT_EQ(p["restorable"], 2);
    EXPECT_EQ(p["items"][0]["state"], "restorable");
    EXPECT_FALSE(fs::exists(h.docs / "a"));
    auto done = h.cli({"journal", "undo", n, "--yes"});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(ReadFile(h.docs / "a"), std::string(3000, 'z'));
    // The undo restores a's content and its 0600 mode.
    EXPECT_EQ(fs::status(h.docs / "a").permissions() & fs::perms::mask, fs::perms(0600));
    // The history says so, and a second undo finds nothing left to do.
    auto list = json::parse(h.cli({"journal", "list", "--json"}).out);
    EXPECT_EQ(list[0]["restored"], 2);
    // A second preview finds nothing left to restore.
    EXPECT_EQ(json::parse(h.cli({"journal", "undo", n, "--json"}).out)["restorable"], 0);
}

// name becomes the test suffix. rename adds --rename, and exitCode is the code the undo must
// return.
struct TakenCase {
    const char* name;
    bool rename;
    int exitCode;
};

class CliUndoTaken : public ::testing::TestWithParam<TakenCase> {};

TEST_P(CliUndoTaken, NeverOverwrites) {
    Home h;
    h.copies();
    ASSERT_EQ(h.dupes({"--delete", "--method", "trash", "--yes"}).exitCode, 0);
    // A new file now takes a's place, so restoring a would collide with it.
    WriteFile(h.docs / "a", "a new file");
    std::vector<std::string> args{"journal", "undo", std::to_string(h.lastJournal()), "--yes"};
    if (GetParam().rename) args.push_back("--rename");
    auto r = h.cli(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_EQ(ReadFile(h.docs / "a"), "a new file");
    // With --rename the trashed copy comes back beside it as "a (restored)". Without it, a is
    // skipped with exit code 3 and a "not overwritten" message. In both cases b is restored.
    EXPECT_EQ(fs::exists(h.docs / "a (restored)"), GetParam().rename);
    if (!GetParam().rename) EXPECT_NE(r.err.find("not overwritten"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(h.docs / "b"), std::string(3000, 'z'));
}

INSTANTIATE_TEST_SUITE_P(Choices, CliUndoTaken,
                         ::testing::Values(TakenCase{"skip", false, 3}, TakenCase{"rename", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliUndo, PermanentRemovalIsReportedAndAnUnknownJournalIsNotFound) {
    Home h;
    h.copies();
    ASSERT_EQ(h.dupes({"--delete", "--method", "delete", "--yes"}).exitCode, 0);
    auto r = h.cli({"journal", "undo", std::to_string(h.lastJournal()), "--yes"});
    // A removal that was not to the trash cannot be undone, which gives exit code 3. An unknown
    // journal number gives 2.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("deleted permanently"), std::string::npos) << r.err;
    EXPECT_EQ(h.cli({"journal", "undo", "999"}).exitCode, 2);
}

TEST(CliUndo, HardLinkedCopiesAreUndoneIntoFilesOfTheirOwn) {
    Home h;
    h.copies();
    auto preview = h.dupes({"--link", "hard", "--json"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    // The preview reports 6000 bytes freed, the two 3000-byte copies, while c's link count shows
    // nothing was linked yet.
    EXPECT_EQ(json::parse(preview.out)["bytes_freed"], 6000);
    EXPECT_NE(fs::hard_link_count(h.docs / "c"), 3u);
    auto linked = h.dupes({"--link", "hard", "--yes", "--json"});
    ASSERT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_EQ(json::parse(linked.out)["linked"], 2);
    // a and b are now hard links to c, so c has three names.
    EXPECT_EQ(fs::hard_link_count(h.docs / "c"), 3u);
    auto undo = h.cli({"journal", "undo", std::to_string(h.lastJournal()), "--yes"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    // The undo gives a and b files of their own again, so c is back to one link, and a keeps its
    // content and mode.
    EXPECT_EQ(fs::hard_link_count(h.docs / "c"), 1u);
    EXPECT_EQ(fs::status(h.docs / "a").permissions() & fs::perms::mask, fs::perms(0600));
    EXPECT_EQ(ReadFile(h.docs / "a"), std::string(3000, 'z'));
}

TEST(CliUndo, ReflinkRefusedByTheFileSystemLeavesTheCopies) {
    Home h;
    h.copies();
    struct statfs s {};
    ::statfs(h.docs.c_str(), &s);
    if (s.f_type == 0x9123683E || s.f_type == 0x58465342) GTEST_SKIP() << "this file system shares blocks";
    // When the file system refuses the reflink, the command exits 3, reports the refusal, and
    // leaves each copy as it was, with a's mode and c's link count unchanged.
    auto r = h.dupes({"--link", "reflink", "--yes"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    EXPECT_EQ(fs::status(h.docs / "a").permissions() & fs::perms::mask, fs::perms(0600));
    EXPECT_EQ(fs::hard_link_count(h.docs / "c"), 1u);
}

}  // namespace
