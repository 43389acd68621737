// Found items at scale: adding, the identity test, group counts and sorting of a
// million items, which must stay near-linear.

#include <benchmark/benchmark.h>

#include <string>

#include "core/cleanup/found_items.h"
#include "platform/memory/fixed_locale.h"

using namespace tidyrex::cleanup;

namespace {

// n items spread over n / 20 folders and 12 descriptions, as a large scan leaves them.
void fill(MyTemps& t, std::int64_t n) {
    // Twelve descriptions indexed by i % 12 below, so each group gets about n / 12 items.
    static const char* descriptions[] = {"Temporary files", "Backup files", "Core dumps", "Editor swap files",
                                         "Empty folder", "File of temporary folder", "Folder of temporary folder",
                                         "Temporary folder", "Zero-length file", "Invalid Shortcut", "Old logs",
                                         "Windows thumbnail caches"};
    // Declared outside the loop so their buffers are reused from one item to the next.
    std::string folder, name;
    for (std::int64_t i = 0; i < n; ++i) {
        folder = "/home/user/projects/p" + std::to_string(i / 20) + "/build/";
        // 7919 scatters the names so they are not added in order; with n = 10,000, i = 2 gives
        // 15838 % 10000, that is file5838.tmp.
        name = "file" + std::to_string((i * 7919) % n) + ".tmp";
        // Sizes cycle through 0 to 99,999 as i * 31 % 100000; the two times are the same for every
        // item.
        t.AddItem(name, folder, descriptions[i % 12], static_cast<std::uint64_t>(i * 31 % 100000), 45000.5, 45001.5);
    }
}

// Times the identity test before each add. Every name is "file" plus its own index, so FindItem
// always misses and AddItem always runs.
void BM_AddWithIdentityTest(benchmark::State& state) {
    for (auto _ : state) {
        MyTemps t;
        const std::int64_t n = state.range(0);
        std::string folder, name;
        for (std::int64_t i = 0; i < n; ++i) {
            folder = "/home/user/projects/p" + std::to_string(i / 20) + "/build/";
            name = "file" + std::to_string(i) + ".tmp";
            if (!t.FindItem(name, folder)) t.AddItem(name, folder, "Temporary files", 1, 0, 0);
        }
        benchmark::DoNotOptimize(t.ItemCount());
    }
    // With Complexity() on the registration, this lets the library fit the growth over the sizes
    // 10,000, 100,000 and 1,000,000.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddWithIdentityTest)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

// The list is filled once before timing, so only GroupCounts is timed.
void BM_GroupCounts(benchmark::State& state) {
    MyTemps t;
    fill(t, state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(t.GroupCounts());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GroupCounts)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SortItems(benchmark::State& state) {
    tidyrex::platform::FixedLocale locale;
    // range(1) is cast to SortKey; ArgsProduct below supplies the values 0 to 3.
    const auto key = static_cast<SortKey>(state.range(1));
    for (auto _ : state) {
        // Timing is paused around the refill, so each sort starts from the same unsorted list and
        // only SortItems is measured.
        state.PauseTiming();
        MyTemps t;
        fill(t, state.range(0));
        state.ResumeTiming();
        t.SortItems(key, true, locale);
        benchmark::DoNotOptimize(t.ItemCount());
    }
    state.SetComplexityN(state.range(0));
}
// Runs every n in 10,000, 100,000 and 1,000,000 with every key from 0 to 3: twelve runs in all.
BENCHMARK(BM_SortItems)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2, 3}})
    ->ArgNames({"n", "key"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
