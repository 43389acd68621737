/*
 * Keeps the installed-software list behind the uninstall view. LoadInventory fills MyUninstall
 * from the configured source and marks records whose KeyName is listed in hidden.ini. The
 * publisher list, sorting and BuildView all work on that list, and BuildView copies the rows that
 * pass the filters into ViewRows. Check marks and the hidden flag are set both on a view row and
 * on its record, found through RecordOf. Hiding or restoring also rewrites hidden.ini, unless the
 * last load could not read it.
 */
#include "core/uninstall/inventory.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/settings/data_folder.h"
#include "core/text/encoding.h"
#include "platform/file_io.h"

namespace tidyrex::uninstall {

namespace fs = std::filesystem;

namespace {

// Folds only ASCII A to Z; every other byte passes unchanged, including each byte of a UTF-8
// sequence.
std::string lowerAZ(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool equalNoCase(const std::string& a, const std::string& b) { return lowerAZ(a) == lowerAZ(b); }

// A line of hidden.ini is kept as its bytes; one in the old code page names the key of
// its Windows-1252 reading as well.
bool hiddenLineNames(const std::string& line, const std::string& keyName) {
    // A line matches with ASCII case ignored or, only when it is not valid UTF-8, after decoding.
    // RestoreRows uses the same test, so a line in the old code page can still be removed.
    return equalNoCase(line, keyName) || (!IsValidUtf8(line) && equalNoCase(DecodeAnsiLine(line), keyName));
}

const std::string& keyOf(const TMyUninstallList& r, SortKey key) {
    switch (key) {
        case SortKey::Version: return r.DisplayVersion;
        case SortKey::Publisher: return r.Publisher;
        default: return r.DisplayName;
    }
}

}  // namespace

std::string UninstallConfig::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    if (text) return text(section, key, fallback);
    return std::string(fallback);
}

fs::path HiddenFileOf(const fs::path& dataFolder) { return ConfigFolderOf(dataFolder) / "hidden.ini"; }

void UninstallInventory::LoadInventory() {
    // ViewRows is cleared too and stays empty until BuildView runs again, since its copies would
    // not match the reloaded records.
    MyUninstall.clear();
    HiddenKeys.clear();
    ViewRows.clear();
    LineFile hidden = ReadLineFile(config_.hiddenFile);
    hiddenReadError_ = hidden.error;
    for (auto& line : hidden.lines)
        if (!line.empty()) HiddenKeys.push_back(std::move(line));
    if (!config_.source) return;
    std::string unknown = config_.Text("Uninstall", "Unknown", "Unknown");
    // A DisplayName already kept skips the entry, so the first one wins; the comparison is exact,
    // case included.
    for (auto& e : config_.source->Entries()) {
        bool duplicate = false;
        for (const auto& r : MyUninstall)
            if (r.DisplayName == e.DisplayName) {
                duplicate = true;
                break;
            }
        if (duplicate) continue;
        TMyUninstallList r;
        r.KeyName = e.KeyName;
        r.DisplayName = e.DisplayName;
        // Entries without a publisher share the looked-up text, so they form one publisher in the
        // list and the filter.
        r.Publisher = e.Publisher ? *e.Publisher : unknown;
        r.DisplayVersion = e.DisplayVersion;
        r.UninstallString = e.UninstallString;
        r.IsUpdate = e.IsUpdate;
        for (const auto& h : HiddenKeys)
            if (hiddenLineNames(h, e.KeyName)) {
                r.IsHidden = true;
                break;
            }
        // Entries() returns its list by value, and that list lives only for this loop, so the
        // argument vector can be moved out of it.
        r.UninstallArgv = std::move(e.UninstallArgv);
        r.RunAsCommandLine = e.RunAsCommandLine;
        r.KeyRemovable = e.KeyRemovable;
        MyUninstall.push_back(std::move(r));
    }
}

std::vector<std::string> UninstallInventory::BuildPublisherList() {
    // Index 0 is the all-publishers label. The search below starts at 1, so a publisher spelled
    // like the label is still listed.
    std::vector<std::string> list{config_.Text("Uninstall", "AllPublishers", "All Publishers")};
    // Sorts MyUninstall itself by publisher, as a side effect. Spellings that differ only in case
    // collapse to whichever comes first after this unstable sort, e.g. "contoso" and "Contoso"
    // give one item.
    SortInventory(SortKey::Publisher, SortDescending);
    for (const auto& r : MyUninstall) {
        bool known = false;
        for (size_t i = 1; i < list.size() && !known; ++i) known = equalNoCase(list[i], r.Publisher);
        if (!known) list.push_back(r.Publisher);
    }
    return list;
}

void UninstallInventory::SortInventory(SortKey key, bool descending) {
    auto compare = [&](const std::string& a, const std::string& b) {
        if (config_.locale) return config_.locale->compareNoCase(a, b);
        std::string x = lowerAZ(a), y = lowerAZ(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    };
    auto outOfOrder = [&](size_t j, size_t k) {
        int c = compare(keyOf(MyUninstall[j], key), keyOf(MyUninstall[k], key));
        return descending ? c < 0 : c > 0;
    };
    size_t n = MyUninstall.size();
    // Shell sort with halving gaps: n = 5 runs gap 2 then gap 1. The gap-1 pass is an insertion
    // sort, so the result is fully ordered, but equal keys may change places.
    for (size_t gap = n / 2; gap > 0; gap /= 2) {
        for (size_t i = 0; i + gap < n; ++i) {
            size_t j = i;
            while (outOfOrder(j, j + gap)) {
                std::swap(MyUninstall[j], MyUninstall[j + gap]);
                j = j > gap ? j - gap : 0;
            }
        }
    }
}

void UninstallInventory::BuildView(int publisherIndex, const std::string& publisherText, bool showHidden,
                                   bool showUpdates, const std::string& searchText) {
    ViewRows.clear();
    // The search ignores case only for A to Z. An empty search text keeps every row that the other
    // filters pass.
    std::string needle = lowerAZ(searchText);
    for (const auto& r : MyUninstall) {
        if (r.IsHidden && !showHidden) continue;
        if (r.IsUpdate && !showUpdates) continue;
        // Index 0 means all publishers. Any other index needs an exact, case-sensitive publisher
        // match, and the publisher is then left out of the search.
        if (publisherIndex != 0 && r.Publisher != publisherText) continue;
        if (!needle.empty()) {
            bool found = lowerAZ(r.DisplayName).find(needle) != std::string::npos ||
                         lowerAZ(r.DisplayVersion).find(needle) != std::string::npos ||
                         (publisherIndex == 0 && lowerAZ(r.Publisher).find(needle) != std::string::npos);
            if (!found) continue;
        }
        ViewRows.push_back(r);
    }
}

TMyUninstallList* UninstallInventory::RecordOf(const TMyUninstallList& row) {
    // Only one record per DisplayName survives the load, so at most one can match. The pointer
    // holds only until the next load.
    for (auto& r : MyUninstall)
        if (r.DisplayName == row.DisplayName && r.DisplayVersion == row.DisplayVersion) return &r;
    return nullptr;
}

void UninstallInventory::SetRowChecked(size_t viewRow, bool checked) {
    if (viewRow >= ViewRows.size()) return;
    ViewRows[viewRow].Checked = checked;
    if (auto* rec = RecordOf(ViewRows[viewRow])) rec->Checked = checked;
}

std::vector<size_t> UninstallInventory::ActionRows(std::optional<size_t> selected) const {
    std::vector<size_t> rows;
    for (size_t i = 0; i < ViewRows.size(); ++i)
        if (ViewRows[i].Checked) rows.push_back(i);
    // The selected row counts only when nothing is checked and it is in range; otherwise the list
    // may be empty.
    if (rows.empty() && selected && *selected < ViewRows.size()) rows.push_back(*selected);
    return rows;
}

bool UninstallInventory::hiddenUnwritable(std::string* error) const {
    if (hiddenReadError_.empty()) return false;
    if (error) *error = hiddenReadError_ + "; it is left as it is, so that the hidden entries in it are not lost";
    return true;
}

bool UninstallInventory::HideRows(std::optional<size_t> selected, std::string* error) {
    if (hiddenUnwritable(error)) return false;
    bool anyChecked = false;
    // Check marks are cleared only when the action worked on checked rows.
    for (const auto& r : ViewRows) anyChecked = anyChecked || r.Checked;
    for (size_t i : ActionRows(selected)) {
        auto& row = ViewRows[i];
        row.IsHidden = true;
        HiddenKeys.push_back(row.KeyName);
        if (anyChecked) row.Checked = false;
        if (auto* rec = RecordOf(row)) {
            rec->IsHidden = true;
            if (anyChecked) rec->Checked = false;
        }
    }
    return saveHidden(error);
}

bool UninstallInventory::RestoreRows(std::optional<size_t> selected, std::string* error) {
    if (hiddenUnwritable(error)) return false;
    bool anyChecked = false;
    for (const auto& r : ViewRows) anyChecked = anyChecked || r.Checked;
    for (size_t i : ActionRows(selected)) {
        auto& row = ViewRows[i];
        row.IsHidden = false;
        for (auto it = HiddenKeys.begin(); it != HiddenKeys.end(); ++it)
            if (hiddenLineNames(*it, row.KeyName)) {
                HiddenKeys.erase(it);
                break;
            }
        if (anyChecked) row.Checked = false;
        if (auto* rec = RecordOf(row)) {
            rec->IsHidden = false;
            if (anyChecked) rec->Checked = false;
        }
    }
    return saveHidden(error);
}

bool UninstallInventory::saveHidden(std::string* error) {
    std::error_code ec;
    // An empty list deletes the file. Under std::filesystem, a file that is already gone counts as
    // success.
    if (HiddenKeys.empty()) {
        fs::remove(config_.hiddenFile, ec);
        if (ec && error) *error = ec.message();
        return !ec;
    }
    fs::create_directories(config_.hiddenFile.parent_path(), ec);
    // A key name with a line break would come back as two names.
    std::vector<std::string> lines;
    // Such keys are left out of the file but stay in HiddenKeys until the next load.
    for (const auto& key : HiddenKeys)
        if (!HasLineBreak(key)) lines.push_back(key);
    return platform::WriteFileAtomic(config_.hiddenFile, JoinLinesCrLf(lines), error);
}

int UninstallInventory::Refresh(int publisherIndex, size_t publisherCount, std::vector<std::string>* publishers) {
    LoadInventory();
    auto list = BuildPublisherList();
    SortDescending = false;
    SortInventory(SortKey::Name, false);
    // Only the count is compared: 5 publishers before and after keeps index 3, a new sixth
    // publisher resets it to 0, and a same-size list that names other publishers keeps the index.
    int index = list.size() == publisherCount ? publisherIndex : 0;
    if (publishers) *publishers = std::move(list);
    return index;
}

}  // namespace tidyrex::uninstall
