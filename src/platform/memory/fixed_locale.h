#pragma once
// A locale with fixed settings, for tests: English separators by default, dates and
// times from simple patterns, byte-wise comparison.

#include <string>

#include "platform/locale.h"

namespace tidyrex::platform {

class FixedLocale : public Locale {
public:
    // Date patterns know yyyy, yy, mm, m, dd and d; time patterns hh, h, nn, n, ss and s
    // (two letters = two digits). Anything else is copied as it is.
    explicit FixedLocale(std::string thousands = ",", std::string decimal = ".",
                         std::string shortDatePattern = "dd/mm/yyyy", std::string longTimePattern = "hh:nn:ss");

    std::string thousandsSeparator() const override { return thousands_; }
    std::string decimalSeparator() const override { return decimal_; }
    std::string shortDate(const LocalDateTime& t) const override;
    std::string longTime(const LocalDateTime& t) const override;
    // Byte-wise.
    int compare(std::string_view a, std::string_view b) const override;
    // Byte-wise after folding ASCII letters to lower case.
    int compareNoCase(std::string_view a, std::string_view b) const override;

private:
    std::string thousands_, decimal_, datePattern_, timePattern_;
};

}  // namespace tidyrex::platform
