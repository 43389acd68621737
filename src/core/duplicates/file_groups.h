#pragma once
// File groups (fgroups.ini): one section per group; the section name is the group ID,
// GroupName its display name, Wildcards its ";"-ended wildcard list. Section order is
// the group order everywhere.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace tidyrex::duplicates {

struct FileGroup {
    std::string id;
    std::string name;       // " " when missing
    std::string wildcards;  // " " when missing
};

std::vector<FileGroup> ParseFileGroups(std::string_view iniBytes);
// A missing or unreadable file gives no groups.
std::vector<FileGroup> LoadFileGroups(const std::filesystem::path& file);

// The main window's choice of a group by its name: for every group of that name, in
// order, GroupIndex, GroupID, GWildcards and GroupName are written, so with repeated
// names the last one wins. Returns that group, or nullopt when no group has the name.
std::optional<FileGroup> ChooseGroup(Settings& settings, const std::vector<FileGroup>& groups, std::string_view name,
                                     int boxIndex);

// The group whose wildcards a name stands for (the last of that name), without storing.
std::optional<FileGroup> FindGroup(const std::vector<FileGroup>& groups, std::string_view name);

}  // namespace tidyrex::duplicates
