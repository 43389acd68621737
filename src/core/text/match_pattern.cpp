/*
 * Case-folding wildcard matcher. The constructor decodes the pattern's UTF-8 into tokens, folding
 * characters and storing sets as folded lo/hi pairs in ranges_, then picks a shape. matches3
 * settles the shapes "*", exact, suffix and prefix by direct comparison, and otherwise runs greedy
 * over the up to three pieces: byte-wise when they are short ASCII, else decoding each character.
 * decode and appendUtf8 map each invalid byte to one code in U+DC80..U+DCFF and back, so FoldCase
 * passes such bytes through unchanged.
 */
#include "core/text/match_pattern.h"

#include <algorithm>
#include <cstring>

namespace tidyrex {

namespace {

// Texts up to this length are copied once to be matched byte-wise when they are ASCII.
constexpr std::size_t kAsciiCopyMax = 1024;

// Lower-cases by a fixed offset: Latin-1 0xC0..0xDE except 0xD7, Greek 0x391..0x3A9 except 0x3A2,
// and Cyrillic 0x410..0x42F each get +32; 0x400..0x40F get +80. Every other code is returned as
// is, including the codes that decode gives invalid bytes.
std::uint32_t fold(std::uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;                 // Latin-1
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;              // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                             // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// A text made of up to three pieces, read one character at a time.
struct Pieces {
    std::string_view p[3];
    std::size_t total;

    // Indexes the concatenation. For pieces "ab", "" and "cd", index 2 skips the empty middle
    // piece and gives 'c'. There is no bounds check, so callers keep i below total.
    char at(std::size_t i) const {
        if (i < p[0].size()) return p[0][i];
        i -= p[0].size();
        if (i < p[1].size()) return p[1][i];
        return p[2][i - p[1].size()];
    }
};

// Decodes the character at i; invalid bytes become U+DC80..U+DCFF, one byte each.
std::uint32_t decode(const Pieces& t, std::size_t i, std::size_t& len) {
    unsigned char b0 = static_cast<unsigned char>(t.at(i));
    len = 1;
    if (b0 < 0x80) return b0;
    // need is the number of continuation bytes: F0..F4 three, E0..EF two, C2..DF one. C0, C1 and
    // the bytes 80..BF get -1.
    int need = b0 >= 0xF0 && b0 < 0xF5 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : -1;
    // A sequence that would run past the end of the text is invalid. Only its lead byte is
    // consumed, so the bytes after it are decoded on their own.
    if (need < 0 || i + static_cast<std::size_t>(need) >= t.total) return 0xDC00 + b0;
    std::uint32_t c = b0 & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= need; ++k) {
        unsigned char b = static_cast<unsigned char>(t.at(i + static_cast<std::size_t>(k)));
        if ((b & 0xC0) != 0x80) return 0xDC00 + b0;
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 gives 0 and fails the 0x800 test), values past U+10FFFF and
    // encoded surrogates. Rejecting surrogates keeps U+DC80..U+DCFF for invalid bytes alone.
    if ((need == 2 && c < 0x800) || (need == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0xDC00 + b0;
    len = static_cast<std::size_t>(need) + 1;
    return c;
}

std::uint32_t decodeView(std::string_view s, std::size_t i, std::size_t& len) {
    Pieces t{{s, {}, {}}, s.size()};
    return decode(t, i, len);
}

// Only A-Z are folded on the text side, so lit must already be lower case. Callers make sure that
// from + lit.size() does not exceed total.
bool asciiEqualNoCase(const Pieces& t, std::size_t from, std::string_view lit) {
    for (std::size_t k = 0; k < lit.size(); ++k) {
        char c = t.at(from + k);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lit[k]) return false;
    }
    return true;
}

void appendUtf8(std::string& out, std::uint32_t c) {
    // Writes an invalid-byte code back as the one byte it was decoded from.
    if (c >= 0xDC80 && c <= 0xDCFF) {
        out += static_cast<char>(c - 0xDC00);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Each fold keeps a character's UTF-8 length (Latin-1, Greek and Cyrillic stay two bytes), so out
// ends up the size of text.
std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len;
        appendUtf8(out, fold(decodeView(text, i, len)));
        i += len;
    }
    return out;
}

std::uint32_t Pattern::foldChar(std::uint32_t c) const {
    // With AsciiOnly, non-ASCII characters compare exactly as decoded, so "É" and "é" differ.
    if (asciiOnly_) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return fold(c);
}

Pattern::Pattern(std::string_view pattern, CaseFold caseFold)
    : source_(pattern), asciiOnly_(caseFold == CaseFold::AsciiOnly) {
    for (std::size_t i = 0; i < pattern.size();) {
        std::size_t len;
        std::uint32_t c = decodeView(pattern, i, len);
        if (c == '*') {
            // Runs of stars collapse into one token, so "a**b" gives the same tokens as "a*b".
            if (tokens_.empty() || tokens_.back().op != Op::Star) tokens_.push_back({Op::Star, false, 0, 0});
            i += len;
            continue;
        }
        if (c == '?') {
            tokens_.push_back({Op::Any, false, 0, 0});
            i += len;
            continue;
        }
        if (c == '[') {
            std::size_t close = pattern.find(']', i + 1);
            // "[]" or "[!]" at the start of a set take the "]" as a member.
            std::size_t first = i + 1 + (i + 1 < pattern.size() && pattern[i + 1] == '!' ? 1 : 0);
            // For "[]a]", the first "]" is at first, so the next one closes the set, which then
            // holds "]" and "a". The same holds after "!" in "[!]a]".
            if (close == first) close = pattern.find(']', close + 1);
            if (close == std::string_view::npos) {
                valid_ = false;  // an unclosed set: the "[" stands for itself
                tokens_.push_back({Op::Char, false, '[', 0});
                i += len;
                continue;
            }
            // value is the index of the set's first lo/hi pair in ranges_. negate records that a
            // leading "!" was skipped.
            Token t{Op::Set, first != i + 1, static_cast<std::uint32_t>(ranges_.size() / 2), 0};
            for (std::size_t j = first; j < close;) {
                std::size_t l1;
                std::uint32_t lo = foldChar(decodeView(pattern, j, l1));
                std::uint32_t hi = lo;
                j += l1;
                // A "-" makes a range only when a character follows it before the "]", so "[a-]"
                // holds 'a' and '-'. "[z-a]" is swapped to a..z.
                if (j + 1 < close && pattern[j] == '-') {
                    std::size_t l2;
                    hi = foldChar(decodeView(pattern, j + 1, l2));
                    j += 1 + l2;
                    if (hi < lo) std::swap(lo, hi);
                }
                ranges_.push_back(lo);
                ranges_.push_back(hi);
                ++t.count;
            }
            tokens_.push_back(t);
            i = close + 1;
            continue;
        }
        tokens_.push_back({Op::Char, false, foldChar(c), 0});
        i += len;
    }

    // Common shapes get a direct comparison: "*", "abc", "*.ext", "abc*" (ASCII literals).
    auto literalAscii = [&](std::size_t from, std::size_t to) {
        std::string lit;
        for (std::size_t k = from; k < to; ++k) {
            if (tokens_[k].op != Op::Char || tokens_[k].value >= 0x80) return false;
            lit += static_cast<char>(tokens_[k].value);
        }
        literal_ = lit;
        return true;
    };
    const std::size_t n = tokens_.size();
    // "**" collapses to "*" and so becomes Everything. An empty pattern is Exact with an empty
    // literal and matches only the empty text. "*.TXT" becomes Suffix with ".txt". A "?", a set or
    // a non-ASCII character leaves the pattern Generic.
    if (n == 1 && tokens_[0].op == Op::Star) shape_ = Shape::Everything;
    else if (literalAscii(0, n)) shape_ = Shape::Exact;
    else if (n >= 1 && tokens_[0].op == Op::Star && literalAscii(1, n)) shape_ = Shape::Suffix;
    else if (n >= 1 && tokens_[n - 1].op == Op::Star && literalAscii(0, n - 1)) shape_ = Shape::Prefix;
    else literal_.clear();
}

bool Pattern::matches3(std::string_view a, std::string_view b, std::string_view c) const {
    const Pieces t{{a, b, c}, a.size() + b.size() + c.size()};
    switch (shape_) {
        case Shape::Everything: return true;
        // Byte comparison is exact here: each byte of a non-ASCII character is 0x80 or above and
        // never equals a byte of the ASCII literal.
        case Shape::Exact: return t.total == literal_.size() && asciiEqualNoCase(t, 0, literal_);
        case Shape::Suffix: return t.total >= literal_.size() && asciiEqualNoCase(t, t.total - literal_.size(), literal_);
        case Shape::Prefix: return t.total >= literal_.size() && asciiEqualNoCase(t, 0, literal_);
        case Shape::Generic: break;
    }
    // Most names and paths are plain ASCII: then a byte is a character and the match
    // runs on one contiguous copy without decoding.
    if (t.total <= kAsciiCopyMax) {
        char buf[kAsciiCopyMax];
        unsigned char high = 0;
        std::size_t at = 0;
        for (std::string_view piece : t.p) {
            for (char ch : piece) high |= static_cast<unsigned char>(ch);
            if (!piece.empty()) std::memcpy(buf + at, piece.data(), piece.size());
            at += piece.size();
        }
        // high is the OR of all bytes and stays below 0x80 only when every byte is ASCII.
        // Otherwise the copy goes unused and the decoding path runs.
        if (high < 0x80)
            return greedy(t.total, [&buf](std::size_t i, std::size_t& len) -> std::uint32_t {
                len = 1;
                return static_cast<unsigned char>(buf[i]);
            });
    }
    return greedy(t.total, [&t](std::size_t i, std::size_t& len) { return decode(t, i, len); });
}

// Greedy match with one remembered star: linear in most cases, never exponential.
// decodeAt(i, len) gives the character at i of the text and its length in bytes.
template <class Decode>
bool Pattern::greedy(std::size_t total, Decode decodeAt) const {
    std::size_t ti = 0, pi = 0;
    // starP is the token index of the last star (SIZE_MAX while there is none); starT is where
    // that star's run of text currently ends.
    std::size_t starP = SIZE_MAX, starT = 0;
    const std::size_t np = tokens_.size();
    while (ti < total) {
        if (pi < np) {
            const Token& tok = tokens_[pi];
            if (tok.op == Op::Star) {
                starP = pi++;
                starT = ti;
                continue;
            }
            std::size_t len;
            std::uint32_t ch = decodeAt(ti, len);
            bool ok = false;
            switch (tok.op) {
                case Op::Any: ok = true; break;
                case Op::Char: ok = foldChar(ch) == tok.value; break;
                case Op::Set: {
                    std::uint32_t f = foldChar(ch);
                    bool in = false;
                    for (std::uint32_t r = 0; r < tok.count && !in; ++r) {
                        std::uint32_t lo = ranges_[2 * (tok.value + r)], hi = ranges_[2 * (tok.value + r) + 1];
                        in = f >= lo && f <= hi;
                    }
                    ok = in != tok.negate;
                    break;
                }
                case Op::Star: break;
            }
            if (ok) {
                ti += len;
                ++pi;
                continue;
            }
        }
        // Reached on a mismatch, or when tokens run out before the text. For "a*b" on "abab", the
        // pattern ends with "ab" left over. The star then takes "b", then "ba", and 'b' matches
        // the last character.
        if (starP == SIZE_MAX) return false;
        // Let the last star take one more character and retry after it.
        std::size_t len;
        decodeAt(starT, len);
        starT += len;
        ti = starT;
        pi = starP + 1;
    }
    while (pi < np && tokens_[pi].op == Op::Star) ++pi;
    return pi == np;
}

bool MatchPattern(std::string_view text, std::string_view pattern) { return Pattern(pattern).matches(text); }

// "!" and "]" need no set, because they are special only inside one. "[[]" works because the
// search for "]" starts after the "[" member.
std::string LiteralPattern(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[') {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tidyrex
