// The settings accessor over the in-memory registry, and over the real store shared
// by two processes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/settings/settings.h"
#include "platform/memory/memory_registry.h"
#include "platform/system.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

using platform::MemoryRegistry;
using platform::RegRoot;
using platform::RegValue;

// Key paths match regardless of letter case and of a trailing backslash, and value names match
// regardless of case; a single sub-key under the product key shows that the first OpenKey did not
// create a second, empty-named child.
TEST(Settings, KeyWithAndWithoutTrailingBackslashIsOneKey) {
    MemoryRegistry reg;
    Settings s(reg);
    ASSERT_TRUE(s.OpenKey("\\Software\\Pelmora Software\\Tidyrex\\Options\\", true));
    ASSERT_TRUE(s.WriteInteger("Priority", 6));
    ASSERT_TRUE(s.OpenKey("\\SOFTWARE\\Pelmora Software\\Tidyrex\\Options", false));
    EXPECT_EQ(s.ReadInteger("priority"), 6);
    EXPECT_TRUE(s.KeyExists(std::string(kOptionsKey) + "\\"));
    EXPECT_EQ(reg.subKeys(RegRoot::CurrentUser, kProductKey), std::vector<std::string>{"Options"});
}

// With create false, a missing key leaves nothing open and creates no part of the path; every
// existence check, read and write after it then reports absence or failure.
TEST(Settings, OpenWithoutCreateFailsOnMissingKey) {
    MemoryRegistry reg;
    Settings s(reg);
    EXPECT_FALSE(s.OpenKey(kOptionsKey, false));
    EXPECT_FALSE(s.HasOpenKey());
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, kProductKey)) << "nothing created";
    EXPECT_FALSE(s.ValueExists("ShowHF"));
    EXPECT_FALSE(s.ReadBool("ShowHF").has_value());
    EXPECT_FALSE(s.WriteBool("ShowHF", true)) << "no key is open";

    ASSERT_TRUE(s.OpenKey(kOptionsKey, true));
    EXPECT_TRUE(reg.keyExists(RegRoot::CurrentUser, kOptionsKey));
}

// Each kind reads back; a missing value and a value of another kind both read as
// missing, so the caller's default applies.
TEST(Settings, TypedValuesAndKinds) {
    MemoryRegistry reg;
    Settings s(reg);
    ASSERT_TRUE(s.OpenKey(kOptionsKey, true));
    ASSERT_TRUE(s.WriteBool("Flag", false));
    ASSERT_TRUE(s.WriteInteger("Negative", -5));
    ASSERT_TRUE(s.WriteString("Empty", ""));
    ASSERT_TRUE(s.WriteDateTime("Built", 39912.75));

    EXPECT_EQ(s.ReadBool("Flag"), false);
    EXPECT_EQ(s.ReadInteger("Negative"), -5);
    // An integer is stored as a 32-bit unsigned value holding its two's complement, so -5 lands as
    // 0xFFFFFFFB, and ReadInteger turns it back into -5.
    EXPECT_EQ(reg.readValue(RegRoot::CurrentUser, kOptionsKey, "Negative"), RegValue::Dword(0xFFFFFFFBu));
    EXPECT_EQ(s.ReadString("Empty"), std::string());
    // Exact equality of a double holds here because its 8 bytes are stored and read back
    // unchanged.
    EXPECT_EQ(s.ReadDateTime("Built"), 39912.75);
    // 8 bytes, little-endian IEEE double.
    EXPECT_EQ(reg.readValue(RegRoot::CurrentUser, kOptionsKey, "Built"),
              RegValue::Binary({0, 0, 0, 0, 0x18, 0x7d, 0xe3, 0x40}));

    for (const char* name : {"Flag", "Negative", "Empty", "Built"}) EXPECT_TRUE(s.ValueExists(name)) << name;
    EXPECT_FALSE(s.ValueExists("Missing"));
    // Reads are checked against the stored kind: a flag read as a string, a string read as an
    // integer and an integer read as a date all give no value rather than a conversion.
    EXPECT_FALSE(s.ReadString("Flag").has_value());
    EXPECT_FALSE(s.ReadInteger("Empty").has_value());
    EXPECT_FALSE(s.ReadDateTime("Negative").has_value());
    // Written to the store directly, not through the accessor, to get a binary value of the wrong
    // length.
    ASSERT_TRUE(reg.writeValue(RegRoot::CurrentUser, kOptionsKey, "Short", RegValue::Binary({1, 2, 3})));
    EXPECT_FALSE(s.ReadDateTime("Short").has_value()) << "a date is exactly 8 bytes";
}

// AutoCheckFF is written as a flag and read by the results page as an integer compared with 1.
TEST(Settings, FlagReadAsInteger) {
    MemoryRegistry reg;
    Settings s(reg);
    ASSERT_TRUE(s.OpenKey(kOptionsKey, true));
    for (bool v : {true, false}) {
        ASSERT_TRUE(s.WriteBool("AutoCheckFF", v));
        // A false flag may read as any integer but 1, or as none at all; the check passes either
        // way because an empty optional never equals 1.
        EXPECT_EQ(s.ReadInteger("AutoCheckFF") == 1, v);
    }
    ASSERT_TRUE(s.WriteInteger("AutoCheckFF", 7));
    EXPECT_EQ(s.ReadBool("AutoCheckFF"), true) << "any non-zero number reads as true";
}

TEST(Settings, DefaultValueAndDeletion) {
    MemoryRegistry reg;
    Settings s(reg);
    ASSERT_TRUE(s.OpenKey("\\Folder\\shell\\Tidy", true));
    // An empty value name addresses the key's default value.
    ASSERT_TRUE(s.WriteString("", "Run the cleanup"));
    EXPECT_EQ(reg.readValue(RegRoot::CurrentUser, "\\Folder\\shell\\Tidy", ""), RegValue::String("Run the cleanup"));
    EXPECT_TRUE(s.DeleteValue(""));
    // The second delete fails because the first one already removed the value.
    EXPECT_FALSE(s.DeleteValue(""));
    EXPECT_FALSE(s.ValueExists(""));
}

TEST(Settings, DeleteKeyRemovesSubKeysAndClosesTheOpenOne) {
    MemoryRegistry reg;
    Settings s(reg);
    ASSERT_TRUE(s.OpenKey(std::string(kProductKey) + "\\Startup\\Columns", true));
    ASSERT_TRUE(s.WriteInteger("Width", 10));
    // The path differs in case and ends in a backslash, yet the whole Startup tree goes, including
    // the open Columns key beneath it.
    EXPECT_TRUE(s.DeleteKey(std::string(kProductKey) + "\\startup\\"));
    EXPECT_FALSE(s.KeyExists(std::string(kProductKey) + "\\Startup\\Columns"));
    EXPECT_FALSE(s.HasOpenKey());
    // The accessor holds no key after the delete, so the write fails instead of re-creating the
    // key.
    EXPECT_FALSE(s.WriteInteger("Width", 11)) << "a removed key is not brought back";
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, std::string(kProductKey) + "\\Startup"));
    EXPECT_FALSE(s.DeleteKey(std::string(kProductKey) + "\\Startup"));
}

TEST(Settings, RootChoiceAndFlushOnClose) {
    MemoryRegistry reg;
    Settings s(reg);
    s.SetRoot(RegRoot::ClassesRoot);
    ASSERT_TRUE(s.OpenKey("\\Folder\\shell", true));
    s.SetRoot(RegRoot::CurrentUser);  // the open key keeps its root
    ASSERT_TRUE(s.WriteString("x", "y"));
    // The value lands under ClassesRoot, and nothing appears under CurrentUser.
    EXPECT_TRUE(reg.readValue(RegRoot::ClassesRoot, "\\Folder\\shell", "x").has_value());
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, "\\Folder"));

    int before = reg.flushCount();
    s.CloseKey();
    EXPECT_EQ(reg.flushCount(), before + 1) << "closing a key writes the store out";
    s.CloseKey();
    EXPECT_EQ(reg.flushCount(), before + 1) << "closing with no key open does nothing";
    ASSERT_TRUE(s.OpenKey(kOptionsKey, true));
    // Counting: the close above gave +1, opening Options with no key open adds nothing, and
    // opening the product key closes Options for +2.
    ASSERT_TRUE(s.OpenKey(kProductKey, true));
    EXPECT_EQ(reg.flushCount(), before + 2) << "opening a key closes the previous one";
}

TEST(Settings, FailingStoreReportsWrites) {
    MemoryRegistry reg;
    Settings s(reg);
    ASSERT_TRUE(s.OpenKey(kOptionsKey, true));
    // The store now refuses changes, so value writes fail and key creation fails too.
    reg.setFailWrites(true);
    EXPECT_FALSE(s.WriteBool("ShowHF", true));
    EXPECT_FALSE(s.ValueExists("ShowHF"));
    EXPECT_FALSE(s.OpenKey(std::string(kProductKey) + "\\New", true));
}

// The program keeps its accessor for hours while tidyrex-cli calls come and go: a
// value is read from the store when it is needed, and what the program saves later
// does not undo what a call saved meanwhile (here: a disabled launcher's record).
TEST(Settings, LongLivedAccessorSeesAndKeepsAnotherProcessesChanges) {
    test::TempDir tmp;
    // Pointing XDG_CONFIG_HOME at a temporary directory keeps the store these handles share out of
    // the user's real configuration.
    test::ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "config").string());
    auto env = platform::MakeSystemEnvironment();
    const std::string record = std::string(kProductKey) + "\\Disabled_Startup\\Notes";

    auto program = platform::MakeSystemRegistry(*env);
    Settings frame(*program);
    ASSERT_TRUE(frame.OpenKey(kOptionsKey, true));
    // The store starts empty, so Sound has no value yet; the key is closed again before the other
    // handle saves.
    EXPECT_FALSE(frame.ReadBool("Sound").has_value());
    frame.CloseKey();
    {
        // A second handle, made and dropped inside this block, saves a disabled launcher's record
        // and a changed option while the first handle still exists.
        auto cli = platform::MakeSystemRegistry(*env);
        Settings s(*cli);
        ASSERT_TRUE(s.OpenKey(record, true));
        ASSERT_TRUE(s.WriteString("Path", "/home/u/.config/autostart/notes.desktop"));
        ASSERT_TRUE(s.OpenKey(kOptionsKey, true));
        ASSERT_TRUE(s.WriteBool("Sound", false));
        s.CloseKey();
    }
    ASSERT_TRUE(frame.OpenKey(kOptionsKey, true));
    EXPECT_EQ(frame.ReadBool("Sound"), false) << "read when needed, not from a copy made at start";
    // This write comes after the other handle's save, and the checks below expect the close to
    // keep that handle's record as well as Height.
    ASSERT_TRUE(frame.WriteInteger("Height", 600));
    frame.CloseKey();
    EXPECT_TRUE(frame.KeyExists(record));

    // A fresh handle reads only what reached the store, so it confirms that both handles' saves
    // survived together.
    auto later = platform::MakeSystemRegistry(*env);
    Settings check(*later);
    ASSERT_TRUE(check.OpenKey(record, false)) << "the record saved meanwhile is still there";
    EXPECT_EQ(check.ReadString("Path"), "/home/u/.config/autostart/notes.desktop");
    ASSERT_TRUE(check.OpenKey(kOptionsKey, false));
    EXPECT_EQ(check.ReadInteger("Height"), 600);
    EXPECT_EQ(check.ReadBool("Sound"), false);
}

}  // namespace
}  // namespace tidyrex
