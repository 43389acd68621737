#pragma once
// The wildcard language of the cleanup rules and the duplicate finder: "*" any run
// of characters (the path separator included), "?" one character, "[...]" one character of a set with ranges
// ("a-z") and a leading "!" for the complement; every other character matches itself.
// A pattern matches the whole text, without regard to case: ASCII, Latin-1, Greek and
// Cyrillic letters are folded; other scripts compare exactly. Text is UTF-8; a byte
// that is not part of valid UTF-8 is one character that only matches itself, "?", "*"
// or a complemented set.
//
// A "[" without its "]" makes the pattern invalid; it is then matched with that "["
// as an ordinary character (so "[abc" matches the text "[abc"), and valid() says so.
//
// Patterns are prepared once and then tested many times; a test never allocates.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex {

// Which letters a pattern folds: those listed above, or A-Z only (the duplicate
// finder's rule, the same as its name comparison).
enum class CaseFold : std::uint8_t { Letters, AsciiOnly };

class Pattern {
public:
    Pattern() = default;
    explicit Pattern(std::string_view pattern, CaseFold fold = CaseFold::Letters);

    // Whole-text match of the concatenation of up to three pieces (a path and a name
    // are tested without being joined first).
    bool matches(std::string_view text) const { return matches3(text, {}, {}); }
    bool matches(std::string_view a, std::string_view b) const { return matches3(a, b, {}); }
    bool matches3(std::string_view a, std::string_view b, std::string_view c) const;

    bool valid() const { return valid_; }
    const std::string& text() const { return source_; }

private:
    enum class Op : std::uint8_t { Char, Any, Star, Set };
    struct Token {
        Op op;
        bool negate;
        std::uint32_t value;  // Char: folded code point; Set: first range index
        std::uint32_t count;  // Set: number of ranges
    };
    enum class Shape : std::uint8_t { Generic, Everything, Exact, Suffix, Prefix };

    std::string source_;
    std::vector<Token> tokens_;
    std::vector<std::uint32_t> ranges_;  // pairs lo, hi (folded)
    std::string literal_;                // Exact/Suffix/Prefix: lower-cased ASCII text
    Shape shape_ = Shape::Generic;
    bool valid_ = true;
    bool asciiOnly_ = false;  // CaseFold::AsciiOnly

    std::uint32_t foldChar(std::uint32_t c) const;
    template <class Decode>
    bool greedy(std::size_t total, Decode decodeAt) const;
};

// Convenience for one-off tests (prepares the pattern each time).
bool MatchPattern(std::string_view text, std::string_view pattern);

// A pattern that matches exactly this text (as the matcher compares, without regard
// to case): "*", "?" and "[" each go into a one-character set ("[*]", "[?]", "[[]");
// "]" outside a set already stands for itself.
std::string LiteralPattern(std::string_view text);

// Lower-cases the letters the matcher folds (for the skip lists and comparisons).
std::string FoldCase(std::string_view text);

}  // namespace tidyrex
