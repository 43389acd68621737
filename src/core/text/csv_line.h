#pragma once
// The quoted comma-separated lines of qsm.ini, dupes.ini, the activity log and
// .dupes files: every field in double quotes, joined by commas, no escaping.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex {

// "a","b","c" — quotes inside a field are written as they are (the format has no escape).
std::string JoinQuotedCsv(const std::vector<std::string>& fields);
// Splits a line written by JoinQuotedCsv. A field ends at a quote followed by a comma
// or by the end of the line, so commas and blanks inside fields survive.
// nullopt when the line is not of that form.
std::optional<std::vector<std::string>> SplitQuotedCsv(std::string_view line);

}  // namespace tidyrex
