#pragma once
// One file of the duplicate finder and the tests that decide whether two files match.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/duplicates/search_settings.h"
#include "platform/file_content.h"
#include "platform/locale.h"

namespace tidyrex::duplicates {

// The 128-bit content hash of a fresh search; lists loaded from a file have none.
struct StrongHash {
    std::uint64_t low = 0, high = 0;
    bool operator==(const StrongHash&) const = default;
};

struct TDFL {
    std::string FullName;                 // full path
    std::uint64_t Size = 0;
    platform::LocalDateTime Created;      // local time, to the second
    platform::LocalDateTime Modified;
    std::uint32_t Checksum = 0;           // CRC-32 when the content criterion is on, else 0
    std::optional<StrongHash> strong;     // with Checksum: proof of equal content
};

bool SameDateTime(const platform::LocalDateTime& a, const platform::LocalDateTime& b);

// The tags of an ID3 version 1 block; without one: title = file name, artist = album = " ".
struct Id3Fields {
    std::string title, artist, album;
    bool operator==(const Id3Fields&) const = default;
};
// Parses the last 128 bytes of a file (nullopt = no readable tag).
Id3Fields Id3FromTail(const std::optional<std::string>& tail, std::string_view fileName);
// Reads the tag of the file.
Id3Fields ReadId3(platform::ContentReader& reader, const std::filesystem::path& path);

// The last component of a full path.
std::string_view FileNameOf(std::string_view fullName);
// The folder of a full path without trailing separator.
std::string_view FolderOf(std::string_view fullName);

// Whether two records match under the criteria (ID3 fields given when they count).
bool RecordsMatch(const TDFL& a, const TDFL& b, const DetectCriteria& c, const Id3Fields* id3a, const Id3Fields* id3b);

}  // namespace tidyrex::duplicates
