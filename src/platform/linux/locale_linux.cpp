#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

namespace tidyrex::platform {
namespace {

// Days since 1970-01-01 of a Gregorian date (for the weekday and day of the year that
// a date format may ask for).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// UTF-8 to wide characters; a byte that does not start a valid sequence stands for
// itself (as in Latin-1), so that no two different texts become equal.
void widen(std::string_view s, std::wstring& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        std::size_t len = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            len = 1, cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07, min = 0x10000;
        }
        bool ok = len > 0 && n - i >= len;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out += static_cast<wchar_t>(c);
            ++i;
        } else {
            out += static_cast<wchar_t>(cp);
            i += len;
        }
    }
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

class LinuxLocale final : public Locale {
public:
    LinuxLocale() {
        std::setlocale(LC_ALL, "");
        // A private copy of the user's locale, so that formatting and comparing stay
        // thread-safe and do not change when someone switches the global locale later.
        loc_ = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        if (!loc_) loc_ = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));

        std::string grouping;
        if (loc_) {
            const locale_t previous = ::uselocale(loc_);
            if (const lconv* lc = std::localeconv()) {
                thousands_ = lc->thousands_sep ? lc->thousands_sep : "";
                decimal_ = lc->decimal_point ? lc->decimal_point : "";
                grouping = lc->grouping ? lc->grouping : "";
            }
            ::uselocale(previous);
            dateFormat_ = ::nl_langinfo_l(D_FMT, loc_);
            timeFormat_ = ::nl_langinfo_l(T_FMT, loc_);
        }
        if (decimal_.empty()) decimal_ = ".";
        // C and POSIX define no grouping: use the English separators then (keeping the
        // two apart should the locale's decimal separator be the comma).
        const bool groups = !grouping.empty() && grouping[0] > 0 && grouping[0] != CHAR_MAX;
        if (!groups || thousands_.empty()) thousands_ = decimal_ == "," ? "." : ",";
        if (dateFormat_.empty()) dateFormat_ = "%m/%d/%y";
        if (timeFormat_.empty()) timeFormat_ = "%H:%M:%S";
    }

    ~LinuxLocale() override {
        if (loc_) ::freelocale(loc_);
    }
    LinuxLocale(const LinuxLocale&) = delete;
    LinuxLocale& operator=(const LinuxLocale&) = delete;

    std::string thousandsSeparator() const override { return thousands_; }
    std::string decimalSeparator() const override { return decimal_; }
    std::string shortDate(const LocalDateTime& t) const override { return format(dateFormat_, t); }
    std::string longTime(const LocalDateTime& t) const override { return format(timeFormat_, t); }

    int compare(std::string_view a, std::string_view b) const override {
        thread_local std::wstring wa, wb;
        widen(a, wa);
        widen(b, wb);
        return collate(wa, wb);
    }

    int compareNoCase(std::string_view a, std::string_view b) const override {
        thread_local std::wstring wa, wb;
        widen(a, wa);
        widen(b, wb);
        lower(wa);
        lower(wb);
        return collate(wa, wb);
    }

private:
    int collate(const std::wstring& a, const std::wstring& b) const {
        return sign(loc_ ? ::wcscoll_l(a.c_str(), b.c_str(), loc_) : ::wcscmp(a.c_str(), b.c_str()));
    }

    void lower(std::wstring& s) const {
        for (wchar_t& c : s) c = static_cast<wchar_t>(loc_ ? ::towlower_l(static_cast<wint_t>(c), loc_)
                                                           : ::towlower(static_cast<wint_t>(c)));
    }

    std::string format(const std::string& fmt, const LocalDateTime& t) const {
        struct tm tm {};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        const std::int64_t days = daysFromCivil(t.year, t.month, t.day);
        tm.tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
        tm.tm_yday = static_cast<int>(days - daysFromCivil(t.year, 1, 1));
        tm.tm_isdst = -1;
        // strftime gives 0 both for "too small" and for an empty result: grow a few times.
        std::vector<char> buf(64);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::size_t n = loc_ ? ::strftime_l(buf.data(), buf.size(), fmt.c_str(), &tm, loc_)
                                       : ::strftime(buf.data(), buf.size(), fmt.c_str(), &tm);
            if (n > 0) return std::string(buf.data(), n);
            buf.resize(buf.size() * 4);
        }
        return {};
    }

    locale_t loc_ = static_cast<locale_t>(0);
    std::string thousands_, decimal_, dateFormat_, timeFormat_;
};

}  // namespace

std::unique_ptr<Locale> MakeSystemLocale() { return std::make_unique<LinuxLocale>(); }

}  // namespace tidyrex::platform
