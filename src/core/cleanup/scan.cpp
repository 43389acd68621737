/*
 * Runs one cleanup scan over the requested folders and collects its finds into a MyTemps list,
 * with counts, progress and the folders it left alone. RunScan builds a Scanner, whose run either
 * works through prebuilt quick work lists or walks each target for temporary files, temporary
 * folders, empty folders and custom folders. Each walk keeps one FolderReader per depth, plus a
 * shared path string that grows by one "name/" per level. Every find goes through addFile,
 * addFolder or flushPending, which skip an entry MyTemps already holds and update the counters the
 * observer is shown. Folders given as protected are refused by identity and by resolved path
 * before any search looks into them.
 */
#include "core/cleanup/scan.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/cleanup/program_lock.h"
#include "core/text/format.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"
#include "platform/folder_read_ahead.h"
#include "platform/folder_reader.h"

namespace tidyrex::cleanup {

namespace fs = std::filesystem;
using platform::EntryKind;
using platform::FolderReader;

// Copies each search and filter switch from Options into a plain settings value.
ScanSettings ScanSettings::FromOptions(const Options& o) {
    ScanSettings s;
    s.maskScan = o.MaskScan();
    s.checkTemp = o.CheckTempForScan();
    s.findEmpty = o.FindEmpty();
    s.checkCustom = o.CheckCustom();
    s.showZL = o.ShowZL();
    s.showLNK = o.ShowLNK();
    s.ignoreCDROM = o.Ignore_CDROM_Ref();
    s.ignoreRemovable = o.Ignore_Removable_Ref();
    s.ignoreRemote = o.Ignore_Remote_Ref();
    s.ignoreRAM = o.Ignore_RAM_Ref();
    s.showHF = o.ShowHF();
    s.showROF = o.ShowROF();
    return s;
}

// Seconds since start, taken modulo one day: 90000 s gives 3600, and a clock read before start
// gives 0.
std::uint64_t ScanStats::ElapsedSeconds(std::chrono::steady_clock::time_point now) const {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
    return secs <= 0 ? 0 : static_cast<std::uint64_t>(secs % 86400);
}

namespace {
std::optional<std::uint64_t> perSecond(std::uint64_t count, std::uint64_t secs) {
    // Zero seconds gives no rate rather than a division by zero.
    if (secs == 0) return std::nullopt;
    // Rounds to the nearest value, ties to even under the default rounding mode: 7 files in 2 s
    // gives 4, 5 in 2 gives 2.
    return static_cast<std::uint64_t>(std::nearbyint(static_cast<double>(count) / static_cast<double>(secs)));
}
}  // namespace

std::optional<std::uint64_t> ScanStats::FilesPerSecond(std::chrono::steady_clock::time_point now) const {
    return perSecond(filesAnalysed, ElapsedSeconds(now));
}
std::optional<std::uint64_t> ScanStats::FoldersPerSecond(std::chrono::steady_clock::time_point now) const {
    return perSecond(foldersAnalysed, ElapsedSeconds(now));
}

TextRef EndModeText(ScanEnding e) {
    // Failed is checked first, then Stopped; Clean and Completed both fall through to the Finished
    // text.
    if (e == ScanEnding::Failed) return {"Find", "Failed", "The scan failed"};
    return e == ScanEnding::Stopped ? TextRef{"Find", "Canceled", "Canceled by user"} : TextRef{"Find", "Finished", "Finished"};
}
TextRef UnreadableFoldersText() { return {"Find", "Unreadable", "Folders that could not be read: %s"}; }
TextRef InUseFoldersText() { return {"Find", "InUseFolders", "Caches left alone while their program runs: %s"}; }
TextRef EndFolderText(bool nothingFound) {
    return nothingFound ? TextRef{"Find", "NoResults", "Selected disks/folders are clean"}
                        : TextRef{"Find", "PressResults", "Press \"Results\" button to view founded items"};
}
TextRef ModeText(ScanMode m) {
    switch (m) {
        case ScanMode::TempFiles: return {"Options", "MaskScan", "Search for temporary files"};
        case ScanMode::TempFolders: return {"Options", "Temp", "Search for Temporary Folders"};
        case ScanMode::EmptyFolders: return {"Options", "FindEmpty", "Search for empty folders"};
        case ScanMode::CustomFolders: return {"Options", "CustomScan", "Scan Custom Folders"};
    }
    // Reached only for a value outside the four listed modes; it gives the temporary-files text.
    return {"Options", "MaskScan", "Search for temporary files"};
}

namespace {

// Strips spaces, tabs and carriage returns from both ends, so a line ending in CR LF parses like
// one ending in LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The first word of an Exec line, with quotes removed ("env" and its assignments skipped).
std::string execProgram(std::string_view exec) {
    // Splits on spaces outside double quotes. Inside quotes a backslash takes the next character
    // literally, and an empty quoted word "" still counts as a word through any. Example: env A=1
    // "/opt/my app/run" --x gives the words env, A=1, /opt/my app/run and --x, and the result is
    // /opt/my app/run.
    std::vector<std::string> words;
    std::string cur;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == '\\' && quoted && i + 1 < exec.size()) {
            cur += exec[++i];
        } else if (c == ' ' && !quoted) {
            if (any || !cur.empty()) words.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    // Keeps the last word, which no trailing space closed.
    if (any || !cur.empty()) words.push_back(cur);
    std::size_t k = 0;
    // Only a leading env is skipped, together with each NAME=value word after it; a line made only
    // of env and assignments gives an empty string.
    if (k < words.size() && (words[k] == "env" || words[k] == "/usr/bin/env")) {
        ++k;
        while (k < words.size() && words[k].find('=') != std::string::npos) ++k;
    }
    return k < words.size() ? words[k] : std::string();
}

// True when nothing is reached through p: it does not exist or ends in a link loop.
// Whatever exists counts, a FIFO or a device as well (systemd masks units with links
// to /dev/null); a target that cannot be looked at (no permission) is not called missing.
bool targetMissing(const std::string& p) {
    // The error_code form never throws; for a target that exists but cannot be examined, the type
    // is neither not_found nor is the error a link loop, so it counts as present.
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) return true;
    return ec == std::errc::too_many_symbolic_link_levels;
}

// The folders where programs are installed, looked in besides PATH: a launcher is
// started by the desktop session, whose PATH may hold more than the scanning process's.
constexpr std::string_view kProgramFolders[] = {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/snap/bin",
                                                "/var/lib/flatpak/exports/bin"};

// Only s is lower-cased (ASCII A to Z by adding 32), so suffix must be given in lower case:
// ".desktop" matches "App.DESKTOP", while the suffix ".DESKTOP" would match nothing.
bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

bool LauncherProgramMissing(std::string_view file, std::string_view searchPath, std::string* program) {
    // Reads the launcher line by line and keeps Type, TryExec and Exec from the [Desktop Entry]
    // section only; keys in any other section, comments and lines without '=' are passed over.
    bool inEntry = false;
    std::string type, tryExec, exec;
    std::size_t pos = 0;
    // The loop runs once past the last newline, so a final line without '\n' is still read; pos
    // then becomes size + 1 to end the loop. An empty file gives a single empty line.
    while (pos <= file.size()) {
        std::size_t end = file.find('\n', pos);
        std::string_view line = trim(file.substr(pos, end == std::string_view::npos ? file.npos : end - pos));
        pos = end == std::string_view::npos ? file.size() + 1 : end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any section header switches inEntry, so keys after a later [Desktop Action ...]
            // header are ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // The first occurrence of a key counts.
        if (key == "Type" && type.empty()) type = value;
        else if (key == "TryExec" && tryExec.empty()) tryExec = value;
        else if (key == "Exec" && exec.empty()) exec = value;
    }
    // A Link or Directory launcher, or one with no Type, is never reported as missing its program.
    if (type != "Application") return false;
    // TryExec wins over Exec when both are present. The out parameter receives the name even when
    // the program turns out to be present.
    std::string prog = !tryExec.empty() ? tryExec : execProgram(exec);
    if (program) *program = prog;
    if (prog.empty()) return false;  // nothing named, nothing to find missing
    // A name holding a slash is checked as a path, relative to the working directory when it does
    // not start with '/'.
    if (prog.find('/') != std::string::npos) return targetMissing(prog);
    // Walks the colon-separated list in order; empty entries such as in "a::b" are skipped. The
    // loop ends when p reaches size + 1, so the last entry after the final colon is tried too.
    for (std::size_t p = 0; p <= searchPath.size();) {
        std::size_t colon = searchPath.find(':', p);
        std::string_view dir = searchPath.substr(p, colon == std::string_view::npos ? searchPath.npos : colon - p);
        p = colon == std::string_view::npos ? searchPath.size() + 1 : colon + 1;
        if (dir.empty()) continue;
        std::string candidate = std::string(dir) + "/" + prog;
        auto st = platform::StatTarget(candidate);
        // Only an entry StatTarget reports as a regular file counts as found; a folder of that
        // name does not.
        if (st && st->kind == EntryKind::File) return false;
    }
    // Not found in any listed folder: missing.
    return true;
}

std::string LauncherSearchPath(std::string_view path, std::string_view homeFolder, std::string_view dataHome) {
    // Starts from PATH and appends the fixed program folders, then the user's .local/bin and the
    // user's flatpak export folder. Duplicates are kept. Example: path "/usr/bin", home "/h",
    // dataHome "" gives
    // "/usr/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/snap/bin:/var/lib/flatpak/exports/bin:/h/.local/bin:/h/.local/share/flatpak/exports/bin".
    std::string out(path);
    auto add = [&](std::string_view dir) {
        // An empty folder adds nothing, and no colon is put before the first entry when PATH is
        // empty.
        if (dir.empty()) return;
        if (!out.empty()) out += ':';
        out += dir;
    };
    for (auto dir : kProgramFolders) add(dir);
    if (!homeFolder.empty()) add(std::string(homeFolder) + "/.local/bin");
    if (!dataHome.empty()) add(std::string(dataHome) + "/flatpak/exports/bin");
    else if (!homeFolder.empty()) add(std::string(homeFolder) + "/.local/share/flatpak/exports/bin");
    return out;
}

bool InRemovableMediaFolder(std::string_view path, const std::optional<platform::Volume>& volume) {
    // The path must lie strictly below the mount folder; the folder itself, such as "/media",
    // fails the size test and is not taken as removable.
    for (std::string_view folder : {"/media", "/run/media", "/mnt"}) {
        if (!platform::RootContains(std::string(folder), std::string(path)) || path.size() <= folder.size()) continue;
        // A volume mounted below the folder tells its own kind; else the medium is not there.
        return !volume || !platform::RootContains(std::string(folder), volume->root);
    }
    // A path outside the three mount folders is never judged removable here.
    return false;
}

namespace {

// The stored date of a time in nanoseconds since 1970, to the second.
double toDate(std::int64_t ns, LocalTimeCache& times) { return ToDateValue(times.at(SecondsOfNs(ns))); }

// Runs one scan: holds the request, the rules with extra exclusions folded in, the readers per
// depth, the running statistics and the result. It is built per scan and used through run once,
// since run appends to targets_ and result_ without clearing them. req_ and temps_ are references,
// so both must outlive it.
class Scanner {
public:
    Scanner(const ScanRequest& req, MyTemps& temps, std::stop_token stop, ScanObserver* obs)
        : req_(req), temps_(temps), stop_(std::move(stop)), obs_(obs), rules_(withExtras(req)),
          launcherPath_(LauncherSearchPath(req.searchPath, req.homeFolder, req.dataHome)) {
        // Wall-clock time in nanoseconds, compared with file modification times when the custom
        // age limits are applied.
        nowNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    }

    ScanResult run();

private:
    // Works on a copy of the request's rules. Each extra exclusion gets a trailing slash, so
    // "/a/b" becomes the literal "/a/b/", and goes into both the folder and the empty-folder
    // exclusions. Empty entries are skipped.
    static RuleSnapshot withExtras(const ScanRequest& req) {
        RuleSnapshot s = req.rules;
        for (auto f : req.extraFolderExclusions) {
            if (f.empty()) continue;
            if (f.back() != '/') f += '/';
            s.folderExclusions.push_back(LiteralPattern(f));
            // The empty-folder search honours them too: else every run reports them again.
            s.emptyExclusions.push_back(LiteralPattern(f));
        }
        return s;
    }

    // Folders no search may look into (see ScanRequest::dataFolder). Known by identity,
    // so that another path to the same folder is caught, and by resolved path, for the
    // roots of a walk that lie inside one.
    void protect(const std::string& path) {
        // An empty path protects nothing. The identity is kept only when the path leads to a
        // folder. The path form is always kept: resolved when weakly_canonical succeeds, else only
        // normalised, with a trailing slash so that "/a/b/" does not prefix "/a/bc/".
        if (path.empty()) return;
        if (auto st = platform::StatTarget(path); st && st->kind == EntryKind::Folder)
            protectedIds_.push_back({st->device, st->inode});
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(path, ec);
        std::string text = (ec ? fs::path(path).lexically_normal() : resolved).string();
        if (text.empty() || text.back() != '/') text += '/';
        protectedPaths_.push_back(std::move(text));
    }
    bool isProtected(std::uint64_t device, std::uint64_t inode) const {
        for (const auto& id : protectedIds_)
            if (id.device == device && id.inode == inode) return true;
        return false;
    }
    // Whether a walk may start at root: not inside a protected folder. The Trash folders
    // of the root's file system are learnt here, once per root.
    bool rootAllowed(const std::string& root) {
        // The Trash folders of a file system are protected the first time any root string on it is
        // seen; a root given twice looks them up once.
        if (rootsSeen_.insert(root).second)
            for (const auto& t : platform::VolumeTrashFoldersOf(root)) protect(t);
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(root, ec);
        std::string text = (ec ? fs::path(root).lexically_normal() : resolved).string();
        if (text.empty() || text.back() != '/') text += '/';
        // A plain prefix test against each protected path: with "/data/app/" protected, the root
        // "/data/app/cache/" is refused.
        for (const auto& p : protectedPaths_)
            if (text.compare(0, p.size(), p) == 0) return false;
        return true;
    }
    // Reads a root folder for a walk; false (nothing to walk) when it is protected.
    bool readRoot(FolderReader& r, const std::string& root) {
        // An unreadable root that exists as a folder is counted in the unreadable set; a missing
        // one is only not walked. A root that reads fine but is a protected folder reached by
        // another path is closed again.
        if (!rootAllowed(root)) return false;
        if (!r.read(root, true)) {
            if (r.lastFailure() == platform::ReadFailure::Unreadable)
                if (auto st = platform::StatTarget(root); st && st->kind == EntryKind::Folder) noteUnreadableRoot(*st);
            return false;
        }
        if (isProtected(r.device(), r.inode())) {
            r.close();
            return false;
        }
        return true;
    }

    bool stopped() const { return stop_.stop_requested(); }
    // One reader per depth, made on first use and reused afterwards. Opening a child at depth + 1
    // overwrites whatever that reader held, so a caller must finish with one child before opening
    // the next.
    FolderReader& reader(std::size_t depth) {
        while (readers_.size() <= depth) readers_.push_back(std::make_unique<FolderReader>());
        return *readers_[depth];
    }
    enum class Open { Yes, No, Protected };
    // Opens the child folder i of reader depth as reader depth + 1, on the same mount
    // only (a bind mount keeps the device, so the mount is compared too). A protected
    // folder is refused and said so.
    // ahead: through the read-ahead (the walk's own order), which may swap in another reader.
    Open tryOpenChild(std::size_t depth, std::size_t i, bool ahead = false) {
        // parent stays valid when the next call grows readers_, since only the unique_ptrs move.
        // That call makes sure slot depth + 1 exists before the read-ahead may swap a reader into
        // it.
        FolderReader& parent = reader(depth);
        reader(depth + 1);
        ahead = ahead && readAhead_;
        const bool read = ahead ? readAhead_->readChild(readers_[depth + 1], parent, i)
                                : readers_[depth + 1]->readChild(parent, i);
        FolderReader& child = *readers_[depth + 1];
        // A failed read counts as unreadable only when the reader says so; a child that vanished
        // is just not opened.
        if (!read) {
            if (child.lastFailure() == platform::ReadFailure::Unreadable) noteUnreadable(parent, i);
            return Open::No;
        }
        // Another mount gives No, so the walk quietly stays on one file system; a protected folder
        // gives Protected, which callers use to leave it out of their counts.
        const bool otherMount = !child.sameMount(parent);
        if (otherMount || isProtected(child.device(), child.inode())) {
            if (ahead) readAhead_->forget(child);  // nothing more is read below it
            child.close();
            return otherMount ? Open::No : Open::Protected;
        }
        return Open::Yes;
    }
    bool openChild(std::size_t depth, std::size_t i) { return tryOpenChild(depth, i) == Open::Yes; }
    // Counts a folder that is there but cannot be read, once per folder: by its identity
    // where it can be looked at, else by its name in its parent.
    void noteUnreadable(const FolderReader& parent, std::size_t i) {
        // The key is "device:inode" from the child's own status, or, when that cannot be had, the
        // parent's "device:inode" followed by "/name". A folder met twice, or reached by two
        // paths, is thus counted once.
        std::string key;
        if (auto st = parent.status(i)) key = std::to_string(st->device) + ":" + std::to_string(st->inode);
        else key = std::to_string(parent.device()) + ":" + std::to_string(parent.inode()) + "/" + std::string(parent.name(i));
        unreadable_.insert(std::move(key));
    }
    void noteUnreadableRoot(const platform::EntryStatus& st) {
        unreadable_.insert(std::to_string(st.device) + ":" + std::to_string(st.inode));
    }
    // Appends name + "/" to the current path; returns the length to restore.
    std::size_t enter(std::string_view name) {
        // Example: path_ "/home/u/" and name "cache" give "/home/u/cache/", and the returned 8
        // restores "/home/u/" through leave.
        std::size_t len = path_.size();
        path_.append(name);
        path_.push_back('/');
        return len;
    }
    void leave(std::size_t len) { path_.resize(len); }
    const std::string& full(std::string_view name) {
        // Builds the path in one shared buffer; the returned reference changes on the next call,
        // so a caller needing two paths at once must copy the first.
        scratch_.assign(path_);
        scratch_.append(name);
        return scratch_;
    }
    void refresh() {
        // Without an observer, progress is only counted.
        if (obs_) obs_->refresh(stats_);
    }
    std::string sizeText(std::uint64_t size) const {
        // With a locale the size is digit-grouped; either way " b" follows.
        return (req_.locale ? GroupedNumber(size, *req_.locale) : std::to_string(size)) + " b";
    }
    void logIgnored(std::string_view path, std::string_view reason, std::string_view detail) {
        if (req_.log) req_.log->LogIgnored(path, reason, detail);
    }
    void logIgnoredDir(std::string_view name, bool slash = false) {
        if (!req_.log) return;
        std::string p = path_ + std::string(name);
        if (slash) p += '/';
        req_.log->LogIgnored(p, "Exclusion", "Dir");
    }
    // A temporary folder of a program that runs (its lock file is held) is left alone
    // and reported: removing a cache under a running browser breaks its pages.
    bool programRuns(const std::string& folder) {
        // Tries each lock-file place suggested for the folder and stops at the first one held. The
        // folder is then counted as ignored, logged with the lock's file name, and listed in the
        // in-use result with a trailing slash.
        for (const std::string& candidate : LockFolderCandidates(folder)) {
            auto lock = platform::HeldProgramLock(candidate);
            if (!lock) continue;
            std::string shown = folder.back() == '/' ? folder : folder + "/";
            ++stats_.foldersIgnored;
            logIgnored(shown, "In use", candidate + "/" + *lock);
            result_.inUseFolders.push_back(std::move(shown));
            return true;
        }
        return false;
    }
    bool folderExcluded(std::string_view name) {
        // Counts a folder as ignored only when the rules exclude it; callers log it themselves.
        if (!rules_.IsFolderExcluded(path_, name)) return false;
        ++stats_.foldersIgnored;
        return true;
    }
    bool attributesExclude(FolderReader& r, std::size_t i, std::string_view name) {
        // Without the hidden-files setting, a name starting with '.' is excluded. Without the
        // read-only setting, a file whose status says read-only is excluded; a file whose status
        // cannot be read passes.
        if (!req_.settings.showHF && !name.empty() && name.front() == '.') return true;
        if (!req_.settings.showROF) {
            auto st = r.status(i);
            if (st && st->readOnly) return true;
        }
        return false;
    }
    void countGroup(const std::string& label) {
        // Groups keep the order in which labels first appear, and the map gives each label's
        // index; the second find under a label raises its count to 2.
        auto it = groupIndex_.find(label);
        if (it == groupIndex_.end()) {
            groupIndex_.emplace(label, stats_.groups.size());
            stats_.groups.emplace_back(label, 1);
        } else {
            ++stats_.groups[it->second].second;
        }
    }

    void addFile(FolderReader& r, std::size_t i, const std::string& description,
                 std::optional<platform::EntryStatus> st = std::nullopt, const std::string* groupLabel = nullptr);
    void addFolder(FolderReader& r, std::size_t depth, std::size_t i, const std::string& description, bool withSize,
                   bool withModified);
    std::uint64_t sizeBelow(std::size_t depth, std::size_t i);
    bool openTarget(const std::string& target, ScanMode mode);

    void maskSearch(std::size_t depth, bool topLevel) { walk(depth, topLevel, true, false); }
    void emptyFolderSearch(std::size_t depth, bool topLevel) { walk(depth, topLevel, false, true); }
    // The temporary-files and empty-folder searches in one pass over the tree: each
    // folder is listed once for both. Empty-folder results wait in pending_ and are
    // added after the pass, so the list holds them after the mask finds, as two
    // separate walks would leave them.
    void walk(std::size_t depth, bool topLevel, bool maskOn, bool emptyOn);
    void flushPending();
    void maskFile(FolderReader& r, std::size_t i);
    bool shortcutTargetIgnored(const std::string& target) const;
    void tempFolderSearch(std::size_t depth, bool topLevel);
    void cleanUp(std::size_t depth);
    void customSearch();
    void customWalk(std::size_t depth, const std::vector<std::size_t>& group, bool topLevel);
    void runQuick(const QuickWorkLists& lists);
    void quickCustomWalk(std::size_t depth, const QuickWorkLists::Custom& rec, const Pattern& mask,
                         const std::string& label);
    bool isCoreDump(FolderReader& r, std::size_t i) const {
        // Reads at most kElfHeadSize bytes of the file's start; a shorter read is passed on at its
        // real length n.
        char head[kElfHeadSize];
        std::size_t n = r.readHead(i, head, sizeof head);
        return IsElfCoreDump(std::string_view(head, n));
    }

    const ScanRequest& req_;
    MyTemps& temps_;
    std::stop_token stop_;
    ScanObserver* obs_;
    ScanRules rules_;
    ScanStats stats_;
    ScanResult result_;
    std::unordered_map<std::string, std::size_t> groupIndex_;
    std::vector<std::unique_ptr<FolderReader>> readers_;
    // Declared after readers_: its worker reads below them, so it is stopped first.
    std::unique_ptr<platform::FolderReadAhead> readAhead_;
    // walk's decisions on the sub-folders of the folder at each depth (see walk).
    static constexpr std::uint8_t kOnSkipList = 1, kFolderExcluded = 2, kEmptyExcluded = 4;
    // One decision vector per depth, since a deeper walk call must not overwrite the plan of the
    // folder its caller is still looping over.
    std::vector<std::vector<std::uint8_t>> plans_;
    std::vector<std::size_t> wanted_;
    // Announces a folder's sub-folders to the read-ahead for as long as the folder is walked.
    struct AheadLevel {
        // Tells the read-ahead which sub-folders will be entered; the destructor withdraws them
        // when the walk of this folder returns or leaves early on a stop.
        AheadLevel(platform::FolderReadAhead* a, const FolderReader& parent, const std::vector<std::size_t>& children)
            : ahead(a) {
            if (ahead) ahead->push(parent, children);
        }
        ~AheadLevel() {
            if (ahead) ahead->pop();
        }
        AheadLevel(const AheadLevel&) = delete;
        AheadLevel& operator=(const AheadLevel&) = delete;
        platform::FolderReadAhead* ahead;
    };
    std::vector<std::string> targets_;
    std::string path_;
    std::string launcherPath_;  // where launchers' programs are looked up
    std::string scratch_;
    LocalTimeCache times_;  // the dates of the finds
    std::vector<std::size_t> matching_;
    // Stays 0 until the constructor sets it.
    std::int64_t nowNs_ = 0;
    // Set from the request at the start of run; it changes the counting and exclusion rules in
    // cleanUp and customSearch.
    bool quick_ = false;
    struct Pending {
        bool excluded;  // an empty-folder exclusion (else an empty folder found)
        std::string folder;
        std::string name;
        platform::EntryStatus status;
    };
    std::vector<Pending> pending_;
    std::uint64_t pendingAnalysed_ = 0;
    struct FolderId {
        std::uint64_t device, inode;
    };
    std::vector<FolderId> protectedIds_;
    std::vector<std::string> protectedPaths_;
    std::unordered_set<std::string> rootsSeen_;
    std::unordered_set<std::string> unreadable_;  // folders that could not be read (see noteUnreadable)
    bool sizedProtected_ = false;  // sizeBelow met a protected folder
};

void Scanner::addFile(FolderReader& r, std::size_t i, const std::string& description,
                      std::optional<platform::EntryStatus> st, const std::string* groupLabel) {
    // Nothing is added twice: an entry MyTemps already holds under the same name and folder, such
    // as a file found by two searches, is left as it was.
    std::string_view name = r.name(i);
    if (temps_.FindItem(name, path_)) return;
    // The status is read only when the caller has not passed one in.
    if (!st) st = r.status(i);
    if (!st) return;  // vanished since it was listed
    // Files carry both a creation and a modification date, converted to the second through the
    // shared time cache.
    temps_.AddItem(name, path_, description, st->size, toDate(st->createdNs, times_), toDate(st->modifiedNs, times_),
                   ItemStamp{st->kind, st->size, st->modifiedNs, st->inode});
    // Finds from the quick custom walk are grouped under their label; all others under their
    // description.
    countGroup(groupLabel ? *groupLabel : description);
    ++stats_.filesFound;
    stats_.totalSize += st->size;
    if (req_.log) req_.log->LogAdded(full(name), description, sizeText(st->size));
}

std::uint64_t Scanner::sizeBelow(std::size_t depth, std::size_t i) {
    // Sums the sizes of regular files below child i, depth first, through readers depth + 1 and
    // deeper. Symbolic links and other entries add nothing, and folders on another mount or
    // unreadable ones count 0. Meeting a protected folder sets sizedProtected_ for addFolder.
    const Open o = tryOpenChild(depth, i);
    if (o == Open::Protected) sizedProtected_ = true;
    if (o != Open::Yes) return 0;
    FolderReader& r = reader(depth + 1);
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < r.count(); ++k) {
        if (r.kind(k) == EntryKind::Folder) total += sizeBelow(depth + 1, k);
        else if (r.kind(k) == EntryKind::File)
            if (auto st = r.status(k)) total += st->size;
    }
    return total;
}

void Scanner::addFolder(FolderReader& r, std::size_t depth, std::size_t i, const std::string& description,
                        bool withSize, bool withModified) {
    // The stored name of a folder ends in '/', which keeps it apart from a file of the same name
    // in MyTemps.
    std::string name(r.name(i));
    name += '/';
    if (temps_.FindItem(name, path_)) return;
    auto st = r.status(i);
    // The entry must still be a folder and not a protected one when it is looked at again.
    if (!st || st->kind != EntryKind::Folder || isProtected(st->device, st->inode)) return;
    // Reset before sizing, so only a protected folder found below this candidate can block it.
    sizedProtected_ = false;
    std::uint64_t size = withSize ? sizeBelow(depth, i) : 0;
    if (sizedProtected_) return;  // removing it would take a protected folder along
    // When asked for no modification date, the folder is stored with -1.0 as that date. Its stamp
    // carries size 0 whatever the summed size is.
    temps_.AddItem(name, path_, description, size, toDate(st->createdNs, times_), withModified ? toDate(st->modifiedNs, times_) : -1.0,
                   ItemStamp{EntryKind::Folder, 0, st->modifiedNs, st->inode});
    countGroup(description);
    ++stats_.foldersFound;
    stats_.totalSize += size;
    if (req_.log) req_.log->LogAdded(full(name), description, "Dir");
}

bool Scanner::openTarget(const std::string& target, ScanMode mode) {
    // path_ is set before anything else, so walks and missing-target reports start from the
    // target's own path.
    path_ = target;
    if (obs_) obs_->mode(mode, target);
    if (!rootAllowed(target)) return false;
    if (reader(0).read(target, true)) {
        // Identity check for a target that reaches a protected folder by another path.
        if (!isProtected(reader(0).device(), reader(0).inode())) return true;
        reader(0).close();
        return false;
    }
    auto st = platform::StatTarget(target);
    if (st && st->kind == EntryKind::Folder && reader(0).lastFailure() == platform::ReadFailure::Unreadable)
        noteUnreadableRoot(*st);
    // Only a target that is not a folder at all is reported as a missing disk and listed, once per
    // target however many searches try it. An unreadable folder only adds to the unreadable count.
    if (!st || st->kind != EntryKind::Folder) {
        if (obs_) obs_->noDisk(target);
        if (std::find(result_.missingTargets.begin(), result_.missingTargets.end(), target) ==
            result_.missingTargets.end())
            result_.missingTargets.push_back(target);
    }
    return false;  // an unreadable folder is treated as empty
}

bool Scanner::shortcutTargetIgnored(const std::string& target) const {
    const auto& s = req_.settings;
    // An empty target, as left when a link's text cannot be read or a launcher names no program,
    // follows the remote-drive setting.
    if (target.empty()) return s.ignoreRemote;
    // Without a volume table no kind can be told, so the link is kept.
    if (!req_.volumes) return false;
    if (target.front() != '/') return false;  // a program looked up on PATH: a local drive
    auto v = req_.volumes->volumeOf(target);
    // A link into an unplugged stick lands on the root volume's mount-point folder.
    if (InRemovableMediaFolder(target, v)) return s.ignoreRemovable;
    // A path whose volume cannot be found is handled like a removable one.
    if (!v) return s.ignoreRemovable;
    switch (v->kind) {
        case platform::VolumeKind::Fixed: return false;
        case platform::VolumeKind::Removable: return s.ignoreRemovable;
        case platform::VolumeKind::CDROM: return s.ignoreCDROM;
        case platform::VolumeKind::RAM: return s.ignoreRAM;
        case platform::VolumeKind::Remote: return s.ignoreRemote;
        // An unknown volume kind follows the removable setting.
        case platform::VolumeKind::Unknown: return s.ignoreRemovable;
    }
    return false;
}

// Decides on one non-folder entry, in a fixed order: the zero-length test, then the shortcut test,
// then the masks. Zero-length files and shortcuts are added with no regard to file exclusions or
// attributes, and a shortcut is never matched against the masks.
void Scanner::maskFile(FolderReader& r, std::size_t i) {
    std::string_view name = r.name(i);
    const EntryKind kind = r.kind(i);
    const auto& s = req_.settings;
    // 1. Zero-length files, whatever the masks and exclusions say.
    if (s.showZL && kind == EntryKind::File) {
        auto st = r.status(i);
        if (st && st->size == 0) {
            addFile(r, i, req_.texts.zeroLength, st);
            refresh();
            return;
        }
    }
    // 2. Shortcuts: dangling links and launchers whose program is gone.
    if (s.showLNK && (kind == EntryKind::Symlink || (kind == EntryKind::File && endsWithNoCase(name, ".desktop")))) {
        std::string target;
        bool invalid;
        const std::string path = full(name);
        if (kind == EntryKind::Symlink) {
            invalid = targetMissing(path);
            if (invalid) {
                std::error_code ec;
                fs::path t = fs::read_symlink(path, ec);
                // A relative link target is joined to the folder holding the link and normalised,
                // so "../x" in "/a/b/" becomes "/a/x", ready for the volume lookup.
                if (!ec) target = t.is_absolute() ? t.string() : (fs::path(path_) / t).lexically_normal().string();
            }
        } else {
            bool tooLarge = false;
            auto bytes = platform::ReadRegularFile(path, kLauncherMaxBytes, &tooLarge);
            // A launcher larger than kLauncherMaxBytes is neither reported nor matched against the
            // masks.
            if (tooLarge) return;  // no launcher: not judged, and never read whole
            // A launcher that cannot be read is taken as invalid; its target stays empty and so
            // follows the remote setting.
            invalid = !bytes || LauncherProgramMissing(*bytes, launcherPath_, &target);
        }
        if (invalid && !shortcutTargetIgnored(target)) {
            addFile(r, i, req_.texts.invalidShortcut);
            refresh();
        }
        return;
    }
    // 3. The masks. A core-dump mask passes over a file that is no core dump.
    const std::string* desc = nullptr;
    std::optional<bool> core;
    // Walks the matching masks in order from the first; the first match that is not refused by the
    // core-dump test gives the description.
    for (std::size_t k = rules_.NextMatchingMask(path_, name); k < rules_.maskCount();
         k = rules_.NextMatchingMask(path_, name, k + 1)) {
        if (rules_.maskWantsCoreDump(k)) {
            // The file's head is read at most once, however many core-dump masks match.
            if (!core) core = isCoreDump(r, i);
            if (!*core) continue;
        }
        desc = &rules_.maskDescription(k);
        break;
    }
    if (desc) {
        // A masked file can still be excluded by the file rules or by its attributes; then it is
        // only counted and logged as ignored, under the mask's description.
        if (rules_.IsFileExcluded(path_, name) || attributesExclude(r, i, name)) {
            ++stats_.filesIgnored;
            if (req_.log) {
                auto st = r.status(i);
                logIgnored(full(name), *desc, sizeText(st ? st->size : 0));
            }
        } else {
            addFile(r, i, *desc);
        }
        // Only an entry some mask accepted moves the progress display here.
        refresh();
    }
}

void Scanner::walk(std::size_t depth, bool topLevel, bool maskOn, bool emptyOn) {
    // Walks one opened folder at reader depth; the mask search and the empty-folder search are
    // switched per call, so a sub-folder below an excluded one may be walked for one search only.
    FolderReader& r = reader(depth);
    // The rules decide on a sub-folder from this folder's path and its name alone, so
    // they are asked before the loop: the folders to be entered go to the read-ahead.
    // What the decisions count and log still happens in the loop, in entry order.
    while (plans_.size() <= depth) plans_.emplace_back();
    std::vector<std::uint8_t>& plan = plans_[depth];
    // Bit flags per entry; non-folders keep 0.
    plan.assign(r.count(), 0);
    wanted_.clear();
    for (std::size_t i = 0; i < r.count(); ++i) {
        if (r.kind(i) != EntryKind::Folder) continue;
        std::string_view name = r.name(i);
        std::uint8_t p = 0;
        if (maskOn) {
            // The skip list is checked before the exclusions, and a folder on it is not counted as
            // ignored, though it is still logged.
            if (OnMaskSkipList(name)) p |= kOnSkipList;
            else if (rules_.IsFolderExcluded(path_, name)) p |= kFolderExcluded;
        }
        // The empty-folder exclusions are asked on their own, so a folder may be skipped by the
        // mask search and still checked for emptiness.
        if (emptyOn && rules_.IsEmptyFolderExcluded(path_, name)) p |= kEmptyExcluded;
        const bool maskEnter = maskOn && !(p & (kOnSkipList | kFolderExcluded));
        const bool emptyCheck = emptyOn && !(p & kEmptyExcluded);
        if (maskEnter || emptyCheck) wanted_.push_back(i);
        plan[i] = p;
    }
    // Lives until this call returns, so the announced children stay queued while they are walked.
    AheadLevel ahead(readAhead_.get(), r, wanted_);
    for (std::size_t i = 0; i < r.count(); ++i) {
        if (stopped()) return;
        const EntryKind kind = r.kind(i);
        if (kind == EntryKind::Folder) {
            std::string_view name = r.name(i);
            // Indexed anew rather than through plan, since the deeper calls below may grow plans_
            // and move the vector plan points at.
            const std::uint8_t p = plans_[depth][i];
            bool maskEnter = false, emptyCheck = false, emptyEnter = false;
            if (maskOn) {
                if (p & (kOnSkipList | kFolderExcluded)) {
                    if (p & kFolderExcluded) ++stats_.foldersIgnored;
                    logIgnoredDir(name);
                } else {
                    maskEnter = true;
                    ++stats_.foldersAnalysed;
                }
            }
            if (emptyOn) {
                // Excluded empty-folder candidates are recorded now and counted and logged in
                // flushPending, keeping the log in walk order.
                if (p & kEmptyExcluded) pending_.push_back({true, path_, std::string(name), {}});
                else emptyCheck = true;
            }
            if (maskEnter || emptyCheck) {
                const std::size_t len = enter(name);
                // A child on another mount opens as No; it then counts as analysed by the mask
                // search and, for the empty search, is treated as unreadable rather than empty.
                const Open o = tryOpenChild(depth, i, true);
                const bool opened = o == Open::Yes;
                if (o == Open::Protected) {
                    // Not looked into by any search, nor counted.
                    if (maskEnter) --stats_.foldersAnalysed;
                    emptyCheck = maskEnter = false;
                }
                if (emptyCheck) {
                    // Empty means no entries at all: a folder holding only a hidden file or
                    // another empty folder is not reported.
                    if (opened && reader(depth + 1).count() == 0) {
                        if (auto st = r.status(i)) pending_.push_back({false, path_.substr(0, len), std::string(name), *st});
                    } else {
                        emptyEnter = true;  // an unreadable folder is searched (and yields nothing)
                        ++pendingAnalysed_;
                    }
                }
                // Descends only into an opened folder; emptyEnter alone keeps the empty search
                // going below a non-empty folder.
                if (opened && (maskEnter || emptyEnter)) walk(depth + 1, false, maskEnter, emptyEnter);
                leave(len);
                refresh();
            }
            // Each top-level sub-folder counts one unit per search this pass serves, two in the
            // combined pass, matching the totals set in run.
            if (topLevel && !quick_) stats_.unitsDone += static_cast<std::uint64_t>(maskOn) + emptyOn;
            continue;
        }
        // Entries of kind Other never reach the masks, and files are only looked at when the mask
        // search is on.
        if (!maskOn || kind == EntryKind::Other) continue;
        ++stats_.filesAnalysed;
        maskFile(r, i);
    }
}

void Scanner::flushPending() {
    // The folders the empty search walked into are counted only now, together with its results.
    stats_.foldersAnalysed += pendingAnalysed_;
    pendingAnalysed_ = 0;
    for (auto& p : pending_) {
        if (p.excluded) {
            ++stats_.foldersIgnored;
            if (req_.log) req_.log->LogIgnored(p.folder + p.name + "/", "Empty folder exclusion", "Dir");
            continue;
        }
        std::string name = p.name + "/";
        // An empty folder some earlier search already listed is not added again.
        if (temps_.FindItem(name, p.folder)) continue;
        // Stored as a folder of size 0 with its creation and modification dates; the stamp's last
        // field is set for empty-folder finds only.
        temps_.AddItem(name, p.folder, req_.texts.emptyFolder, 0, toDate(p.status.createdNs, times_),
                       toDate(p.status.modifiedNs, times_),
                       ItemStamp{EntryKind::Folder, 0, p.status.modifiedNs, p.status.inode, 0, true});
        countGroup(req_.texts.emptyFolder);
        ++stats_.foldersFound;
        if (req_.log) req_.log->LogAdded(p.folder + name, req_.texts.emptyFolder, "Dir");
    }
    pending_.clear();
    refresh();
}

// Goes through the folders below reader depth; the rules choose per folder whether to list its
// contents, take it whole, or look below it for more temporary folders.
void Scanner::tempFolderSearch(std::size_t depth, bool topLevel) {
    FolderReader& r = reader(depth);
    for (std::size_t i = 0; i < r.count(); ++i) {
        if (stopped()) return;
        if (r.kind(i) != EntryKind::Folder) continue;
        std::string_view name = r.name(i);
        auto method = rules_.TempFolderMethod(path_, name);
        // CleanUp lists what is inside the folder, and Delete takes the folder itself, sized. Both
        // are refused for names on the skip list, excluded folders and folders of a running
        // program.
        if (method == TempFolderMethod::CleanUp) {
            if (!OnTempSkipList(name) && !folderExcluded(name) && !programRuns(full(name))) {
                std::size_t len = enter(name);
                if (openChild(depth, i)) cleanUp(depth + 1);
                leave(len);
            }
        } else if (method == TempFolderMethod::Delete) {
            if (!OnTempSkipList(name) && !folderExcluded(name) && !programRuns(full(name)))
                addFolder(r, depth, i, req_.texts.tempFolder, true, false);
        } else if (OnTempSkipList(name) || folderExcluded(name)) {
            logIgnoredDir(name);
        } else {
            std::size_t len = enter(name);
            const Open o = tryOpenChild(depth, i);
            if (o == Open::Yes) tempFolderSearch(depth + 1, false);
            leave(len);
            // A protected folder is not counted as analysed; one on another mount or unreadable
            // still is.
            if (o != Open::Protected) ++stats_.foldersAnalysed;
        }
        refresh();
        // Every top-level folder counts one unit, searched or not.
        if (topLevel) ++stats_.unitsDone;
    }
}

// Lists the contents of a temporary folder that is being cleaned, at reader depth: each sub-folder
// is added whole and sized, each file one by one.
void Scanner::cleanUp(std::size_t depth) {
    FolderReader& r = reader(depth);
    for (std::size_t i = 0; i < r.count(); ++i) {
        if (stopped()) return;
        const EntryKind kind = r.kind(i);
        std::string_view name = r.name(i);
        if (kind == EntryKind::Folder) {
            // The quick scan leaves out the skip list and applies only the folder exclusions.
            bool excluded = quick_ ? folderExcluded(name) : (OnTempSkipList(name) || folderExcluded(name));
            if (excluded) logIgnoredDir(name);
            else addFolder(r, depth, i, req_.texts.folderOfTempFolder, true, false);
            refresh();
            continue;
        }
        if (kind == EntryKind::Other) continue;
        bool excluded;
        // Quick scan: each file is counted before the lock test. A file whose name the folder
        // exclusions match is left out with no log line, and the attribute rules are not applied.
        if (quick_) {
            ++stats_.filesAnalysed;
            if (folderExcluded(name)) continue;  // left out without a log line
            if (IsLocked(full(name))) continue;
            excluded = rules_.IsFileExcluded(path_, name);
        } else {
            // Full scan: a file held open is skipped before it is counted.
            if (IsLocked(full(name))) continue;  // in use: not even counted
            ++stats_.filesAnalysed;
            excluded = rules_.IsFileExcluded(path_, name) || attributesExclude(r, i, name);
        }
        if (excluded) {
            ++stats_.filesIgnored;
            if (req_.log) {
                auto st = r.status(i);
                logIgnored(full(name), "Exclusion", sizeText(st ? st->size : 0));
            }
        } else {
            addFile(r, i, req_.texts.fileOfTempFolder);
        }
        refresh();
    }
}

// Walks one folder at reader depth for the custom rules listed in group, then descends into every
// sub-folder; a folder whose whole path is excluded is counted as analysed and as ignored, and
// nothing below it is searched.
void Scanner::customWalk(std::size_t depth, const std::vector<std::size_t>& group, bool topLevel) {
    if (stopped()) return;
    ++stats_.foldersAnalysed;
    if (rules_.IsFolderPathExcluded(path_)) {
        ++stats_.foldersIgnored;
        return;
    }
    const auto& customs = rules_.customRules();
    std::vector<std::size_t> matching;
    // Only the rules whose folder pattern matches the current path take part here; the full group
    // is still passed down, since a deeper path may match others.
    for (std::size_t g : group)
        if (customs[g].folderStar.matches(path_)) matching.push_back(g);
    FolderReader& r = reader(depth);
    if (!matching.empty()) {
        for (std::size_t i = 0; i < r.count(); ++i) {
            const EntryKind kind = r.kind(i);
            if (kind != EntryKind::File && kind != EntryKind::Symlink) continue;
            std::string_view name = r.name(i);
            ++stats_.filesAnalysed;
            bool ignoredOnce = false;
            std::optional<platform::EntryStatus> st;
            // Each matching rule tries the file. The first to accept it adds it under its
            // description, and later ones meet the MyTemps duplicate test in addFile.
            for (std::size_t g : matching) {
                const auto& rule = customs[g];
                if (!rule.mask.matches(name)) continue;
                if (stopped()) return;
                if (!st) st = r.status(i);
                // The file vanished since the listing: no rule takes it.
                if (!st) break;
                // A file modified later than the rule's age limit is too new and counts as
                // ignored.
                const std::int64_t limit = AgeLimitNs(nowNs_, rule.days);
                if (rules_.IsFileExcluded(path_, name) || attributesExclude(r, i, name) || st->modifiedNs > limit) {
                    // A file refused by several rules is counted and logged as ignored only once.
                    if (!ignoredOnce) {
                        ignoredOnce = true;
                        ++stats_.filesIgnored;
                        logIgnored(full(name), "Exclusion", sizeText(st->size));
                    }
                } else if (!IsLocked(full(name))) {
                    addFile(r, i, rule.description, st);
                }
            }
            refresh();
        }
    }
    for (std::size_t i = 0; i < r.count(); ++i) {
        if (stopped()) return;
        if (r.kind(i) != EntryKind::Folder) continue;
        std::size_t len = enter(r.name(i));
        // Sub-folders on another mount, unreadable or protected are simply not entered.
        if (openChild(depth, i)) customWalk(depth + 1, group, false);
        leave(len);
        // Every top-level sub-folder counts one unit, entered or not.
        if (topLevel) ++stats_.unitsDone;
    }
}

void Scanner::customSearch() {
    // Splits the rules: one whose folder exists as a folder is walked from that folder, any other
    // is matched as a pattern while walking each target.
    std::vector<std::size_t> direct, patterns;
    const auto& customs = rules_.customRules();
    for (std::size_t i = 0; i < customs.size(); ++i) {
        auto st = platform::StatTarget(customs[i].folder);
        (st && st->kind == EntryKind::Folder ? direct : patterns).push_back(i);
    }
    for (std::size_t g : direct) {
        if (stopped()) return;
        std::string folder = customs[g].folder;
        if (folder.empty() || folder.back() != '/') folder += '/';
        path_ = folder;
        if (obs_) obs_->mode(ScanMode::CustomFolders, folder);
        // Each existing folder is walked with the whole direct group, so a rule whose folder lies
        // below another's is matched again inside that walk, and the duplicate test in addFile
        // keeps it to one entry. The progress units are not counted here.
        if (readRoot(reader(0), folder)) customWalk(0, direct, false);
    }
    if (patterns.empty()) return;
    for (const auto& target : targets_) {
        if (stopped()) return;
        // Pattern rules count units per top-level sub-folder only in the full scan, whose unit
        // total includes them.
        if (openTarget(target, ScanMode::CustomFolders)) customWalk(0, patterns, !quick_);
    }
}

void Scanner::quickCustomWalk(std::size_t depth, const QuickWorkLists::Custom& rec, const Pattern& mask,
                              const std::string& label) {
    // Walks one folder of a quick custom record at reader depth, down through every sub-folder
    // that is not excluded by name.
    FolderReader& r = reader(depth);
    // Files modified after this instant, rec.days back from the scan's start, are too new and left
    // out.
    const std::int64_t limit = AgeLimitNs(nowNs_, rec.days);
    for (std::size_t i = 0; i < r.count(); ++i) {
        if (stopped()) return;
        const EntryKind kind = r.kind(i);
        std::string_view name = r.name(i);
        if (kind == EntryKind::Folder) {
            if (folderExcluded(name)) {
                // Excluded folders are logged but not counted here apart from the count
                // folderExcluded keeps.
                if (req_.log) req_.log->LogIgnored(full(name), "Exception", "Dir");
                continue;
            }
            std::size_t len = enter(name);
            const Open o = tryOpenChild(depth, i);
            if (o != Open::Protected) ++stats_.foldersAnalysed;
            if (o == Open::Yes) quickCustomWalk(depth + 1, rec, mask, label);
            leave(len);
            refresh();
            continue;
        }
        if (kind == EntryKind::Other) continue;
        ++stats_.filesAnalysed;
        if (!mask.matches(name)) continue;
        // Only the file exclusions matching on the name are asked, not the path-based test the
        // full scan uses; a file refused here is not counted as ignored.
        if (rules_.FileExclusionMatches(name) || attributesExclude(r, i, name)) continue;
        auto st = r.status(i);
        if (!st || st->modifiedNs > limit) continue;
        // Unlike the full custom walk, a locked file counts as ignored and is logged.
        if (IsLocked(full(name))) {
            ++stats_.filesIgnored;
            logIgnored(full(name), "Exclusion", sizeText(st->size));
        } else {
            addFile(r, i, rec.description, st, &label);
        }
        refresh();
    }
}

void Scanner::runQuick(const QuickWorkLists& lists) {
    // Each list entry counts one unit once handled, whether its folder could be opened or not, so
    // unitsDone moves in step with lists.units().
    for (const auto& folder : lists.maskFolders) {
        if (stopped()) return;
        if (openTarget(folder, ScanMode::TempFiles)) maskSearch(0, false);
        ++stats_.unitsDone;
        refresh();
    }
    for (const auto& [method, path] : lists.tempFolders) {
        if (stopped()) return;
        std::string folder = path;
        if (folder.empty() || folder.back() != '/') folder += '/';
        // A folder whose program runs is left out and reported by programRuns.
        if (programRuns(folder)) {
            // left alone: its program runs
        } else if (method == 1) {
            if (openTarget(folder, ScanMode::TempFolders)) cleanUp(0);
        } else {
            // The folder itself: opened through its parent so that it is sized like any find.
            std::string trimmed = folder.substr(0, folder.size() - 1);
            std::size_t slash = trimmed.rfind('/');
            std::string parent = slash == std::string::npos ? "/" : trimmed.substr(0, slash + 1);
            std::string name = trimmed.substr(slash + 1);
            path_ = parent;
            if (obs_) obs_->mode(ScanMode::TempFolders, folder);
            FolderReader& r = reader(0);
            if (readRoot(r, parent)) {
                for (std::size_t i = 0; i < r.count(); ++i)
                    if (r.kind(i) == EntryKind::Folder && r.name(i) == name) {
                        // Only the first folder entry of that name is added; a parent that cannot
                        // be read, or that lacks the folder, adds nothing.
                        addFolder(r, 0, i, req_.texts.tempFolder, true, false);
                        break;
                    }
            }
        }
        ++stats_.unitsDone;
        refresh();
    }
    for (const auto& rec : lists.customFolders) {
        if (stopped()) return;
        std::string folder = rec.folder;
        if (folder.empty() || folder.back() != '/') folder += '/';
        Pattern mask(rec.mask);
        // Finds of each record are grouped under its description with the mask in brackets, so two
        // records sharing a description keep separate counts.
        std::string label = rec.description + " (" + rec.mask + ")";
        if (openTarget(folder, ScanMode::CustomFolders)) quickCustomWalk(0, rec, mask, label);
        ++stats_.unitsDone;
        refresh();
    }
}

ScanResult Scanner::run() {
    // The item list is emptied first, so the result holds only this scan's finds.
    temps_.ClearItems();
    quick_ = req_.quick;
    // The data folder and the user's Trash are protected before any walk, since each walk checks
    // the protected lists.
    protect(req_.dataFolder);
    if (!req_.dataHome.empty()) protect((fs::path(req_.dataHome) / "Trash").string());
    result_.invalidPatterns = rules_.invalidPatterns();
    // Targets are copied with a trailing slash added and empty ones dropped, so path_ always ends
    // in '/' when a walk starts.
    for (auto t : req_.targets) {
        if (t.empty()) continue;
        if (t.back() != '/') t += '/';
        targets_.push_back(std::move(t));
    }
    if (obs_) obs_->preparing();
    const auto& s = req_.settings;
    // A search runs only when its switch is on and the rules give it something to look for; the
    // empty-folder search needs no rule lists.
    const bool masks = s.maskScan && rules_.hasMasks();
    const bool temp = s.checkTemp && rules_.hasTempFolders();
    const bool empty = s.findEmpty;
    const bool custom = s.checkCustom && rules_.hasCustomFolders();

    QuickWorkLists lists;
    if (quick_) {
        lists = BuildQuickWorkLists(req_.baseLines, targets_, rules_);
        stats_.unitsTotal = lists.units();
    } else {
        std::uint64_t subfolders = 0;
        for (const auto& t : targets_) {
            FolderReader r;
            if (!r.read(t, true)) continue;
            // The unit total is the number of top-level sub-folders of the readable targets times
            // the number of searches that run: 10 sub-folders with the mask and empty searches on
            // give 20.
            for (std::size_t i = 0; i < r.count(); ++i) subfolders += r.kind(i) == EntryKind::Folder;
        }
        stats_.unitsTotal = subfolders * static_cast<std::uint64_t>(masks + temp + empty + custom);
    }
    stats_.start = std::chrono::steady_clock::now();
    refresh();

    // The mask and empty-folder walks list folders ahead on a second core.
    if ((masks || empty || quick_) && req_.readAhead && platform::FolderReadAhead::MoreThanOneCore())
        readAhead_ = std::make_unique<platform::FolderReadAhead>();
    if (quick_) {
        runQuick(lists);
    } else {
        for (const auto& t : targets_) {
            // With the temporary-folder search off, the mask and empty searches share one walk,
            // since the custom search runs only after all targets.
            if (masks && empty && !temp) {
                // Nothing runs between the two searches: one pass serves both.
                if (openTarget(t, ScanMode::TempFiles)) {
                    if (obs_) obs_->mode(ScanMode::EmptyFolders, t);
                    walk(0, true, true, true);
                } else if (result_.missingTargets.size() && result_.missingTargets.back() == t && obs_) {
                    obs_->noDisk(t);
                }
                // Called even when the target could not be opened, so pending state never passes
                // from one target to the next.
                flushPending();
                continue;
            }
            // The searches run in a fixed order per target, each reopening the target through
            // openTarget.
            if (masks && openTarget(t, ScanMode::TempFiles)) maskSearch(0, true);
            if (temp && openTarget(t, ScanMode::TempFolders)) tempFolderSearch(0, true);
            if (empty && openTarget(t, ScanMode::EmptyFolders)) emptyFolderSearch(0, true);
            flushPending();
        }
        if (custom) customSearch();
    }

    readAhead_.reset();
    if (stopped()) {
        result_.ending = ScanEnding::Stopped;
    } else {
        // No item at all ends as Clean, any item as Completed; a stopped scan keeps whatever was
        // found before the stop.
        result_.ending = temps_.empty() ? ScanEnding::Clean : ScanEnding::Completed;
        // One past the total, so progress shows complete even when the counted units fell short.
        stats_.unitsDone = stats_.unitsTotal + 1;  // the bar at its end
    }
    refresh();
    result_.stats = stats_;
    result_.unreadableFolders = unreadable_.size();
    return result_;
}

}  // namespace

std::optional<std::string> LoadScanRules(RuleLists& lists, RuleSnapshot& rules, ListsReport* report) {
    // Loads the main lists and the custom-folder list and merges their skipped lines and errors
    // into one report.
    ListsReport all = lists.LoadLists();
    ListsReport custom = lists.LoadListOfCustomFolders();
    all.skipped.insert(all.skipped.end(), custom.skipped.begin(), custom.skipped.end());
    all.errors.insert(all.errors.end(), custom.errors.begin(), custom.errors.end());
    std::string error = ScanListError(all);
    // The report is handed out even when loading failed, so the caller can show which lines went
    // wrong.
    if (report) *report = std::move(all);
    // On an error, rules keeps its old contents; only a load without error replaces the snapshot.
    if (!error.empty()) return error;
    rules = SnapshotOf(lists);
    return std::nullopt;
}

ScanResult RunScan(const ScanRequest& request, MyTemps& temps, std::stop_token stop, ScanObserver* observer) {
    // Every exception from building or running the Scanner becomes a Failed result, so the caller
    // never sees a throw.
    try {
        Scanner scanner(request, temps, std::move(stop), observer);
        return scanner.run();
    } catch (const std::bad_alloc&) {
        ScanResult r;
        r.ending = ScanEnding::Failed;
        // Out of memory gets a fixed message instead of the exception's own text.
        r.error = "out of memory";
        return r;
    } catch (const std::exception& e) {
        // An error, never a stop the user asked for.
        ScanResult r;
        r.ending = ScanEnding::Failed;
        try {
            // Copying the message may throw in turn; the error is then left empty and the result
            // still says Failed.
            r.error = e.what();
        } catch (...) {
        }
        return r;
    } catch (...) {
        ScanResult r;
        r.ending = ScanEnding::Failed;
        // An exception of unknown type gives Failed with no error text.
        return r;
    }
}

}  // namespace tidyrex::cleanup
