// tidyrex-cli tells the truth in its exit code and never lets a name drive the
// terminal or lose its bytes: black-box over the real binary.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::CliResult;
using test::ReadFile;
using test::RunCli;
using test::TempDir;
using test::WriteFile;

// The bytes of a *_bytes field: "\\" is "\", "\xNN" a byte, anything else itself.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
        } else if (s.at(i + 1) == '\\') {
            out += '\\';
            ++i;
        } else {
            EXPECT_EQ(s.at(i + 1), 'x') << s;
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        }
    }
    return out;
}

json ParseJson(const CliResult& r) {
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out << r.err;
    return j;
}

// Exit code 1 means every target is missing or is no folder, 3 means some are bad while another is
// scanned, and 0 means all are folders. For example, {"file.txt", "nowhere", "t"} gives exit 3,
// one item from t/a.tmp, and two missing targets.
TEST(CliExits, ScanAndCleanSayWhenATargetIsNoFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> targets;  // below the test folder
        bool clean;
        int exitCode;
        std::size_t items;
    };
    const Case cases[] = {
        {"a missing folder", {"nowhere"}, false, 1, 0},
        {"a file", {"file.txt"}, false, 1, 0},
        {"clean of a missing folder", {"nowhere"}, true, 1, 0},
        {"clean of a file", {"file.txt"}, true, 1, 0},
        {"one bad target among good ones", {"file.txt", "nowhere", "t"}, false, 3, 1},
        {"clean with one bad target", {"nowhere", "t"}, true, 3, 1},
        {"good targets only", {"t"}, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        WriteFile(tmp / "file.txt", "x");
        WriteFile(tmp / "t" / "a.tmp", "1");
        // Both commands share one argument shape, so only the verb changes between cases; --json
        // makes the output parseable whatever the exit code.
        std::vector<std::string> args{c.clean ? "clean" : "scan", "--masks", "--json"};
        for (const auto& t : c.targets) args.push_back((tmp / t).string());
        // The home is kept apart from the targets, so nothing the CLI writes there lands in a
        // scanned folder.
        CliResult r = RunCli(args, tmp / "home");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const bool bad = c.exitCode != 0;
        // The message must appear exactly when the exit code is nonzero, never on a clean run.
        EXPECT_EQ(r.err.find("No disk or disk error!") != std::string::npos, bad) << r.err;
        json j = ParseJson(r);
        EXPECT_EQ(j["items"].size(), c.items);
        // A file counts as a missing target just like an absent path, so only the good folder "t"
        // is subtracted, and only when it yields an item.
        EXPECT_EQ(j["missing_targets"].size(), c.targets.size() - (c.items ? 1 : 0));
        EXPECT_TRUE(fs::exists(tmp / "t" / "a.tmp"));  // clean without --yes removes nothing
    }
}

// A folder the scan cannot enter is counted and named on stderr, but it does not turn the run into
// a failure (exit 0).
TEST(CliExits, UnreadableFoldersAreCountedAndReported) {
    TempDir tmp;
    WriteFile(tmp / "t" / "closed" / "x.tmp", "1");
    WriteFile(tmp / "t" / "closed2" / "deeper" / "x.tmp", "1");
    WriteFile(tmp / "t" / "open" / "y.tmp", "1");
    // closed2's inner "deeper" folder is never reached, so the expected count is 2, not 3.
    fs::permissions(tmp / "t" / "closed", fs::perms::none);
    fs::permissions(tmp / "t" / "closed2", fs::perms::none);
    fs::create_directories(tmp / "home");
    // Root reads every folder: the CLI runs as an ordinary user then.
    const fs::path out = tmp / "out.json", err = tmp / "err.txt";
    // The lambda's output and error text go to files and are read back after RunUnprivileged
    // returns its exit code.
    const int code = test::RunUnprivileged(tmp.path(), [&] {
        CliResult r = RunCli({"scan", "--masks", "--empty-folders", "--json", (tmp / "t").string()}, tmp / "home");
        WriteFile(out, r.out);
        WriteFile(err, r.err);
        return r.exitCode;
    });
    ASSERT_EQ(code, 0) << ReadFile(err);
    json j = json::parse(ReadFile(out));
    EXPECT_EQ(j["unreadable_folders"], 2);
    // Only open/y.tmp is found; neither x.tmp below a closed folder is seen.
    EXPECT_EQ(j["items"].size(), 1u);
    EXPECT_NE(ReadFile(err).find("2 folder(s) could not be read"), std::string::npos) << ReadFile(err);
}

// A home folder whose name is not UTF-8: every command finishes with its own exit code,
// and what it prints as JSON is JSON.
TEST(CliExits, AHomeThatIsNotUtf8NeverAbortsTheCli) {
    TempDir tmp;
    // The bytes after "h" are not valid UTF-8, so every path under this home has a name that is
    // not UTF-8.
    const fs::path home = tmp / std::string("h\xff\xfe me");
    WriteFile(home / "Documents" / "a" / "same.bin", "12");
    WriteFile(home / "Documents" / "b" / "same.bin", "12");
    WriteFile(home / "junk" / "x.tmp", "1");
    const std::vector<std::vector<std::string>> commands = {
        {"lists", "show", "masks", "--json"},
        {"lists", "show", "masks"},
        {"lists", "show", "custom", "--json"},
        {"settings", "list", "--json"},
        {"settings", "list"},
        {"scan", "--masks", "--json", (home / "junk").string()},
        {"dupes", "--json"},
        {"analyze", "--json", home.string()},
        {"startup", "list", "--json"},
    };
    for (const auto& args : commands) {
        // The last argument tells apart the cases that share their first two words, such as the
        // two "lists show masks" runs.
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args.back());
        CliResult r = RunCli(args, home);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // JSON is parsed for the commands ending in --json and for scan and analyze, whose --masks
        // or --json sits second. The plain-text runs are only held to exit 0.
        if (args.back() == "--json" || args[1] == "--masks" || args[1] == "--json") ParseJson(r);
    }
    // The data folder's path is in the settings: its exact bytes are given too.
    json settings = ParseJson(RunCli({"settings", "list", "--json"}, home));
    bool found = false;
    // The settings output is an array of rows, each with a "name"; only the LogFileName row is
    // checked.
    for (const auto& row : settings)
        if (row["name"] == "LogFileName") {
            found = true;
            ASSERT_TRUE(row.contains("default_bytes")) << row;
            // The default log path lies in the data folder under this home. Since the home is not
            // UTF-8, that path must come back byte for byte through default_bytes.
            EXPECT_EQ(Unescape(row["default_bytes"]), (home / ".local/share/Pelmora Tidyrex/sweeprx.log").string());
        }
    EXPECT_TRUE(found);
}

TEST(CliExits, JsonGivesTheExactBytesOfNamesThatAreNotUtf8) {
    const std::string odd = std::string("caf\xe9 \\ \x01.tmp");  // Latin-1, a backslash, a control character
    const std::string fine = "caf\xc3\xa9.tmp";                  // UTF-8
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(const fs::path& t)> args;
        // The JSON objects that stand for a file, and the key of its path or name.
        std::function<std::vector<json>(const json&)> objects;
        const char* key;
        bool folders;  // the names are folders (else files)
        // The expected bytes of that key for a file of the given name in t.
        std::function<std::string(const fs::path& t, const std::string& name)> expected;
    };
    // fs::canonical is applied when the expectation is built, because dupes reports paths fully
    // resolved.
    auto canonical = [](const fs::path& t) { return fs::canonical(t); };
    const Case cases[] = {
        {"scan items",
         [](const fs::path& t) { return std::vector<std::string>{"scan", "--masks", "--json", t.string()}; },
         [](const json& j) { return std::vector<json>(j["items"].begin(), j["items"].end()); }, "name", false,
         [](const fs::path&, const std::string& n) { return n; }},
        {"dupes files",
         [](const fs::path& t) {
             return std::vector<std::string>{"dupes", "--mode", "user", "--mask", "*.tmp", "--by", "size", "--json",
                                             t.string()};
         },
         [](const json& j) {
             std::vector<json> v;
             for (const auto& g : j["groups"])
                 for (const auto& f : g["files"]) v.push_back(f);
             return v;
         },
         "path", false, [&](const fs::path& t, const std::string& n) { return (canonical(t) / n).string(); }},
        {"analyze rows",
         [](const fs::path& t) { return std::vector<std::string>{"analyze", "--json", t.string()}; },
         [](const json& j) {
             std::vector<json> v;
             for (const auto& r : j["rows"])
                 if (r["kind"] == "folder") v.push_back(r);
             return v;
         },
         "name", true, [](const fs::path&, const std::string& n) { return n; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path t = tmp / "t";
        // For folder cases each name becomes a folder holding "inside"; otherwise the name is a
        // one-byte file. Both files being the same size is what puts them in one dupes group.
        for (const auto& n : {odd, fine}) WriteFile(c.folders ? t / n / "inside" : t / n, "1");
        CliResult r = RunCli(c.args(t), tmp / "home");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<json> objects = c.objects(ParseJson(r));
        // Exactly two objects must come back: one for odd and one for fine.
        ASSERT_EQ(objects.size(), 2u) << r.out;
        const std::string bytesKey = std::string(c.key) + "_bytes";
        for (const auto& o : objects) {
            const std::string shown = o[c.key];
            // Only fine's shown form can contain the UTF-8 "é". The odd name's shown form must
            // therefore differ from its real bytes, and the real bytes must come from the _bytes
            // key.
            if (shown.find("caf\xc3\xa9") != std::string::npos) {
                EXPECT_FALSE(o.contains(bytesKey)) << o;  // valid UTF-8 needs no second form
                EXPECT_EQ(shown, c.expected(t, fine));
            } else {
                ASSERT_TRUE(o.contains(bytesKey)) << o;
                const std::string escaped = o[bytesKey];
                // The allowed set runs from space to tilde (0x20–0x7E). Any byte outside it must
                // appear as a \xNN escape, and a backslash must appear as "\\", so Unescape can
                // undo it.
                EXPECT_EQ(escaped.find_first_not_of(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                    "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
                          std::string::npos);  // printable ASCII only
                EXPECT_EQ(Unescape(escaped), c.expected(t, odd));
            }
        }
    }
}

// A path holding a newline cannot go in the line-based list. The save writes the other paths,
// skips that one, and exits 3.
TEST(CliExits, DupesSaveThatLeftPathsOutIsPartial) {
    TempDir tmp, home;
    WriteFile(tmp / "t" / "plain.bin", "same");
    WriteFile(tmp / "t" / "line\nbreak.bin", "same");  // a list line cannot hold it
    const std::string list = (tmp / "x.dupes").string();
    CliResult r = RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "size,content", "--save", list,
                          (tmp / "t").string()},
                         home.path());
    EXPECT_EQ(r.exitCode, 3) << r.err;
    // stderr shows the newline as the two characters backslash and n, not as a real line break.
    EXPECT_NE(r.err.find("line\\nbreak.bin: a list line cannot hold this path; not saved"), std::string::npos) << r.err;
    EXPECT_NE(ReadFile(list).find("plain.bin"), std::string::npos);

    // Once the unsavable name is gone, other.bin keeps a duplicate pair with plain.bin. The same
    // save then succeeds in full with exit 0.
    fs::remove(tmp / "t" / "line\nbreak.bin");
    WriteFile(tmp / "t" / "other.bin", "same");
    r = RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "size,content", "--save", list, (tmp / "t").string()},
               home.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(CliExits, DupesDeleteWithoutACriterionIsRefused) {
    // The header line of a saved list has quoted, comma-separated fields ending in CRLF; here
    // every field after the first is "0".
    const std::string zeroHeader = "\"2\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n";
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(const fs::path& t, const fs::path& home)> args;
    };
    const Case cases[] = {
        {"the stored criteria all switched off", [](const fs::path& t, const fs::path& home) {
             // The hive stores all three criteria (name, size, content) as zero, so dupes run
             // without --by takes no criterion from the settings.
             WriteFile(home / ".config/pelmora-tidyrex/current-user.reg",
                       "Pelmora Tidyrex registry hive, version 1\n"
                       "[\\Software\\Pelmora Software\\Tidyrex\\DupSettings]\n"
                       "\"cb_FileName\"=dword:00000000\n\"cb_FileSize\"=dword:00000000\n"
                       "\"cb_Content\"=dword:00000000\nEND\n");
             return std::vector<std::string>{"--mode", "user", "--mask", "*", t.string()};
         }},
        {"--by naming none", [](const fs::path& t, const fs::path&) {
             // A lone comma lists no criterion at all.
             return std::vector<std::string>{"--mode", "user", "--mask", "*", "--by", ",", t.string()};
         }},
        {"a loaded list saved without criteria", [&](const fs::path& t, const fs::path& home) {
             // The list names the three test files, so loading it would give a deletable selection
             // if a criterion were allowed.
             std::string text = zeroHeader;
             for (const char* n : {"a.txt", "b.bin", "c.doc"})
                 text += "\"" + (t / n).string() +
                         "\",\"3\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"\r\n";
             WriteFile(home / "none.dupes", text);
             return std::vector<std::string>{"--load", (home / "none.dupes").string()};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp, home;
        const fs::path t = tmp / "t";
        // All three files are three bytes long, so any size-based comparison would group them.
        // Their survival shows that the refusal comes before any deletion.
        WriteFile(t / "a.txt", "one");
        WriteFile(t / "b.bin", "two");
        WriteFile(t / "c.doc", "333");
        std::vector<std::string> args{"dupes", "--auto-select", "--delete", "--method", "delete", "--yes"};
        for (auto& a : c.args(t, home.path())) args.push_back(a);
        CliResult r = RunCli(args, home.path());
        // Even with --yes, the missing criterion is an error (exit 1), and each file is still
        // there.
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("--delete needs at least one criterion"), std::string::npos) << r.err;
        for (const char* n : {"a.txt", "b.bin", "c.doc"}) EXPECT_TRUE(fs::exists(t / n)) << n;
    }
}

// Text that comes from outside (list files, file names) reaches the terminal with its
// control characters written out, never as the characters themselves.
TEST(CliExits, ControlCharactersOfOutsideTextAreEscaped) {
    TempDir tmp;
    const fs::path home = tmp / "home";
    const fs::path config = home / ".local/share/Pelmora Tidyrex/Config";
    // A first run lets the CLI set up its data folder under this home before usweeprx.ini in it is
    // overwritten.
    ASSERT_EQ(RunCli({"lists", "show", "masks"}, home).exitCode, 0);
    // The description is outside text with ESC, BEL and a C1 CSI in it; every listing must show
    // these as \x escapes.
    WriteFile(config / "usweeprx.ini", "\x1b]0;owned\x07no description \xc2\x9b" "2J=True\r\n");
    WriteFile(tmp / "t" / "\x1b[31mred.tmp", "1");
    WriteFile(tmp / "t" / "c1 \xc2\x9b" "2J.tmp", "1");  // the C1 CSI, written as UTF-8
    // Bidirectional controls: "invoice\u202Egpj.tmp" displays as "invoicepmt.jpg".
    const std::pair<std::string, std::string> bidi[] = {
        {"invoice\xe2\x80\xae" "gpj.tmp", "invoice\\xe2\\x80\\xaegpj.tmp"},                    // U+202E
        {"lre\xe2\x80\xaa" "x.tmp", "lre\\xe2\\x80\\xaax.tmp"},                                // U+202A
        {"iso\xe2\x81\xa6" "a\xe2\x81\xa9" ".tmp", "iso\\xe2\\x81\\xa6a\\xe2\\x81\\xa9.tmp"},  // U+2066, U+2069
        {"rlm\xe2\x80\x8f" ".tmp", "rlm\\xe2\\x80\\x8f.tmp"},                                   // U+200F
        {"alm\xd8\x9c" ".tmp", "alm\\xd8\\x9c.tmp"},                                             // U+061C
    };
    std::vector<std::string> bidiShown;
    for (const auto& [name, shown] : bidi) {
        WriteFile(tmp / "bidi" / name, "1");
        bidiShown.push_back(shown);
    }
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;  // what the output holds instead
    };
    const Case cases[] = {
        {{"lists", "show", "masks"}, {"\\x1b]0;owned\\x07no description \\xc2\\x9b2J"}},
        {{"lists", "show", "masks", "--json"}, {"\\x1b]0;owned\\x07no description \\xc2\\x9b2J"}},
        {{"scan", "--masks", (tmp / "t").string()}, {"\\x1b[31mred.tmp", "c1 \\xc2\\x9b2J.tmp"}},
        {{"scan", "--masks", (tmp / "bidi").string()}, bidiShown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CliResult r = RunCli(c.args, home);
        const std::string all = r.out + r.err;
        // stderr must never carry ESC, BEL or the raw byte 0x9B. stdout is held to this only for
        // the text output, not for --json.
        for (char bad : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
        if (c.args.back() != "--json") {
            for (char bad : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(r.out.find(bad), std::string::npos) << r.out;
        }
        // Each control character must appear in its escaped form, so the text is still shown
        // rather than dropped.
        for (const auto& s : c.shown) EXPECT_NE(all.find(s), std::string::npos) << all;
        // No bidi name may reach the output in its raw form, whichever command runs.
        for (const auto& [name, shown] : bidi) EXPECT_EQ(all.find(name), std::string::npos) << all;
    }
}

TEST(CliExits, HelpListsTheExitCodes) {
    TempDir home;
    CliResult r = RunCli({"--help"}, home.path());
    // Help exits 0 and lists each exit code with its meaning, in the layout the other tests rely
    // on.
    EXPECT_EQ(r.exitCode, 0);
    for (const char* line : {"Exit codes:", "  0    done", "  1    error", "  2    the named entry",
                             "  3    done in part", "  130  stopped by Ctrl-C"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

// A dotfile manager keeps the program's files elsewhere and links them in: a save
// replaces the file the link names, and the link stays.
TEST(CliExits, OwnFilesThatAreLinksStayLinks) {
    struct Case {
        const char* what;
        fs::path linked;  // below home: the program's file that becomes a link
        std::function<void(const fs::path& home)> prepare;
        std::vector<std::vector<std::string>> run;
        std::string content;  // what the linked-to file then holds
    };
    const Case cases[] = {
        {"the settings hive",
         ".config/pelmora-tidyrex/current-user.reg",
         [](const fs::path& home) { ASSERT_EQ(RunCli({"settings", "set", "Sound", "true"}, home).exitCode, 0); },
         {{"settings", "set", "Sound", "false"}},
         "\"Sound\"=dword:00000000"},
        {"the activity log started afresh",
         "log/scan.log",
         [](const fs::path& home) {
             WriteFile(home / "log/scan.log", "old log\r\n");
             // The log is pointed at a file inside home so that it can be linked. The LogMode set
             // next, 2, makes this run start the log afresh, as the case name says.
             ASSERT_EQ(RunCli({"settings", "set", "LogFileName", (home / "log/scan.log").string()}, home).exitCode, 0);
             ASSERT_EQ(RunCli({"settings", "set", "LogToFile", "true"}, home).exitCode, 0);
             ASSERT_EQ(RunCli({"settings", "set", "LogMode", "2"}, home).exitCode, 0);
             WriteFile(home / "t/a.tmp", "1");
         },
         {{"scan", "--masks", "--json"}},
         "! Pelmora Tidyrex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path home = tmp / "home";
        c.prepare(home);
        // The real file moves to a dotfiles folder under the same filename, and a symlink to it
        // takes its place.
        const fs::path file = home / c.linked, store = tmp / "dotfiles" / file.filename();
        fs::create_directories(store.parent_path());
        fs::rename(file, store);
        fs::create_symlink(store, file);
        // args is a copy, so appending the scan target leaves the const case untouched. The target
        // is added here because home exists only inside the loop.
        for (auto args : c.run) {
            if (args[0] == "scan") args.push_back((home / "t").string());
            CliResult r = RunCli(args, home);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        // The save must write through the link: the link stays a link, and the linked-to file
        // holds the new content.
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_NE(ReadFile(store).find(c.content), std::string::npos) << ReadFile(store);
        // For the log case, "old log" must be gone, showing the file was replaced rather than
        // appended to.
        EXPECT_EQ(ReadFile(store).find("old log"), std::string::npos);
    }
}

}  // namespace
}  // namespace tidyrex
