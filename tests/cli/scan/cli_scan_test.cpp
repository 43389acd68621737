#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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

// Folders of 200-byte names below base, made a folder at a time until the path is longer
// than PATH_MAX, with the file name in the deepest; returns that file's path.
fs::path makeDeepFile(const fs::path& base, const char* name) {
    const std::string part(200, 'd');
    fs::create_directories(base);
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    fs::path p = base;
    while (p.string().size() <= PATH_MAX + 100) {
        ::mkdirat(fd, part.c_str(), 0700);
        int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        p /= part;
    }
    ::close(::openat(fd, name, O_WRONLY | O_CREAT, 0600));
    ::close(fd);
    return p / name;
}

// Whether an entry of any path length exists, looked up a folder at a time.
bool presentDeep(const fs::path& p) {
    int fd = ::open("/", O_PATH | O_DIRECTORY);
    for (const auto& c : p.parent_path().relative_path()) {
        int next = ::openat(fd, c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
        ::close(fd);
        if (next < 0) return false;
        fd = next;
    }
    bool there = ::faccessat(fd, p.filename().c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(fd);
    return there;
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
        if (it["name"] == "hollow/") {
            EXPECT_TRUE(it["modified"].is_string());
        }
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
    // A target that is not a folder: the no-disk message, the scan goes on, and the exit
    // code says it was done in part.
    auto r = RunCli({"scan", "--masks", "--json", (tmp / "file.txt").string(), (tmp / "nowhere").string(),
                     (tmp / "t").string()},
                    tmp / "home");
    EXPECT_EQ(r.exitCode, 3);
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

TEST(CleanCommand, SaysTheTruthAboutWhatItRemoved) {
    struct Case {
        const char* what;
        const char* method;
        bool json;
        bool hardLink;  // a found file that shares its content with a file the user keeps
        bool deep;      // a found file whose path is longer than PATH_MAX
    } cases[] = {
        {"hard link, text", "secure", false, true, false},
        {"hard link, json", "secure", true, true, false},
        {"long path, delete", "delete", true, false, true},
        {"long path, trash", "trash", true, false, true},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        fs::path found;
        if (c.hardLink) {
            WriteFile(tmp / "keep" / "mine.txt", "the only copy");
            fs::create_directories(tmp / "t");
            found = tmp / "t" / "shared.tmp";
            fs::create_hard_link(tmp / "keep" / "mine.txt", found);
        } else {
            found = makeDeepFile(tmp / "t", "deep.tmp");
        }
        std::vector<std::string> args{"clean", "--masks", "--method", c.method, "--yes", (tmp / "t").string()};
        if (c.json) args.push_back("--json");
        auto r = RunCli(args, tmp / "home");
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err << r.out;
        EXPECT_FALSE(presentDeep(found)) << c.what;
        if (c.hardLink) {
            EXPECT_EQ(ReadFile(tmp / "keep" / "mine.txt"), "the only copy") << c.what;
            if (c.json) {
                json j = json::parse(r.out);
                ASSERT_EQ(j["removal"]["paths"].size(), 1u);
                EXPECT_NE(j["removal"]["paths"][0].value("note", "").find("not overwritten"), std::string::npos)
                    << r.out;
            } else {
                EXPECT_NE(r.err.find("note: " + found.string() + ": content not overwritten"), std::string::npos)
                    << r.err;
            }
        } else {
            json j = json::parse(r.out);
            ASSERT_EQ(j["removal"]["paths"].size(), 1u) << c.what;
            EXPECT_NE(j["removal"]["paths"][0]["result"], "gone") << c.what;
            // The folder chain is too deep for the temporary folder's own clean-up.
            EXPECT_EQ(std::system(("rm -rf '" + (tmp / "t").string() + "'").c_str()), 0);
        }
    }
}

// Junk-looking things a scan must not offer, each beside a find that shows the scan ran.
TEST(ScanCommand, LeavesAloneWhatIsNotJunk) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // the target (tmp/t) is appended
        std::function<void(const fs::path& tmp)> setup;
        std::set<std::string> want;     // relative to tmp/t
        std::string warning;            // on stderr, when not empty
    };
    const Case cases[] = {
        {"the Trash and the data folder of a data home outside the home's dot folders",
         {"--masks", "--empty-folders"},
         [](const fs::path& tmp) {
             WriteFile(tmp / "t" / "xdg" / "Trash" / "files" / "old.tmp", "1");
             WriteFile(tmp / "t" / "xdg" / "Trash" / "info" / "old.tmp.trashinfo", "[Trash Info]\n");
             fs::create_directories(tmp / "t" / "xdg" / "Trash" / "files" / "gone");
             WriteFile(tmp / "t" / "a.tmp", "1");
         },
         {"a.tmp"},
         ""},
        {"custom folders: a huge days-to-keep finds nothing; one past the numbers is skipped with a warning",
         {"--custom"},
         [](const fs::path& tmp) {
             WriteFile(tmp / "t" / "logs" / "fresh.log", "1");
             WriteFile(tmp / "t" / "old" / "stale.log", "1");
             fs::last_write_time(tmp / "t" / "old" / "stale.log",
                                 fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
             const std::string t = (tmp / "t").string();
             WriteFile(tmp / "t" / "xdg" / "Pelmora Tidyrex" / "Config" / "customfldrs.ini",
                       t + "/logs/=*.log=Old logs=200000=True\r\n" + t + "/logs/=*.log=Old logs=99999999999=True\r\n" +
                           t + "/old/=*.log=Old logs=30=True\r\n");
         },
         {"old/stale.log"},
         "customfldrs.ini line 2 skipped"},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        fs::create_directories(tmp / "t");
        const std::map<std::string, std::string> env{{"XDG_DATA_HOME", (tmp / "t" / "xdg").string()}};
        // A first run sets up the data folder (its copy of the default lists included).
        RunCli({"scan", "--masks", (tmp / "t").string()}, tmp / "home", env);
        c.setup(tmp.path());
        std::vector<std::string> args{"scan", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back((tmp / "t").string());
        auto r = RunCli(args, tmp / "home", env);
        json j = parse(r);
        std::set<std::string> got;
        for (const auto& p : paths(j)) got.insert(p.substr((tmp / "t").string().size() + 1));
        EXPECT_EQ(got, c.want) << c.what;
        if (!c.warning.empty()) {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.what << "\n" << r.err;
        }
    }
}
