#pragma once
// Putting removed items back: finding a trashed item again by its info file, moving an
// item back to where it was without ever replacing what is there now, and writing a
// file again from bytes kept in a journal.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex::platform {

// A trashed item as its info file describes it.
struct TrashedEntry {
    std::filesystem::path trashedAs;     // $trash/files/<name>
    std::filesystem::path infoFile;      // $trash/info/<name>.trashinfo
    std::filesystem::path originalPath;  // Path=, made absolute for a volume's trash
    std::optional<std::int64_t> deletedUnix;  // DeletionDate= read as local time
};

// The item at trashedAs with its info file; nullopt when the item or its info file is
// missing or the info file cannot be read.
std::optional<TrashedEntry> ReadTrashedEntry(const std::filesystem::path& trashedAs);

// Every item of the trash folders that can hold `original` (the home trash below
// dataHome and the trash of original's volume) whose info file names `original`.
std::vector<TrashedEntry> FindInTrash(const std::filesystem::path& original, const std::filesystem::path& dataHome);

// Whether two paths name the same place: equal once normalised, or once the folders of
// both are resolved (a trash info file names the place with the links resolved).
bool SameOriginalPath(const std::filesystem::path& a, const std::filesystem::path& b);

// Seconds since 1970 of a local time "YYYY-MM-DDThh:mm:ss" (a DeletionDate); nullopt when malformed.
std::optional<std::int64_t> LocalDateToUnix(std::string_view text);

enum class PutBackResult {
    Done,     // the item is at its place again
    Taken,    // something exists at the place; nothing was moved
    Missing,  // the item to put back does not exist
    Failed,   // see the error; the item stays where it was
};

// Moves `from` to `to` without ever replacing an entry at `to`, making the missing
// folders above `to`. A rename keeps bytes, mode, owner and times; across file systems
// the item is copied with its mode and times and the source removed after a complete copy.
PutBackResult PutBack(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::string* error = nullptr);

// Creates a file at `to` (never replacing; missing folders above it are made) with the
// bytes, mode and modification time.
PutBackResult WriteNewFile(const std::filesystem::path& to, std::string_view bytes, std::uint32_t mode,
                           std::optional<std::int64_t> modifiedNs, std::string* error = nullptr);

// The first free name for keeping both: "name (restored)", "name (restored 2)", ...
// beside `to` ("a.txt" -> "a (restored).txt").
std::filesystem::path FreeRestoredName(const std::filesystem::path& to);

// Removes the info file of an item put back from the trash.
void ForgetTrashInfo(const std::filesystem::path& infoFile);

}  // namespace tidyrex::platform
