#pragma once
// A run as root must not leave root-owned files in a user's home: with sudo keeping
// HOME (or XDG_*), the settings, lists, journal and Trash would land there.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/identity.h"

namespace tidyrex {

// The folders below which the program writes its own files: the home folder, the
// settings' root and the data root (lists, journal, Trash).
std::vector<std::filesystem::path> OwnFileRoots(const platform::Environment& env);

struct ForeignPlace {
    std::filesystem::path path;
    platform::FolderOwner owner;
};
using OwnerLookup = std::function<std::optional<platform::FolderOwner>(const std::filesystem::path&)>;

// When running as root, the first of roots that belongs to another user; nullopt when
// the program may write there (not root, or every root is root's or of no known owner).
std::optional<ForeignPlace> ForeignPlaceForRoot(bool administrator, const std::vector<std::filesystem::path>& roots,
                                                const OwnerLookup& ownerOf);

// Why nothing is written there and how to start the program instead; program is the
// command to name ("tidyrex", "tidyrex-cli").
std::string ForeignHomeRefusal(const ForeignPlace& place, const std::string& program);

// Told once to root on root's own home (the language file's text comes first).
inline constexpr const char* kRunningAsRootNotice =
    "The program runs as the administrator (root): it cleans, lists and removes with root's rights, in root's "
    "home folder and root's Trash, not in yours. To clean your own home, close it and start it as yourself, "
    "from the menu or with \"tidyrex\" in a terminal, without sudo.";

}  // namespace tidyrex
