#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings/data_folder.h"
#include "core/settings/options.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class DataFolderTest : public ::testing::Test {
protected:
    TempDir dir;
    platform::MemoryRegistry registry;
    fs::path data = dir / "home/.local/share/Pelmora Tidyrex";
    fs::path program = dir / "program/config";
    fs::path config = data / "Config";
    Options options{registry, data};

    void SetUp() override {
        WriteFile(program / "sweeprx.ini", "*.tmp=Temporary files=True\r\n");
        WriteFile(program / "fexclusions.ini", ".git\r\n");
    }
};

TEST_F(DataFolderTest, FirstStartCopiesAndSecondStartWithTheSameBuildDoesNot) {
    DataFolderResult first = DataFolderCheck(data, program, options);
    EXPECT_TRUE(first.copied);
    EXPECT_FALSE(first.copyFailed);
    EXPECT_EQ(first.filesCopied, 2u);
    EXPECT_TRUE(fs::is_directory(data / "Disabled_Startup"));
    EXPECT_EQ(ReadFile(config / "sweeprx.ini"), "*.tmp=Temporary files=True\r\n");
    EXPECT_EQ(options.Config_Version(), kBuildDate);

    WriteFile(config / "sweeprx.ini", "edited by SaveLists\r\n");
    DataFolderResult second = DataFolderCheck(data, program, options);
    EXPECT_FALSE(second.copied);
    EXPECT_EQ(ReadFile(config / "sweeprx.ini"), "edited by SaveLists\r\n");
}

TEST_F(DataFolderTest, AnotherBuildReplacesDefaultsAndLeavesUserFiles) {
    DataFolderCheck(data, program, options);
    WriteFile(config / "sweeprx.ini", "changed\r\n");
    WriteFile(config / "usweeprx.ini", "*.mine=Mine=True\r\n");
    WriteFile(config / "dupes.ini", "kept\r\n");

    DataFolderResult result = DataFolderCheck(data, program, options, kBuildDate + 30);
    EXPECT_TRUE(result.copied);
    EXPECT_EQ(ReadFile(config / "sweeprx.ini"), "*.tmp=Temporary files=True\r\n");
    EXPECT_EQ(ReadFile(config / "usweeprx.ini"), "*.mine=Mine=True\r\n");
    EXPECT_EQ(ReadFile(config / "dupes.ini"), "kept\r\n");
    EXPECT_EQ(options.Config_Version(), kBuildDate + 30);
}

TEST_F(DataFolderTest, MissingSubFolderCopiesAgainEvenWithTheSameBuild) {
    DataFolderCheck(data, program, options);
    WriteFile(config / "sweeprx.ini", "changed\r\n");
    fs::remove(data / "Disabled_Startup");
    EXPECT_TRUE(DataFolderCheck(data, program, options).copied);
    EXPECT_TRUE(fs::is_directory(data / "Disabled_Startup"));
    EXPECT_EQ(ReadFile(config / "sweeprx.ini"), "*.tmp=Temporary files=True\r\n");
}

TEST_F(DataFolderTest, FailedCopyIsReportedAndNotRetried) {
    fs::remove_all(program);
    DataFolderResult first = DataFolderCheck(data, program, options);
    EXPECT_TRUE(first.copyFailed);
    EXPECT_FALSE(first.errors.empty());
    EXPECT_EQ(options.Config_Version(), kBuildDate);  // stamped anyway
    EXPECT_TRUE(fs::is_directory(config));
    EXPECT_FALSE(DataFolderCheck(data, program, options).copied);
}

TEST_F(DataFolderTest, UnreadableDefaultFileFailsAloneTheOthersAreCopied) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    fs::permissions(program / "sweeprx.ini", fs::perms::none);
    DataFolderResult result = DataFolderCheck(data, program, options);
    EXPECT_TRUE(result.copyFailed);
    EXPECT_EQ(result.filesCopied, 1u);
    EXPECT_EQ(ReadFile(config / "fexclusions.ini"), ".git\r\n");
}

TEST_F(DataFolderTest, RestoreDefaultFilesCopiesInEveryCase) {
    DataFolderCheck(data, program, options);
    WriteFile(config / "fexclusions.ini", "changed\r\n");
    WriteFile(config / "ufexclusions.ini", "mine\r\n");
    DataFolderResult result = RestoreDefaultFiles(data, program, options);
    EXPECT_TRUE(result.copied);
    EXPECT_FALSE(result.copyFailed);
    EXPECT_EQ(ReadFile(config / "fexclusions.ini"), ".git\r\n");
    EXPECT_EQ(ReadFile(config / "ufexclusions.ini"), "mine\r\n");
}

}  // namespace
}  // namespace tidyrex
