/*
 * Tests the changes a user can make to startup entries. DisableEntry and EnableEntry move an entry
 * between its place and the disabled store, MoveToLocation moves registry values between Run keys,
 * CreateRunValue and CreateLauncher add entries, and DeleteEntry removes them. Each call takes cfg
 * and a row read through the fixture, may update that row, and returns an OpResult with an outcome
 * such as Done, Refused or NotApplicable, plus a message. A parameterised suite checks that system
 * launchers are never changed, moved or removed, whatever is done to them or to a user launcher
 * hiding one.
 */
#include <filesystem>

#include "core/startup/desktop_entry.h"
#include "startup_fixture.h"

namespace tidyrex::startup {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegValue;

const std::string kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Turns an absent value into visible text, so a failed comparison prints <missing> instead of
// reading an empty optional.
std::string str(const std::optional<RegValue>& v) { return v ? v->text : "<missing>"; }

TEST_F(StartupTest, DisableAndEnableARegistryValue) {
    withRunLocations();
    reg.writeValue(RegRoot::LocalMachine, kRunOnce, "Foo", RegValue::String("\"C:\\foo.exe\" /q"));
    StartupEntry r = row("Foo");
    // Disabling writes a record named after the value under the store key: Path is the command,
    // Key the key path, RootKey the root name and Type Reg. The value itself leaves RunOnce.
    ASSERT_TRUE(DisableEntry(cfg, r).ok());
    EXPECT_EQ(r.Status, EntryStatus::Disabled);
    std::string rec = DisabledStoreKey() + "\\Foo";
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, rec, "Path")), "\"C:\\foo.exe\" /q");
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, rec, "Key")), kRunOnce);
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, rec, "RootKey")), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, rec, "Type")), "Reg");
    EXPECT_FALSE(reg.readValue(RegRoot::LocalMachine, kRunOnce, "Foo"));
    EXPECT_EQ(row("Foo").Location, "HKEY_LOCAL_MACHINE\\..\\RunOnce");  // same text as while active

    EXPECT_EQ(DisableEntry(cfg, r).outcome, OpOutcome::NotApplicable);  // already disabled: beep
    ASSERT_TRUE(EnableEntry(cfg, r).ok());
    EXPECT_EQ(r.Status, EntryStatus::Active);
    EXPECT_EQ(str(reg.readValue(RegRoot::LocalMachine, kRunOnce, "Foo")), "\"C:\\foo.exe\" /q");
    // Enabling writes the value back and removes the whole record key.
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, rec));
    EXPECT_EQ(EnableEntry(cfg, r).outcome, OpOutcome::NotApplicable);
}

TEST_F(StartupTest, EnableIntoAMissingKeyKeepsTheEntryInTheStore) {
    withRunLocations();
    reg.createKey(RegRoot::LocalMachine, kRun + "Services");
    reg.writeValue(RegRoot::LocalMachine, kRun + "Services", "Svc", RegValue::String("svc"));
    StartupEntry r = row("Svc");
    ASSERT_TRUE(DisableEntry(cfg, r).ok());
    reg.deleteKey(RegRoot::LocalMachine, kRun + "Services");
    // Enable never creates the Run key. With the key gone it is Refused, the message names the
    // location, and the record stays, so the row is still Disabled.
    OpResult res = EnableEntry(cfg, r);
    EXPECT_EQ(res.outcome, OpOutcome::Refused);
    EXPECT_NE(res.message.find("HKEY_LOCAL_MACHINE\\..\\RunServices"), std::string::npos);
    EXPECT_EQ(row("Svc").Status, EntryStatus::Disabled);
}

TEST_F(StartupTest, MoveBetweenLocations) {
    withRunLocations();
    reg.writeValue(RegRoot::CurrentUser, kRun, "Mover", RegValue::String("m.exe"));
    reg.writeValue(RegRoot::LocalMachine, kRun, "Taken", RegValue::String("other"));
    reg.writeValue(RegRoot::CurrentUser, kRun, "Taken", RegValue::String("mine"));
    reg.writeValue(RegRoot::CurrentUser, kRun, "Blob", RegValue::Binary({1, 2}));
    StartupEntry r = row("Mover");

    ASSERT_TRUE(MoveToLocation(cfg, r, "HKEY_CURRENT_USER\\..\\Run").ok());  // its own location: nothing
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, kRun, "Mover")), "m.exe");

    // The RunServicesOnce key does not exist here, so the move is refused and the value stays at
    // the source.
    OpResult missing = MoveToLocation(cfg, r, "HKEY_LOCAL_MACHINE\\..\\RunServicesOnce");
    EXPECT_EQ(missing.outcome, OpOutcome::Refused);
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, kRun, "Mover")), "m.exe");

    // A successful move writes the value at the target and deletes it from the source.
    ASSERT_TRUE(MoveToLocation(cfg, r, "HKEY_LOCAL_MACHINE\\..\\Run").ok());
    EXPECT_FALSE(reg.readValue(RegRoot::CurrentUser, kRun, "Mover"));
    EXPECT_EQ(str(reg.readValue(RegRoot::LocalMachine, kRun, "Mover")), "m.exe");

    StartupEntry taken = row("Taken", "HKEY_CURRENT_USER\\..\\Run");
    // A name already taken at the target refuses the move and leaves both values as they were;
    // row's second argument picks among same-named rows.
    EXPECT_EQ(MoveToLocation(cfg, taken, "HKEY_LOCAL_MACHINE\\..\\Run").outcome, OpOutcome::Refused);
    EXPECT_EQ(str(reg.readValue(RegRoot::LocalMachine, kRun, "Taken")), "other");
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, kRun, "Taken")), "mine");

    test::WriteFile(cfg.userFolder / "l.desktop", launcher("l"));
    StartupEntry link = row("l.desktop");
    // A launcher has no registry location to move to: NotApplicable, and the file stays.
    EXPECT_EQ(MoveToLocation(cfg, link, "HKEY_CURRENT_USER\\..\\Run").outcome, OpOutcome::NotApplicable);
    EXPECT_TRUE(fs::exists(cfg.userFolder / "l.desktop"));
}

TEST_F(StartupTest, CreateAndDeleteRegistryValues) {
    withRunLocations();
    const auto& locs = RunLocations();
    // locs[0] is the user Run key, as the read through kRun under CurrentUser shows; locs[4] is a
    // machine key absent from this registry.
    ASSERT_TRUE(CreateRunValue(cfg, locs[0], "New", "new.exe --arg").ok());
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, kRun, "New")), "new.exe --arg");
    // An existing name is refused rather than overwritten, and the first command survives.
    EXPECT_EQ(CreateRunValue(cfg, locs[0], "New", "other").outcome, OpOutcome::Refused);
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, kRun, "New")), "new.exe --arg");
    // CreateRunValue does not create a missing key.
    EXPECT_EQ(CreateRunValue(cfg, locs[4], "Svc", "svc").outcome, OpOutcome::Refused);  // key missing
    EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, locs[4].keyPath));
    // An empty name is refused; in the registry that name is the key's default value.
    EXPECT_EQ(CreateRunValue(cfg, locs[0], "", "x").outcome, OpOutcome::Refused);

    StartupEntry r = row("New");
    // DeleteQuestion only builds the confirmation text and changes nothing, so the value still
    // exists for DeleteEntry.
    Question q = DeleteQuestion(cfg, r);
    EXPECT_EQ(q.title, "Confirm please");
    EXPECT_EQ(q.text, "Are you sure you want to remove \"New\"?");
    ASSERT_TRUE(DeleteEntry(cfg, r).ok());
    EXPECT_FALSE(reg.readValue(RegRoot::CurrentUser, kRun, "New"));
    EXPECT_TRUE(DeleteEntry(cfg, r).ok());  // a vanished value only drops the row

    reg.writeValue(RegRoot::CurrentUser, kRun, "Gone", RegValue::String("g"));
    StartupEntry g = row("Gone");
    ASSERT_TRUE(DisableEntry(cfg, g).ok());
    // Deleting a disabled registry entry removes its store record, so nothing is left to list.
    ASSERT_TRUE(DeleteEntry(cfg, g).ok());
    EXPECT_TRUE(load().empty());
}

TEST_F(StartupTest, DisableEnableRestoresALauncherByteForByte) {
    // CR LF, another encoding, odd keys and no final line end: nothing may change.
    const std::string bytes = "[Desktop Entry]\r\nName=Caf\xE9\r\nExec=\"/opt/a b/run\" %U\r\nX-Odd=\\q";
    fs::path file = cfg.userFolder / "My App.desktop";
    test::WriteFile(file, bytes);
    // The owner execute bit is set so that Enable can be checked to restore permissions as well as
    // bytes.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    StartupEntry r = row("My App.desktop");

    ASSERT_TRUE(DisableEntry(cfg, r).ok());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "My App.desktop"), bytes);
    std::string rec = DisabledStoreKey() + "\\My App.desktop";
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, rec, "Type")), "File");
    // For a launcher, both Key and RootKey hold the display text of the folder it came from.
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, rec, "Key")), userLoc());
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, rec, "RootKey")), userLoc());
    StartupEntry listed = row("My App.desktop");
    EXPECT_EQ(listed.Status, EntryStatus::Disabled);
    // While disabled, File comes from the saved copy in storeFolder, with the quotes and the %U
    // field code dropped.
    EXPECT_EQ(listed.File, "/opt/a b/run");

    ASSERT_TRUE(EnableEntry(cfg, listed).ok());
    EXPECT_EQ(test::ReadFile(file), bytes);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    EXPECT_FALSE(fs::exists(cfg.storeFolder / "My App.desktop"));
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, rec));
}

TEST_F(StartupTest, ASecondDisabledEntryOfTheSameNameKeepsBoth) {
    withRunLocations();
    test::WriteFile(cfg.userFolder / "dup.desktop", launcher("/usr/bin/first"));
    reg.writeValue(RegRoot::CurrentUser, kRun, "Dup", RegValue::String("one"));
    reg.writeValue(RegRoot::LocalMachine, kRun, "dup", RegValue::String("two"));
    // Disabling all three puts the user launcher in the store as dup.desktop and the user value as
    // Dup. The machine value dup clashes with Dup without regard to case, so its record becomes
    // dup (2).
    for (auto r : load()) ASSERT_TRUE(DisableEntry(cfg, r).ok()) << r.Name << " " << r.Location;
    test::WriteFile(cfg.userFolder / "dup.desktop", launcher("/usr/bin/second"));
    StartupEntry second = row("dup.desktop", userLoc());
    ASSERT_TRUE(DisableEntry(cfg, second).ok());
    // A second launcher with the same file name is stored as dup (2).desktop, and the row passed
    // in takes that new Name.
    EXPECT_EQ(second.Name, "dup (2).desktop");

    auto rows = load();
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> names;
    for (const auto& r : rows) {
        EXPECT_EQ(r.Status, EntryStatus::Disabled);
        names.push_back(r.Name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Dup", "dup (2)", "dup (2).desktop", "dup.desktop"}));
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "dup.desktop"), launcher("/usr/bin/first"));
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "dup (2).desktop"), launcher("/usr/bin/second"));

    // Each comes back to its own place under its own name; the first launcher finds its
    // place taken by the second and stays in the store.
    for (std::string name : {"dup (2).desktop", "Dup", "dup (2)"}) {
        StartupEntry r = row(name);
        EXPECT_TRUE(EnableEntry(cfg, r).ok()) << name;
    }
    auto rowsNow = load();
    auto first = std::find_if(rowsNow.begin(), rowsNow.end(),
                              [](const auto& r) { return r.Name == "dup.desktop" && r.Status == EntryStatus::Disabled; });
    ASSERT_NE(first, rowsNow.end());
    // The first launcher's place now holds the re-enabled second one, so Enable is refused and
    // neither file changes.
    EXPECT_EQ(EnableEntry(cfg, *first).outcome, OpOutcome::Refused);
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "dup.desktop"), launcher("/usr/bin/second"));
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "dup.desktop"), launcher("/usr/bin/first"));
    EXPECT_EQ(str(reg.readValue(RegRoot::CurrentUser, kRun, "Dup")), "one");
    EXPECT_EQ(str(reg.readValue(RegRoot::LocalMachine, kRun, "dup")), "two");
    // The renamed record is gone once enabled, and the value came back as dup, not under its
    // record name.
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, DisabledStoreKey() + "\\dup (2)"));
}

TEST_F(StartupTest, EnableRefusesWhenThePlaceIsGoneOrTaken) {
    // A record of a launcher whose folder is gone since.
    test::WriteFile(cfg.storeFolder / "a.desktop", launcher("a"));
    std::string recA = DisabledStoreKey() + "\\a.desktop";
    reg.writeValue(RegRoot::CurrentUser, recA, "Type", RegValue::String("File"));
    reg.writeValue(RegRoot::CurrentUser, recA, "Key", RegValue::String(FolderDisplay(dir / "gone")));
    reg.writeValue(RegRoot::CurrentUser, recA, "RootKey", RegValue::String(FolderDisplay(dir / "gone")));
    test::WriteFile(cfg.userFolder / "b.desktop", launcher("b"));
    // row reads a.desktop from the store record, since that launcher exists nowhere else.
    StartupEntry a = row("a.desktop");
    StartupEntry b = row("b.desktop");
    ASSERT_TRUE(DisableEntry(cfg, b).ok());

    // Refused because the recorded folder no longer exists; the saved launcher stays in the store.
    OpResult gone = EnableEntry(cfg, a);
    EXPECT_EQ(gone.outcome, OpOutcome::Refused);
    EXPECT_FALSE(gone.message.empty());
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "a.desktop"), launcher("a"));

    test::WriteFile(cfg.userFolder / "b.desktop", "a new one");
    // A new file at the old place blocks Enable. The new file is kept, and the user-folder row for
    // it is Active.
    EXPECT_EQ(EnableEntry(cfg, b).outcome, OpOutcome::Refused);
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "b.desktop"), "a new one");
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "b.desktop"), launcher("b"));
    EXPECT_EQ(row("b.desktop", userLoc()).Status, EntryStatus::Active);

    fs::remove(cfg.storeFolder / "b.desktop");
    fs::remove(cfg.userFolder / "b.desktop");
    EXPECT_EQ(EnableEntry(cfg, b).outcome, OpOutcome::Refused);  // its saved file is missing
    // A refused Enable leaves the record, so the entry stays listed.
    EXPECT_TRUE(reg.keyExists(RegRoot::CurrentUser, DisabledStoreKey() + "\\b.desktop"));
}

TEST_F(StartupTest, DisablingAVanishedLauncherIsRefused) {
    test::WriteFile(cfg.userFolder / "v.desktop", launcher("v"));
    StartupEntry v = row("v.desktop");
    fs::remove(cfg.userFolder / "v.desktop");
    // A row read before its file vanished is refused at Disable, and no record is written.
    EXPECT_EQ(DisableEntry(cfg, v).outcome, OpOutcome::Refused);
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, DisabledStoreKey() + "\\v.desktop"));
}

TEST_F(StartupTest, LaunchersSwitchedOffElsewhereAreNotEnabledHere) {
    test::WriteFile(cfg.userFolder / "off.desktop", launcher("off") + "X-GNOME-Autostart-enabled=false\n");
    StartupEntry r = row("off.desktop");
    // A launcher switched off by a key in its own file is already off, so Disable has nothing to
    // do. Enable is refused rather than editing that key, while Delete still removes the file.
    EXPECT_EQ(DisableEntry(cfg, r).outcome, OpOutcome::NotApplicable);
    EXPECT_EQ(EnableEntry(cfg, r).outcome, OpOutcome::Refused);
    ASSERT_TRUE(DeleteEntry(cfg, r).ok());
    EXPECT_FALSE(fs::exists(cfg.userFolder / "off.desktop"));
}

TEST_F(StartupTest, DeleteLaunchersActiveAndDisabled) {
    test::WriteFile(cfg.userFolder / "x.desktop", launcher("x"));
    test::WriteFile(cfg.userFolder / "y.desktop", launcher("y"));
    fs::create_symlink(cfg.userFolder / "y.desktop", cfg.userFolder / "link.desktop");
    StartupEntry link = row("link.desktop");
    ASSERT_TRUE(DeleteEntry(cfg, link).ok());
    EXPECT_TRUE(fs::exists(cfg.userFolder / "y.desktop"));  // the link goes, not its target

    StartupEntry x = row("x.desktop");
    ASSERT_TRUE(DeleteEntry(cfg, x).ok());
    EXPECT_FALSE(fs::exists(cfg.userFolder / "x.desktop"));

    StartupEntry y = row("y.desktop");
    ASSERT_TRUE(DisableEntry(cfg, y).ok());
    // Deleting a disabled launcher removes the saved copy from storeFolder and its record.
    ASSERT_TRUE(DeleteEntry(cfg, y).ok());
    EXPECT_FALSE(fs::exists(cfg.storeFolder / "y.desktop"));
    EXPECT_TRUE(load().empty());
}

TEST_F(StartupTest, CommonLauncherTheUserCannotMoveIsKeptOffByAUserCopy) {
    const std::string bytes = launcher("/usr/bin/sys") + "Name=Sys\n";
    test::WriteFile(commonFolder() / "sys.desktop", bytes);
    // The system folder is read-only, so the launcher cannot be taken out of it. Disable writes a
    // switched-off copy of the same name into the user folder instead, leaving the system file's
    // bytes intact.
    fs::permissions(commonFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    StartupEntry r = row("sys.desktop");
    ASSERT_TRUE(DisableEntry(cfg, r).ok());
    EXPECT_EQ(test::ReadFile(commonFolder() / "sys.desktop"), bytes);
    std::string copy = test::ReadFile(cfg.userFolder / "sys.desktop");
    EXPECT_TRUE(IsSwitchedOff(ParseDesktopEntry(copy)));
    auto rows = load();
    ASSERT_EQ(rows.size(), 1u);  // the user copy is not a row of its own
    EXPECT_EQ(rows[0].Status, EntryStatus::Disabled);
    // The single row keeps the system location and program; the user copy only sets its status.
    EXPECT_EQ(rows[0].Location, commonLoc());
    EXPECT_EQ(rows[0].File, "/usr/bin/sys");
    // Deleting the system launcher is refused while it is switched off, as it is again below while
    // active.
    EXPECT_EQ(DeleteEntry(cfg, rows[0]).outcome, OpOutcome::Refused);

    ASSERT_TRUE(EnableEntry(cfg, rows[0]).ok());
    // Enable removes the user copy, so the system launcher is no longer hidden.
    EXPECT_FALSE(fs::exists(cfg.userFolder / "sys.desktop"));
    EXPECT_EQ(row("sys.desktop").Status, EntryStatus::Active);
    EXPECT_EQ(DeleteEntry(cfg, row("sys.desktop")).outcome, OpOutcome::Refused);
    EXPECT_TRUE(fs::exists(commonFolder() / "sys.desktop"));
}

TEST_F(StartupTest, CreateLauncher) {
    ASSERT_TRUE(CreateLauncher(cfg, cfg.userFolder, "My Tool", "'/opt/my tool/run' --level 100%").ok());
    std::string bytes = test::ReadFile(cfg.userFolder / "My Tool.desktop");
    DesktopEntry e = ParseDesktopEntry(bytes);
    EXPECT_EQ(e.get("Name"), "My Tool");
    // Single quotes become double quotes, and the percent sign is doubled, which Exec needs for a
    // literal %.
    EXPECT_EQ(e.get("Exec"), "\"/opt/my tool/run\" --level 100%%");
    EXPECT_EQ(row("My Tool.desktop").Status, EntryStatus::Active);

    struct Case {
        std::string name, command;
    };
    // Each must be refused with a message. They cover an existing name with or without .desktop,
    // empty or path-like names, line breaks, blank commands, unclosed quotes, a control character,
    // and a lone high byte in a name or a command.
    const Case bad[] = {{"My Tool", "again"},  {"My Tool.desktop", "again"}, {"", "x"},
                        {"a/b", "x"},          {"..", "x"},                  {"line\nbreak", "x"},
                        {"ok", ""},            {"ok", "two\nlines"},         {"ok", "   "},
                        {"ok", "sh -c 'open"}, {"ok", "say \"open"},         {"ok", "bell \x07"},
                        {"Caf\xE9", "x"},      {"ok", "/opt/caf\xE9"}};
    for (const auto& c : bad) {
        OpResult res = CreateLauncher(cfg, cfg.userFolder, c.name, c.command);
        EXPECT_EQ(res.outcome, OpOutcome::Refused) << c.name;
        EXPECT_FALSE(res.message.empty());
    }
    // The failed attempts leave the existing file untouched.
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "My Tool.desktop"), bytes);
    // The target folder is not created for the launcher.
    EXPECT_EQ(CreateLauncher(cfg, dir / "no/such/folder", "x", "x").outcome, OpOutcome::Refused);
}

// Commands as a user types them (shell quoting, no expansion) and the arguments the
// program must receive; names with characters that need the string escapes.
TEST_F(StartupTest, CreatedLaunchersAreValidAndStartTheTypedArguments) {
    struct Case {
        std::string name, command;
        std::vector<std::string> args;
    };
    // For example, in Percent the typed %U is a plain argument, not a field code. It is written
    // escaped and must come back from SplitExec as %U.
    const Case cases[] = {
        {"Quotes", R"(/usr/bin/printf '%s\n' "a \"b\" c")", {"/usr/bin/printf", R"(%s\n)", R"(a "b" c)"}},
        {"Semicolon", "sh -c 'sleep 5; notify-send done'", {"sh", "-c", "sleep 5; notify-send done"}},
        {"Dollar", R"(sh -c "echo \$HOME $PATH > /tmp/x")", {"sh", "-c", "echo $HOME $PATH > /tmp/x"}},
        {"Unquoted specials", "a;b $x c|d e&f", {"a;b", "$x", "c|d", "e&f"}},
        {"Backslashes", R"(wine "C:\\Program Files\\App\\app.exe" 'D:\x\' my\ file \\)",
         {"wine", R"(C:\Program Files\App\app.exe)", R"(D:\x\)", "my file", "\\"}},
        {"Percent", "tool --level 100% %U %%", {"tool", "--level", "100%", "%U", "%%"}},
        {"Backtick", "echo `date` \"`id`\"", {"echo", "`date`", "`id`"}},
        {"Empty and blanks", "tool \"\" ''\tx   y", {"tool", "", "", "x", "y"}},
        {"Reserved", "tool '<>|&*?#()~' =a \"'\"", {"tool", "<>|&*?#()~", "=a", "'"}},
        {"Unicode", "/opt/caf\xC3\xA9/run \xE2\x98\x95", {"/opt/caf\xC3\xA9/run", "\xE2\x98\x95"}},
        {" Blanks at both ends ", "x", {"x"}},
        {"Name; with \"quotes\", 100% and $HOME", "x", {"x"}},
        {"#[Group]=x", "x", {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpResult res = CreateLauncher(cfg, cfg.userFolder, c.name, c.command);
        ASSERT_TRUE(res.ok()) << res.message;
        fs::path file = cfg.userFolder / (c.name + ".desktop");
        EXPECT_VALID_DESKTOP_FILE(file, dir.path());
        DesktopEntry e = ParseDesktopEntry(test::ReadFile(file));
        EXPECT_EQ(e.get("Name"), c.name);
        ASSERT_TRUE(e.get("Exec"));
        // SplitExec unquotes Exec the way a session would, so this checks that the quoting added
        // by CreateLauncher gives back exactly the typed words.
        EXPECT_EQ(SplitExec(*e.get("Exec")), c.args) << *e.get("Exec");
        // The listed File is the first argument, the program itself.
        EXPECT_EQ(row(c.name + ".desktop").File, c.args.front());
    }
}

// System launchers belong to every user and to their packages: whatever is done to them
// or to a user launcher that hides one, their files stay as they are, and a session
// starts them only when the user asks for it.
enum class Act { Disable, Enable, Delete };
// What the user's app.desktop must be after the last step.
enum class UserFile { None, Original, SwitchedOff };
struct Step {
    Act act;
    bool common;  // the row listed at the system folder, else at the user folder
    OpOutcome outcome;
    bool tells;         // done, with a message saying what was kept
    bool startsAfter;   // a session starts app.desktop afterwards
};
struct SafetyCase {
    std::string what;
    std::string systemFile;  // content of the system's app.desktop
    std::string userFile;    // content of the user's app.desktop; empty: none
    std::vector<Step> steps;
    UserFile userAfter;
};

const std::string kSystem = "[Desktop Entry]\nType=Application\nName=App\nExec=/usr/bin/system-app\n";
// Its program differs from kSystem's, so a row shows which file it was read from.
const std::string kMine = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/my-app --x\n";

// Lets gtest name a failing case by its what text instead of dumping its bytes.
void PrintTo(const SafetyCase& c, std::ostream* os) { *os << c.what; }

class SystemLauncherTest : public StartupTest, public ::testing::WithParamInterface<SafetyCase> {};

TEST_P(SystemLauncherTest, StaysAsItIsAndOffWhenTheUserSaysSo) {
    const SafetyCase& c = GetParam();
    const fs::path system = commonFolder() / "app.desktop", user = cfg.userFolder / "app.desktop";
    test::WriteFile(system, c.systemFile);
    if (!c.userFile.empty()) test::WriteFile(user, c.userFile);
    fs::create_directories(cfg.userFolder);

    int n = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        // Each step reads the row again, at the system or user location, so it acts on what the
        // previous step left.
        StartupEntry r = row("app.desktop", step.common ? commonLoc() : userLoc());
        OpResult res = step.act == Act::Disable  ? DisableEntry(cfg, r)
                       : step.act == Act::Enable ? EnableEntry(cfg, r)
                                                 : DeleteEntry(cfg, r);
        EXPECT_EQ(res.outcome, step.outcome) << res.message;
        // A message is expected exactly when the step is refused or tells what it kept; a plain
        // Done is silent.
        EXPECT_EQ(!res.message.empty(), step.tells || step.outcome == OpOutcome::Refused) << res.message;
        if (step.tells) {
            // A telling message names the user folder, and for a user row also the system file
            // left in place.
            EXPECT_NE(res.message.find(userLoc()), std::string::npos) << res.message;
        }
        if (step.tells && !step.common) {
            EXPECT_NE(res.message.find(system.string()), std::string::npos) << res.message;
        }

        EXPECT_EQ(test::ReadFile(system), c.systemFile);  // never moved, changed or removed
        // A copy of the system launcher must never end up in the store.
        EXPECT_FALSE(fs::exists(cfg.storeFolder / "app.desktop") &&
                     test::ReadFile(cfg.storeFolder / "app.desktop") == c.systemFile);
        // Checked after every step, not only at the end.
        EXPECT_EQ(sessionStarts("app.desktop"), step.startsAfter);
        // Any user file that differs from the case's own content was written by the code and must
        // be a valid launcher.
        if (fs::exists(user) && test::ReadFile(user) != c.userFile) {
            EXPECT_VALID_DESKTOP_FILE(user, dir.path());
        }
    }
    switch (c.userAfter) {
        case UserFile::None: EXPECT_FALSE(fs::exists(user)); break;
        case UserFile::Original: EXPECT_EQ(test::ReadFile(user), c.userFile); break;
        case UserFile::SwitchedOff:
            ASSERT_TRUE(fs::exists(user));
            EXPECT_TRUE(IsSwitchedOff(ParseDesktopEntry(test::ReadFile(user))));
            break;
    }
}

// Short names keep the case table readable.
constexpr auto kDone = OpOutcome::Done;
constexpr auto kRefused = OpOutcome::Refused;

// Step fields are act, common row, outcome, tells and startsAfter. For example, in
// DeleteAUserLauncherThatHidesASystemOne, deleting the user file does not let the system launcher
// start; only the later Enable on the system row does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemLauncherTest,
    ::testing::Values(
        SafetyCase{"DisableThenEnableASystemLauncher",
                   kSystem,
                   "",
                   {{Act::Disable, true, kDone, true, false}, {Act::Enable, true, kDone, false, true}},
                   UserFile::None},
        SafetyCase{"DeleteASystemLauncher", kSystem, "", {{Act::Delete, true, kRefused, false, true}}, UserFile::None},
        SafetyCase{"DeleteASystemLauncherSwitchedOffHere",
                   kSystem,
                   "",
                   {{Act::Disable, true, kDone, true, false}, {Act::Delete, true, kRefused, false, false}},
                   UserFile::SwitchedOff},
        SafetyCase{"DeleteASystemLauncherSwitchedOffInItsOwnFile",
                   kSystem + "Hidden=true\n",
                   "",
                   {{Act::Delete, true, kRefused, false, false}},
                   UserFile::None},
        SafetyCase{"DeleteAUserLauncherThatHidesASystemOne",
                   kSystem,
                   kMine,
                   {{Act::Delete, false, kDone, true, false}, {Act::Enable, true, kDone, false, true}},
                   UserFile::None},
        SafetyCase{"DeleteASwitchedOffUserCopyThatHidesASystemOne",
                   kSystem,
                   kMine + "Hidden=true\n",
                   {{Act::Delete, false, kDone, true, false}, {Act::Delete, true, kRefused, false, false}},
                   UserFile::SwitchedOff},
        SafetyCase{"DisableThenEnableAUserLauncherThatHidesASystemOne",
                   kSystem,
                   kMine,
                   {{Act::Disable, false, kDone, true, false}, {Act::Enable, false, kDone, false, true}},
                   UserFile::Original},
        SafetyCase{"DeleteADisabledUserLauncherThatHidASystemOne",
                   kSystem,
                   kMine,
                   {{Act::Disable, false, kDone, true, false},
                    {Act::Delete, false, kDone, true, false},
                    {Act::Enable, true, kDone, false, true}},
                   UserFile::None}),
    [](const auto& info) { return info.param.what; });

TEST_F(StartupTest, DisablingAUserLauncherThatHidesASystemOneListsItOnce) {
    test::WriteFile(commonFolder() / "app.desktop", kSystem);
    test::WriteFile(cfg.userFolder / "app.desktop", kMine);
    StartupEntry r = row("app.desktop");
    // Disabling the user launcher leaves one row at the user location, not a second row for the
    // system launcher it hid.
    ASSERT_TRUE(DisableEntry(cfg, r).ok());
    auto rows = load();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Status, EntryStatus::Disabled);
    EXPECT_EQ(rows[0].Location, userLoc());
    EXPECT_EQ(rows[0].File, "/usr/bin/my-app");  // the saved launcher's program, not the system one's
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "app.desktop"), kMine);

    // A copy the user has switched on again is theirs: Enable does not overwrite it.
    test::WriteFile(cfg.userFolder / "app.desktop", kMine + "X-Changed=1\n");
    EXPECT_EQ(EnableEntry(cfg, rows[0]).outcome, OpOutcome::Refused);
    EXPECT_EQ(test::ReadFile(cfg.userFolder / "app.desktop"), kMine + "X-Changed=1\n");
    EXPECT_EQ(test::ReadFile(cfg.storeFolder / "app.desktop"), kMine);
}

}  // namespace
}  // namespace tidyrex::startup
