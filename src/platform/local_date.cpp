// A trash info file's DeletionDate read back: the same on every system.
#include <cstdio>
#include <ctime>

#include "platform/restore.h"

namespace tidyrex::platform {

std::optional<std::int64_t> LocalDateToUnix(std::string_view text) {
    // Reads only the first 19 characters, YYYY-MM-DDTHH:MM:SS; any tail after them is ignored.
    if (text.size() < 19) return std::nullopt;
    std::tm t{};
    char tail = 0;
    std::string s(text.substr(0, 19));
    // %c matches only when a field runs short, e.g. "2024-1-05T10:00:00X", so the count becomes 7
    // and the text is rejected.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec, &tail) != 6)
        return std::nullopt;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // mktime reads the fields as local time and decides on daylight saving itself.
    t.tm_isdst = -1;
    const std::time_t u = std::mktime(&t);
    if (u == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(u);
}

}  // namespace tidyrex::platform
