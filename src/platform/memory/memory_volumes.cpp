/*
 * Keeps the test's volumes in a vector with at most one entry per root, since add drops any
 * earlier entry with the same root before appending; list returns a sorted copy.
 */
#include "platform/memory/memory_volumes.h"

#include <algorithm>

namespace tidyrex::platform {

void MemoryVolumes::add(Volume volume) {
    std::erase_if(volumes_, [&](const Volume& v) { return v.root == volume.root; });
    volumes_.push_back(std::move(volume));
}

void MemoryVolumes::add(const std::filesystem::path& root, VolumeKind kind, bool ready, bool system) {
    Volume v;
    v.root = root;
    v.device = "memory";
    v.fileSystem = "memory";
    v.kind = kind;
    v.ready = ready;
    v.system = system;
    if (ready) {
        // Ready volumes get fixed sizes: 1 GiB total, 512 MiB free.
        v.totalBytes = 1ull << 30;
        v.freeBytes = 1ull << 29;
    }
    add(std::move(v));
}

bool MemoryVolumes::setReady(const std::filesystem::path& root, bool ready) {
    for (auto& v : volumes_) {
        if (v.root != root) continue;
        v.ready = ready;
        return true;
    }
    return false;
}

std::vector<Volume> MemoryVolumes::list() const {
    std::vector<Volume> out = volumes_;
    // Byte-wise order of the native path text, e.g. "/media" before "/mnt".
    std::stable_sort(out.begin(), out.end(),
                     [](const Volume& a, const Volume& b) { return a.root.native() < b.root.native(); });
    return out;
}

}  // namespace tidyrex::platform
