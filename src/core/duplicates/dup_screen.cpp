/*
 * Works out the result list's menu, and what a double click or the Delete key does, from the
 * selected row's kind, its check mark and its missing flag. It also holds the group editor's
 * steps: picking the next free "New Group ID #n", closing wildcard texts with ";" and building
 * fgroups.ini text with repeated IDs merged. Each function stands alone, and a row index that is
 * absent or out of range counts as no selection.
 */
#include "core/duplicates/dup_screen.h"

#include "platform/file_io.h"

namespace tidyrex::duplicates {

namespace {

constexpr ListMenuItem kFileItems[] = {ListMenuItem::Execute,      ListMenuItem::OpenFolder, ListMenuItem::Remove,
                                       ListMenuItem::RemoveFromList, ListMenuItem::AddIgnore, ListMenuItem::FileSplitter,
                                       ListMenuItem::AutoSelect,   ListMenuItem::SelectItem, ListMenuItem::UnselectItem,
                                       ListMenuItem::N12,          ListMenuItem::FileInfo};
constexpr ListMenuItem kGroupItems[] = {ListMenuItem::SelectGroup, ListMenuItem::UnselectGroup,
                                        ListMenuItem::RemoveGroupList};

// An index past the last row becomes no row, so callers treat it like nothing selected.
std::optional<std::size_t> ValidRow(const DupResults& results, std::optional<std::size_t> row) {
    if (row && *row < results.rows().size()) return row;
    return std::nullopt;
}

}  // namespace

ListMenuState ListMenuFor(const DupResults& results, std::optional<std::size_t> selectedRow) {
    ListMenuState m;
    auto row = ValidRow(results, selectedRow);
    if (!row) {
        // With no row, the file items are shown but disabled; only AddIgnore can act, on the
        // checked files, when at least one is checked.
        for (ListMenuItem i : kFileItems) m[i] = {true, false};
        m[ListMenuItem::AddIgnore].enabled = results.checkedCount() > 0;
        m.defaultItem = ListMenuItem::Execute;
        return m;
    }
    const DupRow& r = results.rows()[*row];
    // Every item starts enabled but stays hidden until a branch below makes it visible; for
    // example, a missing file row shows only RegroupList.
    for (auto& item : m.items) item.enabled = true;
    m[ListMenuItem::SelectItem].enabled = !r.checked;
    m[ListMenuItem::UnselectItem].enabled = r.checked;
    if (r.kind == RowKind::Header) {
        for (ListMenuItem i : kGroupItems) m[i].visible = true;
        m[ListMenuItem::SelectGroup].enabled = !r.checked;
        m[ListMenuItem::UnselectGroup].enabled = r.checked;
        m.defaultItem = ListMenuItem::SelectGroup;
    } else if (r.missing) {
        m[ListMenuItem::RegroupList].visible = true;
        m.defaultItem = ListMenuItem::RegroupList;
    } else {
        for (ListMenuItem i : kFileItems) m[i].visible = true;
        m.defaultItem = ListMenuItem::Execute;
    }
    return m;
}

RowAction DoubleClickAction(const DupResults& results, std::optional<std::size_t> row) {
    row = ValidRow(results, row);
    if (!row) return RowAction::Nothing;
    const DupRow& r = results.rows()[*row];
    if (r.kind == RowKind::Header) return RowAction::Nothing;
    return r.missing ? RowAction::Regroup : RowAction::Execute;
}

RowAction DeleteKeyAction(const DupResults& results, std::optional<std::size_t> row) {
    row = ValidRow(results, row);
    if (!row) return RowAction::Nothing;
    return results.rows()[*row].kind == RowKind::Header ? RowAction::RemoveGroupFromList
                                                       : RowAction::RemoveFromList;
}

int ResultColumnCount(SearchMode mode) { return mode == SearchMode::MP3Files ? 10 : 7; }

int NextNewGroupNumber(const std::vector<FileGroup>& groups) {
    // Counts up from 1 until an ID is free, so this always ends; with "#1" and "#3" taken it
    // returns 2.
    for (int n = 1;; ++n) {
        std::string id = "New Group ID #" + std::to_string(n);
        bool taken = false;
        for (const auto& g : groups) taken = taken || g.id == id;
        if (!taken) return n;
    }
}

FileGroup NewGroup(const std::vector<FileGroup>& groups) {
    int n = NextNewGroupNumber(groups);
    return {"New Group ID #" + std::to_string(n), "New Group #" + std::to_string(n), "*.*;"};
}

std::string TerminatedWildcards(std::string wildcards) {
    // "*.txt" becomes "*.txt;", while an empty text stays empty rather than becoming a lone ";".
    if (!wildcards.empty() && wildcards.back() != ';') wildcards += ';';
    return wildcards;
}

std::string FileGroupsText(const std::vector<FileGroup>& groups) {
    // Sections in order of their first row; the last row of an ID gives the values.
    std::vector<FileGroup> sections;
    // Groups A(x), B, A(y) give the sections A(y), B: a later row overwrites the earlier section
    // in its place.
    for (const auto& g : groups) {
        bool merged = false;
        for (auto& s : sections)
            if (s.id == g.id) {
                s = g;
                merged = true;
            }
        if (!merged) sections.push_back(g);
    }
    std::string out;
    for (const auto& s : sections)
        out += "[" + s.id + "]\r\nGroupName=" + s.name + "\r\nWildcards=" + s.wildcards + "\r\n\r\n";
    return out;
}

bool SaveFileGroups(const std::filesystem::path& file, const std::vector<FileGroup>& groups, std::string* error) {
    return platform::WriteFileAtomic(file, FileGroupsText(groups), error);
}

}  // namespace tidyrex::duplicates
