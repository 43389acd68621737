// tidyrex-cli analyze, run as a user would, checked on its JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunCli;
using test::TempDir;

// Writes a file of exactly bytes bytes, so the expected sizes are plain sums.
void Put(const fs::path& p, std::size_t bytes) { test::WriteFile(p, std::string(bytes, 'x')); }

TEST(AnalyzeCli, JsonRowsLargestFirstWithSharesOfTheListedTotal) {
    TempDir home, dir;
    Put(dir / "small" / "f", 100);
    Put(dir / "big" / "f", 600);
    Put(dir / "big" / ".hidden", 100);
    Put(dir / "mid" / "f", 150);
    Put(dir / "mid2" / "f", 150);
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / ".secret");
    Put(dir / ".secret" / "f", 5000);
    Put(dir / "top.txt", 100);
    Put(dir / ".top", 1000);
    // Without --show-hidden, .secret (5000) and .top (1000) fold into one [HIDDEN] row of 6000.
    // The visible entries add up to 1200, so the total is 7200.
    auto r = RunCli({"analyze", "--json", dir.path().string()}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = json::parse(r.out);
    // The folder is reported with a trailing "/".
    EXPECT_EQ(j.at("folder"), dir.path().string() + "/");
    // The hidden entries (.secret, .top) are one row, so the rows add up to the folder.
    EXPECT_EQ(j.at("total"), 7200);
    const json folder{{"kind", "folder"}, {"is_files_row", false}};
    const json files{{"kind", "files"}, {"is_files_row", true}};
    const json hidden{{"kind", "hidden"}, {"is_files_row", false}};
    // Merges a kind's two fields into a row's name, size and share.
    auto row = [](json r, const json& kind) {
        r.update(kind);
        return r;
    };
    // Shares are whole percents rounded down: 700 of 7200 is 9.7, shown as 9, and 6000 of 7200 is
    // 83.3, shown as 83.
    json expected = json::array({
        row({{"name", "[HIDDEN]"}, {"size", 6000}, {"share", 83}}, hidden),
        row({{"name", "big"}, {"size", 700}, {"share", 9}}, folder),
        row({{"name", "mid"}, {"size", 150}, {"share", 2}}, folder),
        row({{"name", "mid2"}, {"size", 150}, {"share", 2}}, folder),
        row({{"name", "small"}, {"size", 100}, {"share", 1}}, folder),  // equal sizes keep the listing order
        row({{"name", "[FILES]"}, {"size", 100}, {"share", 1}}, files),
        row({{"name", "empty"}, {"size", 0}, {"share", 0}}, folder),
    });
    EXPECT_EQ(j.at("rows"), expected) << j.dump(2);

    // One by one: the hidden folder is a row, the hidden file counts in [FILES].
    auto shown = RunCli({"analyze", "--json", "--show-hidden", dir.path().string()}, home.path());
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    json s = json::parse(shown.out);
    EXPECT_EQ(s.at("total"), 7200);
    // Shown on its own, .secret is 5000 of 7200, or 69.4 percent, floored to 69.
    EXPECT_EQ(s.at("rows").at(0), row({{"name", ".secret"}, {"size", 5000}, {"share", 69}}, folder)) << s.dump(2);
    // [FILES] now holds top.txt and .top: 100 + 1000 = 1100, which is 15 percent of 7200.
    EXPECT_EQ(s.at("rows").at(1), row({{"name", "[FILES]"}, {"size", 1100}, {"share", 15}}, files)) << s.dump(2);
}

// The JSON tells a folder named "[FILES]" from the files row, and says how many
// folders below could not be read (they count 0 b).
TEST(AnalyzeCli, JsonTellsRowKindsAndUnreadableFolders) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> build;
        bool needsDenial;  // a permission denial: not as root
        json rows;         // name, kind
        // The expected value of unreadable_folders.
        int unreadable;
    };
    const std::vector<Case> cases = {
        {"a real folder named [FILES] beside the files row",
         [](const fs::path& d) {
             Put(d / "[FILES]" / "f", 30);
             Put(d / "top.txt", 10);
         },
         false, json::parse(R"([["[FILES]","folder"],["[FILES]","files"]])"), 0},
        {"a sub-folder that cannot be read",
         [](const fs::path& d) {
             Put(d / "open" / "f", 5);
             Put(d / "open" / "locked" / "g", 7);
             // With no permissions the folder can be neither listed nor entered, so it counts as
             // unreadable and adds nothing to open's size.
             fs::permissions(d / "open" / "locked", fs::perms::none);
         },
         true, json::parse(R"([["open","folder"]])"), 1},
        {"two unreadable folders, one deeper",
         [](const fs::path& d) {
             Put(d / "a" / "no" / "f", 1);
             Put(d / "b" / "c" / "no" / "f", 1);
             fs::permissions(d / "a" / "no", fs::perms::none);
             fs::permissions(d / "b" / "c" / "no", fs::perms::owner_read);  // listed, not searched
         },
         true, json::parse(R"([["a","folder"],["b","folder"]])"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Root ignores permission bits, so these cases could not deny anything.
        if (c.needsDenial && test::RunningAsRoot()) continue;
        TempDir home, dir;
        c.build(dir.path());
        auto r = RunCli({"analyze", "--json", dir.path().string()}, home.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        json j = json::parse(r.out);
        EXPECT_EQ(j.at("unreadable_folders"), c.unreadable);
        json rows = json::array();
        for (const auto& row : j.at("rows")) {
            rows.push_back(json::array({row.at("name"), row.at("kind")}));
            // is_files_row must agree with kind on every row, including the real folder named
            // [FILES].
            EXPECT_EQ(row.at("is_files_row"), row.at("kind") == "files");
        }
        EXPECT_EQ(rows, c.rows);
        // Gives owner permissions back to every locked folder a case built; fs::exists skips the
        // paths that other cases did not create.
        for (const char* p : {"open/locked", "a/no", "b/c/no"})
            if (fs::exists(dir / p)) fs::permissions(dir / p, fs::perms::owner_all);
    }
}

TEST(AnalyzeCli, ZeroTotalLeavesSizesAndSharesNull) {
    TempDir home, dir;
    // A hidden file of 0 bytes still produces a [HIDDEN] row.
    Put(dir / ".hidden", 0);
    fs::create_directories(dir / "empty");
    auto r = RunCli({"analyze", "--json", dir.path().string()}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j.at("total"), 0);
    // With a total of 0, size and share come out null rather than 0, for the empty folder as well
    // as the hidden row.
    EXPECT_EQ(j.at("rows"), json::parse(R"([{"name":"empty","size":null,"share":null,"kind":"folder","is_files_row":false},
                                            {"name":"[HIDDEN]","size":null,"share":null,"kind":"hidden","is_files_row":false}])"));
}

TEST(AnalyzeCli, EmptyFolderHasNoRows) {
    TempDir home, dir;
    auto r = RunCli({"analyze", "--json", dir.path().string()}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = json::parse(r.out);
    // A folder with no entries is not an error: it gives an empty rows array and a total of 0.
    EXPECT_EQ(j.at("rows"), json::array());
    EXPECT_EQ(j.at("total"), 0);
}

TEST(AnalyzeCli, OddNamesStayValidJson) {
    TempDir home, dir;
    Put(dir / "new\nline" / "f", 10);
    Put(dir / "quote\"and\\slash" / "f", 20);
    // The byte 0xff never occurs in UTF-8, so this name is not valid text.
    Put(dir / "bad\xff" / "f", 30);
    auto r = RunCli({"analyze", "--json", dir.path().string()}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = json::parse(r.out);
    // Rows come largest first, 30, 20 and 10 bytes, so index 0 is the name with the bad byte.
    ASSERT_EQ(j.at("rows").size(), 3u);
    // Invalid UTF-8 comes out as U+FFFD; everything else unchanged.
    EXPECT_EQ(j.at("rows")[0].at("name"), "bad\xef\xbf\xbd");
    EXPECT_EQ(j.at("rows")[1].at("name"), "quote\"and\\slash");
    EXPECT_EQ(j.at("rows")[2].at("name"), "new\nline");
    // The text form prints each row on one line, control characters and bad bytes escaped.
    auto t = RunCli({"analyze", dir.path().string()}, home.path());
    ASSERT_EQ(t.exitCode, 0) << t.err;
    EXPECT_NE(t.out.find("new\\nline"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("bad\\xff"), std::string::npos) << t.out;
    // The folder with the bad name is still listed with its size of 30 bytes.
    EXPECT_NE(t.out.find("30 b"), std::string::npos) << t.out;
}

TEST(AnalyzeCli, TotalCountsEverythingBelow) {
    TempDir home, dir;
    Put(dir / "a" / "f", 10);
    Put(dir / ".h" / "g", 20);
    Put(dir / "x", 5);
    // The link counts its own size and is not followed. 35 covers the three files, including the
    // one under the hidden .h, and 4 is the link's size, the length of the text "/usr".
    fs::create_symlink("/usr", dir / "usr-link");
    auto r = RunCli({"analyze", "--total", "--json", dir.path().string()}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out).at("total"), 35 + 4);
    auto plain = RunCli({"analyze", "--total", dir.path().string()}, home.path());
    // Without --json, --total prints only the number and a newline.
    EXPECT_EQ(plain.out, "39\n");
}

TEST(AnalyzeCli, BadFolderIsAClearErrorWithNonZeroExit) {
    TempDir home, dir;
    Put(dir / "file", 3);
    struct Case {
        fs::path path;
        const char* message;
    } cases[] = {
        {dir / "missing", "does not exist"},
        {dir / "file", "not a folder"},
    };
    for (const auto& c : cases) {
        for (bool json : {false, true}) {
            std::vector<std::string> args{"analyze"};
            if (json) args.push_back("--json");
            args.push_back(c.path.string());
            auto r = RunCli(args, home.path());
            EXPECT_NE(r.exitCode, 0) << c.path;
            // A failure writes nothing to standard output, with or without --json.
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
    // A run with no folder argument also fails.
    auto none = RunCli({"analyze"}, home.path());
    EXPECT_NE(none.exitCode, 0);
}

TEST(AnalyzeCli, UnreadableFolderIsAnError) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every folder";
    TempDir home, dir;
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    auto r = RunCli({"analyze", "--json", (dir / "locked").string()}, home.path());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(AnalyzeCli, AFolderReachedThroughALinkIsAnalysed) {
    TempDir home, dir;
    Put(dir / "real" / "sub" / "f", 42);
    fs::create_directory_symlink(dir / "real", dir / "link");
    auto r = RunCli({"analyze", "--json", (dir / "link").string()}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = json::parse(r.out);
    // The reported folder is the link's target, not the path of the link.
    EXPECT_EQ(j.at("folder"), (dir / "real").string() + "/");
    EXPECT_EQ(j.at("total"), 42);
}

}  // namespace
}  // namespace tidyrex
