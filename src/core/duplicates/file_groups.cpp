/*
 * Turns an INI document into file groups, one per section in section order, and picks a group by
 * its display name. ParseFileGroups and LoadFileGroups share fromIni. FindGroup and ChooseGroup
 * both let the last group of a name win, and ChooseGroup also records the choice in the settings
 * under kDupSettingsKey.
 */
#include "core/duplicates/file_groups.h"

#include "core/duplicates/search_settings.h"
#include "core/text/ini_file.h"

namespace tidyrex::duplicates {

namespace {

std::vector<FileGroup> fromIni(const IniFile& ini) {
    std::vector<FileGroup> groups;
    for (const auto& section : ini.Sections())
        groups.push_back({section, ini.ReadString(section, "GroupName", " "), ini.ReadString(section, "Wildcards", " ")});
    return groups;
}

}  // namespace

std::vector<FileGroup> ParseFileGroups(std::string_view iniBytes) { return fromIni(IniFile::Parse(iniBytes)); }

std::vector<FileGroup> LoadFileGroups(const std::filesystem::path& file) { return fromIni(IniFile::Load(file)); }

std::optional<FileGroup> FindGroup(const std::vector<FileGroup>& groups, std::string_view name) {
    std::optional<FileGroup> found;
    for (const auto& g : groups)
        if (g.name == name) found = g;
    return found;
}

std::optional<FileGroup> ChooseGroup(Settings& settings, const std::vector<FileGroup>& groups, std::string_view name,
                                     int boxIndex) {
    std::optional<FileGroup> chosen = FindGroup(groups, name);
    // Nothing is stored when no group has the name or the key cannot be opened; the found group is
    // returned either way.
    if (!chosen || !settings.OpenKey(kDupSettingsKey, true)) return chosen;
    for (const auto& g : groups) {
        if (g.name != name) continue;
        settings.WriteInteger("GroupIndex", boxIndex);
        settings.WriteString("GroupID", g.id);
        settings.WriteString("GWildcards", g.wildcards);
        settings.WriteString("GroupName", g.name);
    }
    settings.CloseKey();
    return chosen;
}

}  // namespace tidyrex::duplicates
