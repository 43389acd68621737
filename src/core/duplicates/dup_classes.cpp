/*
 * Builds the duplicate-search classes, stage by stage. SizeClasses starts every file in class 0
 * and splits on the cheap keys the criteria pick. TagClasses and Regroup take an earlier Classes
 * and split only within its classes, because both hash and compare on the old class id. Each stage
 * moves the old classOf into SortIntoClasses, which overwrites it, so both keep a copy in prev for
 * their key functions.
 */
#include "core/duplicates/dup_classes.h"

#include <functional>
#include <unordered_map>

#include "core/duplicates/dup_match.h"
#include "core/duplicates/tdfl.h"
#include "platform/file_content.h"

namespace tidyrex::duplicates {

namespace {

// Lowers only ASCII A–Z and leaves every other byte, including UTF-8 sequences, as it is, so the
// hash agrees with EqualNoCaseAscii.
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::size_t HashNoCase(std::string_view s) {
    std::size_t h = 1469598103934665603ull;
    // Each byte is xored in and then multiplied, after lowering, so "Song.MP3" and "song.mp3" hash
    // alike, as the equality test needs.
    for (char c : s) h = (h ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
    return h;
}

std::vector<std::uint32_t> KeepShared(const std::vector<std::uint32_t>& indices,
                                      const std::vector<std::uint32_t>& classOf, std::uint32_t classes) {
    // Counts members per class id, so every classOf[i] must be below classes. With indices {0,1,2}
    // in classes {0,1,0}, the counts are {2,1} and the output is {0,2}.
    std::vector<std::uint32_t> count(classes, 0);
    for (std::uint32_t i : indices) ++count[classOf[i]];
    std::vector<std::uint32_t> out;
    for (std::uint32_t i : indices)
        if (count[classOf[i]] >= 2) out.push_back(i);
    return out;
}

std::vector<std::uint32_t> AllFiles(const FileTable& table) {
    const auto n = static_cast<std::uint32_t>(table.files.size());
    std::vector<std::uint32_t> all(n);
    for (std::uint32_t i = 0; i < n; ++i) all[i] = i;
    return all;
}

Classes SizeClasses(const FileTable& table, const std::vector<std::uint32_t>& all, const DetectCriteria& c) {
    const std::vector<Scanned>& files = table.files;
    const bool bySize = c.fileSize || c.content;  // content implies size
    auto name = [&](std::uint32_t i) { return table.name(i); };
    return SortIntoClasses(
        all, std::vector<std::uint32_t>(files.size(), 0),
        [&](std::uint32_t i) {
            std::size_t h = 0;
            if (c.fileName) h = MixHash(h, HashNoCase(name(i)));
            // The size is keyed when content is asked for as well, since equal bytes need equal
            // sizes.
            if (bySize) h = MixHash(h, files[i].size);
            if (c.creationDate) h = MixHash(h, static_cast<std::uint64_t>(files[i].created));
            if (c.modificationDate) h = MixHash(h, static_cast<std::uint64_t>(files[i].modified));
            return h;
        },
        [&](std::uint32_t a, std::uint32_t b) {
            if (c.fileName && !EqualNoCaseAscii(name(a), name(b))) return false;
            if (bySize && files[a].size != files[b].size) return false;
            if (c.creationDate && files[a].created != files[b].created) return false;
            if (c.modificationDate && files[a].modified != files[b].modified) return false;
            return true;
        });
}

std::optional<Classes> TagClasses(const FileTable& table, Classes before, const DetectCriteria& c,
                                  std::stop_token stop) {
    auto reader = platform::MakeContentReader();
    std::unordered_map<std::uint32_t, Id3Fields> tags;
    // Tags are read one by one, before any hashing, and stop is checked between reads. The map
    // lets the hash and eq look them up by file index.
    for (std::uint32_t i : before.members) {
        if (stop.stop_requested()) return std::nullopt;
        tags.emplace(i, ReadId3(*reader, table.path(i)));
    }
    const std::vector<std::uint32_t> prev = before.classOf;
    return SortIntoClasses(
        before.members, std::move(before.classOf),
        [&](std::uint32_t i) {
            const Id3Fields& t = tags.at(i);
            // Mixing in the earlier class id keeps files from different earlier classes apart even
            // when their tags match.
            std::size_t h = MixHash(0, prev[i]);
            if (c.id3Artist) h = MixHash(h, HashNoCase(t.artist));
            if (c.id3Album) h = MixHash(h, HashNoCase(t.album));
            if (c.id3Title) h = MixHash(h, HashNoCase(t.title));
            return h;
        },
        [&](std::uint32_t a, std::uint32_t b) {
            const Id3Fields& x = tags.at(a);
            const Id3Fields& y = tags.at(b);
            return prev[a] == prev[b] && (!c.id3Artist || EqualNoCaseAscii(x.artist, y.artist)) &&
                   (!c.id3Album || EqualNoCaseAscii(x.album, y.album)) &&
                   (!c.id3Title || EqualNoCaseAscii(x.title, y.title));
        });
}

Classes Regroup(Classes before, const std::vector<std::uint32_t>& indices) {
    const std::vector<std::uint32_t> prev = before.classOf;
    return SortIntoClasses(
        indices, std::move(before.classOf), [&](std::uint32_t i) { return std::hash<std::uint32_t>{}(prev[i]); },
        [&](std::uint32_t a, std::uint32_t b) { return prev[a] == prev[b]; });
}

}  // namespace tidyrex::duplicates
