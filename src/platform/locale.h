#pragma once
// The user's locale: number separators, date and time texts, text comparison.

#include <string>
#include <string_view>

namespace tidyrex::platform {

struct LocalDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

class Locale {
public:
    virtual ~Locale() = default;

    // Digit grouping separator; "," where the locale defines none (C, POSIX).
    virtual std::string thousandsSeparator() const = 0;
    // Decimal separator; "." where the locale defines none.
    virtual std::string decimalSeparator() const = 0;
    // The date in the user's short date format.
    virtual std::string shortDate(const LocalDateTime& t) const = 0;
    // The time in the user's long time format (with seconds).
    virtual std::string longTime(const LocalDateTime& t) const = 0;
    // Compares two UTF-8 texts as the user's locale sorts them; <0, 0 or >0.
    virtual int compare(std::string_view a, std::string_view b) const = 0;
    // The same without regard to case.
    virtual int compareNoCase(std::string_view a, std::string_view b) const = 0;
};

}  // namespace tidyrex::platform
