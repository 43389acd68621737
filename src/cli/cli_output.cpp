/*
 * Turns outside text and raw bytes into terminal-safe or reversible ASCII forms, and reports
 * errors. printable steps through the string one UTF-8 sequence at a time, using sequenceLength to
 * tell single bytes, valid sequences and invalid bytes apart, and writes controls and invalid
 * bytes through appendHex. escapedBytes never decodes UTF-8: it treats every byte on its own. fail
 * sends its message through printable, so an error that quotes a file name cannot drive the
 * terminal either.
 */
#include "cli/cli_output.h"

#include <iostream>

namespace tidyrex::cli {

const char* const kExitCodesHelp =
    "Exit codes:\n"
    "  0    done\n"
    "  1    error: the command failed or its input is faulty (nothing or not all was done; the message says why)\n"
    "  2    the named entry, list or setting does not exist; or uninstall run without --yes (nothing removed)\n"
    "  3    done in part: a scan target was missing, a find was not removed, a path could not be saved,\n"
    "       a copy was not linked, an undone item was skipped, failed or cannot be restored\n"
    "  130  stopped by Ctrl-C\n"
    "  100-127  the command line could not be read (unknown option, missing or bad value)\n";

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, unsigned char b) {
    // Writes one byte as four ASCII characters: the high nibble (b >> 4) and the low nibble (b &
    // 15) index kHex, so 0x1B becomes "\x1b".
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when there is none.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) return 1;
    // The length comes from the lead byte alone, and IsValidUtf8 then judges the whole candidate
    // sequence; for example, lead 0xE2 asks for 3 bytes.
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A sequence cut short by the end of s also gives 0, so only its lead byte is escaped and the
    // bytes after it are tried again.
    if (i + n > s.size() || !IsValidUtf8(s.substr(i, n))) return 0;
    return n;
}

}  // namespace

std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = sequenceLength(s, i);
        // A single byte that is neither a C0 control nor DEL is printable ASCII and is copied
        // unchanged.
        if (n == 1 && b >= 0x20 && b != 0x7f) {
            out += s[i++];
        } else if (n == 1) {
            if (b == '\n') out += "\\n";
            else if (b == '\r') out += "\\r";
            else if (b == '\t') out += "\\t";
            else appendHex(out, b);
            ++i;
        } else if (n == 0) {
            // Only the offending byte is consumed, so valid text that follows a bad byte still
            // prints normally.
            appendHex(out, b);
            ++i;
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            // U+0080..U+009F: the C1 controls, which some terminals obey too.
            appendHex(out, b);
            appendHex(out, static_cast<unsigned char>(s[i + 1]));
            i += 2;
        } else {
            // Every other valid multi-byte sequence is copied whole, so non-ASCII names stay
            // readable.
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string escapedBytes(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // The backslash is doubled so that a name already holding the text "\x41" cannot be read
        // back as the byte 0x41.
        if (b == '\\') out += "\\\\";
        else if (b >= 0x20 && b < 0x7f) out += c;
        else appendHex(out, b);
    }
    return out;
}

int fail(const std::string& message) {
    std::cerr << "error: " << printable(message) << "\n";
    return kExitError;
}

}  // namespace tidyrex::cli
