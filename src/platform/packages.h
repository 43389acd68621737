#pragma once
// Where this system keeps its package databases and how a removal is started.
// The databases themselves are plain files that the engine reads and parses.

#include <filesystem>
#include <string>
#include <vector>

namespace tidyrex::platform {

struct FlatpakInstallation {
    std::filesystem::path folder;  // holds app/<id>/current
    bool user = false;             // the per-user installation (else system-wide)
};

struct PackageSystem {
    std::filesystem::path dpkgStatus;          // empty: no dpkg on this system
    std::filesystem::path aptExtendedStates;   // apt's Auto-Installed marks; may be missing
    std::vector<FlatpakInstallation> flatpak;  // installations that exist
    bool flatpakAvailable = false;             // the flatpak program is installed
    // Programs put before a removal that needs administrator rights ("pkexec"),
    // empty when the program already runs with them.
    std::vector<std::string> elevation;
};

// The package databases of this system (XDG_DATA_HOME for the per-user flatpak).
PackageSystem SystemPackageSystem();

}  // namespace tidyrex::platform
