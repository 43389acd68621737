// tidyrex-cli uninstall list|hide|restore|run: the installed software of this
// system (dpkg packages and flatpak applications) with the hidden list.

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/localisation/localisation.h"
#include "core/settings/options.h"
#include "core/uninstall/inventory.h"
#include "core/text/format.h"
#include "core/uninstall/dpkg_status.h"
#include "core/uninstall/package_source.h"
#include "core/uninstall/registry_source.h"
#include "core/uninstall/uninstall_run.h"
#include "core/uninstall/removal_plan.h"
#include "platform/packages.h"

namespace tidyrex::cli {

namespace {

using uninstall::TMyUninstallList;
using uninstall::UninstallInventory;

// The inventory is handed a raw pointer to source. Because members are destroyed in reverse order
// of declaration, the inventory is destroyed before the source it points at.
struct UninstallSetup {
    Localisation language;
    std::unique_ptr<uninstall::SoftwareSource> source;
    std::unique_ptr<UninstallInventory> inventory;
};

// Loads the whole software list, along with the hidden list, the locale and the current language,
// before any uninstall command does its work. Every subcommand starts from this freshly refreshed
// inventory.
std::unique_ptr<UninstallSetup> setUp(CliContext& ctx) {
    auto s = std::make_unique<UninstallSetup>();
    Options options(*ctx.registry, ctx.dataFolder);
    s->language = OpenCurrentLanguage(ctx.env->programFolder() / "Language", options);
#ifdef _WIN32
    // On Windows the software comes from registry uninstall places; otherwise it comes from the
    // system package tools.
    s->source = std::make_unique<uninstall::RegistrySource>(*ctx.registry, uninstall::WindowsUninstallPlaces());
#else
    s->source = std::make_unique<uninstall::PackageSource>(platform::SystemPackageSystem());
#endif
    // As with startup, the text lookup captures a pointer to the heap-held language, which stays
    // at the same address for the life of the setup.
    const Localisation* lang = &s->language;
    uninstall::UninstallConfig config{s->source.get(), uninstall::HiddenFileOf(ctx.dataFolder), ctx.locale.get(),
                                      [lang](std::string_view section, std::string_view key,
                                             std::string_view fallback) { return lang->Text(section, key, fallback); }};
    s->inventory = std::make_unique<UninstallInventory>(std::move(config));
    // As the screen loads: inventory, publishers, then by name ascending.
    s->inventory->Refresh(0, 0);
    // A hidden list that cannot be read only triggers a warning; the command goes on with the
    // inventory as loaded.
    if (!s->inventory->hiddenReadError().empty())
        std::cerr << "warning: the hidden list cannot be read: " << s->inventory->hiddenReadError() << "\n";
    return s;
}

// Lowers only ASCII A to Z and leaves every other byte, including UTF-8 sequences, unchanged. It
// does not depend on the locale, so "ABC" and "abc" compare equal on every system.
std::string lowerAZ(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The view row of an entry, with hidden entries and updates shown; -1 when unknown.
long rowOfKey(UninstallInventory& inv, const std::string& key) {
    // Rebuilds ViewRows with no publisher filter, no search, and both hidden entries and updates
    // included, so any key can be found. This replaces whatever view was built before, and the
    // first row whose key matches without regard to ASCII case is returned.
    inv.BuildView(0, "", true, true, "");
    for (size_t i = 0; i < inv.ViewRows.size(); ++i)
        if (lowerAZ(inv.ViewRows[i].KeyName) == lowerAZ(key)) return static_cast<long>(i);
    std::cerr << "no installed entry with the key \"" << printable(key) << "\"\n";
    return -1;
}

// Windows: each entry's uninstall command line, started and waited for in turn; the
// exit code of each is reported, and any that is not 0 fails the run.
[[maybe_unused]] int runUninstallers(const std::vector<TMyUninstallList>& entries, bool yes) {
    // Without --yes, each entry's command is printed and the function returns 2 having run
    // nothing, matching the dry-run code used on other systems.
    if (!yes) {
        for (const auto& e : entries)
            std::cout << printable(e.DisplayName) << ": runs " << printable(e.UninstallString) << "\n";
        std::cerr << "nothing run: add --yes to run the uninstallers shown\n";
        return 2;
    }
    auto runner = platform::MakeSystemProcessRunner();
    // Uninstallers run with default options; the callback prints each command line before it
    // starts and flushes so that the line appears first.
    auto report = uninstall::RunUninstallers(entries, *runner, {}, [](size_t, size_t, const TMyUninstallList& e) {
        std::cout << "running: " << printable(e.UninstallString) << std::endl;
    });
    int rc = 0;
    // One entry that failed to start, or that ended with a non-zero code, sets the result to 1;
    // the remaining items are still reported.
    for (const auto& item : report.items) {
        const std::string name = printable(item.entry.DisplayName);
        if (!item.outcome.started) {
            std::cerr << "not removed: " << name << ": " << item.outcome.error << "\n";
            rc = 1;
        } else if (item.outcome.exitCode != 0) {
            std::cerr << "failed: " << name << ": the uninstaller ended with exit code " << item.outcome.exitCode
                      << "\n";
            rc = 1;
        } else {
            std::cout << "done: " << name << ": the uninstaller ended with exit code 0\n";
        }
    }
    return rc;
}

// The plan as the user reads it: every package that goes and the space freed.
template <typename SizeFn>
std::string describePlan(const uninstall::RemovalPlan& plan, SizeFn size) {
    // Produces text such as "Foo: removing it removes 1 package, freeing 2 MB:" followed by one
    // indented line per package. The size function supplied by the caller formats the byte counts.
    std::string out = plan.entry.DisplayName + ": removing it removes " + std::to_string(plan.packages.size()) +
                      (plan.packages.size() == 1 ? " package" : " packages") + ", freeing " + size(plan.bytesFreed) +
                      ":\n";
    for (const auto& p : plan.packages) {
        out += "  " + p.name;
        // The version, and the per-package size when its byte count is 0, are left out instead of
        // being printed empty.
        if (!p.version.empty()) out += " " + p.version;
        if (p.bytes) out += " (" + size(p.bytes) + ")";
        out += "\n";
    }
    return out;
}

}  // namespace

// Registers list, hide, restore and run under `uninstall`. Each command loads the inventory at run
// time through setUp, and then acts on or prints the view rows.
void AddUninstallCommands(CLI::App& app, CommandTable& table) {
    auto* group = app.add_subcommand("uninstall", "Installed software: list, hide, restore, remove");
    group->require_subcommand(1);

    struct ListArgs {
        // By default the list shows neither updates nor hidden entries, sorts by name ascending
        // and prints text.
        bool updates = false, hidden = false, json = false, descending = false;
        std::string publisher, search, sort = "name";
    };
    auto a = std::make_shared<ListArgs>();
    auto* list = group->add_subcommand("list", "List installed software (never removes anything)");
    list->add_flag("--updates", a->updates, "Also show libraries and automatically installed packages");
    list->add_flag("--hidden", a->hidden, "Also show hidden entries");
    list->add_option("--publisher", a->publisher, "Only this publisher");
    list->add_option("--search", a->search, "Only entries whose texts contain this");
    list->add_option("--sort", a->sort, "Sort key")->check(CLI::IsMember({"name", "version", "publisher"}));
    list->add_flag("--descending", a->descending, "Sort the other way");
    list->add_flag("--json", a->json, "Print JSON");
    table.push_back({list, [a](CliContext& ctx) {
                         auto s = setUp(ctx);
                         auto& inv = *s->inventory;
                         int index = 0;
                         std::string publisherText;
                         // Publisher index 0 means every publisher, and matching starts at
                         // position 1 of the publisher list, ignoring ASCII case. For example,
                         // "--publisher debian" matching "Debian" at position 3 gives index 3 and
                         // passes the list's own spelling "Debian".
                         if (!a->publisher.empty()) {
                             auto publishers = inv.BuildPublisherList();
                             index = -1;
                             for (size_t i = 1; i < publishers.size() && index < 0; ++i)
                                 if (lowerAZ(publishers[i]) == lowerAZ(a->publisher)) index = static_cast<int>(i);
                             publisherText = index > 0 ? publishers[static_cast<size_t>(index)] : a->publisher;
                             if (index < 0) index = 1;  // an unknown publisher matches nothing
                         }
                         // The IsMember check on --sort lets only these three words through, so
                         // the fallback here is always "name".
                         uninstall::SortKey key = a->sort == "version"     ? uninstall::SortKey::Version
                                                  : a->sort == "publisher" ? uninstall::SortKey::Publisher
                                                                           : uninstall::SortKey::Name;
                         // The sort runs before BuildView so that the view rows come out in the
                         // chosen order.
                         inv.SortInventory(key, a->descending);
                         inv.BuildView(index, publisherText, a->hidden, a->updates, a->search);
                         if (a->json) {
                             nlohmann::ordered_json out = nlohmann::ordered_json::array();
                             for (const auto& r : inv.ViewRows)
                                 out.push_back({{"key", r.KeyName},
                                                {"name", r.DisplayName},
                                                {"version", r.DisplayVersion},
                                                {"publisher", r.Publisher},
                                                {"uninstall", r.UninstallString},
                                                {"update", r.IsUpdate},
                                                {"hidden", r.IsHidden}});
                             // Indented by two spaces; bytes that are not valid UTF-8 are replaced
                             // instead of making dump throw.
                             std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
                             return 0;
                         }
                         for (const auto& r : inv.ViewRows)
                             std::cout << printable(r.DisplayName) << "\t" << printable(r.DisplayVersion) << "\t"
                                       << printable(r.Publisher) << "\n";
                         // The total counts the rows after filtering, not the whole inventory.
                         std::cout << s->language.Text("Uninstall", "TotalSoft", "Total programs") << ": "
                                   << inv.ViewRows.size() << "\n";
                         return 0;
                     }});

    // hide and restore differ only in which inventory call they make, so one builder registers
    // both, each with its own KEY storage.
    auto addHideCommand = [&](const char* verb, const char* help, bool hide) {
        auto* cmd = group->add_subcommand(verb, help);
        auto key = std::make_shared<std::string>();
        cmd->add_option("KEY", *key, "The entry's key as listed")->required();
        table.push_back({cmd, [key, hide](CliContext& ctx) {
                             auto s = setUp(ctx);
                             // HideRows and RestoreRows take an index into the current ViewRows,
                             // which is why the row must come from the full view that rowOfKey has
                             // just built.
                             long row = rowOfKey(*s->inventory, *key);
                             if (row < 0) return 2;
                             std::string error;
                             bool ok = hide ? s->inventory->HideRows(static_cast<size_t>(row), &error)
                                            : s->inventory->RestoreRows(static_cast<size_t>(row), &error);
                             if (!ok) std::cerr << "the hidden list could not be saved: " << error << "\n";
                             // Exit 2 for an unknown key, 1 when the hidden list cannot be saved,
                             // and 0 otherwise.
                             return ok ? 0 : 1;
                         }});
    };
    addHideCommand("hide", "Hide an entry from the list", true);
    addHideCommand("restore", "Show a hidden entry again", false);

    struct RunArgs {
        std::vector<std::string> keys;
        bool yes = false;
    };
    auto r = std::make_shared<RunArgs>();
    auto* run = group->add_subcommand(
        "run", "Show what removing the entries would take away; with --yes remove them, one after another");
    run->add_option("KEY", r->keys, "Keys as listed")->required();
    run->add_flag("--yes", r->yes, "Remove what is shown (otherwise nothing is removed)");
    table.push_back({run, [r](CliContext& ctx) {
                         auto s = setUp(ctx);
                         std::vector<TMyUninstallList> entries;
                         // Keys are resolved one by one; the first unknown key stops the command
                         // with exit 2 before anything is shown or removed. Each row is copied out
                         // because the next rowOfKey rebuilds ViewRows.
                         for (const auto& key : r->keys) {
                             long row = rowOfKey(*s->inventory, key);
                             if (row < 0) return 2;
                             entries.push_back(s->inventory->ViewRows[static_cast<size_t>(row)]);
                         }
#ifdef _WIN32
                         // On Windows the command ends here, and the package removal code below is
                         // not reached.
                         return runUninstallers(entries, r->yes);
#endif
                         uninstall::PackageRemover remover(platform::SystemPackageSystem());
                         auto size = [&ctx](std::uint64_t bytes) { return SizeText(bytes, *ctx.locale); };
                         // Dry run: each entry's plan, or the reason it cannot be removed, is
                         // printed, and the exit code is 2 whatever the plans say.
                         if (!r->yes) {
                             int rc = 2;
                             for (const auto& e : entries) {
                                 auto plan = remover.Plan(e);
                                 if (plan.ok) std::cout << describePlan(plan, size);
                                 else std::cout << e.DisplayName << ": cannot be removed: " << plan.error << "\n";
                             }
                             std::cerr << "nothing removed: add --yes to remove what is shown\n";
                             return rc;
                         }
                         uninstall::RemovalSteps steps;
                         // Called before each removal. A plan that no longer matches what was
                         // shown is printed and declined, so only a plan that is unchanged goes
                         // ahead.
                         steps.confirm = [&](const uninstall::RemovalPlan& plan, bool changed) {
                             if (changed) {
                                 // Only what was shown is removed; a new set needs a new run.
                                 std::cout << "the set changed since it was shown:\n" << describePlan(plan, size);
                                 return false;
                             }
                             std::cout << describePlan(plan, size);
                             return true;
                         };
                         steps.starting = [](size_t, size_t, const uninstall::RemovalPlan& plan) {
                             std::cout << "running: " << uninstall::QuoteCommand(plan.command) << std::endl;
                         };
                         // Output from the removal tool is passed through as it arrives and
                         // flushed at once, so progress shows live.
                         steps.output = [](std::string_view chunk) { std::cout << chunk << std::flush; };
                         steps.journal = ctx.journal;
                         auto results = uninstall::RemoveEntries(entries, remover, steps);
                         int rc = 0;
                         // Each status prints its own line. Any status other than Removed sets the
                         // exit code to 1, while the loop still reports every entry.
                         for (const auto& res : results) {
                             const std::string name = printable(res.entry.DisplayName);
                             switch (res.status) {
                                 case uninstall::RemovalStatus::Removed: std::cout << "removed: " << name << "\n"; break;
                                 case uninstall::RemovalStatus::Declined:
                                     std::cerr << "not removed: " << name << "\n";
                                     rc = 1;
                                     break;
                                 case uninstall::RemovalStatus::Cancelled:
                                     std::cerr << "not removed: " << name
                                               << ": the administrator password was not given\n";
                                     rc = 1;
                                     break;
                                 case uninstall::RemovalStatus::NotAuthorised:
                                     std::cerr << "not removed: " << name
                                               << ": no administrator authorisation could be obtained (is an "
                                                  "authentication agent running?); or run: "
                                               << uninstall::QuoteCommand(res.terminalCommand) << "\n";
                                     if (!res.message.empty()) std::cerr << res.message << "\n";
                                     rc = 1;
                                     break;
                                 case uninstall::RemovalStatus::NotStarted:
                                     std::cerr << "not removed: " << name << ": " << res.message
                                               << "\nthe entry stays listed; to hide it: tidyrex-cli uninstall hide "
                                               << uninstall::QuoteCommand({res.entry.KeyName}) << "\n";
                                     rc = 1;
                                     break;
                                 case uninstall::RemovalStatus::Failed:
                                     std::cerr << "not removed: " << name << ":\n" << res.message << "\n";
                                     // Packages that are still installed after a failure are
                                     // listed on one line after the tool's message.
                                     if (!res.remaining.empty()) {
                                         std::cerr << "still installed:";
                                         for (const auto& p : res.remaining) std::cerr << " " << p;
                                         std::cerr << "\n";
                                     }
                                     rc = 1;
                                     break;
                             }
                         }
                         return rc;
                     }});
}

}  // namespace tidyrex::cli
