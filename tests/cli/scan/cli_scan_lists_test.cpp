// scan and clean when a rule or exclusion list is there but cannot be read: they stop
// with an error naming the file, and nothing is found or removed.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

using tidyrex::test::ReadFile;
using tidyrex::test::RunCli;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

TEST(ScanLists, AListThatCannotBeReadStopsScanAndClean) {
    // Three ways a user list can be present but unreadable: a symlink to nothing, a folder in the
    // file's place, or a file its owner cannot read.
    enum class Broken { DanglingLink, Folder, NoPermission };
    struct Case {
        const char* file;
        Broken broken;
    };
    const Case cases[] = {
        {"uexclusions.ini", Broken::DanglingLink},
        {"uexclusions.ini", Broken::NoPermission},
        {"ufexclusions.ini", Broken::Folder},
        {"usweeprx.ini", Broken::DanglingLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.broken)));
        // This case is skipped when running as root, since root could still read the file.
        if (c.broken == Broken::NoPermission && tidyrex::test::RunningAsRoot()) continue;  // root reads every file
        TempDir tmp;
        const fs::path home = tmp / "home";
        const fs::path config = home / ".local/share/Pelmora Tidyrex/Config";
        WriteFile(tmp / "t" / "keep" / "precious.tmp", "mine");
        WriteFile(tmp / "t" / "junk.tmp", "x");
        // The first run copies the default lists; then the user's list breaks.
        ASSERT_EQ(RunCli({"scan", "--masks", (tmp / "t").string()}, home).exitCode, 0);
        const fs::path list = config / c.file;
        switch (c.broken) {
            // The relative target climbs from Config up to the home folder and names a dotfiles
            // file that is never created, so the link dangles.
            case Broken::DanglingLink: fs::create_symlink("../../../../dotfiles/" + std::string(c.file), list); break;
            case Broken::Folder: fs::create_directories(list); break;
            case Broken::NoPermission:
                WriteFile(list, "*/keep/*\r\n");
                // Owner write only, so the file exists but cannot be read.
                fs::permissions(list, fs::perms::owner_write);
                break;
        }

        auto scan = RunCli({"scan", "--masks", "--json", (tmp / "t").string()}, home);
        EXPECT_NE(scan.exitCode, 0);
        EXPECT_NE(scan.err.find(list.string()), std::string::npos) << scan.err;
        // Scan prints no JSON at all, only the error naming the broken list.
        EXPECT_EQ(scan.out, "");

        auto clean = RunCli({"clean", "--masks", "--method", "delete", "--yes", (tmp / "t").string()}, home);
        EXPECT_NE(clean.exitCode, 0);
        EXPECT_NE(clean.err.find(list.string()), std::string::npos) << clean.err;
        // Clean removes nothing: the protected file keeps its content and the junk file is still
        // there.
        EXPECT_EQ(ReadFile(tmp / "t" / "keep" / "precious.tmp"), "mine");
        EXPECT_TRUE(fs::exists(tmp / "t" / "junk.tmp"));
        // Gives the owner back full permissions before the temporary folder goes out of scope.
        if (c.broken == Broken::NoPermission) fs::permissions(list, fs::perms::owner_all);
    }
}
