// The duplicate results page's logic at 200,000 files in 60,000 groups: grouping the
// found records into rows, Select all, Auto select, Invert and taking one group out
// of the list. The existence test answers "exists", so the figures are the logic's own.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/duplicates/dup_results.h"
#include "core/duplicates/dup_screen.h"

using namespace tidyrex::duplicates;

namespace {

constexpr std::size_t kFiles = 200000;
constexpr std::size_t kGroups = 60000;

bool Exists(const std::string&) { return true; }

// Records in search order: members of a group share a size, so size+content groups them.
const std::vector<TDFL>& Found() {
    static const std::vector<TDFL> found = [] {
        std::vector<TDFL> v;
        v.reserve(kFiles);
        for (std::size_t i = 0; i < kFiles; ++i) {
            TDFL t;
            std::size_t g = i % kGroups;
            t.FullName = "/home/user/photos/album" + std::to_string(i / 50) + "/img" + std::to_string(i) + ".jpg";
            t.Size = 1000 + g;
            t.Checksum = static_cast<std::uint32_t>(g * 2654435761u);
            t.Modified = {2021, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28), 10, 0,
                          static_cast<int>(i % 60)};
            v.push_back(std::move(t));
        }
        return v;
    }();
    return found;
}

const DetectCriteria kSizeContent{.fileSize = true, .content = true};

DupResults Built() {
    DupResults r;
    r.Build(Found(), SearchMode::UserSettings, kSizeContent, nullptr, Exists);
    return r;
}

void BM_Fill(benchmark::State& state) {
    for (auto _ : state) {
        DupResults r;
        r.Build(Found(), SearchMode::UserSettings, kSizeContent, nullptr, Exists);
        benchmark::DoNotOptimize(r.rows().size());
    }
    state.counters["rows"] = static_cast<double>(Built().rows().size());
}

template <void (DupResults::*Op)()>
void BM_Check(benchmark::State& state) {
    DupResults r = Built();
    for (auto _ : state) {
        (r.*Op)();
        benchmark::DoNotOptimize(r.Buttons());
    }
}

void BM_RemoveGroup(benchmark::State& state) {
    DupResults base = Built();
    for (auto _ : state) {
        state.PauseTiming();
        DupResults r = base;
        state.ResumeTiming();
        r.RemoveGroupFromList(r.GroupStarts()[kGroups / 2], Exists);
        benchmark::DoNotOptimize(r.rows().size());
    }
}

void BM_MenuRules(benchmark::State& state) {
    DupResults r = Built();
    std::size_t row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ListMenuFor(r, row));
        row = (row + 7919) % r.rows().size();
    }
}

}  // namespace

BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check<&DupResults::SelectAll>)->Name("BM_SelectAll")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check<&DupResults::AutoSelect>)->Name("BM_AutoSelect")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check<&DupResults::Invert>)->Name("BM_Invert")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuRules);
