#include <gtest/gtest.h>

#include "core/text/match_pattern.h"

using namespace tidyrex;

TEST(MatchPattern, Table) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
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
    };
    for (const auto& c : cases) EXPECT_EQ(MatchPattern(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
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
