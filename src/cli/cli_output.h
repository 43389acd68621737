#pragma once
// Output helpers shared by the commands.

#include <string>
#include <string_view>
#include <vector>

#include "core/text/encoding.h"

namespace tidyrex::cli {

// Exit codes of every command; kExitCodesHelp says the same for --help and the README.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;      // the command failed, or found a fault in its input
inline constexpr int kExitNotFound = 2;   // the named entry, list or setting does not exist (and see kExitCodesHelp)
inline constexpr int kExitPartial = 3;    // done in part: see kExitCodesHelp
inline constexpr int kExitStopped = 130;  // stopped by Ctrl-C
extern const char* const kExitCodesHelp;

// Outside text (names, list lines, messages quoting them) for a terminal: control
// characters (C0, DEL, C1, and the bidirectional controls such as U+202E) and bytes that
// are not UTF-8 are written as "\xNN" (line breaks and tabs as "\n", "\r", "\t"), so
// nothing in a name can drive the terminal or make the name display as another.
std::string printable(std::string_view s);

// The exact bytes of s in ASCII: printable ASCII but "\" as it is, "\" as "\\", every
// other byte as "\xNN" (two lower-case hex digits). Undone by `printf '%b'` or
// Python's codecs.escape_decode.
std::string escapedBytes(std::string_view s);

// Sets j[key] to s. JSON text must be UTF-8, so the dump writes a U+FFFD for each byte
// that is not; then j[key + "_bytes"] also gets escapedBytes(s), the name as it is on disk.
template <class Json>
void putPath(Json& j, const std::string& key, std::string_view s) {
    j[key] = std::string(s);
    if (!IsValidUtf8(s)) j[key + "_bytes"] = escapedBytes(s);
}

// Sets j[key] to the array of paths; when one of them is not UTF-8, j[key + "_bytes"] is
// an array of the same length with escapedBytes of those and null for the others.
template <class Json, class Paths>
void putPaths(Json& j, const std::string& key, const Paths& paths) {
    Json list = Json::array(), bytes = Json::array();
    bool any = false;
    for (const auto& p : paths) {
        std::string_view s(p);
        list.push_back(std::string(s));
        if (IsValidUtf8(s)) {
            bytes.push_back(nullptr);
        } else {
            bytes.push_back(escapedBytes(s));
            any = true;
        }
    }
    j[key] = std::move(list);
    if (any) j[key + "_bytes"] = std::move(bytes);
}

// Invalid UTF-8 in a name becomes U+FFFD rather than failing the whole output.
template <class Json>
std::string dumpJson(const Json& j, int indent = 2) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Prints "error: MESSAGE" on stderr (through printable); returns kExitError.
int fail(const std::string& message);

}  // namespace tidyrex::cli
