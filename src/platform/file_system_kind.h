#pragma once
// Which kind of file system holds a folder: the walks of the program must not enter
// the kernel's pseudo file systems (process tables, device and cgroup controls), whose
// entries look like files but are no data of the user.

#include <filesystem>

namespace tidyrex::platform {

// True when the folder lies on a pseudo file system (on Linux: proc, sysfs, devpts,
// cgroup, cgroup2, debugfs, tracefs, securityfs, pstore, bpf, configfs, fusectl,
// mqueue, hugetlbfs, autofs, efivarfs, binfmt_misc). False for ordinary file systems
// and when the folder cannot be looked at. It asks the system each time: callers test
// only where the device changes between a folder and its parent.
bool IsPseudoFileSystem(const std::filesystem::path& folder);

}  // namespace tidyrex::platform
