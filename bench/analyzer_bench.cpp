// The disk analyzer's size walk. The tree is TIDYREX_BENCH_TREE when set (for example
// one made by gen_tree.py), else a tree of 20,000 files built once in a temporary folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <string>

#include "core/analyzer/folder_size.h"
#include "platform/dir_walk.h"
#include "platform/memory/memory_volumes.h"

namespace {

namespace fs = std::filesystem;

// Owns the folder that both benchmarks walk. A path taken from TIDYREX_BENCH_TREE is used as given
// and is never removed; otherwise a tree is built under the temporary folder and removed when the
// object is destroyed.
struct BenchTree {
    fs::path root;
    bool owned = false;

    BenchTree() {
        if (const char* t = std::getenv("TIDYREX_BENCH_TREE"); t && *t) {
            root = t;
            return;
        }
        // The process id in the name keeps two runs at the same time from writing into, or
        // removing, each other's tree.
        root = fs::temp_directory_path() / ("tidyrex-bench-analyzer-" + std::to_string(::getpid()));
        owned = true;
        // The fixed seed gives the same folder shape and file sizes on every run, so timings from
        // different runs can be compared.
        std::mt19937 rng(1);
        std::vector<fs::path> dirs{root};
        fs::create_directories(root);
        for (int i = 0; i < 2000; ++i) {
            // Each new folder goes under a randomly chosen earlier one (the root included), so
            // depths vary; files then spread over these 2,001 folders.
            fs::path d = dirs[rng() % dirs.size()] / ("d" + std::to_string(i));
            fs::create_directories(d);
            dirs.push_back(d);
        }
        for (int i = 0; i < 20000; ++i) {
            // Each file gets 0 to 4,095 bytes; the temporary stream closes the file at the end of
            // the statement.
            std::ofstream(dirs[rng() % dirs.size()] / ("f" + std::to_string(i))) << std::string(rng() % 4096, 'x');
        }
    }
    ~BenchTree() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        if (owned) fs::remove_all(root, ec);
    }
};

const BenchTree& Tree() {
    // Built on the first call and then shared by both benchmarks; as a function-local static it is
    // destroyed at program exit, which removes an owned tree.
    static BenchTree tree;
    return tree;
}

void BM_SumFolderSizes(benchmark::State& state) {
    tidyrex::platform::SizeWalkOptions options;
    // range(0) is the thread count of the walk: 1 or 2 from the registration below.
    options.threads = static_cast<unsigned>(state.range(0));
    std::uint64_t files = 0;
    for (auto _ : state) {
        auto r = tidyrex::platform::SumFolderSizes(Tree().root, options);
        benchmark::DoNotOptimize(r.bytes);
        files = r.files;
    }
    state.counters["files"] = static_cast<double>(files);
    // kIsIterationInvariantRate multiplies the file count by the number of iterations and divides
    // by the elapsed time, giving files per second.
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SumFolderSizes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnalyzeFolder(benchmark::State& state) {
    tidyrex::platform::MemoryVolumes volumes;
    for (auto _ : state) {
        auto a = tidyrex::analyzer::AnalyzeFolder(Tree().root.string(), volumes);
        benchmark::DoNotOptimize(a.total);
    }
}
BENCHMARK(BM_AnalyzeFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
