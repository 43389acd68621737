/*
 * Tests the dpkg and package-source side of the uninstaller on Linux. ParseStanzas splits a status
 * database into field stanzas, DpkgEntries turns the installed ones into SourceEntry rows with an
 * apt-get removal command, and PackageSource walks a platform::PackageSystem to add flatpak and
 * snap entries after the dpkg ones. The shared kStatus text is parsed by several tests, so its
 * stanza order fixes the indexes they assert on. Name checks and shell quoting guard every command
 * built from database text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/uninstall/dpkg_status.h"
#include "core/uninstall/package_source.h"
#include "support/test_support.h"

namespace tidyrex::uninstall {
namespace {

namespace fs = std::filesystem;

// A status database with the odd things real ones and hand edits contain.
const std::string kStatus =
    "Package: editor\r\n"
    "Status: install ok installed\r\n"
    "Priority: optional\r\n"
    "Section: editors\r\n"
    "Maintainer: Jane Doe <jane@example.org>\r\n"
    "Architecture: amd64\r\n"
    "Version: 2:1.0-3\r\n"
    "Description: an editor\r\n"
    " with a long description\r\n"
    " .\r\n"
    " and a paragraph\r\n"
    "\r\n"
    "\n"
    "   \n"
    "Package: libfoo1\n"
    "Status: install ok installed\n"
    "Section: libs\n"
    "Multi-Arch: same\n"
    "Architecture: i386\n"
    "Version: 1.2\n"
    "Maintainer: Debian Foo Team <foo@lists.debian.org>\n"
    "\n"
    "Package: gone\n"
    "Status: deinstall ok config-files\n"
    "Version: 1\n"
    "\n"
    "Package: broken\n"
    "Status: install reinstreq half-installed\n"
    "\n"
    "Package: held\n"
    "Status: hold ok installed\n"
    "Version: 3\n"
    "\n"
    "this line has no colon\n"
    "# a comment line\n"
    "Package: nomaint\n"
    "Status: deinstall ok installed\n"
    "Section: contrib/oldlibs\n"
    "\n"
    "Description: a stanza without a package\n"
    "Status: install ok installed\n"
    "\n"
    "Package: coreutils\n"
    "Essential: yes\n"
    "Priority: required\n"
    "Status: install ok installed\n"
    "Maintainer: <only@mail.example>\n"
    "\n"
    "Package: auto-dep\n"
    "Status: install ok installed\n"
    "Architecture: amd64\n"
    "\n"
    "Package: Bad Name; rm -rf ~\n"
    "Status: install ok installed\n"
    "Status: trailing duplicate ignored\n"
    "Version: 9";  // no final line end

// Keyed by package and architecture like apt's own file, so editor's explicit 0 keeps it a user
// package while auto-dep's 1 makes it a system one.
const std::string kExtended =
    "Package: auto-dep\nArchitecture: amd64\nAuto-Installed: 1\n\n"
    "Package: editor\nArchitecture: amd64\nAuto-Installed: 0\n";

TEST(DpkgStatus, StanzasAndContinuationLines) {
    auto stanzas = ParseStanzas(kStatus);
    // Ten stanzas: editor, libfoo1, gone, broken, held, nomaint, the one without a Package,
    // coreutils, auto-dep and the unterminated last one; blank, CRLF and whitespace-only lines
    // only separate them.
    ASSERT_EQ(stanzas.size(), 10u);
    // Field names match without case, continuation lines lose their leading space, and a lone " ."
    // becomes an empty line inside the value.
    EXPECT_EQ(stanzas[0].get("description"), "an editor\nwith a long description\n\nand a paragraph");
    EXPECT_EQ(stanzas[0].get("VERSION"), "2:1.0-3");
    EXPECT_FALSE(stanzas[0].get("Depends"));
    // The colon-less and comment lines before nomaint neither start a stanza of their own nor
    // shift its index.
    EXPECT_EQ(stanzas[5].get("Package"), "nomaint");
    EXPECT_EQ(stanzas[9].get("Status"), "install ok installed");  // the first of a repeated field
    EXPECT_TRUE(ParseStanzas("").empty());
    // Lines without a colon yield no stanza, so junk alone parses to nothing.
    EXPECT_TRUE(ParseStanzas("\n\n  \nno colon\n").empty());
}

TEST(DpkgStatus, InstalledPackagesAsEntries) {
    // The third argument is the command prefix placed before apt-get in each removal command.
    auto entries = DpkgEntries(kStatus, kExtended, {"pkexec"});
    struct Expect {
        std::string key;
        std::optional<std::string> publisher;
        std::string version;
        bool system;
    };
    // Only stanzas with a Package whose last Status word is installed appear, so gone, broken and
    // the nameless stanza drop out; held and nomaint stay despite hold and deinstall.
    const std::vector<Expect> expected = {
        {"editor", "Jane Doe", "2:1.0-3", false},
        {"libfoo1:i386", "Debian Foo Team", "1.2", true},  // a library, arch-qualified
        {"held", std::nullopt, "3", false},
        {"nomaint", std::nullopt, "", true},                // old library, marked for removal but installed
        {"coreutils", "<only@mail.example>", "", true},     // essential
        {"auto-dep", std::nullopt, "", true},               // installed automatically
        {"Bad Name; rm -rf ~", std::nullopt, "9", false},
    };
    // The fourth column maps to IsUpdate: a libs or oldlibs section, Essential: yes or an
    // Auto-Installed: 1 line each mark a package as part of the system.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(entries[i].KeyName, expected[i].key);
        EXPECT_EQ(entries[i].DisplayName, expected[i].key);
        // Maintainer is cut to the name before the mail address, but a bare address is kept whole;
        // no Maintainer gives no publisher.
        EXPECT_EQ(entries[i].Publisher, expected[i].publisher);
        EXPECT_EQ(entries[i].DisplayVersion, expected[i].version);
        EXPECT_EQ(entries[i].IsUpdate, expected[i].system);
        EXPECT_FALSE(entries[i].KeyRemovable);
    }
    // The "--" ends option parsing, so a package name could never be read as an apt-get option.
    EXPECT_EQ(entries[0].UninstallArgv, (std::vector<std::string>{"pkexec", "apt-get", "remove", "--", "editor"}));
    EXPECT_EQ(entries[0].UninstallString, "pkexec apt-get remove -- editor");
    // libfoo1 is the one stanza with Multi-Arch: same, and its key and command carry :i386.
    EXPECT_EQ(entries[1].UninstallArgv.back(), "libfoo1:i386");
    // A name dpkg would never accept cannot be started at all.
    EXPECT_TRUE(entries.back().UninstallArgv.empty());
    EXPECT_TRUE(entries.back().UninstallString.empty());

    // With an empty prefix and no extended_states text the command starts at apt-get, as when
    // already running as root.
    auto asRoot = DpkgEntries(kStatus, "", {});
    EXPECT_EQ(asRoot[0].UninstallArgv.front(), "apt-get");
    EXPECT_FALSE(asRoot[5].IsUpdate);  // without extended_states nothing is automatic
}

TEST(DpkgStatus, PackageNamesAndQuoting) {
    // Accepted are lowercase names of two or more characters with digits, plus, minus or dots,
    // optionally followed by a colon and an architecture.
    for (const char* ok : {"a0", "libstdc++6", "g++-12", "python3.11", "libc6:amd64", "x-y:arm64"})
        EXPECT_TRUE(IsValidPackageName(ok)) << ok;
    // A single letter, a leading hyphen, capitals, spaces, shell characters or an empty or
    // underscored architecture are refused.
    for (const char* bad : {"", "a", "-rf", "Abc", "a b", "a;b", "a:", ":amd64", "a:x_y", "a$(x)"})
        EXPECT_FALSE(IsValidPackageName(bad)) << bad;
    // Plain words pass unquoted; anything else, the empty word included, is wrapped in single
    // quotes, and an inner quote becomes '\'' so the shell rejoins it.
    EXPECT_EQ(QuoteCommand({"a", "b c", "it's", "", "$x"}), "a 'b c' 'it'\\''s' '' '$x'");
}

TEST(PackageSource, ReadsTheDatabasesItIsGiven) {
    test::TempDir dir;
    test::WriteFile(dir / "status", kStatus);
    test::WriteFile(dir / "extended_states", kExtended);
    // A flatpak deployment: arch/branch/commit directories, an active link to the commit and a
    // current link to arch/branch.
    fs::path app = dir / "flatpak/app/org.example.Paint";
    test::WriteFile(app / "x86_64/stable/abc123/export/share/applications/org.example.Paint.desktop",
                    "[Desktop Entry]\nName=Paint\nName[de]=Malen\n");
    test::WriteFile(app / "x86_64/stable/abc123/files/share/metainfo/org.example.Paint.metainfo.xml",
                    "<component><developer_name>Example Ltd</developer_name>"
                    "<releases><release version=\"2.5\" date=\"2024-01-01\"/><release version=\"2.4\"/></releases>"
                    "</component>");
    fs::create_directory_symlink("abc123", app / "x86_64/stable/active");
    fs::create_directory_symlink("x86_64/stable", app / "current");
    // An app directory with no current link is not deployed and adds no entry.
    fs::create_directories(dir / "flatpak/app/org.example.NotDeployed");

    platform::PackageSystem sys;
    sys.dpkgStatus = dir / "status";
    sys.aptExtendedStates = dir / "extended_states";
    // The true flag marks this flatpak root as a per-user installation, which yields the
    // flatpak:user: key and --user in the command.
    sys.flatpak = {{dir / "flatpak", true}};
    auto entries = PackageSource(sys).Entries();
    // Eight entries: the seven dpkg packages of kStatus followed by the one deployed flatpak app.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[5].KeyName, "auto-dep");
    EXPECT_TRUE(entries[5].IsUpdate);
    const SourceEntry& paint = entries.back();
    EXPECT_EQ(paint.KeyName, "flatpak:user:org.example.Paint");
    EXPECT_EQ(paint.DisplayName, "Paint");
    EXPECT_EQ(paint.Publisher, "Example Ltd");
    EXPECT_EQ(paint.DisplayVersion, "2.5");
    EXPECT_FALSE(paint.IsUpdate);
    EXPECT_EQ(paint.UninstallArgv,
              (std::vector<std::string>{"flatpak", "uninstall", "--user", "--", "org.example.Paint"}));

    sys.dpkgStatus = dir / "missing";
    sys.flatpak.clear();
    // A missing status file and no flatpak roots give an empty list rather than an error.
    EXPECT_TRUE(PackageSource(sys).Entries().empty());
}

// Package databases laid out as on the three families of systems, below a test root.
TEST(PackageSource, DistributionShapedRoots) {
    struct Expect {
        std::string key, name;
        bool update;
        std::string command;
    };
    struct Case {
        const char* system;
        std::function<void(const fs::path&)> build;
        std::vector<Expect> expected;
    };
    // Builds one installed stanza with version 1, ending in a blank line so calls can be
    // concatenated.
    auto dpkg = [](const std::string& name, const std::string& arch) {
        return "Package: " + name + "\nStatus: install ok installed\nArchitecture: " + arch + "\nVersion: 1\n\n";
    };
    // Lays out one snap: the .snap file named name_rev, its unpacked meta/snap.yaml below the
    // mount directory, and a current link to that revision.
    auto snap = [](const fs::path& root, const std::string& mount, const std::string& name, const std::string& rev,
                   const std::string& yaml) {
        test::WriteFile(root / "var/lib/snapd/snaps" / (name + "_" + rev + ".snap"), "hsqs");
        test::WriteFile(root / mount / name / rev / "meta/snap.yaml", yaml);
        fs::create_directory_symlink(rev, root / mount / name / "current");
    };
    const std::vector<Case> cases = {
        {"Debian: apt marks an Architecture: all package under the native architecture",
         [&](const fs::path& r) {
             // Two packages are Architecture: all while extended_states names them under amd64;
             // python3-six still matches and becomes a system package, fonts-x has 0 and does not.
             test::WriteFile(r / "var/lib/dpkg/status", dpkg("dpkg", "amd64") + dpkg("python3-six", "all") +
                                                            dpkg("htop", "amd64") + dpkg("fonts-x", "all"));
             test::WriteFile(r / "var/lib/apt/extended_states",
                             "Package: python3-six\nArchitecture: amd64\nAuto-Installed: 1\n\n"
                             "Package: fonts-x\nArchitecture: amd64\nAuto-Installed: 0\n");
         },
         {{"dpkg", "dpkg", false, "apt-get remove -- dpkg"},
          {"python3-six", "python3-six", true, "apt-get remove -- python3-six"},
          {"htop", "htop", false, "apt-get remove -- htop"},
          {"fonts-x", "fonts-x", false, "apt-get remove -- fonts-x"}}},
        {"Ubuntu: snaps in /snap beside a transitional package of the same name",
         [&](const fs::path& r) {
             // arm64 is the native architecture here, so ubuntu-docs under all matches the arm64
             // line of extended_states.
             test::WriteFile(r / "var/lib/dpkg/status", dpkg("dpkg", "arm64") + dpkg("firefox", "all") +
                                                            dpkg("ubuntu-docs", "all"));
             test::WriteFile(r / "var/lib/apt/extended_states",
                             "Package: ubuntu-docs\nArchitecture: arm64\nAuto-Installed: 1\n");
             snap(r, "snap", "firefox", "4259", "name: firefox\nversion: '121.0'\napps:\n  firefox:\n    name: x\n");
             // A second revision file of the same snap adds no second entry.
             test::WriteFile(r / "var/lib/snapd/snaps/firefox_4173.snap", "hsqs");  // an older revision kept
             snap(r, "snap", "core22", "1122", "name: core22\nversion: \"20240111\"\ntype: base\n");
             // The .snap.partial file and the bin directory must both be skipped; neither gives an
             // entry.
             test::WriteFile(r / "var/lib/snapd/snaps/partial_3.snap.partial", "");  // a download under way
             fs::create_directories(r / "snap/bin");                                  // not a snap
         },
         {{"dpkg", "dpkg", false, "apt-get remove -- dpkg"},
          {"firefox", "firefox", false, "apt-get remove -- firefox"},
          {"ubuntu-docs", "ubuntu-docs", true, "apt-get remove -- ubuntu-docs"},
          {"snap:core22", "core22", true, "snap remove core22"},
          {"snap:firefox", "firefox (snap)", false, "snap remove firefox"}}},
        {"Fedora: no dpkg, snaps mounted below /var/lib/snapd/snap, one not mounted",
         [&](const fs::path& r) {
             // A title in snap.yaml becomes DisplayName, shown as Hello World.
             snap(r, "var/lib/snapd/snap", "hello-world", "29", "name: hello-world\nversion: 6.4\ntitle: Hello World\n");
             // A snap file with no mounted tree is still listed, named from the part of the file
             // name before the underscore.
             test::WriteFile(r / "var/lib/snapd/snaps/unmounted_7.snap", "hsqs");
         },
         {{"snap:hello-world", "Hello World", false, "snap remove hello-world"},
          {"snap:unmounted", "unmounted", false, "snap remove unmounted"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        test::TempDir root;
        c.build(root.path());
        // PackageSystemUnder derives every database path below the given root, so the same code
        // reads each layout; the expected commands carry no prefix.
        auto entries = PackageSource(platform::PackageSystemUnder(root.path())).Entries();
        ASSERT_EQ(entries.size(), c.expected.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(c.expected[i].key);
            EXPECT_EQ(entries[i].KeyName, c.expected[i].key);
            EXPECT_EQ(entries[i].DisplayName, c.expected[i].name);
            EXPECT_EQ(entries[i].IsUpdate, c.expected[i].update);
            // Snap entries follow the dpkg ones; a snap whose name is also a dpkg package gets "
            // (snap)" in its DisplayName, and the base snap core22 counts as a system entry.
            EXPECT_EQ(entries[i].UninstallString, c.expected[i].command);
        }
    }
}

TEST(PackageSource, SnapNames) {
    // Lowercase letters, digits and single inner hyphens, with an optional underscore suffix of
    // lowercase letters and digits.
    for (const char* ok : {"core22", "hello-world", "a1", "firefox_beta", "x_1"})
        EXPECT_TRUE(IsValidSnapName(ok)) << ok;
    // Refused: no letter at all, leading, trailing or doubled hyphens, capitals, spaces, an empty
    // or capitalized suffix, and an 11-character suffix.
    for (const char* bad : {"", "-rf", "a-", "a--b", "123", "Abc", "a b", "a_", "a_B", "a;b", "a_12345678901"})
        EXPECT_FALSE(IsValidSnapName(bad)) << bad;
}

}  // namespace
}  // namespace tidyrex::uninstall
