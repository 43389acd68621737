#pragma once
// Classes of files with equal keys, the currency between the stages of the duplicate
// search: each stage takes the classes of the one before and splits them further;
// a file alone in its class drops out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/duplicates/dup_walk.h"
#include "core/duplicates/search_settings.h"

namespace tidyrex::duplicates {

struct Classes {
    std::vector<std::uint32_t> members;  // file indices, ascending, each in a class of two or more
    std::vector<std::uint32_t> classOf;  // class id by file index (meaningful for members)
    std::uint32_t count = 0;             // class ids given out
};

std::size_t HashNoCase(std::string_view s);
inline std::size_t MixHash(std::size_t h, std::uint64_t v) {
    return (h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2))) * 0xff51afd7ed558ccdull;
}

// Groups indices into classes of equal keys, numbered in order of first appearance;
// classOf receives the class ids. Returns the number of classes.
template <class Hash, class Eq>
std::uint32_t Classify(const std::vector<std::uint32_t>& indices, std::vector<std::uint32_t>& classOf, Hash hash,
                       Eq eq) {
    std::unordered_map<std::uint32_t, std::uint32_t, Hash, Eq> reps(indices.size() * 2 + 1, hash, eq);
    std::uint32_t next = 0;
    for (std::uint32_t i : indices) {
        auto [it, inserted] = reps.try_emplace(i, next);
        classOf[i] = it->second;
        if (inserted) ++next;
    }
    return next;
}

// The members of classes with at least two members, in the order of indices.
std::vector<std::uint32_t> KeepShared(const std::vector<std::uint32_t>& indices,
                                      const std::vector<std::uint32_t>& classOf, std::uint32_t classes);

// Classes of indices by hash and eq, over the class ids of classOf (moved in).
template <class Hash, class Eq>
Classes SortIntoClasses(const std::vector<std::uint32_t>& indices, std::vector<std::uint32_t> classOf, Hash hash,
                        Eq eq) {
    Classes out;
    out.classOf = std::move(classOf);
    out.count = Classify(indices, out.classOf, hash, eq);
    out.members = KeepShared(indices, out.classOf, out.count);
    return out;
}

// Every file of the table, in scan order.
std::vector<std::uint32_t> AllFiles(const FileTable& table);

// The cheap keys: name (without regard to ASCII case), size (also for content), creation
// and modification times, as the criteria ask.
Classes SizeClasses(const FileTable& table, const std::vector<std::uint32_t>& files, const DetectCriteria& criteria);

// The ID3 tags the criteria ask for, read once per member; nullopt when stopped.
std::optional<Classes> TagClasses(const FileTable& table, Classes before, const DetectCriteria& criteria,
                                  std::stop_token stop);

// The same classes over indices (a subset of before's members), renumbered; classes
// left with one member drop out.
Classes Regroup(Classes before, const std::vector<std::uint32_t>& indices);

}  // namespace tidyrex::duplicates
