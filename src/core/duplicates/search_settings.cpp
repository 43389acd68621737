/*
 * Stores and reads the duplicate search's settings and derives what a search mode needs.
 * DupSettingsValues move to and from kDupSettingsKey, with the flags going through the kFlags
 * table, and the mode is kept as three booleans under kOptionsKey. BuildModeState turns the values
 * and a mode into the mask, the detection criteria and the summary lines; ChooseMode runs it on
 * freshly read values, then stores the mode. UserDirsDocuments and DocumentsFolder locate the
 * documents folder.
 */
#include "core/duplicates/search_settings.h"

#include "core/text/encoding.h"
#include "platform/file_io.h"

namespace tidyrex::duplicates {

// The group-mode mask when no GWildcards value is stored.
const std::string_view kBuiltinGroupWildcards =
    "*.doc;*.xls;*.xml;*.rtf;*.txt;*.dot;*.wps;*.odt;*.ott;*.odm;*.oth;*.ods;*.ots;*.odg;*.otg;*.odp;*.otp;"
    "*.odf;*.odb;*.sxw;*.stw;*.sxg;*.sxc;*.stc;*.sxi;*.sti;*.sxd;*.std;*.sxm;*.html;*.htm;*.mht;";

namespace {

// Reading and writing walk this one table, so they cannot disagree on a key name.
struct FlagField {
    std::string_view name;
    bool DupSettingsValues::*member;
};

constexpr FlagField kFlags[] = {
    {"cb_FileName", &DupSettingsValues::cb_FileName},
    {"cb_FileSize", &DupSettingsValues::cb_FileSize},
    {"cb_CreationDate", &DupSettingsValues::cb_CreationDate},
    {"cb_EditDate", &DupSettingsValues::cb_EditDate},
    {"cb_Content", &DupSettingsValues::cb_Content},
    {"cb_GFileName", &DupSettingsValues::cb_GFileName},
    {"cb_GFileSize", &DupSettingsValues::cb_GFileSize},
    {"cb_GCreationDate", &DupSettingsValues::cb_GCreationDate},
    {"cb_GEditDate", &DupSettingsValues::cb_GEditDate},
    {"cb_GContent", &DupSettingsValues::cb_GContent},
    {"cb_MP3Title", &DupSettingsValues::cb_MP3Title},
    {"cb_MP3Artist", &DupSettingsValues::cb_MP3Artist},
    {"cb_MP3Album", &DupSettingsValues::cb_MP3Album},
    {"cb_MP3FileName", &DupSettingsValues::cb_MP3FileName},
    {"cb_MP3FileSize", &DupSettingsValues::cb_MP3FileSize},
    {"cb_MP3CreationDate", &DupSettingsValues::cb_MP3CreationDate},
    {"cb_MP3EditDate", &DupSettingsValues::cb_MP3EditDate},
    {"cb_MP3Content", &DupSettingsValues::cb_MP3Content},
};

// With no text function, the default is returned as is.
std::string lookup(const TextFn& text, std::string_view key, std::string_view def) {
    return text ? text("Dupes", key, def) : std::string(def);
}

}  // namespace

DupSettingsValues ReadDupSettings(Settings& settings) {
    DupSettingsValues v;
    // An unopenable key, or a value the read yields nothing for, leaves the DupSettingsValues
    // default; the three group strings stay unset.
    if (!settings.OpenKey(kDupSettingsKey, true)) return v;
    if (auto s = settings.ReadString("edtMask")) v.edtMask = *s;
    for (const auto& f : kFlags)
        if (auto b = settings.ReadBool(f.name)) v.*f.member = *b;
    if (auto i = settings.ReadInteger("GroupIndex")) v.GroupIndex = *i;
    v.GroupID = settings.ReadString("GroupID");
    v.GroupName = settings.ReadString("GroupName");
    v.GWildcards = settings.ReadString("GWildcards");
    settings.CloseKey();
    return v;
}

bool WriteDupSettings(Settings& settings, const DupSettingsValues& v) {
    if (!settings.OpenKey(kDupSettingsKey, true)) return false;
    bool ok = settings.WriteString("edtMask", v.edtMask);
    // The write comes before && ok, so every key is still tried after a failure.
    for (const auto& f : kFlags) ok = settings.WriteBool(f.name, v.*f.member) && ok;
    ok = settings.WriteInteger("GroupIndex", v.GroupIndex) && ok;
    // Unset group values are not written.
    if (v.GroupID) ok = settings.WriteString("GroupID", *v.GroupID) && ok;
    if (v.GroupName) ok = settings.WriteString("GroupName", *v.GroupName) && ok;
    if (v.GWildcards) ok = settings.WriteString("GWildcards", *v.GWildcards) && ok;
    settings.CloseKey();
    return ok;
}

std::optional<SearchMode> ReadSearchMode(Settings& settings) {
    std::optional<SearchMode> mode;
    // An unopenable key gives FileGroups; an opened key with FileGroupsMode stored false and
    // neither of the other two true gives nullopt.
    if (!settings.OpenKey(kOptionsKey, true)) return SearchMode::FileGroups;
    // Checking one radio button unchecks the others, so the last one on wins.
    if (settings.ReadBool("FileGroupsMode").value_or(true)) mode = SearchMode::FileGroups;
    if (settings.ReadBool("UserSettingsMode").value_or(false)) mode = SearchMode::UserSettings;
    if (settings.ReadBool("MP3FilesMode").value_or(false)) mode = SearchMode::MP3Files;
    settings.CloseKey();
    return mode;
}

bool StoreSearchMode(Settings& settings, SearchMode mode) {
    if (!settings.OpenKey(kOptionsKey, true)) return false;
    // Exactly one flag is written true, which ReadSearchMode reads back as the same mode.
    bool ok = settings.WriteBool("UserSettingsMode", mode == SearchMode::UserSettings);
    ok = settings.WriteBool("FileGroupsMode", mode == SearchMode::FileGroups) && ok;
    ok = settings.WriteBool("MP3FilesMode", mode == SearchMode::MP3Files) && ok;
    settings.CloseKey();
    return ok;
}

// Both lambdas append to SettingsSummary in call order, with true marking a bracketed heading.
// criterion also sets the matching DetectCriteria flag, so the summary and the criteria agree.
ModeState BuildModeState(const DupSettingsValues& v, SearchMode mode, const TextFn& text) {
    ModeState st;
    st.mode = mode;
    auto header = [&](std::string_view key, std::string_view def) {
        st.SettingsSummary.push_back({"[" + lookup(text, key, def) + "]", true});
    };
    auto criterion = [&](std::string_view key, std::string_view def, bool on, bool& flag) {
        flag = on;
        st.SettingsSummary.push_back(
            {lookup(text, key, def) + ": " + (on ? lookup(text, "txtON", "ON") : lookup(text, "txtOFF", "OFF")), false});
    };
    DetectCriteria& c = st.criteria;
    // MP3 mode has a fixed "*.mp3" mask and no mask or blank line, and it is the only mode that
    // sets the id3 flags; other modes leave them at DetectCriteria's defaults.
    if (mode == SearchMode::MP3Files) {
        st.SearchMask = "*.mp3";
        header("txtDetectby", "Detect by");
        criterion("txtArtist", "Artist", v.cb_MP3Artist, c.id3Artist);
        criterion("txtTitle", "Title", v.cb_MP3Title, c.id3Title);
        criterion("txtAlbum", "Album", v.cb_MP3Album, c.id3Album);
        criterion("txtFileName", "File Name", v.cb_MP3FileName, c.fileName);
        criterion("txtFileSize", "File Size", v.cb_MP3FileSize, c.fileSize);
        criterion("txtCreationDate", "Creation Date", v.cb_MP3CreationDate, c.creationDate);
        criterion("txtModificationDate", "Modification Date", v.cb_MP3EditDate, c.modificationDate);
        criterion("txtContent", "Content", v.cb_MP3Content, c.content);
        return st;
    }
    // Group mode reads the cb_G flags and the group wildcards; user mode reads the plain flags and
    // edtMask.
    bool groups = mode == SearchMode::FileGroups;
    header("txtSearchSettings", "Search Settings");
    if (groups) {
        st.SearchMask = v.GWildcards ? *v.GWildcards : std::string(kBuiltinGroupWildcards);
        st.SettingsSummary.push_back({lookup(text, "txtWildcards", "Wildcards") + ": " + st.SearchMask, false});
    } else {
        st.SearchMask = v.edtMask;
        st.SettingsSummary.push_back({lookup(text, "txtWildcard", "Wildcard") + ": " + st.SearchMask, false});
    }
    st.SettingsSummary.push_back({"", false});
    header("txtDetectby", "Detect by");
    criterion("txtFileName", "File Name", groups ? v.cb_GFileName : v.cb_FileName, c.fileName);
    criterion("txtFileSize", "File Size", groups ? v.cb_GFileSize : v.cb_FileSize, c.fileSize);
    criterion("txtCreationDate", "Creation Date", groups ? v.cb_GCreationDate : v.cb_CreationDate, c.creationDate);
    bool edit = groups ? v.cb_GEditDate : v.cb_EditDate;
    // The shipped default text of the ON line carries this spelling; translations replace it.
    criterion("txtModificationDate", edit ? "Modifitation Date" : "Modification Date", edit, c.modificationDate);
    criterion("txtContent", "Content", groups ? v.cb_GContent : v.cb_Content, c.content);
    return st;
}

// A failed store of the mode is not reported.
ModeState ChooseMode(Settings& settings, SearchMode mode, const TextFn& text) {
    ModeState st = BuildModeState(ReadDupSettings(settings), mode, text);
    StoreSearchMode(settings, mode);
    return st;
}

std::optional<SearchMode> SearchModeFromName(std::string_view name) {
    if (name == "groups") return SearchMode::FileGroups;
    if (name == "mp3") return SearchMode::MP3Files;
    if (name == "user") return SearchMode::UserSettings;
    return std::nullopt;
}

namespace {

// Compares lexically only, with and without a trailing separator: "/home/u/" matches "/home/u",
// but a symlink to home does not.
bool isHome(const std::filesystem::path& p, const std::filesystem::path& home) {
    return p.lexically_normal() == home.lexically_normal() ||
           p.lexically_normal() == (home / "").lexically_normal();
}

}  // namespace

// Lines are trimmed of spaces, tabs and a trailing CR and must start with the key. With home
// /home/u, XDG_DOCUMENTS_DIR="$HOME/My \"Docs\"" gives /home/u/My "Docs". "$HOME", or any value
// naming home itself, resets the result to nullopt; a relative value or "$HOMEX" is passed over.
std::optional<std::filesystem::path> UserDirsDocuments(std::string_view text, const std::filesystem::path& home) {
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    std::optional<std::filesystem::path> found;
    for (const std::string& raw : SplitLines(text)) {
        std::string_view line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        if (line.rfind(key, 0) != 0) continue;
        std::string_view rest = line.substr(key.size());
        // The value as the shell reads it: in double quotes a backslash takes the next character.
        std::string value;
        if (!rest.empty() && rest.front() == '"') {
            // Reading stops at the first unescaped quote, or at the end of the line when no quote
            // closes it.
            for (std::size_t i = 1; i < rest.size() && rest[i] != '"'; ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
                value += rest[i];
            }
        } else {
            value = std::string(rest);
        }
        std::optional<std::filesystem::path> p;
        // From "$HOME/Docs", substr(5) leaves "/Docs" and relative_path drops the leading "/", so
        // the value joins below home instead of replacing it.
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) p = home / std::filesystem::path(value.substr(5)).relative_path();
        else if (!value.empty() && value.front() == '/') p = std::filesystem::path(value);
        // A later line wins, as when the file is sourced; a line naming nothing usable is passed over.
        if (p) found = isHome(*p, home) ? std::nullopt : p;
    }
    return found;
}

// Tries user-dirs.dirs in the config folder, then an absolute XDG_DOCUMENTS_DIR variable that is
// not home, then home/Documents, which is returned whether or not it exists.
std::filesystem::path DocumentsFolder(const platform::Environment& env) {
    const std::filesystem::path home = env.homeFolder();
    if (auto bytes = platform::ReadRegularFile(env.configHome() / "user-dirs.dirs", 64 * 1024))
        if (auto docs = UserDirsDocuments(*bytes, home)) return *docs;
    if (auto v = env.variable("XDG_DOCUMENTS_DIR"); v && !v->empty() && v->front() == '/' && !isHome(*v, home))
        return *v;
    return home / "Documents";
}

}  // namespace tidyrex::duplicates
