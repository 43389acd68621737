// Run as root with a home (or XDG folder) of another user, tidyrex-cli writes nothing
// there and says why: black-box over the real binary.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::TempDir;

// This user id owns the other user's folders; the expected error text names the owner as "nobody".
constexpr uid_t kNobody = 65534;

// Counts every file and folder below dir, at any depth. A result of 0 shows the CLI wrote nothing
// there.
std::size_t EntriesBelow(const fs::path& dir) {
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
}

TEST(CliHome, RootRefusesToWriteIntoAnotherUsersHome) {
    // chown to another user needs root, so without it the test is skipped.
    if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to run as root in another user's home";
    struct Case {
        const char* name;
        bool homeOfUser;       // HOME belongs to nobody
        bool configOfUser;     // XDG_CONFIG_HOME belongs to nobody (HOME is root's)
        int exitCode;
    } cases[] = {
        {"root_home", false, false, 0},
        {"user_home_kept_by_sudo", true, false, 1},
        {"user_config_folder", false, true, 1},
    };
    for (const auto& c : cases) {
        TempDir home, config;
        if (c.homeOfUser) ASSERT_EQ(chown(home.path().c_str(), kNobody, kNobody), 0);
        if (c.configOfUser) ASSERT_EQ(chown(config.path().c_str(), kNobody, kNobody), 0);
        std::map<std::string, std::string> env;
        // XDG_CONFIG_HOME is set only in the config case. Otherwise the config folder is unused
        // and must simply stay empty.
        if (c.configOfUser) env["XDG_CONFIG_HOME"] = config.path().string();
        auto r = RunCli({"settings", "set", "Sound", "false"}, home.path(), env);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        // As root in root's own home the write succeeds, so at least one entry must appear.
        if (c.exitCode == 0) {
            EXPECT_GT(EntriesBelow(home.path()) + EntriesBelow(config.path()), 0u) << c.name << ": settings written";
            continue;
        }
        EXPECT_NE(r.err.find("belongs to nobody"), std::string::npos) << c.name << ": " << r.err;
        // The refusal tells the user to run it with sudo -H instead.
        EXPECT_NE(r.err.find("sudo -H tidyrex-cli"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(EntriesBelow(home.path()), 0u) << c.name << ": nothing written in the home";
        EXPECT_EQ(EntriesBelow(config.path()), 0u) << c.name << ": nothing written in the settings folder";
    }
}

}  // namespace
}  // namespace tidyrex
