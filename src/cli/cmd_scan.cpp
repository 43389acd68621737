// tidyrex-cli scan / clean: the disk cleanup without windows. `scan` lists what the
// rules find; `clean` scans the same way and removes every find with the chosen
// method, but only with --yes (otherwise it lists what it would remove).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/cleanup/delete_selected.h"
#include "core/cleanup/scan.h"
#include "core/cleanup/targets.h"
#include "core/localisation/localisation.h"
#include "core/settings/activity_log.h"
#include "core/settings/data_folder.h"
#include "core/settings/options.h"
#include "core/settings/rule_lists.h"
#include "core/text/format.h"
#include "platform/interrupt.h"
#include "platform/system.h"

namespace tidyrex::cli {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace tidyrex::cleanup;

// CLI11 fills these fields from the flags. If any of the four selection flags is given, those four
// replace the settings' choices as a group.
struct ScanArgs {
    bool masks = false, tempFolders = false, emptyFolders = false, custom = false;
    bool quick = false, json = false;
    std::vector<std::string> targets;
    // clean only
    std::string method;
    bool yes = false;
};

// Formats the local time from FromDateValue as YYYY-MM-DDTHH:MM:SS with no zone. The 19 characters
// and the terminator fit in the 32-byte buffer for four-digit years.
std::string isoTime(double dateValue) {
    platform::LocalDateTime t = FromDateValue(dateValue);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

std::string text(const Localisation& lang, TextRef ref) { return lang.Text(ref.section, ref.key, ref.fallback); }

// Returns nullopt for any other name, and prepare turns that into a failure. Through the command,
// CLI11's IsMember check on --method already limits the value to these four words.
std::optional<RemovalKind> methodFromName(const std::string& name) {
    if (name == "trash") return RemovalKind::Recycle;
    if (name == "delete") return RemovalKind::Permanently;
    if (name == "folder") return RemovalKind::RemoveToFolder;
    if (name == "secure") return RemovalKind::SecureRemove;
    return std::nullopt;
}

// This is the inverse of methodFromName. The trailing return covers a value outside the four
// enumerators.
std::string_view methodName(RemovalKind k) {
    switch (k) {
        case RemovalKind::Recycle: return "trash";
        case RemovalKind::Permanently: return "delete";
        case RemovalKind::RemoveToFolder: return "folder";
        case RemovalKind::SecureRemove: return "secure";
    }
    return "trash";
}

// Everything a scan needs from the settings, the lists and the language.
struct Prepared {
    ScanRequest request;
    // The request keeps a raw pointer to these volumes (req.volumes), so Prepared must outlive the
    // scan.
    std::unique_ptr<platform::Volumes> volumes;
    // The request keeps a raw pointer to this log as well, and runScan closes it once the scan
    // ends.
    std::unique_ptr<ActivityLog> log;
    Localisation language;
    // Holds the settings' method, replaced by --method for clean. It may be empty, in which case
    // clean refuses to remove.
    std::optional<RemovalKind> method;
    std::string holdingFolder;
};

// Returns 0 when the request is ready; otherwise it returns fail()'s code and nothing has been
// scanned. forClean lets --method count only for clean. Loading the rules, choosing targets and
// excluding the holding folder all happen before the language texts and the log are set up.
int prepare(const ScanArgs& args, CliContext& ctx, Options& options, Prepared& p, bool forClean) {
    p.language = OpenCurrentLanguage(ctx.env->programFolder() / "Language", options);
    p.volumes = platform::MakeSystemVolumes();

    RuleLists lists(ConfigFolderOf(ctx.dataFolder), *ctx.registry, *ctx.env);
    ListsReport report;
    ScanRequest& req = p.request;
    // LoadScanRules returns an error text when a list the scan needs cannot be read. Skipped lines
    // are printed even in that case, while report.errors are printed only once the scan is going
    // ahead.
    std::optional<std::string> listError = LoadScanRules(lists, req.rules, &report);
    for (const auto& s : report.skipped)
        std::cerr << "warning: " << printable(s.file) << " line " << s.line << " skipped: " << printable(s.reason) << "\n";
    // A list the scan uses that cannot be read stops it; other file problems only warn.
    if (listError) return fail(*listError + "; nothing was scanned or removed");
    for (const auto& e : report.errors) std::cerr << "warning: " << printable(e.file) << ": " << printable(e.message) << "\n";

    req.settings = ScanSettings::FromOptions(options);
    // Giving any one flag sets all four from the flags. For example, "--masks" alone also turns
    // off temp folders, empty folders and custom folders, even if the settings enable them. With
    // no flag given, the settings stay as they are.
    if (args.masks || args.tempFolders || args.emptyFolders || args.custom) {
        req.settings.maskScan = args.masks;
        req.settings.checkTemp = args.tempFolders;
        req.settings.findEmpty = args.emptyFolders;
        req.settings.checkCustom = args.custom;
    }

    if (!args.targets.empty()) {
        for (const auto& t : args.targets) {
            std::error_code ec;
            // A target that cannot be made absolute is used as typed. Either way it is normalized
            // lexically, so "/a/./b/../c" becomes "/a/c".
            fs::path abs = fs::absolute(t, ec);
            req.targets.push_back((ec ? fs::path(t) : abs).lexically_normal().string());
        }
    } else {
        // Without named targets, the list is built from the volumes, the data folder and the home
        // folder. The checked state is then applied from the options, and an empty result stops
        // the command.
        TargetList targets(*p.volumes, ctx.dataFolder, ctx.env->homeFolder());
        targets.FillTargetList();
        for (const auto& problem : targets.problems()) std::cerr << "warning: " << printable(problem) << "\n";
        targets.ApplyCheckedDrives(options);
        req.targets = targets.CheckedTargets();
        if (req.targets.empty()) return fail("no target is checked; name a folder");
    }

    // The settings' method matters even for scan, because it decides below whether the holding
    // folder is excluded.
    p.method = RemovalMethod(options);
    if (forClean && !args.method.empty()) {
        p.method = methodFromName(args.method);
        if (!p.method) return fail("unknown method: " + args.method + " (trash, delete, folder or secure)");
    }
    p.holdingFolder = options.RemoveFolder();
    // Items moved to the holding folder are not found again; the program's own files never are.
    auto holding = platform::StatTarget(p.holdingFolder);
    // The holding folder is excluded only when the method is RemoveToFolder, the path is not
    // empty, and StatTarget finds a folder there. The data folder is excluded unconditionally.
    if (p.method == RemovalKind::RemoveToFolder && !p.holdingFolder.empty() && holding &&
        holding->kind == platform::EntryKind::Folder)
        req.extraFolderExclusions.push_back(p.holdingFolder);
    req.extraFolderExclusions.push_back(ctx.dataFolder.string());
    req.dataFolder = ctx.dataFolder.string();
    req.dataHome = ctx.env->dataHome().string();

    // Each text starts at its ScanTexts default, which is passed as the fallback, so a missing
    // language entry keeps that default.
    ScanTexts& t = req.texts;
    t.tempFolder = p.language.Text("Find", "TF", t.tempFolder);
    t.folderOfTempFolder = p.language.Text("Find", "FolderOTF", t.folderOfTempFolder);
    t.fileOfTempFolder = p.language.Text("Find", "FilesOTF", t.fileOfTempFolder);
    t.emptyFolder = p.language.Text("Options", "EmptyFolder", t.emptyFolder);
    t.zeroLength = p.language.Text("Find", "ShowZL", t.zeroLength);
    t.invalidShortcut = p.language.Text("Find", "InvalidLNK", t.invalidShortcut);

    req.quick = args.quick;
    // A quick scan needs a base that ShowBaseInfo reports as present and that holds lines.
    // Otherwise the command fails before anything is scanned.
    if (args.quick) {
        QuickBase base(ctx.dataFolder);
        if (!base.ShowBaseInfo().present || base.empty())
            return fail("the quick-scan base is empty: run a standard scan and clean first");
        req.baseLines = base.lines();
    }
    req.volumes = p.volumes.get();
    req.locale = ctx.locale.get();
    if (auto path = ctx.env->variable("PATH")) req.searchPath = *path;
    req.homeFolder = ctx.env->homeFolder().string();
    // A log that cannot be opened only warns, and the scan still runs with req.log pointing at it.
    p.log = std::make_unique<ActivityLog>(options, *ctx.locale);
    if (!p.log->OpenLog()) std::cerr << "warning: the activity log could not be opened: " << printable(p.log->Error()) << "\n";
    req.log = p.log.get();
    return 0;
}

// "No disk or disk error!" as the program shows it, here on the error stream.
struct CliObserver : ScanObserver {
    // This is a reference to the Localisation held by Prepared, so the observer must not outlive
    // it.
    const Localisation& lang;
    explicit CliObserver(const Localisation& l) : lang(l) {}
    void noDisk(std::string_view target) override {
        std::cerr << text(lang, {"Masks", "Attention", "Attention"}) << ": "
                  << text(lang, {"Find", "NoDisk", "No disk or disk error"}) << "! (" << printable(target) << ")\n";
    }
};

json itemsJson(const MyTemps& temps) {
    json items = json::array();
    for (std::size_t i = 0; i < temps.ItemCount(); ++i) {
        json it;
        putPath(it, "name", temps.Name(i));
        putPath(it, "folder", temps.Folder(i));
        it["description"] = temps.Description(i);
        it["size"] = temps.Size(i);
        it["created"] = isoTime(temps.Created(i));
        // "modified" defaults to null. A Modified value of -1.0 leaves it null; any other value is
        // formatted as a time.
        it["modified"] = nullptr;
        if (temps.Modified(i) != -1.0) it["modified"] = isoTime(temps.Modified(i));
        items.push_back(std::move(it));
    }
    return items;
}

json statsJson(const ScanStats& s) {
    return json{{"files_analysed", s.filesAnalysed}, {"folders_analysed", s.foldersAnalysed},
                {"files_ignored", s.filesIgnored},   {"folders_ignored", s.foldersIgnored},
                {"files_found", s.filesFound},       {"folders_found", s.foldersFound},
                {"total_size", s.totalSize}};
}

// Groups appear in the order that s.groups holds them, each with its description and count.
json groupsJson(const ScanStats& s) {
    json groups = json::array();
    for (const auto& [d, n] : s.groups) groups.push_back(json{{"description", d}, {"count", n}});
    return groups;
}

void printFound(const MyTemps& temps, const ScanResult& res, const Localisation& lang, const platform::Locale& locale) {
    // Grouped by description, groups in order of first find, items in list order.
    for (const auto& [desc, count] : temps.GroupCounts()) {
        std::cout << printable(desc) << " (" << GroupedNumber(count, locale) << ")\n";
        // Each group scans the whole item list again, so the work grows as groups times items.
        for (std::size_t i = 0; i < temps.ItemCount(); ++i) {
            if (temps.Description(i) != desc) continue;
            // The folder text and the name are joined directly, with no separator added between
            // them.
            std::cout << "  " << printable(std::string(temps.Folder(i)) + std::string(temps.Name(i))) << "  "
                      << GroupedNumber(temps.Size(i), locale) << "\n";
        }
    }
    const ScanStats& s = res.stats;
    auto row = [&](std::string_view section, std::string_view key, std::string_view def, const std::string& value) {
        std::cout << lang.Text(section, key, def) << ": " << value << "\n";
    };
    auto now = std::chrono::steady_clock::now();
    std::cout << "\n" << lang.Text("Stat", "Title", "Statistics") << "\n";
    row("Stat", "AnalyzedFiles", "Files analyzed", GroupedNumber(s.filesAnalysed, locale));
    row("Stat", "Analized_Folders", "Folders analyzed", GroupedNumber(s.foldersAnalysed, locale));
    row("Stat", "Ignored_Files", "Ignored files", GroupedNumber(s.filesIgnored, locale));
    row("Stat", "Ignored_Folders", "Ignored folders", GroupedNumber(s.foldersIgnored, locale));
    row("Stat", "Founded_Files", "Found files", GroupedNumber(s.filesFound, locale));
    row("Stat", "Founded_Folders", "Found folders", GroupedNumber(s.foldersFound, locale));
    std::uint64_t secs = s.ElapsedSeconds(now);
    char hms[64];  // room for any hour count
    // For example, 3725 seconds becomes 01:02:05. Hours do not wrap at 24, so 90000 seconds prints
    // 25:00:00.
    std::snprintf(hms, sizeof hms, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(secs / 3600),
                  static_cast<unsigned long long>(secs / 60 % 60), static_cast<unsigned long long>(secs % 60));
    row("Stat", "Time", "Time", hms);
    SizeUnits units{lang.Text("Main", "Gb", "Gb"), lang.Text("Main", "Mb", "Mb"), lang.Text("Main", "Kb", "Kb"),
                    lang.Text("Main", "bytes", "bytes")};
    row("Find", "TotalSize", "Total size", SizeText(s.totalSize, locale, units));
    std::cout << "\n" << text(lang, EndModeText(res.ending)) << "\n";
    // The window's "Press Results" has no place here: say how the finds are removed.
    if (temps.empty()) std::cout << text(lang, EndFolderText(true)) << "\n";
    else std::cout << "To remove them: tidyrex-cli clean, with the same targets and options\n";
}

// Serves both scan and clean; clean is true for clean. The settings, rules and log are prepared
// first, and a non-zero code from prepare ends the command before scanning.
int runScan(const ScanArgs& args, CliContext& ctx, bool clean) {
    Options options(*ctx.registry, ctx.dataFolder);
    Prepared p;
    if (int rc = prepare(args, ctx, options, p, clean)) return rc;

    // The same stop token goes to RunScan and later to DeleteSelected, so a stop through the
    // interrupt object can end either phase.
    std::stop_source stopSource;
    platform::InterruptStop interrupt(stopSource);
    MyTemps temps;
    CliObserver observer(p.language);
    RootRecorder roots(temps, &observer);  // each find remembers its target for the removal
    ScanResult res = RunScan(p.request, temps, stopSource.get_token(), &roots);
    // The log is closed straight after the scan, before any removal. A close failure or an
    // incomplete log only warns.
    if (!p.log->CloseLog() || p.log->Incomplete())
        std::cerr << "warning: the activity log is incomplete: " << printable(p.log->Error()) << "\n";
    for (const auto& pat : res.invalidPatterns)
        std::cerr << "warning: pattern with an unclosed \"[\" (its \"[\" matches itself): " << printable(pat) << "\n";
    // A scan that failed found an unknown part of what is there: nothing is listed or removed.
    if (res.ending == ScanEnding::Failed)
        return fail("the scan failed: " + (res.error.empty() ? std::string("unknown error") : res.error) +
                    "; nothing was removed");
    const bool stopped = res.ending == ScanEnding::Stopped;
    if (res.unreadableFolders > 0)
        std::cerr << "warning: " << res.unreadableFolders
                  << " folder(s) could not be read; what they hold was not scanned\n";
    for (const auto& f : res.inUseFolders)
        std::cerr << "note: left alone while its program runs: " << printable(f) << "\n";
    // A missing target: the no-disk message above; the others were scanned.
    std::set<std::string> asked;
    // Each target gets a trailing "/" and goes into a set, so "/a" and "/a/" count once. With
    // three distinct targets, one missing gives kExitPartial, all three missing give kExitError,
    // and none missing gives kExitOk.
    for (std::string t : p.request.targets) {
        if (!t.empty() && t.back() != '/') t += '/';
        asked.insert(std::move(t));
    }
    const int scanCode = res.missingTargets.empty()                  ? kExitOk
                         : res.missingTargets.size() >= asked.size() ? kExitError
                                                                     : kExitPartial;
    // Adds the same scan details to both the scan output and the clean output.
    auto withScanInfo = [&](json j) {
        j["unreadable_folders"] = res.unreadableFolders;
        putPaths(j, "in_use_folders", res.inUseFolders);
        putPaths(j, "missing_targets", res.missingTargets);
        return j;
    };

    if (!clean) {
        if (args.json) {
            std::cout << dumpJson(withScanInfo(json{{"items", itemsJson(temps)}, {"groups", groupsJson(res.stats)},
                                                    {"stats", statsJson(res.stats)}, {"stopped", stopped}}))
                      << "\n";
        } else {
            printFound(temps, res, p.language, *ctx.locale);
        }
        // A stopped scan reports kExitStopped whatever the missing targets were.
        return stopped ? kExitStopped : scanCode;
    }

    // clean: every found item is selected; the removal runs only with --yes.
    for (std::size_t i = 0; i < temps.ItemCount(); ++i) temps.SetSelectedAt(i, true);
    json out = withScanInfo(json{{"items", itemsJson(temps)}, {"groups", groupsJson(res.stats)},
                                 {"stats", statsJson(res.stats)}, {"stopped", stopped},
                                 {"method", p.method ? json(methodName(*p.method)) : json(nullptr)},
                                 {"removed", false}});
    // Nothing is removed when the scan was stopped, when --yes is absent, or when nothing was
    // found. The JSON then keeps "removed" false.
    if (stopped || !args.yes || temps.empty()) {
        if (args.json) {
            std::cout << dumpJson(out) << "\n";
        } else {
            printFound(temps, res, p.language, *ctx.locale);
            if (!stopped && !temps.empty())
                std::cout << "\nWould remove " << temps.ItemCount() << " item(s) with the method "
                          << (p.method ? methodName(*p.method) : "(none chosen)") << "; add --yes to remove them.\n";
        }
        return stopped ? kExitStopped : scanCode;
    }
    // The method is checked only on the removal path, so a dry run works even with no method
    // chosen.
    if (!p.method) return fail("no removal method is chosen in the settings; pass --method");

    // The base is passed only for a standard scan, so a quick clean gets nullptr and does not
    // write it. ShowBaseInfo runs before the removal in either case.
    QuickBase base(ctx.dataFolder);
    base.ShowBaseInfo();
    DeleteRequest del;
    del.method = p.method;
    del.holdingFolder = p.holdingFolder;
    del.dataHome = ctx.env->dataHome();
    del.protectedPaths = {ctx.env->homeFolder(), ctx.dataFolder};
    del.standardScan = !args.quick;
    del.emptyFolderDescription = p.request.texts.emptyFolder;
    del.journal = ctx.journal;
    DeleteCallbacks cb;
    // Every confirmation is answered yes, because --yes is the only confirmation asked for.
    cb.confirm = [](std::size_t) { return true; };  // --yes answered the question
    std::optional<RemovalOutcome> outcome;
    // If the callback is never called, outcome stays empty: the message is then empty, the JSON
    // outcome is "", and the exit code is kExitPartial.
    cb.message = [&](RemovalOutcome o, const RemovalReport&) { outcome = o; };
    DeleteResult r = DeleteSelected(temps, args.quick ? nullptr : &base, del, cb, stopSource.get_token());
    if (!r.baseError.empty()) std::cerr << "warning: the quick-scan base was not saved: " << printable(r.baseError) << "\n";
    for (const auto& record : base.notSaved())
        std::cerr << "warning: a record holding a line break was left out of the quick-scan base: " << printable(record) << "\n";

    const std::string message = outcome ? text(p.language, OutcomeText(*outcome)) : std::string();
    if (args.json) {
        json paths = json::array();
        for (const auto& pr : r.report.paths) {
            json j;
            putPath(j, "path", pr.path.string());
            j["result"] = PathResultName(pr.result);
            if (!pr.reason.empty()) j["reason"] = pr.reason;
            if (!pr.movedTo.empty()) putPath(j, "moved_to", pr.movedTo.string());
            if (!pr.note.empty()) j["note"] = pr.note;
            paths.push_back(std::move(j));
        }
        out["removed"] = true;
        out["journal"] = r.report.journal.file.string();
        out["removal"] = json{{"outcome", outcome ? std::string(OutcomeText(*outcome).key) : ""},
                              {"message", message},
                              {"stopped", r.report.stopped},
                              {"paths", paths}};
        std::cout << dumpJson(out) << "\n";
    } else {
        for (const auto& pr : r.report.paths) {
            if (!pr.note.empty()) std::cerr << "note: " << printable(pr.path.string()) << ": " << printable(pr.note) << "\n";
            // Removed, trashed, moved and already-gone paths count as done. Every other result is
            // reported on the error stream with its reason.
            if (pr.result == PathResult::Removed || pr.result == PathResult::Trashed ||
                pr.result == PathResult::MovedToFolder || pr.result == PathResult::AlreadyGone)
                continue;
            std::cerr << "not removed (" << PathResultName(pr.result) << "): " << printable(pr.path.string())
                      << (pr.reason.empty() ? "" : ": " + printable(pr.reason)) << "\n";
        }
        std::cout << message << "\n";
        if (!r.report.journal.file.empty()) std::cerr << "journal: " << printable(r.report.journal.file.string()) << "\n";
    }
    if (!r.report.journalError.empty()) std::cerr << "warning: " << printable(r.report.journalError) << "\n";
    if (outcome == RemovalOutcome::Stopped) return kExitStopped;
    // A full success keeps the scan's code, so missing targets still show. Any other outcome that
    // is not a stop gives kExitPartial.
    return outcome == RemovalOutcome::Success ? scanCode : kExitPartial;
}

void addSelection(CLI::App* cmd, ScanArgs& a) {
    cmd->add_flag("--masks", a.masks, "Search for temporary files (by the masks)");
    cmd->add_flag("--temp-folders", a.tempFolders, "Search for temporary folders");
    cmd->add_flag("--empty-folders", a.emptyFolders, "Search for empty folders");
    cmd->add_flag("--custom", a.custom, "Scan custom folders");
    cmd->add_flag("--quick", a.quick, "Quick scan: only the places of the quick-scan base");
    cmd->add_flag("--json", a.json, "Print one JSON object");
    // The positional option collects every remaining argument as a target.
    cmd->add_option("TARGET", a.targets, "Folders to scan (default: the checked targets of the settings)");
}

}  // namespace

// Each command gets its own ScanArgs, so the options of scan and clean never share storage. The
// shared_ptr keeps that storage alive for the callback, which runs after parsing.
void AddScanCommands(CLI::App& app, CommandTable& table) {
    auto scanArgs = std::make_shared<ScanArgs>();
    CLI::App* scan = app.add_subcommand("scan", "Find junk by the cleanup rules and list it grouped by kind");
    addSelection(scan, *scanArgs);
    table.push_back(Command{scan, [scanArgs](CliContext& ctx) { return runScan(*scanArgs, ctx, false); }});

    auto cleanArgs = std::make_shared<ScanArgs>();
    CLI::App* clean = app.add_subcommand(
        "clean", "Scan, then remove every find (only with --yes; otherwise list what would be removed)");
    addSelection(clean, *cleanArgs);
    clean->add_option("--method", cleanArgs->method, "trash, delete, folder or secure (default: the settings')")
        ->check(CLI::IsMember({"trash", "delete", "folder", "secure"}));
    clean->add_flag("--yes", cleanArgs->yes, "Remove without asking");
    table.push_back(Command{clean, [cleanArgs](CliContext& ctx) { return runScan(*cleanArgs, ctx, true); }});
}

}  // namespace tidyrex::cli
