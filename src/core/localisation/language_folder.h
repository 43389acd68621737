#pragma once
// The Language folder: which language files it offers, their information texts,
// and the checks made before a language is applied or offered in the Options
// dialog. Results are data; the windows show the boxes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex {

class Options;

// Box text when the Language folder is missing (caption Masks/Attention, exclamation icon).
inline constexpr std::string_view kNoLanguageFilesText = "No language files";
// The default of the caption of that box (section Masks, key Attention).
inline constexpr std::string_view kNoLanguageFilesCaptionSection = "Masks";
inline constexpr std::string_view kNoLanguageFilesCaptionKey = "Attention";
inline constexpr std::string_view kNoLanguageFilesCaptionDefault = "Attention";
// The folder holds no language file: shown, then the program ends at once saving nothing.
inline constexpr std::string_view kLanguageFilesNotFoundText =
    "The language files not found. Please re-install your version of Pelmora Tidyrex!";
// No `Language` setting and nothing to offer in the Options list: shown, then the main window closes.
inline constexpr std::string_view kLanguageFileNotFoundText =
    "Language file not found. Please re-install your version of Pelmora Tidyrex!";

// True when the name matches "*.lng" without regard to case.
bool IsLanguageFileName(std::string_view name);

// Names of the language files in the folder: files (hidden ones too; folders and
// special files skipped) whose name matches "*.lng" without regard to case, in the
// order the file system lists them. Empty when the folder is missing or unreadable.
std::vector<std::string> LanguageFiles(const std::filesystem::path& languageFolder);

// The information text of the named language file (its ";" lines), or the empty
// text when the file does not exist or the name is not a plain file name.
std::string LanguageInfo(const std::filesystem::path& languageFolder, std::string_view name);

// The check made first by every application of a language.
struct LanguageFolderCheck {
    bool folderMissing = false;       // show kNoLanguageFilesText, then go on
    std::vector<std::string> files;   // LanguageFiles of the folder
    bool mustExit = false;            // no "*.lng": show kLanguageFilesNotFoundText, end at once, save nothing
};
LanguageFolderCheck CheckLanguageFolder(const std::filesystem::path& languageFolder);

// What the Options dialog's language list shows, made when the dialog is created
// and at each showing.
struct LanguageListState {
    bool folderMissing = false;          // show kNoLanguageFilesText, owned by the Options dialog
    std::vector<std::string> entries;    // LanguageFiles
    std::optional<std::size_t> selected; // none: the information box is emptied and disabled
    bool mustClose = false;              // show kLanguageFileNotFoundText and close the main window
    std::string info;                    // LanguageInfo of the selected entry
};
// languageSetting is the stored `Language` value (nullopt when missing). A stored
// value selects the entry equal to it, case included, or nothing; a missing value
// selects english.lng (what the window then shows), else the first entry, or asks
// to close when there is none.
LanguageListState LanguageListFor(const std::filesystem::path& languageFolder,
                                  const std::optional<std::string>& languageSetting);
LanguageListState LanguageListFor(const std::filesystem::path& languageFolder, const Options& options);

}  // namespace tidyrex
