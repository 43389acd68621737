#pragma once
// Shortcut files (.lnk) through the shell's link object (IShellLinkW, IPersistFile).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidyrex::platform::win {

struct ShellLink {
    std::string target;         // the program or document (UTF-8)
    std::string arguments;
    std::string workingFolder;
    std::string description;
    bool operator==(const ShellLink&) const = default;
};

// Loads the shortcut; nullopt when the file is missing or is no shortcut.
std::optional<ShellLink> ReadShellLink(const std::filesystem::path& file);
// Writes a shortcut file (replacing one of that name); false with a reason.
bool WriteShellLink(const std::filesystem::path& file, const ShellLink& link, std::string* error = nullptr);
// The target of a shortcut as the startup list shows it (at most 259 characters), or "".
std::string ShortcutTargetOf(const std::filesystem::path& file);
// A shortcut that starts a command line: the program (quoted or up to the first blank)
// and the rest as its arguments; the working folder is the program's folder.
bool WriteCommandShortcut(const std::filesystem::path& file, std::string_view command, std::string* error);

}  // namespace tidyrex::platform::win
