#pragma once
// Whether a session would start anything from a launcher it reads: a file without a
// [Desktop Entry] group or without Exec starts nothing, nor does one that OnlyShowIn or
// NotShowIn keep from the running desktop, nor one whose TryExec program is missing.

#include <optional>
#include <string>
#include <string_view>

#include "core/startup/desktop_entry.h"

namespace tidyrex::startup {

enum class NeverStartsWhy { NoMainGroup, NoExec, OnlyShowIn, NotShowIn, TryExecMissing };

struct NeverStarts {
    NeverStartsWhy why;
    std::string detail;  // the key's value (the desktops, or the TryExec program)
};

// currentDesktop: $XDG_CURRENT_DESKTOP, names separated by ":"; when it is empty the
// desktop keys tell nothing. searchPath: $PATH, for a TryExec without a folder.
std::optional<NeverStarts> WhyNeverStarts(const DesktopEntry& entry, std::string_view currentDesktop,
                                          std::string_view searchPath);

// True when program (absolute, or looked up in searchPath) is an executable file.
bool ProgramInstalled(std::string_view program, std::string_view searchPath);

}  // namespace tidyrex::startup
