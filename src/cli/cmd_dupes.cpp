// tidyrex-cli dupes: the duplicate search over the settings store and dupes.ini (or
// the options given), a saved list loaded again, and removal of the copies that Auto
// select checks.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/cleanup/removal.h"
#include "core/duplicates/dup_delete.h"
#include "core/duplicates/dup_link.h"
#include "core/duplicates/dup_match.h"
#include "core/duplicates/dup_results.h"
#include "core/duplicates/dup_search.h"
#include "core/duplicates/dupes_list_file.h"
#include "core/duplicates/file_groups.h"
#include "core/duplicates/folder_list.h"
#include "core/duplicates/search_settings.h"
#include "core/settings/data_folder.h"
#include "core/settings/options.h"
#include "core/settings/rule_lists.h"
#include "core/settings/settings.h"
#include "platform/file_content.h"
#include "platform/interrupt.h"

namespace tidyrex::cli {

namespace {

namespace fs = std::filesystem;
namespace dup = tidyrex::duplicates;
using nlohmann::json;

// Options of the dupes command, which CLI11 fills. mask is optional, so a given mask, even an
// empty one, replaces the mode's mask, while no --mask leaves the mask alone.
struct DupesArgs {
    std::string mode;
    std::string group;
    std::optional<std::string> mask;
    std::string by;
    bool json = false;
    std::string save;
    std::string load;
    bool autoSelect = false;
    bool remove = false;
    std::string link;  // "hard" or "reflink"
    std::string method;
    bool yes = false;
    std::vector<std::string> folders;
};

// "YYYY-MM-DD hh:mm:ss"; written by hand, as a large listing has two per row.
void appendTimeText(std::string& out, const platform::LocalDateTime& t) {
    const int parts[] = {t.month, t.day, t.hour, t.minute, t.second};
    // The fast path needs every field to fit its digits: the year in four and the rest in two. A
    // negative or larger value goes through snprintf.
    bool plain = t.year >= 0 && t.year <= 9999;
    for (int v : parts) plain = plain && v >= 0 && v <= 99;
    if (!plain) {
        // 80 bytes hold six ints at full width with their separators, so snprintf never cuts the
        // text.
        char buf[80];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        out += buf;
        return;
    }
    // The year's digits are written by hand (2021 gives '2','0','2','1'); the loop below sets the
    // other 15 of the 19 bytes.
    char buf[19] = {static_cast<char>('0' + t.year / 1000), static_cast<char>('0' + t.year / 100 % 10),
                    static_cast<char>('0' + t.year / 10 % 10), static_cast<char>('0' + t.year % 10)};
    static constexpr char kSeparators[] = "-- ::";
    for (int k = 0; k < 5; ++k) {
        // Field k takes bytes 4+3k to 6+3k: a separator, then two digits. For example, k = 0 with
        // January writes "-01" at bytes 4 to 6.
        buf[4 + 3 * k] = kSeparators[k];
        buf[5 + 3 * k] = static_cast<char>('0' + parts[k] / 10);
        buf[6 + 3 * k] = static_cast<char>('0' + parts[k] % 10);
    }
    // The buffer has no terminator, and exactly its 19 bytes are appended.
    out.append(buf, sizeof buf);
}

std::string timeText(const platform::LocalDateTime& t) {
    std::string out;
    appendTimeText(out, t);
    return out;
}

fs::path documentsFolder(const platform::Environment& env) { return dup::DocumentsFolder(env); }

// Splits the --by list at commas. Empty items such as the one in "size,,content" are skipped, and
// a repeated item sets the same flag again; the first unknown item fills error and gives nullopt.
std::optional<dup::DetectCriteria> parseCriteria(const std::string& list, std::string& error) {
    dup::DetectCriteria c;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item == "name") c.fileName = true;
        else if (item == "size") c.fileSize = true;
        else if (item == "created") c.creationDate = true;
        else if (item == "modified") c.modificationDate = true;
        else if (item == "content") c.content = true;
        else if (item == "artist") c.id3Artist = true;
        else if (item == "album") c.id3Album = true;
        else if (item == "title") c.id3Title = true;
        else if (!item.empty()) {
            error = "unknown criterion \"" + item + "\" (name, size, created, modified, content, artist, album, title)";
            return std::nullopt;
        }
    }
    return c;
}

// Maps the --method names to removal kinds; any other name gives nullopt, which runDupes reports
// together with the accepted names.
std::optional<RemovalKind> parseMethod(const std::string& m) {
    if (m == "trash") return RemovalKind::Recycle;
    if (m == "delete") return RemovalKind::Permanently;
    if (m == "folder") return RemovalKind::RemoveToFolder;
    if (m == "secure") return RemovalKind::SecureRemove;
    return std::nullopt;
}

// One member row as the JSON of a file.
json fileJson(const dup::DupRow& row, bool withChecks) {
    json f;
    putPath(f, "path", row.record.FullName);
    f["size"] = row.record.Size;
    f["created"] = timeText(row.record.Created);
    f["modified"] = timeText(row.record.Modified);
    f["checksum"] = row.record.Checksum;
    if (withChecks) f["checked"] = row.checked;
    return f;
}

// Makes one entry for each header row and appends each following file row to the latest entry;
// file rows before the first header are dropped.
json groupsJson(const dup::DupResults& results, bool withChecks) {
    json groups = json::array();
    json* current = nullptr;
    for (const auto& row : results.rows()) {
        if (row.kind == dup::RowKind::Header) {
            groups.push_back(json{{"number", row.groupNumber}, {"files", json::array()}});
            // The pointer is taken again after each push_back, so a reallocation of groups never
            // leaves it dangling.
            current = &groups.back();
            continue;
        }
        if (!current) continue;
        (*current)["files"].push_back(fileJson(row, withChecks));
    }
    return groups;
}

// A UTF-8 text as a JSON string, escaped as the JSON library writes it (ensure_ascii off).
void appendJsonString(std::string& out, std::string_view s) {
    static const char* const kHex = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the characters that need no escape, appended together
    for (std::size_t k = 0; k < s.size(); ++k) {
        const auto c = static_cast<unsigned char>(s[k]);
        // Bytes 0x80 and up pass through, so UTF-8 is written as it is; only controls, quotes and
        // backslashes end a run.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // The clean run before this byte is flushed in one piece before the byte's escape is
        // written.
        out.append(s.data() + run, k - run);
        run = k + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
        }
    }
    // The bytes after the last escape, or the whole text when nothing needed escaping.
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// fileJson(row, false) as text, with the keys in the library's (sorted) order, written
// without building the object: the common row of a large listing. Paths that are not
// UTF-8 take the library's way (they carry path_bytes too).
bool appendFileJson(std::string& out, const dup::DupRow& row) {
    const std::string& path = row.record.FullName;
    // false sends the caller to the library path, which also writes path_bytes.
    if (!IsValidUtf8(path)) return false;
    out += "{\"checksum\":";
    out += std::to_string(row.record.Checksum);
    out += ",\"created\":\"";
    appendTimeText(out, row.record.Created);
    out += "\",\"modified\":\"";
    appendTimeText(out, row.record.Modified);
    out += "\",\"path\":";
    appendJsonString(out, path);
    out += ",\"size\":";
    out += std::to_string(row.record.Size);
    out += '}';
    return true;
}

// The same document as groupsJson would give, written group by group so that a
// large result never exists twice in memory.
void printJsonStreamed(const dup::DupResults& results, std::uint64_t scanned, bool stopped, bool withChecks) {
    // Compact output (indent -1), with invalid UTF-8 replaced rather than thrown on, as in
    // dumpJson.
    auto dump = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
    std::string out = "{\"groups\":[";
    // open means a group's object is still unclosed; firstGroup means no comma goes before the
    // next group.
    bool firstGroup = true, open = false;
    for (const auto& row : results.rows()) {
        if (row.kind == dup::RowKind::Header) {
            // Closes the previous group's files array and its object before the next group opens.
            if (open) out += "]}";
            out += firstGroup ? "" : ",";
            out += "{\"number\":" + std::to_string(row.groupNumber) + ",\"files\":[";
            firstGroup = false;
            open = true;
            continue;
        }
        // Puts no comma right after '[', that is, before the first file of a group.
        if (out.back() != '[') out += ",";
        // A row with checks needs the checked key, which only fileJson writes; the fast path also
        // hands back paths that are not UTF-8.
        if (withChecks || !appendFileJson(out, row)) out += dump(fileJson(row, withChecks));
        // Flushes once more than 64 KiB have built up, so memory stays bounded however large the
        // result.
        if (out.size() > (1u << 16)) {
            std::cout << out;
            out.clear();
            out.push_back(' ');  // keeps out.back() meaningful: never '[' here
        }
    }
    if (open) out += "]}";
    // duplicates counts file rows only, not group headers.
    out += "],\"scanned\":" + std::to_string(scanned) + ",\"duplicates\":" + std::to_string(results.fileRowCount()) +
           ",\"stopped\":" + (stopped ? "true" : "false") + "}\n";
    std::cout << out;
}

void printText(const dup::DupResults& results, std::uint64_t scanned, bool stopped) {
    for (const auto& row : results.rows()) {
        if (row.kind == dup::RowKind::Header) {
            std::cout << "Group " << row.groupNumber << "\n";
            continue;
        }
        std::cout << (row.checked ? "  [x] " : "  ") << printable(row.record.FullName) << "  " << row.record.Size
                  << " b  " << timeText(row.record.Modified) << "\n";
    }
    // The group count is the number of group starts.
    std::cout << "Scanned " << scanned << " files; " << results.fileRowCount() << " duplicates in "
              << results.GroupStarts().size() << " groups" << (stopped ? " (stopped)" : "") << "\n";
}

// With no criterion every searched file would be a duplicate of every other, and the
// removal would leave one file in all.
int refuseNoCriterion() {
    return fail("--delete needs at least one criterion (--by name,size,...); with none, every file would count as "
                "a copy of every other; nothing was searched or removed");
}

// These names serve both the JSON result field and the stderr lines.
std::string linkResultName(platform::LinkResult r) {
    switch (r) {
        case platform::LinkResult::Linked: return "linked";
        case platform::LinkResult::AlreadyLinked: return "already-linked";
        case platform::LinkResult::Differs: return "differs";
        case platform::LinkResult::OtherFileSystem: return "other-file-system";
        case platform::LinkResult::Refused: return "refused";
        case platform::LinkResult::Failed: return "failed";
    }
    return "failed";
}

// --link hard|reflink: the checked copies replaced by links to a copy that stays.
int runLink(dup::DupResults& results, const DupesArgs& args, CliContext& ctx, std::stop_token stop) {
    // Anything but "hard" means reflink; the IsMember check in AddDupesCommands lets only these
    // two values through.
    const auto kind = args.link == "hard" ? platform::LinkKind::Hard : platform::LinkKind::Reflink;
    // Only a content criterion shows that files hold the same bytes; linking groups matched by
    // name or size alone would replace different data.
    if (!results.criteria().content)
        return fail("--link needs groups found equal by content (--by content): other groups are not the same bytes");
    dup::LinkRun run;
    // With --yes the links are made and journaled; without it PreviewLinks only reports what would
    // be linked.
    if (args.yes) {
        dup::LinkCallbacks cb;
        cb.journal = ctx.journal;
        run = dup::LinkChecked(results, kind, cb, std::nullopt, stop);
    } else {
        run = dup::PreviewLinks(results);
    }
    // The prefix that turns each text line into a preview line.
    const char* verb = args.yes ? "" : "would ";
    if (args.json) {
        json files = json::array();
        for (const auto& f : run.files) {
            json j{{"result", linkResultName(f.result)}, {"bytes_freed", f.bytesFreed}};
            putPath(j, "path", f.path);
            if (!f.kept.empty()) putPath(j, "kept", f.kept);
            if (!f.detail.empty()) j["detail"] = f.detail;
            files.push_back(std::move(j));
        }
        json out{{"preview", !args.yes}, {"link", args.link}, {"bytes_freed", run.bytesFreed},
                 {"linked", run.count(platform::LinkResult::Linked)},
                 {"already_linked", run.count(platform::LinkResult::AlreadyLinked)}, {"files", std::move(files)}};
        // A journal number exists only for a real run, not for a preview.
        if (args.yes) out["journal"] = run.journal.number;
        std::cout << dumpJson(out) << "\n";
    } else {
        for (const auto& f : run.files) {
            if (f.result == platform::LinkResult::Linked)
                std::cout << verb << "link: " << printable(f.path) << " -> " << printable(f.kept) << "\n";
            else
                std::cerr << linkResultName(f.result) << ": " << printable(f.path) << ": " << printable(f.detail) << "\n";
        }
        std::cout << run.count(platform::LinkResult::Linked) << " file(s) " << (args.yes ? "replaced" : "would be replaced")
                  << " by " << (kind == platform::LinkKind::Hard ? "hard links" : "reflinks") << ", "
                  << run.bytesFreed << " bytes " << (args.yes ? "saved" : "would be saved");
        if (run.count(platform::LinkResult::AlreadyLinked))
            std::cout << "; " << run.count(platform::LinkResult::AlreadyLinked) << " already hard links of the kept copy";
        std::cout << "\n";
        if (kind == platform::LinkKind::Hard)
            std::cout << "Hard links are one file: each linked name now has the kept copy's mode, owner and times, and a "
                         "change through one name shows through all.\n";
        if (!args.yes) std::cout << "Add --yes to replace them.\n";
    }
    // A stop takes priority over a partial result.
    if (run.stopped) return kExitStopped;
    // Files that are neither linked nor already linked make the result partial. For example, 10
    // files with 7 linked and 1 already linked leave 2, so the exit code is 3.
    const std::size_t left = run.files.size() - run.count(platform::LinkResult::Linked) -
                             run.count(platform::LinkResult::AlreadyLinked);
    return left ? kExitPartial : kExitOk;
}

int runDupes(const DupesArgs& args, CliContext& ctx) {
    Settings settings(*ctx.registry);
    const fs::path config = ConfigFolderOf(ctx.dataFolder);
    // One content reader serves both grouping and saving the list.
    auto reader = platform::MakeContentReader();
    std::stop_source stopSource;
    // Ctrl-C requests a stop on stopSource; the search, the links and the removal all take its
    // token.
    platform::InterruptStop interrupt(stopSource);

    dup::DupResults results;
    std::vector<fs::path> searchRoots;  // canonical search folders; empty for a loaded list
    std::uint64_t scanned = 0;
    bool stopped = false;
    dup::SearchMode mode = dup::SearchMode::FileGroups;
    dup::DetectCriteria criteria;

    // A loaded list takes the place of the search. Its mode and criteria come from the file, or
    // else from the stored mode and that mode's criteria.
    if (!args.load.empty()) {
        auto loaded = dup::LoadDupesList(args.load);
        if (!loaded.ok) return fail(printable(args.load) + ": " + loaded.error);
        for (const auto& p : loaded.merged)
            std::cerr << "warning: " << printable(p) << ": the same file as an earlier row; merged into it\n";
        mode = loaded.mode.value_or(dup::ReadSearchMode(settings).value_or(dup::SearchMode::FileGroups));
        criteria = loaded.criteria.value_or(
            dup::BuildModeState(dup::ReadDupSettings(settings), mode).criteria);
        // Checked before grouping, so nothing is built when a removal would have no criterion.
        if (args.remove && !criteria.any()) return refuseNoCriterion();
        results.Build(loaded.records, mode, criteria, reader.get());
        std::size_t gone = results.VanishedCheck([](std::size_t) { return true; });
        if (gone > 0) std::cerr << "warning: " << gone << " listed file(s) no longer exist; the list was regrouped\n";
    } else {
        // The mode comes from --mode first, then from --group (which implies File Groups), then
        // from the stored setting.
        if (!args.mode.empty()) {
            auto m = dup::SearchModeFromName(args.mode);
            if (!m) return fail("unknown mode \"" + args.mode + "\" (groups, mp3, user)");
            mode = *m;
        } else if (!args.group.empty()) {
            mode = dup::SearchMode::FileGroups;
        } else {
            mode = dup::ReadSearchMode(settings).value_or(dup::SearchMode::FileGroups);
        }
        dup::DupSettingsValues values = dup::ReadDupSettings(settings);
        if (!args.group.empty()) {
            if (mode != dup::SearchMode::FileGroups) return fail("--group needs --mode groups");
            // The user's fgroups.ini comes first; the program's own copy is used when it does not
            // exist.
            fs::path groupsFile = config / "fgroups.ini";
            std::error_code ec;
            if (!fs::exists(groupsFile, ec)) groupsFile = ProgramConfigFolderOf(*ctx.env) / "fgroups.ini";
            auto group = dup::FindGroup(dup::LoadFileGroups(groupsFile), args.group);
            bool found = group.has_value();
            // The group's wildcards replace the stored ones before the mode state is built from
            // them.
            if (group) values.GWildcards = group->wildcards;
            if (!found) return fail("no file group named \"" + args.group + "\" in " + groupsFile.string());
        }
        dup::ModeState state = dup::BuildModeState(values, mode);
        // A given --mask replaces the mode's mask; an empty one then fails the check below.
        if (args.mask) state.SearchMask = *args.mask;
        if (!args.by.empty()) {
            std::string error;
            auto c = parseCriteria(args.by, error);
            if (!c) return fail(error);
            // Artist, album and title are accepted only in MP3 mode; unknown names have already
            // been reported by the parse.
            if (c->anyId3() && mode != dup::SearchMode::MP3Files) return fail("artist, album and title need --mode mp3");
            state.criteria = *c;
        }
        criteria = state.criteria;
        // The criterion check is repeated for the search path because --by may have changed the
        // criteria.
        if (args.remove && !criteria.any()) return refuseNoCriterion();

        dup::DupSearchRequest request;
        request.mode = mode;
        request.SearchMask = state.SearchMask;
        request.criteria = criteria;
        if (!args.folders.empty()) {
            for (const auto& f : args.folders) {
                std::error_code ec;
                // Every given folder must exist; the first one that does not ends the command
                // before any search.
                if (!fs::is_directory(f, ec)) return fail("not a folder: " + printable(f));
                request.folders.emplace_back(f);
            }
        } else {
            // When no folder is given, only the checked rows of the saved folder list are
            // searched.
            for (const auto& row : dup::LoadFolderList(config, documentsFolder(*ctx.env)))
                if (row.checked) request.folders.emplace_back(row.path);
        }
        if (request.SearchMask.empty() || request.folders.empty())
            return fail("Folder not selected or not exists. Please select folder for searching.");
        RuleLists lists(config, *ctx.registry, *ctx.env);
        ListsReport listReport = lists.LoadLists();
        // Without its exclusions the search would offer the files the user excluded.
        for (const auto& e : listReport.errors)
            if (e.list == ListKind::DupeExclusions)
                return fail("cannot read the duplicate exclusion list " + printable(e.file) + ": " + e.message +
                            "; nothing was searched");
        // Only the duplicate exclusion list is used, so errors in the other lists do not stop the
        // search.
        request.exclusions = lists.Patterns(ListKind::DupeExclusions);
        request.isLocked = [](const fs::path& p) { return cleanup::IsLocked(p); };
        request.areLocked = cleanup::AreLocked;

        // Canonical roots for SearchRootOf during removal; a folder that fails to resolve is left
        // out of them.
        for (const auto& f : request.folders) {
            std::error_code ec;
            auto root = fs::canonical(f, ec);
            if (!ec) searchRoots.push_back(root);
        }
        auto found = dup::RunDuplicateSearch(request, nullptr, stopSource.get_token());
        // Problems are warnings only; the files the search found still stand.
        for (const auto& p : found.problems) std::cerr << "warning: " << printable(p.path) << ": " << p.reason << "\n";
        scanned = found.scanned;
        stopped = found.stopped;
        // Grouped the same way as a loaded list, so the later steps do not depend on where the
        // records came from.
        results.Build(found.FoundDuplicates, mode, criteria, reader.get());
    }

    bool savedInPart = false;  // some paths could not be written to the list
    if (!args.save.empty()) {
        // The list is saved before --auto-select, --link or --delete act and before anything is
        // printed.
        auto saved = dup::SaveDupesList(args.save, mode, criteria, dup::FileRecords(results), *reader);
        for (const auto& p : saved.skipped)
            std::cerr << "warning: " << printable(p) << ": a list line cannot hold this path; not saved\n";
        // Paths that were skipped do not fail the save by themselves; only a failed save does.
        if (!saved.ok) return fail("cannot save " + printable(args.save) + ": " + saved.error);
        savedInPart = !saved.skipped.empty();
    }
    // Turns a clean exit into a partial one when some paths were not saved; error, stop and
    // partial codes pass through unchanged. For example, kExitOk with one skipped path gives 3.
    auto exitCode = [&](int code) { return code == kExitOk && savedInPart ? kExitPartial : code; };

    // Checks every copy but the one modified last in each group; --link and --delete act on these
    // checks.
    if (args.autoSelect) results.AutoSelect();
    if (!args.link.empty()) {
        // Both act on the same checked copies, so only one of them may be given.
        if (args.remove) return fail("--link and --delete exclude each other");
        if (!args.autoSelect) return fail("--link replaces the copies that --auto-select checks; give both");
        int code = runLink(results, args, ctx, stopSource.get_token());
        // A code other than kExitOk from the links is returned as it is; only a clean one can
        // become partial through a skipped save.
        return code == kExitOk ? exitCode(code) : code;
    }
    if (args.remove) {
        if (!args.autoSelect) return fail("--delete removes the copies that --auto-select checks; give both");
        // Options supply the default removal method and the holding folder used by the "folder"
        // method.
        Options options(*ctx.registry, ctx.dataFolder);
        std::optional<RemovalKind> method;
        if (!args.method.empty()) {
            method = parseMethod(args.method);
            if (!method) return fail("unknown method \"" + args.method + "\" (trash, delete, folder, secure)");
        } else {
            method = cleanup::RemovalMethod(options);
            if (!method) return fail("no removal method is switched on in the settings");
        }
        if (!args.yes) {
            // A preview: exactly the paths a run with --yes would hand to the removal.
            auto paths = dup::CollectForDelete(results, std::nullopt);
            if (args.json) {
                json out{{"groups", groupsJson(results, true)}};
                putPaths(out, "remove", paths);
                // Kept as an empty array in a preview, so readers find the key in both forms.
                out["removed"] = json::array();
                out["preview"] = true;
                std::cout << dumpJson(out) << "\n";
            } else {
                for (const auto& p : paths) std::cout << "would remove: " << printable(p) << "\n";
                std::cout << paths.size() << " file(s) would be removed; add --yes to remove them\n";
            }
            // A preview still reports a partial save through its exit code.
            return exitCode(kExitOk);
        }
        dup::DeleteCallbacks cb;
        cb.confirm = [](std::size_t) { return true; };  // --yes
        cb.isLocked = [](const fs::path& p) { return cleanup::IsLocked(p); };
        // Answers false: the command line has nobody to ask, so a group whose every copy is
        // checked is never emptied.
        cb.confirmAllCopies = [](std::size_t groups) {
            std::cerr << "error: every copy of " << groups
                      << " group(s) is checked; nothing removed (check those files by hand in the program)\n";
            return false;
        };
        std::vector<std::string> removed;
        std::vector<std::string> notRemoved;
        cb.journal = ctx.journal;
        // DeleteChecked calls this with each batch of paths and its journal slot; the return value
        // tells whether the removal was stopped.
        cb.remove = [&](const std::vector<fs::path>& paths, RemovalKind kind, const dup::JournalSlot& slot) {
            cleanup::RemovalRequest req;
            req.journalRun = slot.run;
            for (const auto& p : paths)
                req.items.push_back({p, std::nullopt, dup::SearchRootOf(p, searchRoots), slot.firstNumber + req.items.size()});
            req.method = kind;
            req.holdingFolder = options.RemoveFolder();
            req.dataHome = ctx.env->dataHome();
            // The data folder and the home folder are handed to the removal as protected paths.
            req.protectedPaths = {ctx.dataFolder, ctx.env->homeFolder()};
            auto report = cleanup::RemovePaths(req, stopSource.get_token());
            for (const auto& r : report.paths) {
                if (!r.note.empty()) std::cerr << "note: " << printable(r.path.string()) << ": " << printable(r.note) << "\n";
                // Removed, trashed and moved count as gone; any other result goes to notRemoved
                // with its result name and reason.
                bool gone = r.result == cleanup::PathResult::Removed || r.result == cleanup::PathResult::Trashed ||
                            r.result == cleanup::PathResult::MovedToFolder;
                if (gone) removed.push_back(r.path.string());
                else notRemoved.push_back(r.path.string() + ": " + std::string(cleanup::PathResultName(r.result)) +
                                          (r.reason.empty() ? "" : " (" + r.reason + ")"));
            }
            return report.stopped;
        };
        auto outcome = dup::DeleteChecked(results, *method, cb, std::nullopt, stopSource.get_token());
        for (const auto& s : outcome.skipped) std::cerr << "skipped: " << printable(s.path) << ": " << s.reason << "\n";
        for (const auto& s : notRemoved) std::cerr << "not removed: " << printable(s) << "\n";
        const char* message = "";
        // The message texts are the program's own and are printed as they stand.
        switch (outcome.message) {
            case dup::DeleteMessage::Stopped: message = "Removal process has been interrupted by the user."; break;
            case dup::DeleteMessage::Success: message = "All selected items was deleted successfully."; break;
            case dup::DeleteMessage::Success2:
                message = "Some selected items were not deleted. They may be used by other programs or by the operating system.";
                break;
            case dup::DeleteMessage::Cancelled: message = "Nothing was removed."; break;
            case dup::DeleteMessage::Nothing: message = "Nothing is checked."; break;
        }
        if (args.json) {
            json out{{"groups", groupsJson(results, true)}};
            putPaths(out, "remove", outcome.requested);
            putPaths(out, "removed", removed);
            out["preview"] = false;
            out["message"] = message;
            std::cout << dumpJson(out) << "\n";
        } else {
            for (const auto& p : removed) std::cout << "removed: " << printable(p) << "\n";
            std::cout << message << "\n";
        }
        // Success and Nothing exit 0 unless the save was partial; Success2 gives partial, Stopped
        // gives 130, and Cancelled leaves the switch for kExitError.
        switch (outcome.message) {
            case dup::DeleteMessage::Success:
            case dup::DeleteMessage::Nothing: return exitCode(kExitOk);  // no duplicates: nothing to remove
            case dup::DeleteMessage::Success2: return kExitPartial;
            case dup::DeleteMessage::Stopped: return kExitStopped;
            case dup::DeleteMessage::Cancelled: break;
        }
        return kExitError;
    }

    if (args.json) {
        // autoSelect decides whether each file carries its checked flag.
        printJsonStreamed(results, scanned, stopped, args.autoSelect);
    } else {
        printText(results, scanned, stopped);
    }
    // A stopped search still prints the groups found so far, then exits with 130.
    return stopped ? kExitStopped : exitCode(kExitOk);
}

}  // namespace

void AddDupesCommands(CLI::App& app, CommandTable& table) {
    // shared_ptr: the options bind to its fields, and the handler's copy keeps it alive until it
    // runs after parsing.
    auto args = std::make_shared<DupesArgs>();
    CLI::App* cmd = app.add_subcommand("dupes", "Find duplicate files (or load a saved list) and remove copies");
    cmd->add_option("--mode", args->mode, "Search mode: groups, mp3 or user (default: the stored mode)");
    cmd->add_option("--group", args->group, "File group by name from fgroups.ini (File Groups mode)");
    cmd->add_option("--mask", args->mask, "Wildcard of the search (a \";\"-ended list in groups mode)");
    cmd->add_option("--by", args->by, "Criteria: name,size,created,modified,content,artist,album,title");
    cmd->add_flag("--json", args->json,
                  "Print JSON: {groups:[{number,files:[{path,size,created,modified,checksum}]}],scanned,duplicates,stopped}");
    cmd->add_option("--save", args->save, "Save the result list to this .dupes file");
    cmd->add_option("--load", args->load, "Load a saved .dupes list instead of searching");
    cmd->add_flag("--auto-select", args->autoSelect, "Check every copy but the one modified last in each group");
    cmd->add_flag("--delete", args->remove, "Remove the checked copies (with --auto-select; a preview without --yes)");
    cmd->add_option("--link", args->link,
                    "Replace the checked copies by links to a copy that stays instead (with --auto-select; a preview "
                    "without --yes): hard (one file) or reflink (shared blocks; btrfs, XFS)")
        ->check(CLI::IsMember({"hard", "reflink"}));
    cmd->add_option("--method", args->method, "Removal method: trash, delete, folder or secure (default: the settings)");
    cmd->add_flag("--yes", args->yes, "Really remove (without it --delete only lists)");
    // FOLDER takes any number of positional folders, and each one is checked before the search.
    cmd->add_option("FOLDER", args->folders, "Folders to search (default: the checked rows of dupes.ini)");
    table.push_back(Command{cmd, [args](CliContext& ctx) { return runDupes(*args, ctx); }});
}

}  // namespace tidyrex::cli
