#pragma once
// In-memory volumes for tests: whatever the test adds, in the order of their roots.

#include <vector>

#include "platform/volumes.h"

namespace tidyrex::platform {

class MemoryVolumes final : public Volumes {
public:
    MemoryVolumes() = default;
    explicit MemoryVolumes(std::vector<Volume> volumes) : volumes_(std::move(volumes)) {}

    // Adds a volume (a later one with the same root replaces the earlier one).
    void add(Volume volume);
    // Shortcut: a ready volume of the kind at root.
    void add(const std::filesystem::path& root, VolumeKind kind, bool ready = true, bool system = false);
    // Sets the readiness of the volume at root; false when there is none.
    bool setReady(const std::filesystem::path& root, bool ready);
    void clear() { volumes_.clear(); }

    std::vector<Volume> list() const override;

private:
    std::vector<Volume> volumes_;
};

}  // namespace tidyrex::platform
