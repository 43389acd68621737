// Which folders may hold removed items.

#include <gtest/gtest.h>

#include "core/options/holding_folder.h"
#include "support/test_support.h"

namespace tidyrex::options {
namespace {

namespace fs = std::filesystem;

// The table builds a home folder holding hold, scan, data and ro subfolders, a plain file and a
// link to home, then checks the refusal for each candidate. One scan folder is stored with a
// trailing slash and one two levels deep, so matching must not depend on the slash or the depth.
TEST(HoldingFolder, RefusalsTable) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    for (const char* sub : {"home/hold", "home/scan/inner", "home/big/scan2", "home/data", "home/ro", "other"})
        fs::create_directories(dir / sub);
    test::WriteFile(dir / "home/file", "x");
    // The link lets the home and scan checks be tested on a path that names the same folder by
    // another route.
    fs::create_directory_symlink(home, dir / "homelink");
    HoldingContext ctx;
    ctx.home = home;
    ctx.dataFolder = home / "data";
    ctx.scanFolders = {home / "scan/", home / "big/scan2"};
    // Only a folder whose last part is "ro" counts as unwritable, so no real permissions are
    // needed.
    ctx.writable = [&](const fs::path& p) { return p.filename() != "ro"; };
    struct Case {
        const char* name;
        fs::path folder;
        HoldingRefusal expected;
    };
    // Folders inside home are accepted, while home itself and any folder that holds it are
    // refused. Scan folders are refused in both directions: the folder itself, anything inside it
    // and anything holding it.
    for (const Case& c : {
             Case{"a free folder", home / "hold", HoldingRefusal::None},
             Case{"with a trailing slash", fs::path((home / "hold").string() + "/"), HoldingRefusal::None},
             Case{"another place", dir / "other", HoldingRefusal::None},
             Case{"nothing chosen", fs::path(), HoldingRefusal::Empty},
             Case{"missing", home / "nope", HoldingRefusal::NotAFolder},
             Case{"a file", home / "file", HoldingRefusal::NotAFolder},
             Case{"relative", fs::path("hold"), HoldingRefusal::NotAFolder},
             Case{"the home folder", home, HoldingRefusal::HomeFolder},
             Case{"the home folder through a link", dir / "homelink", HoldingRefusal::HomeFolder},
             Case{"a folder holding the home folder", dir.path(), HoldingRefusal::HomeFolder},
             Case{"the data folder", home / "data", HoldingRefusal::DataFolder},
             Case{"a scan folder", home / "scan", HoldingRefusal::ScanFolder},
             Case{"inside a scan folder", home / "scan/inner", HoldingRefusal::ScanFolder},
             Case{"holding a scan folder", home / "big", HoldingRefusal::ScanFolder},
             Case{"home through a link, inside a scan folder", dir / "homelink/scan/inner", HoldingRefusal::ScanFolder},
             Case{"not writable", home / "ro", HoldingRefusal::NotWritable},
         }) {
        // The trace names the failing case, since every case runs through the same assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckHoldingFolder(c.folder, ctx).refusal, c.expected);
    }
    // The conflict is reported as the scan folder was stored in the context, trailing slash
    // included, not in a normalized form.
    EXPECT_EQ(CheckHoldingFolder(home / "scan/inner", ctx).conflict, home / "scan/");
}

// The file has CRLF line ends and a blank line, which must not become an entry, so two folders are
// expected. Its single high byte is expected back as the two bytes shown, so the reader converts
// text rather than copying it. A missing folder yields an empty list, not a failure.
TEST(HoldingFolder, ScanFoldersComeFromUserPath) {
    test::TempDir dir;
    test::WriteFile(dir / "userpath.ini", "/home/u/Work/\r\n\r\n/srv/caf\xe9/\r\n");
    auto folders = UserScanFolders(dir.path());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "/home/u/Work/");
    EXPECT_EQ(folders[1], "/srv/caf\xc3\xa9/");
    EXPECT_TRUE(UserScanFolders(dir / "missing").empty());
}

// Any number of trailing separators collapses to one, and the root stays a lone "/".
TEST(HoldingFolder, ShownWithOneTrailingSlash) {
    EXPECT_EQ(WithTrailingSeparator("/srv/hold"), "/srv/hold/");
    EXPECT_EQ(WithTrailingSeparator("/srv/hold//"), "/srv/hold/");
    EXPECT_EQ(WithTrailingSeparator("/"), "/");
}

}  // namespace
}  // namespace tidyrex::options
