/*
 * Checks the pattern matcher and the rule set built on it. A table of text and pattern pairs fixes
 * how "*", "?", bracket sets, case folding and bytes that are not UTF-8 behave, and matching in
 * pieces is checked against matching the joined text. ScanRules is then built from one
 * RuleSnapshot and asked about each kind of rule in turn. An unclosed set is reported as invalid
 * yet still matches literally, and the two skip lists are checked against fixed names in any case.
 */
#include <gtest/gtest.h>

#include "core/cleanup/match_pattern.h"
#include "core/cleanup/rules.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;

// Each row is a separate call to MatchPattern with its expected answer, so adding a case needs
// only a new row; case folding is expected beyond ASCII and inside sets as well.
TEST(MatchPattern, Table) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"report.tmp", "*.tmp", true},
        {"REPORT.TMP", "*.tmp", true},          // without regard to case
        {"report.tmp.txt", "*.tmp", false},     // a further extension after it
        {"report.tmp", "report.tmp", true},
        {"report.tm", "report.tmp", false},
        {"", "*", true},
        {"", "?", false},
        {"a", "?", true},
        {"ab", "?", false},
        {"/home/a/b/", "/home/*", true},        // "*" crosses separators
        {"/home/a/b/", "/home/?/b/", true},
        {"core.123", "core.[0-9]*", true},
        {"core.x", "core.[0-9]*", false},
        {"core.x", "core.[!0-9]*", true},
        {"core.5", "core.[!0-9]*", false},
        {"fileB", "file[a-c]", true},           // sets fold case too
        {"file-", "file[a-c-]", true},
        {"]", "[]]", true},                     // "]" first in a set is a member
        {"x", "[!]]", true},
        {"[abc", "[abc", true},                 // an unclosed "[" stands for itself
        {"a", "[abc", false},
        {"émile.TXT", "*.txt", true},
        {"ÉMILE", "émile", true},               // Latin-1 letters fold
        {"ДОМ", "дом", true},                   // Cyrillic folds
        {"\xff\xfe.tmp", "*.tmp", true},        // invalid UTF-8 in names is harmless
        {"\xff", "?", true},
        {"a\nb.tmp", "a?b.*", true},            // a newline is one character
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},  // no exponential backtracking
        {"mississippi", "m*iss*pi", true},
        {"abc", "a**c", true},
    };
    // The text and pattern are streamed with a failure so that the one loop still names the row
    // that broke.
    for (const auto& c : cases) EXPECT_EQ(MatchPattern(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    // valid() tells a pattern whose "[" never closes from one whose set closes, while the table
    // rows above show the unclosed one still matching its own text.
    EXPECT_FALSE(Pattern("[abc").valid());
    EXPECT_TRUE(Pattern("[abc]").valid());
}

TEST(MatchPattern, PiecesMatchLikeTheJoinedText) {
    // The pieces count as if joined: "/var/tmp/" + "x1" + "/" is "/var/tmp/x1/", which fits since
    // the final "*" takes "1/", while "/var/" + "tmp" + "x" joins to "/var/tmpx", where no "/tmp/"
    // appears.
    Pattern p("*/tmp/x*");
    EXPECT_TRUE(p.matches3("/var/tmp/", "x1", "/"));
    EXPECT_TRUE(p.matches("/var/tmp/", "x"));
    EXPECT_FALSE(p.matches3("/var/", "tmp", "x"));
    EXPECT_TRUE(Pattern("*.log").matches("/a/", "b.LOG"));
}

namespace {

RuleSnapshot sampleRules() {
    RuleSnapshot s;
    // Mask order matters: "*.t*" also covers "x.tmp", and the test expects the earlier "*.tmp" to
    // give the description.
    s.masks = {{"*.tmp", "Temporary files"},
               {"*/cache/*.bin", "Cache files"},
               {"*.t*", "Later mask"}};
    s.tempFolders = {{"*/tmp", TempFolderMethod::CleanUp}, {"junkdir", TempFolderMethod::Delete}};
    s.fileExclusions = {"keep.tmp", "/data/special/*"};
    s.folderExclusions = {"/data/private", "node"};
    s.emptyExclusions = {"/data/empty-keep"};
    s.customFolders = {{"/data/logs/", "*.log", "Old logs", 7}, {"/data/*/old/", "*", "Old stuff", 0}};
    return s;
}

}  // namespace

TEST(ScanRules, EachKindMatchesAsDescribed) {
    ScanRules r(sampleRules());
    struct MaskCase {
        const char* folder;
        const char* name;
        const char* description;  // nullptr: no mask
    } masks[] = {
        {"/a/", "x.TMP", "Temporary files"},
        {"/a/cache/", "y.bin", "Cache files"},
        {"/a/cache/sub/", "y.bin", nullptr},     // the folder part must match the whole folder
        {"/a/", "x.txt", "Later mask"},
        {"/a/", "x.tmp", "Temporary files"},     // the earlier of two masks wins
    };
    for (const auto& m : masks) {
        const std::string* d = r.MaskDescription(m.folder, m.name);
        if (m.description) {
            ASSERT_NE(d, nullptr) << m.name;
            EXPECT_EQ(*d, m.description);
        } else {
            EXPECT_EQ(d, nullptr) << m.folder << m.name;
        }
    }
    EXPECT_EQ(r.TempFolderMethod("/var/", "tmp"), TempFolderMethod::CleanUp);  // P+N form
    EXPECT_EQ(r.TempFolderMethod("/x/y/", "JunkDir"), TempFolderMethod::Delete);  // bare-name form
    EXPECT_EQ(r.TempFolderMethod("/x/", "other"), std::nullopt);

    EXPECT_TRUE(r.IsFileExcluded("/any/", "keep.tmp"));
    EXPECT_TRUE(r.IsFileExcluded("/data/special/", "a.tmp"));
    EXPECT_FALSE(r.IsFileExcluded("/data/", "a.tmp"));

    // A folder exclusion is matched as a prefix: "/data/private" also covers "/data/private-2" and
    // everything below it, and "node" covers "node_modules" wherever it stands.
    EXPECT_TRUE(r.IsFolderExcluded("/data/", "private"));
    EXPECT_TRUE(r.IsFolderExcluded("/data/", "private-2"));   // siblings starting with the name too
    EXPECT_TRUE(r.IsFolderExcluded("/data/private/", "deep"));
    EXPECT_TRUE(r.IsFolderExcluded("/x/", "node_modules"));   // a bare name excludes anywhere
    EXPECT_FALSE(r.IsFolderExcluded("/data/", "public"));
    EXPECT_TRUE(r.IsFolderPathExcluded("/data/private/sub/"));
    EXPECT_TRUE(r.IsEmptyFolderExcluded("/data/", "empty-keep"));
    EXPECT_FALSE(r.IsEmptyFolderExcluded("/data/", "empty"));

    // out receives indexes into customFolders: a folder below a listed one counts, so
    // "/data/logs/deeper/" gets 0; the second call yields {1} alone, so earlier contents of out do
    // not carry over.
    std::vector<std::size_t> out;
    r.CustomRulesFor("/data/logs/deeper/", out);
    EXPECT_EQ(out, (std::vector<std::size_t>{0}));
    r.CustomRulesFor("/data/x/old/", out);
    EXPECT_EQ(out, (std::vector<std::size_t>{1}));
}

TEST(ScanRules, UnclosedSetIsReportedAndLiteralPathsStayLiteral) {
    RuleSnapshot s;
    s.masks = {{"[oops", "Broken"}};
    s.folderExclusions = {LiteralPattern("/x/[a]*?/")};
    ScanRules r(s);
    ASSERT_EQ(r.invalidPatterns().size(), 1u);
    EXPECT_EQ(r.invalidPatterns()[0], "[oops");
    // The bad mask is still used, matching "[oops" as literal text; LiteralPattern makes "[", "*"
    // and "?" plain characters, so "/x/a/" is not excluded.
    EXPECT_NE(r.MaskDescription("/", "[oops"), nullptr);
    EXPECT_TRUE(r.IsFolderPathExcluded("/x/[a]*?/"));
    EXPECT_FALSE(r.IsFolderPathExcluded("/x/a/"));
}

TEST(SkipLists, FixedNamesInAnyCase) {
    // Names are compared whole and without regard to case: "firefox2" is not on the list although
    // "FIREFOX" is.
    EXPECT_TRUE(OnMaskSkipList("Kaspersy Lab"));
    EXPECT_TRUE(OnMaskSkipList("FIREFOX"));
    EXPECT_FALSE(OnMaskSkipList("firefox2"));
    EXPECT_TRUE(OnTempSkipList("System32"));
    EXPECT_FALSE(OnTempSkipList("recent"));
}
