#pragma once
// Output helpers shared by the commands.

#include <string>
#include <string_view>

namespace tidyrex::cli {

// Names may hold any byte but "/" and NUL; a terminal gets control characters as "?".
std::string printable(std::string_view s);

// Invalid UTF-8 in a name becomes U+FFFD rather than failing the whole output.
template <class Json>
std::string dumpJson(const Json& j) {
    return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Prints "error: MESSAGE" on stderr; returns the exit code 1.
int fail(const std::string& message);

}  // namespace tidyrex::cli
