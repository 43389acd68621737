#include <gtest/gtest.h>

#include <set>

#include "core/text/encoding.h"

namespace tidyrex {
namespace {

TEST(Utf8, ValidityTable) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xC3\xA9", true},                 // é
        {"\xE2\x82\xAC", true},                // €
        {"\xF0\x9F\x98\x80", true},            // U+1F600
        {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
        {"\xC0\x80", false},                   // overlong NUL
        {"\xC1\xBF", false},                   // overlong
        {"\xE0\x80\x80", false},               // overlong
        {"\xE0\x9F\xBF", false},               // overlong
        {"\xF0\x8F\xBF\xBF", false},           // overlong
        {"\xED\xA0\x80", false},               // surrogate
        {"\xED\x9F\xBF", true},                // just below the surrogates
        {"\xF4\x90\x80\x80", false},           // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},                       // lone continuation
        {"caf\xE9", false},                    // Windows-1252 é
        {"\xC3", false},                       // cut short
        {"\xE2\x82", false},
        {"\xE2\x28\xA1", false},               // bad continuation
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(DecodeAnsi, ValidUtf8StaysAsItIs) {
    EXPECT_EQ(DecodeAnsi("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(DecodeAnsi(""), "");
}

TEST(DecodeAnsi, ByteOrderMarkIsDropped) {
    EXPECT_EQ(DecodeAnsi("\xEF\xBB\xBF" "abc"), "abc");
    // A mark in front of text that is not UTF-8 is dropped as well, not decoded as "ï»¿".
    EXPECT_EQ(DecodeAnsi("\xEF\xBB\xBF" "caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(DecodeAnsi("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");  // only a leading one
}

TEST(DecodeAnsi, Windows1252Table) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x80, "\xE2\x82\xAC"},  // €
        {0x81, "\xC2\x81"},      // undefined: itself
        {0x82, "\xE2\x80\x9A"},  // ‚
        {0x83, "\xC6\x92"},      // ƒ
        {0x85, "\xE2\x80\xA6"},  // …
        {0x8A, "\xC5\xA0"},      // Š
        {0x8C, "\xC5\x92"},      // Œ
        {0x8D, "\xC2\x8D"},      // undefined
        {0x8E, "\xC5\xBD"},      // Ž
        {0x8F, "\xC2\x8F"},      // undefined
        {0x90, "\xC2\x90"},      // undefined
        {0x91, "\xE2\x80\x98"},  // ‘
        {0x92, "\xE2\x80\x99"},  // ’
        {0x93, "\xE2\x80\x9C"},  // “
        {0x96, "\xE2\x80\x93"},  // –
        {0x97, "\xE2\x80\x94"},  // —
        {0x98, "\xCB\x9C"},      // ˜
        {0x99, "\xE2\x84\xA2"},  // ™
        {0x9C, "\xC5\x93"},      // œ
        {0x9D, "\xC2\x9D"},      // undefined
        {0x9E, "\xC5\xBE"},      // ž
        {0x9F, "\xC5\xB8"},      // Ÿ
        {0xA0, "\xC2\xA0"},      // no-break space
        {0xE9, "\xC3\xA9"},      // é
        {0xFF, "\xC3\xBF"},      // ÿ
    };
    for (const auto& c : cases) {
        const std::string in{'x', static_cast<char>(c.byte), 'y'};
        EXPECT_EQ(DecodeAnsi(in), std::string("x") + c.utf8 + "y") << std::hex << int(c.byte);
    }
}

TEST(DecodeAnsi, EveryByteDecodesToValidDistinctText) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string decoded = DecodeAnsi(all);
    EXPECT_TRUE(IsValidUtf8(decoded));
    // Each byte on its own decodes to a different character, so nothing is lost.
    std::set<std::string> seen;
    for (int b = 0x80; b < 256; ++b) seen.insert(DecodeAnsi(std::string(1, static_cast<char>(b))));
    EXPECT_EQ(seen.size(), 128u);
}

TEST(DecodeAnsi, EachLineIsDecodedOnItsOwn) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        // Within one line a bad byte makes the whole line Windows-1252.
        {"\xC3\xA9 \xE9", "\xC3\x83\xC2\xA9 \xC3\xA9"},
        // A Windows-1252 line leaves the UTF-8 lines around it as they are.
        {"*/M\xC3\xBCll/*\r\n*/B\xFC" "cher/*\r\n*/\xC3\x9C" "ber/*",
         "*/M\xC3\xBCll/*\r\n*/B\xC3\xBC" "cher/*\r\n*/\xC3\x9C" "ber/*"},
        {"caf\xE9\nna\xC3\xAFve\n", "caf\xC3\xA9\nna\xC3\xAFve\n"},
        {"\xEF\xBB\xBF" "a\xC3\xA9\r\nb\x80\r\n", "a\xC3\xA9\r\nb\xE2\x82\xAC\r\n"},
        // A lone CR does not end a line.
        {"\xC3\xA9\r\xE9\n", "\xC3\x83\xC2\xA9\r\xC3\xA9\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeAnsi(c.bytes), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(DecodeAnsiLine("M\xC3\xBCll"), "M\xC3\xBCll");
    EXPECT_EQ(DecodeAnsiLine("M\xFCll"), "M\xC3\xBCll");
}

TEST(SplitLines, LineEnds) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\nc", {"a\rb", "c"}},   // a lone CR stays in the line
        {"a\r", {"a\r"}},
        {"a\r\r\nb", {"a\r", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(SplitLines, JoinAndSplitRoundTrip) {
    const std::vector<std::string> lines{"first", "", "  spaced  ", "last"};
    const std::string text = JoinLinesCrLf(lines);
    EXPECT_EQ(text, "first\r\n\r\n  spaced  \r\nlast\r\n");
    EXPECT_EQ(SplitLines(text), lines);
    EXPECT_EQ(JoinLinesCrLf({}), "");
    // A first line that starts with a byte-order mark keeps it through a reader that drops one.
    for (const std::vector<std::string>& bom : {std::vector<std::string>{"\xEF\xBB\xBFm", "x"},
                                                std::vector<std::string>{"\xEF\xBB\xBF\xEF\xBB\xBF"},
                                                std::vector<std::string>{"m", "\xEF\xBB\xBFx"}})
        EXPECT_EQ(SplitLines(WithoutBom(JoinLinesCrLf(bom))), bom);
}

}  // namespace
}  // namespace tidyrex
