// Windows: an elevated program still runs on its own user's profile (AppData, registry
// hive), so there is no other user's home it could write into by accident.
#include "platform/identity.h"

namespace tidyrex::platform {

bool RunningAsAdministrator() { return false; }

std::optional<FolderOwner> OwnerOfNearest(const std::filesystem::path&) { return std::nullopt; }

}  // namespace tidyrex::platform
