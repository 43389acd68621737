/*
 * Checks FixedLocale, a locale with set separators, date and time patterns and byte-based
 * comparison. The default constructor gives a comma for thousands, a point for decimals, a
 * dd/mm/yyyy date and an hh:nn:ss time. The four-argument form takes the thousands separator, the
 * decimal separator, the date pattern and the time pattern, in that order.
 */
#include <gtest/gtest.h>

#include "platform/memory/fixed_locale.h"

namespace tidyrex::platform {
namespace {

TEST(FixedLocale, DefaultsAreEnglish) {
    const FixedLocale en;
    EXPECT_EQ(en.thousandsSeparator(), ",");
    EXPECT_EQ(en.decimalSeparator(), ".");
    // The date fields are year, month, day, hour, minute and second, so this is 9 April 2009 at
    // 07:05:03.
    EXPECT_EQ(en.shortDate({2009, 4, 9, 7, 5, 3}), "09/04/2009");
    EXPECT_EQ(en.longTime({2009, 4, 9, 7, 5, 3}), "07:05:03");
}

TEST(FixedLocale, Patterns) {
    const FixedLocale l(".", ",", "d.m.yy", "h:nn:ss");
    // Single letters d, m and h drop the leading zero, and yy keeps the last two digits of the
    // year. So 9 April 2009 at 7:05:03 gives 9.4.09 and 7:05:03.
    EXPECT_EQ(l.shortDate({2009, 4, 9, 7, 5, 3}), "9.4.09");
    EXPECT_EQ(l.longTime({2009, 4, 9, 7, 5, 3}), "7:05:03");
    const FixedLocale iso(",", ".", "yyyy-mm-dd", "hh.nn.ss");
    EXPECT_EQ(iso.shortDate({2026, 12, 31, 23, 59, 58}), "2026-12-31");
    EXPECT_EQ(iso.longTime({2026, 12, 31, 23, 59, 58}), "23.59.58");
}

TEST(FixedLocale, Comparison) {
    const FixedLocale l;
    // compare works byte by byte, so "B" (0x42) sorts before "a" (0x61), and a prefix sorts before
    // the longer string.
    EXPECT_LT(l.compare("B", "a"), 0);  // byte order: capitals first
    EXPECT_GT(l.compare("b", "a"), 0);
    EXPECT_EQ(l.compare("abc", "abc"), 0);
    EXPECT_LT(l.compare("ab", "abc"), 0);
    EXPECT_EQ(l.compareNoCase("ReadMe.TXT", "readme.txt"), 0);
    EXPECT_LT(l.compareNoCase("ABC", "abd"), 0);
    EXPECT_GT(l.compareNoCase("b", "A"), 0);
    EXPECT_LT(l.compareNoCase("Ab", "abc"), 0);
    EXPECT_NE(l.compareNoCase("\xC3\x84", "\xC3\xA4"), 0);  // only ASCII letters fold
}

}  // namespace
}  // namespace tidyrex::platform
