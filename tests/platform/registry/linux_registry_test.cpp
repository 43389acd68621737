// The persisted registry: one hive file per root in a temporary XDG_CONFIG_HOME.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry_hive.h"
#include "platform/system.h"
#include "support/test_support.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> g_warnings;
void Collect(const char* message) { g_warnings.emplace_back(message); }

class LinuxRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { g_warnings.clear(); }

    std::unique_ptr<Registry> open() { return MakeSystemRegistry(*env_, Collect); }
    fs::path folder() const { return tmp_ / "config" / "pelmora-tidyrex"; }
    fs::path hiveFile() const { return folder() / "current-user.reg"; }

    std::vector<fs::path> corruptCopies() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(folder()))
            if (e.path().filename().string().rfind("current-user.reg.corrupt-", 0) == 0) out.push_back(e.path());
        return out;
    }

    TempDir tmp_;
    test::ScopedEnv xdg_{"XDG_CONFIG_HOME", (tmp_ / "config").string()};
    std::unique_ptr<Environment> env_ = MakeSystemEnvironment();
};

TEST_F(LinuxRegistryTest, ValuesPersistPerRoot) {
    {
        auto reg = open();
        EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "\\Software")) << "first run starts empty";
        ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\Software\\Tidy\\Options", "ShowHF", RegValue::Dword(0)));
        ASSERT_TRUE(reg->writeValue(RegRoot::ClassesRoot, "\\Folder\\shell", "", RegValue::String("verb")));
        ASSERT_TRUE(reg->flush());
    }
    EXPECT_TRUE(fs::exists(folder() / "current-user.reg"));
    EXPECT_TRUE(fs::exists(folder() / "classes-root.reg"));
    EXPECT_FALSE(fs::exists(folder() / "local-machine.reg")) << "an unchanged root is not written";
    EXPECT_NE(ReadFile(hiveFile()).find("\"ShowHF\"=dword:00000000"), std::string::npos);

    auto reg = open();
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, "software\\tidy\\options\\", "showhf"), RegValue::Dword(0));
    EXPECT_EQ(reg->readValue(RegRoot::ClassesRoot, "\\Folder\\shell", ""), RegValue::String("verb"));
    EXPECT_FALSE(reg->keyExists(RegRoot::LocalMachine, "\\Folder"));
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(LinuxRegistryTest, DestructorSavesAndReadingWritesNothing) {
    {
        auto reg = open();
        EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "\\A", "v").has_value());
        EXPECT_TRUE(reg->flush());
    }
    EXPECT_FALSE(fs::exists(folder())) << "reading alone creates no files";
    {
        auto reg = open();
        ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::String("kept")));
    }
    EXPECT_EQ(open()->readValue(RegRoot::CurrentUser, "\\A", "v"), RegValue::String("kept"));
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The file is replaced by a rename, never rewritten in place: a reader holding the
// old file (here: a second link to it) keeps the complete old content.
TEST_F(LinuxRegistryTest, SaveReplacesTheFileAtomically) {
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    ASSERT_TRUE(reg->flush());
    const std::string before = ReadFile(hiveFile());
    fs::create_hard_link(hiveFile(), tmp_ / "old-link");

    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(2)));
    ASSERT_TRUE(reg->flush());
    EXPECT_EQ(ReadFile(tmp_ / "old-link"), before);
    EXPECT_NE(ReadFile(hiveFile()), before);
    EXPECT_NE(ReadFile(hiveFile()).find("dword:00000002"), std::string::npos);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"current-user.reg"}) << "no temporary file is left behind";
}

TEST_F(LinuxRegistryTest, DamagedFilesAreKeptAsideAndDefaultsApply) {
    RegistryHive good;
    good.writeValue("\\Software\\Tidy", "ShowHF", RegValue::Dword(0));
    const std::string whole = good.toText();
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"garbage", "\x7f" "ELF\x01\x02 not a hive"},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"edited wrongly", "Pelmora Tidyrex registry hive, version 1\n[\\Software]\n\"ShowHF\"=yes\nEND\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        WriteFile(hiveFile(), c.bytes);
        g_warnings.clear();
        {
            auto reg = open();
            ASSERT_EQ(g_warnings.size(), 1u);
            EXPECT_NE(g_warnings[0].find("damaged"), std::string::npos) << g_warnings[0];
            EXPECT_NE(g_warnings[0].find("line "), std::string::npos) << g_warnings[0];
            EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "\\Software\\Tidy", "ShowHF").has_value());
            EXPECT_FALSE(fs::exists(hiveFile()));
            auto copies = corruptCopies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(ReadFile(copies[0]), c.bytes) << "the damaged file is kept byte for byte";
            EXPECT_NE(g_warnings[0].find(copies[0].string()), std::string::npos) << g_warnings[0];

            ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\Software\\Tidy", "Sound", RegValue::Dword(1)));
            ASSERT_TRUE(reg->flush());
        }
        EXPECT_TRUE(RegistryHive::parse(ReadFile(hiveFile())).has_value());
        EXPECT_EQ(corruptCopies().size(), 1u);
    }
}

TEST_F(LinuxRegistryTest, SecondDamagedFileDoesNotOverwriteTheFirstCopy) {
    WriteFile(hiveFile(), "first damaged file");
    open();
    WriteFile(hiveFile(), "second damaged file");
    open();
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents{ReadFile(copies[0]), ReadFile(copies[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damaged file", "second damaged file"}));
}

// A file that cannot be read is never replaced: its settings may be fine.
TEST_F(LinuxRegistryTest, UnreadableFileIsLeftAlone) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    WriteFile(hiveFile(), "Pelmora Tidyrex registry hive, version 1\nEND\n");
    fs::permissions(hiveFile(), fs::perms::none);
    auto reg = open();
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("cannot read"), std::string::npos);
    EXPECT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    EXPECT_FALSE(reg->flush());
    fs::permissions(hiveFile(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(hiveFile()), "Pelmora Tidyrex registry hive, version 1\nEND\n");
}

TEST_F(LinuxRegistryTest, HivePathThatIsAFolderIsLeftAlone) {
    fs::create_directories(hiveFile());
    auto reg = open();
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    EXPECT_FALSE(reg->flush());
    EXPECT_TRUE(fs::is_directory(hiveFile()));
}

TEST_F(LinuxRegistryTest, FailedSaveKeepsDataAndRetries) {
    WriteFile(tmp_ / "config", "a file where the folder should be");
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    EXPECT_FALSE(reg->flush());
    EXPECT_FALSE(reg->flush());
    ASSERT_EQ(g_warnings.size(), 1u) << "one warning until a save succeeds";
    EXPECT_NE(g_warnings[0].find("cannot save"), std::string::npos);
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, "\\A", "v"), RegValue::Dword(1));

    fs::remove(tmp_ / "config");
    EXPECT_TRUE(reg->flush()) << "the next flush retries";
    EXPECT_TRUE(fs::exists(hiveFile()));
}

}  // namespace
}  // namespace tidyrex::platform
