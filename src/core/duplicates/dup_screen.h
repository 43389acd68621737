#pragma once
// The duplicate finder's screen rules that are not drawing: which items of the result
// list's menu are shown, enabled and the default, what a double click and the Delete
// key do on a row, the column set of a mode, and the group editor's steps.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/duplicates/dup_results.h"
#include "core/duplicates/file_groups.h"

namespace tidyrex::duplicates {

// The items of the result list's menu, in menu order.
enum class ListMenuItem {
    Execute,
    OpenFolder,
    Remove,
    RemoveFromList,
    AddIgnore,
    FileSplitter,
    AutoSelect,
    SelectItem,
    UnselectItem,
    SelectGroup,
    UnselectGroup,
    RemoveGroupList,
    RegroupList,
    N12,
    FileInfo,
    Count
};

struct MenuItemState {
    bool visible = false;
    bool enabled = false;
    bool operator==(const MenuItemState&) const = default;
};

struct ListMenuState {
    std::array<MenuItemState, static_cast<std::size_t>(ListMenuItem::Count)> items{};
    ListMenuItem defaultItem = ListMenuItem::Execute;
    const MenuItemState& operator[](ListMenuItem i) const { return items[static_cast<std::size_t>(i)]; }
    MenuItemState& operator[](ListMenuItem i) { return items[static_cast<std::size_t>(i)]; }
};

// The menu as it opens on the selected row (none: nothing selected).
ListMenuState ListMenuFor(const DupResults& results, std::optional<std::size_t> selectedRow);

enum class RowAction { Nothing, Execute, Regroup, RemoveFromList, RemoveGroupFromList };
// A double click: a file runs Execute, a missing file regroups, a header nothing.
RowAction DoubleClickAction(const DupResults& results, std::optional<std::size_t> row);
// The Delete key in the list: a header's group or the row leaves the list.
RowAction DeleteKeyAction(const DupResults& results, std::optional<std::size_t> row);
// Seven columns, ten in MP3 Files mode (title, artist, album).
int ResultColumnCount(SearchMode mode);

// Group editor: the smallest n from 1 such that no group has the ID "New Group ID #n".
int NextNewGroupNumber(const std::vector<FileGroup>& groups);
// The row a new group adds: "New Group ID #n", "New Group #n", "*.*;".
FileGroup NewGroup(const std::vector<FileGroup>& groups);
// Apply of an edit: a wildcard text that is not empty gets a closing ";" when it lacks one.
std::string TerminatedWildcards(std::string wildcards);
// fgroups.ini text: one section per group in order; a repeated ID ends up in one
// section (the first place), the later values winning.
std::string FileGroupsText(const std::vector<FileGroup>& groups);
// Writes fgroups.ini atomically; false with a message on failure.
bool SaveFileGroups(const std::filesystem::path& file, const std::vector<FileGroup>& groups,
                    std::string* error = nullptr);

}  // namespace tidyrex::duplicates
