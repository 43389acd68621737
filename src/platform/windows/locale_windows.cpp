// The user's locale on Windows: separators, short date and long time of the user's
// settings, and the system's string comparison.

#include <windows.h>

#include "platform/system.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {
namespace {

using win::Utf8;
using win::Wide;

// Reads one field of the user's locale settings into a 16-character buffer. GetLocaleInfoEx counts
// the closing zero, so real text gives n of at least 2: a thousands separator of "," gives n = 2,
// and one character is kept. A result of 0 (failure) or 1 (empty field) gives the fallback.
std::string localeText(LCTYPE type, const char* fallback) {
    wchar_t buffer[16];
    int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 16);
    if (n <= 1) return fallback;
    return Utf8({buffer, static_cast<size_t>(n - 1)});
}

SYSTEMTIME systemTime(const LocalDateTime& t) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    return st;
}

// Returns -1, 0 or 1. CompareStringEx answers CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER (1, 2,
// 3), so subtracting CSTR_EQUAL gives the sign. When the call fails it answers 0, and the UTF-16
// strings are then compared code unit by code unit.
int compareWith(DWORD flags, std::string_view a, std::string_view b) {
    const std::wstring wa = Wide(a), wb = Wide(b);
    int r = CompareStringEx(LOCALE_NAME_USER_DEFAULT, flags, wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                            static_cast<int>(wb.size()), nullptr, nullptr, 0);
    if (r == 0) return wa.compare(wb) < 0 ? -1 : (wa == wb ? 0 : 1);
    return r - CSTR_EQUAL;
}

class WindowsLocale final : public Locale {
public:
    std::string thousandsSeparator() const override { return localeText(LOCALE_STHOUSAND, ","); }
    std::string decimalSeparator() const override { return localeText(LOCALE_SDECIMAL, "."); }

    // Formats with the user's short date pattern. A result of 0 (failure) or 1 gives an empty
    // string, and n - 1 drops the closing zero the call counts.
    std::string shortDate(const LocalDateTime& t) const override {
        SYSTEMTIME st = systemTime(t);
        wchar_t buffer[128];
        int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128, nullptr);
        return n > 1 ? Utf8({buffer, static_cast<size_t>(n - 1)}) : std::string();
    }

    std::string longTime(const LocalDateTime& t) const override {
        SYSTEMTIME st = systemTime(t);
        wchar_t buffer[128];
        int n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, buffer, 128);
        return n > 1 ? Utf8({buffer, static_cast<size_t>(n - 1)}) : std::string();
    }

    int compare(std::string_view a, std::string_view b) const override { return compareWith(0, a, b); }
    int compareNoCase(std::string_view a, std::string_view b) const override {
        return compareWith(NORM_IGNORECASE, a, b);
    }
};

}  // namespace

std::unique_ptr<Locale> MakeSystemLocale() { return std::make_unique<WindowsLocale>(); }

}  // namespace tidyrex::platform
