#pragma once
// File time stamps as one count of nanoseconds since 1970.

#include <cstdint>
#include <limits>

namespace tidyrex::platform {

// The count holds the years 1677 to 2262. A stamp outside them (a file dated 2600)
// keeps to the nearest end instead of wrapping round to a date on the other side,
// where a far-future file would pass for an old one.
inline std::int64_t StampNs(std::int64_t seconds, std::int64_t nanoseconds) {
    constexpr std::int64_t kPerSecond = 1000000000;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / kPerSecond - 1;
    if (seconds > kLimit) return kLimit * kPerSecond;
    if (seconds < -kLimit) return -kLimit * kPerSecond;
    return seconds * kPerSecond + nanoseconds;
}

}  // namespace tidyrex::platform
