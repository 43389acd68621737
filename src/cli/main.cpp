// tidyrex-cli: the headless front end over the same engine as the program.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/frame/home_guard.h"
#include "core/settings/data_folder.h"
#include "core/frame/program_info.h"
#include "core/settings/options.h"
#include "platform/identity.h"
#include "platform/program_arguments.h"
#include "platform/system.h"

using namespace tidyrex;

namespace {

void warn(const char* message) { std::fprintf(stderr, "warning: %s\n", message); }

// What the program does at start-up before any command runs.
void prepare(cli::CliContext& ctx) {
    ctx.env = platform::MakeSystemEnvironment();
    ctx.registry = platform::MakeSystemRegistry(*ctx.env, warn);
    ctx.locale = platform::MakeSystemLocale();
    ctx.dataFolder = DataFolderOf(*ctx.env);
    Options options(*ctx.registry, ctx.dataFolder);
    DataFolderResult check = DataFolderCheck(ctx.dataFolder, ProgramConfigFolderOf(*ctx.env), options);
    if (check.copyFailed) std::cerr << kCopyCancelledMessage << '\n';
    cli::PrepareJournal(ctx);
}

// Examples shown at the end of each command's help, by the command's path.
const std::map<std::string, std::string> kExamples = {
    {"scan", "  tidyrex-cli scan                       the checked targets (first start: your home folder)\n"
             "  tidyrex-cli scan --temp-folders ~      caches and temporary folders below your home\n"
             "  tidyrex-cli scan --json ~/Downloads    the finds as JSON\n"},
    {"clean", "  tidyrex-cli clean ~                    lists what would be removed; nothing is removed\n"
              "  tidyrex-cli clean --method trash --yes ~/Downloads\n"},
    {"dupes", "  tidyrex-cli dupes ~/Pictures           copies among your photos (content compared)\n"
              "  tidyrex-cli dupes --save photos.dupes ~/Pictures\n"},
    {"analyze", "  tidyrex-cli analyze ~                  the largest folders of your home, hidden ones included\n"},
    {"settings", "  tidyrex-cli settings list\n  tidyrex-cli settings set Priority 2\n"},
    {"settings list", "  tidyrex-cli settings list --json\n"},
    {"settings get", "  tidyrex-cli settings get LogFileName\n"},
    {"settings set", "  tidyrex-cli settings set ShowZL true\n  tidyrex-cli settings set LogLimitSize 1024\n"},
    {"lists", "  tidyrex-cli lists show tempfolders\n"},
    {"lists show", "  tidyrex-cli lists show masks\n  tidyrex-cli lists show dupe-exclusions --json\n"},
    {"startup", "  tidyrex-cli startup list\n"},
    {"startup list", "  tidyrex-cli startup list --json\n"},
    {"uninstall", "  tidyrex-cli uninstall list\n"},
    {"uninstall list", "  tidyrex-cli uninstall list --json\n"},
    {"journal", "  tidyrex-cli journal list\n"},
    {"journal list", "  tidyrex-cli journal list\n"},
    {"journal show", "  tidyrex-cli journal show 1\n"},
};

// Puts the examples (or, for commands without their own, the parent's) under each help.
void addExamples(CLI::App& app, const std::string& path, const std::string& inherited) {
    for (CLI::App* sub : app.get_subcommands({})) {
        const std::string subPath = path.empty() ? sub->get_name() : path + " " + sub->get_name();
        auto it = kExamples.find(subPath);
        const std::string examples = it != kExamples.end() ? it->second : inherited;
        if (!examples.empty()) sub->footer("Examples:\n" + examples);
        addExamples(*sub, subPath, examples);
    }
}

// "help [COMMAND...]": the help of the program or of the named command.
int printHelp(CLI::App& app, const std::vector<std::string>& words) {
    CLI::App* at = &app;
    std::string parents;  // the usage line names the whole command: "tidyrex-cli settings set"
    for (const auto& w : words) {
        CLI::App* next = nullptr;
        for (CLI::App* sub : at->get_subcommands({}))
            if (sub->get_name() == w) next = sub;
        if (!next) {
            std::cerr << "error: unknown command \"" << cli::printable(w) << "\" (tidyrex-cli help lists them)\n";
            return cli::kExitNotFound;
        }
        parents = parents.empty() ? at->get_name() : parents + " " + at->get_name();
        at = next;
    }
    std::cout << at->help(parents);
    return cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name in the usage line, whatever path it was started by.
    CLI::App app{"Pelmora Tidyrex: disk cleanup, duplicates, startup, uninstall and disk analysis from the command line",
                 "tidyrex-cli"};
    app.require_subcommand(1);
    app.footer(cli::kExitCodesHelp);
    app.set_version_flag("--version", "tidyrex-cli " + std::string(kVersionText));
    auto helpWords = std::make_shared<std::vector<std::string>>();
    CLI::App* help = app.add_subcommand("help", "Show the help of the program or of one command");
    help->add_option("COMMAND", *helpWords, "The command (and sub-command), for example: settings set");
    help->footer("Examples:\n  tidyrex-cli help scan\n  tidyrex-cli help settings set\n");
    cli::CommandTable table;
    cli::AddSettingsCommands(app, table);
    cli::AddListsCommands(app, table);
    cli::AddAnalyzeCommands(app, table);
    cli::AddStartupCommands(app, table);
    cli::AddUninstallCommands(app, table);
    cli::AddDupesCommands(app, table);
    cli::AddScanCommands(app, table);
    cli::AddJournalCommands(app, table);
    addExamples(app, "", "");

    // UTF-8 arguments on every system (Windows hands argv over in its ANSI code page).
    std::vector<std::string> args = platform::ProgramArguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (auto& a : args) utf8Argv.push_back(a.data());
    utf8Argv.push_back(nullptr);
    CLI11_PARSE(app, static_cast<int>(args.size()), utf8Argv.data());
    if (help->parsed()) return printHelp(app, *helpWords);

    for (auto& command : table) {
        if (!command.app->parsed()) continue;
        // No input may end the program with an uncaught exception: what escapes a
        // command is reported as its error.
        try {
            // Before anything is read or written: root must not write into a user's home.
            auto env = platform::MakeSystemEnvironment();
            if (auto foreign = ForeignPlaceForRoot(platform::RunningAsAdministrator(), OwnFileRoots(*env),
                                                   platform::OwnerOfNearest))
                return cli::fail(ForeignHomeRefusal(*foreign, "tidyrex-cli"));
            cli::CliContext ctx;
            prepare(ctx);
            int rc = command.run(ctx);
            ctx.registry->flush();
            return rc;
        } catch (const std::exception& e) {
            return cli::fail(std::string("the command failed: ") + e.what());
        } catch (...) {
            return cli::fail("an unknown failure ended the command");
        }
    }
    std::cerr << app.help();
    return 2;
}
