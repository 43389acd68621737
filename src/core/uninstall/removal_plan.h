#pragma once
// What a removal would take away, found before anything runs: the package manager
// simulates the removal, the user sees every package that would go and the space
// freed, and only then is exactly that set removed. The plan is made again right
// before the run; a set that changed meanwhile is shown and asked for again.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal/journal.h"
#include "core/uninstall/uninstall_record.h"
#include "platform/packages.h"

namespace tidyrex::uninstall {

enum class RemovalKind { Dpkg, Flatpak, Snap, Program };

struct PlannedPackage {
    std::string name;
    std::string version;
    std::uint64_t bytes = 0;  // installed size, 0 when unknown
    bool operator==(const PlannedPackage&) const = default;
};

struct RemovalPlan {
    RemovalKind kind = RemovalKind::Program;
    TMyUninstallList entry;
    std::vector<PlannedPackage> packages;   // everything that would go, in the tool's order
    std::vector<std::string> otherChanges;  // simulated actions that are not removals
    std::uint64_t bytesFreed = 0;
    std::vector<std::string> command;       // what runs on yes (argument vector)
    bool ok = false;                        // false: nothing can start (see error)
    bool notInstalled = false;              // the tool says there is nothing to remove
    std::string error;                      // the tool's own message when not ok
    // The package names, sorted (the set the user agreed to).
    std::vector<std::string> names() const;
};

// The lines of "apt-get -s remove": "Remv name [version]" for each package that goes;
// other actions ("Inst", "Conf", "Purg") are kept as they are; "E:" lines are errors.
struct AptSimulation {
    std::vector<PlannedPackage> removed;
    std::vector<std::string> other;
    std::vector<std::string> errors;
};
AptSimulation ParseAptSimulation(std::string_view output);

// Installed-Size of each installed package of a dpkg status text, in bytes, under
// its name and under "name:arch".
std::map<std::string, std::uint64_t> InstalledSizes(std::string_view status);

// Which tool removes an entry: "flatpak:user:ID" / "flatpak:system:ID" keys are
// flatpak applications, "snap:NAME" keys snaps, keys of the registry kind run their
// own uninstaller, the rest are dpkg packages.
RemovalKind KindOf(const TMyUninstallList& entry);

using ToolRunner = std::function<platform::ProcessOutcome(const platform::ToolRun&)>;

enum class RemovalStatus {
    Removed,      // the tool ended well and nothing of the set is installed any more
    Declined,     // the user said no (also to a set that changed)
    NotStarted,   // no plan could be made or the tool could not be started
    Cancelled,    // the password prompt was dismissed
    NotAuthorised,  // no password could be asked (no authentication agent) or the user may not
    Failed,       // the tool failed, or something of the set is still installed
};

struct RemovalResult {
    TMyUninstallList entry;
    RemovalPlan plan;
    RemovalStatus status = RemovalStatus::NotStarted;
    platform::ProcessOutcome outcome;
    std::string message;                 // the tool's own message (its last lines) or why not
    std::vector<std::string> remaining;  // packages of the plan still installed afterwards
    // NotAuthorised: the same removal as the user can run it in a terminal ("sudo ...").
    std::vector<std::string> terminalCommand;
};

// The lines a tool wrote last, for a failure message.
std::string LastLines(std::string_view output, std::size_t count);

class PackageRemover {
public:
    explicit PackageRemover(platform::PackageSystem system, ToolRunner runner = platform::RunTool)
        : system_(std::move(system)), runner_(std::move(runner)) {}

    // Simulates the removal of the entry (runs nothing that changes the system).
    RemovalPlan Plan(const TMyUninstallList& entry) const;
    // Runs the plan's command, its output passed on as it comes, and checks afterwards
    // that nothing of the set is installed any more.
    RemovalResult Execute(const RemovalPlan& plan, const std::function<void(std::string_view)>& output) const;
    // The packages of the plan that are installed now.
    std::vector<std::string> StillInstalled(const RemovalPlan& plan) const;
    const platform::PackageSystem& system() const { return system_; }

private:
    RemovalPlan planDpkg(RemovalPlan plan) const;
    RemovalPlan planFlatpak(RemovalPlan plan) const;
    RemovalPlan planSnap(RemovalPlan plan) const;

    platform::PackageSystem system_;
    ToolRunner runner_;
};

struct RemovalSteps {
    // Shows the plan and asks; changed is true when a fresh simulation right before the
    // run differs from the plan the user agreed to. True: go on.
    std::function<bool(const RemovalPlan& plan, bool changed)> confirm;
    // The removal of the plan starts now (index, count).
    std::function<void(std::size_t, std::size_t, const RemovalPlan&)> starting;
    std::function<void(std::string_view)> output;
    // Where the run is journaled: every entry at the start, the exact package set and
    // command right before each removal, and each outcome.
    journal::JournalPlace journal;
    // Called at the end with the journal's records and why its file could not be
    // written, if it could not.
    std::function<void(const journal::RunRecord&, const std::string& error)> journaled;
};

// Removes the entries strictly one after another, in order: plan, ask, plan again
// and compare, run, check. The stop token is tested between entries only. The run is
// journaled as steps.journal says.
std::vector<RemovalResult> RemoveEntries(const std::vector<TMyUninstallList>& entries, const PackageRemover& remover,
                                         const RemovalSteps& steps, std::stop_token stop = {});

// The results whose removal could not start (the entry stays listed).
std::vector<const RemovalResult*> NotStartedResults(const std::vector<RemovalResult>& results);

}  // namespace tidyrex::uninstall
