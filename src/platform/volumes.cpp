/*
 * Finds the mounted volume that holds a path by comparing path components lexically against each
 * volume's root and keeping the longest matching root; it also names volume kinds and picks the
 * system volume from list().
 */
#include "platform/volumes.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

std::string_view VolumeKindName(VolumeKind kind) {
    switch (kind) {
    case VolumeKind::Fixed: return "Fixed";
    case VolumeKind::Removable: return "Removable";
    case VolumeKind::Remote: return "Remote";
    case VolumeKind::CDROM: return "CDROM";
    case VolumeKind::RAM: return "RAM";
    case VolumeKind::Unknown: break;
    }
    return "Unknown";
}

// Purely lexical, with no links resolved: each component of the root must equal the path's next
// one, so "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab".
bool RootContains(const fs::path& root, const fs::path& path) {
    fs::path r = root.lexically_normal();
    fs::path p = path.lexically_normal();
    if (r.has_root_directory() != p.has_root_directory() || r.root_name() != p.root_name()) return false;
    const fs::path rootRel = r.relative_path(), rel = p.relative_path();
    auto ri = rootRel.begin(), re = rootRel.end();
    auto pi = rel.begin(), pe = rel.end();
    for (; ri != re; ++ri) {
        if (ri->empty()) continue;  // a trailing separator
        if (pi == pe || *pi != *ri) return false;
        ++pi;
    }
    return true;
}

std::optional<Volume> LongestContainingVolume(const std::vector<Volume>& volumes, const fs::path& path) {
    const Volume* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& v : volumes) {
        if (!RootContains(v.root, path)) continue;
        // "/" and "/home" both hold "/home/u"; "/home" is longer and wins. On equal lengths the
        // first listed volume stays.
        std::size_t length = v.root.lexically_normal().native().size();
        if (!best || length > bestLength) {
            best = &v;
            bestLength = length;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<Volume> Volumes::volumeOf(const fs::path& path) const {
    return LongestContainingVolume(list(), path);
}

std::optional<Volume> Volumes::systemVolume() const {
    // The first volume flagged as system, in list order.
    for (auto& v : list())
        if (v.system) return v;
    return std::nullopt;
}

}  // namespace tidyrex::platform
