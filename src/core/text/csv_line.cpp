/*
 * Writes fields as double-quoted, comma-joined text with no escaping and reads such lines back,
 * where the quote that closes a field is judged by what follows it; it also writes CR and LF as
 * visible escapes. closingQuote serves SplitQuotedCsv, and both use skipBlanks for the blanks
 * around commas.
 */
#include "core/text/csv_line.h"

namespace tidyrex {

namespace {

// Spaces and control characters count as blanks, but NUL does not, so a NUL stays part of a field.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

std::size_t skipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// Position of the quote closing the field that opens at `open`, or npos.
std::size_t closingQuote(std::string_view s, std::size_t open) {
    std::size_t fallback = std::string_view::npos;
    // Example: in "a"b","c" the quote after a is followed by b and skipped; the one after b is
    // followed by a comma and an opening quote, so the field is a"b.
    for (std::size_t q = s.find('"', open + 1); q != std::string_view::npos; q = s.find('"', q + 1)) {
        const std::size_t k = skipBlanks(s, q + 1);
        if (k == s.size()) return q;
        if (s[k] != ',') continue;
        const std::size_t m = skipBlanks(s, k + 1);
        if (m == s.size() || s[m] == '"') return q;
        // A quote followed by a comma and an unquoted field is only remembered, since a later
        // quote may still meet the stricter rule.
        if (fallback == std::string_view::npos) fallback = q;
    }
    return fallback;
}

}  // namespace

std::string JoinQuotedCsv(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += '"';
        out += fields[i];
        out += '"';
    }
    return out;
}

std::optional<std::vector<std::string>> SplitQuotedCsv(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = skipBlanks(line, 0);
    while (i < line.size()) {
        if (line[i] == '"') {
            const std::size_t close = closingQuote(line, i);
            if (close == std::string_view::npos) return std::nullopt;
            fields.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && line[end] != ',' && !isBlank(line[end])) ++end;
            fields.emplace_back(line.substr(i, end - i));
            i = end;
        }
        i = skipBlanks(line, i);
        if (i < line.size() && line[i] == ',') {
            i = skipBlanks(line, i + 1);
            // Only a comma with nothing but blanks after it adds the trailing empty field; without
            // this the loop would end without one.
            if (i == line.size()) fields.emplace_back();
        }
    }
    return fields;
}

std::string EscapeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

}  // namespace tidyrex
