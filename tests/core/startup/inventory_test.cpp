/*
 * Tests how LoadStartupEntries builds the startup list from the registry Run locations, the user
 * and system autostart folders and the store of disabled entries, using the fixture's in-memory
 * registry and temporary folders. Rows come out grouped by source in a fixed order, and launchers
 * count only when they are regular files of bounded size. LinuxStartupConfig derives the folders
 * from the XDG environment variables. Each test writes its setup first and then reads the list
 * back through the fixture's load() and row() helpers or LoadStartupEntries itself.
 */
#include <sys/stat.h>

#include <filesystem>

#include "platform/system.h"
#include "startup_fixture.h"

namespace tidyrex::startup {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegValue;

// Base key path; kRun + "Once" below forms the RunOnce key, so this text must end with the key
// name and no separator.
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST_F(StartupTest, RegistryLocationsInTableOrder) {
    // Registry values are listed only for locations in cfg.runLocations; the Linux config leaves
    // that empty (see LinuxLocationsComeFromTheXdgVariables), so this fixture call supplies the
    // table.
    withRunLocations();
    // A value with the empty name is the key's default value and is expected to be left out of the
    // list.
    reg.writeValue(RegRoot::CurrentUser, kRun, "", RegValue::String("default is skipped"));
    reg.writeValue(RegRoot::LocalMachine, kRun, "Agent", RegValue::String("\"C:\\Program Files\\A\\a.exe\" /min -x"));
    reg.writeValue(RegRoot::CurrentUser, kRun, "Agent", RegValue::String("%ProgramFiles%\\a.exe"));
    // A DWORD is not a command and is left out too, so 3 of the 5 written values come back: user
    // Run Agent, user RunOnce Once, machine Run Agent.
    reg.writeValue(RegRoot::CurrentUser, kRun, "Number", RegValue::Dword(5));
    reg.writeValue(RegRoot::CurrentUser, kRun + "Once", "Once", RegValue::String("once.exe"));

    auto rows = load();
    // The order follows the location table, not the write order: user Run, then user RunOnce, then
    // machine Run, although the machine value was written first.
    ASSERT_EQ(rows.size(), 3u);
    // The same name in two locations gives two rows. File keeps the environment variable
    // unexpanded, and Location is the root name plus the last key segment, joined by a backslash,
    // two dots and a backslash.
    EXPECT_EQ(rows[0], (StartupEntry{"Agent", EntryStatus::Active, EntryType::Registry, "%ProgramFiles%\\a.exe",
                                     "HKEY_CURRENT_USER\\..\\Run", false, {}}));
    EXPECT_EQ(rows[1].Location, "HKEY_CURRENT_USER\\..\\RunOnce");
    EXPECT_EQ(rows[2].Name, "Agent");
    EXPECT_EQ(rows[2].File, "\"C:\\Program Files\\A\\a.exe\" /min -x");  // quotes and arguments kept
    EXPECT_EQ(rows[2].Location, "HKEY_LOCAL_MACHINE\\..\\Run");
}

TEST_F(StartupTest, LocationOfIsExact) {
    withRunLocations();
    // LocationOf matches the display text exactly, so the lower-case spelling below fails, and a
    // folder location such as userLoc() is not a registry location at all.
    ASSERT_TRUE(LocationOf(cfg, "HKEY_LOCAL_MACHINE\\..\\RunServicesOnce"));
    EXPECT_EQ(LocationOf(cfg, "HKEY_LOCAL_MACHINE\\..\\RunServicesOnce")->keyPath,
              "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce");
    EXPECT_FALSE(LocationOf(cfg, "hkey_current_user\\..\\run"));
    EXPECT_FALSE(LocationOf(cfg, userLoc()));
}

TEST_F(StartupTest, LauncherFolders) {
    // Only names ending in .desktop count, compared without case: A.DESKTOP is listed and
    // desktop.ini is not.
    test::WriteFile(cfg.userFolder / "b.desktop", launcher("/usr/bin/b"));
    // File holds only the program of Exec, so "a-prog --x" comes back as a-prog.
    test::WriteFile(cfg.userFolder / "A.DESKTOP", launcher("a-prog --x"));
    test::WriteFile(cfg.userFolder / "desktop.ini", "not a launcher");
    // Sub-folders of the user folder are walked; the quoted program loses its quotes but keeps its
    // inner space.
    test::WriteFile(cfg.userFolder / "sub/inner.desktop", launcher("\"/opt/with space/inner\""));
    test::WriteFile(commonFolder() / "common.desktop", launcher("/usr/bin/common"));
    // The system folder's sub-folders are not walked: deep.desktop is absent from the expected
    // rows.
    test::WriteFile(commonFolder() / "sub/deep.desktop", launcher("/usr/bin/deep"));
    // Text with no launcher group still yields a row, with an empty File.
    test::WriteFile(commonFolder() / "broken.desktop", "\xff\xfe garbage without a group");
    fs::create_directories(dir / "elsewhere");
    // A directory with a launcher name is not a launcher, so loop.desktop must not appear.
    fs::create_directory_symlink(dir / "elsewhere", cfg.userFolder / "loop.desktop");
    fs::create_directory_symlink(cfg.userFolder, cfg.userFolder / "sub/back");  // a cycle, never followed

    auto rows = load();
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& r : rows) got.emplace_back(r.Name, r.File);
    // User-folder rows, sub-folders included, are sorted by name without case (A.DESKTOP,
    // b.desktop, inner.desktop); the system folder's rows follow, sorted the same way (broken
    // before common).
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"A.DESKTOP", "a-prog"},
                                                                      {"b.desktop", "/usr/bin/b"},
                                                                      {"inner.desktop", "/opt/with space/inner"},
                                                                      {"broken.desktop", ""},
                                                                      {"common.desktop", "/usr/bin/common"}}));
    // A row from a sub-folder reports that sub-folder as its Location, not the user folder.
    EXPECT_EQ(rows[2].Location, FolderDisplay(cfg.userFolder / "sub"));
    EXPECT_EQ(rows[4].Location, commonLoc());
    for (const auto& r : rows) {
        EXPECT_EQ(r.Type, EntryType::Link);
        // No session starts a launcher in a sub-folder of the user folder.
        EXPECT_EQ(r.Status, r.Name == "inner.desktop" ? EntryStatus::Disabled : EntryStatus::Active) << r.Name;
    }
    StartupEntry inner = rows[2];
    // A sub-folder launcher can be switched neither on nor off. Enable is refused with a message
    // naming the sub-folder, and Disable has nothing to do because the row is already Disabled.
    OpResult res = EnableEntry(cfg, inner);
    EXPECT_EQ(res.outcome, OpOutcome::Refused);
    EXPECT_NE(res.message.find("sub-folder"), std::string::npos) << res.message;
    EXPECT_EQ(DisableEntry(cfg, inner).outcome, OpOutcome::NotApplicable);
}

// Autostart folders as distributions lay them out, under a temporary root: the user
// folder hides every system folder, and for one file name the first system folder wins.
TEST(StartupConfigTest, EverySystemFolderOfXdgConfigDirsInItsOrder) {
    // Location is given relative to the temporary root so that FolderDisplay can rebuild the text
    // the list shows.
    struct Row {
        std::string name, location, file;
        EntryStatus status;
    };
    struct Case {
        std::string distro;
        std::string configDirs;  // with ROOT for the temporary root
        std::vector<std::pair<std::string, std::string>> files;  // path below ROOT, program
        std::vector<Row> rows;
    };
    // XDG_CONFIG_HOME is ROOT/home/.config in every case, so this is the user autostart folder.
    const std::string user = "home/.config/autostart";
    // Each case checks three rules. A user file hides the system file of the same name, and
    // sub-folder rows are Disabled. System folders are listed in XDG_CONFIG_DIRS order, the first
    // holding a name wins, and the relative entry is ignored.
    const Case cases[] = {
        {"Debian",
         "ROOT/etc/xdg",
         {{"etc/xdg/autostart/xdg-user-dirs.desktop", "/usr/bin/xdg-user-dirs-update"},
          {"etc/xdg/autostart/orca-autostart.desktop", "/usr/bin/orca"},
          {user + "/orca-autostart.desktop", "/usr/local/bin/my-orca"},
          {user + "/old/kept.desktop", "/usr/bin/kept"}},
         {{"kept.desktop", user + "/old", "/usr/bin/kept", EntryStatus::Disabled},
          {"orca-autostart.desktop", user, "/usr/local/bin/my-orca", EntryStatus::Active},
          {"xdg-user-dirs.desktop", "etc/xdg/autostart", "/usr/bin/xdg-user-dirs-update", EntryStatus::Active}}},
        {"Ubuntu",
         "ROOT/etc/xdg/xdg-ubuntu:ROOT/etc/xdg",
         {{"etc/xdg/autostart/gnome-keyring-ssh.desktop", "/usr/bin/gnome-keyring-daemon"},
          {"etc/xdg/autostart/snap-userd-autostart.desktop", "/usr/bin/snap"},
          {"etc/xdg/xdg-ubuntu/autostart/snap-userd-autostart.desktop", "/usr/bin/snap-ubuntu"},
          {"etc/xdg/xdg-ubuntu/autostart/ubuntu-only.desktop", "/usr/bin/ubuntu-only"}},
         {{"snap-userd-autostart.desktop", "etc/xdg/xdg-ubuntu/autostart", "/usr/bin/snap-ubuntu",
           EntryStatus::Active},
          {"ubuntu-only.desktop", "etc/xdg/xdg-ubuntu/autostart", "/usr/bin/ubuntu-only", EntryStatus::Active},
          {"gnome-keyring-ssh.desktop", "etc/xdg/autostart", "/usr/bin/gnome-keyring-daemon",
           EntryStatus::Active}}},
        {"Fedora KDE",
         "ROOT/etc/xdg:ROOT/usr/share/kde-settings/kde-profile/default/xdg:relative/ignored",
         {{"etc/xdg/autostart/org.kde.discover.notifier.desktop", "/usr/libexec/DiscoverNotifier"},
          {"usr/share/kde-settings/kde-profile/default/xdg/autostart/org.kde.discover.notifier.desktop",
           "/usr/bin/hidden-by-etc"},
          {"usr/share/kde-settings/kde-profile/default/xdg/autostart/kde-profile.desktop", "/usr/bin/profile"}},
         {{"org.kde.discover.notifier.desktop", "etc/xdg/autostart", "/usr/libexec/DiscoverNotifier",
           EntryStatus::Active},
          {"kde-profile.desktop", "usr/share/kde-settings/kde-profile/default/xdg/autostart", "/usr/bin/profile",
           EntryStatus::Active}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distro);
        test::TempDir root;
        std::string dirs = c.configDirs;
        // Each pass replaces the first remaining ROOT marker with the temporary root, so a list of
        // two folders gets both replaced.
        for (auto pos = dirs.find("ROOT"); pos != std::string::npos; pos = dirs.find("ROOT"))
            dirs.replace(pos, 4, root.path().string());
        // The variables are set for this iteration only; MakeSystemEnvironment below reads them,
        // so it has to come after these lines.
        test::ScopedEnv home("HOME", (root / "home").string());
        test::ScopedEnv config("XDG_CONFIG_HOME", (root / "home/.config").string());
        test::ScopedEnv configDirs("XDG_CONFIG_DIRS", dirs);
        for (const auto& [path, program] : c.files)
            test::WriteFile(root / path, "[Desktop Entry]\nType=Application\nExec=" + program + "\n");
        auto env = platform::MakeSystemEnvironment();
        platform::MemoryRegistry reg;
        StartupConfig cfg = LinuxStartupConfig(*env, reg, root / "data");
        std::vector<std::string> got, want;
        for (const auto& r : LoadStartupEntries(cfg))
            got.push_back(r.Name + " | " + r.Location + " | " + r.File + " | " + StatusText(cfg, r.Status));
        for (const auto& r : c.rows)
            want.push_back(r.name + " | " + FolderDisplay(root / r.location) + " | " + r.file + " | " +
                           StatusText(cfg, r.status));
        EXPECT_EQ(got, want);
    }
}

// Only regular files are read, opened without waiting, and only up to a sane size.
TEST_F(StartupTest, FifosAndHugeFilesDoNotStopTheList) {
    test::WriteFile(cfg.userFolder / "a.desktop", launcher("/usr/bin/a"));
    // Named pipes with launcher names must be skipped without stopping the list; neither pipe
    // appears in the expected rows.
    ASSERT_EQ(::mkfifo((cfg.userFolder / "pipe.desktop").c_str(), 0600), 0);
    fs::create_directories(commonFolder());
    ASSERT_EQ(::mkfifo((commonFolder() / "pipe2.desktop").c_str(), 0600), 0);
    // A symlink to the pipe is skipped as well, so the regular-file test looks at what the link
    // points to.
    fs::create_symlink(cfg.userFolder / "pipe.desktop", cfg.userFolder / "link-to-pipe.desktop");
    // Padding of kLauncherMaxBytes on top of the launcher text puts the file past the limit
    // whichever comparison the limit uses.
    std::string huge = launcher("/usr/bin/huge") + "X-Pad=" + std::string(kLauncherMaxBytes, 'x') + "\n";
    test::WriteFile(cfg.userFolder / "huge.desktop", huge);

    std::vector<std::string> notes;
    // Notes collect messages about content that was left unread. Only the oversized file adds one;
    // the pipes add none.
    auto rows = LoadStartupEntries(cfg, &notes);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& r : rows) got.emplace_back(r.Name, r.File);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"a.desktop", "/usr/bin/a"},
                                                                      {"huge.desktop", ""}}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find((cfg.userFolder / "huge.desktop").string()), std::string::npos) << notes[0];

    bool tooLarge = false;
    // ReadLauncherFile returns nothing for both the pipe and the huge file; tooLarge tells the two
    // apart and is false again after a normal read.
    EXPECT_FALSE(ReadLauncherFile(cfg.userFolder / "pipe.desktop", &tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_FALSE(ReadLauncherFile(cfg.userFolder / "huge.desktop", &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(ReadLauncherFile(cfg.userFolder / "a.desktop", &tooLarge), launcher("/usr/bin/a"));
    EXPECT_FALSE(tooLarge);
    // ShortcutTarget of a pipe in the system folder is empty, the same as for unreadable content.
    EXPECT_EQ(ShortcutTarget(cfg, commonFolder() / "pipe2.desktop"), "");

    // The huge one is still an entry of its own: it can be disabled and enabled unchanged.
    StartupEntry h = row("huge.desktop");
    ASSERT_TRUE(DisableEntry(cfg, h).ok());
    ASSERT_TRUE(EnableEntry(cfg, h).ok());
    // The whole file is compared, padding included, after the round trip through the store.
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "huge.desktop"), huge);
}

TEST_F(StartupTest, ProgramsAreShownWithTheirPath) {
    test::WriteFile(dir / "bin/tool", "#!/bin/sh\n");
    // searchPath is tried left to right, and its first folder does not exist.
    cfg.searchPath = (dir / "nothing").string() + ":" + (dir / "bin").string();
    test::WriteFile(cfg.userFolder / "t.desktop", launcher("tool --now"));
    test::WriteFile(cfg.userFolder / "u.desktop", launcher("unknown-tool"));
    // A bare program name found on the search path is shown with its full path and without
    // arguments; a name not found stays as typed.
    EXPECT_EQ(row("t.desktop").File, (dir / "bin/tool").string());
    EXPECT_EQ(row("u.desktop").File, "unknown-tool");
}

TEST_F(StartupTest, UserLauncherShadowsTheCommonOneAndSwitchedOffShowsDisabled) {
    // A user launcher with the same file name hides the system one: only two rows, and
    // same.desktop shows the user's program at the user location.
    test::WriteFile(commonFolder() / "same.desktop", launcher("/usr/bin/system"));
    test::WriteFile(cfg.userFolder / "same.desktop", launcher("/usr/bin/mine"));
    // With Hidden=true the launcher is switched off in its own file. It is listed Disabled with
    // switchedOffInPlace set, rather than as a store record.
    test::WriteFile(cfg.userFolder / "off.desktop", launcher("/usr/bin/off") + "Hidden=true\n");
    auto rows = load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, "off.desktop");
    EXPECT_EQ(rows[0].Status, EntryStatus::Disabled);
    EXPECT_TRUE(rows[0].switchedOffInPlace);
    EXPECT_EQ(rows[1].File, "/usr/bin/mine");
    EXPECT_EQ(rows[1].Location, userLoc());
}

TEST_F(StartupTest, DisabledStoreRows) {
    // Each subkey of the store key is one disabled entry. Its key name is the row's Name, and its
    // values Path, Key, RootKey and Type describe where the entry came from.
    std::string store = DisabledStoreKey();
    reg.writeValue(RegRoot::CurrentUser, store + "\\Svc", "Path", RegValue::String("svc.exe -k"));
    reg.writeValue(RegRoot::CurrentUser, store + "\\Svc", "Key",
                   RegValue::String("Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce"));
    reg.writeValue(RegRoot::CurrentUser, store + "\\Svc", "RootKey", RegValue::String("HKEY_LOCAL_MACHINE"));
    reg.writeValue(RegRoot::CurrentUser, store + "\\Svc", "Type", RegValue::String("Reg"));
    // A record with no Type is still listed, and with no launcher of that name in storeFolder its
    // File is empty.
    reg.writeValue(RegRoot::CurrentUser, store + "\\gone.desktop", "RootKey", RegValue::String("/somewhere/"));
    reg.createKey(RegRoot::CurrentUser, store + "\\bare");  // no values at all
    // For a File record, the saved launcher is read from storeFolder under the record's name to
    // fill in File.
    test::WriteFile(cfg.storeFolder / "kept.desktop", launcher("/usr/bin/kept"));
    reg.writeValue(RegRoot::CurrentUser, store + "\\kept.desktop", "Type", RegValue::String("File"));
    reg.writeValue(RegRoot::CurrentUser, store + "\\kept.desktop", "RootKey", RegValue::String(userLoc()));

    auto rows = load();
    // Store rows are sorted by name without case: bare, gone.desktop, kept.desktop, Svc.
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& r : rows) EXPECT_EQ(r.Status, EntryStatus::Disabled);
    // A key with no values is still a row: Type falls back to Link, and File and Location are
    // empty.
    EXPECT_EQ(rows[0], (StartupEntry{"bare", EntryStatus::Disabled, EntryType::Link, "", "", false, {}}));
    EXPECT_EQ(rows[1].Name, "gone.desktop");
    EXPECT_EQ(rows[1].File, "");  // its launcher is missing from the store folder
    EXPECT_EQ(rows[2].File, "/usr/bin/kept");
    EXPECT_EQ(rows[2].Location, userLoc());
    // A Reg record's Location is rebuilt from RootKey and the last segment of Key, the same text
    // as while the value was active.
    EXPECT_EQ(rows[3], (StartupEntry{"Svc", EntryStatus::Disabled, EntryType::Registry, "svc.exe -k",
                                     "HKEY_LOCAL_MACHINE\\..\\RunServicesOnce", false, {}}));
}

TEST_F(StartupTest, MissingAndUnreadablePlacesAddNothing) {
    withRunLocations();
    EXPECT_TRUE(load().empty());  // no folders, no store key
    // A file standing where the user folder belongs is neither listed nor overwritten by
    // CreateLauncher.
    test::WriteFile(cfg.userFolder, "X-GNOME-Autostart-enabled=false\n");  // a file where the folder belongs
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(CreateLauncher(cfg, cfg.userFolder, "x", "x").outcome, OpOutcome::Refused);
    EXPECT_EQ(test::ReadFile(cfg.userFolder), "X-GNOME-Autostart-enabled=false\n");
    fs::remove(cfg.userFolder);
    // Permission bits do not stop root, so the locked-folder check runs only for other users.
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every folder";
    test::WriteFile(cfg.userFolder / "locked/x.desktop", launcher("x"));
    test::WriteFile(cfg.userFolder / "y.desktop", launcher("y"));
    // An unreadable sub-folder is skipped without losing its siblings: y.desktop is still listed.
    fs::permissions(cfg.userFolder / "locked", fs::perms::none);
    auto rows = load();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "y.desktop");
}

TEST(StartupConfigTest, LinuxLocationsComeFromTheXdgVariables) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().string());
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    // Relative and empty entries are dropped, and the same folder given twice, with and without a
    // trailing slash, is kept once, in first-seen order.
    test::ScopedEnv dirs("XDG_CONFIG_DIRS",
                         "relative/ignored::" + (dir / "sys").string() + ":/etc/xdg:" + (dir / "sys/").string());
    auto env = platform::MakeSystemEnvironment();
    platform::MemoryRegistry reg;
    StartupConfig c = LinuxStartupConfig(*env, reg, dir / "data");
    // The user folder is XDG_CONFIG_HOME plus autostart; HOME plays no part while that variable is
    // set.
    EXPECT_EQ(c.userFolder, dir / "cfg/autostart");
    EXPECT_EQ(c.commonFolders, (std::vector<fs::path>{dir / "sys/autostart", "/etc/xdg/autostart"}));
    // The store folder is Disabled_Startup under the data folder passed in.
    EXPECT_EQ(c.storeFolder, dir / "data/Disabled_Startup");
    EXPECT_TRUE(c.runLocations.empty());

    // With XDG_CONFIG_DIRS unset, the system list falls back to /etc/xdg/autostart alone.
    test::ScopedEnv none("XDG_CONFIG_DIRS", std::nullopt);
    EXPECT_EQ(LinuxStartupConfig(*env, reg, dir / "data").commonFolders,
              std::vector<fs::path>{fs::path("/etc/xdg/autostart")});
}

TEST(StartupConfigTest, TextsComeFromTheLanguage) {
    // A default StartupConfig has no text function, so StatusText and TypeText give built-in
    // English. Once one is set, they ask it for section StartupManager and a key per value, and
    // use its result as is.
    StartupConfig c;
    EXPECT_EQ(StatusText(c, EntryStatus::Active), "Active");
    EXPECT_EQ(TypeText(c, EntryType::Link), "Link");
    c.text = [](std::string_view section, std::string_view key, std::string_view) {
        return std::string(section) + "/" + std::string(key);
    };
    EXPECT_EQ(StatusText(c, EntryStatus::Disabled), "StartupManager/RecStatusDisabled");
    EXPECT_EQ(TypeText(c, EntryType::Registry), "StartupManager/RecTypeRegistry");
}

}  // namespace
}  // namespace tidyrex::startup
