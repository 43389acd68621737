#pragma once
// What every command gets: the real platform and the data folder, set up once
// after the command line has been parsed.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/journal/journal.h"
#include "platform/environment.h"
#include "platform/locale.h"
#include "platform/registry.h"

namespace tidyrex::cli {

struct CliContext {
    std::unique_ptr<platform::Environment> env;
    std::unique_ptr<platform::Registry> registry;
    std::unique_ptr<platform::Locale> locale;
    std::filesystem::path dataFolder;  // "$XDG_DATA_HOME/Pelmora Tidyrex"
    journal::JournalPlace journal;     // where destructive runs are journaled
};

// A leaf command: its parsed sub-app and the handler that runs it (returns the exit code).
struct Command {
    CLI::App* app;
    std::function<int(CliContext&)> run;
};
using CommandTable = std::vector<Command>;

// Each command group adds its sub-commands to the app and its handlers to the table.
void AddSettingsCommands(CLI::App& app, CommandTable& table);
void AddListsCommands(CLI::App& app, CommandTable& table);
void AddAnalyzeCommands(CLI::App& app, CommandTable& table);
void AddStartupCommands(CLI::App& app, CommandTable& table);
void AddUninstallCommands(CLI::App& app, CommandTable& table);
void AddDupesCommands(CLI::App& app, CommandTable& table);
void AddScanCommands(CLI::App& app, CommandTable& table);
void AddJournalCommands(CLI::App& app, CommandTable& table);

// Sets up the journal of destructive runs and reports, once, every run that was cut
// short (one line each on stderr).
void PrepareJournal(CliContext& ctx);

}  // namespace tidyrex::cli
