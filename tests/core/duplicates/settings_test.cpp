// Search settings, modes, the summary, wildcard lists, masks and file groups.

#include <gtest/gtest.h>

#include "core/duplicates/dup_match.h"
#include "core/duplicates/file_groups.h"
#include "core/duplicates/search_settings.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex::duplicates {
namespace {

std::vector<std::string> Texts(const ModeState& st) {
    std::vector<std::string> out;
    // Bold lines get a "**" prefix, so one vector comparison checks both the text and the emphasis
    // of each summary line.
    for (const auto& l : st.SettingsSummary) out.push_back(l.bold ? "**" + l.text : l.text);
    return out;
}

// Content is on from the first use: name and size alone never make two files copies.
TEST(DupSettings, FirstUseIsFileGroupsWithNameSizeAndContentAndTheBuiltInList) {
    // An empty in-memory registry stands for a first start with nothing stored.
    platform::MemoryRegistry reg;
    Settings settings(reg);
    auto mode = ReadSearchMode(settings);
    ASSERT_EQ(mode, SearchMode::FileGroups);
    ModeState st = ChooseMode(settings, *mode);
    // The default mask is the built-in group list, which parses into 32 terminated entries.
    EXPECT_EQ(st.SearchMask, kBuiltinGroupWildcards);
    EXPECT_EQ(ParseWildcardList(st.SearchMask).size(), 32u);
    EXPECT_EQ(st.criteria, (DetectCriteria{.fileName = true, .fileSize = true, .content = true}));
    // The summary is laid out as a settings heading, the wildcards, a blank line, a "Detect by"
    // heading and one line per criterion. Other tests index into this layout.
    EXPECT_EQ(Texts(st), (std::vector<std::string>{
                             "**[Search Settings]", "Wildcards: " + std::string(kBuiltinGroupWildcards), "",
                             "**[Detect by]", "File Name: ON", "File Size: ON", "Creation Date: OFF",
                             "Modification Date: OFF", "Content: ON"}));
    // The user mode, unset on first use, also starts with name, size and content on.
    ModeState user = ChooseMode(settings, SearchMode::UserSettings);
    EXPECT_EQ(user.criteria, (DetectCriteria{.fileName = true, .fileSize = true, .content = true}));
}

TEST(DupSettings, ModesSwitchCriteriaAndStoreTheChoice) {
    platform::MemoryRegistry reg;
    Settings settings(reg);
    // Choosing a mode also stores it, which ReadSearchMode shows afterwards. MP3 mode compares
    // only artist and title, and its summary opens directly with "Detect by".
    ModeState mp3 = ChooseMode(settings, SearchMode::MP3Files);
    EXPECT_EQ(mp3.SearchMask, "*.mp3");
    EXPECT_EQ(mp3.criteria, (DetectCriteria{.id3Artist = true, .id3Title = true}));
    EXPECT_EQ(Texts(mp3)[0], "**[Detect by]");
    EXPECT_EQ(Texts(mp3)[1], "Artist: ON");
    EXPECT_EQ(ReadSearchMode(settings), SearchMode::MP3Files);

    DupSettingsValues v;
    v.cb_EditDate = true;
    v.edtMask = "*.doc;*.xls";
    // Only modification date is set in v, and other fields keep their defaults. The user mode
    // takes these stored values instead of the first-use criteria.
    ASSERT_TRUE(WriteDupSettings(settings, v));
    ModeState user = ChooseMode(settings, SearchMode::UserSettings);
    EXPECT_FALSE(user.criteria.anyId3());
    EXPECT_TRUE(user.criteria.modificationDate);
    EXPECT_EQ(user.SearchMask, "*.doc;*.xls");  // one wildcard, ";" included
    EXPECT_EQ(Texts(user)[1], "Wildcard: *.doc;*.xls");
    EXPECT_EQ(Texts(user)[7], "Modifitation Date: ON");
    EXPECT_EQ(ReadSearchMode(settings), SearchMode::UserSettings);
    // Because the user mask is one pattern, ";" is a literal character, so "a.doc" does not match.
    EXPECT_FALSE(DupMask(user.SearchMask).matches("a.doc"));
}

TEST(DupSettings, LanguageTextsReplaceTheDefaults) {
    DupSettingsValues v;
    // The text lookup replaces only the Dupes/txtON string and returns the given default for every
    // other key.
    auto text = [](std::string_view section, std::string_view key, std::string_view def) -> std::string {
        if (section == "Dupes" && key == "txtON") return "AN";
        return std::string(def);
    };
    ModeState st = BuildModeState(v, SearchMode::FileGroups, text);
    // Index 4 is the "File Name" line, so the replaced word shows there.
    EXPECT_EQ(st.SettingsSummary[4].text, "File Name: AN");
}

TEST(DupMatch, Wildcards) {
    struct Case {
        const char* mask;
        const char* text;
        bool match;
    };
    // The table covers * and ?, bracket ranges with "!" negation, ASCII-only case folding, a "*"
    // that also crosses "/", an unclosed "[" taken literally and "*" matching an empty name.
    // Letters outside A-Z match only in their own case.
    const Case cases[] = {
        {"*.*", "a.txt", true},          {"*.*", "noext", false},       {"*.TXT", "readme.txt", true},
        {"a?c", "abc", true},            {"a?c", "ac", false},          {"[a-c]x", "Bx", true},
        {"[!a-c]x", "bx", false},        {"[!a-c]x", "dx", true},       {"/tmp/x/*", "/tmp/x/y/z", true},
        {"/tmp/x/*", "/tmp/x", false},   {"*", "", true},               {"[ab", "[ab", true},
        {"*a*b*c", "xaybzc", true}, {"*a*b*c", "xaybz", false},
        // A-Z only, as names are compared: other letters match only in their own case.
        {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", false}, {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
        {"\xD0\x94*", "\xD0\xB4\xD0\xBE\xD0\xBC", false}, {"*.\xD0\x94\xD0\x9E\xD0\x9A", "a.\xD0\xB4\xD0\xBE\xD0\xBA", false},
        {"[\xC3\x80-\xC3\x9E]x", "\xC3\xA9x", false}, {"[\xC3\xA0-\xC3\xBE]x", "\xC3\xA9x", true},
        {"R?SUM?.TXT", "r\xC3\xA9sum\xC3\xA9.txt", true},
    };
    for (const auto& c : cases) EXPECT_EQ(DupMask(c.mask).matches(c.text), c.match) << c.mask << " " << c.text;
}

// The mask takes exactly the names the name comparison treats as one.
TEST(DupMatch, MaskAndNameComparisonFoldTheSameLetters) {
    const std::pair<const char*, const char*> names[] = {
        {"README.TXT", "readme.txt"},
        {"\xC3\x89T\xC3\x89.txt", "\xC3\xA9t\xC3\xA9.txt"},                 // ÉTÉ / été
        {"\xD0\x94\xD0\x9E\xD0\x9C.doc", "\xD0\xB4\xD0\xBE\xD0\xBC.doc"},  // ДОМ / дом
        {"\xCE\xA3.txt", "\xCF\x83.txt"},                                   // Σ / σ
    };
    // For each pair, the mask result must equal EqualNoCaseAscii, so a mask and a name comparison
    // never disagree on which letters are the same.
    for (const auto& [a, b] : names) EXPECT_EQ(DupMask(a).matches(b), EqualNoCaseAscii(a, b)) << a << " " << b;
}

// A fixed environment rooted at a temp home. It answers only XDG_DOCUMENTS_DIR and derives every
// other folder from the home path.
class HomeEnvironment final : public platform::Environment {
public:
    HomeEnvironment(std::filesystem::path home, std::optional<std::string> docsVariable)
        : home_(std::move(home)), docs_(std::move(docsVariable)) {}
    std::optional<std::string> variable(std::string_view name) const override {
        return name == "XDG_DOCUMENTS_DIR" ? docs_ : std::nullopt;
    }
    std::filesystem::path homeFolder() const override { return home_; }
    std::filesystem::path dataHome() const override { return home_ / ".local/share"; }
    std::filesystem::path configHome() const override { return home_ / ".config"; }
    std::filesystem::path programFolder() const override { return home_ / "program"; }
    std::filesystem::path executablePath() const override { return home_ / "program/tidyrex"; }

private:
    std::filesystem::path home_;
    std::optional<std::string> docs_;
};

// The documents folder of a localised desktop comes from user-dirs.dirs; the home
// folder as a whole is never the default.
TEST(DupSettings, DocumentsFolderFollowsTheUserDirs) {
    struct Case {
        const char* what;
        std::optional<std::string> userDirs;  // nullopt: no file
        std::optional<std::string> variable;
        std::string expected;                 // below the home folder, or absolute
    };
    // The cases show the following. user-dirs.dirs wins over the variable, and its last line wins.
    // "$HOME/" and relative paths are ignored. Escaped quotes are unescaped. Otherwise the result
    // falls back to home/Documents even when that folder does not exist.
    const std::vector<Case> cases = {
        {"a German desktop", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", std::nullopt, "Dokumente"},
        {"an absolute path", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\r\n", std::nullopt, "/srv/papers"},
        {"escaped quotes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", std::nullopt, "My \"Docs\""},
        {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n", std::nullopt, "New"},
        {"a comment names nothing", "# XDG_DOCUMENTS_DIR=\"$HOME/Not\"\n", std::nullopt, "Documents"},
        {"switched off: $HOME/", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt, "Documents"},
        {"a relative path is not valid", "XDG_DOCUMENTS_DIR=\"Docs\"\n", std::nullopt, "Documents"},
        {"the file before the variable", "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n", "/elsewhere", "Documenti"},
        {"the variable without a file", std::nullopt, "/var/docs", "/var/docs"},
        {"the variable naming the home folder", std::nullopt, "", "Documents"},
        {"nothing set, no Documents folder", std::nullopt, std::nullopt, "Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir home;
        if (c.userDirs) test::WriteFile(home / ".config/user-dirs.dirs", *c.userDirs);
        std::optional<std::string> variable = c.variable;
        // An empty variable in the table stands for the home folder with a trailing slash. It is
        // built here because the temp path is only known at run time.
        if (variable && variable->empty()) *variable = home.path().string() + "/";
        HomeEnvironment env(home.path(), variable);
        std::filesystem::path want = c.expected.front() == '/' ? std::filesystem::path(c.expected) : home / c.expected;
        EXPECT_EQ(DocumentsFolder(env), want);
        // Checked for every case: no configuration may make the whole home folder the documents
        // folder.
        EXPECT_NE(DocumentsFolder(env), home.path());
    }
}

TEST(DupMatch, WildcardListKeepsOnlyTerminatedEntries) {
    // Only entries followed by ";" are kept. The empty entry between ";;" stays as "", and the
    // unterminated "*.txt" is dropped, so a lone entry without ";" gives an empty list.
    EXPECT_EQ(ParseWildcardList("*.doc;;*.xls;*.txt"), (std::vector<std::string>{"*.doc", "", "*.xls"}));
    EXPECT_TRUE(ParseWildcardList("*.txt").empty());
}

TEST(DupMatch, ExclusionOfAFolderCoversItsContentNotItself) {
    ExclusionSet ex({"/data/Temp/*", "*.bak"});
    EXPECT_TRUE(ex.excludedPath("/data/Temp/a.txt"));
    EXPECT_TRUE(ex.excludedPath("/data/Temp/sub"));
    EXPECT_FALSE(ex.excludedPath("/data/Temp"));
    EXPECT_TRUE(ex.excludedPath("/x/old.BAK"));
    EXPECT_FALSE(ex.excludedPath("/x/old.txt"));
}

TEST(FileGroups, SectionsInOrderAndTheLastOfARepeatedNameWins) {
    // Sections come back in file order with CRLF line ends handled. A section without keys gets "
    // " for both name and wildcards.
    auto groups = ParseFileGroups(
        "[office]\r\nGroupName=MS Office\r\nWildcards=*.doc;*.xls;\r\n[text]\r\nGroupName=Text Files\r\n"
        "Wildcards=*.txt;\r\n[again]\r\nGroupName=Text Files\r\nWildcards=*.md;\r\n[bare]\r\n");
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].name, "MS Office");
    EXPECT_EQ(groups[3].name, " ");
    EXPECT_EQ(groups[3].wildcards, " ");
    platform::MemoryRegistry reg;
    Settings settings(reg);
    // Two sections are named "Text Files", and the later one, "again", is chosen. The choice
    // stores its wildcards and the given index, which ReadDupSettings and BuildModeState then
    // return.
    auto chosen = ChooseGroup(settings, groups, "Text Files", 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, "again");
    DupSettingsValues v = ReadDupSettings(settings);
    EXPECT_EQ(v.GWildcards, "*.md;");
    EXPECT_EQ(v.GroupIndex, 1);
    EXPECT_EQ(BuildModeState(v, SearchMode::FileGroups).SearchMask, "*.md;");
}

TEST(FileGroups, TheShippedFileHasTheTwoGroups) {
    auto groups = LoadFileGroups(std::filesystem::path(TIDYREX_TEST_DATA_DIR) / "config/fgroups.ini");
    // The shipped file must hold at least two groups, the first under the expected name, and must
    // contain the text group.
    ASSERT_GE(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "MS Office");
    EXPECT_TRUE(FindGroup(groups, "Text Files"));
}

}  // namespace
}  // namespace tidyrex::duplicates
