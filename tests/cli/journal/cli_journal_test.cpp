/*
 * Tests the journal command through the real CLI binary, each run with a private HOME inside a
 * temporary folder. The first test starts a clean with posix_spawn and sets an environment
 * variable that makes the CLI create a marker file after a given number of items. It kills the
 * process with SIGKILL once the marker appears. It then checks the one-time interrupted notice and
 * the done, interrupted and not-reached counts that journal list and show report. The second test
 * checks that a finished clean and a startup delete are both listed and shown.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

// POSIX defines environ but no header shown declares it; startCli walks it to copy the test's own
// environment into the child.
extern char** environ;

using tidyrex::test::ReadFile;
using tidyrex::test::RunCli;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Starts tidyrex-cli without waiting for it; its output goes to files in io.
pid_t startCli(const std::vector<std::string>& args, const fs::path& home, const std::vector<std::string>& extraEnv,
               const fs::path& io) {
    // The child gets the parent's environment minus HOME and every XDG_ variable, so its data
    // folder can only come from the given home. extraEnv is appended last, after the new HOME.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (kv.rfind("HOME=", 0) == 0 || kv.rfind("XDG_", 0) == 0) continue;
        env.push_back(kv);
    }
    env.push_back("HOME=" + home.string());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // argv[0] is also the path that is spawned, and posix_spawn (not posix_spawnp) does no PATH
    // search, so TIDYREX_TEST_CLI must be a usable path.
    std::vector<std::string> argv{TIDYREX_TEST_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    // These are pointers into the strings held by argv and env. Both vectors stay alive until
    // posix_spawn has returned.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // With stdin on /dev/null the child cannot block waiting on a prompt. Stdout and stderr go to
    // io/out and io/err, which are truncated on each start.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns an error number and does not set errno, so any failure is mapped to -1,
    // which the caller's ASSERT_GT rejects.
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Polls every 20 ms on the steady clock until the marker exists or the limit passes. It returns
// true as soon as the file is seen, and false on timeout, or at once for a zero limit.
bool waitFor(const fs::path& marker, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(marker)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The number is zero-padded to two digits, so 5 gives "junk05.tmp". Up to 99, every name has the
// same length.
std::string fileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "junk%02d.tmp", i);
    return name;
}

}  // namespace

// The pause value is "<count>:<marker path>", here "5:" followed by the marker. The child is
// killed and reaped whether or not it paused, so a hung child never outlives the test; only then
// does ASSERT_TRUE(paused) report, with the child's stderr.
TEST(JournalCommand, AKilledCleanIsReportedOnceAndItsJournalTellsWhatWasDone) {
    TempDir tmp;
    const fs::path home = tmp / "home", target = tmp / "t", io = tmp / "io";
    fs::create_directories(io);
    const int count = 20, pauseAfter = 5;
    for (int i = 0; i < count; ++i) WriteFile(target / fileName(i), "junk");

    const fs::path marker = tmp / "paused";
    pid_t pid = startCli({"clean", "--yes", "--masks", "--method", "delete", target.string()}, home,
                         {"TIDYREX_TEST_JOURNAL_PAUSE=" + std::to_string(pauseAfter) + ":" + marker.string()}, io);
    ASSERT_GT(pid, 0);
    bool paused = waitFor(marker, std::chrono::seconds(60));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(paused) << ReadFile(io / "err");
    // Checks that the child died from the signal and did not exit on its own before the kill.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Exactly the first items are gone; the rest are still there.
    int left = 0;
    // Each bool from exists adds 0 or 1. With 20 files and a pause after 5, 15 must remain.
    for (int i = 0; i < count; ++i) left += fs::exists(target / fileName(i));
    EXPECT_EQ(left, count - pauseAfter);

    // Exactly one journal file is expected in the Journal folder under the home's data directory,
    // for the killed run.
    const fs::path folder = home / ".local/share/Pelmora Tidyrex/Journal";
    std::vector<fs::path> journals;
    for (const auto& e : fs::directory_iterator(folder)) journals.push_back(e.path());
    ASSERT_EQ(journals.size(), 1u);

    // The next start says so once, naming the journal.
    auto first = RunCli({"journal", "list", "--json"}, home);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("notice: a clean run started"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("was interrupted"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find(journals[0].string()), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("journal show 1"), std::string::npos) << first.err;
    json list = json::parse(first.out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["state"], "interrupted");
    EXPECT_EQ(list[0]["kind"], "clean");
    EXPECT_EQ(list[0]["method"], "delete");
    // With 20 items the counts must add up: 5 done, 1 interrupted and 14 not reached.
    EXPECT_EQ(list[0]["summary"]["done"], pauseAfter);
    // The item being handled when the run was killed counts as its line shows it.
    EXPECT_EQ(list[0]["summary"]["interrupted"], 1);
    EXPECT_EQ(list[0]["summary"]["not_reached"], count - pauseAfter - 1);

    // On a second start stderr holds no "notice:" at all, while the plain-text list still shows
    // the run's state.
    auto second = RunCli({"journal", "list"}, home);
    EXPECT_EQ(second.err.find("notice:"), std::string::npos) << second.err;
    EXPECT_NE(second.out.find("interrupted"), std::string::npos) << second.out;

    auto show = RunCli({"journal", "show", "1", "--json"}, home);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    json j = json::parse(show.out);
    EXPECT_EQ(j["state"], "interrupted");
    // The whole plan was written before the kill, so all 20 items are listed, including the ones
    // never reached.
    EXPECT_TRUE(j["plan_complete"].get<bool>());
    ASSERT_EQ(j["items"].size(), static_cast<std::size_t>(count));
    for (const auto& it : j["items"]) {
        const std::string path = it["path"];
        const int n = it["number"];
        EXPECT_EQ(it["type"], "file");
        EXPECT_EQ(it["size"], 4);
        EXPECT_TRUE(it.contains("inode") && it.contains("device") && it.contains("modified_ns"));
        // Item numbers start at 1. Items 1 to 5 must be done and gone from disk, item 6
        // interrupted, and items 7 to 20 not reached. Every item from 6 on must still be on disk.
        if (n <= pauseAfter) {
            EXPECT_EQ(it["status"], "done") << path;
            EXPECT_EQ(it["result"], "removed") << path;
            EXPECT_FALSE(fs::exists(path)) << path;
        } else {
            EXPECT_EQ(it["status"], n == pauseAfter + 1 ? "interrupted" : "not-reached") << path;
            EXPECT_TRUE(fs::exists(path)) << path;
        }
    }
    auto text = RunCli({"journal", "show", "1"}, home);
    EXPECT_NE(text.out.find("interrupted (may be partly done)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("not reached"), std::string::npos) << text.out;
}

// Tests that a finished clean and a command-line startup delete each leave a journal, that the
// journals are listed in run order, and that an unknown number is refused.
TEST(JournalCommand, FinishedRunsOfEachKindAreListedAndShown) {
    TempDir tmp;
    const fs::path home = tmp / "home", target = tmp / "t";
    WriteFile(target / "a.tmp", "1");
    WriteFile(target / "b.tmp", "22");
    auto clean = RunCli({"clean", "--yes", "--masks", "--method", "delete", "--json", target.string()}, home);
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    json c = json::parse(clean.out);
    // The clean's JSON names the journal file it wrote, and that file must exist.
    ASSERT_TRUE(c.contains("journal"));
    EXPECT_TRUE(fs::exists(c["journal"].get<std::string>()));

    // A startup launcher deleted from the command line is journaled too.
    WriteFile(home / ".config/autostart/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n");
    auto del = RunCli({"startup", "delete", "tool.desktop", "--yes"}, home);
    ASSERT_EQ(del.exitCode, 0) << del.err << del.out;
    EXPECT_FALSE(fs::exists(home / ".config/autostart/tool.desktop"));

    auto list = RunCli({"journal", "list", "--json"}, home);
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Both runs finished, so the next start must print no interrupted notice.
    EXPECT_EQ(list.err.find("notice:"), std::string::npos) << list.err;
    json l = json::parse(list.out);
    // The clean ran first and the startup delete second, and the list keeps that order.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0]["kind"], "clean");
    EXPECT_EQ(l[0]["state"], "finished");
    EXPECT_EQ(l[0]["program"], "tidyrex-cli");
    EXPECT_EQ(l[0]["summary"]["done"], 2);
    EXPECT_EQ(l[1]["kind"], "startup");
    EXPECT_EQ(l[1]["summary"]["done"], 1);

    // The journal number is taken from the list and not assumed, then shown as JSON to check the
    // launcher item.
    auto show = RunCli({"journal", "show", std::to_string(l[1]["number"].get<int>()), "--json"}, home);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    json s = json::parse(show.out);
    ASSERT_EQ(s["items"].size(), 1u);
    EXPECT_EQ(s["items"][0]["type"], "launcher");
    EXPECT_EQ(s["items"][0]["path"], (home / ".config/autostart/tool.desktop").string());
    EXPECT_EQ(s["items"][0]["status"], "done");

    // Journal 99 does not exist in this home, so show exits non-zero with a message naming the
    // number.
    auto missing = RunCli({"journal", "show", "99"}, home);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("no journal number 99"), std::string::npos) << missing.err;
}
