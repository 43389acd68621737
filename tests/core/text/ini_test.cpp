/*
 * Checks IniFile, which parses INI text into sections and keys and answers lookups. Parse reads
 * text, and Load reads a file and gives an empty result when it cannot. Value and ValueExists look
 * up one key, and ReadString falls back to a default. Sections, Keys and SectionValues enumerate
 * the contents, and InfoText gathers the comment lines. Names are trimmed and matched without
 * regard to case, the first of any repeated section or key counts, and values are cut to 2047
 * characters. Lines that are not valid UTF-8 are read as Windows-1252.
 */
#include "core/text/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tidyrex {
namespace {

// Lookups in one file that mixes the cases the profile functions treat specially.
TEST(IniFile, LookupRules) {
    // The text mixes CR LF and LF line ends, and [MAIN] repeats [Main] further down, so the same
    // text tests first-wins for both keys and sections.
    const IniFile ini = IniFile::Parse(
        "top=above any section\r\n"
        "[Main]\r\n"
        "Caption=Disk cleanup\r\n"
        "Empty=\r\n"
        "Blanks=   \t\r\n"
        "  Padded  =  some text  \r\n"
        "Double=\"quoted text\"\r\n"
        "Single='quoted text'\r\n"
        "Mixed=\"not closed'\r\n"
        "Lone=\"\r\n"
        "PairOnly=\"\"\r\n"
        "Inner=say \"hi\" now\r\n"
        "QuotedBlanks=\"  kept  \"\r\n"
        "Equals=a=b\r\n"
        "NoEquals\r\n"
        "Repeat=first\r\n"
        "repeat=second\r\n"
        "; Comment=not a key\r\n"
        "   ;Indented=not a key either\r\n"
        "LoneCR=a\rb\r\n"
        "[ Second ]\n"
        "Lf=line ends with LF only\n"
        "[MAIN]\n"
        "Later=in a repeated section\n"
        "Caption=overridden?\n");

    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    // nullopt means the key must count as absent. A value loses its outer blanks, and a pair of
    // matching double or single quotes is removed while the blanks inside it are kept.
    const std::vector<Case> cases = {
        {"Main", "Caption", "Disk cleanup"},
        {"main", "CAPTION", "Disk cleanup"},
        {"MAIN", "caption", "Disk cleanup"},
        {"Main", "Empty", ""},                 // present but empty: not missing
        {"Main", "Blanks", ""},
        {"Main", "Missing", std::nullopt},
        {"Nowhere", "Caption", std::nullopt},
        {"Main", "Padded", "some text"},
        {" Main ", " Padded ", "some text"},   // names are trimmed at lookup too
        {"Main", "Double", "quoted text"},
        {"Main", "Single", "quoted text"},
        {"Main", "Mixed", "\"not closed'"},
        {"Main", "Lone", "\""},
        {"Main", "PairOnly", ""},
        {"Main", "Inner", "say \"hi\" now"},
        {"Main", "QuotedBlanks", "  kept  "},
        {"Main", "Equals", "a=b"},
        {"Main", "NoEquals", std::nullopt},    // a line without "=" is no key
        {"Main", "Repeat", "first"},           // first occurrence wins
        {"Main", "; Comment", std::nullopt},
        {"Main", ";Indented", std::nullopt},
        {"Main", "LoneCR", "a\rb"},            // only CR LF and LF end a line
        {"Second", "Lf", "line ends with LF only"},
        {"Main", "Later", std::nullopt},       // a repeated section is not looked at
        {"", "top", "above any section"},
    };
    // ValueExists must agree with Value in every case, including empty values, which exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.Value(c.section, c.key), c.expected);
        EXPECT_EQ(ini.ValueExists(c.section, c.key), c.expected.has_value());
    }
    // ReadString gives the default only for a missing key or section, not for an empty value.
    EXPECT_EQ(ini.ReadString("Main", "Empty", "default"), "");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "default"), "default");
    EXPECT_EQ(ini.ReadString("Nowhere", "Caption", "default"), "default");
}

TEST(IniFile, Enumeration) {
    const IniFile ini = IniFile::Parse(
        "; header\r\n"
        "[Links]\r\nb=2\r\nA=1\r\na=again\r\n"
        "[Other]\r\n"
        "[links]\r\nc=3\r\n"
        "[Empty Section]\r\n");
    // [links] repeats [Links] and is not listed again. [Other] and [Empty Section] are listed even
    // though they hold no keys.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Links", "Other", "Empty Section"}));
    EXPECT_TRUE(ini.SectionExists("LINKS"));
    EXPECT_TRUE(ini.SectionExists("empty section"));
    EXPECT_FALSE(ini.SectionExists("c"));
    // Keys keeps file order and drops a, which repeats A without regard to case. c, from the
    // repeated [links] section, is never seen.
    EXPECT_EQ(ini.Keys("links"), (std::vector<std::string>{"b", "A"}));
    EXPECT_TRUE(ini.Keys("Other").empty());
    EXPECT_TRUE(ini.Keys("Missing").empty());
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.SectionValues("Links"), (Pairs{{"b", "2"}, {"A", "1"}}));

    // Keys above the first header form a nameless section, listed only when it has keys.
    EXPECT_EQ(IniFile::Parse("k=v\n[S]\n").Sections(), (std::vector<std::string>{"", "S"}));
}

// The limit counts characters: 3000 x's keep 2047, and 3000 two-byte characters keep 2047
// characters, that is 4094 bytes. A value of exactly 2047 is left whole.
TEST(IniFile, ValuesAreCutTo2047Characters) {
    const std::string ascii(3000, 'x');
    std::string umlauts;
    for (int i = 0; i < 3000; ++i) umlauts += "\xc3\xa9";  // é in UTF-8, two bytes each
    const IniFile ini = IniFile::Parse("[S]\nLong=" + ascii + "\nQuoted=\"" + ascii + "\"\nWide=" + umlauts +
                                       "\nExact=" + std::string(2047, 'y') + "\n");
    EXPECT_EQ(ini.Value("S", "Long"), std::string(2047, 'x'));
    // Even inside quotes the result is 2047 x's, with no quote left in it.
    EXPECT_EQ(ini.Value("S", "Quoted"), std::string(2047, 'x'));
    // Characters, not bytes: no UTF-8 sequence is split.
    EXPECT_EQ(ini.Value("S", "Wide"), umlauts.substr(0, 2 * 2047));
    EXPECT_EQ(ini.Value("S", "Exact"), std::string(2047, 'y'));
}

// InfoText joins each line that has a semicolon in its first column, putting a CR in front and
// removing the semicolon, and keeps at most 254 characters of it. Each empty line in a run right
// after a comment adds a bare CR.
TEST(IniFile, InformationTextFromCommentLines) {
    const std::string long300(300, 'n');
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"two comment lines", ";Translated by A. Translator\r\n;Version 1.2\r\n[Main]\r\nTX=x\r\n",
         "\rTranslated by A. Translator\rVersion 1.2"},
        {"comments between sections count too", "[A]\r\n;one\r\nk=v\r\n;two\r\n", "\rone\rtwo"},
        {"empty line after a comment adds a CR", ";a\r\n\r\n;b\r\n", "\ra\r\rb"},
        {"several empty lines after a comment", ";a\r\n\r\n\r\n[S]\r\n\r\n", "\ra\r\r"},
        {"empty lines before any comment add nothing", "\r\n\r\n;a\r\n", "\ra"},
        {"empty line after a key line adds nothing", ";a\r\nk=v\r\n\r\n", "\ra"},
        {"blanks are not an empty line", ";a\r\n  \r\n", "\ra"},
        {"only the very first column counts", " ;indented\r\n;real\r\n", "\rreal"},
        {"a lone semicolon", ";\r\n", "\r"},
        {"LF line ends", ";a\n\n;b\n", "\ra\r\rb"},
        {"long line keeps 254 characters after the semicolon", ";" + long300 + "\r\n", "\r" + std::string(254, 'n')},
        {"255-character line is whole", ";" + std::string(254, 'm') + "\r\n", "\r" + std::string(254, 'm')},
        {"no comments", "[S]\r\nk=v\r\n", ""},
    };
    // SCOPED_TRACE tags failures with the case name, as all cases share one EXPECT.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniFile::Parse(c.file).InfoText(), c.expected);
    }
}

// Bytes that are not valid UTF-8 in the comment, the section name and the value come back as their
// Windows-1252 characters in UTF-8, so the lookup uses the UTF-8 name.
TEST(IniFile, Windows1252TextIsDecoded) {
    // Lines that are not valid UTF-8 are read as Windows-1252.
    const IniFile ini = IniFile::Parse(";\xdc" "bersetzung\r\n[\xdc" "ber]\r\nCaption=Gr\xfc\xdf" "e \x93quoted\x94\r\n");
    EXPECT_EQ(ini.Value("\xc3\x9c" "ber", "Caption"), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x9cquoted\xe2\x80\x9d");
    // Section names are matched without regard to case beyond ASCII as well.
    EXPECT_EQ(ini.Value("\xc3\xbc" "ber", "caption"), ini.Value("\xc3\x9c" "ber", "Caption"));
    EXPECT_EQ(ini.InfoText(), "\r\xc3\x9c" "bersetzung");

    // One Windows-1252 line leaves the UTF-8 lines of the file as they are.
    const IniFile mixed = IniFile::Parse("[Main]\r\nA=M\xc3\xbcll\r\nB=M\xfcll\r\nC=\xe2\x82\xac\r\n");
    EXPECT_EQ(mixed.Value("Main", "A"), "M\xc3\xbcll");
    // B's Windows-1252 spelling comes back equal to A's UTF-8 spelling, while the bytes of A and C
    // are left untouched.
    EXPECT_EQ(mixed.Value("Main", "B"), "M\xc3\xbcll");
    EXPECT_EQ(mixed.Value("Main", "C"), "\xe2\x82\xac");

    // Cyrillic names in UTF-8 fold too.
    const IniFile ru = IniFile::Parse("[\xd0\x9c\xd0\x95\xd0\x9d\xd0\xae]\nk=v\n");  // МЕНЮ
    // The section is in capitals in the file and looked up in small letters, and the key K matches
    // k.
    EXPECT_EQ(ru.Value("\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x8e", "K"), "v");                  // меню
}

// Load reads the file from disk and parses it in the same way as Parse.
TEST(IniFile, LoadFromFile) {
    test::TempDir dir;
    test::WriteFile(dir / "lang.lng", ";info\r\n[Main]\r\nTX=Disk cleanup\r\n");
    const IniFile ini = IniFile::Load(dir / "lang.lng");
    EXPECT_EQ(ini.Value("Main", "TX"), "Disk cleanup");
    EXPECT_EQ(ini.InfoText(), "\rinfo");

    // A path that does not exist and a path naming a folder both give an empty IniFile: no
    // sections, the default for every read, and an empty InfoText.
    for (const auto& missing : {dir / "missing.lng", dir.path()}) {
        SCOPED_TRACE(missing.string());
        const IniFile none = IniFile::Load(missing);
        EXPECT_TRUE(none.Sections().empty());
        EXPECT_EQ(none.ReadString("Main", "TX", "default"), "default");
        EXPECT_EQ(none.InfoText(), "");
    }
}

TEST(IniFile, UnreadableFileGivesDefaults) {
    // Root reads files whose permissions are all cleared, so the open would not fail and the test
    // would prove nothing.
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    test::TempDir dir;
    test::WriteFile(dir / "locked.lng", "[Main]\nTX=x\n");
    // The file still exists but has no permissions, so opening it fails for this user.
    std::filesystem::permissions(dir / "locked.lng", std::filesystem::perms::none);
    EXPECT_EQ(IniFile::Load(dir / "locked.lng").ReadString("Main", "TX", "default"), "default");
}

}  // namespace
}  // namespace tidyrex
