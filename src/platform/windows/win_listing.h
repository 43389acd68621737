#pragma once
// Folder listings with FindFirstFileExW: the basic information level (no short
// names) and large fetches, "." and ".." left out.

#include <windows.h>

#include <functional>
#include <string>

namespace tidyrex::platform::win {

// Calls visit with each entry of the folder at longPath until it returns false.
// ERROR_SUCCESS, or the error of opening or reading the folder.
DWORD ListNames(const std::wstring& longPath, const std::function<bool(const WIN32_FIND_DATAW&)>& visit);

}  // namespace tidyrex::platform::win
