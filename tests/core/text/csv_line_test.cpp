/*
 * Tests the quoted-CSV writer and reader and the line-break escaper. JoinQuotedCsv wraps each
 * field in double quotes and joins the fields with commas, without escaping anything.
 * SplitQuotedCsv turns such a line back into fields, or gives no value when a quote is left open.
 * EscapeLineBreaks rewrites CR and LF as backslash sequences. The round-trip cases carry commas,
 * blanks, quotes and UTF-8, and one case shows where the format cannot round-trip.
 */
#include <gtest/gtest.h>

#include "core/text/csv_line.h"

namespace tidyrex {
namespace {

using Fields = std::vector<std::string>;

TEST(QuotedCsv, JoinQuotesEveryField) {
    EXPECT_EQ(JoinQuotedCsv({"-1", "a.tmp", "/home/u/", "Temporary file"}),
              R"("-1","a.tmp","/home/u/","Temporary file")");
    EXPECT_EQ(JoinQuotedCsv({""}), R"("")");
    // No fields give an empty line, while one empty field gives a pair of quotes. The reader reads
    // an empty line as no fields, so the two stay apart.
    EXPECT_EQ(JoinQuotedCsv({}), "");
    EXPECT_EQ(JoinQuotedCsv({R"(say "hi")"}), R"("say "hi"")");  // no escaping
}

// Each field list is joined and split again, and it must come back unchanged, including fields
// that hold a lone quote or a quote before a comma.
TEST(QuotedCsv, RoundTrip) {
    const Fields cases[] = {
        {"-1", "a.tmp", "/home/u/", "Temporary file"},
        {"a, b", " leading", "trailing ", "  "},
        {"", "", ""},
        {"one"},
        {"/home/u/My Documents/", "0"},
        {"x,", ",y", ",", ",,"},
        {R"(say "hi")", R"(a",b)", R"(")", R"(""")"},
        {"tab\there", "semi;colon", "back\\slash"},
        {"caf\xC3\xA9", "\xE2\x82\xAC 5"},
    };
    for (const auto& fields : cases) {
        const std::string line = JoinQuotedCsv(fields);
        const auto back = SplitQuotedCsv(line);
        // ASSERT ends the test before an empty optional is dereferenced below.
        ASSERT_TRUE(back.has_value()) << line;
        EXPECT_EQ(*back, fields) << line;
    }
}

// The reader also takes lines the writer never makes: unquoted fields, blanks around fields, a
// trailing comma and a stray CR at the end.
TEST(QuotedCsv, ReadsOtherShapes) {
    struct Case {
        std::string line;
        Fields fields;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {R"("C:\Data\",-1)", {"C:\\Data\\", "-1"}},          // unquoted flag
        {R"(  "a" , "b"  )", {"a", "b"}},                   // blanks around fields
        {R"("a","b",)", {"a", "b", ""}},                    // comma at the end
        {"a b,c", {"a", "b", "c"}},                         // blanks separate unquoted fields
        {R"("only one field")", {"only one field"}},
        {"\"a\",\"b\"\r", {"a", "b"}},                      // a CR left by a lone-LF split
        {R"(,"a")", {"", "a"}},
    };
    for (const auto& c : cases) {
        const auto got = SplitQuotedCsv(c.line);
        ASSERT_TRUE(got.has_value()) << c.line;
        EXPECT_EQ(*got, c.fields) << c.line;
    }
}

// An opening quote without a closing one makes the whole line unreadable, rather than giving back
// the fields read so far.
TEST(QuotedCsv, UnclosedQuoteIsRejected) {
    EXPECT_FALSE(SplitQuotedCsv(R"("never closed)").has_value());
    EXPECT_FALSE(SplitQuotedCsv(R"("a","b)").has_value());
}

TEST(QuotedCsv, FieldHoldingQuoteCommaQuoteIsAmbiguous) {
    // The format has no escape; the reader splits at the first "," it meets.
    const auto got = SplitQuotedCsv(JoinQuotedCsv({R"(a","b)"}));
    ASSERT_TRUE(got.has_value());
    // The single field a","b is written as "a","b", which the reader takes for two fields, a and
    // b.
    EXPECT_EQ(*got, (Fields{"a", "b"}));
}

// Only CR and LF turn into two-character escapes. Backslashes and quotes already in the text are
// left as they are, as the Windows path case shows.
TEST(EscapeLineBreaks, OnlyCrAndLfChange) {
    EXPECT_EQ(EscapeLineBreaks("a\nb\r\nc"), "a\\nb\\r\\nc");
    EXPECT_EQ(EscapeLineBreaks("C:\\new\\x \"q\""), "C:\\new\\x \"q\"");
    EXPECT_EQ(EscapeLineBreaks(""), "");
}

}  // namespace
}  // namespace tidyrex
