#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "support/test_support.h"

using tidyrex::test::ReadFile;
using tidyrex::test::RunCli;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

json parse(const tidyrex::test::CliResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out);
}

std::set<std::string> paths(const json& j) {
    std::set<std::string> s;
    for (const auto& it : j["items"]) s.insert(it["folder"].get<std::string>() + it["name"].get<std::string>());
    return s;
}

}  // namespace

TEST(ScanCommand, JsonOnAFreshHomeUsesTheDefaultLists) {
    TempDir tmp;
    const std::string t = (tmp / "t").string() + "/";
    WriteFile(tmp / "t" / "a.tmp", "123");
    WriteFile(tmp / "t" / "sub" / "notes~", "1");
    WriteFile(tmp / "t" / "keep.doc", "1");
    fs::create_directories(tmp / "t" / "hollow");
    json j = parse(RunCli({"scan", "--json", "--masks", "--empty-folders", (tmp / "t").string()}, tmp / "home"));
    EXPECT_EQ(paths(j), (std::set<std::string>{t + "a.tmp", t + "sub/notes~", t + "hollow/"}));
    EXPECT_FALSE(j["stopped"].get<bool>());
    EXPECT_EQ(j["stats"]["files_found"], 2);
    EXPECT_EQ(j["stats"]["folders_found"], 1);
    EXPECT_EQ(j["stats"]["total_size"], 4);
    for (const auto& it : j["items"]) {
        EXPECT_TRUE(std::regex_match(it["created"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
        if (it["name"] == "hollow/") EXPECT_TRUE(it["modified"].is_string());
    }
    std::uint64_t counted = 0;
    for (const auto& g : j["groups"]) counted += g["count"].get<std::uint64_t>();
    EXPECT_EQ(counted, 3u);
    // The scan writes its activity log in the data folder.
    EXPECT_NE(ReadFile(tmp / "home" / ".local" / "share" / "Pelmora Tidyrex" / "sweeprx.log").find("a.tmp"),
              std::string::npos);
}

TEST(CleanCommand, ListsWithoutYesAndTrashesWithYes) {
    TempDir tmp;
    const fs::path home = tmp / "home";
    WriteFile(tmp / "t" / "one.tmp", "1");
    WriteFile(tmp / "t" / "two.tmp", "22");
    WriteFile(tmp / "t" / "stay.doc", "x");
    auto dry = RunCli({"clean", "--masks", (tmp / "t").string()}, home);
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("add --yes"), std::string::npos);
    EXPECT_TRUE(fs::exists(tmp / "t" / "one.tmp"));

    auto real = RunCli({"clean", "--masks", "--method", "trash", "--yes", "--json", (tmp / "t").string()}, home);
    json j = parse(real);
    EXPECT_EQ(j["removal"]["outcome"], "Success");
    EXPECT_EQ(j["removal"]["message"], "All selected items was deleted successfully.");
    EXPECT_FALSE(fs::exists(tmp / "t" / "one.tmp"));
    EXPECT_TRUE(fs::exists(tmp / "t" / "stay.doc"));
    const fs::path trash = home / ".local" / "share" / "Trash";
    EXPECT_EQ(ReadFile(trash / "files" / "two.tmp"), "22");
    EXPECT_NE(ReadFile(trash / "info" / "one.tmp.trashinfo").find("Path=" + (tmp / "t" / "one.tmp").string()),
              std::string::npos);
    // The quick-scan base learnt both places; a quick scan now finds a new file there.
    std::string base = ReadFile(home / ".local" / "share" / "Pelmora Tidyrex" / "qsm.ini");
    EXPECT_NE(base.find("\"-1\",\"one.tmp\""), std::string::npos);
    WriteFile(tmp / "t" / "three.tmp", "333");
    json q = parse(RunCli({"scan", "--quick", "--json", (tmp / "t").string()}, home));
    EXPECT_EQ(paths(q), (std::set<std::string>{(tmp / "t").string() + "/three.tmp"}));
    // A second standard scan no longer finds what went to the trash.
    json again = parse(RunCli({"scan", "--masks", "--json", (tmp / "t").string()}, home));
    EXPECT_EQ(paths(again), (std::set<std::string>{(tmp / "t").string() + "/three.tmp"}));
}

TEST(ScanCommand, BadInput) {
    TempDir tmp;
    WriteFile(tmp / "file.txt", "x");
    WriteFile(tmp / "t" / "a.tmp", "1");
    // A target that is not a folder: the no-disk message, and the scan goes on.
    auto r = RunCli({"scan", "--masks", "--json", (tmp / "file.txt").string(), (tmp / "nowhere").string(),
                     (tmp / "t").string()},
                    tmp / "home");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("No disk or disk error!"), std::string::npos) << r.err;
    EXPECT_EQ(json::parse(r.out)["items"].size(), 1u);
    // An unknown method is refused before anything happens.
    auto m = RunCli({"clean", "--method", "shred", "--yes", (tmp / "t").string()}, tmp / "home");
    EXPECT_NE(m.exitCode, 0);
    EXPECT_TRUE(fs::exists(tmp / "t" / "a.tmp"));
    // A quick scan without a base says so.
    auto q = RunCli({"scan", "--quick", (tmp / "t").string()}, tmp / "home2");
    EXPECT_EQ(q.exitCode, 1);
    EXPECT_NE(q.err.find("quick-scan base"), std::string::npos);
    // Names with newlines, quotes and invalid UTF-8 come out as valid JSON.
    WriteFile(tmp / "odd" / "new\nline \"q\".tmp", "1");
    WriteFile(tmp / "odd" / std::string("bad\xff.tmp"), "1");
    auto o = RunCli({"scan", "--masks", "--json", (tmp / "odd").string()}, tmp / "home");
    json oj = parse(o);
    EXPECT_EQ(oj["items"].size(), 2u);
}
