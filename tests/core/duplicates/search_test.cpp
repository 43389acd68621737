// The search engine on real folders: order of FoundDuplicates, criteria, overlap,
// links, exclusions, content proof, unreadable files.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <tuple>
#include <thread>

#include "core/duplicates/dup_search.h"
#include "dup_test_util.h"
#include "core/text/format.h"
#include "platform/file_system_kind.h"

namespace tidyrex::duplicates {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> Paths(const DupSearchResult& r) {
    std::vector<std::string> out;
    for (const auto& t : r.FoundDuplicates) out.push_back(t.FullName);
    return out;
}

DupSearchRequest Request(std::vector<fs::path> folders, DetectCriteria c, std::string mask = "*") {
    DupSearchRequest r;
    r.mode = SearchMode::UserSettings;
    r.SearchMask = std::move(mask);
    r.criteria = c;
    r.folders = std::move(folders);
    return r;
}

const DetectCriteria kNameSize{.fileName = true, .fileSize = true};
const DetectCriteria kContent{.content = true};
const DetectCriteria kSizeContent{.fileSize = true, .content = true};

std::string P(const TempDir& d, const std::string& rel) { return fs::canonical(d.path()).string() + "/" + rel; }

// One root per file fixes the scan order r1 to r5. The x.txt class (r1, r3, r5) comes before the
// y.txt class (r2, r4) because its first member, r1, is met before r2. Inside a class the members
// are listed from the last scanned to the first.
TEST(DupSearch, ClassEntersAtFirstMemberWithOthersInDescendingScanOrder) {
    TempDir d;
    // One root per file fixes the scan order: r1, r2, r3, r4, r5.
    WriteFile(d / "r1/x.txt", "xx");
    WriteFile(d / "r2/y.txt", "yyy");
    WriteFile(d / "r3/x.txt", "xx");
    WriteFile(d / "r4/y.txt", "yyy");
    WriteFile(d / "r5/x.txt", "xx");
    auto r = RunDuplicateSearch(
        Request({d / "r1", d / "r2", d / "r3", d / "r4", d / "r5"}, kNameSize), nullptr, {});
    // Traced: x.txt gives r5, r3, r1, then y.txt gives r4, r2. All five files are duplicates, so
    // scanned equals the found count here.
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r5/x.txt"), P(d, "r3/x.txt"), P(d, "r1/x.txt"),
                                                  P(d, "r4/y.txt"), P(d, "r2/y.txt")}));
    EXPECT_EQ(r.scanned, 5u);
    EXPECT_FALSE(r.stopped);
}

TEST(DupSearch, CriteriaDecideWhatMatches) {
    struct Case {
        const char* name;
        std::string a, b;        // relative paths in roots r1 and r2
        std::string ca, cb;      // contents
        DetectCriteria criteria;
        bool duplicates;
    };
    const Case cases[] = {
        {"same name and size", "a.txt", "a.txt", "12", "34", kNameSize, true},
        {"name differs only in Latin case", "README.TXT", "readme.txt", "12", "34", kNameSize, true},
        {"name differs in a non-Latin letter's case", "\xC3\x89t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt", "12", "34",
         kNameSize, false},
        {"same name, other size", "a.txt", "a.txt", "12", "345", kNameSize, false},
        {"content only, other names", "a.txt", "b.dat", "same", "same", kContent, true},
        {"content only, same size other bytes", "a.txt", "b.dat", "same", "diff", kContent, false},
        {"size only", "a.txt", "b.dat", "same", "diff", DetectCriteria{.fileSize = true}, true},
        {"empty files by content", "a", "b", "", "", kSizeContent, true},
    };
    // Each case gets a fresh TempDir so files of earlier cases cannot join its class. One pair per
    // case means the result is either both files or none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        WriteFile(d / "r1" / c.a, c.ca);
        WriteFile(d / "r2" / c.b, c.cb);
        // r1 and r2 are separate roots, so a and b are compared across folders. In the "size only"
        // case, "same" and "diff" are both 4 bytes, so size alone pairs them. In the "empty files
        // by content" case, two zero-byte files still count as copies.
        auto r = RunDuplicateSearch(Request({d / "r1", d / "r2"}, c.criteria), nullptr, {});
        EXPECT_EQ(r.FoundDuplicates.size(), c.duplicates ? 2u : 0u);
    }
}

TEST(DupSearch, EqualSizeAndCrc32ButDifferentContentIsNotADuplicate) {
    // CrcTwin yields bytes of the same length and CRC-32 as a, changed somewhere between the given
    // offsets. The asserts below confirm that before the search runs.
    const std::string a = test::RandomBytes(10000, 7);
    const std::string b = test::CrcTwin(a, 100, 5000);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_NE(a, b);
    ASSERT_EQ(test::CrcOf(a), test::CrcOf(b));
    // Checks that the checksum the engine uses also collides, not only the test helper's CRC.
    // Otherwise the twin would be dropped by its checksum and the byte comparison would go
    // untested.
    ASSERT_EQ(platform::Crc32(0, b.data(), b.size()), test::CrcOf(a));
    TempDir d;
    WriteFile(d / "r1/a.bin", a);
    WriteFile(d / "r2/b.bin", b);
    WriteFile(d / "r3/c.bin", a);
    // a.bin and c.bin are true copies and b.bin shares their size and CRC-32. The expected result
    // holds c then a (last scanned first), which shows that content is confirmed beyond the
    // checksum.
    auto r = RunDuplicateSearch(Request({d / "r1", d / "r2", d / "r3"}, kSizeContent), nullptr, {});
    // Only the real copy pair; the twin stays out.
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r3/c.bin"), P(d, "r1/a.bin")}));
    ASSERT_EQ(r.FoundDuplicates.size(), 2u);
    // The first record carries the CRC-32 of the copied content in its Checksum field.
    EXPECT_EQ(r.FoundDuplicates[0].Checksum, test::CrcOf(a));
}

TEST(DupSearch, LargeFilesWithEqualStartsAreStillComparedToTheEnd) {
    // Larger files first pass through a comparison of their first block.
    const std::string a = test::RandomBytes(20000, 11);
    // Against a: sameStart differs only in its last byte, otherStart only in its first byte, and
    // copy.bin is identical. Only a and copy.bin may pair, whether a difference sits at the start
    // or at the end.
    std::string sameStart = a;  // equal first blocks, last byte differs
    sameStart.back() = static_cast<char>(sameStart.back() ^ 1);
    std::string otherStart = a;  // differs in the first byte only
    otherStart.front() = static_cast<char>(otherStart.front() ^ 1);
    // lone and loneTwin share a size of 30000 bytes and differ at byte 10. Neither must pair with
    // the other, nor with the 20000-byte group.
    const std::string lone = test::RandomBytes(30000, 12);  // alone with its start in its size
    std::string loneTwin = lone;
    loneTwin[10] = static_cast<char>(loneTwin[10] ^ 1);
    TempDir d;
    WriteFile(d / "r1/a.bin", a);
    WriteFile(d / "r2/start.bin", sameStart);
    WriteFile(d / "r3/other.bin", otherStart);
    WriteFile(d / "r4/copy.bin", a);
    WriteFile(d / "r5/lone.bin", lone);
    WriteFile(d / "r6/twin.bin", loneTwin);
    auto r = RunDuplicateSearch(
        Request({d / "r1", d / "r2", d / "r3", d / "r4", d / "r5", d / "r6"}, kSizeContent), nullptr, {});
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r4/copy.bin"), P(d, "r1/a.bin")}));
    // No file may be reported as a problem, so every file of equal size was read to a verdict.
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.scanned, 6u);
}

// With no criterion every file is its own match: both files are listed, in plain scan order (r1
// before r2), although their sizes differ.
TEST(DupSearch, EveryCriterionOffListsEveryFileInScanOrder) {
    TempDir d;
    WriteFile(d / "r1/a", "1");
    WriteFile(d / "r2/b", "22");
    auto r = RunDuplicateSearch(Request({d / "r1", d / "r2"}, DetectCriteria{}), nullptr, {});
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r1/a"), P(d, "r2/b")}));
}

TEST(DupSearch, OverlappingFoldersAndHardLinksTakeEachFileOnce) {
    TempDir d;
    WriteFile(d / "top/sub/a.txt", "aa");
    WriteFile(d / "top/b.txt", "bb");
    // b.txt now has a second name, top/sub/b.txt, on the same file. Taking both names would
    // double-count it.
    fs::create_hard_link(d / "top/b.txt", d / "top/sub/b.txt");
    // Three overlaps: the same root twice, a root then its subfolder, and a subfolder then its
    // root. Each must yield the same two files.
    for (auto folders : {std::vector<fs::path>{d / "top", d / "top"}, std::vector<fs::path>{d / "top", d / "top/sub"},
                         std::vector<fs::path>{d / "top/sub", d / "top"}}) {
        auto r = RunDuplicateSearch(Request(folders, DetectCriteria{.fileSize = true}), nullptr, {});
        // a.txt and the one taken path of b.txt share a size: two files, never a file twice.
        ASSERT_EQ(r.scanned, 2u);
        ASSERT_EQ(r.FoundDuplicates.size(), 2u);
        EXPECT_NE(r.FoundDuplicates[0].FullName, r.FoundDuplicates[1].FullName);
    }
}

TEST(DupSearch, LinksAreNeverFollowedAndLoopsEnd) {
    TempDir d;
    WriteFile(d / "top/a.txt", "aa");
    WriteFile(d / "outside/a.txt", "aa");
    // loop points back at top, out leads to a folder outside the roots, and link.txt is a file
    // link to a.txt.
    fs::create_directory_symlink(d / "top", d / "top/loop");
    fs::create_directory_symlink(d / "outside", d / "top/out");
    fs::create_symlink(d / "top/a.txt", d / "top/link.txt");
    auto r = RunDuplicateSearch(Request({d / "top"}, kNameSize), nullptr, {});
    // Only top/a.txt is scanned. Following out would have paired it with outside/a.txt, and
    // following link.txt would have paired it with itself, so the empty result shows that no link
    // was taken.
    EXPECT_EQ(r.scanned, 1u);
    EXPECT_TRUE(r.FoundDuplicates.empty());
}

TEST(DupSearch, MasksAndExclusions) {
    TempDir d;
    WriteFile(d / "top/a.txt", "aa");
    WriteFile(d / "top/noext", "aa");
    WriteFile(d / "top/skip/a.txt", "aa");
    WriteFile(d / "top/keep/a.txt", "aa");
    WriteFile(d / "top/keep/a.doc", "aa");
    auto req = Request({d / "top"}, kNameSize, "*.*");
    req.exclusions = {P(d, "top/skip/*")};
    auto r = RunDuplicateSearch(req, nullptr, {});
    // "*.*" needs a dot; the excluded folder's content is left out.
    EXPECT_EQ(r.scanned, 3u);
    EXPECT_EQ(r.FoundDuplicates.size(), 2u);

    // In FileGroups mode the mask is split into a list. Only "*.doc" ends with ";", so only
    // keep/a.doc is scanned.
    req.mode = SearchMode::FileGroups;
    req.SearchMask = "*.doc;*.txt";  // the last entry has no ";" and is dropped
    r = RunDuplicateSearch(req, nullptr, {});
    EXPECT_EQ(r.scanned, 1u);

    req.mode = SearchMode::UserSettings;
    // In UserSettings mode the whole string is one pattern with ";" inside, which no file name
    // contains, so nothing is scanned.
    req.SearchMask = "*.doc;*.txt";  // one wildcard holding ";"
    r = RunDuplicateSearch(req, nullptr, {});
    EXPECT_EQ(r.scanned, 0u);

    req.SearchMask = "";
    r = RunDuplicateSearch(req, nullptr, {});
    // An empty mask is flagged in noMask rather than treated as matching everything.
    EXPECT_TRUE(r.noMask);
}

// The shipped duplicate exclusions keep version-control folders, the Trash and the
// program's own data out: copies there are not the user's copies.
TEST(DupSearch, ShippedExclusionsKeepRepositoriesTrashAndOwnDataOut) {
    TempDir d;
    const std::string body = "the same bytes in every file";
    const char* outside[] = {"home/Documents/report.txt", "home/Backup/report.txt"};
    const char* inside[] = {"home/Projects/app/.git/objects/ab/report.txt", "home/Projects/lib/.hg/store/report.txt",
                            "home/Projects/old/.svn/pristine/report.txt", "home/.local/share/Trash/files/report.txt",
                            "media/stick/.Trash-1000/files/report.txt",
                            "home/.local/share/Pelmora Tidyrex/Config/report.txt"};
    for (const char* f : outside) WriteFile(d / f, body);
    for (const char* f : inside) WriteFile(d / f, body);
    std::vector<std::string> exclusions;
    {
        // Reads the shipped exclusion list one pattern per line. A trailing '\r' is cut so CRLF
        // files work, blank lines are skipped, and a last line without '\n' is still taken because
        // end falls back to the text size.
        std::string text = test::ReadFile(fs::path(TIDYREX_TEST_DATA_DIR) / "config" / "dupes_ex.ini");
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) exclusions.push_back(line);
            at = end + 1;
        }
    }
    ASSERT_FALSE(exclusions.empty());
    // Every file has the same name and body, so name, size and content all match. Only the
    // exclusions can keep the six inside files out of the one class.
    auto req = Request({d.path()}, DetectCriteria{.fileName = true, .fileSize = true, .content = true});
    req.exclusions = exclusions;
    auto r = RunDuplicateSearch(req, nullptr, {});
    std::vector<std::string> found = Paths(r);
    // Sorted because only membership is checked. The expected list puts outside[1] first because
    // it sorts before outside[0].
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{P(d, outside[1]), P(d, outside[0])}));
}

TEST(DupSearch, DatesCompareToTheSecond) {
    TempDir d;
    WriteFile(d / "r1/a", "1");
    WriteFile(d / "r2/b", "2");
    WriteFile(d / "r3/c", "3");
    // a and b get the same second and c one second later, so only a and b pair. They are listed r2
    // then r1, as in every class.
    test::SetModified(d / "r1/a", 1'600'000'000);
    test::SetModified(d / "r2/b", 1'600'000'000);
    test::SetModified(d / "r3/c", 1'600'000'001);
    auto r = RunDuplicateSearch(Request({d / "r1", d / "r2", d / "r3"}, DetectCriteria{.modificationDate = true}),
                                nullptr, {});
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r2/b"), P(d, "r1/a")}));
}

TEST(DupSearch, UnreadableFileIsLeftOutOfTheContentComparison) {
    // Without read permission the file still can't be opened by root, so the test would not hold;
    // it is skipped.
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    TempDir d;
    WriteFile(d / "r1/a", "same");
    WriteFile(d / "r2/b", "same");
    WriteFile(d / "r3/c", "same");
    // b loses all permissions, so its content can't be read while a and c stay readable.
    fs::permissions(d / "r2/b", fs::perms::none);
    auto r = RunDuplicateSearch(Request({d / "r1", d / "r2", d / "r3"}, kContent), nullptr, {});
    // a and c still pair. b is reported exactly once in problems and joins no class.
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r3/c"), P(d, "r1/a")}));
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].path, P(d, "r2/b"));
    fs::permissions(d / "r2/b", fs::perms::owner_all);
}

TEST(DupSearch, InUseFilesAreLeftOut) {
    TempDir d;
    WriteFile(d / "r1/a.txt", "aa");
    WriteFile(d / "r2/a.txt", "aa");
    WriteFile(d / "r3/a.txt", "aa");
    auto req = Request({d / "r1", d / "r2", d / "r3"}, kNameSize);
    const std::string locked = P(d, "r2/a.txt");
    // The callback marks only r2/a.txt as in use. That file is not counted in scanned and the
    // other two still form a class.
    req.isLocked = [&](const fs::path& p) { return p == locked; };
    auto r = RunDuplicateSearch(req, nullptr, {});
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r3/a.txt"), P(d, "r1/a.txt")}));
    EXPECT_EQ(r.scanned, 2u);
}

// The batched in-use test leaves out exactly the files the one-file test leaves out,
// however the runs fall on the threads.
TEST(DupSearch, InUseTestOfManyFilesAtOnceLeavesOutTheSameFiles) {
    TempDir d;
    // Each name fN holds "x" + N in all three roots, so every name is one class of three files.
    // That makes 2700 candidates, enough for the batch test to be called more than once.
    const int kNames = 900;  // 2,700 candidates: several runs on both threads
    for (int r = 1; r <= 3; ++r)
        for (int k = 0; k < kNames; ++k) WriteFile(d / ("r" + std::to_string(r)) / ("f" + std::to_string(k)), "x" + std::to_string(k));
    // Ending in "/f17" or in "5" removes a whole class. "/r2/" with an ending of "3" removes one
    // member of each such class. r1/f0 and r3/f899 remove single members at the two ends of the
    // scan.
    auto isLocked = [&](const std::string& p) {
        // Some whole classes, some single members, the first and the last file.
        return p == P(d, "r1/f0") || p == P(d, "r3/f899") || p.ends_with("/f17") || p.ends_with("5") ||
               (p.find("/r2/") != std::string::npos && p.ends_with("3"));
    };
    for (const auto& criteria : {kNameSize, kSizeContent}) {
        auto one = Request({d / "r1", d / "r2", d / "r3"}, criteria);
        one.isLocked = [&](const fs::path& p) { return isLocked(p.string()); };
        auto many = Request({d / "r1", d / "r2", d / "r3"}, criteria);
        std::atomic<int> calls{0};
        // The batch callback fills one flag per path, in the order of paths. The assign first
        // resizes and clears it, so the flags never depend on what the vector held before.
        many.areLocked = [&](const std::vector<std::string>& paths, std::vector<unsigned char>& inUse) {
            ++calls;
            inUse.assign(paths.size(), 0);
            for (std::size_t k = 0; k < paths.size(); ++k) inUse[k] = isLocked(paths[k]);
        };
        // The single-file callback throws, so a search that called it instead of areLocked would
        // fail. This shows the batch test takes precedence when both are set.
        many.isLocked = [](const fs::path&) -> bool { throw std::logic_error("the batch test is used when given"); };
        auto a = RunDuplicateSearch(one, nullptr, {});
        auto b = RunDuplicateSearch(many, nullptr, {});
        // More than one call shows the candidates were split into several batches.
        EXPECT_GT(calls.load(), 1);
        EXPECT_EQ(Paths(a), Paths(b));
        EXPECT_EQ(a.scanned, b.scanned);
        ASSERT_EQ(a.problems.size(), b.problems.size());
        for (std::size_t k = 0; k < a.problems.size(); ++k) EXPECT_EQ(a.problems[k].path, b.problems[k].path);
        // In-use files are reported as problems, so the list must be non-empty for the equality
        // check above to mean anything.
        EXPECT_FALSE(a.problems.empty());
        const auto found = Paths(b);
        for (const auto& p : found) EXPECT_FALSE(isLocked(p)) << p;
        // In use in r2 only: the other two stay a class.
        EXPECT_NE(std::find(found.begin(), found.end(), P(d, "r1/f3")), found.end());
        EXPECT_NE(std::find(found.begin(), found.end(), P(d, "r3/f3")), found.end());
        // In use in one folder of three: r1/f0 leaves r2/f0 and r3/f0.
        EXPECT_EQ(std::find(found.begin(), found.end(), P(d, "r1/f0")), found.end());
        EXPECT_NE(std::find(found.begin(), found.end(), P(d, "r2/f0")), found.end());
    }
}

// The dates of the records are the local times of the files, also around the changes of
// summer time and on either side of midnight, in zones with odd offsets and leap seconds.
TEST(DupSearch, RecordTimesAreTheLocalTimesOfTheFiles) {
    TempDir d;
    const std::int64_t instants[] = {
        0, 86399, 86400, 951782400,                      // 1970, 29 February 2000
        1616893199, 1616893200, 1616896800,              // Europe, spring 2021
        1635641999, 1635642000, 1635645600,              // Europe, autumn 2021
        1615705199, 1615705200, 1636264799, 1636264800,  // America/New_York 2021
        1617460200, 1617462000, 1633793400,              // Australia/Lord_Howe (half an hour)
        1483228799, 1483228800, 1483228826,              // around the leap second of 2016
        1700000000, 4102444800,                          // 2023, 2100
    };
    for (std::size_t k = 0; k < std::size(instants); ++k) {
        fs::path p = d / ("r" + std::to_string(k)) / "same";
        WriteFile(p, "same content");
        test::SetModified(p, instants[k]);
    }
    std::vector<fs::path> roots;
    for (std::size_t k = 0; k < std::size(instants); ++k) roots.push_back(d / ("r" + std::to_string(k)));
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "right/Europe/London",
                             "Asia/Kathmandu"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        auto r = RunDuplicateSearch(Request(roots, kContent), nullptr, {});
        // All records share one content, so the search returns every file in one class regardless
        // of time zone.
        ASSERT_EQ(r.FoundDuplicates.size(), std::size(instants));
        for (const auto& t : r.FoundDuplicates) {
            // Recovers the instant's index from the root folder name "rK" by dropping its leading
            // "r".
            const std::size_t k = std::stoul(fs::path(t.FullName).parent_path().filename().string().substr(1));
            // Each instant is seconds since the epoch, converted with ToLocal under the TZ set for
            // this pass. The comparison covers whole seconds only.
            const auto expected = ToLocal(std::chrono::system_clock::time_point(std::chrono::seconds(instants[k])));
            EXPECT_EQ(std::tie(t.Modified.year, t.Modified.month, t.Modified.day, t.Modified.hour, t.Modified.minute,
                               t.Modified.second),
                      std::tie(expected.year, expected.month, expected.day, expected.hour, expected.minute,
                               expected.second))
                << t.FullName;
        }
    }
    // Restores TZ as it was, or removes it if it was unset, so later tests see the zone they
    // started with.
    if (before) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
}

TEST(DupSearch, ASearchNeverStartsInsideAPseudoFileSystem) {
    TempDir d;
    struct Case {
        fs::path folder;
        bool pseudo;
    };
    const Case cases[] = {{"/proc", true}, {"/proc/self", true}, {"/sys", true}, {"/sys/kernel", true},
                          {d.path(), false}, {d / "missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        EXPECT_EQ(platform::IsPseudoFileSystem(c.folder), c.pseudo);
        // Ordinary and missing folders only check the classifier. A search of the temp folder is
        // covered by the other tests.
        if (!c.pseudo) continue;
        // /proc/self alone holds many files of equal name and size (its tasks repeat them).
        auto r = RunDuplicateSearch(Request({c.folder}, kNameSize), nullptr, {});
        // A pseudo file system root is refused before any file is taken. The result is nothing
        // scanned, nothing found and one problem whose reason names the kind of file system.
        EXPECT_EQ(r.scanned, 0u);
        EXPECT_TRUE(r.FoundDuplicates.empty());
        EXPECT_EQ(r.problems.size(), 1u);
        if (r.problems.size() == 1) {
            EXPECT_NE(r.problems[0].reason.find("system file system"), std::string::npos) << r.problems[0].reason;
        }
    }
}

TEST(DupSearch, PseudoFileSystemsBelowASearchedFolderAreNotEntered) {
    // Mounting needs a private mount namespace of its own: a child process, as root.
    if (!test::RunningAsRoot()) GTEST_SKIP() << "mounting needs root";
    struct Case {
        const char* type;  // "bind:" + a folder of the tree: a bind mount of it; "bindfile:": of a file
        bool entered;      // an ordinary file system mounted below is searched as usual
        std::size_t found;
        int inside;  // found under the mount point; -1: either path may be the one taken
    };
    // Bind mounts of the searched folder itself (a loop, never entered), of another
    // folder of the tree and of one of its files over a file of the same name (each
    // reached twice, taken once by the path met first): each file is taken once, and
    // nothing is reported as unreadable.
    const Case cases[] = {{"proc", false, 2, 0},     {"sysfs", false, 2, 0},
                          {"tmpfs", true, 3, 1},     {"bind:top", false, 2, 0},
                          {"bind:top/plain", false, 2, -1}, {"bindfile:top/plain/a", false, 2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TempDir d;
        // With name and size, plain/a and other/a (both "x") form the base pair. third/a is empty,
        // so it stays alone until the bindfile case mounts plain/a over it.
        WriteFile(d / "top/plain/a", "x");
        WriteFile(d / "top/other/a", "x");
        fs::create_directories(d / "top/mnt");
        WriteFile(d / "top/third/a", "");
        const std::string type = c.type;
        const bool bindFile = type.starts_with("bindfile:");
        const bool bind = bindFile || type.starts_with("bind:");
        const std::string mnt = P(d, bindFile ? "top/third/a" : "top/mnt");
        // A bind mount takes a canonical folder or file of the tree as its source. Other cases
        // give the file system type, which is passed both as the source and as the type.
        const std::string source = bind ? P(d, type.substr(type.find(':') + 1)) : type;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child gets its own mount namespace, and / is first made recursively private so
            // the new mount stays inside the child. Exit code 2 marks a refused setup, which the
            // parent turns into a skip.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(source.c_str(), mnt.c_str(), bind ? nullptr : c.type, bind ? MS_BIND : 0, nullptr) != 0)
                _exit(2);
            // On an ordinary file system mounted at mnt, a third "x" file is written below it. It
            // must be found, which gives three results with one under the mount.
            if (c.entered) WriteFile(fs::path(mnt) / "a", "x");
            auto r = RunDuplicateSearch(Request({d / "top"}, kNameSize), nullptr, {});
            std::size_t inside = 0;
            // rfind with position 0 is a starts-with test. It counts results that lie under the
            // mount point.
            for (const auto& t : r.FoundDuplicates) inside += t.FullName.rfind(mnt + "/", 0) == 0;
            // EXPECT in the child would not reach the parent's results, so all checks are folded
            // into the exit code. The counts are printed to stderr when the checks fail.
            const bool ok = r.FoundDuplicates.size() == c.found && (c.inside < 0 || inside == static_cast<std::size_t>(c.inside)) &&
                            r.problems.empty();
            if (!ok)
                fprintf(stderr, "%zu found, %zu under the mount, %zu problems\n", r.FoundDuplicates.size(), inside,
                        r.problems.size());
            // _exit leaves the child without running the parent's exit handlers or test teardown a
            // second time.
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this system does not let the test mount " << c.type;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(DupSearch, StopEndsTheSearchWithWhatWasFound) {
    TempDir d;
    WriteFile(d / "r1/a", "1");
    WriteFile(d / "r2/a", "1");
    std::stop_source stop;
    // The stop is requested before the call, so the search ends at once: stopped is set and
    // nothing is reported.
    stop.request_stop();
    auto r = RunDuplicateSearch(Request({d / "r1", d / "r2"}, kNameSize), nullptr, stop.get_token());
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.FoundDuplicates.empty());
}

TEST(DupSearch, Mp3TagsAreCompared) {
    auto tagged = [](const std::string& title, const std::string& artist, std::string body) {
        // Builds a 128-byte ID3v1 trailer: "TAG", a title at offset 3 and an artist at offset 33.
        // Unused bytes stay zero and the tag is appended after the body.
        std::string tag(128, '\0');
        tag.replace(0, 3, "TAG");
        tag.replace(3, title.size(), title);
        tag.replace(33, artist.size(), artist);
        return body + tag;
    };
    TempDir d;
    WriteFile(d / "r1/one.mp3", tagged("Song", "Band", "aaaa"));
    // Title and artist differ from one.mp3 only in case and surrounding spaces, and the two files
    // differ in size. They pair only because tags are compared loosely and size is not a
    // criterion.
    WriteFile(d / "r2/two.mp3", tagged("  song ", "BAND", "bbbbbbbb"));
    WriteFile(d / "r3/three.mp3", tagged("Song", "Other", "cc"));
    // Files shorter than a tag have none. Both short.mp3 files then match through their equal
    // names.
    WriteFile(d / "r4/short.mp3", "tiny");     // no tag: its name is the title
    WriteFile(d / "r5/short.mp3", "tiny too");
    DupSearchRequest req = Request({d / "r1", d / "r2", d / "r3", d / "r4", d / "r5"},
                                   DetectCriteria{.id3Artist = true, .id3Title = true}, "*.mp3");
    req.mode = SearchMode::MP3Files;
    auto r = RunDuplicateSearch(req, nullptr, {});
    // three.mp3 shares the title but not the artist, so it stays out. The classes follow
    // first-member order, one/two before the short files.
    EXPECT_EQ(Paths(r), (std::vector<std::string>{P(d, "r2/two.mp3"), P(d, "r1/one.mp3"), P(d, "r5/short.mp3"),
                                                  P(d, "r4/short.mp3")}));
}

TEST(Checksum, FastAndPortableCrc32Agree) {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". Both implementations must
    // produce it.
    EXPECT_EQ(platform::Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(platform::Crc32Portable(0, "123456789", 9), 0xCBF43926u);
    const std::string data = test::RandomBytes(100003, 3);
    EXPECT_EQ(platform::Crc32(0, data.data(), data.size()), platform::Crc32Portable(0, data.data(), data.size()));
    // Continued over pieces as over the whole.
    std::uint32_t c = platform::Crc32(0, data.data(), 12345);
    EXPECT_EQ(platform::Crc32(c, data.data() + 12345, data.size() - 12345),
              platform::Crc32Portable(0, data.data(), data.size()));
}

}  // namespace
}  // namespace tidyrex::duplicates
