#pragma once
// Volumes seam: the mounted volumes (the program's drives), their kind, sizes and
// readiness, and which one holds the operating system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex::platform {

// What kind of drive a volume is. Only Fixed and Removable are local disks the
// user cleans or analyses; Remote is shown by the cleanup with its sizes.
enum class VolumeKind { Fixed, Removable, Remote, CDROM, RAM, Unknown };

struct Volume {
    std::filesystem::path root;   // mount point ("/", "/media/stick"; "C:\" on Windows)
    std::string device;           // what is mounted ("/dev/sda1", "server:/export", "tmpfs")
    std::string label;            // the file system's label, empty when it has none
    std::string fileSystem;       // "ext4", "nfs4", "vfat" ...
    VolumeKind kind = VolumeKind::Unknown;
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;  // free bytes the user may use
    bool ready = false;           // its sizes could be read (a medium is present)
    bool system = false;          // holds the operating system (on Linux: "/")
};

class Volumes {
public:
    virtual ~Volumes() = default;

    // Every volume, in a stable order (by root path, so "/" first); pseudo file
    // systems (proc, sysfs, cgroup ...) are never listed.
    virtual std::vector<Volume> list() const = 0;
    // The volume that holds path: the listed volume with the longest root that
    // contains it; nullopt when none does (for example a path on a pseudo file system).
    virtual std::optional<Volume> volumeOf(const std::filesystem::path& path) const;
    // The volume of the operating system, or nullopt when it is not listed.
    virtual std::optional<Volume> systemVolume() const;
};

// "Fixed", "Removable", "Remote", "CDROM", "RAM", "Unknown" (for logs and the CLI).
std::string_view VolumeKindName(VolumeKind kind);

// True when root contains path, comparing whole components lexically ("/a" contains
// "/a/b" and "/a", not "/ab").
bool RootContains(const std::filesystem::path& root, const std::filesystem::path& path);

// The volume among volumes with the longest root that lexically contains path.
std::optional<Volume> LongestContainingVolume(const std::vector<Volume>& volumes,
                                              const std::filesystem::path& path);

}  // namespace tidyrex::platform
