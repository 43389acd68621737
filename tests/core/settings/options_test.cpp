// The Options catalogue and its typed accessors over the in-memory registry.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>

#include "core/settings/options.h"
#include "core/settings/settings.h"
#include "platform/memory/memory_registry.h"

namespace tidyrex {
namespace {

using platform::MemoryRegistry;
using platform::RegRoot;
using platform::RegValue;

// A fresh in-memory registry per test; DefaultLogFileName is built from the data folder path given
// here.
class OptionsTest : public ::testing::Test {
protected:
    MemoryRegistry reg_;
    Options opt_{reg_, "/home/u/.local/share/Pelmora Tidyrex"};
};

// For every catalogue row: names are unique ignoring case, and FindOption returns that very row
// for the lowercased name. Each default is valid text for the row's kind, a row without a default
// has no default text, and Date options never have a default.
TEST(OptionCatalogue, RowsAreWellFormed) {
    std::set<std::string> seen;
    for (const auto& info : OptionCatalogue()) {
        SCOPED_TRACE(std::string(info.name));
        std::string folded;
        for (char c : info.name) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(folded).second) << "listed twice";
        EXPECT_EQ(FindOption(folded), &info);
        if (info.hasDefault) {
            EXPECT_TRUE(OptionTextValid(info.kind, info.defaultText)) << info.defaultText;
        } else {
            EXPECT_TRUE(info.defaultText.empty());
        }
        if (info.kind == OptionKind::Date) {
            EXPECT_FALSE(info.hasDefault);
        }
    }
    EXPECT_EQ(FindOption("NoSuchSetting"), nullptr);
    // ExeName is stored under the product key; ShowHF is not.
    EXPECT_TRUE(FindOption("ExeName")->inProductKey);
    EXPECT_FALSE(FindOption("ShowHF")->inProductKey);
}

// Every reader on a store without the product key gets the catalogue's default.
TEST_F(OptionsTest, EmptyStoreGivesCatalogueDefaults) {
    // Member function pointers are wrapped in std::function so one loop can call every reader on
    // opt_.
    struct Flag {
        const char* name;
        std::function<bool(const Options&)> read;
        bool expected;
    } flags[] = {
        {"ShowSplash", &Options::ShowSplash, true},       {"AutoCheckFF", &Options::AutoCheckFF, true},
        {"Sound", &Options::Sound, true},                 {"CheckForUpdates", &Options::CheckForUpdates, false},
        {"UpdateUninstall", &Options::UpdateUninstall, false}, {"ShowHF", &Options::ShowHF, true},
        {"ShowROF", &Options::ShowROF, true},             {"ShowZL", &Options::ShowZL, false},
        {"ShowLNK", &Options::ShowLNK, false},            {"Ignore_CDROM_Ref", &Options::Ignore_CDROM_Ref, true},
        {"Ignore_Removable_Ref", &Options::Ignore_Removable_Ref, true},
        {"Ignore_Remote_Ref", &Options::Ignore_Remote_Ref, true},
        {"Ignore_RAM_Ref", &Options::Ignore_RAM_Ref, true}, {"Recycle", &Options::Recycle, true},
        {"Permanently", &Options::Permanently, false},    {"RemoveToFolder", &Options::RemoveToFolder, false},
        {"SecureRemove", &Options::SecureRemove, false},  {"LogToFile", &Options::LogToFile, true},
        {"LogLimit_on", &Options::LogLimit_on, true},     {"Default_Scan", &Options::Default_Scan, true},
        {"MaskScan", &Options::MaskScan, true},           {"FindEmpty", &Options::FindEmpty, false},
        {"CheckCustom", &Options::CheckCustom, true},     {"UserSettingsMode", &Options::UserSettingsMode, false},
        {"FileGroupsMode", &Options::FileGroupsMode, true}, {"MP3FilesMode", &Options::MP3FilesMode, false},
    };
    for (const auto& f : flags) EXPECT_EQ(f.read(opt_), f.expected) << f.name;

    struct Number {
        const char* name;
        std::function<std::int32_t(const Options&)> read;
        std::int32_t expected;
    } numbers[] = {
        {"Priority", &Options::Priority, 4},       {"LogMode", &Options::LogMode, 1},
        {"LogLimitSize", &Options::LogLimitSize, 512}, {"Height", &Options::Height, 0},
        {"Width", &Options::Width, 0},             {"State", &Options::State, 2},
        {"MenuWidth", &Options::MenuWidth, 241},   {"DriveColumn", &Options::DriveColumn, 123},
        {"TypeColumn", &Options::TypeColumn, 123}, {"TotalSizeColumn", &Options::TotalSizeColumn, 98},
        {"FreeSpaceColumn", &Options::FreeSpaceColumn, 98},
        {"Simple_FileColumn", &Options::Simple_FileColumn, 150},
        {"Simple_DescriptionColumn", &Options::Simple_DescriptionColumn, 150},
        {"Simple_SizeColumn", &Options::Simple_SizeColumn, 75},
    };
    for (const auto& n : numbers) EXPECT_EQ(n.read(opt_), n.expected) << n.name;

    // The accessors agree with what the catalogue lists (what `settings list` shows).
    for (const auto& f : flags) EXPECT_EQ(opt_.defaultText(f.name), f.expected ? "true" : "false") << f.name;
    for (const auto& n : numbers) EXPECT_EQ(opt_.defaultText(n.name), std::to_string(n.expected)) << n.name;

    // Values whose absence means something of its own.
    EXPECT_FALSE(opt_.Language().has_value());
    EXPECT_FALSE(opt_.UpdateRecycleBin().has_value());
    EXPECT_FALSE(opt_.LogToFileStored().has_value());
    EXPECT_FALSE(opt_.LogFileName().has_value());
    EXPECT_FALSE(opt_.Config_Version().has_value());
    EXPECT_FALSE(opt_.CheckedDrives().has_value());
    EXPECT_FALSE(opt_.CheckTemp().has_value());
    EXPECT_FALSE(opt_.DriveList().has_value());
    EXPECT_FALSE(opt_.ExeName().has_value());
    EXPECT_EQ(opt_.RemoveFolder(), "");
    // The default log file is sweeprx.log inside the data folder given to Options.
    EXPECT_EQ(opt_.DefaultLogFileName(), "/home/u/.local/share/Pelmora Tidyrex/sweeprx.log");
    EXPECT_EQ(opt_.defaultText("LogFileName"), "/home/u/.local/share/Pelmora Tidyrex/sweeprx.log");
    EXPECT_FALSE(opt_.defaultText("UpdateRecycleBin").has_value());
    EXPECT_FALSE(reg_.keyExists(RegRoot::CurrentUser, kProductKey)) << "reading writes nothing";
}

TEST_F(OptionsTest, MissingValuesReadDifferentlyWhereTheCatalogueSaysSo) {
    // ShowLNK: no invalid-shortcut search until the dialog has been confirmed once.
    EXPECT_FALSE(opt_.ShowLNK());
    EXPECT_TRUE(opt_.ShowLNKForDialog());
    ASSERT_TRUE(opt_.setBool("ShowLNK", true));
    EXPECT_TRUE(opt_.ShowLNK());

    // CheckTemp: the start page assumes on, the scan skips the mode.
    EXPECT_TRUE(opt_.CheckTempForStartPage());
    EXPECT_FALSE(opt_.CheckTempForScan());
    ASSERT_TRUE(opt_.setBool("CheckTemp", true));
    EXPECT_TRUE(opt_.CheckTempForScan());

    // LogLimit_on: the scan assumes off while LogToFile is missing too.
    EXPECT_FALSE(opt_.LogLimit_onForScan());
    EXPECT_TRUE(opt_.LogLimit_on());
    ASSERT_TRUE(opt_.setBool("LogToFile", false));
    EXPECT_TRUE(opt_.LogLimit_onForScan());
    ASSERT_TRUE(opt_.setBool("LogLimit_on", false));
    EXPECT_FALSE(opt_.LogLimit_onForScan());
}

// Only a stored 1 keeps the log. A missing value does too, while 0, negative numbers and any other
// number overwrite.
TEST_F(OptionsTest, LogModeOtherThanOneOverwrites) {
    struct Case {
        std::optional<std::int32_t> stored;
        bool overwrites;
    } cases[] = {{std::nullopt, false}, {1, false}, {2, true}, {3, true}, {0, true}, {-1, true}};
    for (const auto& c : cases) {
        // Each case stores its value or removes it, so the cases can share opt_ without one
        // leaking into the next.
        if (c.stored) ASSERT_TRUE(opt_.setInteger("LogMode", *c.stored));
        else opt_.remove("LogMode");
        EXPECT_EQ(opt_.LogOverwrites(), c.overwrites) << c.stored.value_or(-999);
    }
}

// 1 to 7 map in order onto the seven priorities; every other value, including 0, negatives and
// INT32_MAX, gives Normal.
TEST(PriorityFromSetting, MapsOneToSevenAndElseNormal) {
    using P = ThreadPriority;
    struct Case {
        std::int32_t value;
        P expected;
    } cases[] = {{1, P::Idle},        {2, P::Lowest},  {3, P::BelowNormal},     {4, P::Normal},
                 {5, P::AboveNormal}, {6, P::Highest}, {7, P::TimeCritical},    {0, P::Normal},
                 {8, P::Normal},      {-1, P::Normal}, {INT32_MAX, P::Normal}};
    for (const auto& c : cases) EXPECT_EQ(PriorityFromSetting(c.value), c.expected) << c.value;
}

// Priority returns an out-of-range stored value unchanged; only PriorityFromSetting turns it into
// Normal. The missing default of 4 gives Normal too.
TEST_F(OptionsTest, PriorityOutOfRangeRunsAtNormal) {
    EXPECT_EQ(PriorityFromSetting(opt_.Priority()), ThreadPriority::Normal) << "missing";
    for (std::int32_t v : {0, 8}) {
        ASSERT_TRUE(opt_.setInteger("Priority", v));
        EXPECT_EQ(opt_.Priority(), v);
        EXPECT_EQ(PriorityFromSetting(opt_.Priority()), ThreadPriority::Normal) << v;
    }
}

// The first true flag decides, so Permanently wins over Recycle, and all four false gives no
// removal kind. With nothing stored the result is Recycle.
TEST_F(OptionsTest, RemovalMethodFromTheFourFlags) {
    EXPECT_EQ(opt_.CurrentRemovalKind(), RemovalKind::Recycle) << "nothing stored";
    struct Case {
        bool permanently, recycle, toFolder, secure;
        std::optional<RemovalKind> expected;
    } cases[] = {
        {true, false, false, false, RemovalKind::Permanently},
        {false, true, false, false, RemovalKind::Recycle},
        {false, false, true, false, RemovalKind::RemoveToFolder},
        {false, false, false, true, RemovalKind::SecureRemove},
        {true, true, false, false, RemovalKind::Permanently},  // the first true wins
        {false, false, false, false, std::nullopt},            // nothing is removed
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(opt_.setBool("Permanently", c.permanently));
        ASSERT_TRUE(opt_.setBool("Recycle", c.recycle));
        ASSERT_TRUE(opt_.setBool("RemoveToFolder", c.toFolder));
        ASSERT_TRUE(opt_.setBool("SecureRemove", c.secure));
        EXPECT_EQ(opt_.CurrentRemovalKind(), c.expected);
    }
    // With Permanently missing the trash is used whatever the others say.
    opt_.remove("Permanently");
    EXPECT_EQ(opt_.CurrentRemovalKind(), RemovalKind::Recycle);
}

// setFromText converts by the catalogue row's kind. Bools take true or false in any case, or 1 or
// 0. Integers need plain decimal that fits int32 and are stored as a DWORD, so -3 is stored as its
// two's-complement bits. Strings take any text, empty included. Dates take a number and store it
// as binary. Names match in any case, and unknown names or bad text store nothing.
TEST_F(OptionsTest, SetFromTextUsesTheCatalogueKind) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::optional<RegValue> stored;
    } cases[] = {
        {"ShowHF", "TRUE", true, RegValue::Dword(1)},
        {"showhf", "False", true, RegValue::Dword(0)},
        {"ShowHF", "1", true, RegValue::Dword(1)},
        {"ShowHF", "0", true, RegValue::Dword(0)},
        {"Sound", "yes", false, std::nullopt},
        {"Sound", "2", false, std::nullopt},
        {"Sound", "", false, std::nullopt},
        {"Priority", "7", true, RegValue::Dword(7)},
        {"LogMode", "-3", true, RegValue::Dword(0xFFFFFFFDu)},
        {"Height", "2147483648", false, std::nullopt},
        {"Width", "12px", false, std::nullopt},
        {"Width", " 12", false, std::nullopt},
        {"Language", "deutsch.lng", true, RegValue::String("deutsch.lng")},
        {"RemoveFolder", "", true, RegValue::String("")},
        {"Config_Version", "39912", true, RegValue::Binary({0, 0, 0, 0, 0, 0x7d, 0xe3, 0x40})},
        {"Config_Version", "nan", false, std::nullopt},
        {"Config_Version", "yesterday", false, std::nullopt},
        {"NoSuchSetting", "1", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh registry per case, so a refused write can be checked as storing nothing at all.
        MemoryRegistry reg;
        Options opt(reg, "/data");
        EXPECT_EQ(opt.setFromText(c.name, c.text), c.ok) << c.name << "=" << c.text;
        const OptionInfo* info = FindOption(c.name);
        std::optional<RegValue> stored;
        // Reads back under the catalogue's spelling, so a case given as "showhf" is found as
        // ShowHF.
        if (info) stored = reg.readValue(RegRoot::CurrentUser, kOptionsKey, info->name);
        EXPECT_EQ(stored, c.stored) << c.name << "=" << c.text;
        if (c.ok) {
            EXPECT_TRUE(opt.exists(c.name));
        }
    }
}

// A product-key option is written there alone, and the options key is not even created. rawText
// gives a date as its number and a bool as lowercase true or false, matching names in any case,
// and nothing for a missing value.
TEST_F(OptionsTest, TextRoundTripAndProductKey) {
    ASSERT_TRUE(opt_.setFromText("ExeName", "/usr/bin/tidyrex"));
    EXPECT_EQ(reg_.readValue(RegRoot::CurrentUser, kProductKey, "ExeName"), RegValue::String("/usr/bin/tidyrex"));
    EXPECT_FALSE(reg_.keyExists(RegRoot::CurrentUser, kOptionsKey));
    EXPECT_EQ(opt_.ExeName(), "/usr/bin/tidyrex");

    ASSERT_TRUE(opt_.setDate("Config_Version", 39912.5));
    EXPECT_EQ(opt_.rawText("Config_Version"), "39912.5");
    EXPECT_EQ(opt_.Config_Version(), 39912.5);
    ASSERT_TRUE(opt_.setBool("ShowZL", true));
    EXPECT_EQ(opt_.rawText("ShowZL"), "true");
    EXPECT_EQ(opt_.rawText("showzl"), "true");
    EXPECT_FALSE(opt_.rawText("ShowHF").has_value()) << "missing";
}

// Each typed writer refuses an option of another kind, or one not in the catalogue, and a refused
// write creates no key.
TEST_F(OptionsTest, WritersKeepOneKindPerValue) {
    EXPECT_FALSE(opt_.setBool("Priority", true));
    EXPECT_FALSE(opt_.setInteger("ShowHF", 1));
    EXPECT_FALSE(opt_.setString("Priority", "4"));
    EXPECT_FALSE(opt_.setDate("Language", 1.0));
    EXPECT_FALSE(opt_.setBool("NotInTheCatalogue", true));
    EXPECT_FALSE(reg_.keyExists(RegRoot::CurrentUser, kOptionsKey));
}

// A value stored with another kind (a hand edit) reads as missing: the default applies.
TEST_F(OptionsTest, ValueOfAnotherKindGivesTheDefault) {
    // Written straight into the registry as strings. exists is still true, but rawText and the
    // typed readers treat the value as missing because its kind does not match.
    ASSERT_TRUE(reg_.writeValue(RegRoot::CurrentUser, kOptionsKey, "ShowHF", RegValue::String("no")));
    ASSERT_TRUE(reg_.writeValue(RegRoot::CurrentUser, kOptionsKey, "LogLimitSize", RegValue::String("64")));
    EXPECT_TRUE(opt_.ShowHF());
    EXPECT_EQ(opt_.LogLimitSize(), 512);
    EXPECT_TRUE(opt_.exists("ShowHF"));
    EXPECT_FALSE(opt_.rawText("ShowHF").has_value());
}

// The key is opened with a trailing backslash and the name written in capitals, and Options still
// finds it. remove matches in any case and returns false once the value is gone, after which State
// reads its default of 2.
TEST_F(OptionsTest, KeyPathSpellingDoesNotMatter) {
    Settings s(reg_);
    ASSERT_TRUE(s.OpenKey(std::string(kOptionsKey) + "\\", true));
    ASSERT_TRUE(s.WriteInteger("STATE", 1));
    s.CloseKey();
    EXPECT_EQ(opt_.State(), 1);
    EXPECT_TRUE(opt_.remove("state"));
    EXPECT_EQ(opt_.State(), 2);
    EXPECT_FALSE(opt_.remove("State"));
}

}  // namespace
}  // namespace tidyrex
