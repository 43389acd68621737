/*
 * Answers the Locale questions from fixed settings. The separators are the strings given to the
 * constructor. shortDate and longTime hand expand the stored pattern and a token table, and the
 * comparisons work on bytes. expand walks the pattern, replaces the first token of the table that
 * matches at each position with that field's number padded by number, and copies any other
 * character.
 */
#include "platform/memory/fixed_locale.h"

#include <utility>

namespace tidyrex::platform {

namespace {

// field points at the LocalDateTime member to print; modulo keeps only the last digits, so yy with
// 100 turns 2005 into 5, printed as "05".
struct Token {
    std::string_view name;
    int width;  // 0 = as many digits as needed
    int LocalDateTime::*field;
    int modulo;  // 0 = whole value
};

// Pads the absolute value, then puts the sign in front: -5 at width 2 gives "-05".
std::string number(int value, int width) {
    std::string s = std::to_string(value < 0 ? -value : value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return value < 0 ? "-" + s : s;
}

// Longer tokens first so that "yyyy" wins over "yy" and "dd" over "d".
std::string expand(std::string_view pattern, const LocalDateTime& t, std::initializer_list<Token> tokens) {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        bool matched = false;
        for (const Token& tok : tokens) {
            if (pattern.substr(i, tok.name.size()) == tok.name) {
                int v = t.*tok.field;
                if (tok.modulo) v %= tok.modulo;
                out += number(v, tok.width);
                i += tok.name.size();
                matched = true;
                break;
            }
        }
        if (!matched) out += pattern[i++];
    }
    return out;
}

// string_view::compare may return any magnitude; this maps it to -1, 0 or 1.
int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

FixedLocale::FixedLocale(std::string thousands, std::string decimal, std::string shortDatePattern,
                         std::string longTimePattern)
    : thousands_(std::move(thousands)),
      decimal_(std::move(decimal)),
      datePattern_(std::move(shortDatePattern)),
      timePattern_(std::move(longTimePattern)) {}

std::string FixedLocale::shortDate(const LocalDateTime& t) const {
    // With "dd/mm/yyyy" and 3 July 2024 this gives "03/07/2024"; "d/m/yy" gives "3/7/24".
    return expand(datePattern_, t,
                  {{"yyyy", 4, &LocalDateTime::year, 0},
                   {"yy", 2, &LocalDateTime::year, 100},
                   {"mm", 2, &LocalDateTime::month, 0},
                   {"m", 0, &LocalDateTime::month, 0},
                   {"dd", 2, &LocalDateTime::day, 0},
                   {"d", 0, &LocalDateTime::day, 0}});
}

std::string FixedLocale::longTime(const LocalDateTime& t) const {
    return expand(timePattern_, t,
                  {{"hh", 2, &LocalDateTime::hour, 0},
                   {"h", 0, &LocalDateTime::hour, 0},
                   {"nn", 2, &LocalDateTime::minute, 0},
                   {"n", 0, &LocalDateTime::minute, 0},
                   {"ss", 2, &LocalDateTime::second, 0},
                   {"s", 0, &LocalDateTime::second, 0}});
}

int FixedLocale::compare(std::string_view a, std::string_view b) const { return sign(a.compare(b)); }

// Bytes compare as unsigned, so non-ASCII bytes sort after ASCII; when one text is a prefix of the
// other, the shorter sorts first: "ab" against "ABC" gives -1.
int FixedLocale::compareNoCase(std::string_view a, std::string_view b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace tidyrex::platform
