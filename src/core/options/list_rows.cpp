/*
 * Holds the rules behind the Options dialog's editable lists. It checks new masks, exclusions,
 * temp folders and custom folders, builds the matching rows, sorts them, and picks the row to
 * select after a removal. The checks find duplicates by comparing a row's first field exactly,
 * with case, and the new rows take their origin from the list format of their kind.
 */
#include "core/options/list_rows.h"

#include <algorithm>

namespace tidyrex::options {

ListKind ListOf(ExclusionMode mode) {
    switch (mode) {
        case ExclusionMode::File: return ListKind::FileExclusions;
        case ExclusionMode::Folder: return ListKind::FolderExclusions;
        case ExclusionMode::EmptyFolder: return ListKind::EmptyExclusions;
        case ExclusionMode::Dupes: return ListKind::DupeExclusions;
    }
    return ListKind::FileExclusions;
}

ExclusionMode ExclusionModeOf(ListKind kind) {
    switch (kind) {
        case ListKind::FolderExclusions: return ExclusionMode::Folder;
        case ListKind::EmptyExclusions: return ExclusionMode::EmptyFolder;
        case ListKind::DupeExclusions: return ExclusionMode::Dupes;
        // Kinds that are not exclusion lists map to File as well, so ListOf(ExclusionModeOf(k))
        // gives back k only for the four exclusion kinds.
        default: return ExclusionMode::File;
    }
}

namespace {
bool HasFirst(const std::vector<ListEntry>& list, std::string_view text) {
    // Rows with no fields are passed over, so they never count as a duplicate.
    return std::any_of(list.begin(), list.end(),
                       [&](const ListEntry& e) { return !e.fields.empty() && e.first() == text; });
}
}  // namespace

MaskRefusal CheckNewMask(const std::vector<ListEntry>& list, std::string_view mask, std::string_view description) {
    // Both the mask and the description are required before looking for a duplicate.
    if (mask.empty() || description.empty()) return MaskRefusal::Empty;
    if (HasFirst(list, mask)) return MaskRefusal::Present;
    return MaskRefusal::None;
}

ListEntry NewMaskRow(std::string mask, std::string description) {
    ListEntry e;
    e.fields = {std::move(mask), std::move(description)};
    e.active = true;
    e.origin = std::string(FormatOf(ListKind::Masks).userFile);
    return e;
}

ExclusionRefusal CheckNewExclusion(const std::vector<ListEntry>& list, std::string_view text) {
    if (text.empty()) return ExclusionRefusal::Empty;
    if (HasFirst(list, text)) return ExclusionRefusal::Present;
    return ExclusionRefusal::None;
}

ListEntry NewExclusionRow(ExclusionMode mode, std::string text) {
    ListEntry e;
    e.fields = {std::move(text)};
    e.origin = std::string(FormatOf(ListOf(mode)).userFile);
    return e;
}

bool ChangeAccepted(std::string_view firstField) { return !firstField.empty(); }

TempFolderRefusal CheckNewTempFolder(const std::vector<ListEntry>& list, std::string_view folder) {
    if (folder.empty()) return TempFolderRefusal::Empty;
    if (HasFirst(list, folder)) return TempFolderRefusal::Exists;
    return TempFolderRefusal::None;
}

ListEntry NewTempFolderRow(std::string folder, bool deleteFolder, bool active) {
    ListEntry e;
    e.fields = {std::move(folder), deleteFolder ? "1" : "0"};
    e.active = active;
    e.origin = std::string(FormatOf(ListKind::TempFolders).userFile);
    return e;
}

DaysRefusal CheckDaysWhileTyping(std::string_view text) {
    // The digit test comes first, so "12a" is refused as an illegal symbol and the empty text
    // passes as None while typing.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return DaysRefusal::IllegalSymbol;
    if (text.empty()) return DaysRefusal::None;
    std::optional<std::int32_t> days = ParseDays(text);
    // Text that ParseDays cannot read, or a value above kMaxDays, counts as over the limit.
    return (!days || *days > kMaxDays) ? DaysRefusal::OverLimit : DaysRefusal::None;
}

CustomRefusal CheckCustomFolder(const std::vector<ListEntry>* listForNew, std::string_view folder,
                                std::string_view mask, std::string_view days) {
    if (folder.empty() || mask.empty()) return CustomRefusal::FolderOrMaskEmpty;
    std::optional<std::int32_t> n = ParseDays(days);
    if (!n || *n > kMaxDays) return CustomRefusal::DaysLimit;
    // A null list skips the duplicate test; a duplicate is a row with the same folder and mask,
    // whatever its description or days.
    if (listForNew && std::any_of(listForNew->begin(), listForNew->end(), [&](const ListEntry& e) {
            return e.fields.size() >= 2 && e.fields[0] == folder && e.fields[1] == mask;
        }))
        return CustomRefusal::Exists;
    return CustomRefusal::None;
}

ListEntry NewCustomRow(std::string folder, std::string mask, std::string description, std::string days,
                       bool active) {
    ListEntry e;
    e.fields = {std::move(folder), std::move(mask), std::move(description), std::move(days)};
    e.active = active;
    // The origin is the default file of the custom folder format.
    e.origin = std::string(FormatOf(ListKind::CustomFolders).defaultFile);
    return e;
}

std::optional<std::size_t> SelectionAfterRemoval(std::size_t countBefore, std::size_t removed) {
    if (countBefore <= 1) return std::nullopt;
    std::size_t left = countBefore - 1;
    // Selects the row that moved into the removed row's place, or the new last row. For example,
    // countBefore 5 with removed 2 gives 2, removed 4 gives 3, and countBefore 1 gives none.
    return removed < left ? removed : left - 1;
}

bool LessNoCaseAZ(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        // Only ASCII letters are folded; the comparison is by unsigned byte, so bytes above 127
        // sort after every letter.
        return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y));
    });
}

void SortRows(std::vector<ListEntry>& rows, const std::function<std::string(const ListEntry&)>& key) {
    std::vector<std::pair<std::string, ListEntry>> keyed;
    keyed.reserve(rows.size());
    // Each key is computed once per row; the rows are moved out and then moved back in sorted
    // order.
    for (auto& r : rows) keyed.emplace_back(key(r), std::move(r));
    // A stable sort keeps rows with equal keys in their earlier order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return LessNoCaseAZ(a.first, b.first); });
    rows.clear();
    for (auto& [k, r] : keyed) rows.push_back(std::move(r));
}

void SetAllActive(std::vector<ListEntry>& rows, bool active) {
    for (auto& r : rows) r.active = active;
}

std::string StatusLine(std::string_view caption, std::size_t count) {
    // For example, caption "Masks" with count 3 gives "Masks: 3".
    return std::string(caption) + ": " + std::to_string(count);
}

}  // namespace tidyrex::options
