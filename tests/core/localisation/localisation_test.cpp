/*
 * Tests Localisation, which picks a language file from the "Language" setting in Options or takes
 * english.lng when no setting is stored. It looks up texts with caller defaults and reads links
 * from the links.ini section named after that file. The fixture builds a Language folder with two
 * languages and links.ini, and stores Options in an in-memory MemoryRegistry, so every test starts
 * with no stored setting. Free tests cover the FAQ/forum rule, LinkWithReferrer and DefaultLink.
 */
#include "core/localisation/localisation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/localisation/language_file.h"
#include "core/localisation/language_folder.h"
#include "core/settings/options.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;

// A program folder with a Language folder holding two languages and links.ini.
class LocalisationTest : public ::testing::Test {
protected:
    // The "[English.LNG]" section name differs in case from the file name and german.lng uses
    // "[MAIN]", so the lookups below prove that section names are matched without regard to case.
    void SetUp() override {
        test::WriteFile(language() / "english.lng",
                        ";English texts\r\n[Main]\r\nTX=Disk cleanup (file)\r\nEmpty=\r\n[Messages]\r\n2=Note two\r\n");
        test::WriteFile(language() / "german.lng", "[MAIN]\r\nTX=Datentr\xe4gerbereinigung\r\n");
        test::WriteFile(language() / "links.ini",
                        "[English.LNG]\r\nHomeURL=https://en.test/\r\nHelp=manual.html\r\n"
                        "[german.lng]\r\nHomeURL=https://de.test/\r\n");
    }
    fs::path language() const { return dir / "Language"; }

    test::TempDir dir;
    platform::MemoryRegistry registry;
    // Options writes to the in-memory registry and to a data folder under the temporary directory,
    // so nothing persists between tests.
    Options options{registry, dir / "data"};
};

TEST_F(LocalisationTest, WithoutSettingEnglishIsApplied) {
    ASSERT_FALSE(options.Language().has_value());
    Localisation loc = OpenCurrentLanguage(language(), options);
    EXPECT_EQ(loc.LanguageName(), "english.lng");
    EXPECT_EQ(loc.Text("Main", "TX", "Disk cleanup"), "Disk cleanup (file)");
    // A key that is present but empty returns "" rather than the default, and the section and key
    // are found despite their lowercase spelling.
    EXPECT_EQ(loc.Text("main", "empty", "default"), "");             // present but empty
    EXPECT_EQ(loc.Text("Main", "Missing", "default"), "default");
    EXPECT_EQ(loc.Text("Messages", "2", ""), "Note two");
    EXPECT_EQ(loc.Text("Messages", "7", ""), "");                    // a missing note is empty
    // links.ini section named by the file, matched without regard to case.
    EXPECT_EQ(loc.LinkText(kLinkHomeURL, "https://default/"), "https://en.test/");
    // The English section has no Support key, so the caller's default is used, and without a
    // default argument the value comes from DefaultLink.
    EXPECT_EQ(loc.LinkText(kLinkSupport, "https://default/support"), "https://default/support");
    EXPECT_EQ(loc.LinkText(kLinkSupport), DefaultLink(kLinkSupport));
    // The path is built from the program folder, "Help" and the Help value from links.ini.
    EXPECT_EQ(loc.HelpFile(dir.path()), dir / "Help" / "manual.html");

    // The Options list offers both files and selects the first one listed.
    LanguageListState list = LanguageListFor(language(), options);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.selected, 0u);
    EXPECT_FALSE(list.mustClose);
}

TEST_F(LocalisationTest, StoredSettingChoosesTheFile) {
    // A stored setting overrides the english.lng fallback.
    ASSERT_TRUE(options.setString("Language", "german.lng"));
    Localisation loc = OpenCurrentLanguage(language(), options);
    EXPECT_EQ(loc.LanguageName(), "german.lng");
    EXPECT_EQ(loc.Text("Main", "TX", "Disk cleanup"), "Datentr\xc3\xa4gerbereinigung");  // Windows-1252 file
    EXPECT_EQ(loc.LinkText(kLinkHomeURL, "x"), "https://de.test/");
    // With no Help key in the German section, the built-in default is returned.
    EXPECT_EQ(loc.LinkText(kLinkHelp), "index.html");  // german section has no Help
}

TEST_F(LocalisationTest, SettingNamingAMissingFileGivesDefaultsSilently) {
    ASSERT_TRUE(options.setString("Language", "russian.lng"));
    // The check looks only at the folder contents, so a setting that names a missing file still
    // passes.
    LanguageFolderCheck check = CheckLanguageFolder(language());
    EXPECT_FALSE(check.folderMissing);
    EXPECT_FALSE(check.mustExit);

    Localisation loc = OpenCurrentLanguage(language(), options);
    // The name is reported as stored even though no file was read, and every text and link falls
    // back to its default.
    EXPECT_EQ(loc.LanguageName(), "russian.lng");
    EXPECT_EQ(loc.Text("Main", "TX", "Disk cleanup"), "Disk cleanup");
    EXPECT_EQ(loc.LinkText(kLinkHomeURL, "https://default/"), "https://default/");
    // The FAQ/forum choice depends only on the name, so it holds without the file.
    EXPECT_TRUE(loc.ShowsFaqAndForum());

    LanguageListState list = LanguageListFor(language(), options);
    // Nothing in the list matches the stored name, and the list stays open because a setting
    // exists.
    EXPECT_FALSE(list.selected.has_value());
    EXPECT_FALSE(list.mustClose);
    EXPECT_EQ(list.info, "");
}

TEST_F(LocalisationTest, SettingIsAFileNameNotAPath) {
    // A real language file one level above the Language folder, which none of the values below may
    // reach.
    test::WriteFile(dir / "elsewhere.lng", "[Main]\nTX=outside\n");
    for (const char* value : {"../elsewhere.lng", "..\\elsewhere.lng", "/etc/passwd", ".", ""}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(options.setString("Language", value));
        Localisation loc = OpenCurrentLanguage(language(), options);
        EXPECT_EQ(loc.LanguageName(), value);
        EXPECT_EQ(loc.Text("Main", "TX", "default"), "default");
    }
}

TEST_F(LocalisationTest, DialogFilesHaveNoEnglishFallback) {
    // Unlike OpenCurrentLanguage, this does not fall back to english.lng when no setting is
    // stored.
    LanguageFile file = OpenLanguageFromSetting(language(), options);
    EXPECT_EQ(file.Text("Main", "TX", "Disk cleanup"), "Disk cleanup");  // not the file's text
    ASSERT_TRUE(options.setString("Language", "english.lng"));
    EXPECT_EQ(OpenLanguageFromSetting(language(), options).Text("Main", "TX", "x"), "Disk cleanup (file)");
}

TEST_F(LocalisationTest, MissingFilesGiveEveryDefault) {
    fs::remove(language() / "links.ini");
    fs::remove(language() / "english.lng");
    Localisation loc = OpenCurrentLanguage(language(), options);
    EXPECT_EQ(loc.Text("Main", "TX", "Disk cleanup"), "Disk cleanup");
    EXPECT_EQ(loc.LinkText(kLinkForum), DefaultLink(kLinkForum));

    // A default-constructed Localisation has no name and gives only defaults.
    Localisation none;
    EXPECT_EQ(none.LanguageName(), "");
    EXPECT_EQ(none.Text("Main", "Stop", "Stop"), "Stop");
    EXPECT_EQ(none.LinkText(kLinkHelp), "index.html");
}

TEST(Localisation, FaqAndForumOnlyWithRussian) {
    for (const char* name : {"russian.lng", "RUSSIAN.LNG", "Russian.lng"})
        EXPECT_TRUE(Localisation(LanguageFile::FromBytes(name, ""), IniFile()).ShowsFaqAndForum()) << name;
    for (const char* name : {"english.lng", "russian.lng.bak", "", "belarusian.lng"})
        EXPECT_FALSE(Localisation(LanguageFile::FromBytes(name, ""), IniFile()).ShowsFaqAndForum()) << name;
}

TEST(Localisation, ReferrerIsAddedOnce) {
    struct Case {
        const char* address;
        const char* expected;
    };
    // "?referer1=tx333" is appended when the address has no '?', and "&referer1=tx333" is appended
    // when it does, even after a trailing '?' or when the '?' is in the fragment.
    const std::vector<Case> cases = {
        {"https://www.pelmora.example/support/", "https://www.pelmora.example/support/?referer1=tx333"},
        {"https://x.example/page?lang=en", "https://x.example/page?lang=en&referer1=tx333"},
        {"https://x.example/page?", "https://x.example/page?&referer1=tx333"},
        {"https://x.example/a?b#c?d", "https://x.example/a?b#c?d&referer1=tx333"},
        {"", "?referer1=tx333"},
    };
    for (const Case& c : cases) EXPECT_EQ(LinkWithReferrer(c.address), c.expected) << c.address;
}

TEST(Localisation, DefaultLinks) {
    // Every known link key has a non-empty default, key lookup ignores case, and an unknown key
    // gives "".
    for (std::string_view key : {kLinkHelp, kLinkHomeURL, kLinkSupport, kLinkFAQ, kLinkForum, kLinkUpdate, kLinkDownload})
        EXPECT_FALSE(DefaultLink(key).empty()) << key;
    EXPECT_EQ(DefaultLink("homeurl"), DefaultLink(kLinkHomeURL));
    EXPECT_EQ(DefaultLink("Unknown"), "");
    // The update check appends the version file's name to the folder address.
    EXPECT_EQ(DefaultLink(kLinkUpdate).back(), '/');
}

}  // namespace
}  // namespace tidyrex
