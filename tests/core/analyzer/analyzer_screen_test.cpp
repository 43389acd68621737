// The analyzer screen's rules: toolbar and menu states, re-analysis on a tree
// choice, the folders a row's commands act on.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/analyzer/analyzer_screen.h"

namespace tidyrex::analyzer {
namespace {

// The two fixture rows have the same numbers and differ only in name and the boolean flag, so any
// difference in their states comes from that flag.
const AnalyzerRow kFolder{"Music", false, 10, 50};
const AnalyzerRow kFiles{"[FILES]", true, 10, 50};

struct StateCase {
    const char* title;
    ScreenFacts facts;
    ToolbarStates toolbar;
    MenuStates menu;
};

// Encodes the four toolbar states as letters in the order open, back, refresh, diagram, so a
// mismatch prints something readable such as "-BRD".
std::string Bits(const ToolbarStates& t) {
    return std::string() + (t.open ? "O" : "-") + (t.back ? "B" : "-") + (t.refresh ? "R" : "-") +
           (t.diagram ? "D" : "-");
}
// Menu states in the order open, open in, add to scan, properties, using the same letter encoding.
std::string Bits(const MenuStates& m) {
    return std::string() + (m.open ? "O" : "-") + (m.openIn ? "E" : "-") + (m.addToScan ? "A" : "-") +
           (m.properties ? "P" : "-");
}

// The cases show the following rules: busy turns everything off; a [FILES] row cannot be opened or
// added but can still be opened in; diagram needs diagram data; back is off at the root; and a row
// without a node keeps all its menu commands while the toolbar is entirely off.
TEST(AnalyzerScreen, ToolbarAndMenuStates) {
    // facts: busy, nodeSelected, nodeIsRoot, row, hasRows, diagramData
    const StateCase cases[] = {
        {"nothing chosen yet", {false, false, false, nullptr, false, false}, {}, {}},
        {"root shown, no row selected",
         {false, true, true, nullptr, true, true},
         {false, false, true, true},
         {false, true, false, false}},
        {"root with an empty folder list", {false, true, true, nullptr, false, false}, {false, false, true, false}, {}},
        {"folder row below a root",
         {false, true, false, &kFolder, true, true},
         {true, true, true, true},
         {true, true, true, true}},
        {"[FILES] row",
         {false, true, false, &kFiles, true, true},
         {false, true, true, true},
         {false, true, false, false}},
        {"rows without sizes (total 0)",
         {false, true, false, &kFolder, true, false},
         {true, true, true, false},
         {true, true, true, true}},
        {"busy disables everything",
         {true, true, false, &kFolder, true, true},
         {},
         {}},
        {"row without a node (vanished folder)",
         {false, false, false, &kFolder, true, false},
         {false, false, false, false},
         {true, true, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bits(ToolbarStatesOf(c.facts)), Bits(c.toolbar)) << c.title;
        EXPECT_EQ(Bits(MenuStatesOf(c.facts)), Bits(c.menu)) << c.title;
    }
}

// A new analysis starts only when the chosen folder differs from the current one by plain text
// comparison; an empty current folder always differs.
TEST(AnalyzerScreen, TreeChoiceAnalysesOnlyANewFolder) {
    EXPECT_FALSE(AnalyseOnTreeChoice("/home/ann/", "/home/ann/"));
    EXPECT_TRUE(AnalyseOnTreeChoice("/home/ann/", ""));
    EXPECT_TRUE(AnalyseOnTreeChoice("/home/ann/Music/", "/home/ann/"));
    EXPECT_TRUE(AnalyseOnTreeChoice("/home/Ann/", "/home/ann/"));  // names are case-sensitive
}

// RowFolder joins the current folder and the row name, adding a slash only when one is missing, so
// "/" gives "/Music". A [FILES] row or no row has no folder of its own, and OpenInFolder then
// falls back to the current folder; an empty current folder gives neither.
TEST(AnalyzerScreen, FoldersOfTheRowCommands) {
    struct Case {
        const char* current;
        const AnalyzerRow* row;
        std::optional<std::string> rowFolder;
        std::string openIn;
    } cases[] = {
        {"/home/ann/", &kFolder, "/home/ann/Music", "/home/ann/Music"},
        {"/home/ann", &kFolder, "/home/ann/Music", "/home/ann/Music"},
        {"/", &kFolder, "/Music", "/Music"},
        {"/home/ann/", &kFiles, std::nullopt, "/home/ann/"},
        {"/home/ann/", nullptr, std::nullopt, "/home/ann/"},
        {"", &kFolder, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RowFolder(c.current, c.row), c.rowFolder) << c.current;
        EXPECT_EQ(OpenInFolder(c.current, c.row), c.openIn) << c.current;
    }
}

}  // namespace
}  // namespace tidyrex::analyzer
