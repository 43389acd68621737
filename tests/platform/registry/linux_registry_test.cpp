// The persisted registry: one hive file per root in a temporary XDG_CONFIG_HOME.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry_hive.h"
#include "platform/system.h"
#include "support/test_support.h"

namespace tidyrex::platform {

// Readable failures: the value as it would stand in the file.
void PrintTo(const RegValue& v, std::ostream* os) {
    RegistryHive h;
    h.writeValue("\\K", "v", v);
    std::string text = h.toText();
    std::size_t at = text.find("\"v\"=");
    *os << text.substr(at, text.find('\n', at) - at);
}

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Warnings reach the test through a plain callback, so they are gathered in a global; SetUp clears
// it, so each test counts only the warnings its own registries raised.
std::vector<std::string> g_warnings;
void Collect(const char* message) { g_warnings.emplace_back(message); }

class LinuxRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { g_warnings.clear(); }

    // Each call builds a new registry over the same folder and stands for a fresh start of a
    // process; several may be alive at once, which the two-process tests rely on.
    std::unique_ptr<Registry> open() { return MakeSystemRegistry(*env_, Collect); }
    fs::path folder() const { return tmp_ / "config" / "pelmora-tidyrex"; }
    fs::path hiveFile() const { return folder() / "current-user.reg"; }

    // Damaged hives are set aside under the hive's name plus ".corrupt-" and some suffix; rfind at
    // position 0 is a prefix test, so any suffix counts.
    std::vector<fs::path> corruptCopies() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(folder()))
            if (e.path().filename().string().rfind("current-user.reg.corrupt-", 0) == 0) out.push_back(e.path());
        return out;
    }

    TempDir tmp_;
    // Member order matters here: tmp_ is built before xdg_ uses it, and env_ is made only after
    // XDG_CONFIG_HOME points into the temporary folder, so the environment sees it. Destruction
    // runs in reverse, so the variable is restored before the folder is deleted.
    test::ScopedEnv xdg_{"XDG_CONFIG_HOME", (tmp_ / "config").string()};
    std::unique_ptr<Environment> env_ = MakeSystemEnvironment();
};

// Each root is saved to its own file named after the root, and only roots that were written get a
// file at all.
TEST_F(LinuxRegistryTest, ValuesPersistPerRoot) {
    {
        auto reg = open();
        EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "\\Software")) << "first run starts empty";
        ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\Software\\Tidy\\Options", "ShowHF", RegValue::Dword(0)));
        ASSERT_TRUE(reg->writeValue(RegRoot::ClassesRoot, "\\Folder\\shell", "", RegValue::String("verb")));
        ASSERT_TRUE(reg->flush());
    }
    EXPECT_TRUE(fs::exists(folder() / "current-user.reg"));
    EXPECT_TRUE(fs::exists(folder() / "classes-root.reg"));
    EXPECT_FALSE(fs::exists(folder() / "local-machine.reg")) << "an unchanged root is not written";
    EXPECT_NE(ReadFile(hiveFile()).find("\"ShowHF\"=dword:00000000"), std::string::npos);

    auto reg = open();
    // The lookup ignores case in key and value names and accepts a key path with no leading
    // backslash and with a trailing one, so this lowercase spelling finds the value written above.
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, "software\\tidy\\options\\", "showhf"), RegValue::Dword(0));
    EXPECT_EQ(reg->readValue(RegRoot::ClassesRoot, "\\Folder\\shell", ""), RegValue::String("verb"));
    EXPECT_FALSE(reg->keyExists(RegRoot::LocalMachine, "\\Folder"));
    EXPECT_TRUE(g_warnings.empty());
}

// The first block only reads and then flushes, which succeeds with nothing to save. The second
// block writes but never flushes, so only the destructor can have saved "kept".
TEST_F(LinuxRegistryTest, DestructorSavesAndReadingWritesNothing) {
    {
        auto reg = open();
        EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "\\A", "v").has_value());
        EXPECT_TRUE(reg->flush());
    }
    EXPECT_FALSE(fs::exists(folder())) << "reading alone creates no files";
    {
        auto reg = open();
        ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::String("kept")));
    }
    EXPECT_EQ(open()->readValue(RegRoot::CurrentUser, "\\A", "v"), RegValue::String("kept"));
    // The folder is created with owner-only permissions (rwx for the owner, nothing for group or
    // others).
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The file is replaced by a rename, never rewritten in place: a reader holding the
// old file (here: a second link to it) keeps the complete old content.
TEST_F(LinuxRegistryTest, SaveReplacesTheFileAtomically) {
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    ASSERT_TRUE(reg->flush());
    const std::string before = ReadFile(hiveFile());
    // A hard link shares the file's inode. Rewriting in place would change what old-link shows; a
    // rename puts a new inode under the name and leaves the linked one with the old bytes.
    fs::create_hard_link(hiveFile(), tmp_ / "old-link");

    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(2)));
    ASSERT_TRUE(reg->flush());
    EXPECT_EQ(ReadFile(tmp_ / "old-link"), before);
    EXPECT_NE(ReadFile(hiveFile()), before);
    EXPECT_NE(ReadFile(hiveFile()).find("dword:00000002"), std::string::npos);
    // After two saves the folder holds only the hive and its lock file, which stays beside the
    // hive between saves.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"current-user.reg", "current-user.reg.lock"}))
        << "no temporary file is left behind";
}

// One damaged place must not cost the user every setting (the default lists would be
// copied over edited ones and disabled launchers forgotten): every readable value is
// kept, the damaged file is kept aside as it was, the repaired file is written, and the
// damage is told once to the warning callback and to whoever asks the registry.
TEST_F(LinuxRegistryTest, DamagedFileKeepsEveryReadableValue) {
    // Every damage case is cut from one good hive text, so each can state exactly which values
    // remain readable.
    const std::string options = "\\Software\\Tidy\\Options", record = "\\Software\\Tidy\\Disabled_Startup\\Notes";
    RegistryHive good;
    good.writeValue(options, "Config_Version", RegValue::Binary({0, 0, 0, 0, 0x18, 0x7d, 0xe3, 0x40}));
    good.writeValue(options, "Language", RegValue::String("english.lng"));
    good.writeValue(record, "Path", RegValue::String("/home/u/.config/autostart/notes.desktop"));
    good.writeValue(record, "Type", RegValue::String("Folder"));
    good.writeValue("\\Software\\Tidy\\Startup", "Startup_Name_Width", RegValue::Dword(4));
    const std::string whole = good.toText();
    // Only the first occurrence is replaced, and the text looked for must be present in the hive.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = whole;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Value {
        std::string key, name;
    };
    const std::vector<Value> all = {{options, "Config_Version"}, {options, "Language"}, {record, "Path"},
                                    {record, "Type"}, {"\\Software\\Tidy\\Startup", "Startup_Name_Width"}};
    // Worked cut: "dword:00000004" is 14 characters, so find + 13 keeps "dword:0000000" and drops
    // the final digit, breaking only the last value. The middle cut keeps just `"Ty` of the Type
    // line, so everything after it is lost.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lost;  // names of the values that cannot be read back
    } cases[] = {
        {"stray line after END", whole + "x\n", {}},
        {"cut inside the last value", whole.substr(0, whole.find("dword:00000004") + 13), {"Startup_Name_Width"}},
        // Options comes after Disabled_Startup in the file, so a cut there loses it too.
        {"cut in the middle", whole.substr(0, whole.find("\"Type\"") + 3),
         {"Type", "Config_Version", "Language", "Startup_Name_Width"}},
        {"one value edited wrongly", replaced("\"Language\"=\"english.lng\"", "\"Language\"=english"), {"Language"}},
        {"a key line edited wrongly", replaced("[" + record + "]", "[Notes]"), {"Path", "Type"}},
        {"garbage", "\x7f" "ELF\x01\x02 not a hive", {"Config_Version", "Language", "Path", "Type", "Startup_Name_Width"}},
        {"empty", "", {"Config_Version", "Language", "Path", "Type", "Startup_Name_Width"}},
    };
    // Each case starts from a folder holding only the damaged file; remove_all also clears the
    // previous case's copy, so exactly one copy is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        WriteFile(hiveFile(), c.bytes);
        g_warnings.clear();
        // check expects nullopt for every lost name and the good hive's value for every other
        // name.
        auto check = [&](Registry& reg) {
            for (const auto& v : all) {
                bool lost = std::find(c.lost.begin(), c.lost.end(), v.name) != c.lost.end();
                EXPECT_EQ(reg.readValue(RegRoot::CurrentUser, v.key, v.name),
                          lost ? std::nullopt : good.readValue(v.key, v.name))
                    << v.name;
            }
        };
        {
            // Repair happens while the registry is made: before any write, the copy already exists
            // and one warning with the word "damaged", a line number and the copy's path has been
            // given.
            auto reg = open();
            check(*reg);
            auto copies = corruptCopies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(ReadFile(copies[0]), c.bytes) << "the damaged file is kept byte for byte";
            ASSERT_EQ(g_warnings.size(), 1u);
            EXPECT_NE(g_warnings[0].find("damaged"), std::string::npos) << g_warnings[0];
            EXPECT_NE(g_warnings[0].find("line "), std::string::npos) << g_warnings[0];
            EXPECT_NE(g_warnings[0].find(copies[0].string()), std::string::npos) << g_warnings[0];
            // damage() reports the same event: the hive's path, where the original bytes went, and
            // the very text of the warning.
            auto damage = reg->damage();
            ASSERT_EQ(damage.size(), 1u);
            EXPECT_EQ(damage[0].file, hiveFile().string());
            EXPECT_EQ(damage[0].keptAs, copies[0].string());
            EXPECT_EQ(damage[0].detail, g_warnings[0]);

            // Writing and flushing over the repaired state shows that the rebuilt file serves as a
            // normal base for later saves.
            ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, options, "Sound", RegValue::Dword(1)));
            ASSERT_TRUE(reg->flush());
        }
        // The repaired file is whole; a later start sees no damage and the same values.
        EXPECT_TRUE(RegistryHive::parse(ReadFile(hiveFile())).has_value());
        // On the second start there is no new warning, no damage entry and still only one copy,
        // because the repaired file parses.
        g_warnings.clear();
        auto again = open();
        check(*again);
        EXPECT_EQ(again->readValue(RegRoot::CurrentUser, options, "Sound"), RegValue::Dword(1));
        EXPECT_TRUE(g_warnings.empty());
        EXPECT_TRUE(again->damage().empty());
        EXPECT_EQ(corruptCopies().size(), 1u);
    }
}

// A file far beyond any real size is not read (seconds and its size in memory on every
// start): it is set aside unread, like a damaged one, and the settings start afresh.
TEST_F(LinuxRegistryTest, AHiveFileBeyondSixteenMegabytesIsSetAsideUnread) {
    const std::string key = "\\Software\\Tidy\\Options";
    RegistryHive good;
    good.writeValue(key, "Language", RegValue::String("english.lng"));
    // The limit is 16 MiB, 16777216 bytes. resize_file pads the hive text with zero bytes: at the
    // limit the file is still read, and the padding after END makes it damaged; one byte more and
    // it is set aside unread, so Language is gone.
    constexpr std::uintmax_t kLimit = 16u * 1024 * 1024;
    struct Case {
        const char* what;
        std::uintmax_t size;  // the hive text, padded with zero bytes (sparse) to this size
        bool setAside;
    } cases[] = {
        {"at the limit: read, and repaired as damaged", kLimit, false},
        {"one byte over the limit", kLimit + 1, true},
        {"150 MB", 150u * 1024 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        WriteFile(hiveFile(), good.toText());
        fs::resize_file(hiveFile(), c.size);
        g_warnings.clear();
        {
            auto reg = open();
            ASSERT_EQ(g_warnings.size(), 1u);
            auto copies = corruptCopies();
            ASSERT_EQ(copies.size(), 1u);
            // The copy has the padded size, so the oversized file is kept whole rather than
            // truncated.
            EXPECT_EQ(fs::file_size(copies[0]), c.size) << "kept whole";
            EXPECT_NE(g_warnings[0].find(c.setAside ? "too large" : "damaged"), std::string::npos) << g_warnings[0];
            EXPECT_NE(g_warnings[0].find(copies[0].string()), std::string::npos) << g_warnings[0];
            ASSERT_EQ(reg->damage().size(), 1u);
            EXPECT_EQ(reg->damage()[0].keptAs, copies[0].string());
            EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, key, "Language"),
                      c.setAside ? std::nullopt : good.readValue(key, "Language"));
            ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, key, "Sound", RegValue::Dword(1)));
            ASSERT_TRUE(reg->flush());
        }
        // The rewritten hive holds only Sound, and Language when it survived, so none of the
        // padding is carried into it.
        EXPECT_LT(fs::file_size(hiveFile()), 4096u);
        g_warnings.clear();
        auto again = open();
        EXPECT_TRUE(g_warnings.empty());
        EXPECT_EQ(again->readValue(RegRoot::CurrentUser, key, "Sound"), RegValue::Dword(1));
    }
}

// A file damaged while the program runs (a hand edit) is repaired the same way at the next call.
TEST_F(LinuxRegistryTest, DamageAppearingWhileRunningIsFoundAtTheNextRead) {
    // The file is changed behind the registry's back after a flush; the next read notices it,
    // repairs it and keeps the value already held.
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "kept", RegValue::Dword(1)));
    ASSERT_TRUE(reg->flush());
    // Appending a line after END is enough to make the hive damaged.
    WriteFile(hiveFile(), ReadFile(hiveFile()) + "stray\n");
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, "\\A", "kept"), RegValue::Dword(1));
    EXPECT_EQ(reg->damage().size(), 1u);
    EXPECT_EQ(corruptCopies().size(), 1u);
    EXPECT_TRUE(RegistryHive::parse(ReadFile(hiveFile())).has_value());
}

// Each registry is made and dropped at once; its construction alone repairs the hive and makes a
// copy, so two runs must leave two copies under different names.
TEST_F(LinuxRegistryTest, SecondDamagedFileDoesNotOverwriteTheFirstCopy) {
    WriteFile(hiveFile(), "first damaged file");
    open();
    WriteFile(hiveFile(), "second damaged file");
    open();
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents{ReadFile(copies[0]), ReadFile(copies[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damaged file", "second damaged file"}));
}

// A file that cannot be read is never replaced: its settings may be fine.
TEST_F(LinuxRegistryTest, UnreadableFileIsLeftAlone) {
    // Root ignores permission bits, so the file could not be made unreadable.
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    // The text is a header and END, a hive that would parse if it could be read; the test checks
    // it stays untouched.
    WriteFile(hiveFile(), "Pelmora Tidyrex registry hive, version 1\nEND\n");
    fs::permissions(hiveFile(), fs::perms::none);
    auto reg = open();
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("cannot read"), std::string::npos);
    EXPECT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    // The write is accepted in memory, but flush refuses to replace a file whose settings were
    // never read.
    EXPECT_FALSE(reg->flush());
    // Permissions are restored so the file can be read for the check and the temporary folder can
    // be removed.
    fs::permissions(hiveFile(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(hiveFile()), "Pelmora Tidyrex registry hive, version 1\nEND\n");
}

// A damaged file that cannot be copied or repaired (a folder without write permission)
// is left exactly as it was; its readable values still apply and the damage is told.
TEST_F(LinuxRegistryTest, DamagedFileThatCannotBeRepairedIsLeftAsItWas) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root writes into every folder";
    const std::string damaged = "Pelmora Tidyrex registry hive, version 1\n[\\A]\n\"v\"=dword:1\nEND\nstray\n";
    WriteFile(hiveFile(), damaged);
    // With read and execute only, the hive can be read but nothing can be created or renamed in
    // the folder, so neither the copy nor the repaired file can be written.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        auto reg = open();
        EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, "\\A", "v"), RegValue::Dword(1));
        ASSERT_EQ(g_warnings.size(), 1u);
        EXPECT_NE(g_warnings[0].find("not saved"), std::string::npos) << g_warnings[0];
        auto damage = reg->damage();
        ASSERT_EQ(damage.size(), 1u);
        EXPECT_EQ(damage[0].keptAs, hiveFile().string()) << "no copy: the file itself is what is kept";
        EXPECT_EQ(damage[0].detail, g_warnings[0]);
        EXPECT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "w", RegValue::Dword(2)));
        EXPECT_FALSE(reg->flush());
        // The failed flush adds no second warning to the one about the damage.
        EXPECT_EQ(g_warnings.size(), 1u) << "said once";
    }
    // Write permission is restored so the check can list the folder and the folder can be removed
    // afterwards.
    fs::permissions(folder(), fs::perms::owner_all);
    EXPECT_EQ(ReadFile(hiveFile()), damaged);
    EXPECT_TRUE(corruptCopies().empty());
}

// A folder at the hive path gives one warning; later flushes fail and the folder is left as it is.
TEST_F(LinuxRegistryTest, HivePathThatIsAFolderIsLeftAlone) {
    fs::create_directories(hiveFile());
    auto reg = open();
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    EXPECT_FALSE(reg->flush());
    EXPECT_TRUE(fs::is_directory(hiveFile()));
}

TEST_F(LinuxRegistryTest, FailedSaveKeepsDataAndRetries) {
    // A regular file where the config folder should be makes creating the hive folder fail.
    WriteFile(tmp_ / "config", "a file where the folder should be");
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    EXPECT_FALSE(reg->flush());
    EXPECT_FALSE(reg->flush());
    // Two failed flushes still produce one warning.
    ASSERT_EQ(g_warnings.size(), 1u) << "one warning until a save succeeds";
    EXPECT_NE(g_warnings[0].find("cannot save"), std::string::npos);
    // The unsaved value stays readable in memory.
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, "\\A", "v"), RegValue::Dword(1));

    // Once the blocker is gone, the pending change is still there and the next flush writes it.
    fs::remove(tmp_ / "config");
    EXPECT_TRUE(reg->flush()) << "the next flush retries";
    EXPECT_TRUE(fs::exists(hiveFile()));
}

// Two objects over one folder stand for two processes (the program, which runs for
// hours, and a tidyrex-cli call): neither may undo what the other saved, and each sees
// the other's saved changes at its next call.
TEST_F(LinuxRegistryTest, TwoProcessesKeepEachOthersChanges) {
    const std::string opt = "\\Software\\Tidy\\Options", rec = "\\Software\\Tidy\\Disabled_Startup\\Notes";
    // Write and Read use step.value; Delete, DeleteKey and Flush ignore it.
    enum Op { Write, Delete, DeleteKey, Flush, Read };
    struct Step {
        char who;  // 'A' or 'B'
        Op op;
        std::string key = {}, name = {};
        std::optional<std::uint32_t> value = {};  // written, or expected by Read (nullopt: missing)
    };
    struct Expect {
        std::string key, name;
        std::optional<std::uint32_t> value;  // nullopt: missing
    };
    // Worked cases: when B saves Priority 2 and A saves 1 afterwards, A's later save wins. In the
    // last case A's changes are replayed in order on B's newer file: the key delete removes Type
    // and B's Key, then Path 7 is written.
    struct Case {
        const char* what;
        std::vector<Expect> before;  // saved before A and B are made
        std::vector<Step> steps;
        std::vector<Expect> after;   // read after both saved, by A, by B and by a new object
    } cases[] = {
        {"each keeps its own value",
         {},
         {{'A', Write, opt, "Sound", 0}, {'B', Write, opt, "ShowHF", 0}, {'A', Flush}, {'B', Flush}},
         {{opt, "Sound", 0}, {opt, "ShowHF", 0}}},
        {"a record saved meanwhile survives the long-lived copy",
         {{opt, "Height", 500}},
         {{'B', Write, rec, "Type", 2}, {'B', Flush}, {'A', Write, opt, "Height", 600}, {'A', Flush}},
         {{rec, "Type", 2}, {opt, "Height", 600}}},
        {"a value deleted meanwhile is not written back",
         {{opt, "Sound", 1}, {opt, "ShowHF", 1}},
         {{'B', Delete, opt, "Sound"}, {'B', Flush}, {'A', Write, opt, "ShowHF", 0}, {'A', Flush}},
         {{opt, "Sound", std::nullopt}, {opt, "ShowHF", 0}}},
        {"a deletion lands on the latest file",
         {{opt, "Sound", 1}},
         {{'B', Write, opt, "ShowZL", 1}, {'B', Flush}, {'A', Delete, opt, "Sound"}, {'A', Flush}},
         {{opt, "Sound", std::nullopt}, {opt, "ShowZL", 1}}},
        {"a key saved meanwhile can be deleted",
         {},
         {{'B', Write, rec, "Type", 2}, {'B', Flush}, {'A', DeleteKey, rec}, {'A', Flush}},
         {{rec, "Type", std::nullopt}}},
        {"unsaved changes stay in view while the other's arrive",
         {},
         {{'A', Write, opt, "Sound", 0}, {'B', Write, opt, "ShowHF", 0}, {'B', Flush},
          {'A', Read, opt, "ShowHF", 0}, {'A', Read, opt, "Sound", 0}, {'B', Read, opt, "Sound", std::nullopt}},
         {{opt, "Sound", 0}, {opt, "ShowHF", 0}}},
        {"a change is seen at the next read, without reopening",
         {{opt, "Sound", 1}},
         {{'A', Read, opt, "Sound", 1}, {'B', Write, opt, "Sound", 0}, {'B', Flush}, {'A', Read, opt, "Sound", 0},
          {'B', Delete, opt, "Sound"}, {'B', Flush}, {'A', Read, opt, "Sound", std::nullopt}},
         {{opt, "Sound", std::nullopt}}},
        {"the later save of one value wins",
         {},
         {{'A', Write, opt, "Priority", 1}, {'B', Write, opt, "Priority", 2}, {'B', Flush}, {'A', Flush}},
         {{opt, "Priority", 1}}},
        {"changes are applied in the order made",
         {{rec, "Type", 1}},
         {{'A', DeleteKey, rec}, {'A', Write, rec, "Path", 7}, {'B', Write, rec, "Key", 3}, {'B', Flush}, {'A', Flush}},
         {{rec, "Type", std::nullopt}, {rec, "Key", std::nullopt}, {rec, "Path", 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        {
            // The setup registry saves in its destructor, so both A and B below start from the
            // same saved file.
            auto setup = open();
            for (const auto& e : c.before) setup->writeValue(RegRoot::CurrentUser, e.key, e.name, RegValue::Dword(*e.value));
        }
        // A and B are opened together and work over the one folder, as two processes would.
        auto a = open(), b = open();
        for (const auto& step : c.steps) {
            Registry& r = step.who == 'A' ? *a : *b;
            switch (step.op) {
            case Write: EXPECT_TRUE(r.writeValue(RegRoot::CurrentUser, step.key, step.name, RegValue::Dword(*step.value))); break;
            case Delete: EXPECT_TRUE(r.deleteValue(RegRoot::CurrentUser, step.key, step.name)); break;
            case DeleteKey: EXPECT_TRUE(r.deleteKey(RegRoot::CurrentUser, step.key)); break;
            case Flush: EXPECT_TRUE(r.flush()); break;
            case Read:
                EXPECT_EQ(r.readValue(RegRoot::CurrentUser, step.key, step.name),
                          step.value ? std::optional(RegValue::Dword(*step.value)) : std::nullopt)
                    << step.who << " reads " << step.name;
                break;
            }
        }
        // Both flush at the end, and then A, B and a registry newly opened over the folder must
        // all read the same final values, so each has taken in the other's saves.
        ASSERT_TRUE(a->flush());
        ASSERT_TRUE(b->flush());
        auto fresh = open();
        for (Registry* r : {a.get(), b.get(), fresh.get()})
            for (const auto& e : c.after)
                EXPECT_EQ(r->readValue(RegRoot::CurrentUser, e.key, e.name),
                          e.value ? std::optional(RegValue::Dword(*e.value)) : std::nullopt)
                    << (r == a.get() ? "A " : r == b.get() ? "B " : "new ") << e.key << " " << e.name;
        // None of these interleavings may look like damage.
        EXPECT_TRUE(g_warnings.empty());
    }
}

// The same with a real second process: tidyrex-cli saves a setting while this object
// holds a change of its own that it has not saved yet.
TEST_F(LinuxRegistryTest, SettingSavedByTheCliSurvivesThisProcess) {
    // Its value names match what the command-line tool's "settings set Sound" writes, as the read
    // of Sound below shows.
    const std::string opt = "\\Software\\Pelmora Software\\Tidyrex\\Options";
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, opt, "ShowHF", RegValue::Dword(0)));
    // The tool runs as a separate process with XDG_CONFIG_HOME pointed at this test's folder, so
    // both save to the same hive.
    auto cli = test::RunCli({"settings", "set", "Sound", "false"}, tmp_ / "home",
                            {{"XDG_CONFIG_HOME", (tmp_ / "config").string()}});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    // "false" from the tool is stored as dword 0.
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, opt, "Sound"), RegValue::Dword(0)) << "seen without reopening";
    EXPECT_EQ(reg->readValue(RegRoot::CurrentUser, opt, "ShowHF"), RegValue::Dword(0)) << "its own change stays";
    ASSERT_TRUE(reg->flush());

    auto get = test::RunCli({"settings", "get", "Sound"}, tmp_ / "home", {{"XDG_CONFIG_HOME", (tmp_ / "config").string()}});
    // After this process flushes, the tool still reads false: the flush did not write back a state
    // that lacked the tool's change.
    EXPECT_EQ(get.out, "false\n") << get.err;
    auto fresh = open();
    EXPECT_EQ(fresh->readValue(RegRoot::CurrentUser, opt, "ShowHF"), RegValue::Dword(0));
}

// Saves that run at the same time wait for each other: none is lost.
TEST_F(LinuxRegistryTest, SavesAtTheSameTimeLoseNothing) {
    // Four registries each write 25 distinct names and flush after every write, which makes 100
    // racing saves; all 100 names must remain at the end.
    constexpr int kWriters = 4, kValues = 25;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            auto reg = open();
            for (int i = 0; i < kValues; ++i)
                if (!reg->writeValue(RegRoot::CurrentUser, "\\Race", "w" + std::to_string(w) + "-" + std::to_string(i),
                                     RegValue::Dword(static_cast<std::uint32_t>(i))) ||
                    !reg->flush())
                    ++failures;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(open()->valueNames(RegRoot::CurrentUser, "\\Race").size(), std::size_t(kWriters * kValues));
}

// The save waits for the lock beside the file, which stays with the lock file when the
// hive itself is replaced by a rename.
TEST_F(LinuxRegistryTest, SaveWaitsForTheLockOfAnotherProcess) {
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(1)));
    ASSERT_TRUE(reg->flush());
    const std::string before = ReadFile(hiveFile());

    // The lock file exists after the first flush, so opening it without O_CREAT succeeds. flock
    // locks belong to the open file, so this lock blocks the registry's own lock even within one
    // process.
    int fd = ::open((folder() / "current-user.reg.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "\\A", "v", RegValue::Dword(2)));
    std::atomic<bool> saved{false};
    std::thread saver([&] { saved = reg->flush(); });
    // The saver gets 200 ms; if it did not wait for the lock, the hive would have changed by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadFile(hiveFile()), before) << "not written while another holds the lock";
    EXPECT_FALSE(saved.load());
    ::close(fd);
    saver.join();
    EXPECT_TRUE(saved.load());
    EXPECT_NE(ReadFile(hiveFile()).find("dword:00000002"), std::string::npos);
}

}  // namespace
}  // namespace tidyrex::platform
