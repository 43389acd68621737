#pragma once
// Where this system keeps its package databases and how a removal is started.
// The databases themselves are plain files that the engine reads and parses.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace tidyrex::platform {

struct FlatpakInstallation {
    std::filesystem::path folder;  // holds app/<id>/current
    bool user = false;             // the per-user installation (else system-wide)
};

// Where snapd keeps its snaps. Both folders are world-readable, unlike snapd's own
// state file.
struct SnapInstallation {
    std::filesystem::path snapsFolder;  // <name>_<revision>.snap of every installed snap
    std::filesystem::path mountFolder;  // <name>/current/meta/snap.yaml ("/snap"; Fedora: /var/lib/snapd/snap)
};

struct PackageSystem {
    std::filesystem::path dpkgStatus;          // empty: no dpkg on this system
    std::filesystem::path aptExtendedStates;   // apt's Auto-Installed marks; may be missing
    // apt's marks of "Architecture: all" packages are kept under this architecture;
    // empty: taken from the status database.
    std::string nativeArchitecture;
    std::vector<FlatpakInstallation> flatpak;  // installations that exist
    std::optional<SnapInstallation> snap;      // where snapd is present
    bool flatpakAvailable = false;             // the flatpak program is installed
    // Programs put before a removal that needs administrator rights ("pkexec"),
    // empty when the program already runs with them.
    std::vector<std::string> elevation;
    // The package tools, as absolute paths (an elevation helper does not search PATH
    // the way a shell would); empty when the tool is not installed.
    std::filesystem::path aptGetProgram;
    std::filesystem::path dpkgProgram;
    std::filesystem::path flatpakProgram;
    std::filesystem::path snapProgram;
};

// The package databases of this system (XDG_DATA_HOME for the per-user flatpak).
PackageSystem SystemPackageSystem();
// The system-wide databases found below root ("/" for this system): dpkg and apt,
// the system flatpak installation and snapd. No programs, users or rights.
PackageSystem PackageSystemUnder(const std::filesystem::path& root);

// One run of a package tool: its standard output and error arrive, merged and as
// they come, through output; standard input is empty, so the tool never waits for
// an answer. plainLocale runs it with LC_ALL=C for output that is parsed.
struct ToolRun {
    std::vector<std::string> argv;
    bool plainLocale = false;
    std::function<void(std::string_view chunk)> output;
};

// Starts the tool from its argument vector (never through a shell) and waits for its
// end without a time-out.
ProcessOutcome RunTool(const ToolRun& run);

}  // namespace tidyrex::platform
