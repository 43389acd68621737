/*
 * Keeps the shown rows of the cleanup results as a list of item positions in MyTemps, together
 * with their total size and checked count. Every method here that changes MyTemps (deleting
 * vanished or removed items, sorting) rebuilds the rows through ApplyFilter afterwards, because a
 * stored position is only valid for the MyTemps order it was taken from. recount derives both
 * totals from the rows, while SetChecked adjusts the count by one. The exclusion methods turn
 * shown rows into list lines and leave it to the caller to save them and remove the rows.
 */
#include "core/cleanup/results_view.h"

#include <algorithm>
#include <unordered_set>

#include "core/text/match_pattern.h"
#include "platform/file_ops.h"

namespace tidyrex::cleanup {

namespace {

// Lower-case ASCII: the group filter's case rule for the language texts it holds.
std::string Folded(std::string_view s) {
    // Only ASCII letters are folded, so two descriptions that differ only in non-ASCII letter case
    // stay distinct.
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool EntryExists(const std::string& path) {
    std::string p = path;
    // A folder's stored path ends with "/", and the slash is dropped before the stat; a lone "/"
    // is kept as it is.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return platform::StatEntry(p).has_value();
}

ResultsView::ResultsView(MyTemps& temps, ExistsTest exists) : temps_(temps), exists_(std::move(exists)) {}

void ResultsView::Clear() {
    rows_.clear();
    total_ = 0;
    checked_ = 0;
}

void ResultsView::ShowAll() {
    group_.reset();
    rows_.resize(temps_.ItemCount());
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = i;
    recount();
}

std::vector<std::string> ResultsView::Groups() const {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& [description, count] : temps_.GroupCounts()) {
        (void)count;
        // The first spelling met wins: "Logs" then "logs" yields only "Logs".
        if (seen.insert(Folded(description)).second) out.push_back(description);
    }
    return out;
}

std::size_t ResultsView::ApplyFilter() {
    // Clear also zeroes the totals, which recount restores at the end.
    Clear();
    std::vector<std::size_t> vanished;
    std::string path;
    for (std::size_t i = 0; i < temps_.ItemCount(); ++i) {
        if (group_ && temps_.Description(i) != *group_) continue;
        path.assign(temps_.Folder(i));
        path += temps_.Name(i);
        // Vanished positions are collected in ascending order, because i only grows; the
        // adjustment loop below relies on that.
        if (!exists_(path)) vanished.push_back(i);
        else rows_.push_back(i);
    }
    // From the back, so earlier positions stay valid while items go.
    for (auto it = vanished.rbegin(); it != vanished.rend(); ++it) temps_.DeleteItem(*it);
    // Shown positions after a vanished one move up by the number gone before them.
    if (!vanished.empty()) {
        // Example: vanished {2,5} and rows {0,1,3,4,6} become {0,1,2,3,4}. Row 3 has one vanished
        // item before it, and row 6 has two.
        std::size_t gone = 0;
        for (auto& r : rows_) {
            while (gone < vanished.size() && vanished[gone] < r) ++gone;
            r -= gone;
        }
    }
    recount();
    return vanished.size();
}

void ResultsView::recount() {
    total_ = 0;
    checked_ = 0;
    for (std::size_t i : rows_) {
        // TotalSize covers every shown row, checked or not.
        total_ += temps_.Size(i);
        checked_ += temps_.Selected(i) ? 1 : 0;
    }
}

void ResultsView::SetChecked(std::size_t row, bool value) {
    std::size_t i = rows_[row];
    // This early return keeps checked_ from counting the same mark twice.
    if (temps_.Selected(i) == value) return;
    temps_.SetSelectedAt(i, value);
    if (value) ++checked_;
    else --checked_;
}

void ResultsView::MarkRows(Mark mark, const std::function<void(std::size_t)>& step) {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        std::size_t i = rows_[row];
        // Invert flips each row by itself, so a mixed selection swaps rather than becoming
        // uniform.
        bool value = mark == Mark::All ? true : mark == Mark::None ? false : !temps_.Selected(i);
        temps_.SetSelectedAt(i, value);
        if (step) step(row);
    }
    // The count is rebuilt once at the end rather than per row, since Invert may move it either
    // way.
    recount();
}

std::optional<std::size_t> ResultsView::RemoveRows(const std::vector<std::size_t>& rows) {
    if (rows.empty()) return std::nullopt;
    // The highlight row is taken from the requested rows, including any that are out of range and
    // skipped below.
    std::size_t first = *std::min_element(rows.begin(), rows.end());
    std::vector<std::size_t> items;
    items.reserve(rows.size());
    for (std::size_t r : rows)
        if (r < rows_.size()) items.push_back(rows_[r]);
    std::sort(items.begin(), items.end());
    // Duplicate rows are removed here, so no item is deleted twice. Deleting from the back keeps
    // the remaining positions valid.
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (auto it = items.rbegin(); it != items.rend(); ++it) temps_.DeleteItem(*it);
    // ApplyFilter also runs the existence test, so further items that have vanished leave MyTemps
    // too.
    ApplyFilter();
    if (rows_.empty()) return std::nullopt;
    // Example: with rows {4,7} removed and 3 rows left, the highlight goes to row 2.
    return std::min(first, rows_.size() - 1);
}

bool FitsOnListLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

ExclusionLines ResultsView::LocalExclusion(const std::vector<std::size_t>& rows,
                                           std::string_view emptyFolderDescription) const {
    ExclusionLines out;
    for (std::size_t r : rows) {
        if (r >= rows_.size()) continue;
        std::size_t i = rows_[r];
        std::string path = std::string(temps_.Folder(i)) + std::string(temps_.Name(i));
        // Drops the folder's trailing "/" so that the line names the folder itself.
        if (temps_.IsFolder(i)) path.pop_back();
        // A path with a line break would split into two list lines, so it is reported as refused
        // rather than written.
        if (!FitsOnListLine(path)) {
            out.refused.push_back(path);
            continue;
        }
        out.rows.push_back(r);
        std::string line = LiteralPattern(path);
        if (temps_.IsFolder(i)) {
            // Only an exact description match sends a folder to the empty-folder list. Any other
            // folder goes to the folder list.
            if (temps_.Description(i) == emptyFolderDescription) out.emptyFolders.push_back(line);
            else out.folders.push_back(line);
        } else {
            out.files.push_back(line);
        }
    }
    return out;
}

ResultsView::GlobalPlan ResultsView::GlobalExclusion(const std::vector<std::size_t>& rows) const {
    GlobalPlan plan;
    std::unordered_set<std::string> seen;
    std::vector<Pattern> below;
    for (std::size_t r : rows) {
        if (r >= rows_.size()) continue;
        std::string folder(temps_.Folder(rows_[r]));
        // Folders that differ only in ASCII case produce one pattern, and the first spelling is
        // kept.
        if (!seen.insert(Folded(folder)).second) continue;
        if (!FitsOnListLine(folder)) {
            plan.refused.push_back(folder);
            continue;
        }
        plan.folders.push_back(LiteralPattern(folder));
        // Adding "*" lets the same pattern match the folder and every folder below it, because
        // folder paths end with "/".
        below.emplace_back(plan.folders.back() + "*");
    }
    std::vector<bool> taken(rows_.size(), false);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        std::string_view folder = temps_.Folder(rows_[r]);
        for (const auto& p : below)
            if (p.matches(folder)) {
                taken[r] = true;
                break;
            }
    }
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (taken[r]) plan.rows.push_back(r);
    return plan;
}

bool ResultsView::SortByColumn(int column, const platform::Locale& locale) {
    static constexpr SortKey kKeys[] = {SortKey::Name, SortKey::Folder, SortKey::Description, SortKey::Size};
    // An unknown column neither flips the flag nor sorts.
    if (column < 0 || column > 3) return descending_;
    descending_ = !descending_;
    temps_.SortItems(kKeys[column], descending_, locale);
    // Sorting reorders MyTemps, so the rows have to be rebuilt from the new positions.
    ApplyFilter();
    return descending_;
}

}  // namespace tidyrex::cleanup
