// tidyrex-cli dupes, black-box on its JSON.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunCli;
using test::TempDir;
using test::WriteFile;

// Expects a zero exit and parses without throwing. Bad JSON gives a discarded value, which callers
// detect through is_object or is_discarded.
json Parse(const test::CliResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out, nullptr, false);
}

// Reduces the output to each group's file paths, in output order, so that whole lists can be
// compared.
std::vector<std::vector<std::string>> Groups(const json& out) {
    std::vector<std::vector<std::string>> g;
    for (const auto& group : out["groups"]) {
        g.emplace_back();
        for (const auto& f : group["files"]) g.back().push_back(f["path"].get<std::string>());
    }
    return g;
}

TEST(DupesCli, FreshHomeSearchesTheDocumentsFolderWithTheStoredSettings) {
    TempDir home;
    WriteFile(home / "Documents/a/report.doc", "one");
    WriteFile(home / "Documents/b/report.doc", "three");  // same name, other size
    WriteFile(home / "Documents/c/notes.txt", "abc");
    WriteFile(home / "Documents/d/notes.txt", "abc");  // same name, size and content
    WriteFile(home / "Documents/e/notes.txt", "xyz");  // same name and size, other bytes
    // With no folder and no options, only the c and d copies of notes.txt group: report.doc
    // differs in size and e's bytes differ.
    json out = Parse(RunCli({"dupes", "--json"}, home.path()));
    ASSERT_TRUE(out.is_object());
    EXPECT_EQ(out["scanned"], 5);
    EXPECT_EQ(out["duplicates"], 2);
    EXPECT_EQ(out["stopped"], false);
    ASSERT_EQ(out["groups"].size(), 1u);
    EXPECT_EQ(out["groups"][0]["number"], 1);
    const auto& f = out["groups"][0]["files"][0];
    for (const char* key : {"path", "size", "created", "modified", "checksum"}) EXPECT_TRUE(f.contains(key)) << key;
    EXPECT_EQ(f["size"], 3);
}

TEST(DupesCli, ContentSearchSaveLoadAndAutoSelectPreview) {
    TempDir home, tree;
    WriteFile(tree / "one/a.bin", "payload");
    WriteFile(tree / "two/b.bin", "payload");
    // The same size as the other two, but one byte differs, so comparing content leaves it out.
    WriteFile(tree / "two/c, d.bin", "payloaD");
    const std::string list = (tree / "x.dupes").string();
    json out = Parse(RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "size,content", "--json", "--save",
                             list, (tree / "one").string(), (tree / "two").string()},
                            home.path()));
    auto groups = Groups(out);
    const std::string root = fs::canonical(tree.path()).string();
    // The paths come back canonical, and the expected order puts b.bin from the second folder
    // ahead of a.bin.
    ASSERT_EQ(groups, (std::vector<std::vector<std::string>>{{root + "/two/b.bin", root + "/one/a.bin"}}));

    // Loading the saved list reproduces the same groups without searching again.
    json loaded = Parse(RunCli({"dupes", "--load", list, "--json"}, home.path()));
    EXPECT_EQ(Groups(loaded), groups);

    // Without --yes, --delete only previews: one file is marked for removal, and both stay on
    // disk.
    test::CliResult preview = RunCli({"dupes", "--load", list, "--auto-select", "--delete", "--json"}, home.path());
    json p = Parse(preview);
    EXPECT_EQ(p["preview"], true);
    EXPECT_EQ(p["remove"].size(), 1u);
    EXPECT_TRUE(fs::exists(tree / "one/a.bin"));
    EXPECT_TRUE(fs::exists(tree / "two/b.bin"));
}

TEST(DupesCli, DeleteWithYesRemovesTheCheckedCopiesOnly) {
    TempDir home, tree;
    WriteFile(tree / "a/old.bin", "same bytes");
    WriteFile(tree / "b/new.bin", "same bytes");
    WriteFile(tree / "c/unique.bin", "other data");  // equal size, other content
    // Makes old.bin a day older than new.bin. The assertions below show that auto-select then
    // removes the older copy.
    fs::last_write_time(tree / "a/old.bin", fs::last_write_time(tree / "b/new.bin") - std::chrono::hours(24));
    json out = Parse(RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "size,content", "--auto-select",
                             "--delete", "--method", "delete", "--yes", "--json", tree.path().string()},
                            home.path()));
    EXPECT_EQ(out["preview"], false);
    EXPECT_EQ(out["removed"].size(), 1u);
    EXPECT_FALSE(fs::exists(tree / "a/old.bin"));
    EXPECT_TRUE(fs::exists(tree / "b/new.bin"));
    EXPECT_TRUE(fs::exists(tree / "c/unique.bin"));
}

TEST(DupesCli, DeleteLeavesTheOnlyCopyAndFilesInUse) {
    // Two equal files; old.bin is the one Auto select checks.
    struct Case {
        const char* name;
        // Returns the arguments that name the files (folders, or --load with a list).
        std::function<std::vector<std::string>(const fs::path& root, const fs::path& home)> prepare;
        const char* says;  // on standard error
    };
    // A saved list of the two: the search itself leaves out files in use.
    auto saveList = [](const fs::path& root, const fs::path& home) {
        const std::string list = (root / "l.dupes").string();
        Parse(RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "size,content", "--save", list,
                      (root / "a").string(), (root / "b").string()},
                     home));
        return list;
    };
    // Keeps a file open during the in-use case. It is reset after every run so the following
    // checks and cases are not affected.
    std::optional<std::ifstream> holder;
    const Case cases[] = {
        {"a loaded list naming one file twice",
         [&](const fs::path& root, const fs::path& home) {
             const std::string list = saveList(root, home);
             // The newer copy's row now names the older file through "/./"; the newer goes.
             std::string text = test::ReadFile(list);
             const std::string newer = root.string() + "/b/new.bin", alias = root.string() + "/a/./old.bin";
             text.replace(text.find(newer), newer.size(), alias);
             WriteFile(list, text);
             // With new.bin gone, old.bin is the only real copy. The run must merge the two rows
             // that name it and keep the file.
             fs::remove(root / "b/new.bin");
             return std::vector<std::string>{"--load", list};
         },
         "merged"},
        {"the checked copy open in another program",
         [&](const fs::path& root, const fs::path& home) {
             const std::string list = saveList(root, home);
             // The open ifstream keeps old.bin in use until holder.reset() runs after the command.
             holder.emplace(root / "a/old.bin");
             return std::vector<std::string>{"--load", list};
         },
         "in use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home, tree;
        // A canonical root, so the paths saved in the list match the text the in-list replacement
        // looks for.
        const fs::path root = fs::canonical(tree.path());
        WriteFile(root / "a/old.bin", "same bytes");
        WriteFile(root / "b/new.bin", "same bytes");
        fs::last_write_time(root / "a/old.bin", fs::last_write_time(root / "b/new.bin") - std::chrono::hours(24));
        std::vector<std::string> args{"dupes", "--mode", "user", "--mask", "*", "--by", "size,content",
                                      "--auto-select", "--delete", "--method", "delete", "--yes"};
        for (auto& a : c.prepare(root, home.path())) args.push_back(a);
        test::CliResult r = RunCli(args, home.path());
        holder.reset();
        // In both cases old.bin must survive, the reason must appear on standard error, and
        // nothing may be reported as removed.
        EXPECT_TRUE(fs::exists(root / "a/old.bin"));
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("removed: "), std::string::npos) << r.out;
    }
}

// The listing is written row by row; its text is exactly what the JSON library writes
// for the same document, whatever the names hold.
TEST(DupesCli, JsonListingIsTheLibrarysTextForOddNames) {
    TempDir home, tree;
    const std::string names[] = {"plain.txt", "quote\"d", "back\\slash", "new\nline", "tab\there", "ctl\x01\x1f",
                                 "del\x7f", "caf\xc3\xa9", "not-utf8-\xff\xfe", "bell\b\f\r"};
    for (const auto& n : names) {
        // The content differs from name to name but is equal between a and b, so each name forms
        // one group of two under either set of criteria.
        WriteFile(tree / "a" / n, "same for " + n);
        WriteFile(tree / "b" / n, "same for " + n);
    }
    for (const char* by : {"size,content", "name,size"}) {
        SCOPED_TRACE(by);
        test::CliResult r = RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", by, "--json", tree.path().string()},
                                   home.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        json out = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(out.is_discarded()) << r.out;
        EXPECT_EQ(out["groups"].size(), std::size(names));
        std::size_t withBytes = 0, at = 0;
        for (const auto& g : out["groups"])
            for (const auto& f : g["files"]) {
                withBytes += f.contains("path_bytes");
                // Each file as the library writes it, in order.
                const std::string text = f.dump(-1, ' ', false, json::error_handler_t::replace);
                const std::size_t found = r.out.find(text, at);
                EXPECT_NE(found, std::string::npos) << text;
                if (found != std::string::npos) at = found + text.size();
            }
        EXPECT_EQ(withBytes, 2u);  // the two copies of the name that is not UTF-8
    }
}

// A file open in another program at search time is left out of the search, and said so.
TEST(DupesCli, SearchLeavesOutFilesInUse) {
    TempDir home, tree;
    const fs::path root = fs::canonical(tree.path());
    // Three copies of x.bin and two of y.bin, all with equal bytes. The held b/x.bin should leave
    // only a and c in the x group.
    for (const char* f : {"a/x.bin", "b/x.bin", "c/x.bin", "a/y.bin", "b/y.bin"}) WriteFile(root / f, "same bytes");
    std::ifstream holder(root / "b/x.bin");
    ASSERT_TRUE(holder.is_open());
    test::CliResult r = RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "name,size", "--json", root.string()},
                               home.path());
    json out = Parse(r);
    auto groups = Groups(out);  // the order of a folder's entries is the file system's
    // Sorting inside and across the groups makes the comparison independent of the file system's
    // order.
    for (auto& g : groups) std::sort(g.begin(), g.end());
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{root.string() + "/a/x.bin", root.string() + "/c/x.bin"},
                                                             {root.string() + "/a/y.bin", root.string() + "/b/y.bin"}}));
    // Only 4 of the 5 files are counted as scanned, because the held file is left out.
    EXPECT_EQ(out["scanned"], 4);
    EXPECT_NE(r.err.find(root.string() + "/b/x.bin: in use: left out"), std::string::npos) << r.err;
}

TEST(DupesCli, NoSearchEntersAPseudoFileSystem) {
    TempDir home;
    // /proc/self is a pseudo file system. Even with a mask of "*", the search finds nothing there.
    json out = Parse(RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "name,size", "--json", "/proc/self"},
                            home.path()));
    EXPECT_EQ(out["scanned"], 0);
    EXPECT_TRUE(out["groups"].empty());
}

TEST(DupesCli, BadListsAndOptionsFailWithAMessage) {
    TempDir home, tree;
    WriteFile(tree / "month.dupes",
              "\"2\",\"-1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n"
              "\"/a\",\"1\",\"2020\",\"13\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"\r\n");
    WriteFile(tree / "junk.dupes", "just some words here\n");
    fs::create_directories(tree / "folder.dupes");
    // The explicit length of 14 keeps the NUL inside the quoted path; a plain literal would end at
    // it.
    WriteFile(tree / "nul.dupes",
              "\"2\",\"-1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n" + std::string("\"/etc\0/passwd\"", 14) +
                  ",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"\r\n");
    WriteFile(tree / "relative.dupes",
              "\"2\",\"-1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n"
              "\"/a\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"\r\n"
              "\"a\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case must exit non-zero and name the line or the reason. The "title" criterion is
    // refused with a pointer to --mode mp3.
    const Case cases[] = {
        {{"dupes", "--load", (tree / "month.dupes").string()}, "line 2"},
        {{"dupes", "--load", (tree / "junk.dupes").string()}, "line 1"},
        {{"dupes", "--load", (tree / "relative.dupes").string()}, "line 3: the path \"a\" is not a full path"},
        {{"dupes", "--load", (tree / "missing.dupes").string()}, "cannot read"},
        {{"dupes", "--load", (tree / "folder.dupes").string()}, "is a folder"},
        {{"dupes", "--load", (tree / "nul.dupes").string()}, "line 2: the path holds a NUL byte"},
        {{"dupes", "--by", "colour", tree.path().string()}, "unknown criterion"},
        {{"dupes", "--by", "title", tree.path().string()}, "--mode mp3"},
        {{"dupes", (tree / "nope").string()}, "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        test::CliResult r = RunCli(c.args, home.path());
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }

    // An exclusion list that is there but cannot be read stops the search.
    TempDir other;
    // Where the exclusion list lives under the home named "other".
    fs::path list = other / ".local/share/Pelmora Tidyrex/Config/udupes_ex.ini";
    fs::create_directories(list.parent_path());
    // gone.ini never exists, so the link dangles: the list is there but cannot be read.
    fs::create_symlink(other / "gone.ini", list);
    WriteFile(tree / "x/f", "same");
    WriteFile(tree / "y/f", "same");
    // Runs with other as the home, so this broken exclusion list is the one the search reads.
    test::CliResult r = RunCli({"dupes", "--mode", "user", "--mask", "*", "--by", "size,content", tree.path().string()}, other.path());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("udupes_ex.ini"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tidyrex
