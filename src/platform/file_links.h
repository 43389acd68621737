#pragma once
// Replacing a duplicate copy by a link to the kept copy, and making a linked copy a
// separate file again. The replacement is made under a temporary name in the copy's
// folder and renamed over it, so the copy's path never lacks a file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tidyrex::platform {

enum class LinkKind {
    Hard,     // one inode for both paths: the copy takes the kept file's mode, owner and times
    Reflink,  // shared blocks (copy-on-write); the copy stays its own file with its mode, owner and times
};

enum class LinkResult {
    Linked,          // the copy is now a link of the kept file
    AlreadyLinked,   // the two paths are one file already (hard links of each other)
    Differs,         // the bytes differ (or changed while being linked); nothing changed
    OtherFileSystem, // the two lie on different file systems; nothing changed
    Refused,         // the file system does not share blocks (reflink); nothing changed
    Failed,          // see detail; nothing changed
};

struct LinkOutcome {
    LinkResult result = LinkResult::Failed;
    std::string detail;
    // The copy's size, now no longer stored twice (0 when other hard links keep its content).
    std::uint64_t bytesFreed = 0;
};

// Replaces the regular file `copy` by a link of `kept`. Right before the rename the two
// are compared byte for byte and the copy must still be the file that was opened;
// beforeReplace, when set, runs just before that comparison (a test changes a file there).
LinkOutcome ReplaceByLink(const std::filesystem::path& kept, const std::filesystem::path& copy, LinkKind kind,
                          const std::function<void()>& beforeReplace = {});

// Whether two paths are one file (same device and inode).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Makes `path` a separate file again: its present bytes are copied (blocks not shared)
// into a new file beside it, which gets the mode, owner and modification time given (the
// present ones where not given) and is renamed over the path.
bool MakeSeparateFile(const std::filesystem::path& path, std::optional<std::uint32_t> mode,
                      std::optional<std::uint32_t> owner, std::optional<std::uint32_t> group,
                      std::optional<std::int64_t> modifiedNs, std::string* error = nullptr);

}  // namespace tidyrex::platform
