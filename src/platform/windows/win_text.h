#pragma once
// Text and paths between the engine (UTF-8) and Win32 (UTF-16).
//
// The engine builds paths from UTF-8 text, and mingw-w64's std::filesystem widens
// 8-bit text byte by byte (as Latin-1) while path::string() encodes UTF-8. A path
// that reaches a seam may so hold UTF-8 bytes as single characters; WinPath puts
// them together again. Paths the seams hand back are real UTF-16.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tidyrex::platform::win {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring Wide(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view wide);

// The path as Win32 takes it: UTF-8 byte runs widened one by one are decoded,
// "/" becomes "\", and "." and ".." steps are resolved.
std::wstring WinPath(const std::filesystem::path& path);
// The same with the "\\?\" prefix for absolute drive and UNC paths, so that the
// wide calls take paths longer than MAX_PATH.
std::wstring LongPath(const std::filesystem::path& path);
// folder\name, without doubling the separator of a drive root ("C:\").
std::wstring JoinPath(const std::wstring& folder, std::wstring_view name);
// Drops a "\\?\" or "\\?\UNC\" prefix.
std::wstring WithoutLongPrefix(std::wstring_view path);

// A path from Win32's UTF-16 (without a long-path prefix).
std::filesystem::path FromWide(std::wstring_view path);

// The text of a Win32 error code ("The system cannot find the file specified.").
std::string ErrorText(DWORD code);

// 100-nanosecond ticks since 1601 to nanoseconds since 1970.
std::int64_t FileTimeToUnixNs(const FILETIME& t);

}  // namespace tidyrex::platform::win
