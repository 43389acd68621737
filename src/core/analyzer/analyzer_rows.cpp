#include "core/analyzer/analyzer_rows.h"

#include <cstdint>

#include "core/text/format.h"

namespace tidyrex::analyzer {

std::string SizeCellText(const AnalyzerRow& row, const platform::Locale& locale) {
    if (!row.size) return {};
    std::uint64_t bytes = *row.size < 0 ? 0 : static_cast<std::uint64_t>(*row.size);
    return GroupedNumber(bytes, locale) + " b";
}

std::string ShareCellText(const AnalyzerRow& row) {
    if (!row.share) return {};
    return std::to_string(*row.share) + "%";
}

int SharePercent(std::int64_t size, std::int64_t total) {
    if (total <= 0 || size <= 0) return 0;
    auto s = static_cast<std::uint64_t>(size), t = static_cast<std::uint64_t>(total);
    if (s <= UINT64_MAX / 100) return static_cast<int>(s * 100 / t);
    // s * 100 / t without overflow: the whole part, then the remainder's share.
    std::uint64_t whole = s / t, rest = s % t;
    std::uint64_t percent = whole * 100;
    // rest < t; add floor(rest * 100 / t) one per-cent step at a time, in a way that
    // cannot overflow: rest * 100 = sum of 100 rests, each compared against t.
    std::uint64_t acc = 0;  // (rest * k) mod t
    for (int k = 0; k < 100; ++k) {
        if (acc >= t - rest) {
            acc -= t - rest;
            ++percent;
        } else {
            acc += rest;
        }
    }
    return static_cast<int>(percent);
}

bool DiagramAvailable(const std::vector<AnalyzerRow>& rows) {
    if (rows.empty()) return false;
    for (const auto& r : rows)
        if (!r.size || !r.share) return false;
    return true;
}

}  // namespace tidyrex::analyzer
