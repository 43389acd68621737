#pragma once
// The desktop's trash (on Linux the freedesktop.org Trash specification): items moved
// there can be restored from the file manager. A file that cannot be trashed is left
// where it is; this seam never deletes instead.

#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace tidyrex::platform {

enum class TrashOutcome {
    Trashed,           // moved into the trash, its info file written
    NoTrashAvailable,  // no usable trash on the item's file system (left in place)
    PermissionDenied,  // the item may not be moved (left in place)
    NotFound,          // the item does not exist
    Failed,            // any other failure (left in place)
};

struct TrashResult {
    TrashOutcome outcome = TrashOutcome::Failed;
    std::string detail;                   // why, for the report
    std::filesystem::path trashFolder;    // the $trash folder used
    std::filesystem::path trashedAs;      // $trash/files/<name>
    std::filesystem::path infoFile;       // $trash/info/<name>.trashinfo
};

// Moves the file, link or folder (never followed) to the trash of its file system:
// the home trash ($XDG_DATA_HOME/Trash, dataHome given by the caller) on the home's
// file system; otherwise $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder
// and not a link, else $topdir/.Trash-$uid.
TrashResult MoveToTrash(const std::filesystem::path& item, const std::filesystem::path& dataHome);
// The same for a placed entry: moved relative to its open folder (any path length).
TrashResult MoveToTrash(const PlacedEntry& item, const std::filesystem::path& dataHome);

// The trash folders an item at `item` (existing or not) may have been moved to: the
// home trash when it lies on the home's file system, else its volume's trash folders
// ($topdir/.Trash/$uid and $topdir/.Trash-$uid) that exist. Nothing is created.
std::vector<std::filesystem::path> TrashFoldersOf(const std::filesystem::path& item,
                                                  const std::filesystem::path& dataHome);

// Pieces of the above, for tests and for the documentation of the rules.

// Bytes percent-encoded as the Path= key needs them ("/" and unreserved characters stay).
std::string TrashPercentEncode(std::string_view bytes);
// The reverse; nullopt-free: a malformed escape stays as it is.
std::string TrashPercentDecode(std::string_view text);
// The contents of a .trashinfo file.
struct TrashInfo {
    std::string path;          // Path= decoded: absolute, or relative to the volume's top folder
    std::string deletionDate;  // DeletionDate= as written ("YYYY-MM-DDThh:mm:ss", local time); "" when missing
};
// The text of a .trashinfo file for the item's path (as bytes) and deletion date.
std::string TrashInfoText(std::string_view path, std::string_view deletionDate);
// Reads a .trashinfo file: the first Path and DeletionDate keys of its [Trash Info] group
// (other groups, comments and malformed lines are passed over). nullopt when there is no
// such group or Path is missing, empty or decodes to bytes holding a NUL.
std::optional<TrashInfo> ParseTrashInfo(std::string_view bytes);
// The folder that holds the trash for items of a volume whose mount point is topdir,
// creating it as the rules allow; empty when none can be used. uid is the user's id.
std::filesystem::path VolumeTrashFolder(const std::filesystem::path& topdir, std::uint32_t uid,
                                        std::string* detail = nullptr);

}  // namespace tidyrex::platform
