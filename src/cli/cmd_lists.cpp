// tidyrex-cli lists show <list> [--json]: the rule lists as the scan reads them.

#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/settings/data_folder.h"
#include "core/settings/rule_lists.h"

namespace tidyrex::cli {

namespace {

using nlohmann::json;

// Each pair maps a name accepted on the command line to its ListKind. The vector is a
// function-local static built on the first call and returned by reference, so the begin() and
// end() that ShowList takes in separate calls come from the same vector.
const std::vector<std::pair<std::string, ListKind>>& ListNames() {
    static const std::vector<std::pair<std::string, ListKind>> names = {
        {"masks", ListKind::Masks},
        {"tempfolders", ListKind::TempFolders},
        {"custom", ListKind::CustomFolders},
        {"exclusions", ListKind::FileExclusions},
        {"folder-exclusions", ListKind::FolderExclusions},
        {"empty-exclusions", ListKind::EmptyExclusions},
        {"dupe-exclusions", ListKind::DupeExclusions},
    };
    return names;
}

// Column titles (and JSON keys) of each list's fields, flag excluded.
std::vector<std::string> FieldNames(ListKind kind) {
    // Only Masks, TempFolders and CustomFolders have several fields. Every other kind, including
    // all the exclusion lists, falls to the default and shows one "pattern" column, so a new kind
    // with more fields needs its own case here.
    switch (kind) {
        case ListKind::Masks: return {"mask", "description"};
        case ListKind::TempFolders: return {"folder", "method"};
        case ListKind::CustomFolders: return {"folder", "mask", "description", "days"};
        default: return {"pattern"};
    }
}

// Anything that ParseTempFolderMethod does not read as Delete is shown as "clean up".
std::string MethodText(const std::string& field) {
    return ParseTempFolderMethod(field) == TempFolderMethod::Delete ? "delete" : "clean up";
}

json EntryJson(ListKind kind, const ListEntry& e) {
    json j;
    std::vector<std::string> names = FieldNames(kind);
    // The loop stops at the shorter of the column names and the entry's fields. A custom-folder
    // entry holding only {"/tmp", "*.log"} therefore yields the keys folder and mask, with no
    // description or days, and fields beyond the names are dropped.
    for (std::size_t i = 0; i < names.size() && i < e.fields.size(); ++i) {
        if (kind == ListKind::TempFolders && names[i] == "method") j[names[i]] = MethodText(e.fields[i]);
        else if (kind == ListKind::CustomFolders && names[i] == "days") {
            // Days that ParseDays accepts become a JSON number; anything else is kept as the raw
            // string.
            if (auto d = ParseDays(e.fields[i])) j[names[i]] = *d;
            else j[names[i]] = e.fields[i];  // shown as it is; the scan leaves such an entry out
        } else j[names[i]] = e.fields[i];
    }
    // The key "active" is present only for kinds whose format has a flag, matching the extra
    // column in PrintTable.
    if (FormatOf(kind).hasFlag) j["active"] = e.active;
    putPath(j, "origin", e.origin);
    return j;
}

// All rows, the header included, are built as strings first, because the column widths can only be
// known once every cell exists. The columns are the flag (when the kind has one), then the field
// names, then origin.
void PrintTable(ListKind kind, const std::vector<ListEntry>& entries) {
    std::vector<std::string> header;
    if (FormatOf(kind).hasFlag) header.push_back("active");
    for (auto& n : FieldNames(kind)) header.push_back(n);
    header.push_back("origin");

    std::vector<std::vector<std::string>> rows{header};
    for (const ListEntry& e : entries) {
        std::vector<std::string> row;
        if (FormatOf(kind).hasFlag) row.push_back(e.active ? "yes" : "no");
        std::vector<std::string> names = FieldNames(kind);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A missing field prints as an empty cell, unlike the JSON, which leaves the key out.
            // This keeps every row as long as the header, which the widths loop relies on.
            std::string field = i < e.fields.size() ? e.fields[i] : "";
            row.push_back(kind == ListKind::TempFolders && names[i] == "method" ? MethodText(field) : printable(field));
        }
        row.push_back(printable(e.origin));
        rows.push_back(std::move(row));
    }
    // Widths are taken over all rows, the header included, and measured with size(), which counts
    // bytes.
    std::vector<std::size_t> widths(header.size(), 0);
    for (auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Every cell except the last is padded to its column width plus two spaces. With a
            // width of 3, "no" gets three spaces after it. The last cell gets no trailing padding.
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        std::cout << line << '\n';
    }
    // The count covers the entries that were shown, not the skipped lines. Exactly one entry gives
    // the singular form.
    std::cout << entries.size() << (entries.size() == 1 ? " entry" : " entries") << '\n';
}

int ShowList(CliContext& ctx, const std::string& name, bool asJson) {
    // A linear search over the seven names. An unknown name returns kExitNotFound before any list
    // file is read. When the call comes through the command, the option's IsMember check has
    // already rejected such a name.
    auto it = std::find_if(ListNames().begin(), ListNames().end(), [&](auto& p) { return p.first == name; });
    if (it == ListNames().end()) {
        std::cerr << "unknown list: " << printable(name) << '\n';
        return kExitNotFound;
    }
    ListKind kind = it->second;
    RuleLists lists(ConfigFolderOf(ctx.dataFolder), *ctx.registry, *ctx.env);
    // Custom folders are loaded by their own call; every other kind comes from LoadLists. The
    // report describes only the call that was made.
    ListsReport report = kind == ListKind::CustomFolders ? lists.LoadListOfCustomFolders() : lists.LoadLists();

    // Skipped lines and file errors go to the error stream before any output, so standard output
    // holds only the table or the JSON.
    for (auto& s : report.skipped)
        std::cerr << "warning: " << printable(s.file) << " line " << s.line << " skipped (" << printable(s.reason)
                  << "): " << printable(s.text) << '\n';
    for (auto& e : report.errors) std::cerr << "warning: " << printable(e.file) << ": " << printable(e.message) << '\n';

    // entries is a reference into lists, so it is valid only while lists is in scope.
    const auto& entries = lists.entries(kind);
    if (asJson) {
        json out;
        out["list"] = name;
        out["entries"] = json::array();
        for (const ListEntry& e : entries) out["entries"].push_back(EntryJson(kind, e));
        out["skipped"] = json::array();
        for (auto& s : report.skipped) {
            json j{{"line", s.line}, {"text", s.text}, {"reason", s.reason}};
            putPath(j, "file", s.file);
            out["skipped"].push_back(std::move(j));
        }
        out["errors"] = json::array();
        for (auto& e : report.errors) {
            json j{{"message", e.message}};
            putPath(j, "file", e.file);
            out["errors"].push_back(std::move(j));
        }
        std::cout << dumpJson(out) << '\n';
    } else {
        PrintTable(kind, entries);
    }
    // The list is printed either way; the exit status is 1 whenever report.ok() is false.
    return report.ok() ? 0 : 1;
}

}  // namespace

void AddListsCommands(CLI::App& app, CommandTable& table) {
    CLI::App* lists = app.add_subcommand("lists", "Show the rule lists of the disk cleanup and the duplicate exclusions");
    // With require_subcommand(1), a bare "lists" with nothing after it is rejected by CLI11.
    lists->require_subcommand(1);
    CLI::App* show = lists->add_subcommand("show", "Show one list with each entry's flag and origin");

    struct Args {
        std::string name;
        bool json = false;
    };
    // The option storage sits behind a shared_ptr because CLI11 writes into it while parsing,
    // which happens after this function returns. The lambda's copy of the pointer keeps that
    // storage alive until the command runs.
    auto args = std::make_shared<Args>();
    std::vector<std::string> names;
    // The accepted values are taken from ListNames, so the parser's check and the lookup in
    // ShowList cannot disagree.
    for (auto& [n, kind] : ListNames()) names.push_back(n);
    show->add_option("list", args->name, "masks|tempfolders|custom|exclusions|folder-exclusions|empty-exclusions|dupe-exclusions")
        ->required()
        ->check(CLI::IsMember(names));
    show->add_flag("--json", args->json, "Print JSON");
    table.push_back({show, [args](CliContext& ctx) { return ShowList(ctx, args->name, args->json); }});
}

}  // namespace tidyrex::cli
