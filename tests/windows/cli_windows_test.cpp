// tidyrex-cli.exe as a user runs it on Windows: its settings in the registry, the
// startup list and installed software of the system, removal to the Recycle Bin, the
// duplicate finder and the analyzer on fixtures of the C: drive.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "support/test_support.h"
#include "windows/windows_fixture.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::CliResult;
using test::TempDir;
using test::WriteFile;

constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Fixture whose two temporary folders live as long as the test, so every `run` call inside one
// test shares the same home and data folder while separate tests never do.
class WindowsCli : public ::testing::Test {
protected:
    // Each test has a data folder (%AppData%) of its own.
    CliResult run(const std::vector<std::string>& args) {
        // Each call hands `home` to RunCli as the home folder and sets APPDATA in the child's
        // environment to `appData`, so settings or files the CLI keeps under %AppData% land in the
        // temporary folder.
        return test::RunCli(args, home.path(), {{"APPDATA", appData.path().string()}});
    }
    TempDir home, appData;
};

TEST_F(WindowsCli, SettingsAreStoredInTheRegistry) {
    CliResult r = run({"settings", "set", "ShowHF", "false"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Reading the value straight from the registry, past the CLI, shows that `settings set` writes
    // into the Options key rather than a file under the temporary %AppData%.
    auto raw = test::win::ReadRaw(HKEY_CURRENT_USER, L"Software\\Pelmora Software\\Tidyrex\\Options", L"ShowHF");
    ASSERT_TRUE(raw);
    // The name is asked for in lower case here, so the lookup must ignore the case of the setting
    // name.
    r = run({"settings", "get", "showhf"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("false"), std::string::npos) << r.out;
    r = run({"settings", "set", "Language", "\xc3\xa9l\xc3\xa8ve"});  // a UTF-8 argument through the wide command line
    ASSERT_EQ(r.exitCode, 0) << r.err;
    raw = test::win::ReadRaw(HKEY_CURRENT_USER, L"Software\\Pelmora Software\\Tidyrex\\Options", L"Language");
    ASSERT_TRUE(raw);
    // The stored text must be exactly these wide characters; a trip through the ANSI code page
    // would turn them into other characters or question marks.
    EXPECT_EQ(test::win::TextOf(*raw), L"\u00e9l\u00e8ve");
    // The Options key is in the real HKEY_CURRENT_USER and outlives the test, so Language is set
    // back; the result is not checked.
    run({"settings", "set", "Language", "english"});
}

TEST_F(WindowsCli, StartupListShowsRunValuesAndStartupShortcuts) {
    test::win::WriteRawString(HKEY_CURRENT_USER, kRun, L"Tidyrex Cli Test", L"\"C:\\Tools\\t.exe\" /quiet");
    CliResult r = run({"startup", "create", "--location", "user", "--name", "Cli Shortcut", "--command", "C:\\windows\\notepad.exe x.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = run({"startup", "list", "--json"});
    // The Run value is removed right after listing and before any ASSERT, so a failed assertion
    // further down cannot leave it in the user's registry.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRun, L"Tidyrex Cli Test");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json list = json::parse(r.out);
    bool value = false, shortcut = false;
    // Entries are matched on their dumped JSON text, so the test needs no knowledge of field
    // names, only of the values they hold.
    for (const auto& e : list) {
        const std::string s = e.dump();
        // In dumped JSON every backslash is escaped, so the location HKEY_CURRENT_USER\..\Run
        // shows up with doubled backslashes.
        value = value || (s.find("Tidyrex Cli Test") != std::string::npos &&
                          s.find("HKEY_CURRENT_USER\\\\..\\\\Run") != std::string::npos);
        shortcut = shortcut || (s.find("Cli Shortcut.lnk") != std::string::npos &&
                                s.find("notepad.exe") != std::string::npos);
    }
    EXPECT_TRUE(value) << r.out;
    EXPECT_TRUE(shortcut) << r.out;
    r = run({"startup", "delete", "Cli Shortcut.lnk", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(WindowsCli, AFailingUninstallerIsReportedAsFailing) {
    const std::wstring key = std::wstring(kUninstall) + L"TidyrexCliFixture";
    const std::wstring helper = (test::win::ProgramFolder() / "tidyrex-test-uninstaller.exe").wstring();
    test::win::WriteRawString(HKEY_CURRENT_USER, key, L"DisplayName", L"Tidyrex Cli Fixture");
    test::win::WriteRawString(HKEY_CURRENT_USER, key, L"Publisher", L"Pelmora Test");
    // The helper is told to delete this very key under HKCU and then exit with code 7, so the CLI
    // sees an uninstaller that fails.
    test::win::WriteRawString(HKEY_CURRENT_USER, key, L"UninstallString",
                              L"\"" + helper + L"\" HKCU TidyrexCliFixture 7");
    CliResult list = run({"uninstall", "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("Tidyrex Cli Fixture"), std::string::npos) << list.out;
    CliResult r = run({"uninstall", "run", "TidyrexCliFixture", "--yes"});
    // The fixture key is deleted whatever happened, also when the helper never ran and so never
    // removed it.
    test::win::DeleteRawKey(HKEY_CURRENT_USER, key);
    // The uninstaller's own exit code 7 must turn into exit code 1 of the CLI, with the child's
    // code named in the error text.
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("exit code 7"), std::string::npos) << r.err;
}

TEST_F(WindowsCli, CleanMovesJunkToTheRecycleBinAndSkipsAFileInUse) {
    TempDir fixture;
    WriteFile(fixture / "a.tmp", "junk");
    WriteFile(fixture / "sub" / "b.tmp", "junk");
    WriteFile(fixture / "held.tmp", "junk");
    WriteFile(fixture / "keep.txt", "keep");
    // held.tmp stays open without sharing for the rest of the test, so no move can take it.
    test::win::HeldFile held(fixture / "held.tmp");
    ASSERT_TRUE(held.held());
    // keep.txt must survive, so only the three .tmp files are expected to match the masks.
    CliResult r = run({"clean", "--masks", "--method", "trash", "--yes", "--json", fixture.path().string()});
    // Checked first because json::parse throws on empty input.
    ASSERT_FALSE(r.out.empty()) << r.err;
    json out = json::parse(r.out);
    std::map<std::string, std::string> results;
    for (const auto& p : out["removal"]["paths"]) results[p["path"].get<std::string>()] = p["result"].get<std::string>();
    EXPECT_FALSE(test::win::Exists(fixture / "a.tmp"));
    EXPECT_FALSE(test::win::Exists(fixture / "sub" / "b.tmp"));
    EXPECT_TRUE(test::win::Exists(fixture / "held.tmp"));
    EXPECT_TRUE(test::win::Exists(fixture / "keep.txt"));
    EXPECT_NE(r.exitCode, 0) << "a file left in place is no full success";
    // The bin itself is read, by original folder: exactly a.tmp from the fixture root and b.tmp
    // from sub, and held.tmp not at all.
    std::vector<std::wstring> recycled = test::win::RecycledNamesFrom(fixture.path());
    EXPECT_EQ(recycled, (std::vector<std::wstring>{L"a.tmp"}));
    EXPECT_EQ(test::win::RecycledNamesFrom(fixture / "sub"), (std::vector<std::wstring>{L"b.tmp"}));
    bool heldReported = false;
    // If held.tmp is missing from the results, heldReported stays false and the test fails; it
    // passes only when the file is listed with a result other than "trashed" or "removed".
    for (auto& [path, result] : results)
        if (path.find("held.tmp") != std::string::npos) heldReported = result != "trashed" && result != "removed";
    EXPECT_TRUE(heldReported) << r.out;
}

TEST_F(WindowsCli, DupesAndAnalyzeOnAFixture) {
    TempDir fixture;
    // Three photo.jpg files with equal name, size and content; other.jpg has the same 3000-byte
    // size but a different name and different content.
    WriteFile(fixture / "one" / "photo.jpg", std::string(3000, 'p'));
    WriteFile(fixture / "two" / "photo.jpg", std::string(3000, 'p'));
    WriteFile(fixture / "two" / "other.jpg", std::string(3000, 'q'));
    WriteFile(fixture.path() / L"\u03a9mega" / "photo.jpg", std::string(3000, 'p'));  // a name outside the ANSI code page
    // Grouping by name, size and content means other.jpg can join no group, so it must not appear
    // in the output at all.
    CliResult d = run({"dupes", "--mode", "user", "--mask", "*.*", "--by", "name,size,content", "--json",
                       fixture.path().string()});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    json groups = json::parse(d.out);
    // The output must hold the UTF-8 form of the wide folder name written above.
    EXPECT_NE(d.out.find("\xce\xa9mega"), std::string::npos) << d.out;
    EXPECT_EQ(d.out.find("other.jpg"), std::string::npos) << d.out;

    CliResult a = run({"analyze", "--json", fixture.path().string()});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    json sizes = json::parse(a.out);
    // Folder "two" holds 3000 + 3000 = 6000 bytes, the only folder with that total (the others
    // hold 3000 each).
    EXPECT_NE(a.out.find("6000"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("\xce\xa9mega"), std::string::npos) << a.out;
}

}  // namespace
}  // namespace tidyrex
