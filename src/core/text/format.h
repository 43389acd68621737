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

// 1023 -> "1,023 bytes", 1024 -> "1.00 Kb", 1572864 -> "1.50 Mb" (separators of the locale).
std::string SizeText(std::uint64_t bytes, const platform::Locale& locale, const SizeUnits& units = {});
// Integer with the locale's thousands separator: 1234567 -> "1,234,567".
std::string GroupedNumber(std::uint64_t value, const platform::Locale& locale);

// Dates as days since 30 December 1899 (fraction = time of day), the stored date kind.
double ToDateValue(const platform::LocalDateTime& t);
platform::LocalDateTime FromDateValue(double days);
// The local date and time of a point in time.
platform::LocalDateTime ToLocal(std::chrono::system_clock::time_point t);
platform::LocalDateTime NowLocal();

}  // namespace tidyrex
