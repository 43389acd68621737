#pragma once
// The junk scan: four walkers (temporary files by masks, temporary folders, empty
// folders, custom folders) over the checked targets, or over the places of the
// quick-scan base, adding what they find to MyTemps. Statistics, progress and the
// mode being run go to an observer; the log gets one line per item added or left
// alone. The scan stops at the next entry once the stop token is set.
//
// Walks never follow a symbolic link and never leave the mount of the folder they
// started in (a bind mount below a target is not entered either). Folders that cannot
// be read count as empty. Entries that are neither files, links nor folders (sockets,
// pipes, devices) are never junk. The Trash folders and the program's data folder are
// never scanned: nothing in them is found by any search.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cleanup/found_items.h"
#include "core/cleanup/quick_base.h"
#include "core/cleanup/rules.h"
#include "core/settings/activity_log.h"
#include "core/settings/options.h"
#include "platform/locale.h"
#include "platform/volumes.h"

namespace tidyrex::cleanup {

enum class ScanMode { TempFiles, TempFolders, EmptyFolders, CustomFolders };

// How a scan ended. Clean: it ran to its end and found nothing. Failed: an error
// (out of memory and the like) ended it early; ScanResult::error says which.
enum class ScanEnding { Completed, Stopped, Clean, Failed };

// The fixed descriptions of found items that no rule supplies, in the user's language.
struct ScanTexts {
    std::string tempFolder = "Temporary folder";
    std::string folderOfTempFolder = "Folder of temporary folder";
    std::string fileOfTempFolder = "File of temporary folder";
    std::string emptyFolder = "Empty folder";
    std::string zeroLength = "Zero-length file";
    std::string invalidShortcut = "Invalid Shortcut";
};

// The settings a scan reads at its start.
struct ScanSettings {
    bool maskScan = true;      // MaskScan
    bool checkTemp = false;    // CheckTemp (the scan skips the mode while missing)
    bool findEmpty = false;    // FindEmpty
    bool checkCustom = true;   // CheckCustom
    bool showZL = false;
    bool showLNK = false;
    bool ignoreCDROM = true, ignoreRemovable = true, ignoreRemote = true, ignoreRAM = true;
    // The attribute filter: a hidden file (name starting with ".") is left alone unless
    // showHF; a file the user may not write is left alone unless showROF. Both on: no
    // file is excluded by its attributes.
    bool showHF = true;
    bool showROF = true;

    static ScanSettings FromOptions(const Options& options);
};

struct ScanStats {
    std::uint64_t filesAnalysed = 0, foldersAnalysed = 0;
    std::uint64_t filesIgnored = 0, foldersIgnored = 0;
    std::uint64_t filesFound = 0, foldersFound = 0;
    std::uint64_t totalSize = 0;
    std::uint64_t unitsDone = 1, unitsTotal = 0;  // progress position is unitsDone - 1
    // One row per description, in order of first find.
    std::vector<std::pair<std::string, std::uint64_t>> groups;
    std::chrono::steady_clock::time_point start;

    // Whole seconds since the start (days not counted, as the panel shows them).
    std::uint64_t ElapsedSeconds(std::chrono::steady_clock::time_point now) const;
    // Files (folders) analysed per second, rounded half to even; nullopt at 0 seconds.
    std::optional<std::uint64_t> FilesPerSecond(std::chrono::steady_clock::time_point now) const;
    std::optional<std::uint64_t> FoldersPerSecond(std::chrono::steady_clock::time_point now) const;
};

// Where the scan reports while it runs. Every call comes from the scanning thread.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // Counting the work ("Preparing to analyze. Please wait...").
    virtual void preparing() {}
    // A walker starts (mode line) on the folder shown in the folder line.
    virtual void mode(ScanMode, std::string_view /*folder*/) {}
    // Statistics changed (after each folder handled and each find).
    virtual void refresh(const ScanStats&) {}
    // A target that is not an existing folder ("No disk or disk error!"); the scan goes
    // on when this returns.
    virtual void noDisk(std::string_view /*target*/) {}
};

struct ScanRequest {
    std::vector<std::string> targets;  // folders; a trailing "/" is added where missing
    ScanSettings settings;
    RuleSnapshot rules;
    // Folders never entered (added to the folder and the empty-folder exclusions as exact
    // paths): the holding folder while it is the removal method, and the program's data folder.
    std::vector<std::string> extraFolderExclusions;
    // Never scanned, whatever the rules say: the program's data folder, and the "Trash"
    // folder of the user's data home ($XDG_DATA_HOME). The Trash folders at the top of
    // each scanned file system ($topdir/.Trash/$uid, $topdir/.Trash-$uid) are added by
    // the scan. Empty: nothing of that kind.
    std::string dataFolder;
    std::string dataHome;
    ScanTexts texts;
    bool quick = false;                // visit the places of the quick-scan base instead
    std::vector<std::string> baseLines;  // the quick-scan base (quick scans)
    const platform::Volumes* volumes = nullptr;  // for the drives of shortcut targets
    const platform::Locale* locale = nullptr;    // for the size texts of the log
    ActivityLog* log = nullptr;                  // open by the caller; nullptr: no log
    std::string searchPath;  // PATH, for the programs of .desktop launchers
    std::string homeFolder;  // for ~/.local/bin and the user's flatpak programs; may be empty
    // The mask and empty-folder searches list folders ahead on a second core, where there
    // is one. Off: every folder is read by the scanning thread (the same results).
    bool readAhead = true;
};

struct ScanResult {
    ScanEnding ending = ScanEnding::Clean;
    ScanStats stats;
    std::vector<std::string> missingTargets;   // targets that were not existing folders
    std::vector<std::string> invalidPatterns;  // patterns with an unclosed "["
    // Folders that are there but could not be opened or listed (no permission, an
    // input/output error), each counted once however many searches met it. What they
    // hold was not searched.
    std::uint64_t unreadableFolders = 0;
    // Temporary folders left alone because the program they belong to runs (a lock file
    // of its profile is held), each with its trailing "/".
    std::vector<std::string> inUseFolders;
    std::string error;  // why the scan failed (ending Failed)
};

// The scan's first step: reloads the lists (LoadLists, then LoadListOfCustomFolders) and
// takes their snapshot into rules. When a list the scan uses is there but cannot be read,
// returns the message naming the file and leaves rules alone: the scan must not run.
// report, when given, receives the whole report (skipped lines, other files).
std::optional<std::string> LoadScanRules(RuleLists& lists, RuleSnapshot& rules, ListsReport* report = nullptr);

// Empties temps, runs the enabled searches and fills temps. Never throws: an exception
// inside the scan ends it as Failed, with what was found so far left in temps.
ScanResult RunScan(const ScanRequest& request, MyTemps& temps, std::stop_token stop = {},
                   ScanObserver* observer = nullptr);

// The mode line and folder line texts at the end: (section, key, default) triples.
struct TextRef {
    std::string_view section, key, fallback;
};
TextRef EndModeText(ScanEnding ending);       // "Finished" / "Canceled by user" / "The scan failed"
TextRef UnreadableFoldersText();              // "%s": how many folders the scan could not read
TextRef InUseFoldersText();                   // "%s": how many caches were left to their running programs
TextRef EndFolderText(bool nothingFound);     // "Selected disks/folders are clean" / "Press ..."
TextRef ModeText(ScanMode mode);              // "Search for temporary files" ...

// True when the launcher (.desktop file bytes) names a program that does not exist;
// program receives what it names. Launchers of other types are never invalid.
bool LauncherProgramMissing(std::string_view desktopFile, std::string_view searchPath, std::string* program = nullptr);

// A launcher file larger than this is not read (nor judged).
inline constexpr std::uintmax_t kLauncherMaxBytes = 1024 * 1024;

// The folders a launcher's program is looked up in: PATH, then the standard program
// folders, ~/.local/bin and the flatpak export folders (system and user), ":"-separated.
std::string LauncherSearchPath(std::string_view path, std::string_view homeFolder, std::string_view dataHome);

// True when path lies in a folder where removable media are mounted (/media,
// /run/media, /mnt) and volume, the volume holding it, is not mounted there: the
// medium is unplugged, so the path counts as on removable media.
bool InRemovableMediaFolder(std::string_view path, const std::optional<platform::Volume>& volume);

}  // namespace tidyrex::cleanup
