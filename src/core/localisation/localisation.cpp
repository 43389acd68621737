/*
 * Builds the current language from the Language setting: the language file plus links.ini, whose
 * section is the language file's name. It supplies link defaults, help paths and the
 * referrer-tagged web addresses. OpenCurrentLanguage falls back to english.lng, while
 * OpenLanguageFromSetting opens nothing when the setting is missing.
 */
#include "core/localisation/localisation.h"

#include <array>
#include <utility>

#include "core/settings/options.h"

namespace tidyrex {

namespace {

struct LinkDefault {
    std::string_view key;
    std::string_view value;
};

// The manual ships as HTML in Help/; its start page stands in for the help file.
constexpr std::array<LinkDefault, 7> kLinkDefaults{{
    {kLinkHelp, "index.html"},
    {kLinkHomeURL, "https://www.pelmora.example/tidyrex/"},
    {kLinkSupport, "https://www.pelmora.example/support/"},
    {kLinkFAQ, "https://www.pelmora.example/forum/faq/"},
    {kLinkForum, "https://www.pelmora.example/forum/"},
    {kLinkUpdate, "https://www.pelmora.example/tidyrex/update/"},
    {kLinkDownload, "https://www.pelmora.example/tidyrex/download/"},
}};

// Compares ASCII letters without case; bytes outside A–Z must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string_view DefaultLink(std::string_view key) {
    // A linear search over the seven defaults; keys match without regard to case, so "help" finds
    // the Help entry.
    for (const LinkDefault& d : kLinkDefaults)
        if (EqualsNoCase(d.key, key)) return d.value;
    return {};
}

std::string LinkWithReferrer(std::string_view address) {
    std::string out(address);
    // The address is checked for any "?", so "page?a=1" gains "&referer1=…" while "page" gains
    // "?referer1=…"; an address that already carries the parameter gets it a second time.
    out += address.find('?') == std::string_view::npos ? "?referer1=" : "&referer1=";
    out += "tx333";
    return out;
}

std::string CurrentLanguageName(const std::optional<std::string>& languageSetting) {
    return languageSetting ? *languageSetting : std::string(kEnglishLanguageFile);
}

Localisation::Localisation(const std::filesystem::path& languageFolder, std::string languageName)
    : language_(languageFolder, std::move(languageName)),
      links_(IniFile::Load(languageFolder / std::string(kLinksFileName))) {}

std::string Localisation::LinkText(std::string_view key, std::string_view defaultText) const {
    // The section is the language file's name, so each language has its own links.
    return links_.ReadString(LanguageName(), key, defaultText);
}

std::filesystem::path Localisation::HelpFile(const std::filesystem::path& programFolder) const {
    return programFolder / "Help" / LinkText(kLinkHelp);
}

std::filesystem::path Localisation::HelpTopic(const std::filesystem::path& programFolder, std::string_view topic) const {
    // Unlike HelpFile, this reads the Help key of the language file's Links section. For example,
    // "en/index.html" gives Help/en/index.html, and the topic is placed in Help/en; a value with
    // no folder part puts the topic straight in Help.
    const std::filesystem::path start = programFolder / "Help" / Text("Links", kLinkHelp, DefaultLink(kLinkHelp));
    return start.parent_path() / std::string(topic);
}

bool Localisation::ShowsFaqAndForum() const {
    return EqualsNoCase(LanguageName(), "russian.lng");
}

Localisation OpenCurrentLanguage(const std::filesystem::path& languageFolder, const Options& options) {
    return Localisation(languageFolder, CurrentLanguageName(options.Language()));
}

LanguageFile OpenLanguageFromSetting(const std::filesystem::path& languageFolder, const Options& options) {
    // A missing setting becomes the empty name, which IsPlainFileName refuses, so no file is
    // opened and every lookup gives its default.
    return LanguageFile(languageFolder, options.Language().value_or(std::string()));
}

}  // namespace tidyrex
