// ID3 version 1 tags: the last 128 bytes of an MP3 file as the duplicate finder reads
// them, and the comparison of two files' tags.
//
// The input is a file's content; its first half also stands for a second file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/duplicates/tdfl.h"
#include "fuzz_check.h"

namespace {

using namespace tidyrex::duplicates;

// What reading the tail of a file of these bytes gives (nothing for a short file).
std::optional<std::string> TailOf(std::string_view content) {
    if (content.size() < 128) return std::nullopt;
    return std::string(content.substr(content.size() - 128));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const Id3Fields a = Id3FromTail(TailOf(content), "song.mp3");
    const Id3Fields b = Id3FromTail(TailOf(content.substr(0, size / 2)), "other.mp3");
    // A whole-file read gives the same as its tail.
    FUZZ_CHECK(Id3FromTail(std::string(content), "song.mp3") == (size == 128 ? a : Id3FromTail(std::nullopt, "song.mp3")));
    for (const Id3Fields* f : {&a, &b}) {
        FUZZ_CHECK((f->title.size() <= 30 && f->artist.size() <= 30 && f->album.size() <= 30) ||
                   f->title == "song.mp3" || f->title == "other.mp3");
    }

    TDFL ra{"/music/song.mp3", size, {}, {}, 0, std::nullopt};
    TDFL rb{"/music/other.mp3", size, {}, {}, 0, std::nullopt};
    DetectCriteria c;
    c.id3Artist = c.id3Album = c.id3Title = true;
    const bool same = RecordsMatch(ra, rb, c, &a, &b);
    // Matching is symmetric and reflexive.
    FUZZ_CHECK(same == RecordsMatch(rb, ra, c, &b, &a));
    FUZZ_CHECK(RecordsMatch(ra, ra, c, &a, &a));
    return 0;
}
