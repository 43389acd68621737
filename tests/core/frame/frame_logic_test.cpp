/*
 * Tests the start-up logic of the main frame against an in-memory registry: which command-line
 * switch starts the program, whether the splash is shown, where the program path is recorded, and
 * how stored window geometry is planned, saved and read back. Each test builds its own
 * MemoryRegistry, so no test sees another test's keys. The table tests loop over case structs and
 * add the case's text to every failure message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame/command_line.h"
#include "core/frame/window_layout.h"
#include "core/settings/options.h"
#include "core/settings/settings.h"
#include "platform/memory/memory_registry.h"

namespace tidyrex {
namespace {

using platform::MemoryRegistry;
using platform::RegRoot;
using platform::RegValue;

// Only an exact, lowercase match of the first argument picks a switch. A change of case, a missing
// slash, a trailing space, or a switch in second place all give None. A switch after a valid first
// one is ignored, as the {"/uninstall", "/delete"} case shows.
TEST(CommandLine, OnlyTheExactFirstArgumentCounts) {
    struct Case {
        std::vector<std::string> args;
        StartSwitch expected;
    } cases[] = {
        {{}, StartSwitch::None},
        {{"/delete"}, StartSwitch::Delete},
        {{"/autoscan"}, StartSwitch::AutoScan},
        {{"/autodelete"}, StartSwitch::AutoDelete},
        {{"/uninstall"}, StartSwitch::Uninstall},
        {{"/Delete"}, StartSwitch::None},
        {{"/DELETE"}, StartSwitch::None},
        {{"delete"}, StartSwitch::None},
        {{"/delete "}, StartSwitch::None},
        {{"x", "/delete"}, StartSwitch::None},
        {{"/uninstall", "/delete"}, StartSwitch::Uninstall},
        {{""}, StartSwitch::None},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Each argument is wrapped in brackets so that an empty argument or a trailing space shows
        // in the failure message; for example, {"/delete "} prints as [/delete ].
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(ParseStartSwitch(c.args), c.expected) << shown;
    }
}

// The splash is hidden only when ShowSplash holds a DWORD 0. A missing key, a missing value, a
// DWORD 1 or a string "0" all keep it shown.
TEST(Splash, ShownUnlessShowSplashIsStoredFalse) {
    MemoryRegistry reg;
    EXPECT_TRUE(SplashShown(reg)) << "no Options key";
    reg.createKey(RegRoot::CurrentUser, kOptionsKey);
    EXPECT_TRUE(SplashShown(reg)) << "no value";
    reg.writeValue(RegRoot::CurrentUser, kOptionsKey, "ShowSplash", RegValue::Dword(1));
    EXPECT_TRUE(SplashShown(reg));
    // The lowercase name still reaches SplashShown, so the value name is looked up without regard
    // to case.
    reg.writeValue(RegRoot::CurrentUser, kOptionsKey, "showsplash", RegValue::Dword(0));
    EXPECT_FALSE(SplashShown(reg));
    reg.writeValue(RegRoot::CurrentUser, kOptionsKey, "ShowSplash", RegValue::String("0"));
    EXPECT_TRUE(SplashShown(reg)) << "a value of another kind is not a stored false";
    // Reading creates nothing.
    MemoryRegistry empty;
    // The result is not needed here; the call only has to leave the key absent afterwards.
    SplashShown(empty);
    EXPECT_FALSE(empty.keyExists(RegRoot::CurrentUser, kOptionsKey));
}

TEST(ProgramPath, RecordedInTheProductKey) {
    MemoryRegistry reg;
    // RecordProgramPath returns true when it succeeds, and it stores the path as the text of
    // ExeName under kProductKey in the current user's root.
    ASSERT_TRUE(RecordProgramPath(reg, "/opt/tidyrex/bin/tidyrex"));
    auto v = reg.readValue(RegRoot::CurrentUser, kProductKey, "ExeName");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "/opt/tidyrex/bin/tidyrex");
}

// Stored geometry is {state, height, width, menuWidth} and a frame is {left, top, width, height}.
// Under state 2 the frame is centred: with the stored 700x1000 on 1920x1080 this gives left
// 960-500=460 and top 540-350=190. The size is raised to at least 742x548 even on a smaller
// screen, which makes left and top negative (320-371). It is cut to the screen when larger. The
// menu width is clamped to 30..350.
TEST(WindowGeometry, RestoreRules) {
    const Rect screen{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        StoredGeometry stored;
        Rect screen;
        WindowPlacement placement;
        Rect frame;
        int menuWidth;
    } cases[] = {
        {"first start: minimum size, centred", {2, 0, 0, 241}, screen, WindowPlacement::Centred,
         {1920 / 2 - 742 / 2, 1080 / 2 - 548 / 2, 742, 548}, 241},
        {"stored size kept and centred", {2, 700, 1000, 200}, screen, WindowPlacement::Centred,
         {460, 190, 1000, 700}, 200},
        {"odd sizes use integer halves", {2, 601, 801, 241}, {0, 0, 1001, 701}, WindowPlacement::Centred,
         {500 - 400, 350 - 300, 801, 601}, 241},
        {"negative sizes raised to the minimum", {2, -500, -9000, 241}, screen, WindowPlacement::Centred,
         {589, 266, 742, 548}, 241},
        {"larger than the screen is cut to it", {2, 5000, 9000, 241}, screen, WindowPlacement::Centred,
         {0, 0, 1920, 1080}, 241},
        {"a small screen never goes below the minimum", {2, 900, 1200, 241}, {0, 0, 640, 480},
         WindowPlacement::Centred, {320 - 371, 240 - 274, 742, 548}, 241},
        {"second screen offset", {2, 600, 800, 241}, {1920, 100, 1280, 1024}, WindowPlacement::Centred,
         {1920 + 640 - 400, 100 + 512 - 300, 800, 600}, 241},
        {"State 1 maximises", {1, 600, 800, 241}, screen, WindowPlacement::Maximised, {}, 241},
        {"other states keep the designed layout", {0, 600, 800, 241}, screen, WindowPlacement::Designed, {}, 241},
        {"State 7", {7, 600, 800, 241}, screen, WindowPlacement::Designed, {}, 241},
        {"sidebar too narrow", {2, 0, 0, -5}, screen, WindowPlacement::Centred, {589, 266, 742, 548}, 30},
        {"sidebar too wide", {2, 0, 0, 4000}, screen, WindowPlacement::Centred, {589, 266, 742, 548}, 350},
    };
    for (const auto& c : cases) {
        // The frame is compared only for centred placements. Maximised and designed cases leave
        // the expected frame empty and check only the placement and the menu width.
        WindowGeometry g = PlanWindowGeometry(c.stored, c.screen);
        EXPECT_EQ(g.placement, c.placement) << c.name;
        if (c.placement == WindowPlacement::Centred) {
            EXPECT_EQ(g.frame, c.frame) << c.name << ": " << g.frame.left << "," << g.frame.top << " " << g.frame.width
                                        << "x" << g.frame.height;
        }
        EXPECT_EQ(g.menuWidth, c.menuWidth) << c.name;
    }
}

TEST(WindowGeometry, SavedAndReadBack) {
    MemoryRegistry reg;
    Options options(reg, "/nonexistent");
    // With nothing stored, the read gives state 2, zero height and width, and a menu width of 241,
    // which RestoreRules plans as the centred minimum size.
    StoredGeometry missing = ReadStoredGeometry(options);
    EXPECT_EQ(missing.state, 2);
    EXPECT_EQ(missing.height, 0);
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(missing.menuWidth, 241);

    // The bool is the maximised flag: true is stored as state 1 and false as state 2, as the next
    // save shows. The numbers that follow are height, width and menu width.
    ASSERT_TRUE(SaveWindowGeometry(options, true, 1050, 1900, 260));
    StoredGeometry back = ReadStoredGeometry(options);
    EXPECT_EQ(back.state, 1);
    EXPECT_EQ(back.height, 1050);
    EXPECT_EQ(back.width, 1900);
    EXPECT_EQ(back.menuWidth, 260);
    SaveWindowGeometry(options, false, 600, 800, 241);
    EXPECT_EQ(ReadStoredGeometry(options).state, 2);
}

}  // namespace
}  // namespace tidyrex
