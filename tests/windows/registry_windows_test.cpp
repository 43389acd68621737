// The settings store on Wine's (or Windows') real registry.

#include <gtest/gtest.h>

#include "platform/system.h"
#include "windows/windows_fixture.h"

namespace tidyrex::platform {
namespace {

using test::win::ReadRaw;

// The same key as a wide path, for the raw Win32 reads and for clearing it around each test.
constexpr wchar_t kTestKey[] = L"Software\\Pelmora Software\\Tidyrex\\SeamTest";

class RegistryTest : public ::testing::Test {
protected:
    // Clearing the key in SetUp as well removes anything an aborted earlier run left, so every
    // test starts without it.
    void SetUp() override { test::win::DeleteRawKey(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { test::win::DeleteRawKey(HKEY_CURRENT_USER, kTestKey); }
    // `env` is declared before `reg` because `reg` is built from `*env`, and members are
    // initialized in declaration order.
    std::unique_ptr<Environment> env = MakeSystemEnvironment();
    std::unique_ptr<Registry> reg = MakeSystemRegistry(*env);
};

TEST_F(RegistryTest, ValuesLandInTheRealRegistryWithTheirKinds) {
    // Unlike kTestKey, this spelling starts with a backslash, which the registry seam must accept.
    const std::string key = "\\Software\\Pelmora Software\\Tidyrex\\SeamTest";
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, key, "Text", RegValue::String("C:\\Program Files\\ä €")));
    // 0xFFFFFFFE is stored little-endian, which is why the raw bytes read back as FE FF FF FF.
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, key, "Number", RegValue::Dword(0xFFFFFFFEu)));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, key, "Bytes", RegValue::Binary({0, 1, 0xFF})));
    // Flushed before the raw reads, so the values are visible to direct Win32 calls.
    ASSERT_TRUE(reg->flush());

    auto text = ReadRaw(HKEY_CURRENT_USER, kTestKey, L"Text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, static_cast<DWORD>(REG_SZ));
    // The UTF-8 text must be stored as REG_SZ holding the wide characters U+00E4 and U+20AC.
    EXPECT_EQ(test::win::TextOf(*text), L"C:\\Program Files\\\u00e4 \u20ac");
    auto number = ReadRaw(HKEY_CURRENT_USER, kTestKey, L"Number");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(number->bytes, (std::vector<BYTE>{0xFE, 0xFF, 0xFF, 0xFF}));
    auto bytes = ReadRaw(HKEY_CURRENT_USER, kTestKey, L"Bytes");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(bytes->bytes, (std::vector<BYTE>{0, 1, 0xFF}));

    // Reading back through the seam returns values equal in kind and content to those written.
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, key, "Text"), RegValue::String("C:\\Program Files\\ä €"));
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, key, "Number"), RegValue::Dword(0xFFFFFFFEu));
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, key, "Bytes"), RegValue::Binary({0, 1, 0xFF}));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCaseAndOuterBackslashes) {
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\Pelmora Software\\Tidyrex\\SeamTest\\Sub", "Name",
                                RegValue::String("v")));
    // Each spelling differs in case or in leading and trailing backslashes, and every one must
    // reach the same key and value.
    for (const char* spelling : {"\\SOFTWARE\\pelmora software\\TIDYREX\\seamtest\\sub\\",
                                 "software\\Pelmora Software\\Tidyrex\\SeamTest\\SUB",
                                 "\\Software\\Pelmora Software\\Tidyrex\\SeamTest\\Sub"}) {
        SCOPED_TRACE(spelling);
        EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, spelling));
        EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, spelling, "NAME"), RegValue::String("v"));
    }
    // A doubled backslash makes an empty key name inside the path, so the key is not found
    // although it exists under a single separator.
    EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "Software\\\\Pelmora Software"));  // an empty name inside
}

TEST_F(RegistryTest, EnumeratesDeletesAndTellsMissingFromEmpty) {
    const std::string key = "Software\\Pelmora Software\\Tidyrex\\SeamTest";
    ASSERT_TRUE(reg->createKey(RegRoot::CurrentUser, key + "\\A\\Deep"));
    ASSERT_TRUE(reg->createKey(RegRoot::CurrentUser, key + "\\B"));
    // The empty value name is the key's default value; valueNames lists it as "".
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, key, "", RegValue::String("")));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, key, "Second", RegValue::Dword(2)));
    // Only direct children come back: A and B, not A\Deep.
    EXPECT_EQ(reg->subKeys(RegRoot::CurrentUser, key), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(reg->valueNames(RegRoot::CurrentUser, key), (std::vector<std::string>{"", "Second"}));
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, key, ""), RegValue::String(""));
    // A missing value is nullopt, told apart from the empty string stored under "".
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, key, "Missing"), std::nullopt);

    // Deleting A also removes its subkey Deep.
    EXPECT_TRUE(reg->deleteKey(RegRoot::CurrentUser, key + "\\A"));
    EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, key + "\\A\\Deep"));
    EXPECT_FALSE(reg->deleteKey(RegRoot::CurrentUser, key + "\\A"));
    // An empty key name would mean the whole root, and it is refused.
    EXPECT_FALSE(reg->deleteKey(RegRoot::CurrentUser, ""));  // never a whole root
    EXPECT_TRUE(reg->deleteValue(RegRoot::CurrentUser, key, "Second"));
    EXPECT_FALSE(reg->deleteValue(RegRoot::CurrentUser, key, "Second"));
}

}  // namespace
}  // namespace tidyrex::platform
