#pragma once
// Who the program runs as, and who owns the folders it writes to.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tidyrex::platform {

struct FolderOwner {
    std::uint32_t uid = 0;
    std::string name;  // the login name, or the number when the user has none
};

// The effective user is the administrator (root).
bool RunningAsAdministrator();

// The owner of path, or of its nearest existing parent folder (a folder the program
// is about to create belongs where its parent does); nullopt when none can be read.
std::optional<FolderOwner> OwnerOfNearest(const std::filesystem::path& path);

}  // namespace tidyrex::platform
