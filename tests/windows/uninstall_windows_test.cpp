// Installed software from the Uninstall keys, and uninstallers run and waited for.

#include <gtest/gtest.h>

#include <map>

#include "core/uninstall/registry_source.h"
#include "core/uninstall/uninstall_run.h"
#include "platform/system.h"
#include "windows/windows_fixture.h"

namespace tidyrex::uninstall {
namespace {

namespace fs = std::filesystem;

// Both paths end in a backslash so a key name can be appended directly. The second is the 32-bit
// registry view.
constexpr wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t kUninstall32[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Builds a quoted helper path followed by three arguments: root, key and exit code. The tests
// expect the helper to end with that code and to have removed its own key by then.
std::wstring helperCommand(const wchar_t* root, const wchar_t* key, int code) {
    return L"\"" + (test::win::ProgramFolder() / "tidyrex-test-uninstaller.exe").wstring() + L"\" " + root + L" " +
           key + L" " + std::to_wstring(code);
}

// Writes the four values the source reads under base plus key, creating the key if needed.
void makeEntry(HKEY root, const std::wstring& base, const wchar_t* key, const std::wstring& name,
               const std::wstring& command) {
    const std::wstring k = base + key;
    test::win::WriteRawString(root, k, L"DisplayName", name);
    test::win::WriteRawString(root, k, L"DisplayVersion", L"1.2.3");
    test::win::WriteRawString(root, k, L"Publisher", L"Pelmora Test");
    test::win::WriteRawString(root, k, L"UninstallString", command);
}

class WindowsUninstall : public ::testing::Test {
protected:
    // Removes every key either test may create, even when a test stopped part-way. A key that was
    // never made is ignored.
    void TearDown() override {
        for (const wchar_t* k : {L"TidyrexFixtureFails", L"TidyrexFixtureWorks"})
            test::win::DeleteRawKey(HKEY_CURRENT_USER, std::wstring(kUninstall) + k);
        test::win::DeleteRawKey(HKEY_LOCAL_MACHINE, std::wstring(kUninstall32) + L"TidyrexFixture32");
    }
    // env is declared before reg, so it is built first and can be passed to MakeSystemRegistry.
    std::unique_ptr<platform::Environment> env = platform::MakeSystemEnvironment();
    std::unique_ptr<platform::Registry> reg = platform::MakeSystemRegistry(*env);
};

TEST_F(WindowsUninstall, EntriesOfTheUserAndOfThe32BitViewAreListed) {
    makeEntry(HKEY_CURRENT_USER, kUninstall, L"TidyrexFixtureWorks", L"Tidyrex Fixture",
              helperCommand(L"HKCU", L"TidyrexFixtureWorks", 0));
    // The 32-bit entry's command is never run; the entry only has to be listed and then removed.
    makeEntry(HKEY_LOCAL_MACHINE, kUninstall32, L"TidyrexFixture32", L"Tidyrex Fixture (32-bit)", L"x.exe");
    RegistrySource source(*reg, WindowsUninstallPlaces());
    std::map<std::string, SourceEntry> byKey;
    // Entries are indexed by key name, so a name found in more than one place keeps only the last
    // entry seen.
    for (auto& e : source.Entries()) byKey[e.KeyName] = e;
    ASSERT_TRUE(byKey.count("TidyrexFixtureWorks"));
    const SourceEntry& e = byKey["TidyrexFixtureWorks"];
    EXPECT_EQ(e.DisplayName, "Tidyrex Fixture");
    EXPECT_EQ(e.DisplayVersion, "1.2.3");
    EXPECT_EQ(e.Publisher, "Pelmora Test");
    EXPECT_TRUE(e.RunAsCommandLine);
    EXPECT_TRUE(byKey.count("TidyrexFixture32"));
    // RemoveUninstallKey must find the key in the 32-bit view where it was listed; a raw read
    // afterwards confirms the value is gone.
    EXPECT_TRUE(source.RemoveUninstallKey("TidyrexFixture32"));
    EXPECT_FALSE(test::win::ReadRaw(HKEY_LOCAL_MACHINE, std::wstring(kUninstall32) + L"TidyrexFixture32",
                                    L"DisplayName"));
}

TEST_F(WindowsUninstall, UninstallersRunInTurnWithTheirExitCodes) {
    makeEntry(HKEY_CURRENT_USER, kUninstall, L"TidyrexFixtureFails", L"Tidyrex Fixture (fails)",
              helperCommand(L"HKCU", L"TidyrexFixtureFails", 3));
    makeEntry(HKEY_CURRENT_USER, kUninstall, L"TidyrexFixtureWorks", L"Tidyrex Fixture (works)",
              helperCommand(L"HKCU", L"TidyrexFixtureWorks", 0));
    RegistrySource source(*reg, WindowsUninstallPlaces());
    std::vector<TMyUninstallList> entries;
    for (auto& e : source.Entries()) {
        // rfind with position 0 is a prefix test. It keeps only the fixture entries and drops any
        // other installed software.
        if (e.KeyName.rfind("TidyrexFixture", 0) != 0) continue;
        TMyUninstallList row;
        row.KeyName = e.KeyName;
        row.DisplayName = e.DisplayName;
        row.UninstallString = e.UninstallString;
        row.RunAsCommandLine = e.RunAsCommandLine;
        entries.push_back(row);
    }
    ASSERT_EQ(entries.size(), 2u);
    auto runner = platform::MakeSystemProcessRunner();
    RunReport report = RunUninstallers(entries, *runner);
    ASSERT_EQ(report.items.size(), 2u);
    for (const auto& item : report.items) {
        SCOPED_TRACE(item.entry.KeyName);
        ASSERT_TRUE(item.outcome.started) << item.outcome.error;
        // The failing entry's helper was given code 3 and the working one 0, so each outcome must
        // carry its own code.
        EXPECT_EQ(item.outcome.exitCode, item.entry.KeyName == "TidyrexFixtureFails" ? 3 : 0);
        EXPECT_EQ(item.outcome.succeeded(), item.entry.KeyName == "TidyrexFixtureWorks");
        // Each removed its own key before it ended, so the wait was real.
        EXPECT_FALSE(test::win::ReadRaw(HKEY_CURRENT_USER, std::wstring(kUninstall) + test::win::Wide(item.entry.KeyName),
                                        L"DisplayName"));
    }
    EXPECT_TRUE(report.notStarted().empty());

    // An entry whose program does not exist must be reported as not started rather than as a run
    // with an exit code.
    TMyUninstallList gone;
    gone.DisplayName = "gone";
    gone.UninstallString = "C:\\no\\such\\uninstall.exe /S";
    gone.RunAsCommandLine = true;
    RunReport missing = RunUninstallers({gone}, *runner);
    ASSERT_EQ(missing.notStarted().size(), 1u);
}

}  // namespace
}  // namespace tidyrex::uninstall
