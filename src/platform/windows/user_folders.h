#pragma once
// The user's folders as Windows names them.

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidyrex::platform::win {

// An environment variable (UTF-8), nullopt when not set.
std::optional<std::string> Variable(std::string_view name);
// SHGetKnownFolderPath, empty when the system has no such folder.
std::filesystem::path KnownFolder(const KNOWNFOLDERID& id);
// A "Shell Folders" value of HKEY_CURRENT_USER (or of HKEY_LOCAL_MACHINE for common),
// else the known folder.
std::filesystem::path ShellFolder(bool common, const wchar_t* valueName, const KNOWNFOLDERID& fallback);

}  // namespace tidyrex::platform::win
