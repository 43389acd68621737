/*
 * Holds the duplicate list as flat rows: one header row per group followed by its file rows, with
 * groupStarts_ indexing the headers. Build groups the found records by a hash of the active
 * criteria and confirms each candidate against the group's first record. The check functions keep
 * a header checked exactly when all its files are. Regroup, the list removals and the exclusion
 * takes drop rows, then remove any group left with fewer than two existing files and renumber the
 * rest.
 */
#include "core/duplicates/dup_results.h"

#include <algorithm>
#include <unordered_map>

#include "core/duplicates/dup_match.h"
#include "core/settings/data_folder.h"
#include "core/text/encoding.h"
#include "platform/file_io.h"

namespace tidyrex::duplicates {

namespace {

// Folds one value into a running hash; the order of folding matters, so every key folds its fields
// in the same order.
std::size_t mix(std::size_t h, std::uint64_t v) {
    return (h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2))) * 0xff51afd7ed558ccdull;
}

std::uint64_t hashLower(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        // Folds A-Z only, the same rule as EqualNoCaseAscii, so names that compare equal also hash
        // equal.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

std::uint64_t packed(const platform::LocalDateTime& t) {
    // A mixed-radix number that grows with the time for valid fields: one day later adds 86400,
    // one second later adds 1.
    return ((((static_cast<std::uint64_t>(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 +
           t.second;
}

bool later(const platform::LocalDateTime& a, const platform::LocalDateTime& b) { return packed(a) > packed(b); }

}  // namespace

bool PathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing; a failing
    // status or an empty path counts as missing.
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void DupResults::Clear() {
    rows_.clear();
    groupStarts_.clear();
}

void DupResults::Build(const std::vector<TDFL>& found, SearchMode mode, const DetectCriteria& criteria,
                       platform::ContentReader* reader, const ExistsFn& exists) {
    Clear();
    mode_ = mode;
    criteria_ = criteria;
    const bool id3 = mode == SearchMode::MP3Files;
    const DetectCriteria& c = criteria;
    std::vector<Id3Fields> tags;
    if (id3) {
        tags.reserve(found.size());
        for (const auto& r : found) {
            // Tags are read from the file only when a reader is given and the file still exists;
            // otherwise they are built from the file name with no tag data.
            bool readable = reader && exists(r.FullName);
            tags.push_back(readable ? ReadId3(*reader, r.FullName) : Id3FromTail(std::nullopt, FileNameOf(r.FullName)));
        }
    }
    auto key = [&](std::size_t i) {
        const TDFL& r = found[i];
        std::size_t h = 0;
        if (c.fileName) h = mix(h, hashLower(FileNameOf(r.FullName)));
        // Content implies size, so records with equal content always share this part of the key.
        if (c.fileSize || c.content) h = mix(h, r.Size);
        if (c.content) h = mix(h, r.Checksum);
        if (c.creationDate) h = mix(h, packed(r.Created));
        if (c.modificationDate) h = mix(h, packed(r.Modified));
        if (id3) {
            if (c.id3Artist) h = mix(h, hashLower(tags[i].artist));
            if (c.id3Album) h = mix(h, hashLower(tags[i].album));
            if (c.id3Title) h = mix(h, hashLower(tags[i].title));
        }
        return h;
    };
    // Same outcome as comparing every later record with each group's first record:
    // equal keys are the only candidates.
    std::vector<std::vector<std::size_t>> groups;  // record indexes
    std::unordered_map<std::size_t, std::vector<std::size_t>> byKey;  // key -> group indexes
    for (std::size_t i = 0; i < found.size(); ++i) {
        auto& candidates = byKey[key(i)];
        bool placed = false;
        // A record with an empty name never joins a group, so it stays alone and is dropped below.
        if (!found[i].FullName.empty()) {
            // A hash collision only adds candidates; RecordsMatch against each group's first
            // record decides, and the first matching group takes the record.
            for (std::size_t g : candidates) {
                std::size_t first = groups[g].front();
                if (RecordsMatch(found[first], found[i], c, id3 ? &tags[first] : nullptr, id3 ? &tags[i] : nullptr)) {
                    groups[g].push_back(i);
                    placed = true;
                    break;
                }
            }
        }
        if (!placed) {
            candidates.push_back(groups.size());
            groups.push_back({i});
        }
    }
    // Groups are numbered from 1 in the order of their first records.
    int number = 0;
    for (const auto& g : groups) {
        // A file alone is no duplicate (a list saved without its other copies).
        if (g.size() < 2) continue;
        DupRow header;
        header.kind = RowKind::Header;
        header.groupNumber = ++number;
        rows_.push_back(std::move(header));
        for (std::size_t i : g) {
            DupRow row;
            row.record = found[i];
            // Tags stay on the row only for files that still exist.
            if (id3 && exists(found[i].FullName)) row.id3 = tags[i];
            rows_.push_back(std::move(row));
        }
    }
    rebuildGroupStarts();
}

// Must follow every change to rows_; it holds the header row indexes in ascending order.
void DupResults::rebuildGroupStarts() {
    groupStarts_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].kind == RowKind::Header) groupStarts_.push_back(i);
}

std::size_t DupResults::fileRowCount() const {
    return static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const DupRow& r) { return r.kind == RowKind::File; }));
}

std::size_t DupResults::checkedCount() const {
    return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](const DupRow& r) { return r.checked; }));
}

// Walks back to the nearest header at or before row, then forward to the next header; the span is
// the file rows in between. Example: with a header at 4, files at 5 to 7 and the next header at 8,
// any row from 4 to 7 gives {5, 8}.
std::pair<std::size_t, std::size_t> DupResults::groupSpan(std::size_t row) const {
    std::size_t header = row;
    while (header > 0 && rows_[header].kind != RowKind::Header) --header;
    std::size_t end = header + 1;
    while (end < rows_.size() && rows_[end].kind != RowKind::Header) ++end;
    return {rows_[header].kind == RowKind::Header ? header + 1 : header, end};
}

void DupResults::updateHeader(std::size_t row) {
    auto [first, end] = groupSpan(row);
    if (first == 0 || rows_[first - 1].kind != RowKind::Header) return;
    // A group with no file rows never shows its header checked.
    bool all = first < end;
    for (std::size_t i = first; i < end; ++i) all = all && rows_[i].checked;
    rows_[first - 1].checked = all;
}

void DupResults::setGroup(std::size_t headerRow, bool checked) {
    if (headerRow >= rows_.size() || rows_[headerRow].kind != RowKind::Header) return;
    rows_[headerRow].checked = checked;
    auto [first, end] = groupSpan(headerRow);
    for (std::size_t i = first; i < end; ++i) rows_[i].checked = checked;
}

void DupResults::SetChecked(std::size_t row, bool checked) {
    if (row >= rows_.size()) return;
    // Checking a header checks its whole group; checking a file row recomputes its header
    // afterwards.
    if (rows_[row].kind == RowKind::Header) {
        setGroup(row, checked);
    } else {
        rows_[row].checked = checked;
        updateHeader(row);
    }
}

void DupResults::SelectAll() {
    // Headers are checked too, so Buttons then sees every row checked.
    for (auto& r : rows_) r.checked = true;
}

void DupResults::UnselectAll() {
    for (auto& r : rows_) r.checked = false;
}

void DupResults::Invert() {
    for (auto& r : rows_)
        if (r.kind == RowKind::File) r.checked = !r.checked;
    // Only file rows flip; each header is then recomputed from its files.
    for (std::size_t h : groupStarts_) updateHeader(h);
}

void DupResults::AutoSelect() {
    UnselectAll();
    for (std::size_t h : groupStarts_) {
        auto [first, end] = groupSpan(h);
        if (first >= end) continue;
        // Keeps the most recently modified file of each group and checks every other one. Among
        // equal times the first file is kept, because later is strict. Headers stay unchecked.
        std::size_t keep = first;
        for (std::size_t i = first + 1; i < end; ++i)
            if (later(rows_[i].record.Modified, rows_[keep].record.Modified)) keep = i;
        for (std::size_t i = first; i < end; ++i) rows_[i].checked = i != keep;
    }
}

ButtonState DupResults::Buttons() const {
    // Header rows are counted too, so all means every row, headers included, is checked.
    std::size_t checked = checkedCount();
    ButtonState b;
    bool all = !rows_.empty() && checked == rows_.size();
    b.Delete = checked > 0;
    b.SelectAll = !all;
    b.UnselectAll = checked > 0;
    b.Invert = checked > 0 && !all;
    b.Auto = true;
    b.SaveAs = true;
    return b;
}

std::size_t DupResults::MarkMissing(const ExistsFn& exists) {
    std::size_t count = 0;
    for (auto& r : rows_) {
        if (r.kind != RowKind::File) continue;
        // missing is only ever set here and never cleared; files already marked and still absent
        // are counted again.
        if (!exists(r.record.FullName)) {
            r.missing = true;
            ++count;
        }
    }
    return count;
}

std::size_t DupResults::VanishedCheck(const std::function<bool(std::size_t)>& askRegroup, const ExistsFn& exists) {
    std::size_t count = MarkMissing(exists);
    // A null askRegroup regroups without asking; when nothing is missing there is no question and
    // no change.
    if (count > 0 && (!askRegroup || askRegroup(count))) Regroup(exists);
    return count;
}

void DupResults::Regroup(const ExistsFn& exists) {
    if (rows_.empty()) return;
    std::vector<DupRow> kept;
    kept.reserve(rows_.size());
    std::size_t header = std::string::npos;
    std::size_t members = 0;
    // header is the index in kept of the open group's header, so resizing to it drops the header
    // with its surviving files. Example: a header with three files, two of them gone, keeps one
    // member, so the whole group goes.
    auto closeGroup = [&] {
        // A group left with fewer than two members goes, header and all.
        if (header != std::string::npos && members < 2) kept.resize(header);
        header = std::string::npos;
        members = 0;
    };
    // Files that no longer exist go, whatever their checked or missing state.
    for (auto& r : rows_) {
        if (r.kind == RowKind::Header) {
            closeGroup();
            header = kept.size();
            kept.push_back(std::move(r));
        } else if (exists(r.record.FullName)) {
            kept.push_back(std::move(r));
            ++members;
        }
    }
    closeGroup();
    rows_ = std::move(kept);
    int number = 0;
    for (auto& r : rows_)
        if (r.kind == RowKind::Header) r.groupNumber = ++number;
    rebuildGroupStarts();
}

void DupResults::EraseRows(std::vector<std::size_t> which) {
    // Rows are erased from the highest index down so the lower indexes stay valid; duplicate and
    // out-of-range indexes are dropped. Groups are not re-formed here, so callers regroup
    // afterwards.
    std::sort(which.begin(), which.end());
    which.erase(std::unique(which.begin(), which.end()), which.end());
    for (auto it = which.rbegin(); it != which.rend(); ++it)
        if (*it < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*it));
    rebuildGroupStarts();
}

void DupResults::RemoveFromList(std::size_t row, const ExistsFn& exists) {
    if (row >= rows_.size() || rows_[row].kind != RowKind::File) return;
    EraseRows({row});
    Regroup(exists);
}

void DupResults::RemoveGroupFromList(std::size_t headerRow, const ExistsFn& exists) {
    if (headerRow >= rows_.size() || rows_[headerRow].kind != RowKind::Header) return;
    auto [first, end] = groupSpan(headerRow);
    std::vector<std::size_t> which;
    for (std::size_t i = first; i < end; ++i) which.push_back(i);
    EraseRows(which);
    // When only the header is left the list is cleared; otherwise Regroup drops the now empty
    // header.
    if (rows_.size() == 1) {
        Clear();
        return;
    }
    Regroup(exists);
}

namespace {

bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::vector<std::string> DupResults::TakeFileExclusions(std::optional<std::size_t> selectedRow,
                                                        const ExistsFn& exists, std::vector<std::string>* refused) {
    std::vector<std::string> entries;
    std::vector<std::size_t> which;
    bool anyChecked = checkedCount() > 0;
    // Takes the checked file rows when any row is checked, otherwise the selected row alone. The
    // walk runs from the end, so entries come out in reverse list order.
    for (std::size_t i = rows_.size(); i-- > 0;) {
        const DupRow& r = rows_[i];
        if (r.kind != RowKind::File) continue;
        if (anyChecked ? r.checked : (selectedRow && *selectedRow == i)) {
            // A name with a line break cannot be one line of the exclusion file, so it stays in
            // the list and is reported in refused.
            if (holdsLineBreak(r.record.FullName)) {
                if (refused) refused->push_back(r.record.FullName);
                continue;
            }
            entries.push_back(LiteralPattern(r.record.FullName));
            which.push_back(i);
        }
    }
    EraseRows(which);
    Regroup(exists);
    return entries;
}

std::vector<std::string> DupResults::TakeFolderExclusions(std::optional<std::size_t> selectedRow,
                                                          const ExistsFn& exists, std::vector<std::string>* refused) {
    std::vector<std::string> masks;
    bool anyChecked = checkedCount() > 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const DupRow& r = rows_[i];
        if (r.kind != RowKind::File) continue;
        if (!(anyChecked ? r.checked : (selectedRow && *selectedRow == i))) continue;
        std::string folder(FolderOf(r.record.FullName));
        // The folder always ends in "/", so an empty folder becomes "/"; the second pass builds
        // the same form for matching.
        if (folder.empty() || folder.back() != '/') folder.push_back('/');
        if (holdsLineBreak(folder)) {
            if (refused && std::find(refused->begin(), refused->end(), folder) == refused->end())
                refused->push_back(folder);
            continue;
        }
        std::string mask = LiteralPattern(folder) + "*";
        // Each folder gives one mask, however many of its files are selected.
        if (std::find(masks.begin(), masks.end(), mask) == masks.end()) masks.push_back(mask);
    }
    std::vector<Pattern> prepared(masks.begin(), masks.end());
    std::vector<std::size_t> which;
    for (std::size_t i = rows_.size(); i-- > 0;) {
        const DupRow& r = rows_[i];
        // This pass removes every existing file row whose folder a mask matches, checked or not;
        // rows marked missing are skipped here.
        if (r.kind != RowKind::File || r.missing) continue;
        std::string folder(FolderOf(r.record.FullName));
        if (folder.empty() || folder.back() != '/') folder.push_back('/');
        for (const auto& m : prepared) {
            if (m.matches(folder)) {
                which.push_back(i);
                break;
            }
        }
    }
    EraseRows(which);
    Regroup(exists);
    return masks;
}

bool AppendDupeExclusions(const std::filesystem::path& configFolder, const std::vector<std::string>& entries,
                          std::string* error) {
    // Entries with line breaks are dropped here as well, since each line of the file holds one
    // entry.
    std::vector<std::string> lines;
    for (const auto& e : entries)
        if (e.find_first_of("\r\n") == std::string::npos) lines.push_back(e);
    std::error_code ec;
    // The folder's error code is not checked; the result returned is that of the append.
    std::filesystem::create_directories(configFolder, ec);
    return AppendListLines(configFolder / "udupes_ex.ini", lines, error);
}

}  // namespace tidyrex::duplicates
