#pragma once
// The rule lists of the disk cleanup and the duplicate exclusions, kept in text
// list files in the configuration folder of the data folder. Each kind has a
// default file (copied from the program folder) and a user file; an entry knows
// the file it came from (its origin), which decides where it is written back.
//
// Line format: fields separated by "=", split from the right, empty fields
// dropped; the last field of a flagged list is the active flag. A line with fewer
// fields than its list needs is not an entry: it is skipped, reported, and kept
// verbatim at the end of its file when the lists are saved, so no user line is
// ever lost.
//
// Each line is decoded on its own (UTF-8, else Windows-1252). A line that was not valid
// UTF-8 keeps its bytes: it is written back as it was read while the entry is unchanged,
// and an exclusion matches by those bytes as well as by the decoded text, so a path in
// another encoding is neither garbled nor loses its protection.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/registry.h"

namespace tidyrex {

enum class ListKind { Masks, TempFolders, CustomFolders, FileExclusions, FolderExclusions, EmptyExclusions, DupeExclusions };
inline constexpr std::size_t kListKindCount = 7;

// The files and the line shape of one kind of list.
struct ListFormat {
    std::string_view defaultFile;  // "" when the kind has none
    std::string_view userFile;     // "" when the kind has none
    std::size_t fieldCount;        // fields of a line, the flag included
    bool hasFlag;
};
const ListFormat& FormatOf(ListKind kind);

// The origin of the built-in mask entries.
inline constexpr std::string_view kInternalOrigin = "internal";
// Where the active flags of the built-in mask entries live (one boolean per mask text).
inline constexpr std::string_view kMasksKey = "\\Software\\Pelmora Software\\Tidyrex\\Options\\Masks";

struct ListEntry {
    // The fields in line order, without the flag: masks {mask, description};
    // temporary folders {folder, method "0"/"1"}; custom folders {folder, mask,
    // description, days}; exclusions {pattern}.
    std::vector<std::string> fields;
    bool active = true;  // always true in lists without a flag
    std::string origin;  // the file name the entry came from, or "internal"

    const std::string& first() const { return fields.front(); }
};

// Typed views of the active entries, as the scan uses them.
struct MaskRule {
    std::string mask;
    std::string description;
};
enum class TempFolderMethod { CleanUp, Delete };
struct TempFolderRule {
    std::string pattern;
    TempFolderMethod method;
};
struct CustomFolderRule {
    std::string folder;
    std::string mask;
    std::string description;
    std::int32_t days;
};

// A line that could not be read as an entry (1-based line number).
struct SkippedLine {
    std::string file;
    std::size_t line = 0;
    std::string text;
    std::string reason;
};
// A file that could not be read or written.
struct ListFileError {
    std::string file;
    std::string message;
    std::optional<ListKind> list;  // the list the file belongs to; none for the registry
};
struct ListsReport {
    std::vector<SkippedLine> skipped;
    std::vector<SkippedLine> notSaved;  // entries SaveLists left out (line 0): a field holds a line break
    std::vector<ListFileError> errors;
    bool ok() const { return errors.empty(); }
};

// The first error of a list file the junk scan uses (masks, temporary folders, custom
// folders and the three exclusion lists) as one message naming the file; "" when none.
// Such a scan must not run: without its exclusions it would find what the user excluded.
std::string ScanListError(const ListsReport& report);

// Splits a line from the right at "=": fields in line order, empty ones dropped.
std::vector<std::string> SplitListLine(std::string_view line);
// The active flag's text: "false" in any case is inactive, anything else active.
bool ParseActiveFlag(std::string_view text);
// The temporary-folder method: "1" deletes the folder, any other text cleans it up.
TempFolderMethod ParseTempFolderMethod(std::string_view text);
// Days to keep of a custom folder: a decimal number from 0 up; nullopt otherwise.
std::optional<std::int32_t> ParseDays(std::string_view text);

class RuleLists {
public:
    // configFolder: the data folder's "Config". The registry holds the flags of the
    // built-in masks; the environment locates them. Both must outlive this object.
    RuleLists(std::filesystem::path configFolder, platform::Registry& registry, const platform::Environment& env);

    // Reads the mask, temporary-folder, three exclusion and duplicate-exclusion
    // lists, replacing what they held. Missing files are empty lists; a file that is
    // there but cannot be read (no permission, a dangling link, a folder) is an error
    // and is not saved over; skipped lines are reported.
    ListsReport LoadLists();
    // Reads the custom-folder list ("customfldrs.ini").
    ListsReport LoadListOfCustomFolders();
    // Writes all lists back to their files (UTF-8, CR LF, atomic) and the flags of
    // the built-in masks to the registry. A file that could not be read at load
    // time, or that is read-only, is left as it is and reported; a list that was
    // never loaded and is empty is not written (so an unloaded list never wipes a file).
    // An entry with a line break in a field is left out and reported in notSaved.
    ListsReport SaveLists();
    // The same, with the flags of the built-in masks written to flagStore (a batch that
    // the caller writes out together with other settings).
    ListsReport SaveLists(platform::Registry& flagStore);
    // The Default button after the default files were restored: reloads the lists
    // (the custom folders only when programConfigFolder holds "customfldrs.ini"),
    // removes exact repeats and switches off every entry of a user file. Writes nothing.
    ListsReport DefaultButtonReload(const std::filesystem::path& programConfigFolder);

    // Reads a list file's bytes as the named file of the kind, appending to the list as
    // LoadLists would (without shadowing or the built-in masks); tests and fuzzing.
    ListsReport ReadListBytes(ListKind kind, std::string_view fileName, std::string_view bytes);
    // The text SaveLists writes to the named file of the kind: the entries from it, then
    // the lines kept because they were not entries. Entries left out go to report.notSaved.
    std::string ListFileText(ListKind kind, std::string_view fileName, ListsReport& report) const;

    std::vector<ListEntry>& entries(ListKind kind) { return lists_[index(kind)]; }
    const std::vector<ListEntry>& entries(ListKind kind) const { return lists_[index(kind)]; }
    const std::filesystem::path& configFolder() const { return configFolder_; }

    // The active entries in list order.
    std::vector<MaskRule> ActiveMasks() const;
    std::vector<TempFolderRule> ActiveTempFolders() const;
    // Entries whose days are not a number are left out: a rule whose age limit
    // cannot be read must never act as "any age".
    std::vector<CustomFolderRule> ActiveCustomFolders() const;
    // The patterns of an exclusion list (every entry counts); an entry read from a line
    // that was not valid UTF-8 gives its decoded text and then its bytes.
    std::vector<std::string> Patterns(ListKind kind) const;

private:
    static std::size_t index(ListKind kind) { return static_cast<std::size_t>(kind); }
    void loadOne(ListKind kind, ListsReport& report);
    void readFile(ListKind kind, std::string_view fileName, ListsReport& report);
    void readLines(ListKind kind, const std::string& name, const std::vector<std::string>& lines, ListsReport& report);
    void appendBuiltInMasks();
    void saveFile(ListKind kind, std::string_view fileName, ListsReport& report);
    std::vector<std::string> lineTexts(ListKind kind, std::string_view toFile, ListsReport& report) const;
    const std::string* rawLineOf(const std::string& file, const std::string& line) const;

    std::filesystem::path configFolder_;
    platform::Registry& registry_;
    const platform::Environment& env_;
    std::vector<ListEntry> lists_[kListKindCount];
    bool loaded_[kListKindCount] = {};
    std::map<std::string, std::vector<std::string>> keptLines_;  // unreadable lines per file
    std::set<std::string> unreadable_;                           // files not to be saved over
    // Lines that were not valid UTF-8, per file: the line an entry gave -> the bytes read.
    std::map<std::string, std::map<std::string, std::string>> rawLines_;
};

}  // namespace tidyrex
