// Drives, the environment and user folders, processes and the locale on Windows.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process.h"
#include "platform/system.h"
#include "platform/thread_priority.h"
#include "support/test_support.h"
#include "windows/windows_fixture.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;

// TIDYREX_TEST_DRIVE names a drive letter scripts/test-windows added to the prefix's
// drive table.
TEST(WindowsVolumes, DriveLettersWithTypesSizesAndTheSystemDrive) {
    // Each entry is matched by its root path. The drive from TIDYREX_TEST_DRIVE is looked for as
    // the letter plus ":\", so "D" matches "D:\".
    auto volumes = MakeSystemVolumes()->list();
    const char* added = std::getenv("TIDYREX_TEST_DRIVE");
    const Volume* c = nullptr;
    const Volume* extra = nullptr;
    for (const auto& v : volumes) {
        if (v.root == fs::path("C:\\")) c = &v;
        if (added && v.root == fs::path(std::string(added) + ":\\")) extra = &v;
    }
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, VolumeKind::Fixed);
    EXPECT_TRUE(c->ready);
    EXPECT_GT(c->totalBytes, 0u);
    EXPECT_LE(c->freeBytes, c->totalBytes);
    EXPECT_TRUE(c->system);  // WINDIR is C:\windows
    if (added) {
        ASSERT_TRUE(extra) << added;
        EXPECT_TRUE(extra->ready);
        EXPECT_FALSE(extra->system);
    }
    auto holding = MakeSystemVolumes()->volumeOf("C:\\windows\\system32");
    ASSERT_TRUE(holding);
    EXPECT_EQ(holding->root, fs::path("C:\\"));
}

TEST(WindowsEnvironment, AppDataWindirAndTheProgramFolder) {
    auto env = MakeSystemEnvironment();
    ASSERT_TRUE(env->variable("APPDATA"));
    EXPECT_EQ(env->dataHome(), fs::path(*env->variable("APPDATA")));
    EXPECT_TRUE(env->variable("WINDIR"));
    EXPECT_FALSE(env->variable("TIDYREX_SURELY_NOT_SET"));
    // The environment's program folder must be the folder of the running test executable.
    EXPECT_EQ(env->programFolder(), test::win::ProgramFolder());
    EXPECT_TRUE(fs::exists(env->programFolder() / "Language"));
    {
        // Without the variable the Shell Folders value (or the known folder) is used.
        test::ScopedEnv unset("APPDATA", std::nullopt);
        EXPECT_FALSE(env->dataHome().empty());
        EXPECT_TRUE(fs::is_directory(env->dataHome()));
    }
}

TEST(WindowsProcess, ArgumentsArriveUnchangedAndExitCodesAreReported) {
    auto runner = MakeSystemProcessRunner();
    const fs::path helper = test::win::ProgramFolder() / "tidyrex-test-uninstaller.exe";
    // The helper refuses a wrong number of arguments with 100: quoting kept three as three.
    auto wrong = runner->runAndWait({helper.string(), "HKCU"});
    ASSERT_TRUE(wrong.started) << wrong.error;
    EXPECT_EQ(wrong.exitCode, 100);
    auto missing = runner->runAndWait({"C:\\no\\such\\program.exe"});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
    // The line is passed as written, with its own quoting. Once the quotes are honoured, HKCU and
    // "key with spaces" are still only two arguments, so the helper still answers 100.
    auto line = runner->runCommandLine("\"" + helper.string() + "\" HKCU \"key with spaces\"");
    EXPECT_EQ(line.exitCode, 100);
}

TEST(WindowsLocale, SeparatorsDatesAndComparison) {
    auto locale = MakeSystemLocale();
    EXPECT_FALSE(locale->thousandsSeparator().empty());
    EXPECT_FALSE(locale->decimalSeparator().empty());
    const std::string date = locale->shortDate({2024, 3, 9, 0, 0, 0});
    EXPECT_NE(date.find("2024"), std::string::npos);
    // The fields run year, month, day, hour, minute, second. The long time should show minute 5
    // zero-padded as "05".
    EXPECT_NE(locale->longTime({2024, 3, 9, 13, 5, 7}).find("05"), std::string::npos);
    // A plain byte comparison would put "Banana" first, since 'B' sorts before 'a'. A locale-aware
    // comparison orders by letter and puts "apple" first.
    EXPECT_LT(locale->compare("apple", "Banana"), 0);
    // Case folding must cover non-ASCII letters, so the umlauted upper- and lower-case forms
    // compare equal.
    EXPECT_EQ(locale->compareNoCase("ÄPFEL", "äpfel"), 0);
    EXPECT_TRUE(SetCurrentThreadPriority(2));
    EXPECT_TRUE(SetCurrentThreadPriority(4));
}

}  // namespace
}  // namespace tidyrex::platform
