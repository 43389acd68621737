#pragma once
// A language file opened for lookups: every text of the program is fetched from
// it by section, key and English default.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/ini_file.h"

namespace tidyrex {

inline constexpr std::string_view kLanguageFolderName = "Language";
inline constexpr std::string_view kEnglishLanguageFile = "english.lng";
inline constexpr std::string_view kLinksFileName = "links.ini";

// "<program folder>/Language".
std::filesystem::path LanguageFolderOf(const std::filesystem::path& programFolder);

// True for a bare file name (no folder part, not "." or ".."): the only kind of
// name the `Language` setting may use to point into the Language folder.
bool IsPlainFileName(std::string_view name);

class LanguageFile {
public:
    // No file: every lookup gives its default.
    LanguageFile() = default;
    // Opens the file whether or not it exists; a missing or unreadable file gives
    // every default. Name() is the path's file name.
    explicit LanguageFile(const std::filesystem::path& path);
    // The file named `name` in the Language folder; a name that is not a plain file
    // name opens nothing (every default) but is still kept as Name().
    LanguageFile(const std::filesystem::path& languageFolder, std::string name);
    // A language file from bytes (tests, and files read by other means).
    static LanguageFile FromBytes(std::string name, std::string_view bytes);

    // The value of key in section, or defaultText when the file, the section or the
    // key is missing. A key present with an empty value gives the empty text.
    std::string Text(std::string_view section, std::string_view key, std::string_view defaultText) const;

    // The file name, e.g. "english.lng" (empty for a default-constructed file).
    const std::string& Name() const { return name_; }
    // The comment lines of the file (see IniFile::InfoText).
    const std::string& InfoText() const { return ini_.InfoText(); }
    const IniFile& Ini() const { return ini_; }

private:
    std::string name_;
    IniFile ini_;
};

}  // namespace tidyrex
