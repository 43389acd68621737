#include <gtest/gtest.h>

#include "core/cleanup/rules.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;

namespace {

RuleSnapshot sampleRules() {
    RuleSnapshot s;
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

    EXPECT_TRUE(r.IsFolderExcluded("/data/", "private"));
    EXPECT_TRUE(r.IsFolderExcluded("/data/", "private-2"));   // siblings starting with the name too
    EXPECT_TRUE(r.IsFolderExcluded("/data/private/", "deep"));
    EXPECT_TRUE(r.IsFolderExcluded("/x/", "node_modules"));   // a bare name excludes anywhere
    EXPECT_FALSE(r.IsFolderExcluded("/data/", "public"));
    EXPECT_TRUE(r.IsFolderPathExcluded("/data/private/sub/"));
    EXPECT_TRUE(r.IsEmptyFolderExcluded("/data/", "empty-keep"));
    EXPECT_FALSE(r.IsEmptyFolderExcluded("/data/", "empty"));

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
    EXPECT_NE(r.MaskDescription("/", "[oops"), nullptr);
    EXPECT_TRUE(r.IsFolderPathExcluded("/x/[a]*?/"));
    EXPECT_FALSE(r.IsFolderPathExcluded("/x/a/"));
}

TEST(SkipLists, FixedNamesInAnyCase) {
    EXPECT_TRUE(OnMaskSkipList("Kaspersy Lab"));
    EXPECT_TRUE(OnMaskSkipList("FIREFOX"));
    EXPECT_FALSE(OnMaskSkipList("firefox2"));
    EXPECT_TRUE(OnTempSkipList("System32"));
    EXPECT_FALSE(OnTempSkipList("recent"));
}
