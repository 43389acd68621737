#pragma once
// The program's 8-bit text files: read as UTF-8 when they are valid UTF-8, else as
// Windows-1252; always written as UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace tidyrex {

// True when the bytes are valid UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// UTF-8 text of the file's bytes: unchanged when valid UTF-8, otherwise decoded as
// Windows-1252. A leading UTF-8 byte-order mark is dropped.
std::string DecodeAnsi(std::string_view bytes);
// Splits text into lines at CR LF or a lone LF (a lone CR stays in the line).
// A final line without a line end counts; blank lines are kept.
std::vector<std::string> SplitLines(std::string_view text);
// Joins lines, each followed by CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace tidyrex
