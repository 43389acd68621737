/*
 * Runs the CLI's startup and uninstall commands as a separate process, with a fresh temporary
 * folder as the home. The fixture sets XDG_CONFIG_DIRS to a "sys" folder inside that home, so the
 * test controls the system-wide autostart entries, and it sets the program directory to the test
 * data folder. User launchers are kept in .config/autostart, and disabled user launchers are moved
 * into a store folder under .local/share. Each test issues many commands against the same folder,
 * so every step sees the files that earlier steps left behind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>

#include "support/test_support.h"

namespace tidyrex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CliStartupTest : public ::testing::Test {
protected:
    // The temporary folder is passed as the home; the two extra variables pin the system config
    // folders and the program directory to test-controlled places.
    CliResult run(std::vector<std::string> args) {
        return RunCli(args, dir.path(),
                      {{"XDG_CONFIG_DIRS", (dir / "sys").string()}, {"TIDYREX_PROGRAM_DIR", TIDYREX_TEST_DATA_DIR}});
    }

    // Uses EXPECT rather than ASSERT, so a failed exit is reported and its output is still parsed.
    json list() {
        CliResult r = run({"startup", "list", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return json::parse(r.out);
    }

    // The user's autostart folder inside the temporary home.
    fs::path user() const { return dir / ".config/autostart"; }
    // The folder where disabled user launchers are moved; disabled system launchers never go here.
    fs::path store() const { return dir / ".local/share/Pelmora Tidyrex/Disabled_Startup"; }

    TempDir dir;
};

// The system entry uses CRLF line ends, a quoted Exec path containing a space, and a byte that is
// not valid UTF-8 on its own. Comparing it byte for byte later proves the system file is never
// rewritten.
TEST_F(CliStartupTest, ListCreateDisableEnableDelete) {
    EXPECT_EQ(list(), json::array());
    const std::string bytes = "[Desktop Entry]\r\nExec=\"/opt/a b/x\" --y\r\nName=Caf\xE9";
    WriteFile(dir / "sys/autostart/system one.desktop", bytes);
    // Only .desktop files are listed, so readme.txt does not add a row.
    WriteFile(dir / "sys/autostart/readme.txt", "not listed");

    // The created file is named after --name plus ".desktop", quotes included. Its "file" column
    // is just the program path, without the arguments.
    CliResult c = run({"startup", "create", "--location", "user", "--name", "My \"Quoted\" Tool", "--command",
                       "/usr/bin/tool --flag 'x y'"});
    ASSERT_EQ(c.exitCode, 0) << c.err;
    json rows = list();
    // The user row comes first and the system row second, and each location ends with a slash.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (json{{"name", "My \"Quoted\" Tool.desktop"},
                             {"status", "Active"},
                             {"type", "Link"},
                             {"file", "/usr/bin/tool"},
                             {"location", user().string() + "/"}}));
    EXPECT_EQ(rows[1]["name"], "system one.desktop");
    EXPECT_EQ(rows[1]["file"], "/opt/a b/x");
    EXPECT_EQ(rows[1]["location"], (dir / "sys/autostart").string() + "/");

    // A system launcher is switched off for this user by a copy; its own file stays.
    CliResult off = run({"startup", "disable", "system one.desktop"});
    ASSERT_EQ(off.exitCode, 0) << off.err;
    // The output names the user folder, because that is where the overriding copy is written.
    EXPECT_NE(off.out.find(user().string()), std::string::npos) << off.out;
    EXPECT_EQ(list()[1]["status"], "Disabled");
    EXPECT_EQ(ReadFile(dir / "sys/autostart/system one.desktop"), bytes);
    EXPECT_FALSE(fs::exists(store() / "system one.desktop"));
    EXPECT_NE(ReadFile(user() / "system one.desktop").find("Hidden=true"), std::string::npos);
    // A second disable of the same entry has nothing to do and exits 1, as does deleting a
    // disabled system entry.
    EXPECT_EQ(run({"startup", "disable", "system one.desktop"}).exitCode, 1);  // not applicable
    EXPECT_EQ(run({"startup", "delete", "system one.desktop", "--yes"}).exitCode, 1);
    // Enabling removes the user's copy, and the system file is again unchanged.
    ASSERT_EQ(run({"startup", "enable", "system one.desktop"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "sys/autostart/system one.desktop"), bytes);
    EXPECT_FALSE(fs::exists(user() / "system one.desktop"));
    // An active system entry cannot be deleted; the refusal leaves the file untouched.
    CliResult refused = run({"startup", "delete", "system one.desktop", "--yes"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("belongs to the system"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(dir / "sys/autostart/system one.desktop"), bytes);

    CliResult no = run({"startup", "delete", "My \"Quoted\" Tool.desktop"});  // stdin is empty: the answer is no
    EXPECT_EQ(no.exitCode, 1);
    // The prompt quotes the name as given, without escaping the quotes inside it.
    EXPECT_NE(no.err.find("Are you sure you want to remove \"My \"Quoted\" Tool.desktop\"?"), std::string::npos);
    EXPECT_TRUE(fs::exists(user() / "My \"Quoted\" Tool.desktop"));
    ASSERT_EQ(run({"startup", "delete", "My \"Quoted\" Tool.desktop", "--yes"}).exitCode, 0);
    // Only the system entry remains after the user launcher is deleted.
    EXPECT_EQ(list().size(), 1u);

    // A user launcher of the same name as the system one hides it; deleting it keeps it hidden.
    WriteFile(user() / "system one.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
    CliResult kept = run({"startup", "delete", "system one.desktop", "--yes"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.out.find("Hidden=true"), std::string::npos) << kept.out;
    EXPECT_NE(ReadFile(user() / "system one.desktop").find("Hidden=true"), std::string::npos);
    json after = list();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["status"], "Disabled");
    EXPECT_EQ(after[0]["location"], (dir / "sys/autostart").string() + "/");
}

// The same name exists in the user folder and in a sub-folder of it. Without --location the target
// is ambiguous, which exits 2 and points to the option.
TEST_F(CliStartupTest, RepeatedNamesNeedALocationAndAreKeptApartWhenDisabled) {
    WriteFile(user() / "dup.desktop", "[Desktop Entry]\nExec=first\n");
    WriteFile(user() / "old/dup.desktop", "[Desktop Entry]\nExec=second\n");
    CliResult ambiguous = run({"startup", "delete", "dup.desktop", "--yes"});
    EXPECT_EQ(ambiguous.exitCode, 2);
    EXPECT_NE(ambiguous.err.find("--location"), std::string::npos);

    // No session starts the one in the sub-folder: it is listed, but not as active.
    json rows = list();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["location"], (user() / "old").string() + "/");
    EXPECT_EQ(rows[1]["status"], "Disabled");
    // Enabling an entry in a sub-folder is refused, because no session starts launchers from
    // there.
    CliResult sub = run({"startup", "enable", "dup.desktop", "--location", (user() / "old").string() + "/"});
    EXPECT_EQ(sub.exitCode, 1);
    EXPECT_NE(sub.err.find("sub-folder"), std::string::npos) << sub.err;

    ASSERT_EQ(run({"startup", "disable", "dup.desktop"}).exitCode, 0);  // only one active
    // A new active file reuses the name of the one just moved to the store.
    WriteFile(user() / "dup.desktop", "[Desktop Entry]\nExec=third\n");
    // The second disabled copy is stored as "dup (2).desktop", so the store keeps both. The three
    // listed rows are the two stored entries and the one in the sub-folder.
    ASSERT_EQ(run({"startup", "disable", "dup.desktop", "--location", user().string() + "/"}).exitCode, 0);
    EXPECT_EQ(list().size(), 3u);
    EXPECT_EQ(ReadFile(store() / "dup.desktop"), "[Desktop Entry]\nExec=first\n");
    EXPECT_EQ(ReadFile(store() / "dup (2).desktop"), "[Desktop Entry]\nExec=third\n");

    // An unknown name is "not found", so it exits 2.
    EXPECT_EQ(run({"startup", "enable", "nothing.desktop"}).exitCode, 2);
    // A location that is none of the offered ones is a bad value: an error, not "not found".
    CliResult bad = run({"startup", "create", "--location", "somewhere", "--name", "x", "--command", "y"});
    EXPECT_EQ(bad.exitCode, 1);
}

// XDG_CONFIG_DIRS lists two folders separated by a colon, and the first has no autostart folder. A
// FIFO named like a launcher sits in the user folder: listing must neither block on it nor show
// it.
TEST_F(CliStartupTest, EverySystemFolderIsListedAndAFifoDoesNotStopTheList) {
    auto runWith = [&](std::vector<std::string> args) {
        return RunCli(args, dir.path(),
                      {{"XDG_CONFIG_DIRS", (dir / "xdg-ubuntu").string() + ":" + (dir / "sys").string()},
                       {"TIDYREX_PROGRAM_DIR", TIDYREX_TEST_DATA_DIR}});
    };
    WriteFile(dir / "sys/autostart/second.desktop", "[Desktop Entry]\nType=Application\nName=S\nExec=/usr/bin/s\n");
    // The user folder has to exist before the FIFO can be created inside it.
    fs::create_directories(user());
    ASSERT_EQ(::mkfifo((user() / "pipe.desktop").c_str(), 0600), 0);
    CliResult r = runWith({"startup", "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json rows = json::parse(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "second.desktop");
    EXPECT_EQ(rows[0]["location"], (dir / "sys/autostart").string() + "/");

    // "common" is the first system folder that exists: xdg-ubuntu has none here.
    ASSERT_EQ(runWith({"startup", "create", "--location", "common", "--name", "new", "--command", "x"}).exitCode, 0);
    // The new launcher lands in the second configured folder, the first one that exists.
    EXPECT_TRUE(fs::exists(dir / "sys/autostart/new.desktop"));
}

// Reads the packages actually installed on the host, so the rows depend on the machine, and the
// test is skipped when there are none. Hiding affects only the listing: --hidden brings the row
// back, marked hidden.
TEST_F(CliStartupTest, UninstallListReadsThisSystemAndHidesOnlyInTheList) {
    CliResult r = run({"uninstall", "list", "--updates", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json all = json::parse(r.out);
    ASSERT_TRUE(all.is_array());
    if (all.empty()) GTEST_SKIP() << "no installed packages on this system";
    for (const auto& e : all)
        for (const char* k : {"key", "name", "version", "publisher", "uninstall", "update", "hidden"})
            EXPECT_TRUE(e.contains(k)) << k;
    std::string key = all[0]["key"];

    ASSERT_EQ(run({"uninstall", "hide", key}).exitCode, 0);
    json visible = json::parse(run({"uninstall", "list", "--updates", "--json"}).out);
    EXPECT_EQ(visible.size(), all.size() - 1);
    json withHidden = json::parse(run({"uninstall", "list", "--updates", "--hidden", "--json"}).out);
    bool found = false;
    for (const auto& e : withHidden) found = found || (e["key"] == key && e["hidden"] == true);
    EXPECT_TRUE(found);
    ASSERT_EQ(run({"uninstall", "restore", key}).exitCode, 0);
    // Restoring the only hidden key leaves nothing to record, so the hidden list file is removed
    // altogether.
    EXPECT_FALSE(fs::exists(dir / ".local/share/Pelmora Tidyrex/Config/hidden.ini"));

    EXPECT_EQ(run({"uninstall", "hide", "no-such-key-anywhere"}).exitCode, 2);
    // Running an uninstaller without --yes is refused with exit 2, and the message mentions the
    // flag.
    CliResult refused = run({"uninstall", "run", key});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--yes"), std::string::npos);
}

// Without --updates no row is marked as an update. Filters that match nothing give an empty array
// rather than an error. The sort order itself is not checked here.
TEST_F(CliStartupTest, UninstallListFilters) {
    json all = json::parse(run({"uninstall", "list", "--json", "--sort", "version", "--descending"}).out);
    for (const auto& e : all) EXPECT_EQ(e["update"], false);
    json none = json::parse(run({"uninstall", "list", "--json", "--publisher", "No Such Publisher"}).out);
    EXPECT_TRUE(none.empty());
    json searched = json::parse(run({"uninstall", "list", "--updates", "--json", "--search", "zzzz-no-match"}).out);
    EXPECT_TRUE(searched.empty());
}

}  // namespace
}  // namespace tidyrex::test
