// The Startup screen's logic on real launcher folders: sorting, cell texts, which
// commands each kind of row allows, the places of Move to... and the dialog, and the
// operations followed by a fresh read.

#include <filesystem>

#include "core/startup/new_entry_form.h"
#include "core/startup/startup_screen.h"
#include "startup_fixture.h"

namespace tidyrex::startup {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegValue;

// The per-user Run key path. Tests also use it under LocalMachine, and adding "Services" gives the
// RunServices key that withRunLocations leaves missing.
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class StartupScreenTest : public StartupTest {
protected:
    // The screen is reloaded before it is returned, so its rows exist before a test looks at them.
    StartupScreen screen() {
        StartupScreen s(cfg);
        s.Reload();
        return s;
    }
    std::vector<std::string> names(const StartupScreen& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.RowCount(); ++i) out.push_back(s.Row(i).Name);
        return out;
    }
    // On a miss it fails the test but returns row 0, so the remaining checks still run, against
    // the wrong row.
    std::size_t at(const StartupScreen& s, const std::string& name) {
        for (std::size_t i = 0; i < s.RowCount(); ++i)
            if (s.Row(i).Name == name) return i;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // A launcher with the keys that must survive every change.
    std::string richLauncher(const std::string& name, const std::string& exec) {
        return "# written by hand\n[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=" + name +
               " (deutsch)\nExec=" + exec + "\nIcon=utilities-terminal\nX-Vendor-Key=kept\n";
    }
};

TEST(StartupScreenLogic, CompareListTextFoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},      {"abc", "abd", -1},     {"Zeta", "alpha", 1}, {"a", "ab", -1},
        {"_x", "Ax", 1},        // '_' sorts by its code, after the upper-case letters
        {"1", "a", -1},         {"\xC3\xA9", "\xC3\x89", 1},  // é and É differ: only A-Z fold
        {"", "", 0},
    };
    // Only the sign is compared. For "Zeta" vs "alpha", Z folds to z, which follows a, so the
    // expected sign is 1.
    for (const auto& c : cases) {
        int r = CompareListText(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(StartupScreenTest, HeaderClicksSortAscendingThenReverseAndAnotherColumnStartsAscending) {
    test::WriteFile(cfg.userFolder / "beta.desktop", launcher("/bin/b"));
    test::WriteFile(cfg.userFolder / "Alpha.desktop", launcher("/bin/a"));
    test::WriteFile(commonFolder() / "gamma.desktop", launcher("/bin/g"));
    StartupScreen s = screen();
    EXPECT_EQ(names(s), (std::vector<std::string>{"Alpha.desktop", "beta.desktop", "gamma.desktop"}));
    // The return value tells whether the column now sorts descending. The rows already load in
    // ascending name order, so the first click keeps them and returns false.
    EXPECT_FALSE(s.HeaderClick(0));
    EXPECT_EQ(names(s), (std::vector<std::string>{"Alpha.desktop", "beta.desktop", "gamma.desktop"}));
    EXPECT_TRUE(s.HeaderClick(0));
    EXPECT_EQ(names(s), (std::vector<std::string>{"gamma.desktop", "beta.desktop", "Alpha.desktop"}));
    EXPECT_FALSE(s.HeaderClick(4));  // location: ascending, equal locations keep load order
    EXPECT_EQ(s.sortColumn(), 4);
    std::vector<std::string> byLocation = names(s);
    // Which folder's rows come first depends on how the two folders' display texts compare, so the
    // expected front row is worked out the same way.
    bool userFirst = CompareListText(userLoc(), commonLoc()) < 0;
    EXPECT_EQ(byLocation.front(), userFirst ? "Alpha.desktop" : "gamma.desktop");
    // A reload keeps the order the user chose.
    test::WriteFile(cfg.userFolder / "aa.desktop", launcher("/bin/aa"));
    // Back to the name column ascending, so the new aa.desktop must come first after Reload; the
    // chosen sort survives a fresh read.
    s.HeaderClick(0);
    s.Reload();
    EXPECT_EQ(names(s).front(), "aa.desktop");
    // After ForgetSort, a reload reports no sort column.
    s.ForgetSort();
    s.Reload();
    EXPECT_FALSE(s.sortColumn());
}

TEST_F(StartupScreenTest, CellsIconsNotesAndCount) {
    test::WriteFile(cfg.userFolder / "term.desktop", richLauncher("Term", "/bin/sh -c true"));
    test::WriteFile(commonFolder() / "sys.desktop", launcher("/bin/true"));
    StartupScreen s = screen();
    EXPECT_EQ(s.ItemCountText(), "Items: 2");
    std::size_t term = at(s, "term.desktop");
    EXPECT_EQ(s.CellText(term, 1), "Active");
    EXPECT_EQ(s.CellText(term, 2), "Link");
    // Column 3 shows only the program; the arguments of "/bin/sh -c true" are dropped.
    EXPECT_EQ(s.CellText(term, 3), "/bin/sh");
    EXPECT_EQ(s.CellText(term, 4), userLoc());
    EXPECT_EQ(s.Row(term).Icon, "utilities-terminal");
    EXPECT_TRUE(s.Starts(term));
    std::size_t sys = at(s, "sys.desktop");
    EXPECT_EQ(s.Row(sys).Icon, "");
    // A system row's note says a change to it applies to this user only.
    EXPECT_NE(s.RowNote(sys).find("for this user only"), std::string::npos);

    // Disabling a system launcher writes a user copy that overrides it. The row then names that
    // copy, and its location is marked as overridden.
    ASSERT_TRUE(s.Disable(sys).ok());
    // Indices are looked up again after each operation, because the list is read again and rows
    // can change position.
    sys = at(s, "sys.desktop");
    EXPECT_FALSE(s.Starts(sys));
    EXPECT_EQ(s.OverrideCopy(sys), (cfg.userFolder / "sys.desktop").string());
    EXPECT_EQ(s.CellText(sys, 4), commonLoc() + " (overridden for this user)");
    EXPECT_NE(s.RowNote(sys).find("Hidden=true"), std::string::npos);
    ASSERT_TRUE(s.Disable(at(s, "term.desktop")).ok());
    term = at(s, "term.desktop");
    // A user launcher is moved into the Disabled_Startup store, so it has no override copy, and
    // its icon comes from the stored file.
    EXPECT_EQ(s.Row(term).Icon, "utilities-terminal");  // read from the stored launcher
    EXPECT_EQ(s.OverrideCopy(term), "");
    EXPECT_NE(s.RowNote(term).find("Disabled_Startup"), std::string::npos);
}

// Which commands each kind of row gets.
TEST_F(StartupScreenTest, CommandsOfEachKindOfRow) {
    test::WriteFile(cfg.userFolder / "user.desktop", launcher("/bin/u"));
    test::WriteFile(cfg.userFolder / "stored.desktop", launcher("/bin/s"));
    test::WriteFile(cfg.userFolder / "sub/nested.desktop", launcher("/bin/n"));
    test::WriteFile(cfg.userFolder / "off.desktop", launcher("/bin/o") + "Hidden=true\n");
    test::WriteFile(commonFolder() / "sys.desktop", launcher("/bin/y"));
    test::WriteFile(commonFolder() / "kept.desktop", launcher("/bin/k"));
    {
        StartupScreen s = screen();
        ASSERT_TRUE(s.Disable(at(s, "stored.desktop")).ok());
        ASSERT_TRUE(s.Disable(at(s, "kept.desktop")).ok());
    }
    StartupScreen s = screen();
    // With no selection every command is off, and the optional drop-down state is empty.
    StartupCommands none = s.Commands(std::nullopt);
    EXPECT_FALSE(none.enDisButton);
    EXPECT_FALSE(none.deleteButton);
    EXPECT_FALSE(none.dropEnable);
    EXPECT_FALSE(none.moveEnabled);
    EXPECT_FALSE(none.deleteVisible || none.enableVisible || none.disableVisible);

    // Per row: whether it is deletable (only rows kept in the user folder or the store), whether
    // it is movable (only the active user launcher), which of Enable and Disable shows, and the
    // current place. The place is -1 for a launcher in a subfolder, which matches no place.
    struct Case {
        const char* name;
        bool deletable, movable, enableVisible, disableVisible;
        int currentPlace;
    } cases[] = {
        {"user.desktop", true, true, false, true, 0},
        {"stored.desktop", true, false, true, false, 0},
        {"nested.desktop", true, false, true, false, -1},
        {"off.desktop", true, false, true, false, 0},
        {"sys.desktop", false, false, false, true, 2},
        {"kept.desktop", false, false, true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartupCommands k = s.Commands(at(s, c.name));
        EXPECT_TRUE(k.enDisButton);
        EXPECT_EQ(k.deleteButton, c.deletable);
        EXPECT_TRUE(k.deleteVisible);
        EXPECT_TRUE(k.moveEnabled);
        EXPECT_EQ(k.moveVisible, c.movable);
        EXPECT_EQ(k.enableVisible, c.enableVisible);
        EXPECT_EQ(k.disableVisible, c.disableVisible);
        // The drop-down entries follow which menu items are visible.
        EXPECT_EQ(*k.dropEnable, c.enableVisible);
        EXPECT_EQ(*k.dropDisable, c.disableVisible);
        EXPECT_EQ(k.currentPlace, c.currentPlace);
        // Launcher rows move between the two folder places only.
        EXPECT_EQ(k.placeEnabled, (std::array<bool, kPlaceCount>{true, false, true, false, false, false}));
    }
}

// With desktopRules off, the screen follows the registry rules and offers all six Run locations as
// places.
TEST_F(StartupScreenTest, RegistryRowsKeepTheRulesOfTheSixLocations) {
    withRunLocations();
    cfg.desktopRules = false;
    reg.writeValue(RegRoot::CurrentUser, kRun, "Agent", RegValue::String("a.exe"));
    test::WriteFile(cfg.userFolder / "Tool.lnk", "not read here");
    // The .lnk suffix makes Tool.lnk a shortcut row; the test never checks the file's text.
    cfg.launcherSuffix = ".lnk";
    StartupScreen s = screen();
    auto places = s.places();
    for (std::size_t i = 0; i < kPlaceCount; ++i) {
        EXPECT_TRUE(places[i].offered);
        EXPECT_EQ(places[i].caption, RunLocations()[i].displayName);
    }
    // Menu and radio names are fixed identifiers for each place.
    EXPECT_STREQ(places[3].menuName, "HKEYLOCALMACHINERunOnce1");
    EXPECT_STREQ(places[5].radioName, "rbAllRunServiceOnce");
    StartupCommands agent = s.Commands(at(s, "Agent"));
    EXPECT_TRUE(agent.moveVisible);
    EXPECT_EQ(agent.currentPlace, 0);
    EXPECT_EQ(agent.placeEnabled, (std::array<bool, kPlaceCount>{true, true, true, true, true, true}));
    StartupCommands link = s.Commands(at(s, "Tool.lnk"));
    EXPECT_FALSE(link.moveVisible);  // shortcut folders are no registry places
    EXPECT_EQ(link.placeEnabled, (std::array<bool, kPlaceCount>{}));

    StartupEntry moved;
    // Place 2 is the machine-wide Run key. The move writes the value there and removes it from the
    // user's Run key.
    ASSERT_TRUE(s.MoveTo(at(s, "Agent"), 2, &moved).ok());
    EXPECT_EQ(moved.Location, "HKEY_LOCAL_MACHINE\\..\\Run");
    EXPECT_EQ(s.Row(at(s, "Agent")).Location, "HKEY_LOCAL_MACHINE\\..\\Run");
    EXPECT_FALSE(reg.readValue(RegRoot::CurrentUser, kRun, "Agent"));
    // RunServices does not exist here: refused, and the value stays.
    OpResult r = s.MoveTo(at(s, "Agent"), 4);
    // The refused move leaves the row at its machine-wide location.
    EXPECT_EQ(r.outcome, OpOutcome::Refused);
    EXPECT_EQ(s.Row(at(s, "Agent")).Location, "HKEY_LOCAL_MACHINE\\..\\Run");
}

// For launchers, only place 0 (the user folder) and place 2 (a system folder) are offered. A
// system folder that does not exist is skipped in favour of the next one that does.
TEST_F(StartupScreenTest, LinuxPlacesAreTheUserFolderAndTheFirstSystemFolderThatExists) {
    cfg.commonFolders = {dir / "missing/autostart", dir / "xdg/autostart"};
    fs::create_directories(dir / "xdg/autostart");
    auto places = EntryPlaces(cfg);
    EXPECT_TRUE(places[0].offered);
    EXPECT_EQ(places[0].folder, cfg.userFolder);
    EXPECT_EQ(places[0].caption, userLoc());
    EXPECT_TRUE(places[2].offered);
    EXPECT_EQ(places[2].folder, dir / "xdg/autostart");
    for (std::size_t i : {1, 3, 4, 5}) EXPECT_FALSE(places[i].offered) << i;
    // The first offered place is the user folder, index 0.
    EXPECT_EQ(FirstOfferedPlace(places), 0u);
}

TEST_F(StartupScreenTest, TheCheckBoxDisablesAndEnablesAndTheListIsReadAgain) {
    std::string bytes = richLauncher("Term", "/bin/sh");
    test::WriteFile(cfg.userFolder / "term.desktop", bytes);
    test::WriteFile(commonFolder() / "sys.desktop", richLauncher("Sys", "/bin/true"));
    StartupScreen s = screen();
    StartupEntry row;
    // Disabling a user launcher moves it out of the user folder, and enabling it later writes back
    // the exact same bytes.
    ASSERT_TRUE(s.SetStarts(at(s, "term.desktop"), false, &row).ok());
    EXPECT_EQ(row.Status, EntryStatus::Disabled);
    EXPECT_FALSE(fs::exists(cfg.userFolder / "term.desktop"));
    EXPECT_FALSE(sessionStarts("term.desktop"));
    EXPECT_FALSE(s.Starts(at(s, "term.desktop")));
    ASSERT_TRUE(s.SetStarts(at(s, "term.desktop"), false).ok());  // already off: nothing
    ASSERT_TRUE(s.SetStarts(at(s, "term.desktop"), true).ok());
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "term.desktop"), bytes);
    EXPECT_TRUE(sessionStarts("term.desktop"));

    // Turning off a system launcher leaves the system file alone. It writes a user copy that keeps
    // every original line and adds Hidden=true.
    ASSERT_TRUE(s.SetStarts(at(s, "sys.desktop"), false).ok());
    EXPECT_FALSE(sessionStarts("sys.desktop"));
    std::string copy = test::ReadFile(cfg.userFolder / "sys.desktop");
    for (const char* kept : {"# written by hand", "Name[de]=Sys (deutsch)", "X-Vendor-Key=kept", "Hidden=true"})
        EXPECT_NE(copy.find(kept), std::string::npos) << kept;
    EXPECT_VALID_DESKTOP_FILE(cfg.userFolder / "sys.desktop", dir.path());
    EXPECT_EQ(s.RowCount(), 2u);  // the copy is not listed as an entry of its own
    ASSERT_TRUE(s.SetStarts(at(s, "sys.desktop"), true).ok());
    // Enabling removes the override copy, so the system file decides again.
    EXPECT_FALSE(fs::exists(cfg.userFolder / "sys.desktop"));
    EXPECT_TRUE(sessionStarts("sys.desktop"));
}

TEST_F(StartupScreenTest, MoveALauncherBetweenTheUserAndTheSystemFolder) {
    std::string bytes = richLauncher("Mover", "/bin/sh");
    test::WriteFile(cfg.userFolder / "mover.desktop", bytes);
    // Owner-only permissions: the move must widen them so other users' sessions can read the
    // system copy.
    fs::permissions(cfg.userFolder / "mover.desktop", fs::perms::owner_read | fs::perms::owner_write);
    test::WriteFile(cfg.userFolder / "taken.desktop", launcher("/bin/t1"));
    test::WriteFile(commonFolder() / "taken.desktop", launcher("/bin/t2"));
    StartupScreen s = screen();

    ASSERT_TRUE(s.MoveTo(at(s, "mover.desktop"), 0).ok());  // its own place: nothing changes
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "mover.desktop"), bytes);

    StartupEntry row;
    OpResult r = s.MoveTo(at(s, "mover.desktop"), 2, &row);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(row.Location, commonLoc());
    EXPECT_FALSE(fs::exists(cfg.userFolder / "mover.desktop"));
    EXPECT_EQ(test::ReadFile(commonFolder() / "mover.desktop"), bytes);
    auto perms = fs::status(commonFolder() / "mover.desktop").permissions();
    EXPECT_NE(perms & fs::perms::others_read, fs::perms::none);  // every user's session reads it
    EXPECT_TRUE(sessionStarts("mover.desktop"));
    EXPECT_EQ(s.Row(at(s, "mover.desktop")).Location, commonLoc());
    // Now a system launcher: it stays there.
    EXPECT_FALSE(s.Commands(at(s, "mover.desktop")).moveVisible);
    // A system launcher cannot be moved back to the user folder; the refusal leaves the file where
    // it is.
    EXPECT_EQ(s.MoveTo(at(s, "mover.desktop"), 0).outcome, OpOutcome::Refused);
    EXPECT_TRUE(fs::exists(commonFolder() / "mover.desktop"));

    // The user's taken.desktop hides the system one: moving it away would start that one.
    r = s.MoveTo(at(s, "taken.desktop"), 2);
    EXPECT_EQ(r.outcome, OpOutcome::Refused);
    // The refusal message names the launcher whose user copy would be lost.
    EXPECT_NE(r.message.find("taken.desktop"), std::string::npos);
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "taken.desktop"), launcher("/bin/t1"));
    EXPECT_EQ(test::ReadFile(commonFolder() / "taken.desktop"), launcher("/bin/t2"));
}

TEST_F(StartupScreenTest, MoveIntoAMissingSystemFolderIsRefused) {
    test::WriteFile(cfg.userFolder / "m.desktop", launcher("/bin/m"));
    StartupScreen s = screen();
    // Nothing is written under the system folder here, so it does not exist. The move is refused
    // with a message naming it, and the file stays.
    OpResult r = s.MoveTo(at(s, "m.desktop"), 2);
    EXPECT_EQ(r.outcome, OpOutcome::Refused);
    EXPECT_NE(r.message.find(commonLoc()), std::string::npos);
    EXPECT_TRUE(fs::exists(cfg.userFolder / "m.desktop"));
}

TEST_F(StartupScreenTest, DeleteUserLaunchersButNeverSystemOnes) {
    test::WriteFile(cfg.userFolder / "gone.desktop", launcher("/bin/g"));
    test::WriteFile(commonFolder() / "sys.desktop", launcher("/bin/s"));
    StartupScreen s = screen();
    // The question quotes the row's name.
    EXPECT_EQ(s.DeleteQuestionFor(at(s, "gone.desktop")).text, "Are you sure you want to remove \"gone.desktop\"?");
    ASSERT_TRUE(s.Delete(at(s, "gone.desktop")).ok());
    EXPECT_FALSE(fs::exists(cfg.userFolder / "gone.desktop"));
    EXPECT_EQ(names(s), std::vector<std::string>{"sys.desktop"});
    // A system launcher cannot be deleted; the refusal leaves its file in place.
    EXPECT_EQ(s.Delete(at(s, "sys.desktop")).outcome, OpOutcome::Refused);
    EXPECT_TRUE(fs::exists(commonFolder() / "sys.desktop"));
}

// The dialog's fields: what Browse fills in and when OK may be pressed.
TEST(NewEntryFormTest, BrowseFillsTheNameUntilTheUserTypesOne) {
    // Each step applies one action, then checks the name, the path and whether OK is enabled.
    struct Step {
        enum Kind { Browse, TypeName, SetPath } kind;
        const char* text;
        const char* name;
        const char* path;
        bool ok;
    };
    struct Case {
        const char* title;
        bool quote;
        std::vector<Step> steps;
    } cases[] = {
        {"browse while the name is the initial one",
         false,
         {{Step::Browse, "C:\\Tools/app.exe", "app.exe", "C:\\Tools/app.exe", true}}},
        {"typed name stays",
         false,
         {{Step::TypeName, "Mine", "Mine", "", false}, {Step::Browse, "/opt/x/app", "Mine", "/opt/x/app", true}}},
        {"emptying the name disables OK; filling it enables it only with a path",
         true,
         {{Step::TypeName, "", "", "", false},
          {Step::TypeName, "a", "a", "", false},
          {Step::SetPath, "/bin/a --flag", "a", "/bin/a --flag", true},
          {Step::SetPath, "", "a", "", false}}},
        {"a cancelled file dialog changes nothing",
         true,
         {{Step::Browse, "", "NoName", "", false}}},
        {"paths with blanks are quoted for launchers",
         true,
         {{Step::Browse, "/opt/My App/run it", "run it", "'/opt/My App/run it'", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        NewEntryForm f;
        // Reset takes the initial name, the preselected place and whether chosen paths are quoted.
        // It starts with OK disabled and no name counted as typed.
        f.Reset("NoName", 0, c.quote);
        EXPECT_FALSE(f.OkEnabled());
        EXPECT_FALSE(f.typed());
        for (const auto& s : c.steps) {
            // Browse replaces the name with the part after the chosen path's last slash, but only
            // while the name is untouched. An empty choice, as from a cancelled dialog, changes
            // nothing.
            if (s.kind == Step::Browse) f.Browsed(s.text);
            if (s.kind == Step::TypeName) f.NameEdited(s.text);
            if (s.kind == Step::SetPath) f.SetPath(s.text);
            EXPECT_EQ(f.name(), s.name);
            EXPECT_EQ(f.path(), s.path);
            EXPECT_EQ(f.OkEnabled(), s.ok);
        }
        f.Reset("NoName", 2, c.quote);  // every show starts over
        EXPECT_EQ(f.name(), "NoName");
        EXPECT_EQ(f.path(), "");
        EXPECT_EQ(f.place(), 2u);
        EXPECT_FALSE(f.typed());
    }
}

TEST(NewEntryFormTest, AChosenFileIsOneArgumentOfTheCommand) {
    for (const char* path : {"/usr/bin/app", "/opt/My App/app", "/tmp/it's", "/tmp/back\\slash", "/tmp/q\"uote",
                             "/tmp/tab\there", "/tmp/$HOME;|&"}) {
        // Each awkward path must round-trip: CommandForFile quotes it, and SplitCommandLine gives
        // back exactly that one argument. The paths cover blanks, quotes, a backslash, a tab and
        // shell characters.
        std::string command = CommandForFile(path);
        auto args = SplitCommandLine(command);
        ASSERT_TRUE(args) << command;
        EXPECT_EQ(*args, std::vector<std::string>{path}) << command;
    }
    EXPECT_EQ(CommandForFile("/usr/bin/app"), "/usr/bin/app");  // nothing added where nothing is needed
}

TEST_F(StartupScreenTest, CreateThroughThePlacesWritesValidLaunchers) {
    auto places = EntryPlaces(cfg);
    // The launcher file is named after the entry name plus .desktop. Its Exec splits back into the
    // quoted program and its one argument.
    OpResult r = CreateEntry(cfg, places[0], "My Tool", "'/opt/My App/tool' --start");
    ASSERT_TRUE(r.ok()) << r.message;
    fs::path file = cfg.userFolder / "My Tool.desktop";
    EXPECT_VALID_DESKTOP_FILE(file, dir.path());
    auto entry = ParseDesktopEntry(test::ReadFile(file));
    EXPECT_EQ(SplitExec(*entry.get("Exec")), (std::vector<std::string>{"/opt/My App/tool", "--start"}));
    EXPECT_TRUE(sessionStarts("My Tool.desktop"));
    // The same name again, and a system folder that does not exist: refused, nothing written.
    EXPECT_EQ(CreateEntry(cfg, places[0], "My Tool", "/bin/x").outcome, OpOutcome::Refused);
    EXPECT_EQ(CreateEntry(cfg, places[2], "Other", "/bin/x").outcome, OpOutcome::Refused);
    EXPECT_FALSE(fs::exists(commonFolder() / "Other.desktop"));
    // Place 1 is not a launcher place, so creating there is not applicable rather than refused.
    EXPECT_EQ(CreateEntry(cfg, places[1], "Other", "/bin/x").outcome, OpOutcome::NotApplicable);
    fs::create_directories(commonFolder());
    // The places are worked out again now that the system folder exists.
    ASSERT_TRUE(CreateEntry(cfg, EntryPlaces(cfg)[2], "Other", "/bin/x").ok());
    EXPECT_VALID_DESKTOP_FILE(commonFolder() / "Other.desktop", dir.path());
}

TEST_F(StartupScreenTest, CreateARegistryValueAtASixLocationPlace) {
    withRunLocations();
    auto places = EntryPlaces(cfg);
    // Place 2 writes a machine-wide Run value named after the entry, with the command as its text.
    ASSERT_TRUE(CreateEntry(cfg, places[2], "app.exe", "C:\\Tools\\app.exe /min").ok());
    EXPECT_EQ(reg.readValue(RegRoot::LocalMachine, kRun, "app.exe")->text, "C:\\Tools\\app.exe /min");
    // RunServices is missing: the write fails and nothing is written.
    EXPECT_EQ(CreateEntry(cfg, places[4], "svc", "svc.exe").outcome, OpOutcome::Refused);
    // The RunServices key is still absent after the failed write.
    EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, kRun + "Services"));
}

}  // namespace
}  // namespace tidyrex::startup
