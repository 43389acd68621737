#pragma once
// Where this system keeps its package databases and how a removal is started.
// The databases themselves are plain files that the engine reads and parses.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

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
    // The package tools, as absolute paths (an elevation helper does not search PATH
    // the way a shell would); empty when the tool is not installed.
    std::filesystem::path aptGetProgram;
    std::filesystem::path dpkgProgram;
    std::filesystem::path flatpakProgram;
};

// The package databases of this system (XDG_DATA_HOME for the per-user flatpak).
PackageSystem SystemPackageSystem();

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
