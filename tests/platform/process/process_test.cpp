/*
 * Runs real programs through the system process runner and checks what each ProcessOutcome
 * reports: whether it started, its exit code, the signal and the error text. The cases cover
 * absolute paths, PATH lookup, missing programs and an empty argument list. Further tests check
 * that arguments reach the program with no shell in between and that runAndWait blocks until the
 * child has ended. The last test expects runCommandLine to start nothing on Linux.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "platform/process.h"
#include "support/test_support.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;

TEST(Process, ExitStatusIsReported) {
    auto runner = MakeSystemProcessRunner();
    struct Case {
        std::vector<std::string> argv;
        bool started;
        int exitCode;
    };
    // A program that cannot be found, or an empty argv, is expected to give started false,
    // exitCode -1 and some error text.
    const Case cases[] = {
        {{"/bin/true"}, true, 0},
        {{"/bin/false"}, true, 1},
        {{"true"}, true, 0},  // found in PATH
        {{"/bin/sh", "-c", "exit 7"}, true, 7},
        {{"/nonexistent/program"}, false, -1},
        {{"no-such-program-anywhere-xyz"}, false, -1},
        {{}, false, -1},
    };
    for (const auto& c : cases) {
        ProcessOutcome o = runner->runAndWait(c.argv);
        SCOPED_TRACE(c.argv.empty() ? std::string("(empty)") : c.argv.front());
        EXPECT_EQ(o.started, c.started);
        EXPECT_EQ(o.exitCode, c.exitCode);
        // succeeded() must hold only for a started run with exit code 0.
        EXPECT_EQ(o.succeeded(), c.started && c.exitCode == 0);
        if (!c.started) {
            EXPECT_FALSE(o.error.empty());
        }
    }
}

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    test::TempDir dir;
    // Each of these would be split, expanded or executed by a shell.
    const std::string name = "a b; 'single' \"double\" $(touch pwned) `x` *";
    fs::path target = dir / name;
    auto runner = MakeSystemProcessRunner();
    ProcessOutcome o = runner->runAndWait({"/usr/bin/touch", "--", target.string()});
    ASSERT_TRUE(o.succeeded()) << o.error;
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    int count = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++count;
    // Exactly one entry: the file named by the whole string.
    EXPECT_EQ(count, 1);
}

TEST(Process, WaitsForTheEndAndReportsASignal) {
    test::TempDir dir;
    auto runner = MakeSystemProcessRunner();
    // The file appears only after the sleep: the call must not return before.
    ProcessOutcome o = runner->runAndWait({"/bin/sh", "-c", "sleep 0.2; touch \"$1\"", "sh", (dir / "done").string()});
    EXPECT_TRUE(o.succeeded());
    EXPECT_TRUE(fs::exists(dir / "done"));

    // $$ is the shell's own pid, so the shell kills itself. The outcome carries SIGTERM and does
    // not count as success.
    o = runner->runAndWait({"/bin/sh", "-c", "kill -TERM $$"});
    EXPECT_TRUE(o.started);
    EXPECT_EQ(o.signal, SIGTERM);
    EXPECT_FALSE(o.succeeded());
}

TEST(Process, CommandLinesAreNotRunOnLinux) {
    test::TempDir dir;
    auto runner = MakeSystemProcessRunner();
    ProcessOutcome o = runner->runCommandLine("touch " + (dir / "x").string());
    EXPECT_FALSE(o.started);
    EXPECT_FALSE(o.error.empty());
    EXPECT_FALSE(fs::exists(dir / "x"));
}

}  // namespace
}  // namespace tidyrex::platform
