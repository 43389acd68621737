#pragma once
// The switches of the program's command line.

#include <string>
#include <vector>

namespace tidyrex {

enum class StartSwitch {
    None,        // normal start
    Delete,      // remove the Disk cleanup verb and end before any window exists
    AutoScan,    // start the junk scan when the window is shown
    AutoDelete,  // scan, then remove what the settings select, then end
    Uninstall,   // open the Uninstall module when the window is shown
};

// Only the first argument counts, compared exactly (case included); anything else
// is a normal start. args excludes the program name.
StartSwitch ParseStartSwitch(const std::vector<std::string>& args);

}  // namespace tidyrex
