// tidyrex-cli: the headless front end over the same engine as the program.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/frame/home_guard.h"
#include "core/settings/data_folder.h"
#include "core/settings/options.h"
#include "platform/identity.h"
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Pelmora Tidyrex: disk cleanup, duplicates, startup, uninstall and disk analysis from the command line"};
    app.require_subcommand(1);
    app.footer(cli::kExitCodesHelp);
    cli::CommandTable table;
    cli::AddSettingsCommands(app, table);
    cli::AddListsCommands(app, table);
    cli::AddAnalyzeCommands(app, table);
    cli::AddStartupCommands(app, table);
    cli::AddUninstallCommands(app, table);
    cli::AddDupesCommands(app, table);
    cli::AddScanCommands(app, table);
    cli::AddJournalCommands(app, table);

    CLI11_PARSE(app, argc, argv);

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
