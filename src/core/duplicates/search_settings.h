#pragma once
// What the duplicate finder searches for: the three search modes, the eight detection
// criteria, the stored settings of the DupSettings key with their defaults, and the
// mode handler that turns them into SearchMask, DetectCriteria and SettingsSummary.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"
#include "platform/environment.h"

namespace tidyrex::duplicates {

inline constexpr std::string_view kDupSettingsKey = "\\Software\\Pelmora Software\\Tidyrex\\DupSettings";

// Numbered as written to .dupes files.
enum class SearchMode : int { FileGroups = 0, MP3Files = 1, UserSettings = 2 };

// The eight flags in list-file order.
struct DetectCriteria {
    bool fileName = false;
    bool fileSize = false;
    bool creationDate = false;
    bool modificationDate = false;
    bool content = false;
    bool id3Artist = false;
    bool id3Album = false;
    bool id3Title = false;

    bool any() const { return fileName || fileSize || creationDate || modificationDate || content || anyId3(); }
    bool anyId3() const { return id3Artist || id3Album || id3Title; }
    std::array<bool, 8> asArray() const {
        return {fileName, fileSize, creationDate, modificationDate, content, id3Artist, id3Album, id3Title};
    }
    static DetectCriteria fromArray(const std::array<bool, 8>& a) {
        return {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
    }
    bool operator==(const DetectCriteria&) const = default;
};

// The built-in wildcard list of File Groups mode (32 entries, each ended by ";").
extern const std::string_view kBuiltinGroupWildcards;

// Every value of the DupSettings key; a default-constructed object holds the defaults.
// Content is on by default in User Settings and File Groups modes: files are called
// copies only when their bytes are equal, never by name and size alone.
struct DupSettingsValues {
    std::string edtMask = "*.*";
    bool cb_FileName = true, cb_FileSize = true, cb_CreationDate = false, cb_EditDate = false, cb_Content = true;
    std::int32_t GroupIndex = 0;
    std::optional<std::string> GroupID, GroupName, GWildcards;
    bool cb_GFileName = true, cb_GFileSize = true, cb_GCreationDate = false, cb_GEditDate = false,
         cb_GContent = true;
    bool cb_MP3Title = true, cb_MP3Artist = true, cb_MP3Album = false;
    bool cb_MP3FileName = false, cb_MP3FileSize = false, cb_MP3CreationDate = false, cb_MP3EditDate = false,
         cb_MP3Content = false;
};

// Reads every value (missing ones take their defaults; flags: any non-zero is on).
DupSettingsValues ReadDupSettings(Settings& settings);
// Writes every value (the settings dialog's OK); GroupID/GroupName/GWildcards only when set.
bool WriteDupSettings(Settings& settings, const DupSettingsValues& values);

// The mode restored from the Options key: FileGroupsMode, then UserSettingsMode, then
// MP3FilesMode, the last one on winning; nullopt when none is on.
std::optional<SearchMode> ReadSearchMode(Settings& settings);
// Writes the three mode flags of the Options key for the chosen mode.
bool StoreSearchMode(Settings& settings, SearchMode mode);

// Language lookup (section, key, English default); the default is returned when null.
using TextFn = std::function<std::string(std::string_view section, std::string_view key, std::string_view def)>;

struct SummaryLine {
    std::string text;
    bool bold = false;  // the bracketed headers
    bool operator==(const SummaryLine&) const = default;
};

// What choosing a mode yields for the search and the settings tab.
struct ModeState {
    SearchMode mode = SearchMode::FileGroups;
    std::string SearchMask;
    DetectCriteria criteria;
    std::vector<SummaryLine> SettingsSummary;
};

// The mode handler's results from the stored values (nothing is written).
ModeState BuildModeState(const DupSettingsValues& values, SearchMode mode, const TextFn& text = nullptr);
// The whole handler: builds the state and rewrites the three mode flags.
ModeState ChooseMode(Settings& settings, SearchMode mode, const TextFn& text = nullptr);

// Names used on the command line ("groups", "mp3", "user").
std::optional<SearchMode> SearchModeFromName(std::string_view name);

// The user's documents folder, the default search folder and the place of saved lists:
// XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute
// path; localised desktops name it "Dokumente", "Documenti" ...), else the variable
// XDG_DOCUMENTS_DIR, else ~/Documents. Never the home folder itself (the setting
// "$HOME/" switches the folder off): the folder may not exist.
std::filesystem::path DocumentsFolder(const platform::Environment& env);

// XDG_DOCUMENTS_DIR of a user-dirs.dirs text with $HOME expanded; nullopt when the text
// names none, or names a relative path or the home folder.
std::optional<std::filesystem::path> UserDirsDocuments(std::string_view text, const std::filesystem::path& home);

}  // namespace tidyrex::duplicates
