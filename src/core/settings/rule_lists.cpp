/*
 * Turns the rule-list files of the configuration folder into per-kind entry lists and writes them
 * back. Loading reads each kind's default file, then its user file, through readLines, which
 * splits, checks and decodes every line. It adds the built-in masks with their flags from the
 * registry and drops entries that another file also lists. Lines that are not entries go to
 * keptLines_, files that could not be read go to unreadable_, and lines whose decoded text differs
 * from their bytes go to rawLines_. Saving reads all three, so it knows which file each entry goes
 * to and that no line is lost. Per-file state is cleared and rebuilt on each load.
 */
#include "core/settings/rule_lists.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/settings/builtin_masks.h"
#include "core/settings/data_folder.h"
#include "core/settings/settings.h"
#include "core/text/csv_line.h"
#include "core/text/encoding.h"
#include "platform/file_io.h"

namespace tidyrex {

namespace fs = std::filesystem;

namespace {

// Indexed by the ListKind value, so the rows must follow the enum's order. The third column counts
// the flag, and the fourth says whether the last field is that flag. The custom folders have no
// user file, so lineTexts sends all of their entries to the default file.
constexpr ListFormat kFormats[kListKindCount] = {
    {"sweeprx.ini", "usweeprx.ini", 3, true},     // masks
    {"tmpfldrs.ini", "utmpfldrs.ini", 3, true},   // temporary folders
    {"customfldrs.ini", "", 5, true},             // custom folders
    {"exclusions.ini", "uexclusions.ini", 1, false},
    {"fexclusions.ini", "ufexclusions.ini", 1, false},
    {"empty.ini", "uempty.ini", 1, false},
    {"dupes_ex.ini", "udupes_ex.ini", 1, false},  // duplicate exclusions
};

// The order LoadLists reads them in.
constexpr ListKind kLoadOrder[] = {ListKind::Masks,           ListKind::TempFolders,     ListKind::FileExclusions,
                                   ListKind::FolderExclusions, ListKind::EmptyExclusions, ListKind::DupeExclusions};

// ASCII letters only. The four-iterator std::equal makes strings of different lengths unequal, so
// "False " does not match "false".
bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Spaces and tabs only count as blank: such a line carries no rule.
bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// From the last entry to the first: an entry goes when another one still listed
// has the same first field and came from another file.
void removeShadowed(std::vector<ListEntry>& list) {
    // Walking from the end means the later of two clashing entries is the one erased. Once it is
    // gone, the earlier entry has no clash left and stays. For example, with default "*.tmp", user
    // "*.tmp" and internal "*.tmp", the internal and user entries go and the default one remains.
    for (std::size_t i = list.size(); i-- > 0;) {
        const ListEntry& e = list[i];
        bool shadowed = std::any_of(list.begin(), list.end(), [&](const ListEntry& other) {
            return &other != &e && other.first() == e.first() && other.origin != e.origin;
        });
        if (shadowed) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Keeps the first of each group with the same first field and origin, in list order. Same texts
// from different files are left to removeShadowed.
void removeExactRepeats(std::vector<ListEntry>& list) {
    std::vector<ListEntry> kept;
    for (auto& e : list) {
        bool repeat = std::any_of(kept.begin(), kept.end(), [&](const ListEntry& earlier) {
            return earlier.first() == e.first() && earlier.origin == e.origin;
        });
        if (!repeat) kept.push_back(std::move(e));
    }
    list = std::move(kept);
}

// Appends from's items after those already in into, so the order of reports is kept.
void merge(ListsReport& into, ListsReport&& from) {
    for (auto& s : from.skipped) into.skipped.push_back(std::move(s));
    for (auto& s : from.notSaved) into.notSaved.push_back(std::move(s));
    for (auto& e : from.errors) into.errors.push_back(std::move(e));
}

// The line an entry is written as.
std::string composeLine(const ListFormat& format, const ListEntry& e) {
    // Example: fields {"*.tmp", "Temp files"}, active, in a flagged list give "*.tmp=Temp
    // files=True". An exclusion {"C:\\x"} gives just "C:\\x".
    std::string line;
    for (std::size_t i = 0; i < e.fields.size(); ++i) {
        if (i) line += '=';
        line += e.fields[i];
    }
    if (format.hasFlag) line += e.active ? "=True" : "=False";
    return line;
}

// The fallback covers a value outside the enum, since the switch returns only for the listed
// kinds.
std::string_view listTitle(ListKind kind) {
    switch (kind) {
        case ListKind::Masks: return "mask list";
        case ListKind::TempFolders: return "temporary-folder list";
        case ListKind::CustomFolders: return "custom-folder list";
        case ListKind::FileExclusions: return "file exclusion list";
        case ListKind::FolderExclusions: return "folder exclusion list";
        case ListKind::EmptyExclusions: return "empty-folder exclusion list";
        case ListKind::DupeExclusions: return "duplicate exclusion list";
    }
    return "list";
}

}  // namespace

// The enum value indexes kFormats directly, so kind must be one of the listed enumerators.
const ListFormat& FormatOf(ListKind kind) { return kFormats[static_cast<std::size_t>(kind)]; }

// Errors of the duplicate-exclusion list and registry errors (no list) are passed over. Only the
// first remaining error is used, and the message ends with that error's own text.
std::string ScanListError(const ListsReport& report) {
    for (const ListFileError& e : report.errors)
        if (e.list && *e.list != ListKind::DupeExclusions)
            return "cannot read the " + std::string(listTitle(*e.list)) + " " + e.message;
    return {};
}

std::vector<std::string> SplitListLine(std::string_view line) {
    std::vector<std::string> fields;
    while (true) {
        // Example: "a==b=True" yields "True", "b", "" (dropped), then "a", and after the reverse
        // {"a", "b", "True"}. A line without "=" is one field, or none if it is empty.
        std::size_t eq = line.rfind('=');
        std::string_view field = eq == std::string_view::npos ? line : line.substr(eq + 1);
        if (!field.empty()) fields.emplace_back(field);
        if (eq == std::string_view::npos) break;
        line = line.substr(0, eq);
    }
    std::reverse(fields.begin(), fields.end());
    return fields;
}

// Only "false" in some letter case is inactive. "0", "no" and misspellings all count as active.
bool ParseActiveFlag(std::string_view text) { return !equalsNoCase(text, "false"); }

TempFolderMethod ParseTempFolderMethod(std::string_view text) {
    return text == "1" ? TempFolderMethod::Delete : TempFolderMethod::CleanUp;
}

// The digit check rejects signs, spaces and "+". from_chars then rejects values beyond int32 with
// result_out_of_range, so "30" gives 30, while "-1" and "99999999999" give nullopt.
std::optional<std::int32_t> ParseDays(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int32_t days = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return days;
}

RuleLists::RuleLists(fs::path configFolder, platform::Registry& registry, const platform::Environment& env)
    : configFolder_(std::move(configFolder)), registry_(registry), env_(env) {}

void RuleLists::readFile(ListKind kind, std::string_view fileName, ListsReport& report) {
    const std::string name(fileName);
    // Unreadable files are remembered so saveFile will not overwrite contents it never saw. They
    // add nothing to the list.
    LineFile file = ReadLineFile(configFolder_ / name);
    if (file.unreadable()) {
        report.errors.push_back({name, file.error, kind});
        unreadable_.insert(name);
        return;
    }
    // A missing file is an empty list.
    readLines(kind, name, file.lines, report);
}

void RuleLists::readLines(ListKind kind, const std::string& name, const std::vector<std::string>& lines,
                          ListsReport& report) {
    const ListFormat& format = FormatOf(kind);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& raw = lines[n];
        // Decoding happens before the blank test and the split, so fields are compared and stored
        // as decoded text. raw is still kept for writing the line back.
        const std::string line = DecodeAnsiLine(raw);
        if (isBlank(line)) continue;
        ListEntry entry;
        entry.origin = name;
        if (format.fieldCount == 1) {
            entry.fields.push_back(line);  // exclusions: the whole line, "=" included
        } else {
            std::vector<std::string> fields = SplitListLine(line);
            // The skipped line's raw bytes are kept so ListFileText can append it unchanged at the
            // end of the same file.
            if (fields.size() < format.fieldCount) {
                report.skipped.push_back({name, n + 1, line,
                                          "expected " + std::to_string(format.fieldCount) + " fields, found " +
                                              std::to_string(fields.size())});
                keptLines_[name].push_back(raw);
                continue;
            }
            // Counted from the right: surplus fields on the left are dropped.
            auto first = fields.end() - static_cast<std::ptrdiff_t>(format.fieldCount);
            // The flag is excluded from fields. Example: masks (fieldCount 3) from {"x", "*.log",
            // "Logs", "False"} keep {"*.log", "Logs"} and active is false.
            entry.fields.assign(first, fields.end() - 1);
            entry.active = ParseActiveFlag(fields.back());
            // The method is normalised, so "1" stays "1" and any other text becomes "0". The
            // normalised entry is what composeLine and rawLines_ see.
            if (kind == ListKind::TempFolders)
                entry.fields[1] = ParseTempFolderMethod(entry.fields[1]) == TempFolderMethod::Delete ? "1" : "0";
            // An age limit that cannot be read must never act as some other age.
            if (kind == ListKind::CustomFolders && !ParseDays(entry.fields[3])) {
                report.skipped.push_back({name, n + 1, line, "days to keep is not a whole number of days: " + entry.fields[3]});
                keptLines_[name].push_back(raw);
                continue;
            }
        }
        // The key is the line the entry would be written as. An unchanged entry finds its original
        // bytes again when saved, and any edit changes the key so the new text is written instead.
        if (line != raw) rawLines_[name][composeLine(format, entry)] = raw;
        lists_[index(kind)].push_back(std::move(entry));
    }
}

// Lines are appended without clearing the list or the per-file state. Setting loaded_ makes
// SaveLists write this kind.
ListsReport RuleLists::ReadListBytes(ListKind kind, std::string_view fileName, std::string_view bytes) {
    ListsReport report;
    readLines(kind, std::string(fileName), LinesOfFile(bytes), report);
    loaded_[index(kind)] = true;
    return report;
}

void RuleLists::appendBuiltInMasks() {
    Settings settings(registry_);
    // The key is opened without create. When it is missing, every built-in mask is active, and a
    // mask with no stored value defaults to active.
    bool open = settings.OpenKey(kMasksKey, false);
    for (auto& builtIn : BuiltInMaskEntries(env_)) {
        ListEntry entry;
        entry.fields = {builtIn.mask, builtIn.description};
        entry.origin = std::string(kInternalOrigin);
        entry.active = open ? settings.ReadBool(builtIn.mask).value_or(true) : true;
        lists_[index(ListKind::Masks)].push_back(std::move(entry));
    }
}

void RuleLists::loadOne(ListKind kind, ListsReport& report) {
    const ListFormat& format = FormatOf(kind);
    // Clearing the per-file maps keeps a reload from adding the kept lines twice or keeping stale
    // raw bytes or unreadable marks.
    lists_[index(kind)].clear();
    for (std::string_view file : {format.defaultFile, format.userFile}) {
        if (file.empty()) continue;
        keptLines_.erase(std::string(file));
        unreadable_.erase(std::string(file));
        rawLines_.erase(std::string(file));
    }
    // The default file is read before the user file and built-ins come last. With removeShadowed
    // erasing later duplicates, the default file's entry wins a clash.
    if (!format.defaultFile.empty()) readFile(kind, format.defaultFile, report);
    if (!format.userFile.empty()) readFile(kind, format.userFile, report);
    if (kind == ListKind::Masks) appendBuiltInMasks();
    // The custom folders have one file only; within one file repeats all stay.
    if (kind != ListKind::CustomFolders) removeShadowed(lists_[index(kind)]);
    loaded_[index(kind)] = true;
}

ListsReport RuleLists::LoadLists() {
    ListsReport report;
    // The custom folders are not part of this order and load only through LoadListOfCustomFolders.
    for (ListKind kind : kLoadOrder) loadOne(kind, report);
    return report;
}

ListsReport RuleLists::LoadListOfCustomFolders() {
    ListsReport report;
    loadOne(ListKind::CustomFolders, report);
    return report;
}

// Null when the file had no line whose text differed from its bytes, or when this composed line
// was not among them.
const std::string* RuleLists::rawLineOf(const std::string& file, const std::string& line) const {
    auto inFile = rawLines_.find(file);
    if (inFile == rawLines_.end()) return nullptr;
    auto it = inFile->second.find(line);
    return it == inFile->second.end() ? nullptr : &it->second;
}

std::vector<std::string> RuleLists::lineTexts(ListKind kind, std::string_view toFile, ListsReport& report) const {
    const ListFormat& format = FormatOf(kind);
    std::vector<std::string> lines;
    for (const ListEntry& e : entries(kind)) {
        std::string_view target;
        if (kind == ListKind::Masks) {
            // Built-in entries and entries of unknown origin have no file.
            if (e.origin == format.defaultFile || e.origin == format.userFile) target = e.origin;
        } else if (!format.defaultFile.empty() && (e.origin == format.defaultFile || format.userFile.empty())) {
            target = format.defaultFile;
        } else {
            target = format.userFile;
        }
        if (target != toFile) continue;
        std::string line = composeLine(format, e);
        // Such a line would split into two lines when read back, so it is reported with line
        // number 0 and left out.
        if (HasLineBreak(line)) {
            report.notSaved.push_back({std::string(toFile), 0, EscapeLineBreaks(line), "a field holds a line break"});
            continue;
        }
        // Unchanged since it was read: its own bytes, whatever their encoding.
        if (const std::string* raw = rawLineOf(e.origin, line)) line = *raw;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string RuleLists::ListFileText(ListKind kind, std::string_view fileName, ListsReport& report) const {
    std::vector<std::string> lines = lineTexts(kind, fileName, report);
    // Kept lines go after the entries. Reloading and saving again puts them at the end once more,
    // because loadOne cleared the old copy.
    if (auto kept = keptLines_.find(std::string(fileName)); kept != keptLines_.end())
        lines.insert(lines.end(), kept->second.begin(), kept->second.end());
    return JoinLinesCrLf(lines);
}

void RuleLists::saveFile(ListKind kind, std::string_view fileName, ListsReport& report) {
    const std::string name(fileName);
    // Checked before anything is written, so an unreadable file keeps its contents even though its
    // list is now empty.
    if (unreadable_.count(name)) {
        report.errors.push_back({name, "not saved: it could not be read, so saving would lose its contents", kind});
        return;
    }
    fs::path path = configFolder_ / name;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Read-only means no write bit for owner, group or others. If status fails, ec is set, the
    // check is skipped and the atomic write reports any failure itself.
    if (!ec && fs::exists(st) && (st.permissions() & anyWrite) == fs::perms::none) {
        report.errors.push_back({name, "not saved: the file is read-only", kind});
        return;
    }
    const std::string text = ListFileText(kind, fileName, report);
    std::string error;
    if (!platform::WriteFileAtomic(path, text, &error)) report.errors.push_back({name, error, kind});
}

ListsReport RuleLists::SaveLists() { return SaveLists(registry_); }

ListsReport RuleLists::SaveLists(platform::Registry& flagStore) {
    ListsReport report;
    std::error_code ec;
    // A failure here is not reported. If the folder is still missing, each file's write fails and
    // is reported instead.
    fs::create_directories(configFolder_, ec);
    for (std::size_t k = 0; k < kListKindCount; ++k) {
        ListKind kind = static_cast<ListKind>(k);
        // A kind never loaded but filled by a caller is still written. Only a never-loaded, empty
        // kind is skipped.
        if (!loaded_[k] && lists_[k].empty()) continue;
        const ListFormat& format = FormatOf(kind);
        for (std::string_view file : {format.defaultFile, format.userFile})
            if (!file.empty()) saveFile(kind, file, report);
    }

    // When settings goes out of scope it closes the key, which calls flagStore.flush(). A
    // RegistryBatch holds that flush back until its Commit.
    Settings settings(flagStore);
    bool opened = false;
    for (const ListEntry& e : entries(ListKind::Masks)) {
        if (e.origin != kInternalOrigin || e.fields.empty()) continue;
        // The key is opened, and created if needed, only when a built-in mask exists. One failure
        // ends the loop with a single error. These errors carry no list kind, so ScanListError
        // ignores them.
        if (!opened && !(opened = settings.OpenKey(kMasksKey, true))) {
            report.errors.push_back({"Options\\Masks", "cannot open the registry key", std::nullopt});
            break;
        }
        if (!settings.WriteBool(e.first(), e.active))
            report.errors.push_back({"Options\\Masks", "cannot write the flag of " + e.first(), std::nullopt});
    }
    return report;
}

ListsReport RuleLists::DefaultButtonReload(const fs::path& programConfigFolder) {
    ListsReport report = LoadLists();
    std::error_code ec;
    // If exists fails, ec is set and false is returned, so the custom folders are then left as
    // they were.
    if (fs::exists(programConfigFolder / "customfldrs.ini", ec)) merge(report, LoadListOfCustomFolders());
    for (ListKind kind : {ListKind::Masks, ListKind::TempFolders, ListKind::FileExclusions, ListKind::FolderExclusions,
                          ListKind::EmptyExclusions})
        removeExactRepeats(entries(kind));
    // This runs over the flagged kinds only (masks, temporary folders, custom folders). Their user
    // files ("usweeprx.ini", "utmpfldrs.ini") begin with 'u'. "internal" and "customfldrs.ini" do
    // not, so built-in and custom-folder entries keep their flags.
    for (std::size_t k = 0; k < kListKindCount; ++k) {
        if (!kFormats[k].hasFlag) continue;
        for (ListEntry& e : lists_[k])
            if (!e.origin.empty() && e.origin.front() == 'u') e.active = false;
    }
    return report;
}

std::vector<MaskRule> RuleLists::ActiveMasks() const {
    std::vector<MaskRule> out;
    // The size check skips malformed entries, such as those added by callers through entries().
    for (const ListEntry& e : entries(ListKind::Masks))
        if (e.active && e.fields.size() >= 2) out.push_back({e.fields[0], e.fields[1]});
    return out;
}

std::vector<TempFolderRule> RuleLists::ActiveTempFolders() const {
    std::vector<TempFolderRule> out;
    for (const ListEntry& e : entries(ListKind::TempFolders))
        if (e.active && e.fields.size() >= 2) out.push_back({e.fields[0], ParseTempFolderMethod(e.fields[1])});
    return out;
}

std::vector<CustomFolderRule> RuleLists::ActiveCustomFolders() const {
    std::vector<CustomFolderRule> out;
    for (const ListEntry& e : entries(ListKind::CustomFolders)) {
        if (!e.active || e.fields.size() < 4) continue;
        // Days are parsed again here because entries() lets callers change the text after loading.
        if (auto days = ParseDays(e.fields[3])) out.push_back({e.fields[0], e.fields[1], e.fields[2], *days});
    }
    return out;
}

std::vector<std::string> RuleLists::Patterns(ListKind kind) const {
    std::vector<std::string> out;
    for (const ListEntry& e : entries(kind)) {
        if (e.fields.empty()) continue;
        out.push_back(e.first());
        // The bytes as read match a file name in that encoding; an extra exclusion only protects.
        if (const std::string* raw = rawLineOf(e.origin, e.first())) out.push_back(*raw);
    }
    return out;
}

}  // namespace tidyrex
