// The stages of the duplicate search on tables made in memory: each stage's input and
// output, without the walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/duplicates/dup_classes.h"
#include "core/duplicates/dup_content.h"
#include "core/duplicates/dup_in_use.h"
#include "core/duplicates/dup_records.h"
#include "core/duplicates/dup_walk.h"

namespace tidyrex::duplicates {
namespace {

struct File {
    std::string name;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t inode = 0;  // 0: a file of its own
    bool linked = false;
};

// All files in one folder "/d/", in the order given.
FileTable Table(const std::vector<File>& files) {
    FileTable t;
    t.folders.push_back("/d/");
    std::uint64_t inode = 1000;
    for (const File& f : files) {
        Scanned s;
        s.size = f.size;
        s.modified = f.modified;
        s.device = 1;
        s.inode = f.inode ? f.inode : inode++;
        s.nameOffset = t.names.size();
        s.nameLength = static_cast<std::uint32_t>(f.name.size());
        s.linked = f.linked;
        t.names += f.name;
        t.files.push_back(s);
    }
    return t;
}

std::vector<std::string> Names(const FileTable& t, const std::vector<std::uint32_t>& indices) {
    std::vector<std::string> out;
    for (std::uint32_t i : indices) out.emplace_back(t.name(i));
    return out;
}

// The classes as lists of names, in the order of their first members.
std::vector<std::vector<std::string>> Groups(const FileTable& t, const Classes& c) {
    std::vector<std::vector<std::string>> out;
    std::vector<int> slot(c.count, -1);
    for (std::uint32_t i : c.members) {
        int& s = slot[c.classOf[i]];
        if (s < 0) {
            s = static_cast<int>(out.size());
            out.emplace_back();
        }
        out[s].emplace_back(t.name(i));
    }
    return out;
}

using G = std::vector<std::vector<std::string>>;

TEST(DupStages, SizeClassesFollowTheCriteria) {
    const FileTable t = Table({{"a.txt", 10, 100}, {"A.TXT", 10, 200}, {"b.txt", 10, 100}, {"a.txt", 20, 100},
                               {"c.txt", 30, 300}});
    struct Case {
        const char* what;
        DetectCriteria c;
        G groups;
    };
    const Case cases[] = {
        {"name, any ASCII case", {.fileName = true}, {{"a.txt", "A.TXT", "a.txt"}}},
        {"size", {.fileSize = true}, {{"a.txt", "A.TXT", "b.txt"}}},
        {"content implies size", {.content = true}, {{"a.txt", "A.TXT", "b.txt"}}},
        {"name and size", {.fileName = true, .fileSize = true}, {{"a.txt", "A.TXT"}}},
        {"size and modified", {.fileSize = true, .modificationDate = true}, {{"a.txt", "b.txt"}}},
        {"name, size and modified", {.fileName = true, .fileSize = true, .modificationDate = true}, {}},
    };
    for (const Case& k : cases) EXPECT_EQ(Groups(t, SizeClasses(t, AllFiles(t), k.c)), k.groups) << k.what;
}

TEST(DupStages, SecondPathsToOneFileDropOutTheFirstStays) {
    // x and z are one file (a hard link); y has its own inode.
    FileTable t = Table({{"x", 5, 0, 7, true}, {"y", 5, 0, 0, false}, {"z", 5, 0, 7, true}});
    DropSecondPaths(t);
    EXPECT_EQ(Names(t, AllFiles(t)), (std::vector<std::string>{"x", "y"}));
    // Files not marked linked are compared only when some file may have been met twice.
    FileTable u = Table({{"x", 5, 0, 7}, {"y", 5, 0, 7}});
    DropSecondPaths(u);
    EXPECT_EQ(u.files.size(), 2u);
    u.anyFileTwice = true;
    DropSecondPaths(u);
    EXPECT_EQ(Names(u, AllFiles(u)), (std::vector<std::string>{"x"}));
}

TEST(DupStages, ContentClassesSplitByDigestAndReportWhatCouldNotBeRead) {
    const FileTable t = Table({{"a1", 9}, {"a2", 9}, {"a3", 9}, {"b1", 9}, {"bad", 9}, {"busy", 9},
                               {"c1", 4}, {"c2", 4}, {"c3", 4}});
    Classes bySize = SizeClasses(t, AllFiles(t), {.content = true});
    ASSERT_EQ(Groups(t, bySize), (G{{"a1", "a2", "a3", "b1", "bad", "busy"}, {"c1", "c2", "c3"}}));
    ContentReads reads;
    reads.digests.assign(t.files.size(), {});
    reads.status.assign(t.files.size(), platform::ReadStatus::Ok);
    reads.unique.assign(t.files.size(), false);
    for (int i : {0, 1, 2}) reads.digests[i] = {1, 2, 3};
    reads.digests[3] = {1, 2, 4};  // same CRC-32, other content
    reads.status[4] = platform::ReadStatus::Failed;
    reads.status[5] = platform::ReadStatus::InUse;
    // A read cut short by a stop: the whole class is unknown and drops out.
    reads.status[8] = platform::ReadStatus::Stopped;
    DupSearchResult report;
    report.scanned = 9;
    Classes byContent = ContentClasses(t, bySize, reads, report);
    EXPECT_EQ(Groups(t, byContent), (G{{"a1", "a2", "a3"}}));
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0].path, "/d/bad");
    EXPECT_EQ(report.problems[0].reason, "cannot be read: left out of the content comparison");
    EXPECT_EQ(report.problems[1].path, "/d/busy");
    EXPECT_EQ(report.problems[1].reason, "in use: left out");
    EXPECT_EQ(report.scanned, 8u);  // a file in use was not taken

    // A file whose first block no other file of its class shares is no duplicate.
    reads.status[8] = platform::ReadStatus::Ok;
    reads.unique[2] = true;
    DupSearchResult again;
    EXPECT_EQ(Groups(t, ContentClasses(t, bySize, reads, again)), (G{{"a1", "a2"}, {"c1", "c2", "c3"}}));
}

TEST(DupStages, InUseFilesLeaveTheirClassAndLoneFilesDropOut) {
    const FileTable t = Table({{"a1", 3}, {"a2", 3}, {"b1", 5}, {"b2", 5}, {"b3", 5}});
    Classes bySize = SizeClasses(t, AllFiles(t), {.fileSize = true});
    DupSearchRequest req;
    req.isLocked = [](const std::filesystem::path& p) { return p == "/d/a2" || p == "/d/b1"; };
    DupSearchResult report;
    report.scanned = 5;
    Classes kept = KeepNotInUse(req, t, bySize, report);
    EXPECT_EQ(Groups(t, kept), (G{{"b2", "b3"}}));
    EXPECT_EQ(report.scanned, 3u);
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0].path, "/d/a2");
    // Without a test nothing is left out.
    DupSearchResult none;
    EXPECT_EQ(Groups(t, KeepNotInUse(DupSearchRequest{}, t, bySize, none)), (G{{"a1", "a2"}, {"b1", "b2", "b3"}}));
    EXPECT_TRUE(none.problems.empty());
}

TEST(DupStages, RecordsComeInTheOrderOfThePairwiseSearch) {
    // Classes by size: {p, r, t} and {q, s}; p is the first scanned.
    const FileTable t = Table({{"p", 1}, {"q", 2}, {"r", 1}, {"s", 2}, {"t", 1}, {"u", 3}});
    Classes bySize = SizeClasses(t, AllFiles(t), {.fileSize = true});
    std::vector<std::string> names;
    for (const TDFL& r : RecordsOfClasses(t, bySize, nullptr, nullptr, {})) names.push_back(r.FullName);
    EXPECT_EQ(names, (std::vector<std::string>{"/d/t", "/d/r", "/d/p", "/d/s", "/d/q"}));
    // With digests the records carry the checksums.
    std::vector<platform::ContentDigest> digests(t.files.size(), platform::ContentDigest{0xAB, 5, 6});
    auto withSums = RecordsOfClasses(t, bySize, &digests, nullptr, {});
    ASSERT_FALSE(withSums.empty());
    EXPECT_EQ(withSums[0].Checksum, 0xABu);
    EXPECT_EQ(withSums[0].Size, 1u);
}

}  // namespace
}  // namespace tidyrex::duplicates
