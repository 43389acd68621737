/*
 * Exercises RuleLists, which loads the list files of a Config folder into entries per ListKind,
 * saves them back by each entry's origin and reports skipped, unsaved and failed files or lines.
 * It also covers the helpers SplitListLine and ParseDays, and BuiltInMaskEntries. ListsTest gives
 * a RuleLists a temp Config folder, an in-memory registry and a FakeEnvironment rooted at the temp
 * dir. A typical test writes raw bytes, calls LoadLists (and LoadListOfCustomFolders for
 * customfldrs.ini, which LoadLists does not read), edits entries in place, then checks the report
 * and the bytes on disk. Built-in mask flags are kept in the registry under kMasksKey, not in a
 * file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/settings/builtin_masks.h"
#include "core/settings/rule_lists.h"
#include "core/settings/settings.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Puts every folder the lists code can ask for under one home path. Variable lookups are answered
// only from vars, so each test decides which environment variables exist.
class FakeEnvironment final : public platform::Environment {
public:
    explicit FakeEnvironment(fs::path home) : home_(std::move(home)) {}
    std::map<std::string, std::string> vars;

    std::optional<std::string> variable(std::string_view name) const override {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    }
    fs::path homeFolder() const override { return home_; }
    fs::path dataHome() const override { return home_ / ".local/share"; }
    fs::path configHome() const override { return home_ / ".config"; }
    fs::path programFolder() const override { return home_ / "program"; }
    fs::path executablePath() const override { return home_ / "program/tidyrex"; }

private:
    fs::path home_;
};

class ListsTest : public ::testing::Test {
protected:
    TempDir dir;
    // env needs dir.path(), and lists needs config, registry and env, so this declaration order is
    // also the construction order they rely on.
    FakeEnvironment env{dir.path()};
    platform::MemoryRegistry registry;
    fs::path config = dir / "data/Config";
    RuleLists lists{config, registry, env};

    void write(const std::string& name, const std::string& bytes) { WriteFile(config / name, bytes); }
    std::string read(const std::string& name) { return ReadFile(config / name); }
    // Takes the first field of each entry in list order, so tests can compare order and content
    // without looking at descriptions or flags.
    std::vector<std::string> firsts(ListKind kind) {
        std::vector<std::string> out;
        for (auto& e : lists.entries(kind)) out.push_back(e.first());
        return out;
    }
};

// Empty fields are dropped wherever they fall. "*.tmp==True" gives two fields, not three, and a
// line made only of separators gives none.
TEST(ListLineTest, SplitsFromTheRightDroppingEmptyFields) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"*.tmp=Temporary files=True", {"*.tmp", "Temporary files", "True"}},
        {"*.tmp==True", {"*.tmp", "True"}},
        {"=*.tmp=desc=", {"*.tmp", "desc"}},
        {"a=b=c=True", {"a", "b", "c", "True"}},
        {"no separator", {"no separator"}},
        {"===", {}},
    };
    for (auto& c : cases) EXPECT_EQ(SplitListLine(c.line), c.fields) << c.line;
}

// Only plain decimal digits that fit in int32 are accepted. A sign, spaces, units, an exponent,
// empty text, or any value from 2147483648 up is refused.
TEST(ListLineTest, DaysMustBeAWholeNumber) {
    EXPECT_EQ(ParseDays("0"), 0);
    EXPECT_EQ(ParseDays("1095"), 1095);
    EXPECT_EQ(ParseDays("2147483647"), 2147483647);  // the scan saturates its age limit
    for (const char* bad : {"", "-1", "+7", " 7", "7 days", "1e3", "2147483648", "99999999999"})
        EXPECT_FALSE(ParseDays(bad)) << bad;
}

// The flag is the last field, and only "false" in any letter case switches an entry off. So "yes",
// "0" and " false" with a leading space all read as active.
TEST_F(ListsTest, FlagWordsInAnyCase) {
    write("sweeprx.ini",
          "a=d=True\r\nb=d=TRUE\r\nc=d=false\r\nd=d=FALSE\r\ne=d=FaLsE\r\nf=d=yes\r\ng=d=0\r\nh=d= false\r\n");
    lists.LoadLists();
    std::map<std::string, bool> active;
    for (auto& e : lists.entries(ListKind::Masks)) active[e.first()] = e.active;
    std::map<std::string, bool> expected = {{"a", true},  {"b", true},  {"c", false}, {"d", false},
                                            {"e", false}, {"f", true},  {"g", true},  {"h", true}};
    EXPECT_EQ(active, expected);
}

// A line with a surplus leftmost field loses that field: "old=*.bak=Backups=False" gives fields
// "*.bak" and "Backups".
TEST_F(ListsTest, ReadsEveryLineFormat) {
    // LF only, a surplus field on the left, blank and whitespace lines, "=" in exclusions.
    write("sweeprx.ini", "\n*.tmp=Temporary files=True\nold=*.bak=Backups=False\n   \n");
    write("tmpfldrs.ini", "*/.cache/thumbnails=0=True\r\n\r\n*/cache=1=True\r\n");
    write("customfldrs.ini", "/tmp/=*=Old files=7=True\r\n");
    write("fexclusions.ini", "\r\n.git\r\n\r\n\r\n/a=b/\r\n");
    write("udupes_ex.ini", "*/keep/*\r\n");
    EXPECT_TRUE(lists.LoadLists().skipped.empty());
    EXPECT_TRUE(lists.LoadListOfCustomFolders().skipped.empty());

    auto& masks = lists.entries(ListKind::Masks);
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[1].fields, (std::vector<std::string>{"*.bak", "Backups"}));
    EXPECT_FALSE(masks[1].active);
    EXPECT_EQ(masks[1].origin, "sweeprx.ini");

    // A temp folder method of "0" reads as CleanUp and "1" as Delete.
    auto temps = lists.ActiveTempFolders();
    ASSERT_EQ(temps.size(), 2u);
    EXPECT_EQ(temps[0].method, TempFolderMethod::CleanUp);
    EXPECT_EQ(temps[1].method, TempFolderMethod::Delete);

    // A custom folder line holds folder, mask, description, days and flag; the days text becomes
    // the number 7.
    auto custom = lists.ActiveCustomFolders();
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0].folder, "/tmp/");
    EXPECT_EQ(custom[0].mask, "*");
    EXPECT_EQ(custom[0].description, "Old files");
    EXPECT_EQ(custom[0].days, 7);

    EXPECT_EQ(lists.Patterns(ListKind::FolderExclusions), (std::vector<std::string>{".git", "/a=b/"}));
    EXPECT_EQ(lists.Patterns(ListKind::DupeExclusions), (std::vector<std::string>{"*/keep/*"}));
    EXPECT_TRUE(lists.entries(ListKind::FileExclusions).empty());  // missing file: empty list
}

// When a default file and its u-prefixed user file both have an entry with the same first field,
// the default entry is kept with its own flag and description, and the user entry is dropped.
// Repeats inside one file are kept. The match is case-sensitive, so "*.TMP" stays.
TEST_F(ListsTest, EntryInBothFilesIsListedOnceWithTheDefaultFlag) {
    write("sweeprx.ini", "*.tmp=Temporary files=False\r\n*.log=Logs=True\r\n*.log=Logs again=True\r\n");
    write("usweeprx.ini", "*.tmp=Mine=True\r\n*.mine=Mine=True\r\n*.TMP=Other case=True\r\n");
    write("exclusions.ini", "a\r\n");
    write("uexclusions.ini", "a\r\nb\r\n");
    lists.LoadLists();

    EXPECT_EQ(firsts(ListKind::Masks), (std::vector<std::string>{"*.tmp", "*.log", "*.log", "*.mine", "*.TMP"}));
    auto& tmp = lists.entries(ListKind::Masks)[0];
    EXPECT_FALSE(tmp.active);
    EXPECT_EQ(tmp.fields[1], "Temporary files");
    EXPECT_EQ(firsts(ListKind::FileExclusions), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(lists.entries(ListKind::FileExclusions)[0].origin, "exclusions.ini");
}

// Any method text other than "1" loads as CleanUp and is saved as "0", so "2" and "delete" are
// rewritten on the first save.
TEST_F(ListsTest, MethodOtherThanOneReadsAsCleanUpAndIsWrittenAsZero) {
    write("tmpfldrs.ini", "*/a=2=True\r\n*/b=1=True\r\n*/c=delete=True\r\n");
    lists.LoadLists();
    EXPECT_EQ(lists.ActiveTempFolders()[0].method, TempFolderMethod::CleanUp);
    ASSERT_TRUE(lists.SaveLists().ok());
    EXPECT_EQ(read("tmpfldrs.ini"), "*/a=0=True\r\n*/b=1=True\r\n*/c=0=True\r\n");
}

// Each entry goes to the file named by its origin, and entries added in memory with a user-file
// origin are appended there. Flags are written as "True" or "False" and lines end in CRLF,
// whatever the file held before.
TEST_F(ListsTest, SaveRoutesEachEntryByItsOrigin) {
    write("sweeprx.ini", "*.tmp=Temporary files=true\n");
    write("usweeprx.ini", "*.mine=Mine=FALSE\n");
    write("tmpfldrs.ini", "*/t=0=True\n");
    write("customfldrs.ini", "/tmp/=*=Old=7=True\n");
    lists.LoadLists();
    lists.LoadListOfCustomFolders();
    lists.entries(ListKind::Masks).push_back({{"*.new", "Added"}, true, "usweeprx.ini"});
    lists.entries(ListKind::Masks).push_back({{"*.lost", "Nowhere"}, true, "other.ini"});
    lists.entries(ListKind::TempFolders).push_back({{"*/u", "1"}, false, "somewhere.ini"});
    lists.entries(ListKind::FolderExclusions).push_back({{"/keep/"}, true, "ufexclusions.ini"});
    lists.entries(ListKind::DupeExclusions).push_back({{"*.iso"}, true, "udupes_ex.ini"});

    ListsReport report = lists.SaveLists();
    ASSERT_TRUE(report.ok()) << report.errors.front().message;
    EXPECT_EQ(read("sweeprx.ini"), "*.tmp=Temporary files=True\r\n");
    EXPECT_EQ(read("usweeprx.ini"), "*.mine=Mine=False\r\n*.new=Added=True\r\n");
    EXPECT_EQ(read("tmpfldrs.ini"), "*/t=0=True\r\n");
    EXPECT_EQ(read("utmpfldrs.ini"), "*/u=1=False\r\n");
    EXPECT_EQ(read("customfldrs.ini"), "/tmp/=*=Old=7=True\r\n");
    EXPECT_EQ(read("ufexclusions.ini"), "/keep/\r\n");
    EXPECT_EQ(read("udupes_ex.ini"), "*.iso\r\n");
    // Every list file exists afterwards, empty ones included.
    for (const char* f : {"exclusions.ini", "uexclusions.ini", "fexclusions.ini", "empty.ini", "uempty.ini"}) {
        EXPECT_TRUE(fs::exists(config / f)) << f;
        EXPECT_EQ(read(f), "") << f;
    }
}

// DefaultButtonReload takes the program folder. Afterwards repeats inside a file are gone and user
// entries are switched off, as the saved "False" shows, while default entries keep their flags.
// customfldrs.ini keeps its one entry, though the program folder's copy is empty.
TEST_F(ListsTest, DefaultButtonSwitchesUserEntriesOffAndDropsRepeats) {
    fs::path program = dir / "program/config";
    WriteFile(program / "customfldrs.ini", "");
    write("sweeprx.ini", "*.tmp=T=True\r\n*.tmp=T=True\r\n*.bak=B=False\r\n");
    write("usweeprx.ini", "*.mine=M=True\r\n");
    write("utmpfldrs.ini", "*/mine=0=TRUE\r\n");
    write("uexclusions.ini", "x\r\nx\r\n");
    write("customfldrs.ini", "/tmp/=*=Old=7=True\r\n");

    lists.DefaultButtonReload(program);
    EXPECT_EQ(firsts(ListKind::Masks), (std::vector<std::string>{"*.tmp", "*.bak", "*.mine"}));
    EXPECT_EQ(firsts(ListKind::FileExclusions), (std::vector<std::string>{"x"}));
    EXPECT_EQ(lists.entries(ListKind::CustomFolders).size(), 1u);

    ASSERT_TRUE(lists.SaveLists().ok());
    EXPECT_EQ(read("sweeprx.ini"), "*.tmp=T=True\r\n*.bak=B=False\r\n");
    EXPECT_EQ(read("usweeprx.ini"), "*.mine=M=False\r\n");
    EXPECT_EQ(read("utmpfldrs.ini"), "*/mine=0=False\r\n");
    EXPECT_EQ(read("customfldrs.ini"), "/tmp/=*=Old=7=True\r\n");
}

// A mask line needs mask, description and flag, so lines with fewer fields are skipped and
// reported with their file and 1-based line number. On save, skipped lines are written back after
// the loaded entries, so the order changes but no line is lost.
TEST_F(ListsTest, ShortLinesAreSkippedReportedAndKeptOnSave) {
    write("usweeprx.ini", "*.tmp=True\r\n*.ok=Fine=True\r\n*.nodesc==False\r\n");
    write("customfldrs.ini", "/tmp/=*=7=True\r\n/var/tmp/=*=Old=soon=True\r\n");
    ListsReport report = lists.LoadLists();
    ListsReport custom = lists.LoadListOfCustomFolders();

    EXPECT_EQ(firsts(ListKind::Masks), (std::vector<std::string>{"*.ok"}));
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].file, "usweeprx.ini");
    EXPECT_EQ(report.skipped[0].line, 1u);
    EXPECT_EQ(report.skipped[1].line, 3u);
    // An age limit that is not a number never becomes a rule: skipped like a short line.
    ASSERT_EQ(custom.skipped.size(), 2u);
    EXPECT_EQ(custom.skipped[1].line, 2u);
    EXPECT_TRUE(lists.entries(ListKind::CustomFolders).empty());

    ASSERT_TRUE(lists.SaveLists().ok());
    EXPECT_EQ(read("usweeprx.ini"), "*.ok=Fine=True\r\n*.tmp=True\r\n*.nodesc==False\r\n");
    EXPECT_EQ(read("customfldrs.ini"), "/tmp/=*=7=True\r\n/var/tmp/=*=Old=soon=True\r\n");
}

// A skipped line is kept as its bytes, also when they are not UTF-8 and the line was
// skipped for its days rather than for its field count.
TEST_F(ListsTest, SkippedLinesKeepTheirBytes) {
    // The first line loads as a custom folder entry and the second is skipped for its days; both
    // must come back byte for byte.
    const std::string custom = "/data/\xE9t\xE9/=*=Old=7=True\r\n/data/Caf\xE9/=*=Old=soon=True\r\n";
    const std::string masks = "*.b\xE4k=True\r\n";
    write("customfldrs.ini", custom);
    write("usweeprx.ini", masks);
    lists.LoadLists();
    ListsReport report = lists.LoadListOfCustomFolders();
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].text, "/data/Caf\u00E9/=*=Old=soon=True");  // shown decoded
    ASSERT_TRUE(lists.SaveLists().ok());
    EXPECT_EQ(read("customfldrs.ini"), custom);
    EXPECT_EQ(read("usweeprx.ini"), masks);
}

// Each line is decoded on its own, and a line that is not UTF-8 keeps its bytes through
// a load and a save while it is unchanged.
TEST_F(ListsTest, EachLineIsDecodedOnItsOwnAndKeepsItsBytes) {
    struct Case {
        const char* file;
        ListKind kind;
        std::string bytes;
        std::vector<std::string> firsts;
    };
    const Case cases[] = {
        {"uexclusions.ini", ListKind::FileExclusions, "*/M\xC3\xBCll/*\r\n*/B\xFC" "cher/*\r\n",
         {"*/M\xC3\xBCll/*", "*/B\xC3\xBC" "cher/*"}},
        {"ufexclusions.ini", ListKind::FolderExclusions, "/data/Caf\xE9/\r\n/data/\xC3\x9C" "ber/\r\n",
         {"/data/Caf\xC3\xA9/", "/data/\xC3\x9C" "ber/"}},
        {"usweeprx.ini", ListKind::Masks, "*.tmp=Fichiers \xE9t\xE9=True\r\n*.b\xC3\xA4k=Sicherung=False\r\n",
         {"*.tmp", "*.b\xC3\xA4k"}},
        {"utmpfldrs.ini", ListKind::TempFolders, "*/\xE9t\xE9=2=true\r\n*/\xC3\xA9t\xC3\xA9=1=True\r\n",
         {"*/\xC3\xA9t\xC3\xA9", "*/\xC3\xA9t\xC3\xA9"}},
    };
    for (const Case& c : cases) write(c.file, c.bytes);
    lists.LoadLists();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(firsts(c.kind), c.firsts);
    }
    // An exclusion matches by its decoded text and by its bytes as read.
    EXPECT_EQ(lists.Patterns(ListKind::FileExclusions),
              (std::vector<std::string>{"*/M\xC3\xBCll/*", "*/B\xC3\xBC" "cher/*", "*/B\xFC" "cher/*"}));
    EXPECT_EQ(lists.entries(ListKind::Masks)[0].fields[1], "Fichiers \u00E9t\u00E9");

    // Every entry is unchanged, so each file is written back with its original bytes.
    ASSERT_TRUE(lists.SaveLists().ok());
    for (const Case& c : cases) EXPECT_EQ(read(c.file), c.bytes) << c.file;

    // A changed entry is written as UTF-8; the unchanged ones around it keep their bytes.
    lists.entries(ListKind::Masks)[0].active = false;
    lists.entries(ListKind::FileExclusions)[1].fields[0] = "*/B\xC3\xBC" "cher/*";
    ASSERT_TRUE(lists.SaveLists().ok());
    // Changing only the flag is enough for the whole line, description included, to be written as
    // UTF-8.
    EXPECT_EQ(read("usweeprx.ini"), "*.tmp=Fichiers \u00E9t\u00E9=False\r\n*.b\xC3\xA4k=Sicherung=False\r\n");
    EXPECT_EQ(read("uexclusions.ini"), "*/M\xC3\xBCll/*\r\n*/B\xFC" "cher/*\r\n");  // same text: same bytes
    lists.entries(ListKind::FileExclusions)[1].fields[0] = "*/Buecher/*";
    ASSERT_TRUE(lists.SaveLists().ok());
    EXPECT_EQ(read("uexclusions.ini"), "*/M\xC3\xBCll/*\r\n*/Buecher/*\r\n");
}

// A field holding CR or LF cannot be written as one line. The entry is left out and listed in
// notSaved with the break shown escaped, and the save still counts as ok. The mask entry comes
// first in notSaved though it was added second. usweeprx.ini ends up empty because its only entry
// was left out.
TEST_F(ListsTest, EntryWithALineBreakIsLeftOutAndReported) {
    write("uexclusions.ini", "keep\r\n");
    lists.LoadLists();
    lists.entries(ListKind::FileExclusions).push_back({{"two\nlines"}, true, "uexclusions.ini"});
    lists.entries(ListKind::Masks).push_back({{"*.a", "carriage\rreturn"}, true, "usweeprx.ini"});
    ListsReport report = lists.SaveLists();
    EXPECT_TRUE(report.ok());
    ASSERT_EQ(report.notSaved.size(), 2u);
    EXPECT_EQ(report.notSaved[0].file, "usweeprx.ini");
    EXPECT_EQ(report.notSaved[0].text, "*.a=carriage\\rreturn=True");
    EXPECT_EQ(report.notSaved[1].file, "uexclusions.ini");
    EXPECT_EQ(read("uexclusions.ini"), "keep\r\n");
    EXPECT_EQ(read("usweeprx.ini"), "");
}

// A read-only file still loads. SaveLists reports one error for it and leaves its content alone,
// while other files in the same save are still written.
TEST_F(ListsTest, ReadOnlyFileIsReadButNotSavedOver) {
    write("usweeprx.ini", "*.mine=M=True\r\n");
    fs::permissions(config / "usweeprx.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    lists.LoadLists();
    ASSERT_EQ(lists.entries(ListKind::Masks).size(), 1u);
    lists.entries(ListKind::Masks)[0].active = false;
    lists.entries(ListKind::Masks).push_back({{"*.tmp", "T"}, true, "sweeprx.ini"});

    ListsReport report = lists.SaveLists();
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].file, "usweeprx.ini");
    EXPECT_EQ(read("usweeprx.ini"), "*.mine=M=True\r\n");
    EXPECT_EQ(read("sweeprx.ini"), "*.tmp=T=True\r\n");  // the rest is saved
}

// A list file that is there but cannot be read is an error, not an empty list; the
// scan refuses to run on it (the duplicate exclusions are not the scan's), and it is
// never saved over.
TEST_F(ListsTest, UnreadableFileIsAnErrorAndIsNotSavedOver) {
    enum class Broken { DanglingLink, Folder, NoPermission };
    struct Case {
        const char* file;
        ListKind kind;
        Broken broken;
        bool stopsScan;
    };
    const Case cases[] = {
        {"uexclusions.ini", ListKind::FileExclusions, Broken::DanglingLink, true},
        {"fexclusions.ini", ListKind::FolderExclusions, Broken::Folder, true},
        {"uempty.ini", ListKind::EmptyExclusions, Broken::NoPermission, true},
        {"usweeprx.ini", ListKind::Masks, Broken::DanglingLink, true},
        {"tmpfldrs.ini", ListKind::TempFolders, Broken::NoPermission, true},
        {"customfldrs.ini", ListKind::CustomFolders, Broken::DanglingLink, true},
        {"udupes_ex.ini", ListKind::DupeExclusions, Broken::DanglingLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.broken == Broken::NoPermission && test::RunningAsRoot()) continue;  // root reads every file
        // Each case starts from an empty Config folder, so only one file is broken at a time.
        fs::remove_all(config);
        fs::create_directories(config);
        const fs::path path = config / c.file;
        switch (c.broken) {
            case Broken::DanglingLink: fs::create_symlink("../elsewhere/list.ini", path); break;
            case Broken::Folder: fs::create_directories(path); break;
            case Broken::NoPermission:
                write(c.file, "precious\r\n");
                fs::permissions(path, fs::perms::owner_write);
                break;
        }
        // A fresh RuleLists per case, so entries loaded in an earlier case cannot hide this case's
        // error.
        RuleLists fresh(config, registry, env);
        // customfldrs.ini is read only by LoadListOfCustomFolders, so that case needs that loader
        // to see its error.
        ListsReport load = c.kind == ListKind::CustomFolders ? fresh.LoadListOfCustomFolders() : fresh.LoadLists();
        ASSERT_EQ(load.errors.size(), 1u);
        EXPECT_EQ(load.errors[0].file, c.file);
        EXPECT_EQ(load.errors[0].list, c.kind);
        const std::string scanError = ScanListError(load);
        if (c.stopsScan) EXPECT_NE(scanError.find(path.string()), std::string::npos) << scanError;
        else EXPECT_EQ(scanError, "");

        // A new entry gives the save something to write. The save must still refuse the broken
        // file with one error, leaving the link dangling, the folder in place and the protected
        // file's bytes unchanged.
        fresh.entries(c.kind).push_back({{"new", "d", "x", "1"}, true, c.file});
        ListsReport save = fresh.SaveLists();
        ASSERT_EQ(save.errors.size(), 1u);
        EXPECT_EQ(save.errors[0].file, c.file);
        switch (c.broken) {
            case Broken::DanglingLink: EXPECT_TRUE(fs::is_symlink(path) && !fs::exists(path)); break;
            case Broken::Folder: EXPECT_TRUE(fs::is_directory(path)); break;
            case Broken::NoPermission:
                // Read permission is given back only so the content can be checked.
                fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
                EXPECT_EQ(read(c.file), "precious\r\n");
                break;
        }
    }
}

// Only LoadLists ran, so the custom folder list in memory is empty; saving must not write that
// empty list over a file that was never read.
TEST_F(ListsTest, CustomListThatWasNeverLoadedIsNotWiped) {
    write("customfldrs.ini", "/tmp/=*=Old=7=True\r\n");
    lists.LoadLists();
    ASSERT_TRUE(lists.SaveLists().ok());
    EXPECT_EQ(read("customfldrs.ini"), "/tmp/=*=Old=7=True\r\n");
}

// Built-in masks exist only for paths found under the fake home. Their flags are read from and
// written to the registry under kMasksKey, and a mask with no stored value reads as active, as
// winLog shows.
TEST_F(ListsTest, BuiltInMasksTakeTheirFlagsFromTheRegistry) {
    fs::create_directories(dir / ".wine/drive_c/windows/debug");
    WriteFile(dir / ".xsession-errors.old", "x");
    const std::string winLog = (dir / ".wine/drive_c/windows").string() + "/*.log";
    const std::string debugLog = (dir / ".wine/drive_c/windows/debug").string() + "/*.log";
    const std::string session = (dir / ".xsession-errors.old").string();
    {
        Settings s(registry);
        ASSERT_TRUE(s.OpenKey(kMasksKey, true));
        s.WriteBool(debugLog, false);
    }
    // A file entry with the same text shadows the built-in one.
    write("usweeprx.ini", session + "=Mine=True\r\n");
    lists.LoadLists();

    auto& masks = lists.entries(ListKind::Masks);
    // Three entries: the file entry first, then the two remaining built-ins with origin
    // "internal".
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(masks[0].origin, "usweeprx.ini");
    EXPECT_EQ(masks[1].first(), winLog);
    EXPECT_EQ(masks[1].origin, "internal");
    EXPECT_TRUE(masks[1].active);
    EXPECT_EQ(masks[2].first(), debugLog);
    EXPECT_FALSE(masks[2].active);

    // Flipping both flags and saving changes only the registry; the list files stay as they were.
    masks[1].active = false;
    masks[2].active = true;
    ASSERT_TRUE(lists.SaveLists().ok());
    Settings s(registry);
    ASSERT_TRUE(s.OpenKey(kMasksKey, false));
    EXPECT_EQ(s.ReadBool(winLog), false);
    EXPECT_EQ(s.ReadBool(debugLog), true);
    EXPECT_EQ(read("usweeprx.ini"), session + "=Mine=True\r\n");
    EXPECT_EQ(read("sweeprx.ini"), "");  // built-in entries never go to a file
}

// Entries follow what exists on disk, so an empty home gives none.
TEST(BuiltInMaskTest, EntriesFollowWhatExists) {
    TempDir dir;
    FakeEnvironment env(dir.path());
    EXPECT_TRUE(BuiltInMaskEntries(env).empty());

    // WINDIR, where set, names the Windows folder; the Wine prefix is not used then.
    fs::create_directories(dir / "win/security/logs");
    fs::create_directories(dir / ".wine/drive_c/windows");
    // The trailing slash in WINDIR is not carried into the mask.
    env.vars["WINDIR"] = (dir / "win/").string();
    auto entries = BuiltInMaskEntries(env);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mask, (dir / "win").string() + "/*.log");
    EXPECT_EQ(entries[0].description, "Windows Log Files");
    EXPECT_EQ(entries[1].mask, (dir / "win").string() + "/security/logs/*.log");

    env.vars.erase("WINDIR");
    // With a relative WINEPREFIX set, nothing comes back even though the folder under the home
    // exists: that folder is not used as a fallback while the variable is set.
    env.vars["WINEPREFIX"] = "relative/prefix";
    EXPECT_TRUE(BuiltInMaskEntries(env).empty());
    env.vars.erase("WINEPREFIX");

    // With neither variable set, the prefix folder under the home and the xorg folder under the
    // data home give one entry each.
    fs::create_directories(dir / ".local/share/xorg");
    entries = BuiltInMaskEntries(env);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mask, (dir / ".wine/drive_c/windows").string() + "/*.log");
    EXPECT_EQ(entries[1].mask, (dir / ".local/share/xorg").string() + "/*.log.old");
    EXPECT_EQ(entries[1].description, "Session Log Files");
}

// The shipped defaults load without a skipped line, and rules that could take the
// user's work are shipped switched off.
TEST(ShippedDefaultsTest, LoadCleanlyAndKeepRiskyRulesOff) {
    TempDir home;
    FakeEnvironment env(home.path());
    platform::MemoryRegistry registry;
    // The home is empty, so no built-in masks join the shipped entries.
    RuleLists lists(fs::path(TIDYREX_TEST_DATA_DIR) / "config", registry, env);
    ListsReport report = lists.LoadLists();
    ListsReport custom = lists.LoadListOfCustomFolders();
    EXPECT_TRUE(report.ok() && custom.ok());
    EXPECT_TRUE(report.skipped.empty() && custom.skipped.empty());

    std::map<std::string, bool> masks;
    for (auto& e : lists.entries(ListKind::Masks)) masks[e.first()] = e.active;
    for (const char* on : {"*.tmp", "*~", "Thumbs.db", ".DS_Store"}) EXPECT_TRUE(masks.at(on)) << on;
    // Backups, swap and auto-save files can be the only copy of unsaved work.
    for (const char* off : {"*.bak", "*.old", ".*.swp", "#*#"}) EXPECT_FALSE(masks.at(off)) << off;
    // Rules that delete by age alone are never on by default.
    EXPECT_TRUE(lists.ActiveCustomFolders().empty());
    // Custom folder rules are shipped, but none of them is active.
    EXPECT_FALSE(lists.entries(ListKind::CustomFolders).empty());
    auto folders = lists.Patterns(ListKind::FolderExclusions);
    for (const char* vcs : {".git", ".svn", ".hg"})
        EXPECT_NE(std::find(folders.begin(), folders.end(), vcs), folders.end()) << vcs;
}

}  // namespace
}  // namespace tidyrex
