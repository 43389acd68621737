/*
 * Exercises the launcher-file helpers: ParseDesktopEntry turns file text into the keys of the
 * first [Desktop Entry] group, and LauncherProgram, IsSwitchedOff and SplitExec read from that
 * result. WithHiddenOverride rewrites a file's text so that it parses as switched off while
 * keeping its other lines, and SplitCommandLine with ExecFromCommand turn a typed command into an
 * Exec value that SplitExec reads back as the same arguments. Expected texts are compared byte for
 * byte, including line ends and a leading byte-order mark.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/startup/desktop_entry.h"

namespace tidyrex::startup {
namespace {

TEST(DesktopEntry, ReadsTheMainGroupOnly) {
    // Lines before any group, a comment, a localized key, a line without '=', an action group and
    // a second main group are mixed in; spaces around '=' and a CR before the newline are trimmed,
    // so "Name = Clock \r" gives Clock.
    const std::string text =
        "Exec=before-any-group\n"
        "# comment\n"
        "[Desktop Entry]\r\n"
        "Name = Clock \r\n"
        "Name[de]=Uhr\n"
        "Exec=/usr/bin/clock --tick\n"
        "Exec=/usr/bin/second\n"
        "not a key line\n"
        "Comment=a\\sb\\nc\\td\\\\e\\qf\n"
        "[Desktop Action New]\n"
        "Exec=/usr/bin/other\n"
        "[Desktop Entry]\n"
        "TryExec=/usr/bin/late\n";
    DesktopEntry e = ParseDesktopEntry(text);
    EXPECT_TRUE(e.hasMainGroup);
    EXPECT_EQ(e.get("Name"), "Clock");
    EXPECT_EQ(e.get("Exec"), "/usr/bin/clock --tick");  // the first of a repeated key
    EXPECT_EQ(e.get("Comment"), "a b\nc\td\\e\\qf");     // an unknown escape keeps its backslash
    EXPECT_FALSE(e.get("TryExec"));                      // a second main group is not read
    EXPECT_EQ(e.keys.count("Name[de]"), 0u);
}

TEST(DesktopEntry, OtherEncodingsAreReadAsWindows1252) {
    // A byte that is not valid UTF-8 makes the text be read as Windows-1252, and the value comes
    // back encoded as UTF-8.
    DesktopEntry e = ParseDesktopEntry("[Desktop Entry]\nName=Caf\xE9\nExec=x\n");
    EXPECT_EQ(e.get("Name"), "Caf\xC3\xA9");
}

TEST(DesktopEntry, LauncherProgram) {
    struct Case {
        std::string text, program;
    };
    // TryExec wins over Exec; otherwise the first Exec argument is taken after its quotes are
    // removed. No program, an unclosed quote, a blank Exec, no group or empty text all give an
    // empty string.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/app --flag %U\n", "/usr/bin/app"},
        {"[Desktop Entry]\nTryExec=/opt/app/bin/run\nExec=sh -c run\n", "/opt/app/bin/run"},
        {"[Desktop Entry]\nExec=\"/opt/My Apps/run\" \"arg one\"\n", "/opt/My Apps/run"},
        {"[Desktop Entry]\nExec=\"/opt/q\\\\\"uote\"\n", "/opt/q\"uote"},  // \\\\ in the file is a quoted \\ .
        {"[Desktop Entry]\nName=No program\n", ""},
        {"[Desktop Entry]\nExec=\"unterminated\n", ""},
        {"[Desktop Entry]\nExec=   \n", ""},
        {"no group at all\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LauncherProgram(ParseDesktopEntry(c.text)), c.program);
    }
}

TEST(DesktopEntry, SplitExecQuoting) {
    // Inside double quotes a backslash escapes $, ` and \, while outside quotes it is kept, so c\d
    // stays as written; a pair of empty quotes yields an empty argument.
    auto args = SplitExec("prog \"a b\" c\\d \"x\\$y\\`z\\\\w\" \"\"");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{"prog", "a b", "c\\d", "x$y`z\\w", ""}));
    // An unclosed quote makes the whole split fail rather than return partial arguments.
    EXPECT_FALSE(SplitExec("prog \"open"));
}

TEST(DesktopEntry, SwitchedOff) {
    struct Case {
        std::string text;
        bool off;
    };
    // Hidden=true or X-GNOME-Autostart-enabled=false switches a launcher off; other values such as
    // maybe leave it on, and keys outside the main group are ignored.
    const Case cases[] = {
        {"[Desktop Entry]\nHidden=true\n", true},
        {"[Desktop Entry]\nHidden=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", false},
        {"[Desktop Entry]\nHidden=maybe\n", false},
        {"[Other]\nHidden=true\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSwitchedOff(ParseDesktopEntry(c.text)), c.off) << c.text;
}

TEST(DesktopEntry, HiddenOverrideKeepsEverythingElse) {
    const std::string original =
        "# keep me\n[Desktop Entry]\nName=A\nHidden=false\nExec=a\n[Desktop Action X]\nHidden=false\n";
    // Both override keys go right after the main group header; that group's own Hidden line is
    // dropped, while the comment and other groups' Hidden lines stay.
    std::string copy = WithHiddenOverride(original);
    EXPECT_EQ(copy,
              "# keep me\n[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=false\nName=A\nExec=a\n"
              "[Desktop Action X]\nHidden=false\n");
    EXPECT_TRUE(IsSwitchedOff(ParseDesktopEntry(copy)));
    // Even text with no group at all comes out switched off.
    EXPECT_TRUE(IsSwitchedOff(ParseDesktopEntry(WithHiddenOverride("garbage"))));
    // A byte-order mark before the group: the group is still the launcher's own.
    const std::string bom = "\xEF\xBB\xBF[Desktop Entry]\nExec=a\nHidden=false\n";
    copy = WithHiddenOverride(bom);
    EXPECT_EQ(copy, "\xEF\xBB\xBF[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=false\nExec=a\n");
    EXPECT_TRUE(IsSwitchedOff(ParseDesktopEntry(copy)));
}

// A launcher without a [Desktop Entry] group gets one before its first group, so lines
// outside every group do not become keys; switching it off twice changes nothing more.
TEST(DesktopEntry, HiddenOverrideKeepsLinesAndGroups) {
    const struct {
        std::string original, copy;
    } cases[] = {
        {"Exec=stray\nX-GNOME-Autostart-enabled=true\n[Other]\nExec=x\n",
         "Exec=stray\nX-GNOME-Autostart-enabled=true\n[Desktop Entry]\nHidden=true\n"
         "X-GNOME-Autostart-enabled=false\n[Other]\nExec=x\n"},
        {"Exec=stray\n", "Exec=stray\n[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=false\n"},
        {"", "[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=false\n"},
        // Every line keeps its bytes and its end; added lines end as the first line does.
        {"[Desktop Entry]\r\nName=A\r\nExec=a\rb", "[Desktop Entry]\r\nHidden=true\r\nX-GNOME-Autostart-enabled=false\r\n"
                                                "Name=A\r\nExec=a\rb"},
        {"x\r", "x\r\n[Desktop Entry]\r\nHidden=true\r\nX-GNOME-Autostart-enabled=false\r\n"},
        // A byte-order mark stays first, so the line after it is still read as a group.
        {"\xEF\xBB\xBF[Other]\nExec=x\n", "\xEF\xBB\xBF[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=false\n"
                                          "[Other]\nExec=x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original);
        std::string copy = WithHiddenOverride(c.original);
        EXPECT_EQ(copy, c.copy);
        DesktopEntry e = ParseDesktopEntry(copy);
        EXPECT_TRUE(IsSwitchedOff(e));
        // Name and Exec are either both present or both absent, so a stray line before the
        // inserted group is not read as a main-group key.
        EXPECT_EQ(e.get("Name").has_value(), e.get("Exec").has_value());
        // Applying the override to its own output changes nothing, so switching off twice adds no
        // duplicate lines.
        EXPECT_EQ(WithHiddenOverride(copy), copy);
    }
}

TEST(DesktopEntry, TypedCommandsBecomeQuotedExecValues) {
    struct Case {
        std::string command;
        std::optional<std::vector<std::string>> args;
        std::string exec;  // as written in the file
    };
    const Case cases[] = {
        {"/usr/bin/app --x", {{"/usr/bin/app", "--x"}}, "/usr/bin/app --x"},
        {"'/opt/my app/run' 100%", {{"/opt/my app/run", "100%"}}, "\"/opt/my app/run\" 100%%"},
        {"sh -c 'a; b $X'", {{"sh", "-c", "a; b $X"}}, "sh -c \"a; b \\\\$X\""},
        {R"(x "q\"uote" back\\slash 'in\side')", {{"x", "q\"uote", "back\\slash", "in\\side"}},
         R"(x "q\\"uote" "back\\\\slash" "in\\\\side")"},
        {"x \"\" `y`", {{"x", "", "`y`"}}, "x \"\" \"\\\\`y\\\\`\""},
        {"x\ty", {{"x", "y"}}, "x y"},
        {"trailing\\", {{"trailing\\"}}, "\"trailing\\\\\\\\\""},
        {"open 'quote", std::nullopt, ""},
        {"open \"quote", std::nullopt, ""},
        {"   ", std::vector<std::string>{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(SplitCommandLine(c.command), c.args);
        auto exec = ExecFromCommand(c.command);
        // An unclosed quote gives no split and blank input gives an empty list; in both cases
        // ExecFromCommand returns nothing.
        if (!c.args || c.args->empty()) {
            EXPECT_FALSE(exec);
            continue;
        }
        ASSERT_TRUE(exec);
        EXPECT_EQ(*exec, c.exec);
        // Read back as a launcher: the string escapes, then the quoting, give the arguments again.
        auto read = ParseDesktopEntry("[Desktop Entry]\nExec=" + *exec + "\n").get("Exec");
        ASSERT_TRUE(read);
        EXPECT_EQ(SplitExec(*read), c.args);
    }
}

}  // namespace
}  // namespace tidyrex::startup
