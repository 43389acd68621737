// Registry semantics shared by the persisted store and the test fake.

#include <gtest/gtest.h>

#include "platform/memory/memory_registry.h"

namespace tidyrex::platform {
namespace {

using R = RegRoot;

// One value is written under Options. Each row states whether that spelling finds a key and, for
// Options, whether ShowHF reads back through the lower-case name showhf. Case, a leading backslash
// and one trailing backslash do not matter. "" and "\\" name the root, and any doubled backslash
// makes an empty name that is not found.
TEST(Hive, KeyPathSpellingsNameOneKey) {
    MemoryRegistry reg;
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "\\Software\\Pelmora Software\\Tidyrex\\Options", "ShowHF",
                               RegValue::Dword(1)));
    struct Case {
        const char* path;
        bool exists;
        bool isOptions;
    } cases[] = {
        {"\\Software\\Pelmora Software\\Tidyrex\\Options", true, true},
        {"\\Software\\Pelmora Software\\Tidyrex\\Options\\", true, true},
        {"Software\\Pelmora Software\\Tidyrex\\Options", true, true},
        {"\\SOFTWARE\\pelmora software\\TIDYREX\\options\\", true, true},
        {"\\Software\\Pelmora Software", true, false},
        {"", true, false},    // the root
        {"\\", true, false},  // the root
        {"\\Software\\Pelmora Software\\Tidyrex\\Optionsx", false, false},
        {"\\Software\\Pelmora Software\\Tidyrex\\Options\\\\", false, false},  // empty name at the end
        {"\\Software\\\\Pelmora Software", false, false},                       // empty name inside
        {"\\\\Software", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg.keyExists(R::CurrentUser, c.path), c.exists) << c.path;
        if (c.isOptions) {
            EXPECT_EQ(reg.readValue(R::CurrentUser, c.path, "showhf"), RegValue::Dword(1)) << c.path;
        }
    }
}

TEST(Hive, InvalidKeyNamesAreRefused) {
    MemoryRegistry reg;
    // A doubled backslash, a newline, 0x01 and 0x7f must each be refused by both createKey and
    // writeValue.
    for (const char* bad : {"A\\\\B", "\\\\A", "A\nB", "A\x01", "A\x7f"}) {
        EXPECT_FALSE(reg.createKey(R::CurrentUser, bad)) << bad;
        EXPECT_FALSE(reg.writeValue(R::CurrentUser, bad, "v", RegValue::Dword(1))) << bad;
    }
    // The refusals must leave nothing behind: the root has no sub-keys.
    EXPECT_TRUE(reg.subKeys(R::CurrentUser, "").empty());
}

TEST(Hive, NamesKeepTheirFirstSpelling) {
    MemoryRegistry reg;
    ASSERT_TRUE(reg.createKey(R::CurrentUser, "\\Software\\Tidy"));
    // The second path reaches the existing keys in another spelling and adds only Sub, so the
    // listed names keep their first spelling.
    ASSERT_TRUE(reg.createKey(R::CurrentUser, "\\SOFTWARE\\TIDY\\Sub"));
    EXPECT_EQ(reg.subKeys(R::CurrentUser, ""), std::vector<std::string>{"Software"});
    EXPECT_EQ(reg.subKeys(R::CurrentUser, "software"), std::vector<std::string>{"Tidy"});

    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "Software", "ShowHF", RegValue::Dword(1)));
    // The same value in another spelling replaces the data, while the name stays ShowHF.
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "SOFTWARE", "SHOWHF", RegValue::Dword(0)));
    EXPECT_EQ(reg.valueNames(R::CurrentUser, "software"), std::vector<std::string>{"ShowHF"});
    EXPECT_EQ(reg.readValue(R::CurrentUser, "Software", "showhf"), RegValue::Dword(0));
}

// Every stored value, empty text and zero included, reads back exactly and is
// told apart from a value that is missing.
TEST(Hive, KindsAndMissingValues) {
    MemoryRegistry reg;
    const std::string key = "\\Software\\Kinds";
    struct Case {
        const char* name;
        RegValue value;
    } cases[] = {
        {"EmptyText", RegValue::String("")},
        {"Text", RegValue::String("C:\\Temp\\x")},
        {"Zero", RegValue::Dword(0)},
        {"Max", RegValue::Dword(0xFFFFFFFFu)},
        {"EmptyBinary", RegValue::Binary({})},
        {"Date", RegValue::Binary({0, 0, 0, 0, 0x18, 0x7d, 0xe3, 0x40})},
        {"", RegValue::String("the default value")},
    };
    // Reading from a key that does not exist yet gives an empty optional, not a value.
    EXPECT_FALSE(reg.readValue(R::CurrentUser, key, "Zero").has_value()) << "missing key";
    // The empty name stores the default value like any other name.
    for (const auto& c : cases) ASSERT_TRUE(reg.writeValue(R::CurrentUser, key, c.name, c.value)) << c.name;
    for (const auto& c : cases) {
        auto v = reg.readValue(R::CurrentUser, key, c.name);
        ASSERT_TRUE(v.has_value()) << c.name;
        EXPECT_EQ(*v, c.value) << c.name;
    }
    EXPECT_FALSE(reg.readValue(R::CurrentUser, key, "Missing").has_value());

    // Writing another kind replaces the value; the stored fields belong to the new kind only.
    RegValue mixed = RegValue::Dword(7);
    // A Dword that also carries text; the read below must equal a plain Dword(7), so the text is
    // not kept.
    mixed.text = "left over";
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, key, "Text", mixed));
    EXPECT_EQ(reg.readValue(R::CurrentUser, key, "Text"), RegValue::Dword(7));
}

TEST(Hive, DeleteKeyRemovesEverythingBelow) {
    MemoryRegistry reg;
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "A\\B\\C", "v", RegValue::Dword(1)));
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "A\\B", "w", RegValue::Dword(2)));
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "A\\D", "x", RegValue::Dword(3)));

    // Lower case with a trailing backslash still names A\B. C and its value go with it, while
    // sibling D stays.
    EXPECT_TRUE(reg.deleteKey(R::CurrentUser, "a\\b\\"));
    EXPECT_FALSE(reg.keyExists(R::CurrentUser, "A\\B"));
    EXPECT_FALSE(reg.keyExists(R::CurrentUser, "A\\B\\C"));
    EXPECT_FALSE(reg.readValue(R::CurrentUser, "A\\B\\C", "v").has_value());
    EXPECT_EQ(reg.readValue(R::CurrentUser, "A\\D", "x"), RegValue::Dword(3));
    EXPECT_EQ(reg.subKeys(R::CurrentUser, "A"), std::vector<std::string>{"D"});

    // deleteKey returns false for a key already gone and for the root in either spelling.
    EXPECT_FALSE(reg.deleteKey(R::CurrentUser, "A\\B")) << "already gone";
    EXPECT_FALSE(reg.deleteKey(R::CurrentUser, "")) << "the root stays";
    EXPECT_FALSE(reg.deleteKey(R::CurrentUser, "\\"));
}

TEST(Hive, DeleteValue) {
    MemoryRegistry reg;
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "K", "Name", RegValue::String("x")));
    EXPECT_FALSE(reg.deleteValue(R::CurrentUser, "K", "Other"));
    EXPECT_FALSE(reg.deleteValue(R::CurrentUser, "Missing", "Name"));
    // Value names match without regard to case, and deleting the last value keeps the key.
    EXPECT_TRUE(reg.deleteValue(R::CurrentUser, "K", "NAME"));
    EXPECT_FALSE(reg.readValue(R::CurrentUser, "K", "Name").has_value());
    EXPECT_TRUE(reg.keyExists(R::CurrentUser, "K")) << "the key outlives its last value";
}

TEST(Hive, EnumerationOrder) {
    MemoryRegistry reg;
    for (const char* k : {"beta", "Alpha", "gamma", "_under"}) ASSERT_TRUE(reg.createKey(R::CurrentUser, std::string("K\\") + k));
    // Sub-keys in case-insensitive order (upper-case folding puts "_" after letters).
    EXPECT_EQ(reg.subKeys(R::CurrentUser, "K"), (std::vector<std::string>{"Alpha", "beta", "gamma", "_under"}));
    // Values in the order first written.
    for (const char* v : {"z", "a", "M"}) ASSERT_TRUE(reg.writeValue(R::CurrentUser, "K", v, RegValue::Dword(0)));
    // "A" matches the existing "a", so it updates that value in place instead of adding a fourth
    // name or moving it.
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "K", "A", RegValue::Dword(1)));
    EXPECT_EQ(reg.valueNames(R::CurrentUser, "K"), (std::vector<std::string>{"z", "a", "M"}));
    EXPECT_TRUE(reg.subKeys(R::CurrentUser, "Missing").empty());
    EXPECT_TRUE(reg.valueNames(R::CurrentUser, "Missing").empty());
}

// Each RegRoot has its own tree, and lookups under LocalMachine also ignore case.
TEST(Hive, RootsAreSeparate) {
    MemoryRegistry reg;
    ASSERT_TRUE(reg.writeValue(R::LocalMachine, "K", "v", RegValue::Dword(1)));
    EXPECT_FALSE(reg.keyExists(R::CurrentUser, "K"));
    EXPECT_FALSE(reg.keyExists(R::ClassesRoot, "K"));
    EXPECT_TRUE(reg.keyExists(R::LocalMachine, "k"));
}

TEST(Hive, FailingFakeChangesNothing) {
    MemoryRegistry reg;
    ASSERT_TRUE(reg.writeValue(R::CurrentUser, "K", "v", RegValue::Dword(1)));
    // With failing writes on, every call that changes something, and flush, returns false. The
    // reads after that show the stored state unchanged, and clearing the flag lets flush succeed
    // again.
    reg.setFailWrites(true);
    EXPECT_FALSE(reg.writeValue(R::CurrentUser, "K", "v", RegValue::Dword(2)));
    EXPECT_FALSE(reg.createKey(R::CurrentUser, "New"));
    EXPECT_FALSE(reg.deleteValue(R::CurrentUser, "K", "v"));
    EXPECT_FALSE(reg.deleteKey(R::CurrentUser, "K"));
    EXPECT_FALSE(reg.flush());
    EXPECT_EQ(reg.readValue(R::CurrentUser, "K", "v"), RegValue::Dword(1));
    EXPECT_FALSE(reg.keyExists(R::CurrentUser, "New"));
    reg.setFailWrites(false);
    EXPECT_TRUE(reg.flush());
}

}  // namespace
}  // namespace tidyrex::platform
