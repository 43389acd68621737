// tidyrex-cli startup list|disable|enable|delete|create: the startup entries of
// this user over the real autostart folders and the disabled store.

#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>
#include <system_error>
#include <vector>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/localisation/localisation.h"
#include "core/settings/options.h"
#include "core/startup/inventory.h"
#include "core/startup/operations.h"
#ifdef _WIN32
#include "platform/windows/shell_link.h"
#endif

namespace tidyrex::cli {

namespace {

using startup::EntryStatus;
using startup::EntryType;
using startup::OpOutcome;
using startup::OpResult;
using startup::StartupConfig;
using startup::StartupEntry;

// Kept together on the heap so that the language's address stays fixed. config.text points at it,
// and that pointer must remain valid for as long as the config is used.
struct StartupSetup {
    Localisation language;
    StartupConfig config;
};

// Builds the per-platform startup config for one command, then attaches the shared journal and a
// text lookup in the current language. Each command calls this once before it touches any entries.
std::unique_ptr<StartupSetup> setUp(CliContext& ctx) {
    auto s = std::make_unique<StartupSetup>();
    Options options(*ctx.registry, ctx.dataFolder);
    // Language files are read from the Language folder beside the program; the stored options
    // choose which language is current.
    s->language = OpenCurrentLanguage(ctx.env->programFolder() / "Language", options);
#ifdef _WIN32
    s->config = startup::WindowsStartupConfig(*ctx.registry, ctx.dataFolder);
    // These hooks let startup operations read the target of a shortcut file and write new
    // shortcuts on Windows.
    s->config.readLauncherTarget = [](const std::filesystem::path& file) { return platform::win::ShortcutTargetOf(file); };
    s->config.writeLauncher = platform::win::WriteCommandShortcut;
#else
    s->config = startup::LinuxStartupConfig(*ctx.env, *ctx.registry, ctx.dataFolder);
#endif
    s->config.journal = ctx.journal;
    // The lambda captures a raw pointer to s->language. Returning the unique_ptr moves only the
    // pointer and not the object, so the capture stays valid until the returned setup is
    // destroyed.
    const Localisation* lang = &s->language;
    s->config.text = [lang](std::string_view section, std::string_view key, std::string_view fallback) {
        return lang->Text(section, key, fallback);
    };
    return s;
}

// The row named NAME (at location L when given); when several match, the rows of the
// wanted status are preferred (disable looks at active rows first). Prints why on failure.
std::optional<StartupEntry> findRow(const StartupConfig& config, const std::string& name, const std::string& location,
                                    std::optional<EntryStatus> wanted) {
    // Entries are loaded afresh on each call. Names are compared exactly, including case, and an
    // empty location matches every location.
    std::vector<StartupEntry> found;
    for (const auto& r : startup::LoadStartupEntries(config))
        if (r.Name == name && (location.empty() || r.Location == location)) found.push_back(r);
    // Narrowing happens only when there are several matches and a wanted status is given. For
    // example, with two rows named "Backup", one active and one disabled, `disable` picks the
    // active one and `enable` the disabled one. If none of the matches has the wanted status, all
    // of them are kept and reported as ambiguous.
    if (found.size() > 1 && wanted) {
        std::vector<StartupEntry> preferred;
        for (const auto& r : found)
            if (r.Status == *wanted) preferred.push_back(r);
        if (!preferred.empty()) found = std::move(preferred);
    }
    // An exact single match is the only success; zero matches and several matches both print their
    // reason and give nullopt.
    if (found.size() == 1) return found.front();
    if (found.empty()) {
        std::cerr << "no startup entry named \"" << printable(name) << "\""
                  << (location.empty() ? "" : " at " + printable(location)) << "\n";
    } else {
        std::cerr << "several startup entries are named \"" << printable(name) << "\"; choose one with --location:\n";
        for (const auto& r : found) std::cerr << "  " << printable(r.Location) << "\n";
    }
    return std::nullopt;
}

// Turns an operation result into the exit code: Done gives 0, printing its message only if it is
// non-empty; NotApplicable and Refused both give 1, with the reason on stderr.
int report(const OpResult& result) {
    switch (result.outcome) {
        case OpOutcome::Done:
            if (!result.message.empty()) std::cout << printable(result.message) << "\n";
            return 0;
        case OpOutcome::NotApplicable:
            std::cerr << "this action does not apply to the entry\n";
            return 1;
        case OpOutcome::Refused:
            std::cerr << printable(result.message) << "\n";
            return 1;
    }
    return 1;
}

// The prompt goes to stderr and is flushed before reading. End of input, an empty line, or any
// answer other than y, Y or yes counts as no.
bool askYes(const std::string& title, const std::string& question) {
    std::cerr << printable(title) << ": " << printable(question) << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

// Registers list, disable, enable, delete and create under `startup`. Each one builds its own
// setup at run time, so nothing is read from disk while commands are being registered.
void AddStartupCommands(CLI::App& app, CommandTable& table) {
    auto* group = app.add_subcommand("startup", "Programs started at log-on (XDG autostart launchers)");
    group->require_subcommand(1);

    auto* list = group->add_subcommand("list", "List the startup entries in load order");
    auto json = std::make_shared<bool>(false);
    list->add_flag("--json", *json, "Print JSON");
    table.push_back({list, [json](CliContext& ctx) {
                         auto s = setUp(ctx);
                         std::vector<std::string> notes;
                         // Notes collected while loading go to stderr before the rows, leaving
                         // stdout for the list itself.
                         auto rows = startup::LoadStartupEntries(s->config, &notes);
                         for (const auto& n : notes) std::cerr << printable(n) << "\n";
                         if (*json) {
                             nlohmann::ordered_json out = nlohmann::ordered_json::array();
                             for (const auto& r : rows) {
                                 nlohmann::ordered_json row;
                                 putPath(row, "name", r.Name);
                                 // Any status other than Active is written as "Disabled", and any
                                 // type other than Registry as "Link".
                                 row["status"] = r.Status == EntryStatus::Active ? "Active" : "Disabled";
                                 row["type"] = r.Type == EntryType::Registry ? "Registry" : "Link";
                                 putPath(row, "file", r.File);
                                 putPath(row, "location", r.Location);
                                 out.push_back(std::move(row));
                             }
                             std::cout << dumpJson(out) << "\n";
                             return 0;
                         }
                         // The text form is tab-separated, with status and type in the current
                         // language, unlike the fixed English words used in JSON.
                         for (const auto& r : rows)
                             std::cout << printable(r.Name) << "\t" << StatusText(s->config, r.Status) << "\t"
                                       << TypeText(s->config, r.Type) << "\t" << printable(r.File) << "\t"
                                       << printable(r.Location) << "\n";
                         return 0;
                     }});

    // Holds one row command's arguments. A separate instance is made per subcommand, so disable,
    // enable and delete never share values.
    struct Target {
        std::string name, location;
        bool yes = false;
    };
    // Captures group and table by reference, which is sound only because it is called solely
    // within this function. The action, a lambda taking the setup, the chosen row and the Target,
    // is copied into the stored closure.
    auto addRowCommand = [&](const char* verb, const char* help, std::optional<EntryStatus> wanted, auto action) {
        auto* cmd = group->add_subcommand(verb, help);
        auto t = std::make_shared<Target>();
        cmd->add_option("NAME", t->name, "The entry's name as listed")->required();
        cmd->add_option("--location", t->location, "The entry's location as listed (when names repeat)");
        // Only delete gets --yes, since only delete asks a question before acting.
        if (std::string(verb) == "delete") cmd->add_flag("--yes", t->yes, "Do not ask before deleting");
        table.push_back({cmd, [t, wanted, action](CliContext& ctx) {
                             auto s = setUp(ctx);
                             auto row = findRow(s->config, t->name, t->location, wanted);
                             // Exit 2 when findRow could not settle on exactly one row; the reason
                             // has already been printed.
                             if (!row) return 2;
                             return action(*s, *row, *t);
                         }});
    };
    addRowCommand("disable", "Disable an entry (kept in the store, can be enabled again)", EntryStatus::Active,
                  [](StartupSetup& s, StartupEntry& row, const Target&) {
                      return report(startup::DisableEntry(s.config, row));
                  });
    addRowCommand("enable", "Enable a disabled entry", EntryStatus::Disabled, [](StartupSetup& s, StartupEntry& row, const Target&) {
        return report(startup::EnableEntry(s.config, row));
    });
    addRowCommand("delete", "Delete an entry for good", std::nullopt, [](StartupSetup& s, StartupEntry& row, const Target& t) {
        auto q = startup::DeleteQuestion(s.config, row);
        // With --yes no question is asked. A "no" answer, or end of input, deletes nothing and
        // exits 1.
        if (!t.yes && !askYes(q.title, q.text)) {
            std::cerr << "nothing deleted\n";
            return 1;
        }
        return report(startup::DeleteEntry(s.config, row));
    });

    auto* create = group->add_subcommand("create", "Create a startup entry");
    struct CreateArgs {
        std::string location, name, command;
    };
    auto c = std::make_shared<CreateArgs>();
    create
        ->add_option("--location", c->location,
                     "\"user\", \"common\" (the first system folder that exists), or a folder as listed")
        ->required();
    create->add_option("--name", c->name, "Name of the new entry")->required();
    create->add_option("--command", c->command, "Command line it starts")->required();
    table.push_back({create, [c](CliContext& ctx) {
                         auto s = setUp(ctx);
                         // A location that LocationOf recognises is handled as a run value and
                         // returns here. Every other location is resolved to a launcher folder
                         // below.
                         if (auto loc = startup::LocationOf(s->config, c->location))
                             return report(startup::CreateRunValue(s->config, *loc, c->name, c->command));
                         std::filesystem::path folder;
                         const auto& common = s->config.commonFolders;
                         // The user folder matches either the word "user" or its displayed folder
                         // text.
                         if (c->location == "user" || c->location == startup::FolderDisplay(s->config.userFolder))
                             folder = s->config.userFolder;
                         // The folder.empty() guard keeps the first match, so the user folder wins
                         // over a system folder with the same display text.
                         for (const auto& f : common)
                             if (folder.empty() && c->location == startup::FolderDisplay(f)) folder = f;
                         // The word "common" is checked only if no folder matched by display text.
                         if (folder.empty() && c->location == "common") {
                             // The first system folder that exists (Ubuntu names one that often does not).
                             for (const auto& f : common) {
                                 std::error_code ec;
                                 // The error_code overload keeps is_directory from throwing on
                                 // unreadable paths; an error simply counts as "not a directory".
                                 if (folder.empty() && std::filesystem::is_directory(f, ec)) folder = f;
                             }
                             // If no system folder exists, the first one listed is used anyway and
                             // left for CreateLauncher to deal with.
                             if (folder.empty() && !common.empty()) folder = common.front();
                         }
                         // Nothing matched. The error lists every accepted location and the
                         // command returns kExitError.
                         if (folder.empty()) {
                             std::cerr << "unknown location \"" << c->location << "\"; use user, common, "
                                       << startup::FolderDisplay(s->config.userFolder);
                             for (const auto& f : common) std::cerr << ", " << startup::FolderDisplay(f);
                             std::cerr << "\n";
                             return kExitError;
                         }
                         return report(startup::CreateLauncher(s->config, folder, c->name, c->command));
                     }});
}

}  // namespace tidyrex::cli
