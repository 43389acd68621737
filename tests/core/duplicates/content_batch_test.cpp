// Batched content reads against the one-file reads they stand for: the same statuses
// and digests for whole files, heads, files asked to be read on and files that are not,
// whatever the batch mixes (more files than one batch, files too large for a batched
// read, missing files, files whose size changed since the listing, links, folders).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "dup_test_util.h"
#include "platform/file_content.h"
#include "platform/file_ops.h"

namespace tidyrex::duplicates {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

struct Case {
    std::string name;
    std::size_t bytes;       // written
    std::uint64_t listed;    // the size the listing gave
    std::size_t head;        // 0: whole file
    bool rest;               // with a head: read on when asked
};

class ContentBatch : public ::testing::TestWithParam<platform::ReadBatching> {};

TEST_P(ContentBatch, SameResultsAsOneFileReads) {
    TempDir dir;
    std::vector<Case> cases = {
        {"empty-listed-one", 0, 1, 0, false},
        {"small", 100, 100, 0, false},
        {"slot-size", 8192, 8192, 0, false},
        {"over-slot", 8193, 8193, 0, false},      // too large for a batched whole read
        {"large-whole", 300000, 300000, 0, false},
        {"grew", 500, 400, 0, false},             // Changed
        {"shrank", 300, 400, 0, false},           // Changed
        {"head-only", 20000, 20000, 4096, false},
        {"head-rest", 20000, 20000, 4096, true},
        {"head-rest-big", 700000, 700000, 4096, true},
        {"head-shorter", 3000, 9000, 4096, true},  // Changed at the head
        {"head-grew", 9000, 8999, 4096, true},     // Changed after the head
        {"missing", 0, 10, 0, false},              // Failed
        {"missing-head", 0, 10000, 4096, true},    // Failed
        {"folder", 0, 10, 0, false},               // Failed
        {"link", 0, 10, 0, false},                 // Failed: links are not followed
    };
    // More files than one batch, so batches follow each other.
    for (int k = 0; k < 150; ++k)
        cases.push_back({"many-" + std::to_string(k), static_cast<std::size_t>(k * 97 % 9000 + 1),
                         static_cast<std::uint64_t>(k * 97 % 9000 + 1), k % 3 == 0 ? 4096u : 0u, k % 2 == 0});
    for (auto& c : cases) {
        fs::path p = dir / c.name;
        if (c.name.starts_with("missing")) continue;
        if (c.name == "folder") fs::create_directory(p);
        else if (c.name == "link") fs::create_symlink(dir / "small", p);
        else WriteFile(p, test::RandomBytes(c.bytes, static_cast<unsigned>(c.bytes)));
    }
    for (auto& c : cases)
        if (c.head > 0 && c.listed <= c.head) c.head = 0;  // a head is only asked of larger files

    std::vector<platform::HashJob> jobs(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        jobs[k].path = (dir / cases[k].name).string();
        jobs[k].size = cases[k].listed;
        jobs[k].head = cases[k].head;
    }
    std::vector<std::size_t> asked;
    auto batch = platform::MakeContentReader(GetParam());
    batch->hashBatch(
        jobs,
        [&](std::size_t k, std::uint64_t) {
            asked.push_back(k);
            return cases[k].rest;
        },
        {});

    auto one = platform::MakeContentReader();
    std::vector<std::size_t> expectAsked;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const Case& c = cases[k];
        const fs::path p = dir / c.name;
        if (c.head == 0) {
            auto r = one->hashFile(p, c.listed, true, false, {});
            EXPECT_EQ(jobs[k].status, r.status);
            EXPECT_TRUE(jobs[k].whole);
            if (r.status == platform::ReadStatus::Ok) {
                EXPECT_EQ(jobs[k].digest, r.digest);
            }
            continue;
        }
        std::uint64_t head = 0;
        bool whole = false;
        bool wasAsked = false;
        auto r = one->hashHeadThenFile(
            p, c.listed, c.head, &head,
            [&](std::uint64_t) {
                wasAsked = true;
                return c.rest;
            },
            &whole, {});
        if (wasAsked) expectAsked.push_back(k);
        EXPECT_EQ(jobs[k].status, r.status);
        EXPECT_EQ(jobs[k].whole, whole);
        if (wasAsked) {
            EXPECT_EQ(jobs[k].headHash, head);
        }
        if (r.status == platform::ReadStatus::Ok && whole) {
            EXPECT_EQ(jobs[k].digest, r.digest);
        }
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, expectAsked);

    // The expected statuses themselves, for the cases that name one.
    auto statusOf = [&](const std::string& name) {
        for (std::size_t k = 0; k < cases.size(); ++k)
            if (cases[k].name == name) return jobs[k].status;
        return platform::ReadStatus::Stopped;
    };
    EXPECT_EQ(statusOf("small"), platform::ReadStatus::Ok);
    EXPECT_EQ(statusOf("head-rest-big"), platform::ReadStatus::Ok);
    EXPECT_EQ(statusOf("grew"), platform::ReadStatus::Changed);
    EXPECT_EQ(statusOf("shrank"), platform::ReadStatus::Changed);
    EXPECT_EQ(statusOf("head-shorter"), platform::ReadStatus::Changed);
    EXPECT_EQ(statusOf("head-grew"), platform::ReadStatus::Changed);
    EXPECT_EQ(statusOf("missing"), platform::ReadStatus::Failed);
    EXPECT_EQ(statusOf("link"), platform::ReadStatus::Failed);
}

TEST_P(ContentBatch, StopMarksTheRestStopped) {
    TempDir dir;
    std::vector<platform::HashJob> jobs(200);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        jobs[k].path = (dir / ("f" + std::to_string(k))).string();
        WriteFile(jobs[k].path, "content " + std::to_string(k));
        jobs[k].size = fs::file_size(jobs[k].path);
    }
    std::stop_source stop;
    stop.request_stop();
    platform::MakeContentReader(GetParam())->hashBatch(jobs, [](std::size_t, std::uint64_t) { return true; },
                                                       stop.get_token());
    for (const auto& j : jobs) EXPECT_EQ(j.status, platform::ReadStatus::Stopped);
}

// The in-use test of many files against the one-file test: a file is in use while
// another descriptor of it is open (here: one of this process).
TEST_P(ContentBatch, InUseTestOfManyFilesMatchesTheOneFileTest) {
    TempDir dir;
    struct InUseCase {
        std::string name;
        bool held;    // kept open while testing
        bool inUse;   // expected
    };
    std::vector<InUseCase> cases = {
        {"free", false, false},
        {"held", true, true},
        {"missing", false, false},
        {"folder", false, false},
        {"link-to-held", false, false},  // the link is not followed
        {"empty-held", true, true},
    };
    // More files than one batch, so batches follow each other.
    for (int k = 0; k < 150; ++k) cases.push_back({"many-" + std::to_string(k), k % 7 == 3, k % 7 == 3});
    std::vector<std::ifstream> open;
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        const fs::path p = dir / c.name;
        paths.push_back(p.string());
        if (c.name == "missing") continue;
        if (c.name == "folder") fs::create_directory(p);
        else if (c.name == "link-to-held") fs::create_symlink(dir / "held", p);
        else WriteFile(p, c.name.starts_with("empty") ? "" : "content of " + c.name);
        if (c.held) {
            open.emplace_back(p);
            ASSERT_TRUE(open.back().is_open());
        }
    }
    std::vector<unsigned char> inUse;
    platform::MakeContentReader(GetParam())->testInUse(paths, inUse);
    ASSERT_EQ(inUse.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(inUse[k] != 0, cases[k].inUse);
        EXPECT_EQ(inUse[k] != 0, platform::IsFileInUse(paths[k]));
    }
    // Once closed, nothing is in use; and the test itself left no lease behind.
    open.clear();
    platform::MakeContentReader(GetParam())->testInUse(paths, inUse);
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(inUse[k], 0) << cases[k].name;
    std::vector<unsigned char> none;
    platform::MakeContentReader(GetParam())->testInUse({}, none);
    EXPECT_TRUE(none.empty());
}

// Another process that opens a file while the in-use test holds its lease breaks the
// lease, and the kernel tells the holder with SIGIO, whose default action ends the
// program. That moment is too short to hit on purpose, so each case runs an in-use test,
// then takes a lease the same way and has a child process break it.
TEST(InUseTest, LeaseBreakDoesNotEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const fs::path file = dir / "watched";
    WriteFile(file, "content");
    auto batch = [&](platform::ReadBatching batching) {
        std::vector<unsigned char> inUse;
        platform::MakeContentReader(batching)->testInUse({file.string()}, inUse);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> tests = {
        {"one file", [&] { platform::IsFileInUse(file); }},
        {"batched", [&] { batch(platform::ReadBatching::Batched); }},
        {"one call per file", [&] { batch(platform::ReadBatching::Plain); }},
        {"while hashing", [&] { platform::MakeContentReader()->hashFile(file, 7, true, true, {}); }},
    };
    for (const auto& [name, inUseTest] : tests) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                std::signal(SIGIO, SIG_DFL);  // as in a program that never took a lease
                inUseTest();
                const int fd = ::open(file.c_str(), O_RDONLY);
                if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) std::_Exit(2);
                const pid_t child = ::fork();
                if (child == 0) {
                    ::close(fd);  // the lease belongs to the open file, which the child shares
                    std::_Exit(::open(file.c_str(), O_RDONLY) < 0 ? 1 : 0);  // waits for the lease
                }
                ::usleep(100000);
                ::close(fd);
                int status = 0;
                ::waitpid(child, &status, 0);
                std::_Exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Batching, ContentBatch,
                         ::testing::Values(platform::ReadBatching::Batched, platform::ReadBatching::Plain),
                         [](const auto& info) {
                             return info.param == platform::ReadBatching::Batched ? "Batched" : "Plain";
                         });

}  // namespace
}  // namespace tidyrex::duplicates
