/*
 * Checks WhyNeverStarts, which takes a parsed launcher, the session's desktop names and a search
 * path. It returns nothing when a session would start the launcher, or else a reason with a
 * detail. Each case goes through ParseDesktopEntry first, so text that is no launcher reaches the
 * check as an entry without a main group.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/startup/desktop_entry.h"
#include "core/startup/launcher_check.h"
#include "support/test_support.h"

namespace tidyrex::startup {
namespace {

namespace fs = std::filesystem;

TEST(LauncherCheck, WhatTheSessionNeverStarts) {
    test::TempDir bin;
    test::WriteFile(bin / "present", "#!/bin/sh\n");
    // present is executable by its owner, so TryExec finds it. not-executable exists but has no
    // execute bit, and counts as missing.
    fs::permissions(bin / "present", fs::perms::owner_all);
    test::WriteFile(bin / "not-executable", "data");
    fs::permissions(bin / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
    // The search path's folders are tried in order, and the first one does not exist.
    const std::string path = "/nonexistent:" + bin.path().string();
    struct Case {
        const char* name;
        std::string text;
        const char* desktop;
        // No value means a session would start it; detail is the raw OnlyShowIn or NotShowIn text,
        // or the TryExec program as written.
        std::optional<NeverStartsWhy> why;
        const char* detail;
    };
    const std::string head = "[Desktop Entry]\nType=Application\nName=X\n";
    // The desktop text holds colon-separated names. One name in OnlyShowIn is enough to start, one
    // name in NotShowIn stops it, and with no name at all neither key is applied.
    const Case cases[] = {
        {"starts", head + "Exec=x\n", "GNOME", std::nullopt, ""},
        {"no main group", "[Other]\nExec=x\n", "GNOME", NeverStartsWhy::NoMainGroup, ""},
        {"not a launcher at all", "garbage", "GNOME", NeverStartsWhy::NoMainGroup, ""},
        {"no Exec", head, "GNOME", NeverStartsWhy::NoExec, ""},
        {"blank Exec", head + "Exec= \n", "GNOME", NeverStartsWhy::NoExec, ""},
        {"only for another desktop", head + "Exec=x\nOnlyShowIn=KDE;XFCE;\n", "GNOME", NeverStartsWhy::OnlyShowIn,
         "KDE;XFCE;"},
        {"only for one of ours", head + "Exec=x\nOnlyShowIn=GNOME;\n", "ubuntu:GNOME", std::nullopt, ""},
        {"not for ours", head + "Exec=x\nNotShowIn=Unity;GNOME;\n", "ubuntu:GNOME", NeverStartsWhy::NotShowIn,
         "Unity;GNOME;"},
        {"not for another", head + "Exec=x\nNotShowIn=KDE;\n", "GNOME", std::nullopt, ""},
        {"desktop unknown: the keys tell nothing", head + "Exec=x\nOnlyShowIn=KDE;\n", "", std::nullopt, ""},
        {"TryExec found in PATH", head + "Exec=x\nTryExec=present\n", "GNOME", std::nullopt, ""},
        {"TryExec by full path", head + "Exec=x\nTryExec=" + (bin / "present").string() + "\n", "GNOME",
         std::nullopt, ""},
        {"TryExec missing", head + "Exec=x\nTryExec=absent-program\n", "GNOME", NeverStartsWhy::TryExecMissing,
         "absent-program"},
        {"TryExec not executable", head + "Exec=x\nTryExec=not-executable\n", "GNOME",
         NeverStartsWhy::TryExecMissing, "not-executable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = WhyNeverStarts(ParseDesktopEntry(c.text), c.desktop, path);
        ASSERT_EQ(got.has_value(), c.why.has_value());
        if (!got) continue;
        EXPECT_EQ(got->why, *c.why);
        EXPECT_EQ(got->detail, c.detail);
    }
}

}  // namespace
}  // namespace tidyrex::startup
