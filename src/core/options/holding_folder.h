#pragma once
// The holding folder of the "remove to folder" method: which folders may receive the
// removed items. Refused: no folder, a folder that is not there, the home folder itself
// or a folder holding it, the program's data folder or anything in it, a folder inside
// (or holding) one of the user's scan folders (what is moved there would be found and
// moved again), and a folder the user cannot write to.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tidyrex::options {

enum class HoldingRefusal { None, Empty, NotAFolder, HomeFolder, DataFolder, ScanFolder, NotWritable };

struct HoldingCheck {
    HoldingRefusal refusal = HoldingRefusal::None;
    std::filesystem::path conflict;  // the home, data or scan folder it collides with
};

struct HoldingContext {
    std::filesystem::path home;
    std::filesystem::path dataFolder;
    std::vector<std::filesystem::path> scanFolders;  // the user's own scan folders
    // Whether the user may create entries in the folder; null: not tested.
    std::function<bool(const std::filesystem::path&)> writable;
};

HoldingCheck CheckHoldingFolder(const std::filesystem::path& folder, const HoldingContext& context);

// The user's own scan folders: the lines of "userpath.ini" in the data folder.
std::vector<std::filesystem::path> UserScanFolders(const std::filesystem::path& dataFolder);

// The folder as the dialog shows it: with one trailing "/".
std::string WithTrailingSeparator(std::string folder);

}  // namespace tidyrex::options
