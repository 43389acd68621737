/*
 * Tests for running uninstall commands. RunUninstallers takes entries and a process runner (a
 * recording one that replays scripted outcomes, or the real system runner), runs each entry's
 * argument vector in order, and returns a RunReport that pairs each entry with its outcome.
 * notStarted, NotStartedMessage and OfferOrphanRemoval all read that report. OfferOrphanRemoval
 * asks a yes/no callback for each candidate and deletes a registry key only on yes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/uninstall/registry_source.h"
#include "core/uninstall/uninstall_run.h"
#include "platform/memory/memory_registry.h"
#include "platform/memory/recording_process_runner.h"
#include "support/test_support.h"

namespace tidyrex::uninstall {
namespace {

namespace fs = std::filesystem;
using platform::ProcessOutcome;

// Key and display name are the same here; an empty argv stands for an entry with no uninstall
// command.
TMyUninstallList entry(const std::string& name, std::vector<std::string> argv) {
    TMyUninstallList e;
    e.KeyName = name;
    e.DisplayName = name;
    e.UninstallArgv = std::move(argv);
    return e;
}

TEST(UninstallRun, OneAfterAnotherInOrderAndFailuresAreReported) {
    platform::RecordingProcessRunner runner;
    // Outcomes are handed out in call order: a starts and exits 0, b fails to start, c starts and
    // exits 3. "none" never reaches the runner, so it takes no outcome.
    runner.scripted = {ProcessOutcome{true, 0, 0, {}}, ProcessOutcome{false, -1, 0, "no such program"},
                       ProcessOutcome{true, 3, 0, {}}};
    std::vector<TMyUninstallList> entries = {entry("a", {"rm-a"}), entry("b", {"rm-b"}), entry("c", {"rm-c"}),
                                             entry("none", {})};
    std::vector<std::string> started;
    // The callback fires for every entry, "none" included, before that entry's command runs; i is
    // zero-based and n is the entry count.
    RunReport report = RunUninstallers(entries, runner, {}, [&](size_t i, size_t n, const TMyUninstallList& e) {
        EXPECT_EQ(n, 4u);
        EXPECT_EQ(runner.calls.size(), i);  // the previous one has ended before the next starts
        started.push_back(e.DisplayName);
    });
    EXPECT_EQ(started, (std::vector<std::string>{"a", "b", "c", "none"}));
    EXPECT_EQ(runner.calls,
              (std::vector<std::vector<std::string>>{{"rm-a"}, {"rm-b"}, {"rm-c"}}));  // "none" has no command
    ASSERT_EQ(report.items.size(), 4u);
    EXPECT_EQ(report.items[2].outcome.exitCode, 3);
    // Only entries whose process never started are listed. c ran and exited 3, so it is absent; b
    // could not start and "none" had nothing to start.
    auto failed = report.notStarted();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0]->entry.DisplayName, "b");
    EXPECT_EQ(failed[1]->entry.DisplayName, "none");
    std::string message = NotStartedMessage(UninstallConfig{}, report);
    EXPECT_NE(message.find("b (no such program)"), std::string::npos);
    EXPECT_NE(message.find("none (no uninstall command)"), std::string::npos);
}

TEST(UninstallRun, StopsOnlyBetweenUninstallers) {
    platform::RecordingProcessRunner runner;
    std::stop_source stop;
    // The stop arrives while the first command runs, so b is never started. The report is then
    // marked stopped, and its message names no failures.
    runner.onRun = [&](const std::vector<std::string>&) { stop.request_stop(); };
    RunReport report = RunUninstallers({entry("a", {"x"}), entry("b", {"y"})}, runner, stop.get_token());
    EXPECT_EQ(runner.calls.size(), 1u);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(NotStartedMessage(UninstallConfig{}, report).empty());
}

TEST(UninstallRun, OrphanedRegistryEntriesAreRemovedOnlyWhenTheUserSaysYes) {
    platform::MemoryRegistry reg;
    RegistrySource source(reg);
    for (const char* k : {"Yes", "No"}) {
        // Both keys sit under the uninstall key in the machine root, with an uninstall string
        // whose variable is left unexpanded.
        std::string key = std::string(kUninstallKey) + "\\" + k;
        reg.writeValue(platform::RegRoot::LocalMachine, key, "DisplayName", platform::RegValue::String(k));
        reg.writeValue(platform::RegRoot::LocalMachine, key, "UninstallString",
                       platform::RegValue::String("%UNEXPANDED%\\un.exe"));
    }
    test::TempDir dir;
    // The hidden file lives in the temporary folder, so the test leaves no state behind.
    UninstallInventory inv(UninstallConfig{&source, HiddenFileOf(dir.path()), nullptr, {}});
    inv.LoadInventory();
    ASSERT_EQ(inv.MyUninstall.size(), 2u);

    platform::RecordingProcessRunner runner;
    // Neither command starts, so both entries become candidates for removal.
    runner.scripted = {ProcessOutcome{false, -1, 0, "cannot start"}, ProcessOutcome{false, -1, 0, "cannot start"}};
    RunReport report = RunUninstallers(inv.MyUninstall, runner);
    EXPECT_EQ(runner.calls[0], (std::vector<std::string>{"%UNEXPANDED%\\un.exe"}));  // the command line as stored

    std::vector<std::string> asked;
    auto removed = OfferOrphanRemoval(inv.config(), report, [&](const std::string& q) {
        asked.push_back(q);
        // The question quotes the display name, so only the entry named Yes is accepted. The
        // second LoadInventory shows that only its registry key was deleted.
        return q.find("\"Yes\"") != std::string::npos;
    });
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(removed, (std::vector<std::string>{"Yes"}));
    inv.LoadInventory();
    ASSERT_EQ(inv.MyUninstall.size(), 1u);
    EXPECT_EQ(inv.MyUninstall[0].DisplayName, "No");
}

TEST(UninstallRun, PackagesAreNeverDroppedFromTheList) {
    platform::RecordingProcessRunner runner;
    runner.scripted = {ProcessOutcome{false, -1, 0, "pkexec: No such file or directory"}};
    TMyUninstallList pkg = entry("editor", {"pkexec", "apt-get", "remove", "--", "editor"});
    RunReport report = RunUninstallers({pkg}, runner);
    int asked = 0;
    // Even with a callback that always says yes, a package entry is never offered for removal, yet
    // it still shows in the not-started message.
    auto removed = OfferOrphanRemoval(UninstallConfig{}, report, [&](const std::string&) { return ++asked, true; });
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(removed.empty());
    EXPECT_NE(NotStartedMessage(UninstallConfig{}, report).find("editor"), std::string::npos);
}

TEST(UninstallRun, RealProcessesWithArgumentsThatAShellWouldSplit) {
    test::TempDir dir;
    auto runner = platform::MakeSystemProcessRunner();
    // The file name holds a semicolon and quotes. Passed as one argument after "--", touch must
    // create exactly this file and must not create a second file named pwned.
    fs::path odd = dir / "pkg; touch pwned 'q' \"d\"";
    RunReport report = RunUninstallers({entry("ok", {"/bin/true"}), entry("fails", {"/bin/false"}),
                                        entry("odd", {"/usr/bin/touch", "--", odd.string()}),
                                        entry("missing", {dir.path().string() + "/no-such-uninstaller"})},
                                       *runner);
    ASSERT_EQ(report.items.size(), 4u);
    EXPECT_TRUE(report.items[0].outcome.succeeded());
    EXPECT_TRUE(report.items[1].outcome.started);
    EXPECT_EQ(report.items[1].outcome.exitCode, 1);
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // A missing executable never starts, unlike /bin/false, which starts and exits 1. So only this
    // entry counts as not started.
    EXPECT_FALSE(report.items[3].outcome.started);
    EXPECT_EQ(report.notStarted().size(), 1u);
}

}  // namespace
}  // namespace tidyrex::uninstall
