/*
 * Tells whether the effective user is root, and finds who owns a path or, when it cannot be looked
 * at, its nearest ancestor that can. The owner's name is the numeric user ID unless the password
 * database gives one.
 */
#include "platform/identity.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tidyrex::platform {

bool RunningAsAdministrator() { return geteuid() == 0; }

std::optional<FolderOwner> OwnerOfNearest(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    std::filesystem::path p = path.lexically_normal();
    for (;;) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            FolderOwner owner{static_cast<std::uint32_t>(st.st_uid), std::to_string(st.st_uid)};
            std::vector<char> buffer(16384);
            struct passwd pw {};
            struct passwd* found = nullptr;
            if (getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found)
                owner.name = found->pw_name;
            return owner;
        }
        // Stops once the root, or an emptied relative path, cannot be looked at either.
        if (!p.has_relative_path()) return std::nullopt;
        std::filesystem::path parent = p.parent_path();
        if (parent == p) return std::nullopt;
        p = parent;
    }
}

}  // namespace tidyrex::platform
