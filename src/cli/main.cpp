// tidyrex-cli: the headless front end over the same engine as the program.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "cli/cli_context.h"
#include "platform/system.h"

using namespace tidyrex;

namespace {

void warn(const char* message) { std::fprintf(stderr, "warning: %s\n", message); }

// What the program does at start-up before any command runs.
void prepare(cli::CliContext& ctx) {
    ctx.env = platform::MakeSystemEnvironment();
    ctx.registry = platform::MakeSystemRegistry(*ctx.env, warn);
    ctx.locale = platform::MakeSystemLocale();
    ctx.dataFolder = ctx.env->dataHome() / "Pelmora Tidyrex";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Pelmora Tidyrex: disk cleanup, duplicates, startup, uninstall and disk analysis from the command line"};
    app.require_subcommand(1);
    cli::CommandTable table;
    cli::AddSettingsCommands(app, table);

    CLI11_PARSE(app, argc, argv);

    for (auto& command : table) {
        if (!command.app->parsed()) continue;
        cli::CliContext ctx;
        prepare(ctx);
        int rc = command.run(ctx);
        ctx.registry->flush();
        return rc;
    }
    std::cerr << app.help();
    return 2;
}
