/*
 * Decides whether a folder sits on a kernel pseudo file system by comparing the statfs type of its
 * mount with a fixed list of magic numbers. A folder that statfs cannot query counts as not
 * pseudo.
 */
#include "platform/file_system_kind.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tidyrex::platform {

namespace {

// Not every kernel header names these three.
constexpr std::uint32_t kConfigFsMagic = 0x62656570;
constexpr std::uint32_t kFuseCtlMagic = 0x65735543;
constexpr std::uint32_t kMqueueMagic = 0x19800202;

// Searched linearly by IsPseudoFileSystem. The array size must match the initializer count, so
// adding a magic number means raising 17 as well, or the list will not compile.
constexpr std::array<std::uint32_t, 17> kPseudo = {
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,       DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,      TRACEFS_MAGIC,     SECURITYFS_MAGIC,   PSTOREFS_MAGIC,     BPF_FS_MAGIC,
    kConfigFsMagic,     kFuseCtlMagic,     kMqueueMagic,       HUGETLBFS_MAGIC,    AUTOFS_SUPER_MAGIC,
    EFIVARFS_MAGIC,     BINFMTFS_MAGIC,
};

}  // namespace

bool IsPseudoFileSystem(const std::filesystem::path& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    // f_type is signed on some architectures; the magic numbers are 32-bit.
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    return std::find(kPseudo.begin(), kPseudo.end(), type) != kPseudo.end();
}

}  // namespace tidyrex::platform
