/*
 * Lists the folders in which to look for a cache owner's lock file. The path is split into its
 * non-empty names, and addWithAncestors adds a candidate with up to three of its ancestors,
 * skipping duplicates. LockFolderCandidates uses it for the folder itself and, below the last
 * ".cache" or Flatpak "cache", for a ".config" mirror and a dotted-name mirror.
 */
#include "core/cleanup/program_lock.h"

#include <algorithm>

namespace tidyrex::cleanup {

namespace {

constexpr std::size_t kLevelsUp = 3;

// "/home/u//x/" splits into home, u and x, because empty components are dropped.
std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > i) parts.emplace_back(path.substr(i, slash - i));
        i = slash + 1;
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t k = 0; k < count; ++k) out += "/" + parts[k];
    return out.empty() ? "/" : out;
}

// parts and up to kLevelsUp of its ancestors, but none shorter than floor components.
void addWithAncestors(const std::vector<std::string>& parts, std::size_t floor, std::vector<std::string>& out) {
    // The test up < parts.size() keeps "/" itself out, and floor stops a mirror before it climbs
    // above its own new folder.
    for (std::size_t up = 0; up <= kLevelsUp && up < parts.size(); ++up) {
        std::size_t count = parts.size() - up;
        if (count < floor) break;
        std::string p = join(parts, count);
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
    }
}

}  // namespace

std::vector<std::string> LockFolderCandidates(std::string_view folder) {
    std::vector<std::string> out;
    const std::vector<std::string> parts = split(folder);
    if (parts.empty()) return out;
    addWithAncestors(parts, 1, out);

    // The last ".cache" on the path, or "cache" of "~/.var/app/<id>/cache".
    std::size_t k = parts.size();
    bool flatpak = false;
    // The search runs from the end, so the innermost match wins.
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (parts[i] == ".cache") {
            k = i;
            break;
        }
        if (parts[i] == "cache" && i >= 3 && parts[i - 2] == "app" && parts[i - 3] == ".var") {
            k = i;
            flatpak = true;
            break;
        }
    }
    if (k + 1 >= parts.size()) return out;  // not below such a folder, or that folder itself
    std::vector<std::string> config(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(k));
    config.push_back(flatpak ? "config" : ".config");
    config.insert(config.end(), parts.begin() + static_cast<std::ptrdiff_t>(k + 1), parts.end());
    // Example: "/home/u/.cache/chromium/Default" with k = 2 gives
    // "/home/u/.config/chromium/Default" and "/home/u/.config/chromium"; floor 4 stops before
    // "/home/u/.config".
    addWithAncestors(config, k + 2, out);

    std::vector<std::string> dotted(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(k));
    dotted.push_back("." + parts[k + 1]);
    dotted.insert(dotted.end(), parts.begin() + static_cast<std::ptrdiff_t>(k + 2), parts.end());
    // Example: "/home/u/.cache/mozilla/firefox" gives "/home/u/.mozilla/firefox" and
    // "/home/u/.mozilla"; floor k + 1 keeps the dotted folder itself.
    addWithAncestors(dotted, k + 1, out);
    return out;
}

}  // namespace tidyrex::cleanup
