#pragma once
// The program's 8-bit text files: each line is read as UTF-8 when it is valid UTF-8,
// else as Windows-1252, so one line in the old code page never changes the others;
// written as UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace tidyrex {

// True when the bytes are valid UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// UTF-8 text of one line: unchanged when valid UTF-8, otherwise decoded as Windows-1252.
std::string DecodeAnsiLine(std::string_view line);
// UTF-8 text of the file's bytes, line by line as DecodeAnsiLine (a line ends at LF).
// A leading UTF-8 byte-order mark is dropped.
std::string DecodeAnsi(std::string_view bytes);
// The bytes without a leading UTF-8 byte-order mark.
std::string_view WithoutBom(std::string_view bytes);
// True when the text holds a CR or an LF: written as a line it would become two.
bool HasLineBreak(std::string_view text);
// Splits text into lines at CR LF or a lone LF (a lone CR stays in the line).
// A final line without a line end counts; blank lines are kept.
std::vector<std::string> SplitLines(std::string_view text);
// Joins lines, each followed by CR LF. A first line that itself starts with a byte-order
// mark gets one more in front, since a reader drops one (WithoutBom) and the line must
// come back whole.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace tidyrex
