// tidyrex-cli settings, run as a user would with an empty HOME.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "core/settings/options.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::TempDir;

// Returns the first row whose "name" equals the given text exactly, or a JSON null if there is
// none; the comparison is case-sensitive, so callers must pass the catalogue spelling of the name.
nlohmann::json FindRow(const nlohmann::json& rows, const std::string& name) {
    for (const auto& row : rows)
        if (row.at("name") == name) return row;
    return nullptr;
}

// The home is new and empty, so the listing shows only what the catalogue itself supplies: one row
// per option, in catalogue order, with a default and no stored value.
TEST(SettingsCli, ListJsonShowsTheCatalogueWithDefaults) {
    TempDir home;
    auto r = RunCli({"settings", "list", "--json"}, home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rows = nlohmann::json::parse(r.out);
    ASSERT_TRUE(rows.is_array());
    // The row count and the per-index name check together require exactly the catalogue's order,
    // not just the same set of names.
    ASSERT_EQ(rows.size(), OptionCatalogue().size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("name"), OptionCatalogue()[i].name);

    // A JSON null default means the option has no default at all. The LogFileName default is built
    // from the temporary home because the CLI derives it from HOME.
    struct Case {
        const char* name;
        const char* kind;
        nlohmann::json def;
    } cases[] = {
        {"ShowHF", "boolean", true},
        {"ShowLNK", "boolean", false},
        {"Priority", "integer", 4},
        {"LogLimitSize", "integer", 512},
        {"RemoveFolder", "string", ""},
        {"Language", "string", nullptr},
        {"UpdateRecycleBin", "boolean", nullptr},
        {"FileGroupsMode", "boolean", true},
        {"Simple_SizeColumn", "integer", 75},
        {"ExeName", "string", nullptr},
        {"LogFileName", "string", (home.path() / ".local/share/Pelmora Tidyrex/sweeprx.log").string()},
    };
    for (const auto& c : cases) {
        auto row = FindRow(rows, c.name);
        ASSERT_FALSE(row.is_null()) << c.name;
        EXPECT_EQ(row.at("kind"), c.kind) << c.name;
        EXPECT_EQ(row.at("default"), c.def) << c.name;
        // Every value is null because no set command has been run in this home yet.
        EXPECT_TRUE(row.at("value").is_null()) << c.name << " is not set on a first run";
    }
    // Config_Version is absent from the cases: only its kind is checked, because its value changes
    // with each build.
    EXPECT_EQ(FindRow(rows, "Config_Version").at("kind"), "date");
    // The "key" column is the registry-style path where an option is stored. ExeName sits directly
    // under the application key, while ShowHF sits one level lower, under Options.
    EXPECT_EQ(FindRow(rows, "ExeName").at("key"), "\\Software\\Pelmora Software\\Tidyrex");
    EXPECT_EQ(FindRow(rows, "ShowHF").at("key"), "\\Software\\Pelmora Software\\Tidyrex\\Options");

    // Only the presence of a name is checked; the layout of the plain-text listing is not fixed by
    // this test.
    auto text = RunCli({"settings", "list"}, home.path());
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("ShowHF"), std::string::npos);
}

// (Config_Version is left out: every start stamps it with the build date.)
TEST(SettingsCli, SetThenGetRoundTrip) {
    // All cases share one home, so each set adds to the same store, and the listing at the end
    // sees every value together.
    TempDir home;
    // input is the text typed on the command line, shown is what get prints (without the newline),
    // and json is the typed value as list reports it. Two cases show that booleans accept "FALSE"
    // and "0", and that option names are matched regardless of case ("sound").
    struct Case {
        const char* name;
        const char* input;
        const char* shown;
        nlohmann::json json;
    } cases[] = {
        {"ShowHF", "FALSE", "false", false},
        {"sound", "0", "false", false},
        {"Priority", "7", "7", 7},
        {"LogMode", "2", "2", 2},
        {"Language", "deutsch.lng", "deutsch.lng", "deutsch.lng"},
        {"RemoveFolder", "/tmp/a \"quoted\" \\ path", "/tmp/a \"quoted\" \\ path", "/tmp/a \"quoted\" \\ path"},
        {"CheckedDrives", "", "", ""},
        {"ExeName", "/usr/bin/tidyrex", "/usr/bin/tidyrex", "/usr/bin/tidyrex"},
    };
    for (const auto& c : cases) {
        auto set = RunCli({"settings", "set", c.name, c.input}, home.path());
        ASSERT_EQ(set.exitCode, 0) << c.name << ": " << set.err;
        auto get = RunCli({"settings", "get", c.name}, home.path());
        ASSERT_EQ(get.exitCode, 0) << c.name;
        EXPECT_EQ(get.out, std::string(c.shown) + "\n") << c.name;
        // The absence of "default" on stderr shows that the value came from the store and not from
        // the fallback default.
        EXPECT_EQ(get.err.find("default"), std::string::npos) << c.name << ": " << get.err;
    }
    auto list = RunCli({"settings", "list", "--json"}, home.path());
    ASSERT_EQ(list.exitCode, 0);
    auto rows = nlohmann::json::parse(list.out);
    for (const auto& c : cases) {
        // FindOption resolves a name given in any case, such as "sound", to the catalogue
        // spelling, which is what the JSON rows use.
        const OptionInfo* info = FindOption(c.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(FindRow(rows, std::string(info->name)).at("value"), c.json) << c.name;
    }
    // The store is a single file under .config in the home; the test only requires that it exists
    // after the sets.
    EXPECT_TRUE(fs::is_regular_file(home.path() / ".config/pelmora-tidyrex/current-user.reg"));
}

// The name is given in lower case and still resolves. With nothing stored, get prints the default
// and explains on stderr where the value came from.
TEST(SettingsCli, GetOfMissingValueSaysItIsTheDefault) {
    TempDir home;
    auto r = RunCli({"settings", "get", "showhf"}, home.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "true\n");
    EXPECT_NE(r.err.find("default"), std::string::npos) << r.err;

    // An option with no default and no value prints nothing and still exits 0; only stderr says
    // there is no default.
    auto none = RunCli({"settings", "get", "UpdateRecycleBin"}, home.path());
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no default"), std::string::npos) << none.err;
}

TEST(SettingsCli, BadInputIsRefusedAndNothingIsStored) {
    TempDir home;
    // A bad value is an error (1); a name that does not exist is "not found" (2).
    struct Case {
        // A negative exitCode means the test requires only a non-zero exit; these are usage errors
        // whose exact code is not fixed. For booleans, "2" is refused while "0" is accepted. An
        // out-of-range integer such as 99999999999 is refused as an invalid value rather than with
        // the range message.
        std::vector<std::string> args;
        const char* message;
        int exitCode;
    } cases[] = {
        {{"settings", "get", "NoSuchSetting"}, "unknown setting", 2},
        {{"settings", "set", "NoSuchSetting", "1"}, "unknown setting", 2},
        {{"settings", "set", "ShowHF", "maybe"}, "invalid value", 1},
        {{"settings", "set", "ShowHF", "2"}, "invalid value", 1},
        {{"settings", "set", "Priority", "high"}, "invalid value", 1},
        {{"settings", "set", "Priority", "99999999999"}, "invalid value", 1},
        {{"settings", "set", "Priority", "0"}, "from 1 to 7", 1},
        {{"settings", "set", "Priority", "8"}, "from 1 to 7", 1},
        {{"settings", "set", "LogMode", "3"}, "from 1 to 2", 1},
        {{"settings", "set", "State", "0"}, "from 1 to 2", 1},
        {{"settings", "set", "LogLimitSize", "-1"}, "from 0 on", 1},
        {{"settings", "set", "Width", "-5"}, "from 0 on", 1},
        {{"settings", "set", "Simple_SizeColumn", "-1"}, "from 0 on", 1},
        {{"settings", "set", "Config_Version", "yesterday"}, "invalid value", 1},
        {{"settings", "set", "ShowHF"}, "VALUE", -1},
        {{"settings", "frobnicate"}, "", -1},
        // Items would move below whatever folder a later run starts in.
        {{"settings", "set", "RemoveFolder", "holding"}, "must be a full path", 1},
        {{"settings", "set", "removefolder", "./holding/"}, "must be a full path", 1},
        {{"settings", "set", "RemoveFolder", "~/holding"}, "must be a full path", 1},
    };
    // Every case runs against the same home, so the checks after the loop can prove that none of
    // the refused commands stored anything.
    for (const auto& c : cases) {
        auto r = RunCli(c.args, home.path());
        std::string cmd;
        for (const auto& a : c.args) cmd += a + " ";
        EXPECT_NE(r.exitCode, 0) << cmd;
        if (c.exitCode >= 0) EXPECT_EQ(r.exitCode, c.exitCode) << cmd;
        // For the case with an empty message, find("") returns 0, so that case checks only the
        // exit code.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << cmd << "\n" << r.err;
    }
    auto get = RunCli({"settings", "get", "ShowHF"}, home.path());
    EXPECT_EQ(get.out, "true\n") << "the refused values left the default in place";
    auto pri = RunCli({"settings", "get", "Priority"}, home.path());
    EXPECT_EQ(pri.out, "4\n");
    auto holding = RunCli({"settings", "get", "RemoveFolder"}, home.path());
    // RemoveFolder defaults to empty text, so get prints just a newline.
    EXPECT_EQ(holding.out, "\n");
    // A full path, and the empty text that clears it, are taken.
    for (std::string value : {(home.path() / "holding/").string(), std::string()}) {
        auto set = RunCli({"settings", "set", "RemoveFolder", value}, home.path());
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(RunCli({"settings", "get", "RemoveFolder"}, home.path()).out, value + "\n");
    }
    // The ends of each range are accepted.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"Priority", "1"}, {"Priority", "7"}, {"LogMode", "2"}, {"State", "1"}, {"LogLimitSize", "0"}}) {
        auto r = RunCli({"settings", "set", name, value}, home.path());
        EXPECT_EQ(r.exitCode, 0) << name << " " << value << "\n" << r.err;
    }
}

// The store file has a valid first line, but its value line is cut off. get must still answer from
// the default, warn on stderr, and rename the damaged file aside, leaving exactly one copy.
TEST(SettingsCli, DamagedSettingsFileIsKeptAsideWithAWarning) {
    TempDir home;
    const fs::path folder = home.path() / ".config/pelmora-tidyrex";
    test::WriteFile(folder / "current-user.reg", "Pelmora Tidyrex registry hive, version 1\n[\\Software]\n\"x\"=dwor");
    auto r = RunCli({"settings", "get", "ShowHF"}, home.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "true\n");
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    int copies = 0;
    for (auto& e : fs::directory_iterator(folder))
        copies += e.path().filename().string().rfind("current-user.reg.corrupt-", 0) == 0;
    EXPECT_EQ(copies, 1);

    // After the damaged file has been moved aside, a set writes a new store that the next get
    // reads back.
    auto set = RunCli({"settings", "set", "ShowHF", "false"}, home.path());
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(RunCli({"settings", "get", "ShowHF"}, home.path()).out, "false\n");
}

TEST(SettingsCli, SetReportsAStoreThatCannotBeWritten) {
    TempDir home;
    // A regular file named .config stops the store folder from being created, so the save itself
    // must fail.
    test::WriteFile(home.path() / ".config", "a file where the folder should be");
    auto r = RunCli({"settings", "set", "ShowHF", "false"}, home.path());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("cannot save"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tidyrex
