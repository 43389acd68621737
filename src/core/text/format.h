#pragma once
// Numbers, sizes, dates and times as the user's locale writes them.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/locale.h"

namespace tidyrex {

// Units of SizeText, looked up in the language file by the caller (Main/Gb ...).
struct SizeUnits {
    std::string gb = "Gb", mb = "Mb", kb = "Kb", bytes = "bytes";
};

// 1023 -> "1,023 bytes", 1024 -> "1.00 Kb", 1572864 -> "1.50 Mb" (separators of the locale):
// groups of three digits, two decimals, halves rounded away from zero.
std::string SizeText(std::uint64_t bytes, const platform::Locale& locale, const SizeUnits& units = {});
// Integer with the locale's thousands separator: 1234567 -> "1,234,567".
std::string GroupedNumber(std::uint64_t value, const platform::Locale& locale);

// Dates as days since 30 December 1899 (fraction = time of day), the stored date kind.
// Before that day the whole part counts back and the fraction is still the time of day
// (-1.25 is 29 December 1899, 06:00). Fields out of range roll over (month 13, 25:00).
double ToDateValue(const platform::LocalDateTime& t);
// The inverse, to the second (milliseconds rounded, then cut as the stored kind does).
// A value that is not finite or lies outside 0001-01-01..9999-12-31 gives 1899-12-30 00:00:00.
platform::LocalDateTime FromDateValue(double days);
// The local date and time of a point in time (UTC when the system has no local time for it).
// Safe to call from several threads.
platform::LocalDateTime ToLocal(std::chrono::system_clock::time_point t);
platform::LocalDateTime NowLocal();
// The calendar date and time of seconds since 1970, no zone applied (UTC), and the days
// since 1970-01-01 of a proleptic Gregorian date (months outside 1..12 roll over).
platform::LocalDateTime CivilOfSeconds(std::int64_t secondsSinceEpoch);
// Whole seconds of a time in nanoseconds since 1970, rounded down (before 1970 too).
constexpr std::int64_t SecondsOfNs(std::int64_t ns) {
    return ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
}
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

// ToLocal of many instants, given in seconds since 1970. Asking the system costs a look
// at the zone file each time, so the zone's offset is taken once per day and used for
// every instant of that day when it is the same at the day's first and last second (a
// zone does not change its offset and change it back within one day; a leap second shows
// as a change). Other days ask the system every time. One cache per thread.
class LocalTimeCache {
public:
    platform::LocalDateTime at(std::int64_t secondsSinceEpoch);

private:
    std::unordered_map<std::int64_t, std::int64_t> offsets_;  // day -> offset, or kVaries
};

}  // namespace tidyrex
