/*
 * Tests how the program adds and removes its Recycle Bin context-menu verb, its applications-menu
 * launcher and its Control Panel uninstall tool, using an in-memory registry and a temporary
 * folder. ShellFixture places every shell path under the temporary folder, records each question
 * and message, and answers questions with a fixed yes or no. ShellIntegration writes the registry
 * keys and files and keeps the answers in the Options flags UpdateRecycleBin and UpdateUninstall,
 * and those stored answers keep each question from coming twice. ApplyShellOptions is the
 * options-dialog path, which applies checkbox states directly.
 */
#include "core/frame/shell_integration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using platform::MemoryRegistry;
using platform::RegRoot;
using platform::RegValue;

// Options keeps its data under dir/data, so each test starts with no stored answers. The english
// localisation supplies the TX caption that is used as the verb and launcher name.
struct ShellFixture : ::testing::Test {
    test::TempDir dir;
    MemoryRegistry reg;
    Options options{reg, dir / "data"};
    Localisation english{LanguageFile::FromBytes("english.lng", "[Main]\nTX=Disk cleanup\n"), IniFile()};
    std::vector<std::string> questions;
    std::vector<std::string> messages;

    // withTool sets systemFolder; without it the Control Panel tool counts as unavailable. The
    // program path holds a space so that the launcher's quoted Exec line can be checked.
    ShellPlaces Places(bool withTool) {
        ShellPlaces p;
        p.programPath = "/opt/Tidy rex/bin/tidyrex";
        p.launcherFile = dir / "apps" / std::string(kCleanupLauncherName);
        p.launcherIcon = "/opt/icon.svg";
        p.appletSource = dir / "program" / "uninstall.cpl";
        if (withTool) p.systemFolder = dir / "system32";
        return p;
    }
    // Each question is stored as title|text, so a test compares the title and the text in one
    // string.
    AskYesNo Answer(bool yes) {
        return [this, yes](const std::string& title, const std::string& text) {
            questions.push_back(title + "|" + text);
            return yes;
        };
    }
    ShowMessage Messages() {
        return [this](const std::string& m) { messages.push_back(m); };
    }
    // The caption is the unnamed default value of the verb key, and it is nullopt when either the
    // key or the value is absent.
    std::optional<std::string> Caption() const {
        auto v = reg.readValue(RegRoot::ClassesRoot, kRecycleBinVerbKey, "");
        return v ? std::optional<std::string>(v->text) : std::nullopt;
    }
};

TEST_F(ShellFixture, RecycleBinQuestionComesOnceWhateverTheAnswer) {
    // Where the command is a launcher the question names the launcher, not a Recycle Bin.
    for (bool launcher : {true, false})
    for (bool yes : {true, false}) {
        // Each of the four runs gets a fresh registry and Options, because a stored answer from
        // one run would suppress the question in the next.
        MemoryRegistry fresh;
        Options opts(fresh, dir / "data");
        ShellPlaces places = Places(false);
        // With no launcher file the question speaks of the Recycle Bin context menu instead of a
        // launcher.
        if (!launcher) places.launcherFile.clear();
        ShellIntegration shell(fresh, opts, places);
        questions.clear();
        // The call returns true because it asked, whatever the answer. The answer itself is stored
        // in UpdateRecycleBin and decides whether the verb key is written.
        EXPECT_TRUE(shell.AskRecycleBinVerb(english, Answer(yes)));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0],
                  launcher ? "Update|Do you want to add a \u201CDisk cleanup\u201D launcher to your applications menu?"
                           : "Update|Do you want to add \u201CDisk cleanup\u201D option to \r\n\r\n Recycle Bin "
                             "context menu?");
        EXPECT_EQ(opts.UpdateRecycleBin(), std::optional<bool>(yes));
        EXPECT_EQ(fresh.keyExists(RegRoot::ClassesRoot, kRecycleBinVerbKey), yes);
        // Removing the keys by hand does not bring the question back.
        fresh.deleteKey(RegRoot::ClassesRoot, kRecycleBinVerbKey);
        // The stored answer, not the key, decides whether to ask again: the key is gone, yet the
        // call asks nothing and returns false.
        EXPECT_FALSE(shell.AskRecycleBinVerb(english, Answer(true)));
        EXPECT_EQ(questions.size(), 1u);
    }
}

TEST_F(ShellFixture, YesWritesCaptionCommandAndLauncher) {
    ShellIntegration shell(reg, options, Places(false));
    shell.AskRecycleBinVerb(english, Answer(true));
    EXPECT_EQ(Caption(), "Disk cleanup");
    auto cmd = reg.readValue(RegRoot::ClassesRoot, kRecycleBinCommandKey, "");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->text, "/opt/Tidy rex/bin/tidyrex");
    // The launcher file holds the caption as Name and the quoted program path as Exec.
    std::string launcher = test::ReadFile(dir / "apps" / std::string(kCleanupLauncherName));
    EXPECT_NE(launcher.find("Name=Disk cleanup\n"), std::string::npos) << launcher;
    EXPECT_NE(launcher.find("Exec=\"/opt/Tidy rex/bin/tidyrex\"\n"), std::string::npos) << launcher;
}

TEST(CleanupLauncher, ExecQuotingOfReservedCharacters) {
    std::string text = CleanupLauncherText("Clean\nup", "/a/$x \"q\" 100%/b\\c", "");
    EXPECT_NE(text.find("Name=Clean up\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\"/a/\\\\$x \\\\\"q\\\\\" 100%%/b\\\\\\\\c\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Icon="), std::string::npos);
}

TEST_F(ShellFixture, OptionsSwitchRewritesCaptionInTheCurrentLanguage) {
    ShellIntegration shell(reg, options, Places(false));
    // Checking the option writes the caption; unchecking it removes the verb key and the launcher
    // file. Checking it again writes the caption from whichever Localisation is passed, and none
    // of these calls shows a message.
    shell.ApplyShellOptions(true, false, english, Messages());
    EXPECT_EQ(Caption(), "Disk cleanup");
    shell.ApplyShellOptions(false, false, english, Messages());
    EXPECT_FALSE(reg.keyExists(RegRoot::ClassesRoot, kRecycleBinVerbKey));
    EXPECT_FALSE(fs::exists(dir / "apps" / std::string(kCleanupLauncherName)));
    Localisation german{LanguageFile::FromBytes("german.lng", "[Main]\nTX=Datentr\xC3\xA4ger bereinigen\n"), IniFile()};
    shell.ApplyShellOptions(true, false, german, Messages());
    EXPECT_EQ(Caption(), "Datentr\xC3\xA4ger bereinigen");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellFixture, RemoveVerbTouchesNothingElse) {
    // Places(true) is used only so that the install has a system folder; the launcher path checked
    // later is the same in both layouts.
    ShellIntegration shell(reg, options, Places(true));
    shell.InstallRecycleBinVerb("Disk cleanup");
    reg.writeValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue, RegValue::String(""));
    options.setBool("UpdateRecycleBin", true);
    // RemoveRecycleBinVerb deletes only the verb key and the launcher file. The parent Shell key,
    // the value under kDontLoadKey and the stored UpdateRecycleBin answer all stay.
    RemoveRecycleBinVerb(reg, Places(false).launcherFile);
    EXPECT_FALSE(reg.keyExists(RegRoot::ClassesRoot, kRecycleBinVerbKey));
    EXPECT_TRUE(reg.keyExists(RegRoot::ClassesRoot, "\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell"));
    EXPECT_FALSE(fs::exists(Places(false).launcherFile));
    EXPECT_TRUE(reg.readValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue));
    EXPECT_EQ(options.UpdateRecycleBin(), std::optional<bool>(true));
    // Without the key it is a no-op that creates nothing.
    MemoryRegistry empty;
    // Empty places carry no launcher path, and the call leaves the empty registry without even the
    // CLSID branch.
    RemoveRecycleBinVerb(empty, {});
    EXPECT_FALSE(empty.keyExists(RegRoot::ClassesRoot, "\\CLSID"));
}

TEST_F(ShellFixture, ControlPanelToolWithoutCounterpartIsNeverAsked) {
    // Places(false) leaves systemFolder empty, so the tool is unavailable. The ask returns false
    // without a question, and no UpdateUninstall option is written.
    ShellIntegration shell(reg, options, Places(false));
    EXPECT_FALSE(shell.ControlPanelToolAvailable());
    EXPECT_FALSE(shell.AskControlPanelTool(english, Answer(true), Messages()));
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(options.exists("UpdateUninstall"));
}

TEST_F(ShellFixture, ControlPanelToolQuestionCopiesAndCreatesTheKey) {
    test::WriteFile(dir / "program" / "uninstall.cpl", "applet");
    fs::create_directories(dir / "system32");
    ShellIntegration shell(reg, options, Places(true));
    // A yes copies the applet into systemFolder, writes the value under kDontLoadKey and stores
    // UpdateUninstall true. The second call finds the stored answer and asks nothing.
    EXPECT_TRUE(shell.AskControlPanelTool(english, Answer(true), Messages()));
    EXPECT_EQ(test::ReadFile(dir / "system32" / "uninstall.cpl"), "applet");
    EXPECT_TRUE(reg.readValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue));
    EXPECT_TRUE(options.UpdateUninstall());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(shell.AskControlPanelTool(english, Answer(true), Messages())) << "asked once";
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Update|Do you want to replace default uninstall tool \r\n\r\n in Control Panel?");
}

TEST_F(ShellFixture, FailedCopyIsReportedAndTheValueStillWritten) {
    // With neither the applet file nor the system folder present, the copy fails. The failure is
    // shown as one message, and the value under kDontLoadKey is still written.
    ShellIntegration shell(reg, options, Places(true));  // no applet file, no system folder
    shell.AskControlPanelTool(english, Answer(true), Messages());
    EXPECT_EQ(messages, std::vector<std::string>{"File copy process cancelled"});
    EXPECT_TRUE(reg.readValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue));
}

TEST_F(ShellFixture, OptionsDialogNeverCreatesTheDontLoadKey) {
    test::WriteFile(dir / "program" / "uninstall.cpl", "applet");
    fs::create_directories(dir / "system32");
    ShellIntegration shell(reg, options, Places(true));
    // The second flag is the tool checkbox: checking it copies the applet but creates no
    // kDontLoadKey. Unchecking it later removes the file only where that key exists.
    shell.ApplyShellOptions(false, true, english, Messages());
    EXPECT_TRUE(fs::exists(dir / "system32" / "uninstall.cpl"));
    EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, kDontLoadKey));
    // Unchecked with no key: nothing is removed, the copied file stays.
    shell.ApplyShellOptions(false, false, english, Messages());
    EXPECT_TRUE(fs::exists(dir / "system32" / "uninstall.cpl"));
    // With the key: the value and the file go.
    reg.writeValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue, RegValue::String(""));
    shell.ApplyShellOptions(false, false, english, Messages());
    EXPECT_FALSE(reg.readValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue));
    EXPECT_FALSE(fs::exists(dir / "system32" / "uninstall.cpl"));
}

}  // namespace
}  // namespace tidyrex
