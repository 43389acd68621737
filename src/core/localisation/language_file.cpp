/*
 * Opens a language file by path, by name inside the language folder, or from bytes, and answers
 * text lookups with a default; an unopened file answers every lookup with its default.
 */
#include "core/localisation/language_file.h"

namespace tidyrex {

std::filesystem::path LanguageFolderOf(const std::filesystem::path& programFolder) {
    return programFolder / std::string(kLanguageFolderName);
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both separators: a name written on Windows ("sub\x.lng") must not reach outside here either.
    return name.find_first_of("/\\") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

LanguageFile::LanguageFile(const std::filesystem::path& path)
    : name_(path.filename().string()), ini_(IniFile::Load(path)) {}

LanguageFile::LanguageFile(const std::filesystem::path& languageFolder, std::string name) : name_(std::move(name)) {
    // A name that is not plain leaves ini_ unloaded, so every Text call returns its default while
    // Name() still reports the given name.
    if (IsPlainFileName(name_)) ini_ = IniFile::Load(languageFolder / name_);
}

LanguageFile LanguageFile::FromBytes(std::string name, std::string_view bytes) {
    LanguageFile file;
    file.name_ = std::move(name);
    file.ini_ = IniFile::Parse(bytes);
    return file;
}

std::string LanguageFile::Text(std::string_view section, std::string_view key, std::string_view defaultText) const {
    return ini_.ReadString(section, key, defaultText);
}

}  // namespace tidyrex
