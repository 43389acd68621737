#pragma once
// Whole-file reads and crash-safe writes for the program's own files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidyrex::platform {

// The file's bytes, or nullopt when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// The bytes of a regular file (links followed) of at most maxBytes. The open never waits:
// a FIFO or a device is refused, not read. nullopt for anything but a regular file, a read
// error, or a larger file, which also sets *tooLarge.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                           bool* tooLarge = nullptr);

// Replaces the file atomically and durably: a temporary file beside it is written,
// flushed to disk and renamed over the target, then the folder is flushed. A crash
// leaves either the old file or the new one. On failure returns false, leaves the
// old file untouched and, when error is given, describes the failure.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace tidyrex::platform
