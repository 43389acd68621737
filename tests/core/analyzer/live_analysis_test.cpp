// The analysis the window runs: the same rows, sizes and shares as AnalyzeFolder,
// sizes reported row by row, and what a Stop leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/analyzer/folder_size.h"
#include "core/analyzer/live_analysis.h"
#include "platform/memory/memory_volumes.h"
#include "support/test_support.h"

namespace tidyrex::analyzer {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Writes that many copies of 'x', so the file's size in bytes equals the number given.
void File(const fs::path& p, std::size_t bytes) { test::WriteFile(p, std::string(bytes, 'x')); }

// Records what the analysis reports, in order; can stop it before a given row.
class Recorder : public LiveAnalysisSink {
public:
    std::vector<std::string> events;
    std::vector<std::pair<std::size_t, std::int64_t>> sized;
    // Left null, the recorder never stops the analysis; a stopBefore of SIZE_MAX matches no row
    // index.
    std::stop_source* stopper = nullptr;
    std::size_t stopBefore = SIZE_MAX;

    void listed(const std::vector<AnalyzerRow>& rows) override {
        events.push_back("listed " + std::to_string(rows.size()));
        // Sizes and shares arrive only later through rowSized, so every row of the listing must
        // have both cells empty.
        for (const auto& r : rows) EXPECT_FALSE(r.size || r.share) << r.name;
    }
    void rowStarted(std::size_t i) override {
        events.push_back("start " + std::to_string(i));
        // The stop is requested as row i starts. The stop test expects row i then to get no size
        // and no rowSized call.
        if (stopper && i == stopBefore) stopper->request_stop();
    }
    void rowSized(std::size_t i, std::int64_t bytes) override {
        events.push_back("sized " + std::to_string(i));
        sized.push_back({i, bytes});
    }
};

// title names the instantiated test; each file path is relative to the temp folder.
struct Fixture {
    const char* title;
    std::vector<std::pair<const char*, int>> files;  // bytes < 0: an empty folder
};

class LiveMatchesEngine : public ::testing::TestWithParam<Fixture> {};

TEST_P(LiveMatchesEngine, SameRowsSizesSharesAndTotal) {
    TempDir dir;
    for (const auto& [path, bytes] : GetParam().files) {
        if (bytes < 0) fs::create_directories(dir / path);
        else File(dir / path, static_cast<std::size_t>(bytes));
    }
    // A hard link beside the first file gives the same data a second name, and both analyses must
    // agree on it.
    fs::create_hard_link(dir / GetParam().files.front().first, dir / "hard-link-beside");
    platform::MemoryVolumes volumes;
    FolderAnalysis engine = AnalyzeFolder(dir.path().string(), volumes);
    Recorder rec;
    // The two empty braces pass a default third argument and a default std::stop_token, which can
    // never be stopped.
    FolderAnalysis live = AnalyzeFolderLive(dir.path().string(), volumes, {}, {}, &rec);
    EXPECT_FALSE(live.stopped);
    EXPECT_EQ(live.folder, engine.folder);
    EXPECT_EQ(live.total, engine.total);
    ASSERT_EQ(live.rows.size(), engine.rows.size());
    for (std::size_t i = 0; i < live.rows.size(); ++i) {
        EXPECT_EQ(live.rows[i].name, engine.rows[i].name);
        EXPECT_EQ(live.rows[i].isFiles, engine.rows[i].isFiles);
        EXPECT_EQ(live.rows[i].size, engine.rows[i].size) << live.rows[i].name;
        EXPECT_EQ(live.rows[i].share, engine.rows[i].share) << live.rows[i].name;
    }
    // Every row was reported once, in list order, after the listing.
    ASSERT_EQ(rec.sized.size(), live.rows.size());
    // sized[i].first equals i, so reports follow list order with none skipped or repeated.
    for (std::size_t i = 0; i < rec.sized.size(); ++i) EXPECT_EQ(rec.sized[i].first, i);
    EXPECT_EQ(rec.events.front(), "listed " + std::to_string(live.rows.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, LiveMatchesEngine,
    ::testing::Values(Fixture{"FoldersAndFiles", {{"b/x", 30}, {"a/y", 10}, {"a/.h", 5}, {"f", 7}, {".g", 100}}},
                      Fixture{"ZeroTotalLeavesCellsEmpty", {{"empty/.only", 0}, {"other", -1}}},
                      Fixture{"DeepAndHidden", {{"Z/1/2/3/f", 11}, {".hidden/f", 99}, {"m/n", 1}}},
                      Fixture{"FilesOnly", {{"one", 3}, {"two", 4}}}),
    [](const auto& info) { return std::string(info.param.title); });

// Three folders and a loose file give four rows whatever the stop point, because the listing comes
// before any sizing. Stopping before row 0, 2 or 3 keeps only the sizes of the rows before it.
TEST(LiveAnalysis, StopKeepsTheSizesFinishedBeforeIt) {
    TempDir dir;
    File(dir / "a" / "f", 10);
    File(dir / "b" / "f", 20);
    File(dir / "c" / "f", 30);
    File(dir / "loose", 5);
    platform::MemoryVolumes volumes;
    for (std::size_t stopAt : {std::size_t{0}, std::size_t{2}, std::size_t{3}}) {
        std::stop_source stop;
        Recorder rec;
        rec.stopper = &stop;
        rec.stopBefore = stopAt;
        FolderAnalysis a = AnalyzeFolderLive(dir.path().string(), volumes, {}, stop.get_token(), &rec);
        EXPECT_TRUE(a.stopped);
        ASSERT_EQ(a.rows.size(), 4u);
        // Row order is the folders a, b, c, then the row for the loose file.
        const std::int64_t expected[] = {10, 20, 30, 5};
        for (std::size_t i = 0; i < 4; ++i) {
            if (i < stopAt) EXPECT_EQ(a.rows[i].size, expected[i]) << stopAt << " row " << i;
            else EXPECT_FALSE(a.rows[i].size) << stopAt << " row " << i;
            EXPECT_FALSE(a.rows[i].share) << "no share without the whole total";
        }
        EXPECT_EQ(rec.sized.size(), stopAt);
        // A stopped run leaves the total at 0, and without the whole total no row gets a share.
        EXPECT_EQ(a.total, 0);
    }
}

TEST(LiveAnalysis, NotReadyAndMissingFoldersListNothing) {
    TempDir dir;
    File(dir / "a" / "f", 1);
    platform::MemoryVolumes volumes;
    volumes.add(dir.path(), platform::VolumeKind::Removable, /*ready=*/false);
    Recorder rec;
    FolderAnalysis a = AnalyzeFolderLive(dir.path().string(), volumes, {}, {}, &rec);
    // A volume that is not ready gives ready false and no sink call at all, not even listed.
    EXPECT_FALSE(a.ready);
    EXPECT_TRUE(a.rows.empty());
    EXPECT_TRUE(rec.events.empty());

    platform::MemoryVolumes none;
    // The recorder is reused with its events still empty. A missing folder reports NotFound but
    // still sends one listing of zero rows.
    FolderAnalysis gone = AnalyzeFolderLive((dir / "gone").string(), none, {}, {}, &rec);
    EXPECT_EQ(gone.status, platform::ListStatus::NotFound);
    EXPECT_TRUE(gone.rows.empty());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"listed 0"}));
}

}  // namespace
}  // namespace tidyrex::analyzer
