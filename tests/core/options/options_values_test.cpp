// What the Options dialog shows for stored values, what Set as Default puts back and
// what OK writes.

#include <gtest/gtest.h>

#include <functional>

#include "core/options/options_values.h"
#include "core/settings/registry_batch.h"
#include "platform/memory/memory_registry.h"

namespace tidyrex::options {
namespace {

using platform::MemoryRegistry;

// The default log path the reader is given. The dialog always shows it in place of a stored name.
const std::filesystem::path kLog = "/home/u/.local/share/Pelmora Tidyrex/sweeprx.log";

// An empty store reads back as a default-built value set, except for the log name, which is the
// path passed in.
TEST(OptionsValues, EmptyStoreShowsTheDialogDefaults) {
    MemoryRegistry reg;
    Options o(reg, "/home/u/.local/share/Pelmora Tidyrex");
    OptionsValues v = ReadOptionsValues(o, kLog);
    OptionsValues expected;
    expected.LogFileName = kLog.string();
    EXPECT_EQ(v, expected);
    // Where the scan and the dialog read a missing value differently, the dialog's way.
    EXPECT_TRUE(v.ShowLNK);
    EXPECT_FALSE(v.UpdateRecycleBin);
    EXPECT_EQ(v.removal, RemovalKind::Recycle);
}

// One stored value and what the dialog shows for it.
struct StoredCase {
    // The test name, built from the case so that it is a valid identifier.
    const char* name;
    // Stores one value through Options before reading.
    std::function<void(Options&)> store;
    // Checks what ReadOptionsValues made of it.
    std::function<bool(const OptionsValues&)> shows;
};

class StoredValues : public ::testing::TestWithParam<StoredCase> {};

// Each case starts from a fresh in-memory store, so no value carries over from another case.
TEST_P(StoredValues, AreShown) {
    MemoryRegistry reg;
    Options o(reg, "/data");
    GetParam().store(o);
    EXPECT_TRUE(GetParam().shows(ReadOptionsValues(o, kLog)));
}

// Stored LogMode 1 is shown as append and 3 as overwrite. A stored Priority of 0 is shown as 4,
// while 7 is kept. LogLimitSize is shown as text. The removal kind follows the stored flags, and
// the hold folder is read along with its method.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValues,
    ::testing::Values(
        StoredCase{"log_mode_3_shows_overwrite", [](Options& o) { o.setInteger("LogMode", 3); },
                   [](const OptionsValues& v) { return !v.logAppend; }},
        StoredCase{"log_mode_1_shows_append", [](Options& o) { o.setInteger("LogMode", 1); },
                   [](const OptionsValues& v) { return v.logAppend; }},
        StoredCase{"priority_0_shows_4", [](Options& o) { o.setInteger("Priority", 0); },
                   [](const OptionsValues& v) { return v.Priority == 4; }},
        StoredCase{"priority_7_kept", [](Options& o) { o.setInteger("Priority", 7); },
                   [](const OptionsValues& v) { return v.Priority == 7; }},
        StoredCase{"stored_log_name_replaced_by_the_default",
                   [](Options& o) { o.setString("LogFileName", "/elsewhere.log"); },
                   [](const OptionsValues& v) { return v.LogFileName == kLog.string(); }},
        StoredCase{"permanently_chosen",
                   [](Options& o) {
                       o.setBool("Permanently", true);
                       o.setBool("Recycle", false);
                   },
                   [](const OptionsValues& v) { return v.removal == RemovalKind::Permanently; }},
        StoredCase{"folder_method_with_its_folder",
                   [](Options& o) {
                       o.setBool("Permanently", false);
                       o.setBool("Recycle", false);
                       o.setBool("RemoveToFolder", true);
                       o.setString("RemoveFolder", "/srv/hold/");
                   },
                   [](const OptionsValues& v) {
                       return v.removal == RemovalKind::RemoveToFolder && v.RemoveFolder == "/srv/hold/";
                   }},
        StoredCase{"recycle_bin_question_declined", [](Options& o) { o.setBool("UpdateRecycleBin", true); },
                   [](const OptionsValues& v) { return v.UpdateRecycleBin; }},
        StoredCase{"limit_as_text", [](Options& o) { o.setInteger("LogLimitSize", 2048); },
                   [](const OptionsValues& v) { return v.LogLimitSize == "2048"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Set as Default resets everything to the dialog defaults, with "english.lng" as the language and
// the default path as the log name. Only Sound, CheckForUpdates, UpdateUninstall and
// UpdateRecycleBin keep the values from changed.
TEST(OptionsValues, SetAsDefaultKeepsTheFourProgramSwitches) {
    OptionsValues changed;
    changed.ShowHF = changed.ShowROF = changed.ShowLNK = changed.AutoCheckFF = changed.ShowSplash = false;
    changed.ShowZL = true;
    changed.Priority = 7;
    changed.removal = RemovalKind::RemoveToFolder;
    changed.RemoveFolder = "/srv/hold/";
    changed.LogToFile = false;
    changed.logAppend = false;
    changed.LogLimit_on = false;
    changed.LogLimitSize = "9";
    changed.Ignore_CDROM_Ref = changed.Ignore_Removable_Ref = changed.Ignore_Remote_Ref = changed.Ignore_RAM_Ref = false;
    changed.Language = "german.lng";
    changed.Sound = false;
    changed.CheckForUpdates = true;
    changed.UpdateUninstall = true;
    changed.UpdateRecycleBin = true;
    changed.LogFileName = "/x.log";

    OptionsValues d = DefaultOptionsValues(changed, kLog);
    OptionsValues expected;
    expected.LogFileName = kLog.string();
    expected.Language = "english.lng";
    expected.Sound = false;
    expected.CheckForUpdates = true;
    expected.UpdateUninstall = true;
    expected.UpdateRecycleBin = true;
    EXPECT_EQ(d, expected);
}

// Surrounding spaces and a leading '+' are accepted. 2147483647 is the largest accepted value, so
// 2147483648 fails. Negative numbers, units, decimals, a lone '+' and empty text all give nullopt.
TEST(OptionsValues, LogLimitText) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    for (const Case& c : {Case{"512", 512}, Case{" 64 ", 64}, Case{"0", 0}, Case{"+7", 7}, Case{"2147483647", 2147483647},
                          Case{"", std::nullopt}, Case{"-1", std::nullopt}, Case{"12kb", std::nullopt},
                          Case{"1.5", std::nullopt}, Case{"2147483648", std::nullopt}, Case{"+", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLogLimit(c.text), c.value);
    }
}

// A successful write returns nullopt. SecureRemove is chosen so that the sum of the four removal
// flags shows that the others were cleared.
TEST(OptionsValues, WrittenValuesReadBackAndExactlyOneRemovalFlagIsSet) {
    MemoryRegistry reg;
    Options o(reg, "/data");
    OptionsValues v;
    v.ShowHF = false;
    v.ShowZL = true;
    v.Priority = 2;
    v.removal = RemovalKind::SecureRemove;
    v.RemoveFolder = "/srv/hold/";
    v.logAppend = false;
    v.LogLimitSize = "64";
    v.LogFileName = kLog.string();
    v.Ignore_RAM_Ref = false;
    v.Language = "german.lng";
    v.Sound = false;
    EXPECT_EQ(WriteOptionsValues(o, v), std::nullopt);
    // The language reads back empty even though it was stored, so it is restored before the whole
    // set is compared.
    EXPECT_EQ(ReadOptionsValues(o, kLog).Language, "");  // the language list decides the selection
    OptionsValues back = ReadOptionsValues(o, kLog);
    back.Language = v.Language;
    EXPECT_EQ(back, v);
    EXPECT_EQ(o.Language(), "german.lng");
    // logAppend false is stored as LogMode 2.
    EXPECT_EQ(o.LogMode(), 2);
    EXPECT_EQ(o.LogFileName(), kLog.string());
    int flags = o.Recycle() + o.Permanently() + o.RemoveToFolder() + o.SecureRemove();
    EXPECT_EQ(flags, 1);
}

// With every write failing, the returned name is "Language".
TEST(OptionsValues, AFailedWriteNamesTheValue) {
    MemoryRegistry reg;
    Options o(reg, "/data");
    reg.setFailWrites(true);
    EXPECT_EQ(WriteOptionsValues(o, OptionsValues{}), "Language");
}

// Only 1 and 7 get a "(Min)" or "(Max)" suffix. Values between them are shown plain.
TEST(OptionsValues, PriorityHint) {
    EXPECT_EQ(PriorityHint("Analyze priority", 1), "Analyze priority: 1 (Min)");
    EXPECT_EQ(PriorityHint("Analyze priority", 4), "Analyze priority: 4");
    EXPECT_EQ(PriorityHint("Analyze priority", 7), "Analyze priority: 7 (Max)");
}

}  // namespace
}  // namespace tidyrex::options
