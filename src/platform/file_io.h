#pragma once
// Whole-file reads and crash-safe writes for the program's own files.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidyrex::platform {

// The bytes of a regular file (links followed), or nullopt when it cannot be read. The
// open never waits: a FIFO or a device in the file's place is refused, not read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// The bytes of a regular file (links followed) of at most maxBytes. The open never waits:
// a FIFO or a device is refused, not read. nullopt for anything but a regular file, a read
// error, or a larger file, which also sets *tooLarge.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                           bool* tooLarge = nullptr);

// The last count bytes of a regular file (links followed; the whole file when it is
// shorter), read without waiting as ReadRegularFile reads. nullopt for anything but a
// regular file or a read error.
std::optional<std::string> ReadFileTail(const std::filesystem::path& path, std::size_t count);

// Replaces the file atomically and durably: a temporary file beside it is written,
// flushed to disk and renamed over the target, then the folder is flushed. A crash
// leaves either the old file or the new one. On failure returns false, leaves the
// old file untouched and, when error is given, describes the failure.
// A path that is a symbolic link (a chain of them) stays one: the file it names is
// replaced, with the temporary file in that file's folder. Temporary files that an
// earlier write of the same file left when it was killed are removed first.
// Only a regular file (or a missing one) is replaced: a character device (/dev/null) or a
// FIFO is written into as it is, without waiting for a reader (a FIFO nobody reads is
// refused), and a block device or a socket is refused.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// A file that only grows: the record of a run that is written while the run goes on.
// While it is open it is held under a lock, so that another process can tell a run in
// progress from one that was cut short (the lock goes with the process, even when it is
// killed).
class AppendFile {
public:
    virtual ~AppendFile() = default;
    // Writes the bytes at the end, through to the system: they survive the process
    // being killed (not a power loss). False when they could not all be written.
    virtual bool append(std::string_view bytes) = 0;
    // Flushes what was written to the disk: it survives a power loss.
    virtual bool sync() = 0;
};

// Creates a new file (never over an existing one: nullptr with *exists set) readable by
// the user only, takes its lock and flushes the folder entry. nullptr on failure, with
// the reason in error.
std::unique_ptr<AppendFile> CreateAppendFile(const std::filesystem::path& path, std::string* error = nullptr,
                                             bool* exists = nullptr);

// Opens a regular file to append to, creating it when missing. The open never waits: a
// FIFO, a device or anything else but a regular file in its place is refused (nullptr,
// with the reason in error). No lock is taken.
std::unique_ptr<AppendFile> OpenAppendFile(const std::filesystem::path& path, std::string* error = nullptr);

// Appends the bytes to an existing file (not created when missing) and flushes them to
// disk. False on failure.
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes);

// True while a process holds the file open through CreateAppendFile.
bool IsHeldByWriter(const std::filesystem::path& path);

}  // namespace tidyrex::platform
