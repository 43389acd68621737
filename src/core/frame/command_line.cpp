/*
 * Maps the first command-line argument to a start switch by exact, case-sensitive match; "/Delete"
 * or any other word gives a normal start.
 */
#include "core/frame/command_line.h"

namespace tidyrex {

StartSwitch ParseStartSwitch(const std::vector<std::string>& args) {
    if (args.empty()) return StartSwitch::None;
    const std::string& first = args.front();
    if (first == "/delete") return StartSwitch::Delete;
    if (first == "/autoscan") return StartSwitch::AutoScan;
    if (first == "/autodelete") return StartSwitch::AutoDelete;
    if (first == "/uninstall") return StartSwitch::Uninstall;
    return StartSwitch::None;
}

}  // namespace tidyrex
