#pragma once
// The current language of the program: the language file chosen by the
// `Language` setting and links.ini, held by the main window for the whole run
// and replaced each time the language is applied.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/localisation/language_file.h"
#include "core/text/ini_file.h"

namespace tidyrex {

class Options;

// Keys of links.ini.
inline constexpr std::string_view kLinkHelp = "Help";
inline constexpr std::string_view kLinkHomeURL = "HomeURL";
inline constexpr std::string_view kLinkSupport = "Support";
inline constexpr std::string_view kLinkFAQ = "FAQ";
inline constexpr std::string_view kLinkForum = "Forum";
inline constexpr std::string_view kLinkUpdate = "Update";
inline constexpr std::string_view kLinkDownload = "Download";

// The default of a links.ini key (the manual's start page for Help, the vendor's
// pages for the rest); empty for an unknown key.
std::string_view DefaultLink(std::string_view key);

// The web address with the referrer parameter added once: "&referer1=tx333" when the
// address already holds a "?" anywhere, else "?referer1=tx333".
std::string LinkWithReferrer(std::string_view address);

// The name of the language file to apply: the `Language` setting when stored (even
// empty), else "english.lng".
std::string CurrentLanguageName(const std::optional<std::string>& languageSetting);

class Localisation {
public:
    // Nothing opened: every text and link gives its default; the name is empty.
    Localisation() = default;
    // Opens <languageFolder>/<languageName> (whether or not it exists) and
    // <languageFolder>/links.ini.
    Localisation(const std::filesystem::path& languageFolder, std::string languageName);
    // From files already read (tests).
    Localisation(LanguageFile language, IniFile links) : language_(std::move(language)), links_(std::move(links)) {}

    // Text (section, key, default) of the current language file.
    std::string Text(std::string_view section, std::string_view key, std::string_view defaultText) const {
        return language_.Text(section, key, defaultText);
    }
    // The value of key in the links.ini section named by the current language file's
    // name (matched without regard to case), or defaultText.
    std::string LinkText(std::string_view key, std::string_view defaultText) const;
    // The same with the default of DefaultLink.
    std::string LinkText(std::string_view key) const { return LinkText(key, DefaultLink(key)); }

    // The help file: <programFolder>/Help/<LinkText(Help)>.
    std::filesystem::path HelpFile(const std::filesystem::path& programFolder) const;
    // A topic of the manual opened by a dialog's Help button: the page `topic` beside
    // the language file's own Links/Help page (its folder holds that language's manual).
    std::filesystem::path HelpTopic(const std::filesystem::path& programFolder, std::string_view topic) const;

    // The current language file's name ("english.lng").
    const std::string& LanguageName() const { return language_.Name(); }
    const LanguageFile& Language() const { return language_; }
    const IniFile& Links() const { return links_; }

    // The Menu popup offers the FAQ and the forum only with the Russian language file
    // (its name compared without regard to case).
    bool ShowsFaqAndForum() const;

private:
    LanguageFile language_;
    IniFile links_;
};

// The language applied to the main window: the file named by the `Language` setting,
// else "english.lng", in the Language folder, with links.ini beside it.
Localisation OpenCurrentLanguage(const std::filesystem::path& languageFolder, const Options& options);
// The language file opened when the main window is created and by the dialogs that
// open their own: the file named by the `Language` setting as it stands, without the
// English fallback (a missing setting names no file, so every default applies).
LanguageFile OpenLanguageFromSetting(const std::filesystem::path& languageFolder, const Options& options);

}  // namespace tidyrex
