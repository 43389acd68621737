/*
 * Unit tests for the rule matcher built from a RuleSnapshot and for the free helpers beside it.
 * Each test builds rules or inputs, calls one query, and compares the answer with values listed
 * case by case. The queries cover mask descriptions, temp-folder methods, file, folder and
 * empty-folder exclusions, and custom-folder lookup. The tests also check how malformed patterns
 * are reported, the fixed skip lists, recognition of ELF core dumps and the saturating age limit
 * in nanoseconds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "core/cleanup/rules.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;

namespace {

// Shared rule set. The third mask "*.t*" also matches every "*.tmp" name, so the case where the
// earlier mask wins depends on it staying behind the first. Custom folder 0 keeps files for 7
// days, and folder 1 has a "*" in its folder part.
RuleSnapshot sampleRules() {
    RuleSnapshot s;
    s.masks = {{"*.tmp", "Temporary files"},
               {"*/cache/*.bin", "Cache files"},
               {"*.t*", "Later mask"}};
    // One path-plus-name pattern and one bare name, so that both forms of temp-folder matching are
    // exercised.
    s.tempFolders = {{"*/tmp", TempFolderMethod::CleanUp}, {"junkdir", TempFolderMethod::Delete}};
    s.fileExclusions = {"keep.tmp", "/data/special/*"};
    // The bare name "node" is the entry that later excludes node_modules anywhere, which relies on
    // bare folder names matching as a prefix.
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
    // A null description means no mask may match. ASSERT_NE stops the loop before a null result
    // would be dereferenced.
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
    EXPECT_EQ(r.TempFolderMethod("/x/", "tmpfiles"), std::nullopt);  // no "*" is added round a pattern

    EXPECT_TRUE(r.IsFileExcluded("/any/", "keep.tmp"));
    EXPECT_TRUE(r.IsFileExcluded("/data/special/", "a.tmp"));
    EXPECT_FALSE(r.IsFileExcluded("/data/", "a.tmp"));

    // The folder query takes the parent path and the folder name separately. An exclusion of
    // /data/private covers that folder, siblings whose names start with it, and everything below
    // it.
    EXPECT_TRUE(r.IsFolderExcluded("/data/", "private"));
    EXPECT_TRUE(r.IsFolderExcluded("/data/", "private-2"));   // siblings starting with the name too
    EXPECT_TRUE(r.IsFolderExcluded("/data/private/", "deep"));
    EXPECT_TRUE(r.IsFolderExcluded("/x/", "node_modules"));   // a bare name excludes anywhere
    EXPECT_FALSE(r.IsFolderExcluded("/data/", "public"));
    // IsFolderPathExcluded takes a whole folder path ending in a slash instead of a parent and a
    // name.
    EXPECT_TRUE(r.IsFolderPathExcluded("/data/private/sub/"));
    EXPECT_TRUE(r.IsEmptyFolderExcluded("/data/", "empty-keep"));
    EXPECT_FALSE(r.IsEmptyFolderExcluded("/data/", "empty"));

    // out is reused across calls. The second call expecting {1} alone shows that CustomRulesFor
    // replaces the list rather than appending to it. Rule 0 matching /data/logs/deeper/ shows that
    // a custom folder also covers its subfolders.
    std::vector<std::size_t> out;
    r.CustomRulesFor("/data/logs/deeper/", out);
    EXPECT_EQ(out, (std::vector<std::size_t>{0}));
    r.CustomRulesFor("/data/x/old/", out);
    EXPECT_EQ(out, (std::vector<std::size_t>{1}));
}

// A set with no closing bracket is listed in invalidPatterns but still matches its own text.
// LiteralPattern makes "[", "*" and "?" match only themselves, so /x/a/ stays unexcluded.
TEST(ScanRules, UnclosedSetIsReportedAndLiteralPathsStayLiteral) {
    RuleSnapshot s;
    s.masks = {{"[oops", "Broken"}};
    s.folderExclusions = {LiteralPattern("/x/[a]*?/")};
    ScanRules r(s);
    ASSERT_EQ(r.invalidPatterns().size(), 1u);
    EXPECT_EQ(r.invalidPatterns()[0], "[oops");
    EXPECT_NE(r.MaskDescription("/", "[oops"), nullptr);
    EXPECT_TRUE(r.IsFolderPathExcluded("/x/[a]*?/"));
    EXPECT_FALSE(r.IsFolderPathExcluded("/x/a/"));
}

// Both skip lists compare whole names without regard to case. A longer name sharing the prefix,
// such as a trailing "2", does not match.
TEST(SkipLists, FixedNamesInAnyCase) {
    EXPECT_TRUE(OnMaskSkipList("Kaspersy Lab"));
    EXPECT_TRUE(OnMaskSkipList("FIREFOX"));
    EXPECT_FALSE(OnMaskSkipList("firefox2"));
    EXPECT_TRUE(OnTempSkipList("System32"));
    EXPECT_FALSE(OnTempSkipList("recent"));
}

TEST(CoreDumps, OnlyElfCoreFilesAndOnlyForCoreMasks) {
    // Builds an ELF identification: the magic, a class byte (1 for 32-bit, 2 for 64-bit), a data
    // byte (1 for little-endian, 2 for big-endian) and version 1. It pads this to 16 bytes and
    // then appends the two e_type bytes in file order.
    auto head = [](char cls, char data, unsigned char t0, unsigned char t1) {
        std::string h = std::string("\x7f" "ELF") + cls + data + '\1';
        h.resize(16, '\0');
        return h + static_cast<char>(t0) + static_cast<char>(t1);
    };
    struct Case {
        std::string head;
        bool core;
    } cases[] = {
        {head('\2', '\1', 4, 0), true},     // 64-bit, little-endian, ET_CORE
        {head('\1', '\1', 4, 0), true},     // 32-bit
        {head('\2', '\2', 0, 4), true},     // big-endian
        {head('\2', '\2', 4, 0), false},    // 0x0400 read big-endian
        {head('\2', '\1', 2, 0), false},    // ET_EXEC
        {head('\2', '\1', 3, 0), false},    // ET_DYN
        {head('\3', '\1', 4, 0), false},    // no such class
        {head('\2', '\1', 4, 0).substr(0, 17), false},  // cut short
        {"{\"title\": \"core\"}", false},   // a data file named core
        {"", false},
    };
    // PrintToString shows the raw bytes of a failing header, which need not print as text.
    for (const auto& c : cases) EXPECT_EQ(IsElfCoreDump(c.head), c.core) << testing::PrintToString(c.head);

    for (const char* m : {"core", "CORE", "core.[0-9]*", "*/core", "core.*"}) EXPECT_TRUE(IsCoreDumpMask(m)) << m;
    for (const char* m : {"*core", "core*", "corefile", "core/*.tmp", "core."}) EXPECT_FALSE(IsCoreDumpMask(m)) << m;
}

// AgeLimitNs returns now minus the given days in nanoseconds and clamps at the lowest int64
// instead of wrapping. For example, 7 days subtracts 7 × 86 400 × 10^9 ns from now.
TEST(AgeLimit, SaturatesInsteadOfWrapping) {
    // Nanoseconds in a day: 86 400 seconds × 10^9.
    constexpr std::int64_t day = 86400LL * 1000000000LL;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // A present time in nanoseconds since the epoch, well inside both ends of int64.
    const std::int64_t now = 1765000000LL * 1000000000LL;
    struct Case {
        std::int64_t now;
        std::int32_t days;
        std::int64_t limit;
    } cases[] = {
        {now, 0, now},
        {now, 7, now - 7 * day},
        {now, 1095, now - 1095 * day},
        {now, 200000, lowest},           // 547 years back is before the range of the clock
        {now, INT32_MAX, lowest},
        {lowest, 1, lowest},             // nothing below the lowest value
        {-day, 1, -2 * day},             // before 1970 is fine while it fits
    };
    for (const auto& c : cases) EXPECT_EQ(AgeLimitNs(c.now, c.days), c.limit) << c.now << " " << c.days;
}
