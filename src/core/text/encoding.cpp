/*
 * Turns the bytes of 8-bit text files into UTF-8 and splits and joins their lines. A chunk that is
 * already valid UTF-8 passes through unchanged; any other chunk is mapped byte by byte through
 * Windows-1252, using kCp1252High for 0x80..0x9F and the byte's own value from 0xA0 up, and each
 * code point is re-encoded by appendUtf8. DecodeAnsi applies this to each LF-ended line, so how
 * one line is decoded does not depend on its neighbours.
 */
#include "core/text/encoding.h"

#include <cstdint>

namespace tidyrex {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own value, as Windows does.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Encodes one code point in its shortest UTF-8 form; in this file it only receives table values or
// single byte values, all below 0x10000.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Valid UTF-8 as it is; otherwise every byte as its Windows-1252 character.
void appendDecoded(std::string& out, std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        out += bytes;
        return;
    }
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Example: a lone 0xE9 is not valid UTF-8, so it becomes U+00E9, written as C3 A9; 0x80
        // becomes U+20AC, three bytes.
        if (b < 0x80) out += ch;
        else if (b < 0xA0) appendUtf8(out, kCp1252High[b - 0x80]);
        else appendUtf8(out, b);  // A0..FF are Latin-1
    }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        // Only the second byte has a range that depends on the lead: after E0 it must be A0..BF,
        // so the overlong E0 80 80 fails, and after ED only 80..9F, so encoded surrogates fail.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;       // overlong
            else if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;       // overlong
            else if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            return false;  // continuation byte, overlong lead (C0, C1) or F5..FF
        }
        // A sequence cut short by the end of the input counts as invalid instead of being read
        // past the end.
        if (n - i < len) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::string_view WithoutBom(std::string_view bytes) {
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    return bytes;
}

std::string DecodeAnsiLine(std::string_view line) {
    std::string out;
    appendDecoded(out, line);
    return out;
}

std::string DecodeAnsi(std::string_view bytes) {
    bytes = WithoutBom(bytes);
    // A valid file is copied whole; only otherwise is it cut at each LF, and the LF stays with its
    // line.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Extra room, since each byte from 0x80 up becomes two or three UTF-8 bytes.
    out.reserve(bytes.size() + bytes.size() / 2);
    while (!bytes.empty()) {
        std::size_t lf = bytes.find('\n');
        std::size_t len = lf == std::string_view::npos ? bytes.size() : lf + 1;
        appendDecoded(out, bytes.substr(0, len));
        bytes.remove_prefix(len);
    }
    return out;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::size_t end = lf;
        // The end > start test keeps an empty line from reading the byte before it, and only one
        // CR directly before the LF is dropped. A final LF adds no empty last line: a\n gives one
        // line.
        if (end > start && text[end - 1] == '\r') --end;
        lines.emplace_back(text.substr(start, end - start));
        start = lf + 1;
    }
    return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    std::string out;
    out.reserve(total + 3);
    // A first line that starts with a BOM gets a second one in front, so the BOM that WithoutBom
    // drops is the added one.
    if (!lines.empty() && WithoutBom(lines.front()).size() != lines.front().size()) out += "\xEF\xBB\xBF";
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

}  // namespace tidyrex
