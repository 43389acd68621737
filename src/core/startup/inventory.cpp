/*
 * Builds the startup list from three sources that all go through StartupConfig: registry run
 * locations read through config.registry, launcher files in folders parsed with the desktop-entry
 * functions, and the disabled store's sub-keys under DisabledStoreKey(). LoadStartupEntries reads
 * them in a fixed order, and that order matters. The user folder is read first, so its file names
 * (gathered in the shadowed set) hide same-named launchers in the system folders. Each system
 * folder then adds its own names, so for a given name the first folder that has it wins. Files
 * named in store records as user override copies are left out of the user folder's rows.
 */
#include "core/startup/inventory.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/startup/desktop_entry.h"
#include "core/startup/launcher_check.h"
#include "platform/file_io.h"

namespace tidyrex::startup {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegType;

namespace {

// ASCII-only case folding: bytes outside A–Z, including UTF-8 sequences, pass through unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The name must be strictly longer than the suffix, so a file named only the suffix is no
// launcher; for example, with suffix ".desktop", "App.DESKTOP" matches but ".desktop" alone does
// not.
bool hasSuffix(const std::string& name, const std::string& suffix) {
    return name.size() > suffix.size() && lower(name.substr(name.size() - suffix.size())) == lower(suffix);
}

// Empty both for a missing value and for one that is not text, so callers cannot tell these cases
// from an empty string.
std::string readString(const StartupConfig& c, const std::string& key, std::string_view name) {
    auto v = c.registry->readValue(RegRoot::CurrentUser, key, name);
    if (!v || v->type != RegType::String) return {};
    return v->text;
}

// Example: "A\\B\\Run" gives "Run"; a key without a backslash is returned whole.
std::string lastComponent(const std::string& key) {
    auto pos = key.find_last_of('\\');
    return pos == std::string::npos ? key : key.substr(pos + 1);
}

// A program that is empty, already holds a '/', or meets an empty search path is returned
// unchanged. Otherwise the ':'-separated directories are tried in order, and the first regular
// file found wins. For "foo" in "/usr/bin::/bin", /usr/bin/foo is tried and then /bin/foo; the
// empty part is skipped, not read as the current folder. When nothing is found, the bare name
// comes back.
std::string resolveInPath(const std::string& program, const std::string& searchPath) {
    if (program.empty() || program.find('/') != std::string::npos || searchPath.empty()) return program;
    std::string_view rest = searchPath;
    while (true) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            fs::path candidate = fs::path(std::string(dir)) / program;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return program;
}

// Sorted entries of a folder; an unreadable folder gives none.
std::vector<fs::directory_entry> listFolder(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return out;
    // An error part-way through stops the listing but keeps the entries read so far; sorting by
    // file name then gives a stable row order.
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        out.push_back(*it);
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

// Store records that keep a system launcher off through a user copy.
std::set<fs::path> overrideFiles(const StartupConfig& c) {
    std::set<fs::path> out;
    for (const auto& name : c.registry->subKeys(RegRoot::CurrentUser, DisabledStoreKey())) {
        auto rec = ReadDisabledRecord(c, name);
        // Normalised the same way as the paths checked against this set in readFolder, so spelling
        // differences like "a/./b" still match.
        if (rec && !rec->overrideFile.empty()) out.insert(fs::path(rec->overrideFile).lexically_normal());
    }
    return out;
}

// Why the session starts nothing from the launcher, in the user's words; empty: it starts.
std::string neverStartsText(const StartupConfig& c, const DesktopEntry& entry) {
    auto why = WhyNeverStarts(entry, c.currentDesktop, c.searchPath);
    if (!why) return {};
    switch (why->why) {
        case NeverStartsWhy::NoMainGroup:
            return c.Text("StartupManager", "NeverNoGroup", "Never starts: the file has no [Desktop Entry] group.");
        case NeverStartsWhy::NoExec:
            return c.Text("StartupManager", "NeverNoExec", "Never starts: the file names no program to start (no Exec).");
        case NeverStartsWhy::OnlyShowIn:
            return c.Text("StartupManager", "NeverOnlyShowIn",
                          "Never starts in this desktop: it is only for (OnlyShowIn)") + " " + why->detail;
        case NeverStartsWhy::NotShowIn:
            return c.Text("StartupManager", "NeverNotShowIn",
                          "Never starts in this desktop: it is not for (NotShowIn)") + " " + why->detail;
        case NeverStartsWhy::TryExecMissing:
            return c.Text("StartupManager", "NeverTryExec",
                          "Never starts: the program it needs (TryExec) is not installed:") + " " + why->detail;
    }
    // Reached only for a reason value outside the cases above.
    return {};
}

std::string tooLargeNote(const fs::path& p) {
    // With kLauncherMaxBytes at 1024 * 1024, the division gives 1 and the note reads "larger than
    // 1 MiB".
    return p.string() + ": larger than " + std::to_string(kLauncherMaxBytes / (1024 * 1024)) + " MiB, not read";
}

// nested: a sub-folder of the user folder, whose launchers no session starts.
void readFolder(const StartupConfig& c, const fs::path& folder, bool withSubFolders, bool nested,
                const std::set<fs::path>& skip, const std::set<std::string>& shadowed,
                std::vector<StartupEntry>& rows, std::vector<std::string>* notes) {
    for (const auto& e : listFolder(folder)) {
        std::error_code ec;
        // symlink_status does not follow links, so a link to a folder is not a directory here and
        // is never recursed into.
        fs::file_status st = e.symlink_status(ec);
        if (ec) continue;
        std::string name = e.path().filename().string();
        if (fs::is_directory(st)) {
            // Every deeper level is read as nested, so its launchers are all listed as Disabled
            // when desktopRules is set.
            if (withSubFolders) readFolder(c, e.path(), true, true, skip, shadowed, rows, notes);
            continue;
        }
        if (!hasSuffix(name, c.launcherSuffix)) continue;
        // Regular files only (through a link): a FIFO, socket or device is no launcher, and
        // a link to a folder is never followed.
        if (!fs::is_regular_file(e.path(), ec)) continue;
        // skip compares whole normalised paths, while shadowed compares only file names across
        // folders.
        if (skip.count(e.path().lexically_normal()) || shadowed.count(name)) continue;
        StartupEntry row;
        row.Name = name;
        row.Type = EntryType::Link;
        row.Location = FolderDisplay(folder);
        // With the target hook set, a row gets only its target: no icon, no desktop rules and the
        // default status.
        if (c.readLauncherTarget) {
            row.File = c.readLauncherTarget(e.path());
            rows.push_back(std::move(row));
            continue;
        }
        bool tooLarge = false;
        // An unreadable or too-large file parses as an empty entry, which leaves File and Icon
        // empty. The never-starts text is only worked out when bytes were read (below), so such a
        // file is not reported as never starting.
        auto bytes = ReadLauncherFile(e.path(), &tooLarge);
        if (tooLarge && notes) notes->push_back(tooLargeNote(e.path()));
        DesktopEntry entry = bytes ? ParseDesktopEntry(*bytes) : DesktopEntry{};
        row.File = resolveInPath(LauncherProgram(entry), c.searchPath);
        row.Icon = entry.get("Icon").value_or("");
        // A nested launcher is marked switched off whatever its contents say.
        if (c.desktopRules && (nested || IsSwitchedOff(entry))) {
            row.Status = EntryStatus::Disabled;
            row.switchedOffInPlace = true;
        } else if (c.desktopRules && bytes) {
            row.neverStarts = neverStartsText(c, entry);
        }
        rows.push_back(std::move(row));
    }
}

}  // namespace

std::optional<std::string> ReadLauncherFile(const fs::path& path, bool* tooLarge) {
    return platform::ReadRegularFile(path, kLauncherMaxBytes, tooLarge);
}

std::string ShortcutTarget(const StartupConfig& config, const fs::path& launcher) {
    if (config.readLauncherTarget) return config.readLauncherTarget(launcher);
    // tooLarge is left null here, so an oversized file just gives an empty target.
    auto bytes = ReadLauncherFile(launcher);
    if (!bytes) return {};
    return resolveInPath(LauncherProgram(ParseDesktopEntry(*bytes)), config.searchPath);
}

std::string LauncherIcon(const fs::path& launcher) {
    auto bytes = ReadLauncherFile(launcher);
    if (!bytes) return {};
    return ParseDesktopEntry(*bytes).get("Icon").value_or("");
}

void ReadRunKey(const StartupConfig& config, const StartupLocation& location, std::vector<StartupEntry>& rows) {
    auto& reg = *config.registry;
    if (!reg.keyExists(location.root, location.keyPath)) return;
    for (const auto& name : reg.valueNames(location.root, location.keyPath)) {
        // The empty name is the key's default value, which is not listed.
        if (name.empty()) continue;
        auto v = reg.readValue(location.root, location.keyPath, name);
        // The system starts only text values; others are not listed.
        if (!v || v->type != RegType::String) continue;
        rows.push_back({name, EntryStatus::Active, EntryType::Registry, v->text, location.displayName, false, {}, {}});
    }
}

void ReadStartupFolder(const StartupConfig& config, const fs::path& folder, bool withSubFolders,
                       std::vector<StartupEntry>& rows) {
    readFolder(config, folder, withSubFolders, false, {}, {}, rows, nullptr);
}

std::optional<DisabledRecord> ReadDisabledRecord(const StartupConfig& config, const std::string& recordName) {
    std::string key = DisabledStoreKey() + "\\" + recordName;
    if (!config.registry->keyExists(RegRoot::CurrentUser, key)) return std::nullopt;
    DisabledRecord r;
    r.recordName = recordName;
    r.Path = readString(config, key, "Path");
    r.Key = readString(config, key, "Key");
    r.RootKey = readString(config, key, "RootKey");
    r.Type = readString(config, key, "Type");
    r.originalName = readString(config, key, "Name");
    // Records without a Name value fall back to their sub-key name.
    if (r.originalName.empty()) r.originalName = recordName;
    r.overrideFile = readString(config, key, "Override");
    return r;
}

void ReadDisabledEntries(const StartupConfig& config, std::vector<StartupEntry>& rows) {
    if (!config.registry->keyExists(RegRoot::CurrentUser, DisabledStoreKey())) return;
    for (const auto& name : config.registry->subKeys(RegRoot::CurrentUser, DisabledStoreKey())) {
        auto rec = ReadDisabledRecord(config, name);
        if (!rec) continue;
        StartupEntry row;
        row.Name = name;
        row.Status = EntryStatus::Disabled;
        // Only Type "Reg" makes a registry row; any other Type, empty included, is treated as a
        // launcher.
        if (rec->Type == "Reg") {
            row.Type = EntryType::Registry;
            row.File = rec->Path;
            // Example: RootKey "HKCU" with Key "Software\\X\\Run" gives Location "HKCU\\..\\Run".
            row.Location = rec->RootKey + "\\..\\" + lastComponent(rec->Key);
        } else {
            row.Type = EntryType::Link;
            // A system launcher kept off by a user copy still lives in its own folder.
            fs::path launcher = config.storeFolder / name;
            std::error_code ec;
            // symlink_status counts even a dangling link in the store as present; only when
            // nothing is there does the row point at the system launcher at RootKey/originalName.
            if (!rec->overrideFile.empty() && !fs::exists(fs::symlink_status(launcher, ec)))
                launcher = fs::path(rec->RootKey) / rec->originalName;
            row.File = ShortcutTarget(config, launcher);
            row.Icon = LauncherIcon(launcher);
            row.Location = rec->RootKey;
        }
        rows.push_back(std::move(row));
    }
}

std::vector<StartupEntry> LoadStartupEntries(const StartupConfig& config, std::vector<std::string>* notes) {
    std::vector<StartupEntry> rows;
    for (const auto& l : config.runLocations) ReadRunKey(config, l, rows);
    std::set<fs::path> skip;
    std::set<std::string> shadowed;
    auto hideNamesOf = [&](const fs::path& folder) {
        for (const auto& e : listFolder(folder)) shadowed.insert(e.path().filename().string());
    };
    if (config.desktopRules) {
        skip = overrideFiles(config);
        // A user launcher hides the system ones of the same file name.
        if (!config.userFolder.empty()) hideNamesOf(config.userFolder);
    }
    // The user folder gets an empty shadowed set, so none of its launchers are hidden by name.
    if (!config.userFolder.empty()) readFolder(config, config.userFolder, true, false, skip, {}, rows, notes);
    // The user folder is seeded even when empty, so a system folder equal to it (by SameFolder) is
    // not read twice.
    std::vector<fs::path> done{config.userFolder};
    for (const auto& folder : config.commonFolders) {
        bool again = folder.empty();
        for (const auto& d : done) again = again || SameFolder(d, folder);
        if (again) continue;
        // This folder's own names are added to shadowed only after it is read, so they hide later
        // folders' launchers but not its own.
        readFolder(config, folder, false, false, {}, shadowed, rows, notes);
        done.push_back(folder);
        // For one file name the first system folder that has it wins.
        if (config.desktopRules) hideNamesOf(folder);
    }
    // Disabled-store rows always come last, after every folder.
    ReadDisabledEntries(config, rows);
    return rows;
}

}  // namespace tidyrex::startup
