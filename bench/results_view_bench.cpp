// The cleanup results page's logic at a million found items: building the rows,
// sorting by each column (which rebuilds the rows), filtering to one group and the
// selection commands. The existence test is answered "exists" here, so the figures
// are the logic's own, not the file system's.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/cleanup/results_view.h"
#include "platform/memory/fixed_locale.h"

using namespace tidyrex::cleanup;

namespace {

constexpr std::int64_t kItems = 1000000;

void fill(MyTemps& t, std::int64_t n) {
    static const char* descriptions[] = {"Temporary files", "Backup files", "Core dumps", "Editor swap files",
                                         "Empty folder", "File of temporary folder", "Folder of temporary folder",
                                         "Temporary folder", "Zero-length file", "Invalid Shortcut", "Old logs",
                                         "Thumbnail caches"};
    std::string folder, name;
    for (std::int64_t i = 0; i < n; ++i) {
        folder = "/home/user/projects/p" + std::to_string(i / 20) + "/build/";
        name = "file" + std::to_string((i * 7919) % n) + ".tmp";
        t.AddItem(name, folder, descriptions[i % 12], static_cast<std::uint64_t>(i * 31 % 100000), 45000.5, 45001.5);
    }
}

bool Exists(const std::string&) { return true; }

// One filled list shared by the benchmarks that do not refill it.
struct Shared {
    MyTemps temps;
    ResultsView view{temps, Exists};
    Shared() {
        fill(temps, kItems);
        view.ShowAll();
    }
};
Shared& shared() {
    static Shared s;
    return s;
}

void BM_FillAndShowAll(benchmark::State& state) {
    for (auto _ : state) {
        MyTemps t;
        fill(t, state.range(0));
        ResultsView v(t, Exists);
        v.ShowAll();
        benchmark::DoNotOptimize(v.TotalSize());
    }
}
BENCHMARK(BM_FillAndShowAll)->Arg(kItems)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SortByColumn(benchmark::State& state) {
    tidyrex::platform::FixedLocale locale;
    auto& s = shared();
    s.view.SetGroup(std::nullopt);
    for (auto _ : state) {
        s.view.SortByColumn(static_cast<int>(state.range(0)), locale);
        benchmark::DoNotOptimize(s.view.RowCount());
    }
}
// 0 file, 1 path, 2 description, 3 size.
BENCHMARK(BM_SortByColumn)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FilterToGroup(benchmark::State& state) {
    auto& s = shared();
    for (auto _ : state) {
        s.view.SetGroup("Backup files");
        s.view.ApplyFilter();
        benchmark::DoNotOptimize(s.view.RowCount());
    }
    s.view.SetGroup(std::nullopt);
    s.view.ApplyFilter();
}
BENCHMARK(BM_FilterToGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Groups(benchmark::State& state) {
    auto& s = shared();
    for (auto _ : state) benchmark::DoNotOptimize(s.view.Groups().size());
}
BENCHMARK(BM_Groups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectAll(benchmark::State& state) {
    auto& s = shared();
    for (auto _ : state) {
        s.view.MarkRows(ResultsView::Mark::All);
        benchmark::DoNotOptimize(s.view.CheckedCount());
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Invert(benchmark::State& state) {
    auto& s = shared();
    for (auto _ : state) {
        s.view.MarkRows(ResultsView::Mark::Invert);
        benchmark::DoNotOptimize(s.view.CheckedCount());
    }
}
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
