#pragma once
// The quoted comma-separated lines of qsm.ini, dupes.ini, the activity log and
// .dupes files: every field in double quotes, joined by commas, no escaping.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex {

// "a","b","c" — quotes inside a field are written as they are (the format has no escape).
// No fields give an empty line.
std::string JoinQuotedCsv(const std::vector<std::string>& fields);
// Splits a line written by JoinQuotedCsv. A quoted field ends at the first quote that is
// followed by the end of the line or by a comma and the next field's opening quote (blanks
// between them allowed); failing that, at the first quote followed by a comma. So commas,
// blanks and most quotes inside fields survive; only a field holding `","` is ambiguous.
// Unquoted fields, as older or hand-edited files have them, end at a comma or a blank.
// A blank line gives no fields; a comma at the very end gives a last empty field.
// nullopt when a quoted field is never closed.
std::optional<std::vector<std::string>> SplitQuotedCsv(std::string_view line);

// The text with every CR written as the two characters \r and every LF as \n, so that
// a name holding line breaks cannot break a line-based file apart. Nothing else changes.
std::string EscapeLineBreaks(std::string_view text);

}  // namespace tidyrex
