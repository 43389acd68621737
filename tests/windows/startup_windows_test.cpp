// The startup manager on Windows: Run values of the real registry and Startup folder
// shortcuts, through the engine's operations with the Win32 seams.

#include <gtest/gtest.h>

#include "core/startup/inventory.h"
#include "core/startup/operations.h"
#include "platform/system.h"
#include "platform/windows/shell_link.h"
#include "support/test_support.h"
#include "windows/windows_fixture.h"

namespace tidyrex::startup {
namespace {

namespace fs = std::filesystem;
using platform::win::ReadShellLink;
using platform::win::ShellLink;
using platform::win::WriteShellLink;

constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Disabled Run values are kept here, one subkey per entry name with the command in its Path value.
constexpr wchar_t kStore[] = L"Software\\Pelmora Software\\Tidyrex\\Disabled_Startup";

class WindowsStartup : public ::testing::Test {
protected:
    // SetUp runs after the members are built, so `reg` exists here.
    void SetUp() override {
        config = WindowsStartupConfig(*reg, data.path());
        // With the common folders cleared as well, listings hold only this test's shortcuts and
        // the Run values.
        config.userFolder = folder.path();  // the shortcuts of these tests only
        config.commonFolders.clear();
        config.readLauncherTarget = [](const fs::path& f) { return platform::win::ShortcutTargetOf(f); };
        config.writeLauncher = platform::win::WriteCommandShortcut;
    }
    // The Run value and both store subkeys live in the real HKEY_CURRENT_USER and are removed
    // whether the test passed or not.
    void TearDown() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRun, L"Tidyrex Seam Test");
        test::win::DeleteRawKey(HKEY_CURRENT_USER, std::wstring(kStore) + L"\\Tidyrex Seam Test");
        test::win::DeleteRawKey(HKEY_CURRENT_USER, std::wstring(kStore) + L"\\Seam Shortcut.lnk");
    }

    // Reloads every entry on each call, so it reflects the state after a disable or enable; the
    // first entry with a matching name wins.
    std::optional<StartupEntry> row(const std::string& name) {
        for (auto& r : LoadStartupEntries(config))
            if (r.Name == name) return r;
        return std::nullopt;
    }

    test::TempDir data, folder;
    std::unique_ptr<platform::Environment> env = platform::MakeSystemEnvironment();
    std::unique_ptr<platform::Registry> reg = platform::MakeSystemRegistry(*env);
    StartupConfig config;
};

TEST_F(WindowsStartup, ARunValueWithQuotesAndArgumentsSurvivesDisableAndEnableByteForByte) {
    // A quoted path with a non-ASCII character, escaped quotes in an argument and two trailing
    // spaces; all of it must survive unchanged.
    const std::wstring command = L"\"C:\\Program Files\\Tidy Test\\app \u00e9.exe\" /minimized --title=\"a \\\"b\\\"\"  ";
    test::win::WriteRawString(HKEY_CURRENT_USER, kRun, L"Tidyrex Seam Test", command);
    // The raw value is kept so its type and bytes can be compared after enabling again.
    auto before = test::win::ReadRaw(HKEY_CURRENT_USER, kRun, L"Tidyrex Seam Test");
    ASSERT_TRUE(before);

    auto active = row("Tidyrex Seam Test");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->Location, "HKEY_CURRENT_USER\\..\\Run");
    // File holds the whole command line in UTF-8, not only the program path.
    EXPECT_EQ(active->File, test::win::Utf8(command));
    StartupEntry entry = *active;
    // Disabling removes the Run value and stores its text under the store key, in Path.
    ASSERT_TRUE(DisableEntry(config, entry).ok());
    EXPECT_FALSE(test::win::ReadRaw(HKEY_CURRENT_USER, kRun, L"Tidyrex Seam Test"));
    auto stored = test::win::ReadRaw(HKEY_CURRENT_USER, std::wstring(kStore) + L"\\Tidyrex Seam Test", L"Path");
    ASSERT_TRUE(stored);
    EXPECT_EQ(test::win::TextOf(*stored), command);

    auto disabled = row("Tidyrex Seam Test");
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->Status, EntryStatus::Disabled);
    ASSERT_TRUE(EnableEntry(config, *disabled).ok());
    auto after = test::win::ReadRaw(HKEY_CURRENT_USER, kRun, L"Tidyrex Seam Test");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->type, before->type);
    // The same type and the same bytes, trailing spaces included.
    EXPECT_EQ(after->bytes, before->bytes);
}

TEST_F(WindowsStartup, AShortcutKeepsTargetArgumentsAndWorkingFolder) {
    // The fields are target, arguments, working folder and description, in that order.
    const ShellLink link{"C:\\windows\\system32\\notepad.exe", "/p \"C:\\a b\\\u00fc.txt\"", "C:\\windows\\temp",
                         "a test shortcut"};
    const fs::path file = folder / "Seam Shortcut.lnk";
    std::string error;
    ASSERT_TRUE(WriteShellLink(file, link, &error)) << error;
    EXPECT_EQ(ReadShellLink(file), link);

    auto active = row("Seam Shortcut.lnk");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->Type, EntryType::Link);
    EXPECT_EQ(active->File, link.target);
    StartupEntry entry = *active;
    ASSERT_TRUE(DisableEntry(config, entry).ok());
    EXPECT_FALSE(test::win::Exists(file));
    // The disabled shortcut moves into Disabled_Startup under the data folder with all its fields
    // intact.
    EXPECT_EQ(ReadShellLink(data / "Disabled_Startup" / "Seam Shortcut.lnk"), link);
    auto disabled = row("Seam Shortcut.lnk");
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->File, link.target);
    ASSERT_TRUE(EnableEntry(config, *disabled).ok());
    EXPECT_EQ(ReadShellLink(file), link);
    // A shortcut that does not exist reads back as an empty optional.
    EXPECT_FALSE(ReadShellLink(folder / "missing.lnk"));
}

TEST_F(WindowsStartup, CreatedEntriesAreRunValuesAndShortcuts) {
    // RunLocations()[0] is the Run key under HKEY_CURRENT_USER, as the raw read from kRun shows.
    ASSERT_TRUE(CreateRunValue(config, RunLocations()[0], "Tidyrex Seam Test", "\"C:\\x y\\z.exe\" -a").ok());
    auto raw = test::win::ReadRaw(HKEY_CURRENT_USER, kRun, L"Tidyrex Seam Test");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(test::win::TextOf(*raw), L"\"C:\\x y\\z.exe\" -a");

    // The quoted program path is split from its arguments, and the working folder becomes that
    // program's folder, C:\Program Files\m.
    ASSERT_TRUE(CreateLauncher(config, folder.path(), "Made Here", "\"C:\\Program Files\\m\\m.exe\" --start now").ok());
    auto made = ReadShellLink(folder / "Made Here.lnk");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->target, "C:\\Program Files\\m\\m.exe");
    EXPECT_EQ(made->arguments, "--start now");
    EXPECT_EQ(made->workingFolder, "C:\\Program Files\\m");
    // A launcher whose name already exists is refused.
    EXPECT_FALSE(CreateLauncher(config, folder.path(), "Made Here", "C:\\other.exe").ok());  // exists
    ASSERT_TRUE(DeleteEntry(config, *row("Made Here.lnk")).ok());
    EXPECT_FALSE(test::win::Exists(folder / "Made Here.lnk"));
}

}  // namespace
}  // namespace tidyrex::startup
