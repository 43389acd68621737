#pragma once
// The result list of a duplicate search or a loaded list: group headers followed by
// their members, the check marks and their rules, Auto select, regrouping, the
// vanished-files check and the exclusions added from the list. One model for the
// program's window and the command line.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/duplicates/search_settings.h"
#include "core/duplicates/tdfl.h"

namespace tidyrex::duplicates {

enum class RowKind { Header, File };

struct DupRow {
    RowKind kind = RowKind::File;
    int groupNumber = 0;          // headers: 1, 2, ...
    TDFL record;                  // file rows
    std::optional<Id3Fields> id3; // MP3 Files mode, read when the row was made and the file existed
    bool checked = false;
    bool missing = false;         // its file was found gone; the mark stays
};

// Whether a path exists (without following a final link); replaceable in tests.
using ExistsFn = std::function<bool(const std::string& path)>;
bool PathExists(const std::string& path);

struct ButtonState {
    bool Delete = false, SelectAll = false, UnselectAll = false, Invert = false, Auto = true, SaveAs = true;
    bool operator==(const ButtonState&) const = default;
};

class DupResults {
public:
    // Groups the found records: groups in the order of their first record, members in
    // list order. MP3 Files mode reads the tags of existing files through reader.
    void Build(const std::vector<TDFL>& found, SearchMode mode, const DetectCriteria& criteria,
               platform::ContentReader* reader = nullptr, const ExistsFn& exists = PathExists);
    void Clear();

    const std::vector<DupRow>& rows() const { return rows_; }
    const std::vector<std::size_t>& GroupStarts() const { return groupStarts_; }
    SearchMode mode() const { return mode_; }
    const DetectCriteria& criteria() const { return criteria_; }
    std::size_t fileRowCount() const;
    // "Total records:" and the number of file rows (grouped digits are the caller's).
    std::size_t checkedCount() const;
    // The rows of the group of a row (header or member): [first member, end).
    std::pair<std::size_t, std::size_t> groupSpan(std::size_t row) const;

    // Check marks. SetChecked is a click on the row's box; the others are the menu's.
    void SetChecked(std::size_t row, bool checked);
    void Select(std::size_t row) { SetChecked(row, true); }
    void Unselect(std::size_t row) { SetChecked(row, false); }
    void SelectGroup(std::size_t headerRow) { setGroup(headerRow, true); }
    void UnselectGroup(std::size_t headerRow) { setGroup(headerRow, false); }
    void SelectAll();
    void UnselectAll();
    void Invert();
    // Checks every member but the one modified last (the upper one among equals).
    void AutoSelect();
    ButtonState Buttons() const;

    // Marks rows whose file is gone (as drawing does); returns how many rows are missing.
    std::size_t MarkMissing(const ExistsFn& exists = PathExists);
    // The vanished-files check: when files are gone, ask(count); any answer but No regroups.
    // Returns the count of missing files.
    std::size_t VanishedCheck(const std::function<bool(std::size_t count)>& askRegroup,
                              const ExistsFn& exists = PathExists);
    // Drops rows of files that are gone and groups left with fewer than two members;
    // renumbers the groups from 1.
    void Regroup(const ExistsFn& exists = PathExists);
    // The list menu: take the selected file row, or the selected header's whole group,
    // out of the list (files on disk are not touched).
    void RemoveFromList(std::size_t row, const ExistsFn& exists = PathExists);
    void RemoveGroupFromList(std::size_t headerRow, const ExistsFn& exists = PathExists);
    // Removes rows by index (descending order not required); no regrouping.
    void EraseRows(std::vector<std::size_t> rows);

    // "Add to the list of exclusions": the checked files (or the selected row) as
    // patterns that match exactly their full paths, or their folders followed by "/*".
    // Their rows leave the list, which is then regrouped. Returns the entries to append
    // to udupes_ex.ini, in order. A path a list line cannot hold (a line break) is
    // added to refused and its row stays.
    std::vector<std::string> TakeFileExclusions(std::optional<std::size_t> selectedRow,
                                                const ExistsFn& exists = PathExists,
                                                std::vector<std::string>* refused = nullptr);
    std::vector<std::string> TakeFolderExclusions(std::optional<std::size_t> selectedRow,
                                                  const ExistsFn& exists = PathExists,
                                                  std::vector<std::string>* refused = nullptr);

private:
    void setGroup(std::size_t headerRow, bool checked);
    void updateHeader(std::size_t anyRowOfGroup);
    void rebuildGroupStarts();
    void addGroup(const std::vector<const TDFL*>& members, platform::ContentReader* reader, const ExistsFn& exists);

    std::vector<DupRow> rows_;
    std::vector<std::size_t> groupStarts_;
    SearchMode mode_ = SearchMode::FileGroups;
    DetectCriteria criteria_;
};

// Appends entries to udupes_ex.ini in the configuration folder (created when missing),
// one per line. Entries holding a line break are refused (they would split a line).
bool AppendDupeExclusions(const std::filesystem::path& configFolder, const std::vector<std::string>& entries,
                          std::string* error = nullptr);

}  // namespace tidyrex::duplicates
