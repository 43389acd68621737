#pragma once
// Work handed to a few threads in runs of neighbouring items (in scan order they
// mostly share a folder).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tidyrex::duplicates {

// Hands [0, count) out in runs of `run` neighbours to `threads` threads, this one among
// them: each runs work(reporting, take), where take(from, to) gives the next run until
// none is left. Only this thread reports; helpers start only when there are more than
// `helpersFrom` items.
template <class Work>
void InRuns(std::size_t count, std::size_t run, unsigned threads, std::size_t helpersFrom, Work work) {
    std::atomic<std::size_t> next{0};
    auto take = [&](std::size_t& from, std::size_t& to) {
        from = next.fetch_add(run);
        if (from >= count) return false;
        to = std::min(count, from + run);
        return true;
    };
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < std::max(1u, threads) && count > helpersFrom; ++t)
        helpers.emplace_back([&] { work(false, take); });
    work(true, take);
}

}  // namespace tidyrex::duplicates
