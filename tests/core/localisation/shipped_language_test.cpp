// The shipped english.lng is the translators' template: it must hold every text
// the program looks up, with every "%s" of the default; german.lng follows it key by key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// "%s", "%d" and "%%" in the order they appear: a translation must keep each one where
// the caller fills it, and may not add one the caller does not fill.
std::vector<std::string> PlaceholderSequence(std::string_view text) {
    std::vector<std::string> seq;
    for (std::size_t pos = text.find('%'); pos != std::string_view::npos && pos + 1 < text.size();
         pos = text.find('%', pos + 2)) {
        const char c = text[pos + 1];
        if (c == 's' || c == 'd' || c == '%') seq.emplace_back(text.substr(pos, 2));
    }
    return seq;
}

TEST(ShippedLanguage, GermanHoldsEveryEnglishKeyWithItsPlaceholders) {
    const IniFile english = IniFile::Load(ShippedLanguageFolder() / "english.lng");
    const IniFile german = IniFile::Load(ShippedLanguageFolder() / "german.lng");
    ASSERT_TRUE(german.SectionExists("Main")) << "german.lng not found or empty";
    for (const std::string& section : english.Sections()) {
        for (const std::string& key : english.Keys(section)) {
            SCOPED_TRACE(section + "/" + key);
            const std::optional<std::string> en = english.Value(section, key);
            const std::optional<std::string> de = german.Value(section, key);
            ASSERT_TRUE(de.has_value()) << "missing in german.lng";
            EXPECT_EQ(PlaceholderSequence(*de), PlaceholderSequence(*en)) << *de;
            // Only the notes may be empty, and only where English leaves them empty.
            EXPECT_EQ(de->empty(), en->empty());
        }
    }
    for (const std::string& section : german.Sections()) {
        for (const std::string& key : german.Keys(section)) {
            SCOPED_TRACE(section + "/" + key);
            EXPECT_TRUE(english.Value(section, key).has_value()) << "not in english.lng (misspelt?)";
        }
    }
}

TEST(ShippedLanguage, GermanIsUtf8WithItsOwnInformation) {
    const std::string bytes = test::ReadFile(ShippedLanguageFolder() / "german.lng");
    EXPECT_TRUE(IsValidUtf8(bytes));
    const LanguageFile german(ShippedLanguageFolder() / "german.lng");
    // Umlauts and ß come through as written, not as Windows-1252 pairs.
    EXPECT_EQ(german.Text("Main", "Close", ""), "Schlie\xc3\x9f" "en");
    EXPECT_EQ(german.Text("Options", "Recycle", ""), "In den Papierkorb verschieben");
    EXPECT_EQ(LanguageInfo(ShippedLanguageFolder(), "german.lng").rfind("\r Pelmora Tidyrex 2009 - Deutsch\r", 0), 0u);
}

TEST(ShippedLanguage, LinksHoldEveryKeyForEveryLanguage) {
    std::vector<std::string> files = LanguageFiles(ShippedLanguageFolder());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"english.lng", "german.lng"}));
    for (const std::string& language : files) {
        const Localisation loc(ShippedLanguageFolder(), language);
        for (std::string_view key : {kLinkHelp, kLinkHomeURL, kLinkSupport, kLinkFAQ, kLinkForum, kLinkUpdate, kLinkDownload}) {
            SCOPED_TRACE(language + "/" + std::string(key));
            std::optional<std::string> value = loc.Links().Value(language, key);
            ASSERT_TRUE(value.has_value());
            if (key == kLinkHelp) {
                // Each language's start page of the manual is shipped.
                EXPECT_TRUE(fs::is_regular_file(loc.HelpFile(fs::path(TIDYREX_TEST_DATA_DIR)))) << *value;
            } else {
                // The code's defaults are the shipped addresses.
                EXPECT_EQ(*value, DefaultLink(key));
            }
        }
    }
}

}  // namespace
}  // namespace tidyrex
