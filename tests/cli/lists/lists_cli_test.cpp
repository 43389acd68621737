/*
 * Tests "lists show" through the CLI with a fresh temporary home. The first run copies the shipped
 * lists into the data folder, and each entry reports the file it came from. Entries from a user
 * file are merged with the defaults, and bad lines are skipped and reported by line number. A
 * missing program folder is reported, yet the command still exits 0 with no entries, and an
 * unknown list name is refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunCli;
using test::TempDir;

// Expects exit 0 without stopping the test. It parses with exceptions off, so bad output becomes a
// discarded value, which callers catch through is_object or a false HasEntry.
json ShowJson(const fs::path& home, const std::string& list, const std::map<std::string, std::string>& env = {}) {
    test::CliResult r = RunCli({"lists", "show", list, "--json"}, home, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out, nullptr, false);
}

// A missing key compares as an empty string. Output with no "entries" gives false.
bool HasEntry(const json& out, const char* key, const std::string& value) {
    if (!out.contains("entries")) return false;
    for (auto& e : out["entries"])
        if (e.value(key, "") == value) return true;
    return false;
}

TEST(ListsShow, EmptyHomeShowsTheShippedMasks) {
    TempDir home;
    test::CliResult text = RunCli({"lists", "show", "masks"}, home.path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("*.tmp"), std::string::npos);
    EXPECT_NE(text.out.find("sweeprx.ini"), std::string::npos);
    // The start-up check copied the defaults into the data folder.
    EXPECT_TRUE(fs::exists(home / ".local/share/Pelmora Tidyrex/Config/sweeprx.ini"));
    EXPECT_TRUE(fs::is_directory(home / ".local/share/Pelmora Tidyrex/Disabled_Startup"));

    json out = ShowJson(home.path(), "masks");
    ASSERT_TRUE(out.is_object());
    ASSERT_TRUE(HasEntry(out, "mask", "*.tmp"));
    for (auto& e : out["entries"]) {
        if (e["mask"] != "*.tmp") continue;
        EXPECT_EQ(e["description"], "Temporary files");
        EXPECT_EQ(e["active"], true);
        EXPECT_EQ(e["origin"], "sweeprx.ini");
    }
}

TEST(ListsShow, EveryListIsShown) {
    TempDir home;
    struct Case {
        const char* list;
        const char* key;
        const char* value;
    } cases[] = {
        {"tempfolders", "folder", "*/.cache/thumbnails"},
        {"custom", "folder", "/tmp/"},
        {"exclusions", "pattern", "*.kdbx"},
        {"folder-exclusions", "pattern", ".git"},
        {"empty-exclusions", "pattern", "lost+found"},
    };
    // Each list must hold one known shipped entry, and the list name is printed on failure.
    for (auto& c : cases) EXPECT_TRUE(HasEntry(ShowJson(home.path(), c.list), c.key, c.value)) << c.list;
    // Version-control folders are shipped as duplicate exclusions.
    json dupes = ShowJson(home.path(), "dupe-exclusions");
    EXPECT_FALSE(dupes["entries"].empty());
}

TEST(ListsShow, UserEntriesAndSkippedLinesAreReported) {
    TempDir home;
    fs::path config = home / ".local/share/Pelmora Tidyrex/Config";
    // This run creates the Config folder before the user file is written into it.
    ASSERT_EQ(RunCli({"lists", "show", "masks"}, home.path()).exitCode, 0);
    test::WriteFile(config / "usweeprx.ini", "*.mine=Mine=False\r\nno description=True\r\n*.tmp=Again=True\r\n");

    test::CliResult r = RunCli({"lists", "show", "masks", "--json"}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("usweeprx.ini line 2"), std::string::npos) << r.err;
    json out = json::parse(r.out);
    ASSERT_EQ(out["skipped"].size(), 1u);
    EXPECT_EQ(out["skipped"][0]["line"], 2);
    int tmpCount = 0;
    for (auto& e : out["entries"]) {
        if (e["mask"] == "*.tmp") ++tmpCount;
        if (e["mask"] == "*.mine") {
            EXPECT_EQ(e["active"], false);
            EXPECT_EQ(e["origin"], "usweeprx.ini");
        }
    }
    EXPECT_EQ(tmpCount, 1);  // the default file's copy shadows the user's
}

TEST(ListsShow, MissingProgramFolderIsReportedAndTheCommandStillRuns) {
    TempDir home;
    test::CliResult r =
        RunCli({"lists", "show", "folder-exclusions", "--json"}, home.path(), {{"TIDYREX_PROGRAM_DIR", (home / "none").string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("File copy process cancelled"), std::string::npos);
    json out = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(out.is_object());
    EXPECT_TRUE(out["entries"].empty());
}

TEST(ListsShow, UnknownListIsRefused) {
    TempDir home;
    test::CliResult r = RunCli({"lists", "show", "nonsense"}, home.path());
    EXPECT_NE(r.exitCode, 0);
}

}  // namespace
}  // namespace tidyrex
