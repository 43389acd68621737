/*
 * Holds the startup list as the screen shows it: rows from the inventory, sorted by the clicked
 * column, with cell texts, notes, the commands that apply and the places a row can move to. rows_,
 * overrides_ and loadIndex_ are parallel vectors with one shared index, and sort reorders all
 * three together. Every operation runs on a copy of the row. Reload then rereads everything,
 * rebuilds the places and reapplies the current sort, so an index taken before an operation may
 * name another row afterwards. Reset swaps the config and clears the rows and the sort; the rows
 * stay empty until the next Reload.
 */
#include "core/startup/startup_screen.h"

#include <algorithm>
#include <system_error>

#include "core/startup/inventory.h"

namespace tidyrex::startup {

namespace fs = std::filesystem;

namespace {

// Indexed by place. When registry locations exist, index i is RunLocations()[i].
constexpr const char* kMenuNames[kPlaceCount] = {
    "HKEYCURRENTUSERRun1",          "HKEYCURRENTUSERRunOnce1",      "HKEYLOCALMACHINERun1",
    "HKEYLOCALMACHINERunOnce1",     "HKEYLOCALMACHINERunServices1", "HKEYLOCALMACHINERunServicesOnce1"};
constexpr const char* kRadioNames[kPlaceCount] = {"rbUserRun",       "rbUserRunOnce",   "rbAllRun",
                                                   "rbAllRunOnce",    "rbAllRunService", "rbAllRunServiceOnce"};
// The places a launcher folder takes: this user's Run and the machine's Run.
constexpr std::size_t kUserPlace = 0;
// Launcher folders reuse the slots of user Run and machine Run, so the user folder is place 0 and
// the system folder place 2.
constexpr std::size_t kSystemPlace = 2;

// Replaces only the first "%s". A text without it comes back unchanged, without the value.
std::string fill(std::string text, const std::string& value) {
    auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, value);
    return text;
}

}  // namespace

// With registry locations, the first min(6, count) are offered and folders are never offered.
// Without them and without desktopRules, nothing is offered. Otherwise at most places 0 and 2 are
// offered.
std::array<EntryPlace, kPlaceCount> EntryPlaces(const StartupConfig& config) {
    std::array<EntryPlace, kPlaceCount> places;
    for (std::size_t i = 0; i < kPlaceCount; ++i) {
        places[i].menuName = kMenuNames[i];
        places[i].radioName = kRadioNames[i];
    }
    if (!config.runLocations.empty()) {
        for (std::size_t i = 0; i < kPlaceCount && i < config.runLocations.size(); ++i) {
            places[i].offered = true;
            places[i].caption = config.runLocations[i].displayName;
            places[i].location = config.runLocations[i];
        }
        return places;
    }
    if (!config.desktopRules) return places;
    if (!config.userFolder.empty()) {
        places[kUserPlace].offered = true;
        places[kUserPlace].folder = config.userFolder;
        places[kUserPlace].caption = FolderDisplay(config.userFolder);
    }
    // The first system folder that exists (a distribution may name one that does not).
    fs::path system;
    for (const auto& f : config.commonFolders) {
        std::error_code ec;
        // The error_code overload makes an unreadable folder count as missing instead of throwing.
        // The system.empty() check keeps the first existing folder.
        if (system.empty() && fs::is_directory(f, ec)) system = f;
    }
    // When none exists, the first listed folder is still offered; MoveLauncher decides what
    // happens when the target is missing.
    if (system.empty() && !config.commonFolders.empty()) system = config.commonFolders.front();
    if (!system.empty()) {
        places[kSystemPlace].offered = true;
        places[kSystemPlace].folder = system;
        places[kSystemPlace].caption = FolderDisplay(system);
    }
    return places;
}

// Folds only ASCII a-z to upper case and compares bytes, with a shorter prefix first. Example:
// "a_" against "aB" compares '_' (0x5F) with 'B' (0x42) and returns 1, and "abc" against "ABCd"
// returns -1.
int CompareListText(const std::string& a, const std::string& b) {
    auto fold = [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
    };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// places_ is computed from the member config_, since the parameter has already been moved from.
StartupScreen::StartupScreen(StartupConfig config) : config_(std::move(config)), places_(EntryPlaces(config_)) {}

void StartupScreen::Reset(StartupConfig config) {
    config_ = std::move(config);
    places_ = EntryPlaces(config_);
    rows_.clear();
    overrides_.clear();
    loadIndex_.clear();
    notes_.clear();
    ForgetSort();
}

// notes_ is cleared first so the load fills it fresh. loadIndex_ records load order 0..n-1 as the
// sort tie-breaker, and the previous sort column and direction are reapplied.
void StartupScreen::Reload() {
    notes_.clear();
    rows_ = LoadStartupEntries(config_, &notes_);
    overrides_.clear();
    loadIndex_.clear();
    for (const auto& r : rows_) {
        loadIndex_.push_back(overrides_.size());
        overrides_.push_back(overrideOf(r));
    }
    places_ = EntryPlaces(config_);
    sort();
}

// Non-empty only for a link disabled through the store, not switched off in place, whose record
// names an override file and whose RootKey is not the user folder. That is the copy keeping a
// common launcher off. This costs one record read per such row on every Reload.
std::string StartupScreen::overrideOf(const StartupEntry& r) const {
    if (r.Type != EntryType::Link || r.Status != EntryStatus::Disabled || r.switchedOffInPlace) return {};
    auto rec = ReadDisabledRecord(config_, r.Name);
    if (!rec || rec->overrideFile.empty() || SameFolder(rec->RootKey, config_.userFolder)) return {};
    return rec->overrideFile;
}

void StartupScreen::ForgetSort() {
    sortColumn_.reset();
    descending_ = false;
}

// An out-of-range column leaves the order alone and reports the current direction. The same column
// flips direction; a new column starts ascending.
bool StartupScreen::HeaderClick(int column) {
    if (column < 0 || column >= kStartupColumnCount) return descending_;
    if (sortColumn_ == column) {
        descending_ = !descending_;
    } else {
        sortColumn_ = column;
        descending_ = false;
    }
    sort();
    return descending_;
}

// With no column chosen, rows stay in load order.
void StartupScreen::sort() {
    if (!sortColumn_) return;
    int column = *sortColumn_;
    // Texts once per row, not per comparison; equal texts stay in load order either way.
    std::vector<std::size_t> order(rows_.size());
    std::vector<std::string> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        order[i] = i;
        keys[i] = CellText(i, column);
    }
    bool descending = descending_;
    // std::sort is not stable, so ties fall back to loadIndex_, which is not reversed for
    // descending. Example: two rows named "app", loaded 3rd and 7th, keep the 3rd first in both
    // directions.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        int c = CompareListText(keys[a], keys[b]);
        if (c != 0) return descending ? c > 0 : c < 0;
        return loadIndex_[a] < loadIndex_[b];
    });
    std::vector<StartupEntry> rows;
    std::vector<std::string> overrides;
    std::vector<std::size_t> loadIndex;
    // Moves out of the old vectors in the new order, so the three vectors stay aligned.
    for (std::size_t i : order) {
        rows.push_back(std::move(rows_[i]));
        overrides.push_back(std::move(overrides_[i]));
        loadIndex.push_back(loadIndex_[i]);
    }
    rows_ = std::move(rows);
    overrides_ = std::move(overrides);
    loadIndex_ = std::move(loadIndex);
}

// Sorting uses these shown texts, so an active row that never starts sorts under "Never starts",
// and Type sorts by the translated words.
std::string StartupScreen::CellText(std::size_t i, int column) const {
    const StartupEntry& r = rows_[i];
    switch (static_cast<StartupColumn>(column)) {
        case StartupColumn::Name: return r.Name;
        case StartupColumn::Status:
            if (r.Status == EntryStatus::Active && !r.neverStarts.empty())
                return config_.Text("StartupManager", "RecStatusNeverStarts", "Never starts");
            return StatusText(config_, r.Status);
        case StartupColumn::Type: return TypeText(config_, r.Type);
        case StartupColumn::File: return r.File;
        case StartupColumn::Location:
            if (!OverrideCopy(i).empty())
                return r.Location + " (" +
                       config_.Text("StartupManager", "OverriddenForUser", "overridden for this user") + ")";
            return r.Location;
    }
    return {};
}

// The first matching case wins: never starts, then override copy, then switched off in place, then
// active system launcher, then stored. Registry rows get no note.
std::string StartupScreen::RowNote(std::size_t i) const {
    const StartupEntry& r = rows_[i];
    if (r.Type != EntryType::Link) return {};
    if (r.Status == EntryStatus::Active && !r.neverStarts.empty()) return r.neverStarts;
    if (std::string copy = OverrideCopy(i); !copy.empty())
        return fill(config_.Text("StartupManager", "NoteOverride",
                                 "Switched off for this user by a copy with Hidden=true: %s. The system's own "
                                 "launcher is not changed."),
                    copy);
    if (r.switchedOffInPlace) {
        // A switched-off row whose folder is neither exactly the user folder nor a system folder
        // is reported as sitting in a sub-folder.
        if (!SameFolder(r.Location, config_.userFolder) && !IsSystemFolder(config_, r.Location))
            return fill(config_.Text("StartupManager", "NoteSubFolder",
                                     "In a sub-folder: sessions start only the launchers at the top of %s."),
                        FolderDisplay(config_.userFolder));
        return config_.Text("StartupManager", "NoteSwitchedOff",
                            "Switched off in its own file (Hidden=true or X-GNOME-Autostart-enabled=false).");
    }
    if (r.Status == EntryStatus::Active && IsSystemFolder(config_, r.Location))
        return fill(config_.Text("StartupManager", "NoteSystem",
                                 "A launcher of the system: Disable switches it off for this user only, by a copy "
                                 "with Hidden=true in %s."),
                    FolderDisplay(config_.userFolder));
    if (r.Status == EntryStatus::Disabled)
        return fill(config_.Text("StartupManager", "NoteStored", "Kept in %s until it is enabled again."),
                    FolderDisplay(config_.storeFolder));
    return {};
}

// Matches Name and Location as exact strings, not through SameFolder, and returns the first match.
std::optional<std::size_t> StartupScreen::Find(const std::string& name, const std::string& location) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Name == name && rows_[i].Location == location) return i;
    return std::nullopt;
}

std::string StartupScreen::ItemCountText() const {
    return config_.Text("Main", "ListItems", "Items") + ": " + std::to_string(rows_.size());
}

// Links can always toggle. A registry row can toggle only when its Location is a known run
// location.
bool StartupScreen::CanToggle(const StartupEntry& row) const {
    if (row.Type == EntryType::Link) return true;
    return LocationOf(config_, row.Location).has_value();
}

bool StartupScreen::CanMove(const StartupEntry& row) const {
    if (row.Status != EntryStatus::Active) return false;
    if (row.Type == EntryType::Registry) return LocationOf(config_, row.Location).has_value();
    // Launchers move between folders where the places are folders; a system one never.
    if (!config_.runLocations.empty() || !config_.desktopRules) return false;
    return !IsSystemFolder(config_, row.Location);
}

// An absent or out-of-range selection returns default commands. A place is enabled only when its
// kind (registry key or folder) matches the row's type. The current place is found by caption for
// keys and by SameFolder for folders. Example: on Linux a launcher in the first system folder gets
// places 0 and 2 enabled, with 2 current.
StartupCommands StartupScreen::Commands(std::optional<std::size_t> selected) const {
    StartupCommands c;
    if (!selected || *selected >= rows_.size()) return c;
    const StartupEntry& r = rows_[*selected];
    bool toggle = CanToggle(r);
    bool disabled = r.Status == EntryStatus::Disabled;
    c.enDisButton = toggle;
    c.deleteButton = !BelongsToSystem(config_, r);
    c.dropEnable = disabled;
    c.dropDisable = !disabled;
    c.moveEnabled = true;
    c.moveVisible = CanMove(r);
    c.deleteVisible = true;
    c.enableVisible = toggle && disabled;
    c.disableVisible = toggle && !disabled;
    for (std::size_t k = 0; k < kPlaceCount; ++k) {
        const EntryPlace& p = places_[k];
        if (!p.offered) continue;
        bool registryPlace = p.location.has_value();
        c.placeEnabled[k] = registryPlace == (r.Type == EntryType::Registry);
        bool here = registryPlace ? p.caption == r.Location : SameFolder(p.folder, r.Location);
        if (here && c.placeEnabled[k]) c.currentPlace = static_cast<int>(k);
    }
    return c;
}

// An out-of-range index returns NotApplicable without reloading. Otherwise Reload runs whatever
// the outcome, and out receives the copy as op left it, for example under its new store name "Name
// (2)", so the caller can Find the row again.
template <typename Op>
OpResult StartupScreen::apply(std::size_t i, StartupEntry* out, Op op) {
    if (i >= rows_.size()) return {OpOutcome::NotApplicable, {}};
    StartupEntry row = rows_[i];
    OpResult result = op(row);
    Reload();
    if (out) *out = row;
    return result;
}

OpResult StartupScreen::Disable(std::size_t i, StartupEntry* row) {
    return apply(i, row, [this](StartupEntry& r) { return DisableEntry(config_, r); });
}

OpResult StartupScreen::Enable(std::size_t i, StartupEntry* row) {
    return apply(i, row, [this](StartupEntry& r) { return EnableEntry(config_, r); });
}

// When the row is already in the wanted state, this returns a default Done result with no change
// and no reload.
OpResult StartupScreen::SetStarts(std::size_t i, bool on, StartupEntry* row) {
    if (i >= rows_.size()) return {OpOutcome::NotApplicable, {}};
    if (Starts(i) == on) {
        if (row) *row = rows_[i];
        return {};
    }
    return on ? Enable(i, row) : Disable(i, row);
}

OpResult StartupScreen::MoveTo(std::size_t i, std::size_t place, StartupEntry* row) {
    if (place >= kPlaceCount || !places_[place].offered) return {OpOutcome::NotApplicable, {}};
    // Copied because Reload inside apply rebuilds places_, while the lambda keeps using this copy
    // by reference.
    EntryPlace target = places_[place];
    return apply(i, row, [this, &target](StartupEntry& r) {
        if (target.location) return MoveToLocation(config_, r, target.caption);
        return MoveLauncher(config_, r, target.folder);
    });
}

// No row is handed back; on Done the entry is gone from the list after Reload.
OpResult StartupScreen::Delete(std::size_t i) {
    return apply(i, nullptr, [this](StartupEntry& r) { return DeleteEntry(config_, r); });
}

}  // namespace tidyrex::startup
