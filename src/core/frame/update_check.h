#pragma once
// The check for a newer version: a small INI "version" file fetched from the
// vendor's update folder and compared with this program's version.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace tidyrex {

inline constexpr std::string_view kVersionFileName = "version";

struct VersionInfo {
    int major = 2;  // New_Maj_Name
    int minor = 4;  // New_Min_Name
    int beta = 0;   // New_Beta_Name (read, not used)
};

// The [Version] values of the file; missing or malformed numbers keep their defaults.
VersionInfo ParseVersionFile(std::string_view bytes);

// Newer than 3.33: 3 < major, or 3 == major and 33 < minor.
bool IsNewerVersion(const VersionInfo& v);

// The address used for the requests: "http://" is put in front of an address that
// names no scheme ("https://" addresses are left as they are).
std::string WithHttpPrefix(std::string_view address);

enum class UpdateOutcome {
    Offline,        // no connection found: nothing requested
    NoAnswer,       // the version file's address did not answer 200 or 302
    DownloadFailed, // the body could not be fetched
    WriteFailed,    // the version file could not be written
    NotNewer,
    NewerDeclined,  // newer, the user answered No
    NewerOpened,    // newer, the downloads page was opened
};

struct UpdateCheckResult {
    UpdateOutcome outcome = UpdateOutcome::Offline;
    VersionInfo version;
    std::string error;  // for WriteFailed: what failed
};

struct UpdateCheckRequest {
    std::string updateFolder;   // links.ini Update (ends with "/")
    std::string downloadPage;   // links.ini Download
    std::filesystem::path versionFile;  // "<data folder>/version"
    // Asks "open the downloads page?"; true for Yes. May be called on any thread.
    std::function<bool()> askOpenDownloads;
    std::function<void(const std::string&)> openAddress;
};

// Runs the whole check. The version file exists only during the check: it is
// removed at the end whatever happened. Never throws.
UpdateCheckResult CheckForUpdate(platform::Http& http, const UpdateCheckRequest& request);

}  // namespace tidyrex
