#include <gtest/gtest.h>

#include "core/text/match_pattern.h"

using namespace tidyrex;

namespace {

struct Case {
    const char* text;
    const char* pattern;
    bool match;
};

const Case kCases[] = {
        {"report.tmp", "*.tmp", true},
        {"REPORT.TMP", "*.tmp", true},          // without regard to case
        {"report.tmp.txt", "*.tmp", false},     // a further extension after it
        {"report.tmp", "report.tmp", true},
        {"report.tm", "report.tmp", false},
        {"", "*", true},
        {"", "?", false},
        {"a", "?", true},
        {"ab", "?", false},
        {"/home/a/b/", "/home/*", true},        // "*" crosses separators
        {"/home/a/b/", "/home/?/b/", true},
        {"core.123", "core.[0-9]*", true},
        {"core.x", "core.[0-9]*", false},
        {"core.x", "core.[!0-9]*", true},
        {"core.5", "core.[!0-9]*", false},
        {"fileB", "file[a-c]", true},           // sets fold case too
        {"file-", "file[a-c-]", true},
        {"]", "[]]", true},                     // "]" first in a set is a member
        {"x", "[!]]", true},
        {"[abc", "[abc", true},                 // an unclosed "[" stands for itself
        {"a", "[abc", false},
        {"émile.TXT", "*.txt", true},
        {"ÉMILE", "émile", true},               // Latin-1 letters fold
        {"ДОМ", "дом", true},                   // Cyrillic folds
        {"\xff\xfe.tmp", "*.tmp", true},        // invalid UTF-8 in names is harmless
        {"\xff", "?", true},
        {"a\nb.tmp", "a?b.*", true},            // a newline is one character
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},  // no exponential backtracking
        {"mississippi", "m*iss*pi", true},
        {"abc", "a**c", true},
        {"/home/u/.gnupg/x", "*/.GNUPG/*", true},
        {"/home/u/.gnupgx", "*/.gnupg/*", false},
        {"FILE[1]", "file[[]?]", true},
};

}  // namespace

TEST(MatchPattern, Table) {
    for (const auto& c : kCases) EXPECT_EQ(MatchPattern(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    EXPECT_FALSE(Pattern("[abc").valid());
    EXPECT_TRUE(Pattern("[abc]").valid());
}

TEST(MatchPattern, PiecesMatchLikeTheJoinedText) {
    Pattern p("*/tmp/x*");
    EXPECT_TRUE(p.matches3("/var/tmp/", "x1", "/"));
    EXPECT_TRUE(p.matches("/var/tmp/", "x"));
    EXPECT_FALSE(p.matches3("/var/", "tmp", "x"));
    EXPECT_TRUE(Pattern("*.log").matches("/a/", "b.LOG"));
}

// Short ASCII texts are matched byte-wise, long ones and UTF-8 ones character-wise: a
// long common prefix sends every case of the table down the other way, with the same answer.
TEST(MatchPattern, LongTextsMatchAsShortOnes) {
    const std::string prefix(1500, 'p');
    for (const auto& c : kCases)
        EXPECT_EQ(Pattern(prefix + c.pattern).matches(prefix, c.text), c.match) << c.text << " ~ " << c.pattern;
    EXPECT_TRUE(Pattern("*/x/*", CaseFold::AsciiOnly).matches(prefix + "/X/", "y"));
}

// A literal pattern matches its own text (in any case, as every pattern) and nothing
// a wildcard reading of the text would also match.
TEST(LiteralPattern, MatchesExactlyTheTextItWasMadeOf) {
    struct Case {
        std::string text, other;
    };
    const Case cases[] = {
        {"/h/odd[1].tmp", "/h/odd1.tmp"},
        {"/h/[abc]/", "/h/a/"},
        {"/h/a*b", "/h/axxb"},
        {"/h/a?b", "/h/axb"},
        {"/h/[!x]", "/h/y"},
        {"/h/]x[", "/h/]x"},
        {"/h/[", "/h/x"},
        {"/h/x-[a-c]", "/h/x-b"},
        {"/h/\xff[1]", "/h/\xff" "1"},
    };
    for (const auto& c : cases) {
        const std::string p = LiteralPattern(c.text);
        EXPECT_TRUE(Pattern(p).valid()) << p;
        EXPECT_TRUE(MatchPattern(c.text, p)) << c.text << " ~ " << p;
        EXPECT_FALSE(MatchPattern(c.other, p)) << c.other << " ~ " << p;
        // A folder exclusion is the folder and what lies below it.
        EXPECT_TRUE(MatchPattern(c.text + "/below", p + "*")) << p;
    }
    EXPECT_EQ(LiteralPattern("a[b]*?"), "a[[]b][*][?]");
    EXPECT_EQ(LiteralPattern("plain/path.txt"), "plain/path.txt");
}
