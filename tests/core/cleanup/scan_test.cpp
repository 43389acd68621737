/*
 * Integration tests that build real trees in a temporary folder, run RunScan over them and compare
 * what lands in MyTemps and ScanStats with expected maps. baseRequest gives the shared starting
 * point: one target t, two masks, and the temp and custom searches turned off, which each test
 * switches on as it needs. Some tests pass a QuickBase's lines for quick scans, a MemoryVolumes
 * table for volume kinds, or an observer that records, stops or throws. The last tests hand the
 * finds to DeleteSelected and scan again. Tests that need mounts skip when a mount cannot be made,
 * and tests with unreadable folders run the scan through RunUnprivileged.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stop_token>

#include "core/cleanup/delete_selected.h"
#include "core/cleanup/scan.h"
#include "platform/memory/memory_volumes.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::ReadFile;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Targets and expected folders are compared as strings ending in a slash, so every folder path is
// built through this helper.
std::string dir(const fs::path& p) { return p.string() + "/"; }

// name -> description of every found item (folder items end with "/").
std::map<std::string, std::string> found(const MyTemps& t) {
    std::map<std::string, std::string> m;
    // The key is folder plus name. Two items with the same key would collapse into one entry, so
    // the map compares distinct finds only.
    for (std::size_t i = 0; i < t.ItemCount(); ++i) m[std::string(t.Folder(i)) + std::string(t.Name(i))] = t.Description(i);
    return m;
}

// The second mask "*.t*" also matches ".tmp" names. Finds of .tmp files carrying "Temporary files"
// show that the earlier mask wins.
ScanRequest baseRequest(const TempDir& tmp) {
    ScanRequest r;
    r.targets = {dir(tmp / "t")};
    r.rules.masks = {{"*.tmp", "Temporary files"}, {"*.t*", "T files"}};
    r.settings.checkTemp = false;
    r.settings.checkCustom = false;
    return r;
}

// The finds relative to folder t (found() with t cut off).
std::map<std::string, std::string> foundBelow(const MyTemps& temps, const std::string& t) {
    std::map<std::string, std::string> m;
    for (auto& [path, description] : found(temps))
        m[path.rfind(t, 0) == 0 ? path.substr(t.size()) : path] = description;
    return m;
}

// The first bytes of an ELF file of the given type (4: core dump, 2: program).
std::string elfHead(int type, bool bigEndian = false) {
    // A 64-bit ident in the chosen byte order, followed by e_type in that order. The result is
    // padded to 64 bytes in all, the size of a 64-bit ELF header.
    std::string h = std::string("\x7f" "ELF") + '\2' + (bigEndian ? '\2' : '\1') + '\1';
    h.resize(16, '\0');
    h += bigEndian ? std::string{'\0', static_cast<char>(type)} : std::string{static_cast<char>(type), '\0'};
    return h + std::string(46, '\0');
}

// A bind mount for the length of a test (root only); unmounted before the tree goes.
class BindMount {
public:
    BindMount(const fs::path& from, const fs::path& at) : at_(at) {
        fs::create_directories(at);
        // The mount is only tried as root. Otherwise ok_ stays false, and the destructor never
        // unmounts anything it did not mount.
        ok_ = ::geteuid() == 0 && ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        // MNT_DETACH detaches the mount even while it is busy, so the tree can be removed
        // afterwards.
        if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool ok() const { return ok_; }

private:
    fs::path at_;
    bool ok_ = false;
};

// Observer that counts refreshes and missing-target reports, and keeps the announced modes in
// order.
struct Recorder : ScanObserver {
    int noDisks = 0, refreshes = 0;
    std::vector<ScanMode> modes;
    void mode(ScanMode m, std::string_view) override { modes.push_back(m); }
    void refresh(const ScanStats&) override { ++refreshes; }
    void noDisk(std::string_view) override { ++noDisks; }
};

}  // namespace

TEST(Scan, MasksSkipListsExclusionsAndCounters) {
    TempDir tmp;
    const std::string t = dir(tmp / "t");
    WriteFile(tmp / "t" / "a.tmp", "12345");
    WriteFile(tmp / "t" / "b.TMP", "1");
    WriteFile(tmp / "t" / "c.txt", "1");            // second mask
    WriteFile(tmp / "t" / "keep.tmp", "1");          // file exclusion
    WriteFile(tmp / "t" / "plain.doc", "1");
    WriteFile(tmp / "t" / "Firefox" / "x.tmp", "1"); // mask-search skip list, any case
    // A History folder deeper in the tree is passed over too, since y.tmp is absent from the
    // expected finds.
    WriteFile(tmp / "t" / "deep" / "History" / "y.tmp", "1");
    WriteFile(tmp / "t" / "private" / "z.tmp", "1"); // folder exclusion
    WriteFile(tmp / "t" / "deep" / "w.tmp", "12");
    // Names with quotes, a newline or a byte that is not valid UTF-8 must be found like any other
    // name.
    WriteFile(tmp / "t" / "odd \"name\"\n.tmp", "1");
    WriteFile(tmp / "t" / std::string("bad\xff.tmp"), "1");
    ScanRequest req = baseRequest(tmp);
    req.rules.fileExclusions = {"keep.tmp"};
    req.rules.folderExclusions = {"private"};
    MyTemps temps;
    Recorder rec;
    // An empty stop token and the recorder. The mode and refresh calls are checked at the end.
    ScanResult res = RunScan(req, temps, {}, &rec);
    EXPECT_EQ(res.ending, ScanEnding::Completed);
    std::map<std::string, std::string> want = {
        {t + "a.tmp", "Temporary files"},        {t + "b.TMP", "Temporary files"},
        {t + "c.txt", "T files"},                {t + "deep/w.tmp", "Temporary files"},
        {t + "odd \"name\"\n.tmp", "Temporary files"}, {t + std::string("bad\xff.tmp"), "Temporary files"},
    };
    EXPECT_EQ(found(temps), want);
    const ScanStats& s = res.stats;
    // The six finds: a, b, c, deep/w, the quoted name and the bad-byte name.
    EXPECT_EQ(s.filesFound, 6u);
    EXPECT_EQ(s.foldersFound, 0u);
    EXPECT_EQ(s.filesIgnored, 1u);       // keep.tmp, once
    EXPECT_EQ(s.foldersIgnored, 1u);     // private (the skip-list folders are not counted)
    EXPECT_EQ(s.filesAnalysed, 8u);      // every file in the folders entered
    EXPECT_EQ(s.foldersAnalysed, 1u);    // deep
    // The sum of the found files' sizes: a.tmp has 5 bytes, deep/w.tmp has 2, and the other four
    // have 1 each, giving 11.
    EXPECT_EQ(s.totalSize, 5u + 1 + 1 + 2 + 1 + 1);
    // Two distinct descriptions among the finds give two groups, and the first group's label is
    // the first item's description.
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0].first, temps.Description(0));
    std::uint64_t sum = 0;
    for (auto& g : s.groups) sum += g.second;
    // The group counts add up to the six found files.
    EXPECT_EQ(sum, 6u);
    EXPECT_EQ(s.unitsTotal, 3u);  // three folders below the target, one mode
    EXPECT_GT(rec.refreshes, 0);
    EXPECT_EQ(rec.modes, std::vector<ScanMode>{ScanMode::TempFiles});
}

TEST(Scan, ZeroLengthAndInvalidShortcuts) {
    TempDir tmp;
    const std::string t = dir(tmp / "t");
    // With showZL on, every empty file is reported as zero-length, even one on the file-exclusion
    // list such as excluded-empty.tmp.
    WriteFile(tmp / "t" / "empty.keep", "");
    WriteFile(tmp / "t" / "excluded-empty.tmp", "");
    WriteFile(tmp / "t" / "target.doc", "x");
    // good.link.tmp resolves, so it is neither an invalid shortcut nor a find of the .tmp mask.
    fs::create_symlink(tmp / "t" / "target.doc", tmp / "t" / "good.link.tmp");
    fs::create_symlink(tmp / "t" / "gone.doc", tmp / "t" / "dangling");
    // Two links that point at each other never resolve, and both are reported.
    fs::create_symlink("loop-b", tmp / "t" / "loop-a");
    fs::create_symlink("loop-a", tmp / "t" / "loop-b");
    // app.desktop's Exec names a program path that does not exist. ok.desktop runs sh, which
    // searchPath finds, and url.desktop has no program to check.
    WriteFile(tmp / "t" / "app.desktop", "[Desktop Entry]\nType=Application\nExec=/nonexistent/prog --x %U\n");
    WriteFile(tmp / "t" / "ok.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c true\n");
    WriteFile(tmp / "t" / "url.desktop", "[Desktop Entry]\nType=Link\nURL=http://127.0.0.1/\n");
    ScanRequest req = baseRequest(tmp);
    req.settings.showZL = true;
    req.settings.showLNK = true;
    req.rules.fileExclusions = {"excluded-empty.tmp"};
    // Programs named without a path are looked up in these folders.
    req.searchPath = "/usr/bin:/bin";
    MyTemps temps;
    RunScan(req, temps);
    std::map<std::string, std::string> want = {
        {t + "empty.keep", "Zero-length file"},          {t + "excluded-empty.tmp", "Zero-length file"},
        {t + "dangling", "Invalid Shortcut"},            {t + "loop-a", "Invalid Shortcut"},
        {t + "loop-b", "Invalid Shortcut"},              {t + "app.desktop", "Invalid Shortcut"},
    };
    EXPECT_EQ(found(temps), want);  // good.link.tmp: a working link is not tested against masks

    // A dangling link to a remote volume is left alone while remote targets are ignored.
    platform::MemoryVolumes volumes;
    // The volume table marks / as fixed and /net as remote, so the link into /net is judged by its
    // volume's kind.
    volumes.add("/", platform::VolumeKind::Fixed);
    volumes.add("/net", platform::VolumeKind::Remote);
    fs::create_symlink("/net/share/file", tmp / "t" / "remote-link");
    req.volumes = &volumes;
    // remote-link is absent until ignoreRemote is cleared, so ignoring remote targets is on in the
    // settings that baseRequest leaves alone.
    RunScan(req, temps);
    EXPECT_FALSE(temps.FindItem("remote-link", t));
    EXPECT_TRUE(temps.FindItem("dangling", t));
    req.settings.ignoreRemote = false;
    RunScan(req, temps);
    EXPECT_TRUE(temps.FindItem("remote-link", t));
}

TEST(Scan, TempFoldersEmptyFoldersAndCustomFolders) {
    TempDir tmp;
    const std::string t = dir(tmp / "t");
    WriteFile(tmp / "t" / "cache" / "tmp" / "f1", "123");             // clean up: files and subfolders
    WriteFile(tmp / "t" / "cache" / "tmp" / "sub" / "g", "4567");
    WriteFile(tmp / "t" / "cache" / "tmp" / "junkdir" / "h", "1");    // delete entry inside clean-up: not descended
    WriteFile(tmp / "t" / "junkdir" / "a" / "b", "12");               // delete: the folder as a whole
    WriteFile(tmp / "t" / "System32" / "tmp" / "never", "1");         // skip list of the temp search
    fs::create_directories(tmp / "t" / "e1");
    fs::create_directories(tmp / "t" / "e2" / "inner");               // only the inner one is empty
    fs::create_directories(tmp / "t" / "keep-empty");
    WriteFile(tmp / "t" / "logs" / "old.log", "x");
    WriteFile(tmp / "t" / "logs" / "new.log", "x");
    WriteFile(tmp / "t" / "logs" / "deeper" / "older.log", "x");
    // Moves a file's modification time back by whole days, so that the custom rule's days to keep
    // apply.
    auto age = [](const fs::path& p, int days) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
    };
    age(tmp / "t" / "logs" / "old.log", 10);
    age(tmp / "t" / "logs" / "deeper" / "older.log", 30);

    ScanRequest req = baseRequest(tmp);
    req.rules.masks.clear();
    req.rules.tempFolders = {{"*/tmp", TempFolderMethod::CleanUp}, {"junkdir", TempFolderMethod::Delete}};
    req.rules.emptyExclusions = {"keep-empty"};
    // Custom rule for *.log in logs/ older than 7 days. new.log is fresh and stays out, while
    // older.log in a subfolder is found as well.
    req.rules.customFolders = {{t + "logs/", "*.log", "Old logs", 7}};
    req.settings.checkTemp = true;
    req.settings.findEmpty = true;
    req.settings.checkCustom = true;
    MyTemps temps;
    ScanResult res = RunScan(req, temps);
    std::map<std::string, std::string> want = {
        {t + "cache/tmp/f1", "File of temporary folder"},
        {t + "cache/tmp/sub/", "Folder of temporary folder"},
        {t + "cache/tmp/junkdir/", "Folder of temporary folder"},
        {t + "junkdir/", "Temporary folder"},
        {t + "e1/", "Empty folder"},
        {t + "e2/inner/", "Empty folder"},
        {t + "logs/old.log", "Old logs"},
        {t + "logs/deeper/older.log", "Old logs"},
    };
    EXPECT_EQ(found(temps), want);
    // A temp folder with the Delete method is one item. Its size totals the files below it (2
    // bytes in a/b), and its Modified is -1.
    auto junk = temps.FindItem("junkdir/", t);
    ASSERT_TRUE(junk);
    EXPECT_EQ(temps.Size(*junk), 2u);
    EXPECT_EQ(temps.Modified(*junk), -1.0);
    // A subfolder found inside a clean-up folder also carries the size of its contents: the 4
    // bytes of g.
    EXPECT_EQ(temps.Size(*temps.FindItem("sub/", t + "cache/tmp/")), 4u);
    // An empty folder has a real date, unlike the Delete temp folder.
    EXPECT_NE(temps.Modified(*temps.FindItem("e1/", t)), -1.0);
    // Five folders (sub, cache/tmp/junkdir, junkdir, e1, e2/inner) and three files (f1 and the two
    // old logs).
    EXPECT_EQ(res.stats.foldersFound, 5u);
    EXPECT_EQ(res.stats.filesFound, 3u);
}

// Files and places a scan must leave alone, each beside what it still finds. The
// request starts from baseRequest (masks "*.tmp" and "*.t*", target t).
TEST(Scan, LeavesAloneWhatIsNotJunk) {
    // Each case builds its files under t and edits the request. The loop at the end gives every
    // case its own tree and a fresh baseRequest.
    struct Case {
        const char* what;
        std::function<void(const fs::path& t, ScanRequest&)> setup;
        std::map<std::string, std::string> want;  // every find, relative to t
    };
    auto age = [](const fs::path& p, int days) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
    };
    const Case cases[] = {
        {"a learnt temporary folder is matched as the standard scan matches it, not as *pattern*",
         [](const fs::path& t, ScanRequest& r) {
             WriteFile(t / "app" / "cache" / "new.bin", "1");
             WriteFile(t / "src" / "cachet" / "main.c", "int main;");
             WriteFile(t / "src" / "cachet" / "again.tmp", "1");
             r.rules.tempFolders = {{"*/cache", TempFolderMethod::CleanUp}};
             // A QuickBase on an unused folder, used only to produce the learnt lines for the
             // quick scan.
             QuickBase base(t / "unused");
             base.RecordRemovedItem("old.bin", dir(t / "app" / "cache"), "File of temporary folder", "Empty folder");
             base.RecordRemovedItem("old.tmp", dir(t / "src" / "cachet"), "Temporary files", "Empty folder");
             r.quick = true;
             // The learnt places reach the scan as baseLines together with the quick flag.
             r.baseLines = base.lines();
         },
         {{"app/cache/new.bin", "File of temporary folder"}, {"src/cachet/again.tmp", "Temporary files"}}},
        {"a learnt file finds a file, never a folder made later at its place, with or without temporary folders",
         [&](const fs::path& t, ScanRequest& r) {
             WriteFile(t / "w" / "build" / "main.c", "int main;");  // learnt as an old file, now a folder
             WriteFile(t / "v" / "build", "old");                     // still the learnt old file
             age(t / "v" / "build", 40);
             WriteFile(t / "u" / "cache" / "main.c", "int main;");    // a folder the rules take whole
             r.rules.masks.clear();
             // Custom rule for the name "build" in t, older than 30 days. allCustomFolders holds
             // the same list.
             r.rules.customFolders = {{dir(t), "build", "Old builds", 30}};
             r.rules.allCustomFolders = r.rules.customFolders;
             r.rules.tempFolders = {{"*/cache", TempFolderMethod::Delete}};
             r.settings.checkTemp = true;
             QuickBase base(t / "unused");
             base.RecordRemovedItem("build", dir(t / "w"), "Old builds", "Empty folder");
             base.RecordRemovedItem("build", dir(t / "v"), "Old builds", "Empty folder");
             // A learnt Delete temp folder is still found whole, as u/cache/.
             base.RecordRemovedItem("cache/", dir(t / "u"), "Temporary folder", "Empty folder");
             r.quick = true;
             r.baseLines = base.lines();
         },
         {{"v/build", "Old builds"}, {"u/cache/", "Temporary folder"}}},
        {"with no temporary-folder entry at all, a learnt file still finds no folder",
         [&](const fs::path& t, ScanRequest& r) {
             WriteFile(t / "w" / "build" / "main.c", "int main;");
             r.rules.masks.clear();
             r.rules.customFolders = {{dir(t), "build", "Old builds", 30}};
             r.rules.allCustomFolders = r.rules.customFolders;
             r.settings.checkTemp = true;
             QuickBase base(t / "unused");
             // Only the learnt file entry and no temp-folder rule. w/build is now a folder and
             // must not be found.
             base.RecordRemovedItem("build", dir(t / "w"), "Old builds", "Empty folder");
             r.quick = true;
             r.baseLines = base.lines();
         },
         {}},
        {"a days-to-keep too large for the clock finds no file, not every file",
         [&](const fs::path& t, ScanRequest& r) {
             WriteFile(t / "logs" / "new.log", "1");
             WriteFile(t / "logs" / "old.log", "1");
             age(t / "logs" / "old.log", 40);
             WriteFile(t / "big" / "new.log", "1");
             WriteFile(t / "max" / "new.log", "1");
             r.rules.masks.clear();
             // 200000 days and INT32_MAX both run past the clock's range. Their limit saturates at
             // the lowest time, so no file is older than it and nothing in big or max is found.
             r.rules.customFolders = {{dir(t / "logs"), "*.log", "Old logs", 30},
                                      {dir(t / "big"), "*.log", "Old logs", 200000},
                                      {dir(t / "max"), "*.log", "Old logs", INT32_MAX}};
             r.settings.checkCustom = true;
         },
         {{"logs/old.log", "Old logs"}}},
        {"a file dated after 2262 is not taken for an old one by the days to keep",
         [&](const fs::path& t, ScanRequest& r) {
             WriteFile(t / "logs" / "old.log", "1");
             age(t / "logs" / "old.log", 40);
             // Two modification times in seconds whose nanosecond values exceed the range of a
             // signed 64-bit count. They must not wrap around into old dates.
             const std::pair<const char*, std::int64_t> future[] = {{"2603.log", 20000000000LL},
                                                                      {"10000.log", 253402300800LL}};
             for (const auto& [name, seconds] : future) {
                 const fs::path p = t / "logs" / name;
                 WriteFile(p, "1");
                 // Sets both the access and the modification time. With AT_FDCWD and an absolute
                 // path, the path is used as given.
                 const timespec times[2] = {{seconds, 0}, {seconds, 0}};
                 ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
             }
             r.rules.masks.clear();
             r.rules.customFolders = {{dir(t / "logs"), "*.log", "Old logs", 30}};
             r.settings.checkCustom = true;
         },
         {{"logs/old.log", "Old logs"}}},
        {"the core mask takes real core dumps only; other masks still apply to the rest",
         [](const fs::path& t, ScanRequest& r) {
             // ELF core headers in both byte orders match the core masks. The JSON file named core
             // does not, and neither does core.1.json.
             WriteFile(t / "crash" / "core", elfHead(4));
             WriteFile(t / "crash-be" / "core", elfHead(4, true));
             WriteFile(t / "crash" / "core.1234", elfHead(4));
             WriteFile(t / "schemas" / "core", "{\"$schema\": \"core\"}");
             WriteFile(t / "schemas" / "core.1.json", "{}");
             WriteFile(t / "bin" / "core", elfHead(2));
             // Only the four magic bytes, too short to hold a type.
             WriteFile(t / "short" / "core", std::string("\x7f" "ELF"));
             fs::create_directories(t / "link-to");
             // A link named core that points at a real dump is not found, as the expected map
             // shows.
             fs::create_symlink(t / "crash" / "core", t / "link-to" / "core");
             r.rules.masks = {{"core", "Core dumps"}, {"core.[0-9]*", "Core dumps"}, {"*/bin/*", "Binaries"}};
         },
         {{"crash/core", "Core dumps"}, {"crash-be/core", "Core dumps"}, {"crash/core.1234", "Core dumps"},
          {"bin/core", "Binaries"}}},
        {"the empty-folder search honours the holding folder and the data folder",
         [](const fs::path& t, ScanRequest& r) {
             fs::create_directories(t / "hold");
             fs::create_directories(t / "data" / "Disabled_Startup");
             fs::create_directories(t / "hollow");
             r.rules.masks.clear();
             r.settings.findEmpty = true;
             // One exclusion ends with a slash and the other does not. Both keep their folders out
             // of the empty-folder search, including data/Disabled_Startup.
             r.extraFolderExclusions = {dir(t / "hold"), (t / "data").string()};
         },
         {{"hollow/", "Empty folder"}}},
        {"the Trash and the data folder are never scanned, by any search",
         [](const fs::path& t, ScanRequest& r) {
             const fs::path share = t / "xdg";
             WriteFile(share / "Trash" / "files" / "old.tmp", "1");
             WriteFile(share / "Trash" / "info" / "old.tmp.trashinfo", "[Trash Info]\n");
             fs::create_directories(share / "Trash" / "files" / "gone");
             fs::create_directories(share / "Trash" / "expunged");
             WriteFile(share / "Pelmora Tidyrex" / "Config" / "keep.tmp", "1");
             fs::create_directories(share / "Pelmora Tidyrex" / "Disabled_Startup");
             WriteFile(t / "junk.tmp", "1");
             fs::create_directories(t / "hollow");
             // dataHome holds the Trash and dataFolder the program's own data. Every temp and
             // custom rule below points into them, yet only junk.tmp and hollow are found.
             r.dataHome = share.string();
             r.dataFolder = (share / "Pelmora Tidyrex").string();
             r.settings.findEmpty = true;
             r.settings.checkTemp = true;
             r.settings.checkCustom = true;
             r.rules.tempFolders = {{"*/Trash", TempFolderMethod::CleanUp}, {"*/Pelmora Tidyrex", TempFolderMethod::Delete}};
             r.rules.customFolders = {{"*/files/", "*", "Any age", 0}, {dir(share / "Trash" / "info"), "*", "Any age", 0}};
         },
         {{"junk.tmp", "Temporary files"}, {"hollow/", "Empty folder"}}},
        {"a target inside the Trash finds nothing",
         [](const fs::path& t, ScanRequest& r) {
             WriteFile(t / "xdg" / "Trash" / "files" / "old.tmp", "1");
             r.dataHome = (t / "xdg").string();
             // The target itself lies inside dataHome's Trash.
             r.targets = {dir(t / "xdg" / "Trash" / "files")};
         },
         {}},
    };
    // Each case gets its own temporary tree, so no case sees another case's files.
    for (const auto& c : cases) {
        TempDir tmp;
        const fs::path t = tmp / "t";
        fs::create_directories(t);
        ScanRequest req = baseRequest(tmp);
        c.setup(t, req);
        MyTemps temps;
        RunScan(req, temps);
        EXPECT_EQ(foundBelow(temps, dir(t)), c.want) << c.what;
    }
}

// Needs root for the bind mounts; skipped elsewhere.
TEST(Scan, StaysOnTheTargetsMountAndOutOfItsTrash) {
    TempDir tmp;
    // Per-user trash folders on a volume are named with the numeric user id, as .Trash-uid and
    // .Trash/uid.
    const uid_t uid = ::getuid();
    WriteFile(tmp / "t" / "a.tmp", "1");
    WriteFile(tmp / "outside" / "b.tmp", "1");
    WriteFile(tmp / "vol" / "keep" / "c.tmp", "1");
    WriteFile(tmp / "vol" / (".Trash-" + std::to_string(uid)) / "files" / "d.tmp", "1");
    WriteFile(tmp / "vol" / ".Trash" / std::to_string(uid) / "files" / "e.tmp", "1");
    fs::create_directories(tmp / "vol" / (".Trash-" + std::to_string(uid)) / "files" / "gone");
    // t/mnt becomes a mount of outside, a separate mount below the target. volume is a mount of
    // vol, whose trash folders for this user must be left alone.
    BindMount inside(tmp / "outside", tmp / "t" / "mnt");
    BindMount volume(tmp / "vol", tmp / "volume");
    // The test is skipped when either mount failed.
    if (!inside.ok() || !volume.ok()) GTEST_SKIP() << "needs root and mount --bind";

    ScanRequest req = baseRequest(tmp);
    req.settings.findEmpty = true;
    MyTemps temps;
    RunScan(req, temps);
    // The mount point is neither entered nor taken for an empty folder.
    EXPECT_EQ(foundBelow(temps, dir(tmp / "t")), (std::map<std::string, std::string>{{"a.tmp", "Temporary files"}}));

    req.targets = {dir(tmp / "volume")};
    RunScan(req, temps);
    // Only keep/c.tmp is found. Both trash folders on the volume are left out, and so is the empty
    // gone folder inside one of them.
    EXPECT_EQ(foundBelow(temps, dir(tmp / "volume")),
              (std::map<std::string, std::string>{{"keep/c.tmp", "Temporary files"}}));
}

// A folder the rules take whole, found on a mount point, is left out of the finds: the
// removal never takes a mount point, so every clean would end with it left over.
TEST(Scan, AMountPointIsNeverAFind) {
    enum class Kind { Bind, Tmpfs };
    // Each case mounts one folder below t. The cache in lib, or the rest of app/cache, stays a
    // plain folder to compare with.
    struct Case {
        const char* what;
        Kind kind;
        TempFolderMethod method;  // of the rule "*/cache"
        const char* mountAt;      // below t
        bool quick;               // a quick scan that learnt the place
        std::map<std::string, std::string> want;
    } cases[] = {
        {"a temporary folder that is a bind mount", Kind::Bind, TempFolderMethod::Delete, "app/cache", false,
         {{"lib/cache/", "Temporary folder"}}},
        {"a temporary folder that is a tmpfs", Kind::Tmpfs, TempFolderMethod::Delete, "app/cache", false,
         {{"lib/cache/", "Temporary folder"}}},
        {"a folder in a temporary folder that is a mount", Kind::Tmpfs, TempFolderMethod::CleanUp, "app/cache/sub",
         false,
         {{"app/cache/f.bin", "File of temporary folder"},
          {"lib/cache/f.bin", "File of temporary folder"},
          {"lib/cache/sub/", "Folder of temporary folder"}}},
        {"a learnt temporary folder, now a mount", Kind::Bind, TempFolderMethod::Delete, "app/cache", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path t = tmp / "t";
        // Both app and lib get cache/f.bin and an empty cache/sub, so each cache is a temp-folder
        // find unless a mount is in the way.
        for (const char* top : {"app", "lib"}) {
            WriteFile(t / top / "cache" / "f.bin", "1");
            fs::create_directories(t / top / "cache" / "sub");
        }
        WriteFile(tmp / "outside" / "precious.txt", "keep");
        fs::create_directories(t / c.mountAt);
        // Mounts either the outside folder holding precious.txt or an empty tmpfs at the chosen
        // place. mount.why() explains a skip.
        test::ScopedMount mount = c.kind == Kind::Bind ? test::ScopedMount::Bind(tmp / "outside", t / c.mountAt)
                                                       : test::ScopedMount::Tmpfs(t / c.mountAt);
        if (!mount.ok()) GTEST_SKIP() << mount.why();
        ScanRequest req = baseRequest(tmp);
        req.rules.masks.clear();
        req.rules.tempFolders = {{"*/cache", c.method}};
        req.settings.checkTemp = true;
        // The quick case learns only app/cache. An empty want shows that lib/cache, which was not
        // learnt, is not looked at, and that app/cache, now a mount, is not found.
        if (c.quick) {
            QuickBase base(tmp / "unused");
            base.RecordRemovedItem("cache/", dir(t / "app"), "Temporary folder", "Empty folder");
            req.quick = true;
            req.baseLines = base.lines();
        }
        MyTemps temps;
        RunScan(req, temps);
        EXPECT_EQ(foundBelow(temps, dir(t)), c.want);
    }
}

TEST(Scan, StopMissingTargetsAndHostileTrees) {
    TempDir tmp;
    WriteFile(tmp / "t" / "a.tmp", "1");
    fs::create_directories(tmp / "t" / "loop");
    fs::create_directory_symlink("..", tmp / "t" / "loop" / "up");  // a cycle, never followed
    WriteFile(tmp / "t" / "file-target.tmp", "1");
    ScanRequest req = baseRequest(tmp);
    // Three targets: a folder, a missing folder and a file. The last two are reported as missing.
    req.targets = {dir(tmp / "t"), dir(tmp / "missing"), (tmp / "t" / "file-target.tmp").string()};
    req.settings.findEmpty = true;
    MyTemps temps;
    Recorder rec;
    ScanResult res = RunScan(req, temps, {}, &rec);
    EXPECT_EQ(res.ending, ScanEnding::Completed);
    EXPECT_EQ(res.missingTargets.size(), 2u);
    EXPECT_EQ(rec.noDisks, 4);  // once per mode that visits each bad target
    // a.tmp and file-target.tmp are found through t. The loop folder holds the link, so it is not
    // empty.
    EXPECT_EQ(temps.ItemCount(), 2u);

    std::stop_source source;
    // The stop is requested before the scan starts. The scan ends as Stopped and leaves temps
    // empty, even though it held two items from the previous run.
    source.request_stop();
    res = RunScan(req, temps, source.get_token());
    EXPECT_EQ(res.ending, ScanEnding::Stopped);
    EXPECT_TRUE(temps.empty());

    req.targets = {dir(tmp / "nothing-here")};
    fs::create_directories(tmp / "nothing-here");
    req.settings.findEmpty = false;
    res = RunScan(req, temps);
    // An empty target with only the mask search finds nothing, and the scan ends as Clean rather
    // than Completed.
    EXPECT_EQ(res.ending, ScanEnding::Clean);
}

// Folders that are there but cannot be read count as empty, and are counted: once each,
// however many searches meet them.
TEST(Scan, UnreadableFoldersAreCountedOnce) {
    struct Case {
        const char* what;
        const char* closed;  // the folder below tmp made unreadable
        std::function<void(ScanRequest&)> modes;
        // The expected unreadableFolders count.
        std::uint64_t unreadable;
        // The expected number of finds.
        std::size_t items;
    };
    // Keeps only the masks from baseRequest.
    auto masksOnly = [](ScanRequest&) {};
    auto threeModes = [](ScanRequest& r) {
        r.settings.checkTemp = true;
        r.settings.findEmpty = true;
        r.rules.tempFolders = {{"*/cache", TempFolderMethod::CleanUp}};
    };
    // The mask search is off and junkdir is a Delete temp folder, so the closed folder is met only
    // while junkdir is being sized.
    auto sizedTempFolder = [](ScanRequest& r) {
        r.settings.maskScan = false;
        r.settings.checkTemp = true;
        r.rules.tempFolders = {{"junkdir", TempFolderMethod::Delete}};
    };
    const Case cases[] = {
        {"a closed folder below the target", "t/closed", masksOnly, 1, 2},
        {"the same met by three searches", "t/closed", threeModes, 1, 2},
        {"the target itself", "t", masksOnly, 1, 0},
        {"inside a temporary folder that is sized", "t/junkdir/inner", sizedTempFolder, 1, 1},
        {"nothing closed", nullptr, masksOnly, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        WriteFile(tmp / "t" / "closed" / "x.tmp", "1");
        WriteFile(tmp / "t" / "open" / "y.tmp", "1");
        WriteFile(tmp / "t" / "junkdir" / "inner" / "z.tmp", "1");
        if (c.closed) fs::permissions(tmp / c.closed, fs::perms::none);
        ScanRequest req = baseRequest(tmp);
        c.modes(req);
        // Root reads every folder: the scan runs as an ordinary user then.
        const int got = tidyrex::test::RunUnprivileged(tmp.path(), [&] {
            MyTemps temps;
            ScanResult res = RunScan(req, temps);
            if (res.ending == ScanEnding::Failed || !res.missingTargets.empty()) return 99;
            return static_cast<int>(res.unreadableFolders * 10 + temps.ItemCount());
        });
        // Case values in order: 12, 12, 10, 11 and 3. With t closed nothing is found, and the
        // sized junkdir is one item.
        EXPECT_EQ(got, static_cast<int>(c.unreadable * 10 + c.items));
    }
}

// An error inside the scan (out of memory, say) ends it as failed, never as stopped.
TEST(Scan, AnExceptionInsideIsAFailureNotAStop) {
    // Observer whose refresh throws, so the error arises inside the scan.
    struct Throwing : ScanObserver {
        std::function<void()> thrower;
        void refresh(const ScanStats&) override { thrower(); }
    };
    struct Case {
        const char* what;
        std::function<void()> thrower;
        std::string error;
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
        {"another error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"not even an exception", [] { throw 42; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        WriteFile(tmp / "t" / "a.tmp", "1");
        Throwing obs;
        obs.thrower = c.thrower;
        MyTemps temps;
        ScanResult res = RunScan(baseRequest(tmp), temps, {}, &obs);
        EXPECT_EQ(res.ending, ScanEnding::Failed);
        // error carries what() of a std::exception. A thrown value of another type leaves it
        // empty.
        EXPECT_EQ(res.error, c.error);
    }
}

// What a link or launcher points at decides whether it is dead: anything that exists
// counts, programs are looked for where the session finds them, and an unplugged
// medium is a removable one.
TEST(Scan, ShortcutTargetsThatAreThereOrOnRemovableMedia) {
    using K = platform::VolumeKind;
    struct Case {
        const char* what;
        std::function<void(const fs::path& t, const fs::path& tmp)> build;  // makes t/item
        std::vector<std::pair<std::string, K>> volumes;                     // besides "/" (fixed)
        bool ignoreRemovable;
        bool reported;
    };
    // Makes t/item a symbolic link to the given target.
    auto link = [](std::string target) {
        return [target](const fs::path& t, const fs::path&) { fs::create_symlink(target, t / "item"); };
    };
    // Makes t/item.desktop with the given Exec, followed by a line of padding "#" bytes. 1 000 000
    // bytes of padding is still read and reported, while 1 048 576 bytes takes the file past the
    // size limit, so it is not read and not reported.
    auto launcher = [](std::string exec, std::size_t padding = 0) {
        return [exec, padding](const fs::path& t, const fs::path&) {
            WriteFile(t / "item.desktop", "[Desktop Entry]\nType=Application\nExec=" + exec + "\n" +
                                              std::string(padding, '#') + "\n");
        };
    };
    const std::vector<Case> cases = {
        {"a link to a FIFO",
         [](const fs::path& t, const fs::path& tmp) {
             // A FIFO exists even though it is not a regular file, so the link to it counts as
             // alive.
             ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
             fs::create_symlink(tmp / "pipe", t / "item");
         },
         {}, true, false},
        {"a masked unit: a link to /dev/null", link("/dev/null"), {}, true, false},
        {"a link into an unplugged stick under /media", link("/media/ann/NO-SUCH-STICK/f"), {}, true, false},
        {"the same while removable media are not ignored", link("/media/ann/NO-SUCH-STICK/f"), {}, false, true},
        {"a link into /run/media of an unplugged stick", link("/run/media/ann/NO-STICK/f"), {}, true, false},
        {"a link into /mnt with nothing mounted", link("/mnt/no-such-disk/f"), {}, true, false},
        {"a missing file on a fixed disk mounted under /mnt", link("/mnt/data/no-such-file"),
         {{"/mnt/data", K::Fixed}}, true, true},
        {"a missing file on a stick that is mounted", link("/media/ann/stick/no-such-file"),
         {{"/media/ann/stick", K::Removable}}, true, false},
        {"a link to a missing file elsewhere", link("/no-such-folder/f"), {}, true, true},
        {"a launcher of a program in ~/.local/bin",
         [](const fs::path& t, const fs::path& tmp) {
             WriteFile(tmp / "home/.local/bin/my-tool", "#!/bin/sh\n");
             WriteFile(t / "item.desktop", "[Desktop Entry]\nType=Application\nExec=my-tool %U\n");
         },
         {}, true, false},
        {"a launcher of a user flatpak's exported program",
         [](const fs::path& t, const fs::path& tmp) {
             WriteFile(tmp / "share/flatpak/exports/bin/org.example.App", "#!/bin/sh\n");
             WriteFile(t / "item.desktop", "[Desktop Entry]\nType=Application\nExec=org.example.App\n");
         },
         {}, true, false},
        {"a launcher of a program in /bin, outside PATH", launcher("sh -c true"), {}, true, false},
        {"a launcher of a program found nowhere", launcher("no-such-program-xyz"), {}, true, true},
        {"a launcher just under the size limit", launcher("no-such-program-xyz", 1000 * 1000), {}, true, true},
        {"a file past the size limit is not read", launcher("no-such-program-xyz", 1024 * 1024), {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        fs::create_directories(tmp / "t");
        c.build(tmp / "t", tmp.path());
        platform::MemoryVolumes volumes;
        // / is a fixed volume in every case, and each case adds its own volumes by kind.
        volumes.add("/", K::Fixed, true, true);
        for (const auto& [root, kind] : c.volumes) volumes.add(root, kind);
        ScanRequest req = baseRequest(tmp);
        // A mask that nothing matches, so every find is an invalid shortcut.
        req.rules.masks = {{"*.no-such-extension", "Nothing"}};
        req.settings.showLNK = true;
        req.settings.ignoreRemovable = c.ignoreRemovable;
        req.volumes = &volumes;
        req.searchPath = (tmp / "empty-bin").string();  // the scanning process's PATH finds nothing
        // Two cases show that programs in homeFolder's .local/bin and in dataHome's flatpak
        // exports/bin count as present.
        req.homeFolder = (tmp / "home").string();
        req.dataHome = (tmp / "share").string();
        MyTemps temps;
        RunScan(req, temps);
        EXPECT_EQ(temps.ItemCount(), c.reported ? 1u : 0u);
    }
}

TEST(Scan, LauncherProgramRules) {
    // Launcher texts and whether their program counts as missing. They cover a quoted path with a
    // space, TryExec, an env prefix with a variable, a Link type, a group other than Desktop
    // Entry, and text that is not valid.
    struct Case {
        const char* file;
        bool missing;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/no/such/program\n", true},
        {"[Desktop Entry]\nType=Application\nExec=\"/no/such dir/prog\" %f\n", true},
        {"[Desktop Entry]\nType=Application\nExec=sh\n", false},
        {"[Desktop Entry]\nType=Application\nTryExec=/no/such/try\nExec=sh\n", true},
        {"[Desktop Entry]\nType=Application\nExec=env A=1 no-such-program-xyz\n", true},
        {"[Desktop Entry]\nType=Link\nURL=x\n", false},
        {"[Other]\nType=Application\nExec=/no/such\n", false},
        {"garbage \xff\n", false},
    };
    // This search path finds sh. A missing TryExec makes the launcher missing even when Exec is
    // good.
    for (const auto& c : cases) EXPECT_EQ(LauncherProgramMissing(c.file, "/usr/bin:/bin"), c.missing) << c.file;
}

// The round trip: scan a tree, send the finds to the real Trash of a temporary data
// home, check the info files, and scan again.
TEST(Scan, FoundItemsGoToTheTrashAndAreNotFoundAgain) {
    TempDir tmp;
    const std::string t = dir(tmp / "t");
    WriteFile(tmp / "t" / "one.tmp", "1");
    // A space and a percent sign in the path, which the trash info file must encode as %20 and
    // %25.
    WriteFile(tmp / "t" / "sub dir" / "two%.tmp", "22");
    fs::create_directories(tmp / "t" / "empty");
    WriteFile(tmp / "t" / "stay.doc", "x");
    ScanRequest req = baseRequest(tmp);
    req.settings.findEmpty = true;
    MyTemps temps;
    RunScan(req, temps);
    // The three finds: one.tmp, sub dir/two%.tmp and the empty folder.
    ASSERT_EQ(temps.ItemCount(), 3u);
    for (std::size_t i = 0; i < temps.ItemCount(); ++i) temps.SetSelectedAt(i, true);

    // The base lives in the data folder, which protectedPaths keeps from being removed.
    QuickBase base(tmp / "data" / "Pelmora Tidyrex");
    DeleteRequest del;
    del.method = RemovalKind::Recycle;
    // Recycled items go under dataHome/Trash, with their info files in Trash/info.
    del.dataHome = tmp / "data";
    del.protectedPaths = {tmp / "data" / "Pelmora Tidyrex"};
    std::size_t asked = 0;
    std::optional<RemovalOutcome> told;
    DeleteCallbacks cb;
    // confirm is asked with the number of selected items, 3 here, and answers yes.
    cb.confirm = [&](std::size_t n) {
        asked = n;
        return true;
    };
    cb.message = [&](RemovalOutcome o, const RemovalReport&) { told = o; };
    DeleteResult r = DeleteSelected(temps, &base, del, cb);
    EXPECT_EQ(asked, 3u);
    ASSERT_EQ(told, RemovalOutcome::Success);
    EXPECT_TRUE(temps.empty());
    ASSERT_EQ(r.report.paths.size(), 3u);
    for (const auto& p : r.report.paths) {
        EXPECT_EQ(p.result, PathResult::Trashed) << p.path << ": " << p.reason;
        // Each trashed item's info file is named after the name it was moved to, plus .trashinfo.
        fs::path info = tmp / "data" / "Trash" / "info" / (p.movedTo.filename().string() + ".trashinfo");
        std::string text = ReadFile(info);
        // The info file starts with its header and the Path line, and holds a DeletionDate line.
        EXPECT_EQ(text.rfind("[Trash Info]\nPath=", 0), 0u) << text;
        EXPECT_NE(text.find("\nDeletionDate="), std::string::npos);
    }
    EXPECT_NE(ReadFile(tmp / "data" / "Trash" / "info" / "two%.tmp.trashinfo").find("sub%20dir/two%25.tmp"),
              std::string::npos);
    // The base learnt the files, not the empty folder.
    EXPECT_TRUE(r.baseSaved);
    // Two learnt lines, for one.tmp and two%.tmp. The empty folder is not learnt.
    EXPECT_EQ(base.lines().size(), 2u);

    // The trashed items are not found again; the folder they left is now empty.
    RunScan(req, temps);
    // sub dir is now empty and is found, while t/empty and one.tmp are gone. stay.doc never
    // matched a mask and is untouched.
    EXPECT_EQ(found(temps), (std::map<std::string, std::string>{{t + "sub dir/", "Empty folder"}}));
    EXPECT_TRUE(fs::exists(tmp / "t" / "stay.doc"));
}

TEST(DeleteSelected, NoLockedFilesNoQuestionAndChangedFilesStay) {
    TempDir tmp;
    const std::string t = dir(tmp / "t");
    WriteFile(tmp / "t" / "busy.tmp", "1");
    WriteFile(tmp / "t" / "grows.tmp", "1");
    MyTemps temps;
    RunScan(baseRequest(tmp), temps);
    ASSERT_EQ(temps.ItemCount(), 2u);
    temps.SetSelected("busy.tmp", t, true);
    // Keeping busy.tmp open makes it count as locked. It is not removed, and no question is asked
    // because nothing else was selected.
    std::ifstream holder(tmp / "t" / "busy.tmp");
    DeleteRequest del;
    del.method = RemovalKind::Permanently;
    int questions = 0;
    std::optional<RemovalOutcome> told;
    DeleteCallbacks cb;
    cb.confirm = [&](std::size_t) { return ++questions, true; };
    cb.message = [&](RemovalOutcome o, const RemovalReport&) { told = o; };
    DeleteResult r = DeleteSelected(temps, nullptr, del, cb);
    EXPECT_EQ(questions, 0);  // only a locked file was selected
    // Both the locked case and the changed case below end with Success2.
    EXPECT_EQ(told, RemovalOutcome::Success2);
    EXPECT_TRUE(fs::exists(tmp / "t" / "busy.tmp"));
    holder.close();

    // A file that grew since the scan is skipped and stays selected.
    temps.SetSelected("busy.tmp", t, false);
    temps.SetSelected("grows.tmp", t, true);
    // Writing more bytes changes the file's size since the scan, so its removal is reported as
    // Changed.
    WriteFile(tmp / "t" / "grows.tmp", "now bigger");
    r = DeleteSelected(temps, nullptr, del, cb);
    EXPECT_EQ(told, RemovalOutcome::Success2);
    EXPECT_TRUE(fs::exists(tmp / "t" / "grows.tmp"));
    ASSERT_EQ(r.report.paths.size(), 1u);
    EXPECT_EQ(r.report.paths[0].result, PathResult::Changed);

    // Answering No removes nothing and leaves the selection.
    WriteFile(tmp / "t" / "grows.tmp", "1");
    RunScan(baseRequest(tmp), temps);
    temps.SetSelected("grows.tmp", t, true);
    cb.confirm = [](std::size_t) { return false; };
    told.reset();
    r = DeleteSelected(temps, nullptr, del, cb);
    // declined is set, the message callback never runs, and the selection stays as it was.
    EXPECT_TRUE(r.declined);
    EXPECT_FALSE(told);
    EXPECT_TRUE(fs::exists(tmp / "t" / "grows.tmp"));
    EXPECT_EQ(temps.SelectedCount(), 1u);
}

// Listing folders ahead on a second core changes nothing a scan finds, counts or
// reports, nor where a stop leaves it: each search against the same scan on one thread.
TEST(Scan, ReadAheadGivesTheResultsOfAOneThreadScan) {
    // A 25-deep chain with a .tmp of d bytes at each depth and empty folders at every fourth
    // level, and 120 side-by-side folders. There are also folders hit by the skip list, the folder
    // exclusion, the empty exclusion and the temp-folder rule, plus a folder link.
    auto tree = [](const fs::path& t) {
        fs::path p = t / "deep";
        for (int d = 0; d < 25; ++d) {
            WriteFile(p / ("x" + std::to_string(d) + ".tmp"), std::string(d, 'x'));
            if (d % 4 == 0) fs::create_directories(p / "empty" / "emptier");
            p /= "d";
        }
        for (int i = 0; i < 120; ++i) {  // more folders side by side than are read ahead
            const fs::path w = t / "wide" / std::to_string(i);
            // Two of every three folders get a.tmp; the rest get only an empty sub.
            if (i % 3) WriteFile(w / "a.tmp", "1");
            else fs::create_directories(w / "sub");
        }
        WriteFile(t / "Firefox" / "profile" / "c.tmp", "1");  // mask-search skip list
        fs::create_directories(t / "Firefox" / "empty");
        WriteFile(t / "private" / "p" / "q" / "d.tmp", "1");  // folder exclusion
        fs::create_directories(t / "private" / "p" / "empty");
        fs::create_directories(t / "keep-empty" / "inner");  // empty-folder exclusion
        WriteFile(t / "cache" / "e.bin", "1");
        // A directory link, which both walks must treat the same way.
        fs::create_directory_symlink("deep", t / "link");
    };
    // Every case gets the same exclusions and temp-folder rule, and the three flags choose which
    // searches run.
    auto configure = [](ScanRequest& r, bool masks, bool empty, bool temp) {
        r.rules.folderExclusions = {"private"};
        r.rules.emptyExclusions = {"keep-empty"};
        r.rules.tempFolders = {{"*/cache", TempFolderMethod::CleanUp}};
        r.settings.maskScan = masks;
        r.settings.findEmpty = empty;
        r.settings.checkTemp = temp;
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path& t, ScanRequest&)> setup;
        int stopAtRefresh = 0;  // the observer asks to stop at this refresh (0: never)
        bool closed = false;    // t/deep/d/d made unreadable (the scan runs as an ordinary user)
    };
    const Case cases[] = {
        {"masks and empty folders in one pass", [&](auto&, ScanRequest& r) { configure(r, true, true, false); }},
        {"masks only", [&](auto&, ScanRequest& r) { configure(r, true, false, false); }},
        {"empty folders only", [&](auto&, ScanRequest& r) { configure(r, false, true, false); }},
        {"three searches, one walk each", [&](auto&, ScanRequest& r) { configure(r, true, true, true); }},
        {"a quick scan",
         [&](const fs::path& t, ScanRequest& r) {
             configure(r, true, false, false);
             QuickBase base(t / "unused");
             base.RecordRemovedItem("old.tmp", dir(t / "deep"), "Temporary files", "Empty folder");
             base.RecordRemovedItem("old.tmp", dir(t / "wide"), "Temporary files", "Empty folder");
             r.quick = true;
             r.baseLines = base.lines();
         }},
        {"stopped in the middle", [&](auto&, ScanRequest& r) { configure(r, true, true, false); }, 60},
        {"an unreadable folder", [&](auto&, ScanRequest& r) { configure(r, true, true, false); }, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        tree(tmp / "t");
        ScanRequest req = baseRequest(tmp);
        c.setup(tmp / "t", req);
        if (c.closed) fs::permissions(tmp / "t" / "deep" / "d" / "d", fs::perms::none);
        // Runs the scan with read-ahead off or on and renders everything it produces into one
        // string. That covers the ending, the unreadable count, every item with its size, every
        // counter and every group, so the two runs compare as text.
        auto scan = [&](bool ahead) {
            // Requests a stop on its own token at the chosen refresh, so both runs are stopped at
            // the same point.
            struct Stopper : ScanObserver {
                std::stop_source source;
                int at = 0, refreshes = 0;
                void refresh(const ScanStats&) override {
                    if (++refreshes == at) source.request_stop();
                }
            } stopper;
            stopper.at = c.stopAtRefresh;
            ScanRequest r = req;
            r.readAhead = ahead;
            MyTemps temps;
            ScanResult res = RunScan(r, temps, stopper.source.get_token(), &stopper);
            std::string out = std::to_string(static_cast<int>(res.ending)) + " unreadable " +
                              std::to_string(res.unreadableFolders) + "\n";
            for (std::size_t i = 0; i < temps.ItemCount(); ++i)
                out += std::string(temps.Folder(i)) + std::string(temps.Name(i)) + " | " + std::string(temps.Description(i)) +
                       " | " + std::to_string(temps.Size(i)) + "\n";
            const ScanStats& s = res.stats;
            for (std::uint64_t n : {s.filesAnalysed, s.foldersAnalysed, s.filesIgnored, s.foldersIgnored, s.filesFound,
                                    s.foldersFound, s.totalSize, s.unitsDone, s.unitsTotal})
                out += std::to_string(n) + " ";
            for (const auto& [label, count] : s.groups) out += label + "=" + std::to_string(count) + " ";
            return out;
        };
        if (c.closed) {
            // Both runs are unprivileged. 2 means the closed folder was not counted as unreadable,
            // and 1 means the read-ahead result differed.
            const int same = tidyrex::test::RunUnprivileged(tmp.path(), [&] {
                const std::string plain = scan(false);
                if (plain.find("unreadable 1") == std::string::npos) return 2;
                return scan(true) == plain ? 0 : 1;
            });
            EXPECT_EQ(same, 0);
            continue;
        }
        const std::string plain = scan(false);
        EXPECT_NE(plain.find(" | "), std::string::npos) << plain;  // the scan found something
        EXPECT_EQ(scan(true), plain);
    }
}
