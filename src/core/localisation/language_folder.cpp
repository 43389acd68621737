#include "core/localisation/language_folder.h"

#include <system_error>

#include "core/localisation/language_file.h"
#include "core/settings/options.h"
#include "core/text/ini_file.h"

namespace tidyrex {

namespace fs = std::filesystem;

bool IsLanguageFileName(std::string_view name) {
    constexpr std::string_view ext = ".lng";
    if (name.size() < ext.size()) return false;
    std::string_view tail = name.substr(name.size() - ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != ext[i]) return false;
    }
    return true;
}

std::vector<std::string> LanguageFiles(const fs::path& languageFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(languageFolder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A name the setting could not point to (one with a backslash) is not offered either.
        if (!IsLanguageFileName(name) || !IsPlainFileName(name)) continue;
        std::error_code typeEc;
        // A link to a language file counts as the file; folders, FIFOs and dangling links do not.
        if (!it->is_regular_file(typeEc)) continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::string LanguageInfo(const fs::path& languageFolder, std::string_view name) {
    if (!IsPlainFileName(name)) return {};
    return IniFile::Load(languageFolder / std::string(name)).InfoText();
}

LanguageFolderCheck CheckLanguageFolder(const fs::path& languageFolder) {
    LanguageFolderCheck check;
    std::error_code ec;
    check.folderMissing = !fs::is_directory(languageFolder, ec);
    check.files = LanguageFiles(languageFolder);
    check.mustExit = check.files.empty();
    return check;
}

LanguageListState LanguageListFor(const fs::path& languageFolder, const std::optional<std::string>& languageSetting) {
    LanguageListState state;
    std::error_code ec;
    state.folderMissing = !fs::is_directory(languageFolder, ec);
    state.entries = LanguageFiles(languageFolder);
    if (languageSetting) {
        for (std::size_t i = 0; i < state.entries.size(); ++i) {
            if (state.entries[i] == *languageSetting) {
                state.selected = i;
                break;
            }
        }
    } else if (state.entries.empty()) {
        state.mustClose = true;
    } else {
        // The window shows english.lng while nothing is stored; selecting whatever the
        // folder lists first would switch a second language on at the next OK.
        state.selected = 0;
        for (std::size_t i = 0; i < state.entries.size(); ++i)
            if (state.entries[i] == kEnglishLanguageFile) state.selected = i;
    }
    if (state.selected) state.info = LanguageInfo(languageFolder, state.entries[*state.selected]);
    return state;
}

LanguageListState LanguageListFor(const fs::path& languageFolder, const Options& options) {
    return LanguageListFor(languageFolder, options.Language());
}

}  // namespace tidyrex
