#pragma once
// The Recycle Bin: one shell file operation for a whole batch of items.

#include <filesystem>
#include <vector>

#include "platform/trash.h"

namespace tidyrex::platform::win {

// Recycles the items in one SHFileOperationW call and reads back each one's outcome:
// Trashed only for an item that is no longer in its place; a missing item is NotFound
// and not sent; a path the shell cannot take (MAX_PATH and longer) is left in place.
std::vector<TrashResult> Recycle(const std::vector<std::filesystem::path>& items);

}  // namespace tidyrex::platform::win
