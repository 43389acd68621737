// The shipped english.lng is the translators' template: it must hold every text
// the program looks up, with every "%s" of the default.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/localisation/language_file.h"
#include "core/localisation/language_folder.h"
#include "core/localisation/localisation.h"
#include "core/text/encoding.h"
#include "core/text/ini_file.h"
#include "language_catalogue.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;

fs::path ShippedLanguageFolder() { return fs::path(TIDYREX_TEST_DATA_DIR) / "Language"; }

std::size_t Placeholders(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = text.find("%s"); pos != std::string_view::npos; pos = text.find("%s", pos + 2)) ++count;
    return count;
}

const test::CatalogueEntry* FindEntry(std::string_view section, std::string_view key) {
    for (const test::CatalogueEntry& e : test::kLanguageCatalogue)
        if (e.section == section && e.key == key) return &e;
    return nullptr;
}

TEST(ShippedLanguage, EnglishHoldsEveryCatalogueKey) {
    const LanguageFile english(ShippedLanguageFolder() / "english.lng");
    ASSERT_TRUE(english.Ini().SectionExists("Main")) << "english.lng not found or empty";
    for (const test::CatalogueEntry& e : test::kLanguageCatalogue) {
        SCOPED_TRACE(std::string(e.section) + "/" + std::string(e.key));
        std::optional<std::string> value = english.Ini().Value(e.section, e.key);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(Placeholders(*value), Placeholders(e.defaultText));
    }
}

TEST(ShippedLanguage, EnglishHoldsNothingOutsideTheCatalogue) {
    const IniFile english = IniFile::Load(ShippedLanguageFolder() / "english.lng");
    std::set<std::pair<std::string, std::string>> seen;
    for (const std::string& section : english.Sections()) {
        for (const std::string& key : english.Keys(section)) {
            SCOPED_TRACE(section + "/" + key);
            EXPECT_NE(FindEntry(section, key), nullptr) << "not a key the program uses (misspelt?)";
            seen.emplace(section, key);
        }
    }
    EXPECT_EQ(seen.size(), std::size(test::kLanguageCatalogue));
}

TEST(ShippedLanguage, EnglishIsReadAsItsAuthorsMeantIt) {
    const LanguageFile english(ShippedLanguageFolder() / "english.lng");
    // The template is UTF-8 and tells translators to keep it so: a copy saved in an 8-bit code
    // page other than Windows-1252 (Cyrillic, Greek...) would read as the wrong letters.
    const std::string bytes = test::ReadFile(ShippedLanguageFolder() / "english.lng");
    EXPECT_TRUE(IsValidUtf8(bytes));
    EXPECT_NE(bytes.find("save the\r\n; file as UTF-8"), std::string::npos);
    EXPECT_EQ(english.Text("Main", "UpdateRecycleBin", ""),
              "Do you want to add \xe2\x80\x9c" "Disk cleanup\xe2\x80\x9d option to %s Recycle Bin context menu?");
    EXPECT_EQ(english.Text("Find", "PressResults", ""), "Press \"Results\" button to view founded items");
    // Its comment lines are the information text shown in the Options dialog.
    EXPECT_EQ(english.InfoText().rfind("\r Pelmora Tidyrex 2009 - English\r", 0), 0u) << english.InfoText();
    EXPECT_EQ(LanguageInfo(ShippedLanguageFolder(), "english.lng"), english.InfoText());
}

TEST(ShippedLanguage, DefaultsUsedInCodeMatchTheCatalogue) {
    const test::CatalogueEntry* caption = FindEntry(kNoLanguageFilesCaptionSection, kNoLanguageFilesCaptionKey);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->defaultText, kNoLanguageFilesCaptionDefault);
    const test::CatalogueEntry* help = FindEntry("Links", "Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->defaultText, DefaultLink(kLinkHelp));
}

TEST(ShippedLanguage, LinksHoldEveryKeyForEnglish) {
    EXPECT_EQ(LanguageFiles(ShippedLanguageFolder()), std::vector<std::string>{"english.lng"});
    const Localisation english(ShippedLanguageFolder(), "english.lng");
    for (std::string_view key : {kLinkHelp, kLinkHomeURL, kLinkSupport, kLinkFAQ, kLinkForum, kLinkUpdate, kLinkDownload}) {
        SCOPED_TRACE(key);
        std::optional<std::string> value = english.Links().Value("english.lng", key);
        ASSERT_TRUE(value.has_value());
        // The code's defaults are the shipped English addresses.
        EXPECT_EQ(*value, DefaultLink(key));
    }
}

}  // namespace
}  // namespace tidyrex
