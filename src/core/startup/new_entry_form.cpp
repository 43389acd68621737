/*
 * Keeps the state of the new-entry dialog and builds what it writes. Reset prepares a place.
 * NameEdited and SetPath fill the fields, and Browsed fills the path and also the name, but only
 * until the user has typed one. CommandForFile quotes a path for shell-style launcher commands.
 * NewEntryRow predicts the list row a created entry will appear as. CreateEntry sends the write to
 * a registry value or a launcher file, depending on the place.
 */
#include "core/startup/new_entry_form.h"

namespace tidyrex::startup {

void NewEntryForm::Reset(std::string initialName, std::size_t place, bool quotePaths) {
    name_ = std::move(initialName);
    path_.clear();
    place_ = place;
    // Clearing the mark lets the next Browse fill the name again.
    typed_ = false;
    quotePaths_ = quotePaths;
}

void NewEntryForm::NameEdited(std::string text) {
    name_ = std::move(text);
    // Only Reset clears the mark, so later Browse calls keep the typed name even if the user has
    // emptied the field.
    typed_ = true;
}

void NewEntryForm::Browsed(const std::filesystem::path& file) {
    // An empty path changes neither field.
    if (file.empty()) return;
    std::string text = file.string();
    // Browse replaces whatever command was typed before.
    path_ = quotePaths_ ? CommandForFile(text) : text;
    // The file name keeps its extension: "/opt/tool/run.sh" names the entry "run.sh".
    if (!typed_) name_ = file.filename().string();
}

std::string CommandForFile(std::string_view path) {
    bool plain = !path.empty();
    // plain starts false for an empty path, so an empty path becomes "''".
    for (char c : path) plain = plain && c != ' ' && c != '\t' && c != '\'' && c != '"' && c != '\\';
    if (plain) return std::string(path);
    // Inside single quotes everything is literal; a quote itself is closed, escaped and reopened.
    std::string out = "'";
    for (char c : path) {
        // Each quote is closed, escaped and reopened: "/a b/it's" becomes '/a b/it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += "'";
    return out;
}

std::size_t FirstOfferedPlace(const std::array<EntryPlace, kPlaceCount>& places) {
    // The lowest offered index wins; kPlaceCount means no place is offered.
    for (std::size_t i = 0; i < kPlaceCount; ++i)
        if (places[i].offered) return i;
    return kPlaceCount;
}

StartupEntry NewEntryRow(const StartupConfig& config, const EntryPlace& place, std::string_view name) {
    StartupEntry row;
    row.Name = std::string(name);
    // A place with a location is a registry place: its caption becomes the row's Location and the
    // name stays as given.
    if (place.location) {
        row.Type = EntryType::Registry;
        row.Location = place.caption;
        return row;
    }
    // CreateLauncher adds the launcher suffix unless the name ends with it.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string& suffix = config.launcherSuffix;
    // The same rule is used in CreateLauncher, so the row names the file that is written. The
    // comparison ignores ASCII case. With a suffix ".desktop", "Foo" becomes "Foo.desktop" and
    // "Foo.DESKTOP" stays. A name equal to ".desktop" gets a second suffix, because its size is
    // not larger than the suffix's.
    if (row.Name.size() <= suffix.size() || lower(row.Name.substr(row.Name.size() - suffix.size())) != lower(suffix))
        row.Name += suffix;
    row.Type = EntryType::Link;
    row.Location = FolderDisplay(place.folder);
    return row;
}

std::optional<std::filesystem::path> SystemLauncherHiddenBy(const StartupConfig& config, const EntryPlace& place,
                                                            std::string_view name) {
    // Only an offered launcher place in the user folder, with desktopRules set, is checked. The
    // name first gets the launcher suffix, as the file written would.
    if (!place.offered || place.location || !config.desktopRules || !SameFolder(place.folder, config.userFolder))
        return std::nullopt;
    return ShadowedSystemLauncher(config, NewEntryRow(config, place, name).Name);
}

OpResult CreateEntry(const StartupConfig& config, const EntryPlace& place, std::string_view name,
                     std::string_view command) {
    // An unoffered place is checked before its kind, so neither writer runs.
    if (!place.offered) return {OpOutcome::NotApplicable, {}};
    if (place.location) return CreateRunValue(config, *place.location, name, command);
    return CreateLauncher(config, place.folder, name, command);
}

}  // namespace tidyrex::startup
