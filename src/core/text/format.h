#pragma once
// Numbers, sizes, dates and times as the user's locale writes them.

#include <chrono>
#include <cstdint>
#include <string>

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

}  // namespace tidyrex
