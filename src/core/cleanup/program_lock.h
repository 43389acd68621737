#pragma once
// Where to look for the lock file of the program a cache folder belongs to. A browser
// keeps its lock in its profile folder ("~/.config/chromium/SingletonLock",
// "~/.mozilla/firefox/<profile>/.parentlock") while its caches may sit in a folder
// that mirrors the profile's path below "~/.cache".

#include <string>
#include <string_view>
#include <vector>

namespace tidyrex::cleanup {

// The folders (no trailing "/") to test for a held lock file before a cache folder is
// taken: the folder and up to three folders above it, and, when the folder lies below a
// ".cache" folder (or a Flatpak application's "cache"), the same for the mirrored paths
// below its sibling ".config" ("config") and below "." + the next name. folder may end
// with "/". Mirrored paths never go above the folder that holds ".cache".
std::vector<std::string> LockFolderCandidates(std::string_view folder);

}  // namespace tidyrex::cleanup
