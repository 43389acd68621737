// The shipped rule lists against a home folder laid out as the programs lay it out:
// every rule finds its own case and nothing else, the rules that ship active find what
// a default scan should, and the files a user must keep are never found.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/scan.h"
#include "core/settings/rule_lists.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::cleanup;
using tidyrex::test::TempDir;
using tidyrex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

class HomeEnvironment final : public platform::Environment {
public:
    explicit HomeEnvironment(fs::path home) : home_(std::move(home)) {}
    std::optional<std::string> variable(std::string_view) const override { return std::nullopt; }
    fs::path homeFolder() const override { return home_; }
    fs::path dataHome() const override { return home_ / ".local/share"; }
    fs::path configHome() const override { return home_ / ".config"; }
    fs::path programFolder() const override { return home_ / "program"; }
    fs::path executablePath() const override { return home_ / "program/tidyrex"; }

private:
    fs::path home_;
};

// The first bytes of an ELF core dump (type 4, little-endian, 64-bit).
std::string elfCore() {
    std::string h = std::string("\x7f" "ELF") + '\2' + '\1' + '\1';
    h.resize(16, '\0');
    return h + std::string{'\4', '\0'} + std::string(46, '\0');
}

enum class Age { Now, Days10, Days200 };

// A file of the fixture home and the one shipped rule that must find it ("" for a
// file that no rule may ever find). The rule is the first field of its list line.
struct Case {
    const char* path;  // below the home folder
    const char* rule;
    Age age = Age::Now;
    bool coreDump = false;
};

const Case kHomeCases[] = {
    // Firefox and its forks: the cache below ~/.cache, crash reports in the profile tree.
    {".cache/mozilla/firefox/abcd.default-release/cache2/entries/0A1B2C3D", "*/.cache/*/cache2"},
    {".cache/mozilla/firefox/abcd.default-release/cache2/index", "*/.cache/*/cache2"},
    {".cache/mozilla/firefox/abcd.default-release/startupCache/startupCache.8.little", "*/.cache/*/startupCache"},
    {".cache/mozilla/firefox/abcd.default-release/thumbnails/1f2e.png", "*/.cache/mozilla/firefox/*/thumbnails"},
    {".cache/librewolf/efgh.default/cache2/entries/99", "*/.cache/*/cache2"},
    {".cache/thunderbird/ijkl.default/cache2/entries/77", "*/.cache/*/cache2"},
    {"snap/firefox/common/.cache/mozilla/firefox/mnop.default/cache2/entries/55", "*/.cache/*/cache2"},
    {".mozilla/firefox/Crash Reports/pending/5e1f.dmp", "*/.mozilla/firefox/Crash Reports"},
    {".mozilla/firefox/Crash Reports/InstallTime20240101", "*/.mozilla/firefox/Crash Reports"},
    {".mozilla/firefox/abcd.default-release/minidumps/3c4d.dmp", "*/.mozilla/firefox/*/minidumps"},
    {".thunderbird/Crash Reports/pending/6a.dmp", "*/.thunderbird/Crash Reports"},
    {".mozilla/firefox/abcd.default-release/cookies.sqlite", ""},
    {".mozilla/firefox/abcd.default-release/places.sqlite", ""},
    {".mozilla/firefox/abcd.default-release/logins.json", ""},
    {".mozilla/firefox/abcd.default-release/key4.db", ""},
    {".mozilla/firefox/abcd.default-release/sessionstore.jsonlz4", ""},
    {".mozilla/firefox/abcd.default-release/extensions/uBlock0@raymondhill.net.xpi", ""},
    {".mozilla/firefox/abcd.default-release/storage/default/https+++example.org/ls/data.sqlite", ""},
    {".mozilla/firefox/abcd.default-release/storage/default/https+++example.org/cache/morgue/1.final", ""},
    {"snap/firefox/common/.mozilla/firefox/mnop.default/places.sqlite", ""},
    {".librewolf/efgh.default/cookies.sqlite", ""},
    // Chromium and its kin: the disk cache below ~/.cache, GPU and script caches in the profile.
    {".cache/chromium/Default/Cache/Cache_Data/data_0", "*/.cache/*/Cache"},
    {".cache/chromium/Default/Code Cache/js/index", "*/.cache/*/Code Cache"},
    {".cache/google-chrome/Default/Cache/Cache_Data/f_000001", "*/.cache/*/Cache"},
    {".cache/google-chrome/Profile 1/Cache/Cache_Data/f_000002", "*/.cache/*/Cache"},
    {".cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data/f_000003", "*/.cache/*/Cache"},
    {".cache/microsoft-edge/Default/Cache/Cache_Data/f_000004", "*/.cache/*/Cache"},
    {".cache/vivaldi/Default/Cache/Cache_Data/f_000005", "*/.cache/*/Cache"},
    {".cache/opera/Cache/Cache_Data/f_000006", "*/.cache/*/Cache"},
    {".config/chromium/Default/GPUCache/data_1", "*/.config/*/GPUCache"},
    {".config/google-chrome/Profile 1/GPUCache/data_1", "*/.config/*/GPUCache"},
    {".config/BraveSoftware/Brave-Browser/Default/GPUCache/index", "*/.config/*/GPUCache"},
    {".config/opera/GPUCache/data_2", "*/.config/*/GPUCache"},
    {".config/Code/Code Cache/wasm/index", "*/.config/*/Code Cache"},
    {".config/chromium/Default/Service Worker/CacheStorage/9a8b/index", "*/.config/*/Service Worker/CacheStorage"},
    {".config/google-chrome/ShaderCache/data_0", "*/.config/*/ShaderCache"},
    {".config/google-chrome/GrShaderCache/data_0", "*/.config/*/GrShaderCache"},
    {".config/vivaldi/GraphiteDawnCache/data_0", "*/.config/*/GraphiteDawnCache"},
    {".config/google-chrome/Crash Reports/pending/a1.dmp", "*/.config/*/Crash Reports"},
    {".config/chromium/Default/Cookies", ""},
    {".config/chromium/Default/History", ""},
    {".config/chromium/Default/Login Data", ""},
    {".config/chromium/Default/Web Data", ""},
    {".config/chromium/Default/Bookmarks", ""},
    {".config/chromium/Default/Preferences", ""},
    {".config/chromium/Default/Local Storage/leveldb/000003.log", ""},
    {".config/chromium/Default/IndexedDB/https_example.org_0.indexeddb.leveldb/000003.log", ""},
    {".config/chromium/Default/Service Worker/Database/000003.log", ""},
    {".config/chromium/Default/Service Worker/ScriptCache/2b_0", ""},
    {".config/chromium/Default/Extensions/cjpalhdlnbpafiamejdnhcphjbkeiagm/1.58.0_0/GPUCache/x.js", ""},
    {".config/google-chrome/Profile 1/Login Data", ""},
    {".config/google-chrome/Local State", ""},
    // Flatpak applications keep their own cache folder.
    {".var/app/org.mozilla.firefox/cache/mozilla/firefox/qrst.default/cache2/entries/11", "*/.var/app/*/cache"},
    {".var/app/com.spotify.Client/cache/spotify/Data/ab/cd.file", "*/.var/app/*/cache"},
    {".var/app/org.mozilla.firefox/.mozilla/firefox/qrst.default/cookies.sqlite", ""},
    {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Game/cache/level0.pak", ""},
    {".var/app/org.gnome.Maps/data/gnome-maps/places.json", ""},
    // Desktop caches.
    {".cache/thumbnails/normal/0d4f2a.png", "*/.cache/thumbnails"},
    {".cache/thumbnails/large/0d4f2a.png", "*/.cache/thumbnails"},
    {".cache/thumbnails/fail/gnome-thumbnail-factory/77.png", "*/.cache/thumbnails"},
    {".thumbnails/normal/0d4f2a.png", "*/.thumbnails"},
    {".cache/fontconfig/2c4f-le64.cache-9", "*/.cache/fontconfig"},
    {".cache/mesa_shader_cache/index", "*/.cache/mesa_shader_cache"},
    {".cache/mesa_shader_cache_db/part0/mesa_cache.db", "*/.cache/mesa_shader_cache_db"},
    {".cache/nvidia/GLCache/3e/a1", "*/.cache/nvidia/GLCache"},
    {".nv/GLCache/3e/a1", "*/.nv/GLCache"},
    // Package managers of the user.
    {".cache/pip/http-v2/a/b/c/d/e/4e5f", "*/.cache/pip"},
    {".cache/pip/wheels/ab/numpy-1.26-cp311.whl", "*/.cache/pip"},
    {".npm/_cacache/content-v2/sha512/ab/cd/ef01", "*/.npm/_cacache"},
    {".npm/_logs/2024-05-01T10_00_00_000Z-debug-0.log", "*/.npm/_logs"},
    {".cache/yarn/v6/npm-left-pad-1.3.0/package.json", "*/.cache/yarn"},
    {".yarn/berry/cache/left-pad-npm-1.3.0-2f1b.zip", "*/.yarn/berry/cache"},
    {".cache/pnpm/metadata/registry.npmjs.org/left-pad.json", "*/.cache/pnpm"},
    {".local/share/pnpm/store/v3/files/00/1a2b", "*/.local/share/pnpm/store"},
    {".cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.200.crate", "*/.cargo/registry/cache"},
    {".cache/go-build/00/0a1b-a", "*/.cache/go-build"},
    {".m2/repository/org/slf4j/slf4j-api/2.0.9/slf4j-api-2.0.9.jar", "*/.m2/repository"},
    {".gradle/caches/modules-2/files-2.1/junit/junit.jar", "*/.gradle/caches"},
    {".cargo/registry/src/index.crates.io-6f17d22bba15001f/serde-1.0.200/src/lib.rs", ""},
    {".cargo/bin/cargo", ""},
    {".m2/settings.xml", ""},
    {".gradle/gradle.properties", ""},
    {"go/pkg/mod/golang.org/x/text@v0.14.0/go.mod", ""},
    // Logs, crash dumps and the session.
    {".xsession-errors", ".xsession-errors"},
    {"Projects/app/core", "core", Age::Now, true},
    {"Projects/app/core.4321", "core.[0-9]*", Age::Now, true},
    {"Projects/notes/core", ""},  // a text file named core
    {"Projects/lib/core/module.c", ""},
    // Files of editors and office programs.
    {"Projects/app/main.c~", "*~"},
    {"Projects/app/.main.c.swp", ".*.swp"},
    {"Projects/app/.main.c.swo", ".*.swo"},
    {"Projects/app/#main.c#", "#*#"},
    {"Documents/.~lock.report.odt#", ".~lock.*#"},
    {"Documents/~$report.docx", "~$*"},
    {"Documents/draft.bak", "*.bak"},
    {"Documents/config.old", "*.old"},
    {"Documents/upload.tmp", "*.tmp"},
    {"Downloads/partial.temp", "*.temp"},
    {".local/share/recently-used.xbel", "*/.local/share/recently-used.xbel"},
    {"Pictures/Holiday/Thumbs.db", "Thumbs.db"},
    {"Pictures/Holiday/ehthumbs.db", "ehthumbs.db"},
    {"Pictures/Holiday/ehthumbs_vista.db", "ehthumbs_vista.db"},
    {"Pictures/Holiday/.DS_Store", ".DS_Store"},
    {"Pictures/Holiday/._IMG_0001.jpg", "._*"},
    {"Pictures/Holiday/desktop.ini", "desktop.ini"},
    // Old and young files of ~/.cache for the age rule.
    {".cache/someapp/old-index.bin", "*/.cache/", Age::Days200},
    {".cache/someapp/recent-index.bin", "", Age::Days10},
    // The user's own files.
    {"Documents/report.odt", ""},
    {"Pictures/Holiday/IMG_0001.jpg", ""},
    {"Projects/app/main.c", ""},
    {"Projects/app/build/main.o", ""},
    {"Projects/app/build/app", ""},
    {"Projects/app/.git/objects/ab/cdef0123", ""},
    {".ssh/id_ed25519", ""},
    {".local/share/keyrings/login.keyring", ""},
};

// Rules for system folders: matched against their paths, since a test cannot lay them out.
struct SystemCase {
    const char* path;
    const char* rule;
};
const SystemCase kSystemCases[] = {
    {"/var/cache/apt/archives/vim_9.0.1378-2_amd64.deb", "/var/cache/apt/archives/*.deb"},
    {"/var/cache/apt/archives/partial/libc6_2.36-9_amd64.deb", "/var/cache/apt/archives/partial/*"},
    {"/var/crash/_usr_bin_gedit.1000.crash", "/var/crash/*.crash"},
    {"/var/log/syslog.2.gz", "/var/log/*.gz"},
    {"/var/log/apt/history.log.1.gz", "/var/log/*/*.gz"},
    {"/var/log/syslog.1", "/var/log/*.[0-9]"},
    {"/var/log/cups/access_log.1", "/var/log/*/*.[0-9]"},
    {"/var/log/Xorg.0.log.old", "/var/log/*.old"},
    {"/var/log/lightdm/x-0.log.old", "/var/log/*/*.old"},
    {"/tmp/session-files/upload.part", "/tmp/"},
    {"/var/tmp/build-cache/obj.o", "/var/tmp/"},
    {"/var/log/syslog", ""},
    {"/var/log/journal/0123abcd/system.journal", ""},
    {"/var/cache/apt/pkgcache.bin", ""},
    {"/var/cache/apt/archives/lock", ""},
    {"/var/lib/dpkg/status-old", ""},
};

struct Fixture {
    TempDir tmp;
    fs::path home = tmp / "home";
    HomeEnvironment env{home};
    platform::MemoryRegistry registry;
    RuleLists lists{fs::path(TIDYREX_TEST_DATA_DIR) / "config", registry, env};

    Fixture() {
        const auto now = fs::file_time_type::clock::now();
        for (const Case& c : kHomeCases) {
            const fs::path p = home / c.path;
            WriteFile(p, c.coreDump ? elfCore() : std::string("data of ") + c.path + "\n");
            if (c.age != Age::Now)
                fs::last_write_time(p, now - std::chrono::hours(24 * (c.age == Age::Days10 ? 10 : 200)));
        }
        // The user's profile lists and their lock files are not there: no program runs.
        EXPECT_TRUE(lists.LoadLists().ok());
        EXPECT_TRUE(lists.LoadListOfCustomFolders().ok());
    }

    // The exclusions as shipped, with the given rules.
    RuleSnapshot snapshot(std::vector<MaskRule> masks, std::vector<TempFolderRule> temp,
                          std::vector<CustomFolderRule> custom) const {
        RuleSnapshot s = SnapshotOf(lists);
        s.masks = std::move(masks);
        s.tempFolders = std::move(temp);
        s.customFolders = std::move(custom);
        return s;
    }

    // The fixture files (home-relative) that a scan of the home with these rules finds.
    std::set<std::string> scan(const RuleSnapshot& rules, ScanResult* result = nullptr) const {
        ScanRequest r;
        r.targets = {home.string()};
        r.rules = rules;
        r.settings.checkTemp = true;
        r.settings.checkCustom = true;
        MyTemps temps;
        ScanResult res = RunScan(r, temps);
        if (result) *result = res;
        std::set<std::string> found;
        const std::string root = home.string() + "/";
        for (const Case& c : kHomeCases) {
            const std::string file = root + c.path;
            for (std::size_t i = 0; i < temps.ItemCount(); ++i) {
                std::string item = std::string(temps.Folder(i)) + std::string(temps.Name(i));
                if (item == file || (temps.IsFolder(i) && file.rfind(item, 0) == 0)) {
                    found.insert(c.path);
                    break;
                }
            }
        }
        return found;
    }
};

bool isSystemRule(const std::string& pattern) { return !pattern.empty() && pattern.front() == '/'; }

std::set<std::string> casesOf(const std::string& rule) {
    std::set<std::string> out;
    for (const Case& c : kHomeCases)
        if (rule == c.rule) out.insert(c.path);
    return out;
}

// Each shipped rule on its own finds exactly the fixture files given for it.
TEST(ShippedRules, EachRuleFindsItsOwnCasesAndNothingElse) {
    Fixture f;
    std::set<std::string> covered;
    for (const Case& c : kHomeCases) covered.insert(c.rule);
    for (const SystemCase& c : kSystemCases) covered.insert(c.rule);

    for (const ListEntry& e : f.lists.entries(ListKind::Masks)) {
        if (e.origin == "internal") continue;
        SCOPED_TRACE("mask " + e.first());
        EXPECT_TRUE(covered.count(e.first())) << "no case for this rule";
        if (isSystemRule(e.first())) continue;
        EXPECT_EQ(f.scan(f.snapshot({{e.fields[0], e.fields[1]}}, {}, {})), casesOf(e.first()));
    }
    for (const ListEntry& e : f.lists.entries(ListKind::TempFolders)) {
        SCOPED_TRACE("temporary folder " + e.first());
        EXPECT_TRUE(covered.count(e.first())) << "no case for this rule";
        EXPECT_EQ(f.scan(f.snapshot({}, {{e.fields[0], ParseTempFolderMethod(e.fields[1])}}, {})), casesOf(e.first()));
    }
    for (const ListEntry& e : f.lists.entries(ListKind::CustomFolders)) {
        SCOPED_TRACE("custom folder " + e.first());
        EXPECT_TRUE(covered.count(e.first())) << "no case for this rule";
        if (isSystemRule(e.first())) continue;
        CustomFolderRule rule{e.fields[0], e.fields[1], e.fields[2], *ParseDays(e.fields[3])};
        EXPECT_EQ(f.scan(f.snapshot({}, {}, {rule})), casesOf(e.first()));
    }
}

// The rules for system folders, matched as the scan matches them.
TEST(ShippedRules, SystemFolderRulesMatchTheirPathsOnly) {
    Fixture f;
    std::vector<ListEntry> rules;
    for (ListKind k : {ListKind::Masks, ListKind::CustomFolders})
        for (const ListEntry& e : f.lists.entries(k))
            if (e.origin != "internal" && isSystemRule(e.first())) rules.push_back(e);
    for (const SystemCase& c : kSystemCases) {
        SCOPED_TRACE(c.path);
        const std::string path = c.path;
        const std::string folder = path.substr(0, path.rfind('/') + 1), name = path.substr(path.rfind('/') + 1);
        std::vector<std::string> matching;
        for (const ListEntry& e : rules) {
            RuleSnapshot s;
            if (e.fields.size() == 2) s.masks = {{e.fields[0], e.fields[1]}};
            else s.customFolders = {{e.fields[0], e.fields[1], e.fields[2], 0}};
            ScanRules one(s);
            std::vector<std::size_t> custom;
            one.CustomRulesFor(folder, custom);
            bool customMatch = !custom.empty() && one.customRules()[0].mask.matches(name);
            if (one.MaskDescription(folder, name) || customMatch) matching.push_back(e.first());
        }
        std::vector<std::string> expected;
        if (*c.rule) expected.push_back(c.rule);
        EXPECT_EQ(matching, expected);
    }
}

// A scan with the lists as shipped finds what the active rules stand for; with every
// rule switched on it finds every rule's cases; the files to keep are never found.
TEST(ShippedRules, DefaultScanFindsActiveRulesAndNeverTheUsersFiles) {
    Fixture f;
    std::set<std::string> active, all;
    for (ListKind k : {ListKind::Masks, ListKind::TempFolders, ListKind::CustomFolders})
        for (const ListEntry& e : f.lists.entries(k)) {
            all.insert(e.first());
            if (e.active) active.insert(e.first());
        }
    std::set<std::string> expectedDefault, expectedAll;
    for (const Case& c : kHomeCases) {
        if (active.count(c.rule)) expectedDefault.insert(c.path);
        if (*c.rule) expectedAll.insert(c.path);
    }
    EXPECT_EQ(f.scan(SnapshotOf(f.lists)), expectedDefault);

    RuleSnapshot everything = SnapshotOf(f.lists);
    everything.masks.clear();
    everything.tempFolders.clear();
    everything.customFolders.clear();
    for (const ListEntry& e : f.lists.entries(ListKind::Masks))
        if (e.origin != "internal" && !isSystemRule(e.first())) everything.masks.push_back({e.fields[0], e.fields[1]});
    for (const ListEntry& e : f.lists.entries(ListKind::TempFolders))
        everything.tempFolders.push_back({e.fields[0], ParseTempFolderMethod(e.fields[1])});
    for (const ListEntry& e : f.lists.entries(ListKind::CustomFolders))
        if (!isSystemRule(e.first()))
            everything.customFolders.push_back({e.fields[0], e.fields[1], e.fields[2], *ParseDays(e.fields[3])});
    EXPECT_EQ(f.scan(everything), expectedAll);

    // What a user may lose unasked ships switched off.
    for (const char* off : {"*.bak", "*.old", ".*.swp", ".*.swo", "#*#", ".~lock.*#", "~$*",
                            "*/.local/share/recently-used.xbel", "*/.cache/go-build", "*/.m2/repository",
                            "*/.gradle/caches", "*/.local/share/pnpm/store", "*/.cache/"})
        EXPECT_FALSE(active.count(off)) << off;
}

// Holds an fcntl lock on a file from another process, as a running Firefox holds its
// profile's ".parentlock", until the end of the scope.
class LockHolder {
public:
    explicit LockHolder(const fs::path& file) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(file.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            ::pause();
            ::_exit(0);
        }
        char ok = 'n';
        if (pid_ > 0) (void)!::read(ready[0], &ok, 1);
        held_ = ok == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// The caches of a browser that runs (its profile's lock file is held) are left alone
// and reported; the same caches of a browser that does not run are found.
TEST(ShippedRules, CachesOfARunningBrowserAreLeftAloneAndReported) {
    Fixture f;
    const fs::path& h = f.home;
    // Firefox: the "lock" link of its profile. Chromium: "SingletonLock" of its user data.
    fs::create_symlink("127.0.1.1:+4242", h / ".mozilla/firefox/abcd.default-release/lock");
    fs::create_symlink("host-4343", h / ".config/chromium/SingletonLock");
    // LibreWolf holds its ".parentlock"; Thunderbird's is left over from an ended run.
    WriteFile(h / ".librewolf/efgh.default/.parentlock", "");
    WriteFile(h / ".thunderbird/ijkl.default/.parentlock", "");
    LockHolder holder(h / ".librewolf/efgh.default/.parentlock");
    ASSERT_TRUE(holder.held());

    const std::vector<std::string> leftAlone = {
        ".cache/mozilla/firefox/abcd.default-release/cache2/",
        ".cache/mozilla/firefox/abcd.default-release/startupCache/",
        ".cache/mozilla/firefox/abcd.default-release/thumbnails/",
        ".mozilla/firefox/abcd.default-release/minidumps/",
        ".cache/librewolf/efgh.default/cache2/",
        ".cache/chromium/Default/Cache/",
        ".cache/chromium/Default/Code Cache/",
        ".config/chromium/Default/GPUCache/",
        ".config/chromium/Default/Service Worker/CacheStorage/",
    };
    ScanResult result;
    std::set<std::string> found = f.scan(SnapshotOf(f.lists), &result);

    std::set<std::string> reported;
    for (const auto& folder : result.inUseFolders) reported.insert(folder.substr(h.string().size() + 1));
    EXPECT_EQ(reported, std::set<std::string>(leftAlone.begin(), leftAlone.end()));
    for (const Case& c : kHomeCases) {
        if (!*c.rule) continue;
        const std::string path = c.path;
        bool alone = std::any_of(leftAlone.begin(), leftAlone.end(),
                                 [&](const std::string& folder) { return path.rfind(folder, 0) == 0; });
        if (alone) EXPECT_FALSE(found.count(path)) << path;
    }
    for (const char* stillFound : {".cache/thunderbird/ijkl.default/cache2/entries/77",
                                   ".cache/google-chrome/Default/Cache/Cache_Data/f_000001",
                                   ".config/google-chrome/Profile 1/GPUCache/data_1"})
        EXPECT_TRUE(found.count(stillFound)) << stillFound;
}

// Mounted media and mount points are never offered as empty folders.
TEST(ShippedRules, EmptyFolderExclusionsProtectMountPlaces) {
    Fixture f;
    ScanRules rules(SnapshotOf(f.lists));
    struct EmptyCase {
        const char* folder;
        const char* name;
        bool excluded;
    };
    const EmptyCase cases[] = {
        {"/", "media", true},         {"/", "mnt", true},          {"/media/", "usb-stick", true},
        {"/media/alice/", "DISK", true}, {"/mnt/", "backup", true}, {"/", "srv", true},
        {"/home/alice/", "Documents", true}, {"/home/alice/", ".config", true},
        {"/home/alice/Projects/", "empty-dir", false}, {"/home/alice/", "mnt-notes", false},
    };
    for (const EmptyCase& c : cases)
        EXPECT_EQ(rules.IsEmptyFolderExcluded(c.folder, c.name), c.excluded) << c.folder << c.name;
}

}  // namespace
