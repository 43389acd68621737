// The cleanup's own files: the rule lists at the scan's start, userpath.ini and qsm.ini,
// when they hold lines in another encoding, line breaks, or cannot be read.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cleanup/quick_base.h"
#include "core/cleanup/scan.h"
#include "core/cleanup/targets.h"
#include "platform/memory/memory_registry.h"
#include "platform/memory/memory_volumes.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

enum class Broken { DanglingLink, Folder, NoPermission };

// Puts something unreadable at path; false when the case cannot be made (root reads all).
bool breakFile(const fs::path& path, Broken broken, const std::string& contents) {
    fs::create_directories(path.parent_path());
    switch (broken) {
        case Broken::DanglingLink: fs::create_symlink("../dotfiles/" + path.filename().string(), path); break;
        case Broken::Folder: fs::create_directories(path); break;
        case Broken::NoPermission:
            if (test::RunningAsRoot()) return false;
            WriteFile(path, contents);
            fs::permissions(path, fs::perms::owner_write);
            break;
    }
    return true;
}

// The thing at path is as breakFile left it.
void expectUntouched(const fs::path& path, Broken broken, const std::string& contents) {
    switch (broken) {
        case Broken::DanglingLink: EXPECT_TRUE(fs::is_symlink(path) && !fs::exists(path)); break;
        case Broken::Folder: EXPECT_TRUE(fs::is_directory(path)); break;
        case Broken::NoPermission:
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(ReadFile(path), contents);
            break;
    }
}

class NoEnvironment final : public platform::Environment {
public:
    explicit NoEnvironment(fs::path home) : home_(std::move(home)) {}
    std::optional<std::string> variable(std::string_view) const override { return std::nullopt; }
    fs::path homeFolder() const override { return home_; }
    fs::path dataHome() const override { return home_ / "data"; }
    fs::path configHome() const override { return home_ / "config"; }
    fs::path programFolder() const override { return home_ / "program"; }
    fs::path executablePath() const override { return home_ / "program/tidyrex"; }

private:
    fs::path home_;
};

}  // namespace

// A rule or exclusion list that is there but cannot be read stops the scan at its start;
// the duplicate exclusions are not the scan's and only get reported.
TEST(ScanStart, AListThatCannotBeReadStopsIt) {
    struct Case {
        const char* file;
        Broken broken;
        bool stops;
    };
    const Case cases[] = {
        {"uexclusions.ini", Broken::DanglingLink, true}, {"fexclusions.ini", Broken::Folder, true},
        {"uempty.ini", Broken::NoPermission, true},      {"sweeprx.ini", Broken::DanglingLink, true},
        {"utmpfldrs.ini", Broken::Folder, true},         {"customfldrs.ini", Broken::NoPermission, true},
        {"udupes_ex.ini", Broken::DanglingLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir tmp;
        NoEnvironment env(tmp.path());
        platform::MemoryRegistry registry;
        const fs::path config = tmp / "Config";
        WriteFile(config / "exclusions.ini", "*/keep/*\r\n");
        WriteFile(config / "sweeprx.ini", "*.tmp=Temporary files=True\r\n");
        fs::remove(config / c.file);
        if (!breakFile(config / c.file, c.broken, "*.doc\r\n")) continue;

        RuleLists lists(config, registry, env);
        RuleSnapshot rules;
        rules.masks = {{"untouched", "by a failed start"}};
        ListsReport report;
        std::optional<std::string> error = LoadScanRules(lists, rules, &report);
        EXPECT_EQ(report.errors.size(), 1u);
        if (c.stops) {
            ASSERT_TRUE(error);
            EXPECT_NE(error->find((config / c.file).string()), std::string::npos) << *error;
            ASSERT_EQ(rules.masks.size(), 1u);
            EXPECT_EQ(rules.masks[0].mask, "untouched");
            EXPECT_TRUE(rules.fileExclusions.empty());
        } else {
            EXPECT_FALSE(error);
            EXPECT_EQ(rules.fileExclusions, std::vector<std::string>{"*/keep/*"});
        }
        expectUntouched(config / c.file, c.broken, "*.doc\r\n");
    }
}

// userpath.ini: every line a path kept as its bytes; a line in Windows-1252 that names
// a UTF-8 folder is read so; a path with a line break is listed but not written.
TEST(UserPaths, LinesArePathsKeptAsBytes) {
    TempDir tmp;
    const std::string root = tmp.path().string() + "/";
    const std::string utf8 = root + "M\xC3\xBCll/";
    const std::string raw = root + "B\xFC" "cher/";                   // a Latin-1 folder name on disk
    const std::string cp1252Line = root + "Caf\xE9/";                // names the UTF-8 folder below
    const std::string cafe = root + "Caf\xC3\xA9/";
    const std::string twoLines = root + "two\nlines/";
    for (const auto& f : {utf8, raw, cafe, twoLines}) fs::create_directories(f);
    platform::MemoryVolumes volumes;
    TargetList list(volumes, tmp / "data");
    WriteFile(list.userPathFile(), utf8 + "\r\n" + raw + "\r\n" + cp1252Line + "\r\n");

    list.FillTargetList();
    std::vector<std::string> captions;
    for (const auto& r : list.rows()) captions.push_back(r.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{utf8, raw, cafe}));
    EXPECT_TRUE(list.problems().empty());

    EXPECT_TRUE(list.AddUserFolder(twoLines));
    EXPECT_EQ(list.rows().back().caption, twoLines);
    ASSERT_EQ(list.problems().size(), 1u);
    EXPECT_NE(list.problems()[0].find("two\\nlines"), std::string::npos) << list.problems()[0];
    EXPECT_EQ(ReadFile(list.userPathFile()), utf8 + "\r\n" + raw + "\r\n" + cafe + "\r\n");
}

// A folder written without its final "/" (by hand) is the same folder: one row, whose
// caption ends with "/", and adding it again adds nothing.
TEST(UserPaths, AFolderWithoutItsSlashIsListedOnce) {
    TempDir tmp;
    fs::create_directories(tmp / "Work");
    const std::string bare = (tmp / "Work").string();
    platform::MemoryVolumes volumes;
    volumes.add("/", platform::VolumeKind::Fixed, true, true);
    TargetList list(volumes, tmp / "data");
    WriteFile(list.userPathFile(), bare + "\r\n" + bare + "/\r\n/\r\n");
    list.FillTargetList();
    std::vector<std::string> captions;
    for (const auto& r : list.rows()) captions.push_back(r.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"/", bare + "/"}));
    EXPECT_FALSE(list.AddUserFolder(bare));
    EXPECT_EQ(list.rows().size(), 2u);
}

TEST(UserPaths, AFileThatCannotBeReadIsNeverWrittenOver) {
    for (Broken broken : {Broken::DanglingLink, Broken::Folder, Broken::NoPermission}) {
        SCOPED_TRACE(static_cast<int>(broken));
        TempDir tmp;
        fs::create_directories(tmp / "Work");
        platform::MemoryVolumes volumes;
        TargetList list(volumes, tmp / "data");
        const std::string kept = (tmp / "Kept").string() + "/\r\n";
        if (!breakFile(list.userPathFile(), broken, kept)) continue;
        list.FillTargetList();
        ASSERT_EQ(list.problems().size(), 1u);
        EXPECT_NE(list.problems()[0].find(list.userPathFile().string()), std::string::npos);
        EXPECT_TRUE(list.AddUserFolder((tmp / "Work").string()));  // listed for this run only
        EXPECT_EQ(list.rows().size(), 1u);
        ASSERT_EQ(list.problems().size(), 1u);
        expectUntouched(list.userPathFile(), broken, kept);
    }
}

// An addition before the list was ever filled keeps the folders already in the file.
TEST(UserPaths, AddingBeforeFillingKeepsTheFile) {
    TempDir tmp;
    fs::create_directories(tmp / "Old");
    fs::create_directories(tmp / "New");
    platform::MemoryVolumes volumes;
    TargetList list(volumes, tmp / "data");
    const std::string old = (tmp / "Old").string() + "/";
    WriteFile(list.userPathFile(), old + "\r\n");
    EXPECT_TRUE(list.AddUserFolder((tmp / "New").string()));
    EXPECT_EQ(ReadFile(list.userPathFile()), old + "\r\n" + (tmp / "New").string() + "/\r\n");
}

// qsm.ini: records hold paths, so every line keeps its bytes; one odd line changes no other.
TEST(QuickBaseFile, RecordsKeepTheirBytes) {
    TempDir tmp;
    QuickBase base(tmp / "data");
    const std::string utf8 = "\"-1\",\"a.tmp\",\"/home/u/M\xC3\xBCll/\",\"Temporary files\"";
    const std::string raw = "\"-1\",\"b\xFC.tmp\",\"/home/u/B\xFC" "cher/\",\"Tempor\xE4re Dateien\"";
    WriteFile(base.file(), utf8 + "\r\n" + raw + "\r\n");
    ASSERT_TRUE(base.ShowBaseInfo().present);
    EXPECT_EQ(base.lines(), (std::vector<std::string>{utf8, raw}));
    base.RecordRemovedItem("c.tmp", "/home/u/M\xC3\xBCll/", "Temporary files", "Empty folder");
    base.RecordRemovedItem("two\nlines.tmp", "/home/u/", "Temporary files", "Empty folder");
    ASSERT_TRUE(base.SaveBase());
    const std::string added = "\"-1\",\"c.tmp\",\"/home/u/M\xC3\xBCll/\",\"Temporary files\"";
    EXPECT_EQ(ReadFile(base.file()), utf8 + "\r\n" + raw + "\r\n" + added + "\r\n");
    ASSERT_EQ(base.notSaved().size(), 1u);
    EXPECT_NE(base.notSaved()[0].find("two\\nlines.tmp"), std::string::npos);
}

TEST(QuickBaseFile, AFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string record = "\"-1\",\"a.tmp\",\"/home/u/\",\"Temporary files\"\r\n";
    for (bool loadFirst : {true, false}) {
        for (Broken broken : {Broken::DanglingLink, Broken::Folder, Broken::NoPermission}) {
            SCOPED_TRACE(std::to_string(loadFirst) + " " + std::to_string(static_cast<int>(broken)));
            TempDir tmp;
            QuickBase base(tmp / "data");
            if (!breakFile(base.file(), broken, record)) continue;
            if (loadFirst) {
                EXPECT_FALSE(base.ShowBaseInfo().present);
                EXPECT_NE(base.readError().find(base.file().string()), std::string::npos) << base.readError();
            }
            base.RecordRemovedItem("b.tmp", "/home/u/", "Temporary files", "Empty folder");
            std::string error;
            EXPECT_FALSE(base.SaveBase(&error));
            EXPECT_NE(error.find(base.file().string()), std::string::npos) << error;
            expectUntouched(base.file(), broken, record);
        }
    }
}

// Records learnt before the base was ever loaded are added to the file's, not put in their place.
TEST(QuickBaseFile, SavingBeforeLoadingKeepsTheFile) {
    TempDir tmp;
    QuickBase base(tmp / "data");
    const std::string old = "\"-1\",\"a.tmp\",\"/home/u/\",\"Temporary files\"";
    WriteFile(base.file(), old + "\r\n");
    base.RecordRemovedItem("A.TMP", "/HOME/U/", "Temporary files", "Empty folder");  // the same record
    base.RecordRemovedItem("b.tmp", "/home/u/", "Temporary files", "Empty folder");
    ASSERT_TRUE(base.SaveBase());
    EXPECT_EQ(ReadFile(base.file()), old + "\r\n\"-1\",\"b.tmp\",\"/home/u/\",\"Temporary files\"\r\n");
}
