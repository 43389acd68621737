// tidyrex-cli settings list|get|set: the shared settings over the real store.

#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/settings/options.h"
#include "core/settings/settings.h"

namespace tidyrex::cli {

namespace {

// Maps each OptionKind to the lowercase word used in the KIND column of `list`, the "kind" field
// of `list --json` and the error text of `set`. The "?" after the switch is reached only for a
// value outside the four enumerators.
const char* KindName(OptionKind kind) {
    switch (kind) {
    case OptionKind::Bool: return "boolean";
    case OptionKind::Integer: return "integer";
    case OptionKind::String: return "string";
    case OptionKind::Date: return "date";
    }
    return "?";
}

// Builds the hint shown after a rejected `set` value. A maxValue of INT32_MAX is read as having no
// upper bound: min 0 with max INT32_MAX prints "a whole number from 0 on", while min 1 with max 10
// prints "a whole number from 1 to 10".
std::string ExpectedText(const OptionInfo& info) {
    switch (info.kind) {
    case OptionKind::Bool: return "true, false, 1 or 0";
    case OptionKind::Integer:
        if (info.maxValue == INT32_MAX) return "a whole number from " + std::to_string(info.minValue) + " on";
        return "a whole number from " + std::to_string(info.minValue) + " to " + std::to_string(info.maxValue);
    case OptionKind::String: return "any text";
    case OptionKind::Date: return "a number of days since 30 December 1899 (for example 39912.5)";
    }
    return "";
}

// The text form of a value as JSON of its kind (from_chars: the user's locale must
// not change how "39912.5" reads).
nlohmann::json Typed(OptionKind kind, const std::optional<std::string>& text) {
    // An absent text becomes JSON null, so `list --json` shows null both for an unset value and
    // for an option with no default.
    if (!text) return nullptr;
    const char* first = text->data();
    const char* last = first + text->size();
    switch (kind) {
    // Only the exact text "true" maps to JSON true; every other text, whatever its spelling, maps
    // to false.
    case OptionKind::Bool: return *text == "true";
    case OptionKind::Integer: {
        long long v = 0;
        // from_chars stops at the first character that is not part of a number and still reports
        // success, so "12abc" yields 12. An empty text, or one that does not start with a number
        // or is out of range for long long, yields null.
        if (std::from_chars(first, last, v).ec != std::errc()) return nullptr;
        return v;
    }
    case OptionKind::Date: {
        double v = 0;
        if (std::from_chars(first, last, v).ec != std::errc()) return nullptr;
        return v;
    }
    case OptionKind::String: return *text;
    }
    return nullptr;
}

// Every command that takes a NAME goes through here. It prints the error itself, so callers only
// have to return exit code 2 when it gives back null.
const OptionInfo* Lookup(const std::string& name) {
    const OptionInfo* info = FindOption(name);
    if (!info) std::cerr << "error: unknown setting \"" << printable(name) << "\" (tidyrex-cli settings list shows them all)\n";
    return info;
}

// Opens the store once and walks the whole catalogue in catalogue order. `--json` gives one object
// per option, and the plain form gives a fixed-width table. Both forms return 0 even when values
// are missing.
int RunList(CliContext& ctx, bool json) {
    Options options(*ctx.registry, ctx.dataFolder);
    if (json) {
        auto rows = nlohmann::json::array();
        for (const auto& info : OptionCatalogue()) {
            nlohmann::json row;
            row["name"] = info.name;
            row["kind"] = KindName(info.kind);
            // Tells which store key the option lives under: the product key or the options key.
            row["key"] = info.inProductKey ? kProductKey : kOptionsKey;
            // A text that is not UTF-8 (a path, say) also gets its exact bytes.
            auto put = [&](const std::string& key, const std::optional<std::string>& text) {
                row[key] = Typed(info.kind, text);
                // putPath is called only for string results, so numbers, booleans and nulls are
                // left exactly as Typed produced them.
                if (row[key].is_string()) putPath(row, key, row[key].get<std::string>());
            };
            put("value", options.rawText(info.name));
            put("default", options.defaultText(info.name));
            if (!info.note.empty()) row["note"] = info.note;
            rows.push_back(std::move(row));
        }
        // Stored texts need not be UTF-8; replace what is not rather than fail.
        std::cout << dumpJson(rows) << '\n';
        return 0;
    }
    std::printf("%-26s %-8s %-20s %s\n", "NAME", "KIND", "VALUE", "DEFAULT");
    for (const auto& info : OptionCatalogue()) {
        std::string value;
        // rawText gives nothing both when the option is absent and when it is stored with a kind
        // other than the catalogue's. The exists check tells these two cases apart for the VALUE
        // column.
        if (auto v = options.rawText(info.name)) value = *v;
        else if (options.exists(info.name)) value = "(stored with another kind)";
        else value = "(not set)";
        std::string def = options.defaultText(info.name).value_or("(none)");
        // An empty default is shown as "" so that the DEFAULT column is never blank.
        if (def.empty()) def = "\"\"";
        // The name is turned into a std::string so that %s gets a terminated string. Values pass
        // through printable before being padded to the column widths.
        std::printf("%-26s %-8s %-20s %s\n", std::string(info.name).c_str(), KindName(info.kind),
                    printable(value).c_str(), printable(def).c_str());
    }
    return 0;
}

// The value goes to stdout alone, and every note goes to stderr, so scripts can capture stdout.
// The exit code is 0 even when the option is unset and has no default; in that case stdout stays
// empty.
int RunGet(CliContext& ctx, const std::string& name) {
    const OptionInfo* info = Lookup(name);
    if (!info) return 2;
    Options options(*ctx.registry, ctx.dataFolder);
    if (auto v = options.rawText(info->name)) {
        std::cout << *v << '\n';
        return 0;
    }
    // Holds the catalogue note in parentheses, or nothing, and is appended to each note printed
    // below.
    std::string why = info->note.empty() ? "" : " (" + std::string(info->note) + ")";
    // Printed in addition to the default-or-nothing note below, because readers treat a value
    // stored with the wrong kind as unset.
    if (options.exists(info->name))
        std::cerr << "note: " << info->name << " is stored with another kind than " << KindName(info->kind)
                  << ", so readers take the default" << why << '\n';
    if (auto def = options.defaultText(info->name)) {
        std::cout << *def << '\n';
        std::cerr << "note: " << info->name << " is not set; this is its default" << why << '\n';
    } else {
        std::cerr << "note: " << info->name << " is not set and has no default" << why << '\n';
    }
    return 0;
}

// Checks in a fixed order: the name first, then whether the text fits the kind and range, then any
// refusal specific to that setting, and only then the write. Exit codes: 2 for an unknown name,
// kExitError for a rejected value, 1 when the store cannot be written.
int RunSet(CliContext& ctx, const std::string& name, const std::string& text) {
    const OptionInfo* info = Lookup(name);
    if (!info) return 2;
    if (!OptionValueValid(*info, text)) {
        std::cerr << "error: invalid value \"" << printable(text) << "\" for " << info->name << " (" << KindName(info->kind)
                  << "): expected " << ExpectedText(*info) << '\n';
        return kExitError;
    }
    if (auto why = RefusedSettingText(info->name, text)) {
        std::cerr << "error: " << info->name << " not changed: " << printable(*why) << '\n';
        return kExitError;
    }
    Options options(*ctx.registry, ctx.dataFolder);
    // Because of the short-circuit, the store is flushed only after setFromText succeeds. Either
    // failure gets the same message and exit code 1.
    if (!options.setFromText(info->name, text) || !ctx.registry->flush()) {
        std::cerr << "error: cannot save " << info->name << ": the settings store cannot be written\n";
        return 1;
    }
    return 0;
}

}  // namespace

// Each subcommand's arguments live in shared_ptr storage captured by the table lambdas. CLI11
// writes into that storage while parsing, and the lambda reads it later when the command runs,
// after this function has returned.
void AddSettingsCommands(CLI::App& app, CommandTable& table) {
    auto* settings = app.add_subcommand("settings", "Show and change the program's settings");
    // A bare `settings` with no list, get or set is rejected by the parser.
    settings->require_subcommand(1);

    auto* list = settings->add_subcommand("list", "Every setting with its kind, stored value and default");
    auto json = std::make_shared<bool>(false);
    list->add_flag("--json", *json, "Print JSON");
    table.push_back({list, [json](CliContext& ctx) { return RunList(ctx, *json); }});

    auto* get = settings->add_subcommand("get", "Print one setting (its default when it is not set)");
    auto getName = std::make_shared<std::string>();
    get->add_option("NAME", *getName, "Setting name (any case)")->required();
    table.push_back({get, [getName](CliContext& ctx) { return RunGet(ctx, *getName); }});

    auto* set = settings->add_subcommand("set", "Store one setting with the kind the catalogue gives it");
    auto setName = std::make_shared<std::string>();
    auto setValue = std::make_shared<std::string>();
    set->add_option("NAME", *setName, "Setting name (any case)")->required();
    set->add_option("VALUE", *setValue, "Value: true/false/1/0 for flags, a number, or text")->required();
    table.push_back({set, [setName, setValue](CliContext& ctx) { return RunSet(ctx, *setName, *setValue); }});
}

}  // namespace tidyrex::cli
