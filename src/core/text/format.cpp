/*
 * Formats byte counts and integers with the locale's separators, and converts between calendar
 * fields, seconds since 1970, local time and the day-count date value counted from 1899-12-30.
 * daysFromCivil and civilFromDays do all calendar arithmetic in days since 1970; the other
 * conversions only split seconds or fractions of a day around them. Local time comes from
 * std::localtime behind one mutex, and LocalTimeCache saves calls by reusing an offset for a whole
 * day.
 */
#include "core/text/format.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <mutex>

namespace tidyrex {

namespace {

std::string groupDigits(std::uint64_t value, const std::string& sep) {
    const std::string digits = std::to_string(value);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * sep.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three: 1234567 gives 1,234,567.
        if (i && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// bytes / unit with two decimals, halves rounded away from zero, in integer arithmetic
// so that counts near 2^64 lose nothing.
std::string twoDecimals(std::uint64_t bytes, std::uint64_t unit, const platform::Locale& locale) {
    std::uint64_t whole = bytes / unit;
    const std::uint64_t rem = bytes % unit;  // < 2^30, so rem * 200 cannot overflow
    // Rounds rem*100/unit to the nearest hundredth, halves up: 1572864 over 1048576 leaves 524288,
    // which gives 50, so 1.50.
    std::uint64_t hundredths = (rem * 200 + unit) / (2 * unit);
    // A remainder just under one unit rounds to 100 and carries into the whole part: 1048575 bytes
    // shows as 1,024.00 Kb.
    if (hundredths == 100) {
        ++whole;
        hundredths = 0;
    }
    std::string out = groupDigits(whole, locale.thousandsSeparator());
    out += locale.decimalSeparator();
    out += static_cast<char>('0' + hundredths / 10);
    out += static_cast<char>('0' + hundredths % 10);
    return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date (months outside 1..12 roll over).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // The month is first brought into 1..12 and the year carried: month 13 of 2000 becomes January
    // 2001, and month 0 becomes December of the year before.
    y += (m >= 1 ? (m - 1) / 12 : (m - 12) / 12);
    m = ((m - 1) % 12 + 12) % 12 + 1;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01 this gives 0, so the result counts days from that date.
    return era * 146097 + doe - 719468 + (d - 1);
}

void civilFromDays(std::int64_t z, platform::LocalDateTime& t) {
    z += 719468;
    // Floor division into eras keeps a negative day count in the era before, not the one after.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<int>(yoe + era * 400 + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
}

constexpr std::int64_t kEpochDays = -25569;  // 1899-12-30 counted from 1970-01-01
constexpr std::int64_t kMsPerDay = 86400000;
// The range of dates the stored kind covers: 0001-01-01 to 9999-12-31 (both exclusive
// bounds; before the epoch the fraction counts away from zero).
constexpr double kMinDateValue = -693594.0;
constexpr double kMaxDateValue = 2958466.0;

std::mutex& localtimeMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

platform::LocalDateTime CivilOfSeconds(std::int64_t s) {
    // Floor division: -1 gives day -1 and second of day 86399, which is 1969-12-31 23:59:59.
    const std::int64_t day = s >= 0 ? s / 86400 : (s - 86399) / 86400;
    const std::int64_t sod = s - day * 86400;
    platform::LocalDateTime t;
    civilFromDays(day, t);
    t.hour = static_cast<int>(sod / 3600);
    t.minute = static_cast<int>(sod / 60 % 60);
    t.second = static_cast<int>(sod % 60);
    return t;
}

std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    return daysFromCivil(year, month, day);
}

std::string SizeText(std::uint64_t bytes, const platform::Locale& locale, const SizeUnits& units) {
    constexpr std::uint64_t kGb = 1073741824, kMb = 1048576, kKb = 1024;
    if (bytes / kGb > 0) return twoDecimals(bytes, kGb, locale) + " " + units.gb;
    if (bytes / kMb > 0) return twoDecimals(bytes, kMb, locale) + " " + units.mb;
    if (bytes / kKb > 0) return twoDecimals(bytes, kKb, locale) + " " + units.kb;
    return groupDigits(bytes, locale.thousandsSeparator()) + " " + units.bytes;
}

std::string GroupedNumber(std::uint64_t value, const platform::Locale& locale) {
    return groupDigits(value, locale.thousandsSeparator());
}

double ToDateValue(const platform::LocalDateTime& t) {
    const std::int64_t seconds = std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second;
    // Subtracting kEpochDays turns days since 1970 into days since 1899-12-30.
    std::int64_t day = daysFromCivil(t.year, t.month, t.day) - kEpochDays;
    // Fold a time outside 0..23:59:59 into the day.
    day += (seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
    const std::int64_t secOfDay = ((seconds % 86400) + 86400) % 86400;
    const double frac = static_cast<double>(secOfDay) / 86400.0;
    // Before the epoch the whole part counts days back and the fraction is still the
    // time of day, added away from zero.
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

platform::LocalDateTime FromDateValue(double days) {
    platform::LocalDateTime t;
    if (!std::isfinite(days) || days <= kMinDateValue || days >= kMaxDateValue) return t;
    // trunc keeps the whole part toward zero and fabs reads the fraction as a positive time of
    // day, as ToDateValue writes it: -1.25 gives day -1 and 21600000 ms, 06:00 on 1899-12-29.
    std::int64_t day = static_cast<std::int64_t>(std::trunc(days));
    std::int64_t ms = std::llround(std::fabs(days - static_cast<double>(day)) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {  // rounds up to midnight: the next day begins
        ms -= kMsPerDay;
        ++day;
    }
    civilFromDays(day + kEpochDays, t);
    const std::int64_t sec = ms / 1000;
    t.hour = static_cast<int>(sec / 3600);
    t.minute = static_cast<int>(sec / 60 % 60);
    t.second = static_cast<int>(sec % 60);
    return t;
}

platform::LocalDateTime ToLocal(std::chrono::system_clock::time_point tp) {
    const auto secs = std::chrono::floor<std::chrono::seconds>(tp);
    const std::time_t tt = std::chrono::system_clock::to_time_t(secs);
    platform::LocalDateTime t;
    {
        // std::localtime shares one buffer; the reentrant variants are not standard C++.
        std::lock_guard lock(localtimeMutex());
        // The fields are copied while the lock is held, because the next call may overwrite the
        // shared struct.
        if (const std::tm* tm = std::localtime(&tt)) {
            t.year = tm->tm_year + 1900;
            t.month = tm->tm_mon + 1;
            t.day = tm->tm_mday;
            t.hour = tm->tm_hour;
            t.minute = tm->tm_min;
            t.second = tm->tm_sec;
            return t;
        }
    }
    // No local time for this instant: fall back to UTC.
    return CivilOfSeconds(secs.time_since_epoch().count());
}

platform::LocalDateTime NowLocal() { return ToLocal(std::chrono::system_clock::now()); }

namespace {

// Marks a cached day whose offset is not reused.
constexpr std::int64_t kOffsetVaries = INT64_MIN;

platform::LocalDateTime localOf(std::int64_t s) {
    return ToLocal(std::chrono::system_clock::time_point(std::chrono::seconds(s)));
}

std::int64_t offsetAt(std::int64_t s) {
    const platform::LocalDateTime t = localOf(s);
    // The local fields counted as if they were UTC, minus the instant: a zone one hour east of UTC
    // gives 3600.
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second - s;
}

}  // namespace

platform::LocalDateTime LocalTimeCache::at(std::int64_t s) {
    constexpr std::int64_t kYear10000 = 253402300800;
    // s / 86400 truncates toward zero, so the day keys only work for instants from 1970 on;
    // earlier instants, and those from the year 10000 on, go straight to the system.
    if (s < 0 || s >= kYear10000) return localOf(s);
    const std::int64_t day = s / 86400;
    // The sentinel is stored first, so a day whose offsets differ is measured once and after that
    // always asked directly.
    auto [it, inserted] = offsets_.try_emplace(day, kOffsetVaries);
    if (inserted) {
        // The day is the UTC day of s, not the local one, and both of its ends are sampled.
        const std::int64_t first = offsetAt(day * 86400);
        if (first == offsetAt(day * 86400 + 86399)) it->second = first;
    }
    if (it->second == kOffsetVaries) return localOf(s);
    // With one offset for the whole day, the local fields follow from the shifted seconds without
    // asking the system.
    return CivilOfSeconds(s + it->second);
}

}  // namespace tidyrex
