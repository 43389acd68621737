/*
 * Tests the language folder helpers against real files in a temporary directory: LanguageFiles
 * lists the language files, LanguageInfo reads a file's comment lines, CheckLanguageFolder decides
 * whether the folder can be used, and LanguageListFor builds the Options list state. Each test
 * creates only the entries it needs and then checks the results. The list state's entries are
 * always expected to equal LanguageFiles for the same folder, so the selection is an index into
 * that listing.
 */
#include "core/localisation/language_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;

// Sorts a copy so that a comparison does not depend on the order in which the directory is read.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(LanguageFolder, LanguageFilesMatchLngWithoutRegardToCase) {
    test::TempDir dir;
    // Only names ending in ".lng" in any letter case are expected back, including a leading-dot
    // name; "english.lng.bak", "x.lngx", the bare "lng" and the backslash name are expected to be
    // left out.
    for (const char* name : {"english.lng", "GERMAN.LNG", "French.Lng", ".hidden.lng", "notes.txt", "english.lng.bak",
                             "lng", "x.lngx", "back\\slash.lng"})
        test::WriteFile(dir / name, "[Main]\n");
    // A directory named like a language file is expected to be left out.
    fs::create_directory(dir / "folder.lng");
    // A link to an existing file is listed under the link's own name, while the dangling link on
    // the next line is left out.
    fs::create_symlink(dir / "english.lng", dir / "linked.lng");
    fs::create_symlink(dir / "gone", dir / "dangling.lng");

    EXPECT_EQ(Sorted(LanguageFiles(dir.path())),
              (std::vector<std::string>{".hidden.lng", "French.Lng", "GERMAN.LNG", "english.lng", "linked.lng"}));
    // A folder that does not exist gives an empty list instead of an error.
    EXPECT_TRUE(LanguageFiles(dir / "missing").empty());
}

TEST(LanguageFolder, LanguageFilesKeepTheFileSystemOrder) {
    test::TempDir dir;
    for (const char* name : {"b.lng", "a.lng", "c.lng"}) test::WriteFile(dir / name, "");
    std::vector<std::string> listed;
    // The reference order comes straight from directory_iterator, and the comparison is unsorted,
    // so LanguageFiles must not reorder entries.
    for (const auto& entry : fs::directory_iterator(dir.path())) listed.push_back(entry.path().filename().string());
    EXPECT_EQ(LanguageFiles(dir.path()), listed);
}

TEST(LanguageFolder, LanguageInfo) {
    test::TempDir dir;
    // Only the lines starting with ';' contribute, each with a '\r' in front and with its ';' and
    // CRLF removed, which gives "\rTranslated by the team\rVersion 3.33".
    test::WriteFile(dir / "english.lng", ";Translated by the team\r\n;Version 3.33\r\n[Main]\r\nTX=Disk cleanup\r\n");
    EXPECT_EQ(LanguageInfo(dir.path(), "english.lng"), "\rTranslated by the team\rVersion 3.33");
    // A missing file and an empty name both give an empty string rather than failing.
    EXPECT_EQ(LanguageInfo(dir.path(), "missing.lng"), "");
    EXPECT_EQ(LanguageInfo(dir.path(), ""), "");
    EXPECT_EQ(LanguageInfo(dir / "sub", "../english.lng"), "");  // names only, no folder parts
}

TEST(LanguageFolder, CheckBeforeApplying) {
    test::TempDir dir;
    {
        SCOPED_TRACE("folder missing");
        // Before the folder exists, both flags are set.
        LanguageFolderCheck check = CheckLanguageFolder(dir / "Language");
        EXPECT_TRUE(check.folderMissing);
        EXPECT_TRUE(check.mustExit);
    }
    fs::create_directory(dir / "Language");
    // links.ini and a directory named old.lng are not language files, so the folder exists but
    // must still cause an exit.
    test::WriteFile(dir / "Language" / "links.ini", "[english.lng]\n");
    fs::create_directory(dir / "Language" / "old.lng");
    {
        SCOPED_TRACE("folder without language files");
        LanguageFolderCheck check = CheckLanguageFolder(dir / "Language");
        EXPECT_FALSE(check.folderMissing);
        EXPECT_TRUE(check.mustExit);
    }
    // An empty file counts, because only its name is checked here.
    test::WriteFile(dir / "Language" / "english.lng", "");
    {
        SCOPED_TRACE("one language file");
        LanguageFolderCheck check = CheckLanguageFolder(dir / "Language");
        EXPECT_FALSE(check.folderMissing);
        EXPECT_FALSE(check.mustExit);
        EXPECT_EQ(check.files, std::vector<std::string>{"english.lng"});
    }
}

TEST(LanguageFolder, OptionsListSelection) {
    test::TempDir dir;
    const fs::path withFiles = dir / "with";
    test::WriteFile(withFiles / "english.lng", ";English\n[Main]\n");
    const fs::path empty = dir / "empty";
    fs::create_directory(empty);
    const fs::path missing = dir / "missing";
    // Listed before english.lng or after it, depending on the file system.
    const fs::path two = dir / "two";
    test::WriteFile(two / "german.lng", ";Deutsch\n[Main]\n");
    test::WriteFile(two / "english.lng", ";English\n[Main]\n");
    const fs::path noEnglish = dir / "noenglish";
    test::WriteFile(noEnglish / "german.lng", ";Deutsch\n[Main]\n");
    // The cases below that expect index 0 in withFiles depend on there being exactly one entry.
    const std::vector<std::string> filesHere = LanguageFiles(withFiles);
    ASSERT_EQ(filesHere.size(), 1u);

    // Each row holds the inputs and every field of LanguageListState that is expected for them.
    struct Case {
        const char* name;
        fs::path folder;
        std::optional<std::string> setting;
        bool folderMissing;
        std::optional<std::size_t> selected;
        bool mustClose;
        std::string info;
    };
    // A stored name is matched with case, so "English.lng" selects nothing. With no setting,
    // english.lng is preferred and otherwise the first entry is chosen. mustClose is set only when
    // there is no setting and nothing can be selected.
    const std::vector<Case> cases = {
        {"stored name selects its entry", withFiles, "english.lng", false, 0, false, "\rEnglish"},
        {"compared case included", withFiles, "English.lng", false, std::nullopt, false, ""},
        {"stored name of a missing file selects nothing", withFiles, "russian.lng", false, std::nullopt, false, ""},
        {"stored empty name selects nothing", withFiles, "", false, std::nullopt, false, ""},
        {"no setting selects the first entry", withFiles, std::nullopt, false, 0, false, "\rEnglish"},
        {"no setting selects english.lng among others", two, std::nullopt, false,
         LanguageFiles(two).front() == "english.lng" ? 0u : 1u, false, "\rEnglish"},
        {"no setting and no english.lng selects the first", noEnglish, std::nullopt, false, 0, false, "\rDeutsch"},
        {"no setting and no entries closes", empty, std::nullopt, false, std::nullopt, true, ""},
        {"stored name and no entries stays open", empty, "english.lng", false, std::nullopt, false, ""},
        {"missing folder and no setting", missing, std::nullopt, true, std::nullopt, true, ""},
        {"missing folder with a setting", missing, "english.lng", true, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageListState state = LanguageListFor(c.folder, c.setting);
        EXPECT_EQ(state.folderMissing, c.folderMissing);
        EXPECT_EQ(state.selected, c.selected);
        EXPECT_EQ(state.mustClose, c.mustClose);
        EXPECT_EQ(state.info, c.info);
        // The entries must always match the plain listing, even when the folder is missing.
        EXPECT_EQ(state.entries, LanguageFiles(c.folder));
    }
}

}  // namespace
}  // namespace tidyrex
