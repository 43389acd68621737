/*
 * Tests how removals are planned, run and checked, with the package tools replaced by a script, so
 * they need neither root nor a real package system. ScriptedTools records every call. It answers
 * apt-get simulations from a map per package, and it acts as dpkg by cutting stanzas out of a
 * temporary status file. Plan reads sizes from that file, and Execute checks it afterwards. The
 * tests cover parsing of apt-get -s output and status files, refusal of bad names before any tool
 * runs, and RemoveEntries planning each entry again before it runs and asking again when the set
 * changed. They also cover how exit codes become statuses, and Flatpak and snap plans measured
 * from their install folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/uninstall/removal_plan.h"
#include "support/test_support.h"

namespace tidyrex::uninstall {
namespace {

namespace fs = std::filesystem;
using platform::ProcessOutcome;
using platform::ToolRun;

// One status-file record; the blank line ends it, and kib goes into Installed-Size, which is in
// KiB.
std::string stanza(const std::string& name, const std::string& status, int kib, const std::string& arch = "amd64") {
    return "Package: " + name + "\nStatus: " + status + "\nArchitecture: " + arch + "\nInstalled-Size: " +
           std::to_string(kib) + "\nVersion: 1.0\n\n";
}

TEST(AptSimulation, RemovalsOtherActionsAndErrorsAreToldApart) {
    // Covers header lines that are ignored, Remv with and without a version, a CRLF ending, Purg
    // counted as a removal, Inst/Conf lines kept whole as other actions, an "E: " error, and a
    // lone "Remv" with no name.
    const std::string output =
        "NOTE: This is only a simulation!\n"
        "Reading package lists...\n"
        "The following packages will be REMOVED:\n"
        "  editor editor-data\n"
        "Remv editor-data [2:1.0-3] [editor ]\n"
        "Remv editor [2:1.0-3]\r\n"
        "Purg libfoo1:i386 [1.2]\n"
        "Remv bare\n"
        "Inst alt-editor (1.0 Debian:12/stable [amd64])\n"
        "Conf alt-editor (1.0 Debian:12/stable [amd64])\n"
        "E: Unable to locate package ghost\n"
        "Remv\n";
    AptSimulation sim = ParseAptSimulation(output);
    std::vector<PlannedPackage> expected = {
        {"editor-data", "2:1.0-3", 0}, {"editor", "2:1.0-3", 0}, {"libfoo1:i386", "1.2", 0}, {"bare", "", 0}};
    EXPECT_EQ(sim.removed, expected);
    EXPECT_EQ(sim.other, (std::vector<std::string>{"Inst alt-editor (1.0 Debian:12/stable [amd64])",
                                                   "Conf alt-editor (1.0 Debian:12/stable [amd64])"}));
    // The "E: " prefix is stripped from the kept error text.
    EXPECT_EQ(sim.errors, (std::vector<std::string>{"Unable to locate package ghost"}));
    EXPECT_TRUE(ParseAptSimulation("").removed.empty());
}

TEST(AptSimulation, InstalledSizesInBytesByNameAndArchitecture) {
    // Covers two full stanzas, one without Installed-Size, and one whose size is "12x" and which
    // has no Architecture.
    auto sizes = InstalledSizes(stanza("editor", "install ok installed", 616) + stanza("lib", "install ok installed", 3, "i386") +
                                "Package: nosize\nStatus: install ok installed\n\nPackage: junk\nInstalled-Size: 12x\n");
    // A package with an architecture is found both by its bare name and as name:arch.
    EXPECT_EQ(sizes.at("editor"), 616u * 1024);
    EXPECT_EQ(sizes.at("editor:amd64"), 616u * 1024);
    EXPECT_EQ(sizes.at("lib:i386"), 3u * 1024);
    // "12x" still gives 12 KiB, and "junk" has no architecture, so only its bare name is asked
    // for.
    EXPECT_EQ(sizes.at("junk"), 12u * 1024);
    EXPECT_FALSE(sizes.count("nosize"));
}

TEST(LastLines, KeepsTheLastNonEmptyLinesAndTheFinalStateOfProgressLines) {
    // Empty lines are not counted: the last two non-empty lines of "a, , b, c, " are b and c.
    EXPECT_EQ(LastLines("a\n\nb\nc\n\n", 2), "b\nc");
    // A carriage return starts the line over, so only "progress 100%" is kept from the progress
    // line.
    EXPECT_EQ(LastLines("progress 10%\rprogress 100%\ndone\n", 5), "progress 100%\ndone");
    EXPECT_EQ(LastLines("", 3), "");
}

// The package tools as a script: the simulation's output per package, and a removal
// that takes the removed packages out of the status file as dpkg would.
struct ScriptedTools {
    test::TempDir dir;
    // Declared after dir, so dir already exists when the path inside it is formed.
    fs::path status = dir / "status";
    std::map<std::string, std::string> simulation;  // package -> apt-get -s output
    // operator[] on these maps gives empty output and exit 0 for a package with no entry.
    std::map<std::string, int> simulationExit;
    int removalExit = 0;
    std::string removalOutput = "Removing ...\n";
    // When false, the removal reports its exit code but the status file keeps every stanza, like a
    // tool that ended without removing anything.
    bool removalRemoves = true;
    std::vector<std::vector<std::string>> calls;
    std::vector<bool> plainLocale;
    std::function<void()> beforeSimulation;  // changes the system between two simulations

    // The fixed program paths let the runner recognise apt-get by argv[0]. elevated puts "pkexec"
    // in front of commands that need rights.
    platform::PackageSystem system(bool elevated) const {
        platform::PackageSystem s;
        s.dpkgStatus = status;
        s.aptGetProgram = "/usr/bin/apt-get";
        s.dpkgProgram = "/usr/bin/dpkg";
        if (elevated) s.elevation = {"pkexec"};
        return s;
    }
    ToolRunner runner() {
        return [this](const ToolRun& run) {
            calls.push_back(run.argv);
            plainLocale.push_back(run.plainLocale);
            ProcessOutcome out{true, 0, 0, {}};
            // A simulation is "apt-get -s remove -- NAME", so argv[4] is the package; every other
            // call is treated as the removal.
            if (run.argv.size() >= 5 && run.argv[0] == "/usr/bin/apt-get") {
                if (beforeSimulation) beforeSimulation();
                const std::string& pkg = run.argv[4];
                run.output(simulation[pkg]);
                out.exitCode = simulationExit[pkg];
                return out;
            }
            auto remove = std::find(run.argv.begin(), run.argv.end(), "--");
            // Each name after "--" has its stanza erased, from "Package: NAME" through the blank
            // line that ends it, or to the end of the file for the last stanza.
            if (removalRemoves && removalExit == 0) {
                std::string text = test::ReadFile(status);
                for (auto it = remove + 1; it != run.argv.end(); ++it) {
                    auto at = text.find("Package: " + *it + "\n");
                    if (at == std::string::npos) continue;
                    auto next = text.find("\n\n", at);
                    text.erase(at, next == std::string::npos ? std::string::npos : next + 2 - at);
                }
                test::WriteFile(status, text);
            }
            // The output is sent even when the exit code is a failure, as dpkg prints why it
            // refused.
            run.output(removalOutput);
            out.exitCode = removalExit;
            return out;
        };
    }
};

TMyUninstallList package(const std::string& name) {
    TMyUninstallList e;
    e.KeyName = e.DisplayName = name;
    e.DisplayVersion = "1.0";
    return e;
}

TEST(RemovalPlan, DpkgPlanListsEverythingThatGoesWithItsSizeAndRemovesExactlyThatSet) {
    ScriptedTools tools;
    test::WriteFile(tools.status, stanza("editor", "install ok installed", 100) +
                                      stanza("editor-data", "install ok installed", 900) +
                                      stanza("other", "install ok installed", 5));
    tools.simulation["editor-data"] = "Remv editor [1.0]\nRemv editor-data [1.0]\n";
    PackageRemover remover(tools.system(true), tools.runner());
    RemovalPlan plan = remover.Plan(package("editor-data"));
    ASSERT_TRUE(plan.ok) << plan.error;
    // Only the packages in the simulation are planned; "other" stays out of both the list and the
    // size.
    EXPECT_EQ(plan.names(), (std::vector<std::string>{"editor", "editor-data"}));
    // 100 + 900 KiB = 1000 KiB, taken from the status file because the simulation carries no
    // sizes.
    EXPECT_EQ(plan.bytesFreed, 1000u * 1024);
    EXPECT_EQ(plan.packages[1].bytes, 900u * 1024);
    // Simulated with the plain locale (its lines are parsed), the name after "--".
    ASSERT_EQ(tools.calls.size(), 1u);
    EXPECT_EQ(tools.calls[0], (std::vector<std::string>{"/usr/bin/apt-get", "-s", "remove", "--", "editor-data"}));
    EXPECT_TRUE(tools.plainLocale[0]);
    // Elevation prefix, dpkg --remove, then "--" so no package name is read as an option.
    EXPECT_EQ(plan.command, (std::vector<std::string>{"pkexec", "/usr/bin/dpkg", "--remove", "--", "editor",
                                                      "editor-data"}));

    std::string live;
    RemovalResult r = remover.Execute(plan, [&](std::string_view c) { live += c; });
    EXPECT_EQ(r.status, RemovalStatus::Removed);
    EXPECT_EQ(live, "Removing ...\n");
    EXPECT_TRUE(r.remaining.empty());
    // Only the planned stanzas leave the status file.
    EXPECT_NE(test::ReadFile(tools.status).find("Package: other"), std::string::npos);
}

TEST(RemovalPlan, NoPlanWhenTheNameOrTheSimulationSaysNo) {
    struct Case {
        const char* name;
        std::string simulation;
        int exit;
        bool notInstalled;
        const char* error;  // part of the message
    };
    // "-rf" (a leading dash) and "Upper" (an upper-case letter) are refused by name. The others
    // are refused because of what the simulation says: an apt error, a package that is not
    // installed, an install mixed into the removal, and a removed name that is not a valid package
    // name.
    const Case cases[] = {
        {"-rf", "", 0, false, "not a valid package name"},
        {"Upper", "", 0, false, "not a valid package name"},
        {"ghost", "E: Unable to locate package ghost\n", 100, false, "Unable to locate package ghost"},
        {"gone", "Package 'gone' is not installed, so not removed\n", 0, true, "is not installed"},
        {"needs", "Remv needs [1]\nInst alt (1 Debian [amd64])\n", 0, false, "also install"},
        {"odd", "Remv Bad;name [1]\n", 0, false, "unexpected package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTools tools;
        tools.simulation[c.name] = c.simulation;
        tools.simulationExit[c.name] = c.exit;
        PackageRemover remover(tools.system(false), tools.runner());
        RemovalPlan plan = remover.Plan(package(c.name));
        EXPECT_FALSE(plan.ok);
        EXPECT_TRUE(plan.command.empty());
        EXPECT_EQ(plan.notInstalled, c.notInstalled);
        EXPECT_NE(plan.error.find(c.error), std::string::npos) << plan.error;
        // A name that fails the check never reaches apt-get.
        if (std::string(c.error) == "not a valid package name") {
            EXPECT_TRUE(tools.calls.empty());
        }
    }
    // Without the tools nothing is planned.
    platform::PackageSystem bare;
    // A bare PackageSystem has no status file and no program paths.
    PackageRemover none(bare, [](const ToolRun&) { return ProcessOutcome{}; });
    EXPECT_FALSE(none.Plan(package("editor")).ok);
}

TEST(RemovalPlan, EntriesGoOneAfterAnotherEachPlannedTwiceBeforeItRuns) {
    ScriptedTools tools;
    test::WriteFile(tools.status, stanza("a-pkg", "install ok installed", 1) + stanza("b-pkg", "install ok installed", 2));
    tools.simulation["a-pkg"] = "Remv a-pkg [1.0]\n";
    tools.simulation["b-pkg"] = "Remv b-pkg [1.0]\n";
    PackageRemover remover(tools.system(false), tools.runner());
    std::vector<std::string> asked;
    RemovalSteps steps;
    // Records every prompt, marking the ones shown because the set changed.
    steps.confirm = [&](const RemovalPlan& p, bool changed) {
        asked.push_back(p.entry.KeyName + (changed ? " changed" : ""));
        return true;
    };
    auto results = RemoveEntries({package("a-pkg"), package("b-pkg")}, remover, steps);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, RemovalStatus::Removed);
    EXPECT_EQ(results[1].status, RemovalStatus::Removed);
    EXPECT_EQ(asked, (std::vector<std::string>{"a-pkg", "b-pkg"}));
    std::vector<std::string> order;
    // apt-get calls are labelled "sim", all others "run"; the last argument is the package.
    for (const auto& c : tools.calls) order.push_back(c[0] == "/usr/bin/apt-get" ? "sim " + c.back() : "run " + c.back());
    // Each entry is simulated for the plan that is shown, simulated again just before it runs,
    // then run, and the next entry starts only after that.
    EXPECT_EQ(order, (std::vector<std::string>{"sim a-pkg", "sim a-pkg", "run a-pkg", "sim b-pkg", "sim b-pkg",
                                               "run b-pkg"}));
}

TEST(RemovalPlan, ASetThatChangedBeforeTheRunIsShownAgainAndNothingRunsOnNo) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        ScriptedTools tools;
        test::WriteFile(tools.status,
                        stanza("base", "install ok installed", 1) + stanza("user-new", "install ok installed", 2));
        tools.simulation["base"] = "Remv base [1.0]\n";
        int simulations = 0;
        // A package that depends on base arrives after the user saw the plan.
        tools.beforeSimulation = [&] {
            // The first simulation builds the plan the user sees; the second, the recheck before
            // running, finds a dependent that must go too.
            if (++simulations == 2) tools.simulation["base"] = "Remv user-new [1.0]\nRemv base [1.0]\n";
        };
        PackageRemover remover(tools.system(false), tools.runner());
        std::vector<std::pair<std::vector<std::string>, bool>> shown;
        RemovalSteps steps;
        steps.confirm = [&](const RemovalPlan& p, bool changed) {
            shown.emplace_back(p.names(), changed);
            // The first, unchanged plan is always accepted; the changed one only when yes is true.
            return !changed || yes;
        };
        auto results = RemoveEntries({package("base")}, remover, steps);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], std::make_pair(std::vector<std::string>{"base"}, false));
        // names() puts base before user-new, although the simulation lists user-new first.
        EXPECT_EQ(shown[1], std::make_pair(std::vector<std::string>{"base", "user-new"}, true));
        ASSERT_EQ(results.size(), 1u);
        if (yes) {
            EXPECT_EQ(results[0].status, RemovalStatus::Removed);
            // The command uses the rechecked set, in the simulation's order.
            EXPECT_EQ(tools.calls.back(),
                      (std::vector<std::string>{"/usr/bin/dpkg", "--remove", "--", "user-new", "base"}));
        } else {
            EXPECT_EQ(results[0].status, RemovalStatus::Declined);
            // The last call is the recheck; dpkg never ran.
            EXPECT_EQ(tools.calls.back()[0], "/usr/bin/apt-get");  // nothing ran
        }
    }
}

TEST(RemovalPlan, FailuresCancelledPromptsAndDeclinesAreNotRemovals) {
    struct Case {
        const char* what;
        bool elevated;
        int exit;
        bool removes;
        bool confirm;
        RemovalStatus status;
        const char* message;
    };
    const Case cases[] = {
        {"prompt dismissed", true, 126, false, true, RemovalStatus::Cancelled, ""},
        {"no authentication agent", true, 127, false, true, RemovalStatus::NotAuthorised, ""},
        {"127 without pkexec is a failure", false, 127, false, true, RemovalStatus::Failed, "dependency problems"},
        {"dpkg refuses", false, 1, false, true, RemovalStatus::Failed, "dependency problems"},
        {"ends well but the package stays", false, 0, false, true, RemovalStatus::Failed, "dependency problems"},
        {"user says no", false, 0, true, false, RemovalStatus::Declined, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTools tools;
        test::WriteFile(tools.status, stanza("held", "install ok installed", 1));
        tools.simulation["held"] = "Remv held [1.0]\n";
        tools.removalExit = c.exit;
        tools.removalRemoves = c.removes;
        tools.removalOutput = "dpkg: dependency problems prevent removal of held:\n keeper depends on held.\n";
        PackageRemover remover(tools.system(c.elevated), tools.runner());
        RemovalSteps steps;
        steps.confirm = [&](const RemovalPlan&, bool) { return c.confirm; };
        auto results = RemoveEntries({package("held")}, remover, steps);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].status, c.status);
        EXPECT_NE(results[0].message.find(c.message), std::string::npos) << results[0].message;
        if (c.status == RemovalStatus::Failed) {
            // remaining is taken from the status file after the run: here "held" is still
            // installed.
            EXPECT_EQ(results[0].remaining, (std::vector<std::string>{"held"}));
        }
        // What to run instead when no password could be asked: the same removal under sudo.
        if (c.status == RemovalStatus::NotAuthorised) {
            ASSERT_GE(results[0].terminalCommand.size(), 2u);
            EXPECT_EQ(results[0].terminalCommand.front(), "sudo");
            EXPECT_EQ(results[0].terminalCommand.back(), "held");
            // Same length with pkexec as the one-word prefix: the command to type in a terminal
            // swaps the elevation prefix for "sudo" and keeps the rest of the plan's command.
            EXPECT_EQ(results[0].terminalCommand.size() + tools.system(true).elevation.size(),
                      results[0].plan.command.size() + 1);
        }
    }
}

TEST(RemovalPlan, AnEntryWhoseRemovalCannotStartIsReportedAndTheRunGoesOn) {
    ScriptedTools tools;
    test::WriteFile(tools.status, stanza("fine", "install ok installed", 1));
    tools.simulation["fine"] = "Remv fine [1.0]\n";
    tools.simulation["ghost"] = "E: Unable to locate package ghost\n";
    tools.simulationExit["ghost"] = 100;
    PackageRemover remover(tools.system(false), tools.runner());
    RemovalSteps steps;
    steps.confirm = [](const RemovalPlan&, bool) { return true; };
    auto results = RemoveEntries({package("ghost"), package("fine")}, remover, steps);
    ASSERT_EQ(results.size(), 2u);
    // NotStartedResults points into results, so results must outlive it. "ghost" failed while
    // planning, yet "fine" was still removed.
    auto notStarted = NotStartedResults(results);
    ASSERT_EQ(notStarted.size(), 1u);
    EXPECT_EQ(notStarted[0]->entry.KeyName, "ghost");
    EXPECT_EQ(notStarted[0]->message, "Unable to locate package ghost");
    EXPECT_EQ(results[1].status, RemovalStatus::Removed);
}

TEST(RemovalPlan, FlatpakApplicationShowsItsDeploymentAndIsUninstalledWithoutQuestions) {
    test::TempDir dir;
    fs::path inst = dir / "flatpak";
    // 3000 + 96 = 3096 bytes, the files of the active deployment.
    test::WriteFile(inst / "app/org.example.Tool/x86_64/stable/abc/files/bin/tool", std::string(3000, 'x'));
    test::WriteFile(inst / "app/org.example.Tool/x86_64/stable/abc/files/share/data", std::string(96, 'y'));
    // current leads to x86_64/stable and active to abc, the path the plan follows to measure the
    // deployment.
    fs::create_directory_symlink("x86_64/stable", inst / "app/org.example.Tool/current");
    fs::create_directory_symlink("abc", inst / "app/org.example.Tool/x86_64/stable/active");
    platform::PackageSystem sys;
    sys.flatpak = {{inst, true}};
    sys.flatpakProgram = "/usr/bin/flatpak";
    sys.elevation = {"pkexec"};
    std::vector<std::vector<std::string>> calls;
    PackageRemover remover(sys, [&](const ToolRun& run) {
        calls.push_back(run.argv);
        // Removing the app's folder makes the later plans find it gone.
        fs::remove_all(inst / "app/org.example.Tool");
        return ProcessOutcome{true, 0, 0, {}};
    });
    TMyUninstallList e = package("Tool");
    e.KeyName = "flatpak:user:org.example.Tool";
    RemovalPlan plan = remover.Plan(e);
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(plan.kind, RemovalKind::Flatpak);
    EXPECT_EQ(plan.names(), (std::vector<std::string>{"org.example.Tool"}));
    EXPECT_EQ(plan.bytesFreed, 3096u);
    // No pkexec for the user installation; --noninteractive keeps flatpak from asking anything.
    EXPECT_EQ(plan.command, (std::vector<std::string>{"/usr/bin/flatpak", "uninstall", "--noninteractive", "--user",
                                                      "--", "org.example.Tool"}));
    EXPECT_EQ(remover.Execute(plan, {}).status, RemovalStatus::Removed);
    // Once gone (or for the other installation) there is nothing to remove.
    EXPECT_TRUE(remover.Plan(e).notInstalled);
    // Only the installation marked by "user" is given here, so the system key finds nothing to
    // remove.
    e.KeyName = "flatpak:system:org.example.Tool";
    EXPECT_TRUE(remover.Plan(e).notInstalled);
    // A name starting with a dash is refused without a tool call, so only the one uninstall is
    // counted.
    e.KeyName = "flatpak:user:--help";
    EXPECT_FALSE(remover.Plan(e).ok);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(RemovalPlan, SnapIsRemovedBySnapdAndCheckedInItsSnapsFolder) {
    test::TempDir dir;
    fs::path snaps = dir / "var/lib/snapd/snaps";
    // editor_10 and editor_11 belong to "editor": 4000 + 96 = 4096 bytes. editor-extra_3 belongs
    // to another snap and is not counted.
    test::WriteFile(snaps / "editor_10.snap", std::string(4000, 'x'));
    test::WriteFile(snaps / "editor_11.snap", std::string(96, 'y'));
    test::WriteFile(snaps / "editor-extra_3.snap", std::string(7, 'z'));  // another snap
    platform::PackageSystem sys;
    sys.snap = platform::SnapInstallation{snaps, dir / "snap"};
    sys.snapProgram = "/usr/bin/snap";
    sys.elevation = {"pkexec"};
    std::vector<std::vector<std::string>> calls;
    PackageRemover remover(sys, [&](const ToolRun& run) {
        calls.push_back(run.argv);
        fs::remove(snaps / "editor_10.snap");
        fs::remove(snaps / "editor_11.snap");
        return ProcessOutcome{true, 0, 0, {}};
    });
    TMyUninstallList e = package("Editor");
    e.KeyName = "snap:editor";
    RemovalPlan plan = remover.Plan(e);
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(plan.kind, RemovalKind::Snap);
    EXPECT_EQ(plan.names(), (std::vector<std::string>{"editor"}));
    EXPECT_EQ(plan.bytesFreed, 4096u);
    // Removing a snap goes through the elevation prefix.
    EXPECT_EQ(plan.command, (std::vector<std::string>{"pkexec", "/usr/bin/snap", "remove", "editor"}));
    EXPECT_EQ(remover.Execute(plan, {}).status, RemovalStatus::Removed);
    EXPECT_TRUE(remover.Plan(e).notInstalled);
    e.KeyName = "snap:--purge";
    EXPECT_FALSE(remover.Plan(e).ok);
    EXPECT_EQ(calls.size(), 1u);
    // A snap that is still there after the tool ended is no removal.
    e.KeyName = "snap:editor-extra";
    // The tool reports success but leaves the file in place, so the removal counts as failed and
    // the snap remains.
    PackageRemover stubborn(sys, [&](const ToolRun&) { return ProcessOutcome{true, 0, 0, {}}; });
    RemovalResult r = stubborn.Execute(stubborn.Plan(e), {});
    EXPECT_EQ(r.status, RemovalStatus::Failed);
    EXPECT_EQ(r.remaining, (std::vector<std::string>{"editor-extra"}));
}

}  // namespace
}  // namespace tidyrex::uninstall
