// .dupes list files: exact format, round trip, and malformed files.

#include <gtest/gtest.h>

#include <array>

#include "core/duplicates/dup_search.h"
#include "core/duplicates/dupes_list_file.h"
#include "core/duplicates/folder_list.h"
#include "dup_test_util.h"

namespace tidyrex::duplicates {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Flattens the rows into "G<n>" for each header and the full path for each member. Check marks are
// left out, so a list that was auto-selected before saving can still compare equal to one loaded
// without marks.
std::vector<std::string> Shape(const DupResults& r) {
    std::vector<std::string> out;
    for (const auto& row : r.rows())
        out.push_back(row.kind == RowKind::Header ? "G" + std::to_string(row.groupNumber) : row.record.FullName);
    return out;
}

// The text must match byte for byte. The first line has nine quoted fields: the mode, then eight
// criterion flags with "-1" for a set flag. After it comes one 15-field line per record (path,
// size, six creation parts, six modification parts, checksum), and every line ends in CRLF.
TEST(DupesList, WritesTheExactFormat) {
    TempDir d;
    // The content "123456789" makes the checksum column predictable: its CRC-32 is the standard
    // check value 0xCBF43926, which is written in decimal as 3421780262.
    WriteFile(d / "f, with blank.txt", "123456789");
    WriteFile(d / "empty", "");
    TDFL a;
    a.FullName = (d / "f, with blank.txt").string();
    // 5'000'000'000 needs more than 32 bits, so the size column must carry it in full.
    a.Size = 5'000'000'000ull;  // beyond 32 bits
    a.Created = {2009, 4, 9, 15, 5, 9};
    a.Modified = {2010, 12, 31, 0, 0, 1};
    // This record is left at its defaults. The expected line shows size 0, both dates as
    // 1899-12-30 00:00:00, and checksum 0.
    TDFL e;
    e.FullName = (d / "empty").string();
    auto reader = platform::MakeContentReader();
    // Neither record sets Checksum, yet the written line holds the CRC of the file on disk. The
    // save therefore computes it from the content through `reader`.
    auto out = SaveDupesList(d / "l.dupes", SearchMode::FileGroups, DetectCriteria{.fileName = true, .fileSize = true},
                             {a, e}, *reader);
    ASSERT_TRUE(out.ok) << out.error;
    // FileGroups is written as mode "0". Only the first two flag positions, fileName and fileSize,
    // read "-1".
    EXPECT_EQ(test::ReadFile(d / "l.dupes"),
              "\"0\",\"-1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n"
              "\"" + a.FullName + "\",\"5000000000\",\"2009\",\"4\",\"9\",\"15\",\"5\",\"9\",\"2010\",\"12\",\"31\",\"0\",\"0\",\"1\",\"3421780262\"\r\n"
              "\"" + e.FullName + "\",\"0\",\"1899\",\"12\",\"30\",\"0\",\"0\",\"0\",\"1899\",\"12\",\"30\",\"0\",\"0\",\"0\",\"0\"\r\n");
    // Loading must give back the mode, the criteria, the full 64-bit size and both dates exactly
    // as they were written.
    auto back = LoadDupesList(d / "l.dupes");
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.mode, SearchMode::FileGroups);
    EXPECT_EQ(back.criteria, (DetectCriteria{.fileName = true, .fileSize = true}));
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[0].FullName, a.FullName);
    EXPECT_EQ(back.records[0].Size, 5'000'000'000ull);
    EXPECT_TRUE(SameDateTime(back.records[0].Created, a.Created));
    EXPECT_TRUE(SameDateTime(back.records[0].Modified, a.Modified));
    EXPECT_EQ(back.records[0].Checksum, 0xCBF43926u);
}

// r1 and r2 each hold a.txt and "b,c d.txt", and r3 holds only a.txt. The search should find one
// group of three a.txt files and one pair of b files, which makes 2 headers + 5 members = 7 rows.
TEST(DupesList, SaveThenLoadRegroupsIdentically) {
    TempDir d;
    WriteFile(d / "r1/a.txt", "aa");
    // A comma and a blank inside the name check that the quoting survives a round trip.
    WriteFile(d / "r1/b,c d.txt", "bbb");
    WriteFile(d / "r2/a.txt", "aa");
    WriteFile(d / "r2/b,c d.txt", "bbb");
    WriteFile(d / "r3/a.txt", "aa");
    DupSearchRequest req;
    req.mode = SearchMode::UserSettings;
    req.SearchMask = "*";
    req.criteria = {.fileName = true, .fileSize = true, .content = true};
    req.folders = {d / "r1", d / "r2", d / "r3"};
    auto found = RunDuplicateSearch(req, nullptr, {});
    DupResults before;
    before.Build(found.FoundDuplicates, req.mode, req.criteria);
    // Marks are set before saving only so that the check on checkedCount() can show they are not
    // stored.
    before.AutoSelect();
    auto reader = platform::MakeContentReader();
    ASSERT_TRUE(SaveDupesList(d / "x.dupes", req.mode, req.criteria, FileRecords(before), *reader).ok);

    auto loaded = LoadDupesList(d / "x.dupes");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    DupResults after;
    // The loaded mode and criteria are optionals filled from the header line; here they are
    // dereferenced because the header is known to be valid.
    after.Build(loaded.records, *loaded.mode, *loaded.criteria);
    EXPECT_EQ(Shape(after), Shape(before));
    EXPECT_EQ(after.checkedCount(), 0u);  // check marks are not saved
    EXPECT_EQ(Shape(after).size(), 7u);
}

// Each broken text must fail. errorLine must be the 1-based line, and the message must hold "line
// N:" and the case's phrase. No records are kept, even when lines before the broken one were good.
TEST(DupesList, MalformedFilesStopWithTheLine) {
    // Mode "2" is UserSettings. "True" in the sixth field sets the content criterion, which the
    // later checks on out.criteria rely on.
    const std::string header = "\"2\",\"-1\",\"-1\",\"0\",\"0\",\"True\",\"0\",\"0\",\"0\"\r\n";
    const std::string good = "\"/a\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t line;
        std::string says;
    };
    // "30 February" is wrong only in the second date and must name the modification day.
    // 4294967296 is 2^32, one past the largest 32-bit checksum. The last case has eight header
    // fields instead of nine.
    const Case cases[] = {
        {"truncated record", header + good + "\"/b\",\"1\",\"2020\",\"1\"", 3, "has 4 fields"},
        {"unclosed quote", header + "\"/b,\"1", 2, "not closed"},
        {"month 13", header + "\"/b\",\"1\",\"2020\",\"13\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"", 2, "creation month"},
        {"30 February", header + "\"/b\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"2\",\"30\",\"3\",\"4\",\"5\",\"0\"", 2, "modification day"},
        {"size not a number", header + "\"/b\",\"1x\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"", 2, "size"},
        {"checksum too large", header + "\"/b\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"4294967296\"", 2, "checksum"},
        {"relative path", header + good + "\"docs/b\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"", 3, "not a full path"},
        {"dot-relative path", header + "\"./b\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"", 2, "not a full path"},
        {"not a list", "Dear diary, today I deleted nothing at all and it was fine.\n", 1, "not a duplicates list"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), 1, "not a duplicates list"},
        {"NUL inside a path", header + good + std::string("\"/etc\0/x\"", 9) + ",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"", 3, "NUL"},
        {"header short of a criterion", "\"2\",\"-1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n", 1, "8 fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ParseDupesList(c.text);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.errorLine, c.line);
        EXPECT_NE(out.error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << out.error;
        EXPECT_NE(out.error.find(c.says), std::string::npos) << out.error;
        EXPECT_TRUE(out.records.empty());
        if (c.line > 1) {
            // The header was read: its mode and criteria stay set.
            EXPECT_EQ(out.mode, SearchMode::UserSettings);
            ASSERT_TRUE(out.criteria);
            EXPECT_TRUE(out.criteria->content);
        }
    }
    // Empty text is not an error: the result is ok, with no mode and no records.
    auto empty = ParseDupesList("");
    EXPECT_TRUE(empty.ok);
    EXPECT_FALSE(empty.mode);
    EXPECT_TRUE(empty.records.empty());
    // A mode number outside the known ones still parses, but mode stays empty.
    auto odd = ParseDupesList("\"7\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n");
    EXPECT_TRUE(odd.ok);
    EXPECT_FALSE(odd.mode);  // another number leaves the mode alone
}

// What the reading rules let through: a BOM, fields past the last one, and flag texts
// that are not true (off, not an error).
TEST(DupesList, ReadsWhatTheReadingRulesAllow) {
    // A valid record with checksum 7, shared by every case.
    const std::string row = "\"/a\",\"1\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"7\"";
    struct Case {
        const char* name;
        std::string text;
        std::array<bool, 8> criteria;
    };
    // In the flag case, "TRUE", "1" and "-1" read as on, while "yes", "false", "on", "" and "0"
    // read as off. The mode field "1" gives MP3Files.
    const Case cases[] = {
        {"a UTF-8 BOM before the header", "\xEF\xBB\xBF\"1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n" + row,
         {true, false, false, false, false, false, false, false}},
        {"extra fields on the header and the row",
         "\"1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"later\",\"x\"\r\n" + row + ",\"extra\"",
         {true, false, false, false, false, false, false, false}},
        {"flag texts: true in any case, numbers; anything else is off",
         "\"1\",\"TRUE\",\"yes\",\"1\",\"false\",\"on\",\"-1\",\"\",\"0\"\r\n" + row,
         {true, false, true, false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ParseDupesList(c.text);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.mode, SearchMode::MP3Files);
        ASSERT_TRUE(out.criteria);
        // asArray() yields the eight flags in header order, so it compares directly with each
        // case's expected array.
        EXPECT_EQ(out.criteria->asArray(), c.criteria);
        ASSERT_EQ(out.records.size(), 1u);
        EXPECT_EQ(out.records[0].FullName, "/a");
        EXPECT_EQ(out.records[0].Checksum, 7u);
    }
}

// Every line written reads back as written; a name the format cannot hold is left out
// and reported, and the rest of the list still loads.
TEST(DupesList, NamesThatCannotRoundTripAreSkippedNotSaved) {
    TempDir d;
    struct Case {
        std::string name;
        bool saved;
    };
    // The skipped names are those holding a quote followed by a comma, with or without a blank
    // between, and one holding a line break. Quotes elsewhere in a name, even at its end, are
    // kept.
    const Case cases[] = {
        {"plain.txt", true},
        {"a, b \"c\".txt", true},
        {"quote-blank-comma\" ,\"x", false},
        {"quote-comma\",\"x", false},
        {"ends in a quote\"", true},
        {"line\nbreak", false},
    };
    std::vector<TDFL> records;
    for (const auto& c : cases) {
        TDFL r;
        r.FullName = (d / c.name).string();
        // None of these files exists on disk, yet the save is expected to succeed.
        r.Size = 1;
        records.push_back(r);
    }
    auto reader = platform::MakeContentReader();
    auto saved = SaveDupesList(d / "l.dupes", SearchMode::UserSettings, DetectCriteria{.fileName = true}, records, *reader);
    ASSERT_TRUE(saved.ok) << saved.error;
    auto loaded = LoadDupesList(d / "l.dupes");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    std::vector<std::string> kept, skipped;
    for (const auto& c : cases) (c.saved ? kept : skipped).push_back((d / c.name).string());
    // saved.skipped lists the full paths that were left out, in input order.
    EXPECT_EQ(saved.skipped, skipped);
    std::vector<std::string> back;
    for (const auto& r : loaded.records) back.push_back(r.FullName);
    // The loaded records are the input order minus the skipped names.
    EXPECT_EQ(back, kept);
}

// A directory named like a list must fail with an error mentioning "folder". A path that does not
// exist must fail with "cannot read".
TEST(DupesList, OnlyARegularFileIsLoaded) {
    TempDir d;
    fs::create_directories(d / "folder.dupes");
    auto folder = LoadDupesList(d / "folder.dupes");
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.error.find("folder"), std::string::npos) << folder.error;
    auto missing = LoadDupesList(d / "missing.dupes");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot read"), std::string::npos) << missing.error;
}

TEST(DupesList, RowsReachingOneFileAreMergedIntoTheFirst) {
    TempDir d;
    // Every row below is spelled from the resolved root, so the first row names x/f in its real
    // form and the others are alternative spellings of it.
    const fs::path root = fs::canonical(d.path());
    WriteFile(root / "x/f", "same");
    WriteFile(root / "y/f", "same");
    fs::create_directory_symlink(root / "x", root / "link");
    fs::create_hard_link(root / "x/f", root / "x/hard");
    fs::create_symlink(root / "x/f", root / "x/symlink");
    // Each row and whether it stays: a second path to x/f goes, whatever its spelling;
    // other files, a link as such and missing files stay.
    const std::pair<std::string, bool> rows[] = {
        {root.string() + "/x/f", true},       {root.string() + "/link/f", false},
        {root.string() + "/x/./f", false},    {root.string() + "//x//f", false},
        {root.string() + "/x/hard", false},   {root.string() + "/x/symlink", true},
        {root.string() + "/y/f", true},       {root.string() + "/gone", true},
        {root.string() + "/gone", true},
    };
    // The header uses mode 2 (UserSettings) with fileName and fileSize set.
    std::string text = "\"2\",\"-1\",\"-1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n";
    for (const auto& [path, stays] : rows)
        text += "\"" + path + "\",\"4\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"2020\",\"1\",\"2\",\"3\",\"4\",\"5\",\"0\"\r\n";
    WriteFile(root / "l.dupes", text);
    auto out = LoadDupesList(root / "l.dupes");
    ASSERT_TRUE(out.ok) << out.error;
    std::vector<std::string> kept, merged;
    // The first /x/f is kept. The directory-link path, the "./" path, the doubled-slash path and
    // the hard link all reach the same file and go to out.merged in row order. The file symlink,
    // y/f and both /gone rows stay.
    for (const auto& [path, stays] : rows) (stays ? kept : merged).push_back(path);
    std::vector<std::string> loaded;
    for (const auto& r : out.records) loaded.push_back(r.FullName);
    EXPECT_EQ(loaded, kept);
    EXPECT_EQ(out.merged, merged);
}

TEST(DupesList, ProposedName) {
    // The name is month, day and year, then hour, minute and second: {2009,4,9,15,5,9} gives
    // "04092009-150509.dupes".
    EXPECT_EQ(ProposedListName({2009, 4, 9, 15, 5, 9}), "04092009-150509.dupes");
}

TEST(FolderList, ReadsFlagsDropsMissingFoldersAndDefaultsToDocuments) {
    TempDir d;
    fs::create_directories(d / "docs");
    fs::create_directories(d / "one, two");
    fs::create_directories(d / "three");
    // cfg holds no dupes.ini yet, so the result is the documents folder alone, checked.
    auto none = LoadFolderList(d / "cfg", d / "docs");
    EXPECT_EQ(none, (std::vector<SearchFolder>{{(d / "docs").string(), true}}));

    // The lines read as follows: "-1" means checked; "gone" does not exist and is dropped; "three"
    // has no flag and ends in a bare LF, so it reads as unchecked; "True" means checked.
    WriteFile(d / "cfg/dupes.ini", "\"" + (d / "one, two").string() + "\",\"-1\"\r\n\"" + (d / "gone").string() +
                                       "\",\"-1\"\r\n\"" + (d / "three").string() + "\"\n\"" + (d / "docs").string() +
                                       "\",\"True\"\r\n");
    auto rows = LoadFolderList(d / "cfg", d / "docs");
    EXPECT_EQ(rows, (std::vector<SearchFolder>{{(d / "one, two").string(), true},
                                               {(d / "three").string(), false},
                                               {(d / "docs").string(), true}}));
    ASSERT_TRUE(SaveFolderList(d / "cfg", rows));
    EXPECT_EQ(LoadFolderList(d / "cfg", d / "docs"), rows);
    // The unchecked "three" entry is saved as "0" with a CRLF ending.
    EXPECT_NE(test::ReadFile(d / "cfg/dupes.ini").find("\"0\"\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tidyrex::duplicates
