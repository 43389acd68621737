/*
 * Checks how DataFolderCheck fills the per-user data folder from the program folder's default list
 * files and stamps Options' Config_Version with a build value. It also checks how ReadLineFile
 * tells a missing list file from one that is there but cannot be read. The fixture writes two
 * default files into a temp program folder. Options sits on an in-memory registry, so the stamp
 * written by one call is still there for the next call in the same test. Whether a later call
 * copies again depends on the stored stamp, the build passed in and whether Disabled_Startup
 * exists.
 */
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

// Members are built in declaration order: data and program need dir, and options needs registry
// and data, so moving dir or registry below them would use them before they exist.
class DataFolderTest : public ::testing::Test {
protected:
    TempDir dir;
    platform::MemoryRegistry registry;
    fs::path data = dir / "home/.local/share/Pelmora Tidyrex";
    fs::path program = dir / "program/config";
    fs::path config = data / "Config";
    Options options{registry, data};

    // Exactly two CRLF files are shipped here; the filesCopied counts of 2 and 1 below depend on
    // that number.
    void SetUp() override {
        WriteFile(program / "sweeprx.ini", "*.tmp=Temporary files=True\r\n");
        WriteFile(program / "fexclusions.ini", ".git\r\n");
    }
};

// The version stamp written by the first call is what makes the second call skip the copy, so the
// edited file survives.
TEST_F(DataFolderTest, FirstStartCopiesAndSecondStartWithTheSameBuildDoesNot) {
    DataFolderResult first = DataFolderCheck(data, program, options);
    EXPECT_TRUE(first.copied);
    EXPECT_FALSE(first.copyFailed);
    EXPECT_EQ(first.filesCopied, 2u);
    EXPECT_TRUE(fs::is_directory(data / "Disabled_Startup"));
    EXPECT_EQ(ReadFile(config / "sweeprx.ini"), "*.tmp=Temporary files=True\r\n");
    EXPECT_EQ(options.Config_Version(), kBuildDate);

    // Stands for a save made between two starts; the same build must not overwrite it.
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

    // A build value other than the stored stamp forces a copy. Shipped defaults are replaced, but
    // the u-prefixed user file and a file with no shipped default keep their content, and the new
    // value becomes the stamp.
    DataFolderResult result = DataFolderCheck(data, program, options, kBuildDate + 30);
    EXPECT_TRUE(result.copied);
    EXPECT_EQ(ReadFile(config / "sweeprx.ini"), "*.tmp=Temporary files=True\r\n");
    EXPECT_EQ(ReadFile(config / "usweeprx.ini"), "*.mine=Mine=True\r\n");
    EXPECT_EQ(ReadFile(config / "dupes.ini"), "kept\r\n");
    EXPECT_EQ(options.Config_Version(), kBuildDate + 30);
}

// A missing Disabled_Startup triggers the copy even when the stamp matches, so an incomplete data
// folder is rebuilt and its defaults are replaced.
TEST_F(DataFolderTest, MissingSubFolderCopiesAgainEvenWithTheSameBuild) {
    DataFolderCheck(data, program, options);
    WriteFile(config / "sweeprx.ini", "changed\r\n");
    fs::remove(data / "Disabled_Startup");
    EXPECT_TRUE(DataFolderCheck(data, program, options).copied);
    EXPECT_TRUE(fs::is_directory(data / "Disabled_Startup"));
    EXPECT_EQ(ReadFile(config / "sweeprx.ini"), "*.tmp=Temporary files=True\r\n");
}

// With no program folder there is nothing to copy. The failure is reported, yet the stamp is still
// written and Config is still created, so the next start with the same build does not try again.
TEST_F(DataFolderTest, FailedCopyIsReportedAndNotRetried) {
    fs::remove_all(program);
    DataFolderResult first = DataFolderCheck(data, program, options);
    EXPECT_TRUE(first.copyFailed);
    EXPECT_FALSE(first.errors.empty());
    EXPECT_EQ(options.Config_Version(), kBuildDate);  // stamped anyway
    EXPECT_TRUE(fs::is_directory(config));
    EXPECT_FALSE(DataFolderCheck(data, program, options).copied);
}

// Only one default is made unreadable. The copy goes on file by file, so one file still arrives.
// Root ignores permission bits, hence the skip.
TEST_F(DataFolderTest, UnreadableDefaultFileFailsAloneTheOthersAreCopied) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    fs::permissions(program / "sweeprx.ini", fs::perms::none);
    DataFolderResult result = DataFolderCheck(data, program, options);
    EXPECT_TRUE(result.copyFailed);
    EXPECT_EQ(result.filesCopied, 1u);
    EXPECT_EQ(ReadFile(config / "fexclusions.ini"), ".git\r\n");
}

// RestoreDefaultFiles does not look at the stamp: right after a normal check it still overwrites
// an edited default, and it leaves the u-prefixed user file alone.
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

// Only a path where nothing is counts as missing; whatever is there but cannot be read
// must never pass for an empty list.
TEST(ReadLineFileTest, MissingReadOrUnreadable) {
    // Each case gets its own numbered subfolder, so a link or file left by one case cannot change
    // the result of another.
    TempDir dir;
    using State = LineFile::State;
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        State state;
        std::vector<std::string> lines;
        bool needsNonRoot = false;
    };
    // The "lines" case: the three leading bytes do not appear in the result, CRLF and LF both end
    // a line, an empty middle line is kept, a last line without an ending is kept, and non-UTF-8
    // bytes come back unchanged.
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, State::Missing, {}},
        {"lines", [](const fs::path& p) { WriteFile(p, "\xEF\xBB\xBF" "a\r\n\r\nb\xE9\nc"); }, State::Read,
         {"a", "", "b\xE9", "c"}},
        {"empty", [](const fs::path& p) { WriteFile(p, ""); }, State::Read, {}},
        {"link to a file",
         [](const fs::path& p) {
             WriteFile(p.parent_path() / "real.ini", "x\r\n");
             // The link target is relative, so it resolves inside the link's own folder; a link to
             // a readable file reads like the file.
             fs::create_symlink("real.ini", p);
         },
         State::Read, {"x"}},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("gone.ini", p); }, State::Unreadable, {}},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, State::Unreadable, {}},
        {"no permission",
         [](const fs::path& p) {
             WriteFile(p, "x\r\n");
             // Leaving only owner_write takes away read permission, so the file exists but cannot
             // be opened; this is why the case is marked needsNonRoot.
             fs::permissions(p, fs::perms::owner_write);
         },
         State::Unreadable, {}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && test::RunningAsRoot()) continue;  // root reads every file
        fs::path folder = dir / std::to_string(n++);
        fs::create_directories(folder);
        fs::path file = folder / "list.ini";
        c.make(file);
        LineFile read = ReadLineFile(file);
        EXPECT_EQ(read.state, c.state);
        EXPECT_EQ(read.lines, c.lines);
        // An Unreadable result must name the full path in its error text; the other two states
        // must carry an empty error.
        if (c.state == State::Unreadable) EXPECT_NE(read.error.find(file.string()), std::string::npos) << read.error;
        else EXPECT_EQ(read.error, "");
    }
    // A file where a folder of the path should be: nothing can be there, so it is missing.
    WriteFile(dir / "plain", "x");
    EXPECT_EQ(ReadLineFile(dir / "plain" / "list.ini").state, State::Missing);
}

}  // namespace
}  // namespace tidyrex
