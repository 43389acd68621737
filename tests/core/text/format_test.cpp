/*
 * Checks the text formatting helpers. SizeText picks bytes, Kb, Mb or Gb in steps of 1024 and uses
 * a FixedLocale's separators. GroupedNumber groups an integer by thousands. ToDateValue and
 * FromDateValue convert between calendar fields and a day count from 30 December 1899, with the
 * time of day as the fraction. ToLocal and NowLocal turn clock time into local calendar fields
 * under the TZ setting. Date cases run both ways, every second of one day must round-trip, and
 * values out of range fall back to the epoch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/text/format.h"
#include "platform/memory/fixed_locale.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

using platform::FixedLocale;
using platform::LocalDateTime;

TEST(SizeText, EnglishSeparators) {
    const FixedLocale en;
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Below 1024 the count stays in bytes with separators. From 1024 it is divided and shown with
    // two decimals: 1152/1024 is exactly 1.125, which rounds up to 1.13, and 2043/1024 is 1.9951,
    // which becomes 2.00 in the same unit.
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {999, "999 bytes"},
        {1023, "1,023 bytes"},
        {1024, "1.00 Kb"},
        {1029, "1.00 Kb"},            // 1.0048...
        {1034, "1.01 Kb"},            // 1.0097...
        {1152, "1.13 Kb"},            // exactly 1.125: halves go up
        {1156, "1.13 Kb"},            // 1.1289...
        {2043, "2.00 Kb"},            // 1.9951... carries into the units
        {1048575, "1,024.00 Kb"},     // just below the next unit
        {1048576, "1.00 Mb"},
        {1572864, "1.50 Mb"},
        {1073741823, "1,024.00 Mb"},
        {1073741824, "1.00 Gb"},
        {1099511627776, "1,024.00 Gb"},
        {std::uint64_t{1} << 63, "8,589,934,592.00 Gb"},
        {std::numeric_limits<std::uint64_t>::max(), "17,179,869,184.00 Gb"},
    };
    // Gb is the largest unit, so 2^64 - 1 bytes shows as 17,179,869,184.00 Gb rather than moving
    // on to a larger unit.
    for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes, en), c.text) << c.bytes;
}

TEST(SizeText, LocaleWithPointForThousandsAndCommaForDecimals) {
    // The arguments are the thousands separator and then the decimal separator, so here a point
    // groups and a comma marks the decimals.
    const FixedLocale de(".", ",");
    EXPECT_EQ(SizeText(1023, de), "1.023 bytes");
    EXPECT_EQ(SizeText(1024, de), "1,00 Kb");
    EXPECT_EQ(SizeText(1572864, de), "1,50 Mb");
    EXPECT_EQ(SizeText(1073741823, de), "1.024,00 Mb");
    EXPECT_EQ(SizeText(std::numeric_limits<std::uint64_t>::max(), de), "17.179.869.184,00 Gb");
}

TEST(SizeText, MultiByteSeparatorAndOwnUnits) {
    // The separator may be several bytes long. The unit names are given in the order Gb, Mb, Kb,
    // bytes.
    const FixedLocale fr("\xE2\x80\xAF", ",");  // narrow no-break space
    const SizeUnits units{"Go", "Mo", "Ko", "octets"};
    EXPECT_EQ(SizeText(1023, fr, units), "1\xE2\x80\xAF" "023 octets");
    EXPECT_EQ(SizeText(1048575, fr, units), "1\xE2\x80\xAF" "024,00 Ko");
    // 3221225472 is exactly 3 * 1024^3, so it shows in the largest unit with zero decimals.
    EXPECT_EQ(SizeText(3221225472, fr, units), "3,00 Go");
}

TEST(GroupedNumber, Groups) {
    const FixedLocale en;
    const FixedLocale de(".", ",");
    EXPECT_EQ(GroupedNumber(0, en), "0");
    EXPECT_EQ(GroupedNumber(999, en), "999");
    EXPECT_EQ(GroupedNumber(1000, en), "1,000");
    EXPECT_EQ(GroupedNumber(1234567, en), "1,234,567");
    EXPECT_EQ(GroupedNumber(1234567, de), "1.234.567");
    // GroupedNumber has no unit, so the top 64-bit value shows all 20 digits.
    EXPECT_EQ(GroupedNumber(std::numeric_limits<std::uint64_t>::max(), en), "18,446,744,073,709,551,615");
}

// LocalDateTime equality compares all six fields, so the round trip below can fail on a single
// second.
bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

// Fixed-width fields make these strings sort in time order when compared as text. NowIsNow relies
// on that.
std::string show(const LocalDateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// Day 0 is 30 December 1899 at midnight, and the fraction is the time of day: 0.25 is 06:00, and 2
// January 1900 + 59 days passes no 29 February to reach 61.
TEST(DateValue, BothWays) {
    struct Case {
        LocalDateTime t;
        double value;
    };
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1899, 12, 30, 6, 0, 0}, 0.25},
        {{1899, 12, 31, 0, 0, 0}, 1.0},
        {{1900, 1, 1, 0, 0, 0}, 2.0},
        {{1900, 3, 1, 0, 0, 0}, 61.0},      // 1900 is no leap year
        {{1970, 1, 1, 0, 0, 0}, 25569.0},
        {{2000, 1, 1, 12, 0, 0}, 36526.5},
        {{2000, 2, 29, 18, 0, 0}, 36585.75},
        {{2009, 4, 9, 0, 0, 0}, 39912.0},
        {{9999, 12, 31, 0, 0, 0}, 2958465.0},
        {{1899, 12, 29, 6, 0, 0}, -1.25},   // before the epoch the time still counts forward
        {{1, 1, 1, 0, 0, 0}, -693593.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ToDateValue(c.t), c.value) << show(c.t);
        EXPECT_EQ(show(FromDateValue(c.value)), show(c.t)) << c.value;
    }
}

// Each of the 86400 seconds of one day goes to a double and back, so no second may come back one
// off from floating point error.
TEST(DateValue, EverySecondOfADayRoundTrips) {
    for (int s = 0; s < 86400; ++s) {
        const LocalDateTime t{2026, 12, 16, s / 3600, s / 60 % 60, s % 60};
        const LocalDateTime back = FromDateValue(ToDateValue(t));
        ASSERT_TRUE(back == t) << show(t) << " came back as " << show(back);
    }
}

TEST(DateValue, RoundingAndRollover) {
    // Less than half a millisecond before midnight is the next day.
    EXPECT_EQ(show(FromDateValue(1.0 - 1e-9)), "1899-12-31 00:00:00");
    // Milliseconds are cut, not rounded, to the second.
    EXPECT_EQ(show(FromDateValue(2.0 + 59.9 / 86400)), "1900-01-01 00:00:59");
    // -0.25 is the same moment as 0.25.
    EXPECT_EQ(show(FromDateValue(-0.25)), "1899-12-30 06:00:00");
    // -1.999999999 is day -1 with a time just under a whole day, which rounds to the next
    // midnight, that is day 0.
    EXPECT_EQ(show(FromDateValue(-1.999999999)), "1899-12-30 00:00:00");
    // Fields out of range roll over.
    EXPECT_DOUBLE_EQ(ToDateValue({2008, 13, 1, 0, 0, 0}), ToDateValue({2009, 1, 1, 0, 0, 0}));
    // Hour 24 of 8 April 2009 is midnight of 9 April, day 39912.
    EXPECT_DOUBLE_EQ(ToDateValue({2009, 4, 8, 24, 0, 0}), 39912.0);
    // 29 February 2009 does not exist and counts as 1 March.
    EXPECT_DOUBLE_EQ(ToDateValue({2009, 2, 29, 0, 0, 0}), ToDateValue({2009, 3, 1, 0, 0, 0}));
}

// NaN, infinities and days at or past 2958466 or at or below -693594 all give 1899-12-30 00:00:00,
// one past each end of the years 1 to 9999.
TEST(DateValue, OutOfRangeGivesTheEpoch) {
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     1e12, -1e12, 2958466.0, -693594.0})
        EXPECT_EQ(show(FromDateValue(v)), "1899-12-30 00:00:00") << v;
}

// Each block sets TZ through a ScopedEnv. UTC0 is a zone with no offset, and EST5 is five hours
// behind UTC, so the Unix epoch reads as 19:00 on the day before.
TEST(LocalTime, FollowsTheTimeZone) {
    using namespace std::chrono;
    {
        test::ScopedEnv tz("TZ", "UTC0");
        EXPECT_EQ(show(ToLocal(system_clock::time_point{})), "1970-01-01 00:00:00");
        // 2209161600 seconds is 25569 days, the distance from 1899-12-30 to 1970-01-01. So 39912
        // days minus that is 9 April 2009 at midnight UTC, and 3661 seconds adds 01:01:01.
        EXPECT_EQ(show(ToLocal(system_clock::time_point{} + seconds(39912LL * 86400 - 2209161600LL + 3661))),
                  "2009-04-09 01:01:01");
        // Before 1970, a fraction of a second still belongs to the second that began it.
        EXPECT_EQ(show(ToLocal(system_clock::time_point{} - milliseconds(500))), "1969-12-31 23:59:59");
    }
    {
        test::ScopedEnv tz("TZ", "EST5");
        EXPECT_EQ(show(ToLocal(system_clock::time_point{})), "1969-12-31 19:00:00");
    }
}

TEST(LocalTime, NowIsNow) {
    const auto before = std::chrono::system_clock::now();
    const LocalDateTime now = NowLocal();
    const auto after = std::chrono::system_clock::now();
    // NowLocal is only checked to lie between two clock reads, at the precision of one second.
    const std::string b = show(ToLocal(before)), n = show(now), a = show(ToLocal(after));
    EXPECT_LE(b, n);
    EXPECT_LE(n, a);
}

}  // namespace
}  // namespace tidyrex
