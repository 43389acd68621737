#pragma once
// The Linux mount table as the volumes seam reads it (exposed for tests).

#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes.h"

namespace tidyrex::platform::linux_mounts {

struct MountEntry {
    std::string mountPoint;  // unescaped
    std::string source;      // unescaped ("/dev/sda1", "server:/export", "tmpfs")
    std::string fileSystem;  // "ext4", "nfs4", "fuse.sshfs" ...
    unsigned major = 0;      // of the mounted file system's device (0 = no block device)
    unsigned minor = 0;
};

// Undoes the octal escapes of the mount table ("\040" for a blank, "\012" for a line
// feed, "\134" for a backslash); anything else is kept as it is.
std::string UnescapeMountField(std::string_view field);

// Parses /proc/self/mountinfo text; lines that do not parse are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// The mount table of this process: /proc/self/mountinfo, else /proc/self/mounts; empty
// when neither can be read.
std::vector<MountEntry> ReadMountTable();
// Parses /proc/self/mounts text (no device numbers: major and minor stay 0).
std::vector<MountEntry> ParseMounts(std::string_view text);

// True for kernel and desktop-internal file systems that are never volumes
// (proc, sysfs, cgroup, devpts, the desktop's fuse helpers ...), and for anything
// mounted under /proc, /sys or /dev.
bool IsPseudoMount(const MountEntry& entry);

// What the block device says about itself (sysfs); both false when there is none.
struct DeviceTraits {
    bool removable = false;  // removable=1, or attached through USB / MMC
    bool optical = false;    // a CD/DVD drive
};

// The kind of a mount that is not pseudo.
VolumeKind ClassifyMount(const MountEntry& entry, const DeviceTraits& device);

// The mounts that become volumes: pseudo mounts left out, and of several mounts on
// one mount point only the last (the one that is visible). Order kept.
std::vector<MountEntry> VisibleMounts(const std::vector<MountEntry>& entries);

}  // namespace tidyrex::platform::linux_mounts
