#pragma once
// The rows of the folder list: one per visible sub-folder, "[FILES]" for the files
// lying directly in the folder and "[HIDDEN]" for its hidden entries (folders and files
// whose names start with "."), with their sizes and shares once known.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale.h"

namespace tidyrex::analyzer {

// The pseudo-row that stands for the files directly in the folder.
inline constexpr std::string_view kFilesRow = "[FILES]";
// The pseudo-row that totals the hidden folders and files directly in the folder.
inline constexpr std::string_view kHiddenRow = "[HIDDEN]";

// Working record of one analysis: a row's name and its byte count.
struct TMyStruct_Analyzer {
    std::string Name;
    std::int64_t Size = 0;
};

struct AnalyzerRow {
    std::string name;                  // a sub-folder's name (raw bytes), "[FILES]" or "[HIDDEN]"
    bool isFiles = false;              // a pseudo-row ("[FILES]" or "[HIDDEN]"): no folder to open
    std::optional<std::int64_t> size;  // empty until the analysis filled it
    std::optional<int> share;          // whole per cent of the listed total, truncated
    bool isHidden = false;             // the "[HIDDEN]" row
};

// The size column: the bytes in the pattern "#,##0 b" ("1,234,567 b"), "" when empty.
std::string SizeCellText(const AnalyzerRow& row, const platform::Locale& locale);
// The share column: "42%", "" when empty.
std::string ShareCellText(const AnalyzerRow& row);

// (size x 100) div total, truncated; 0 when total is not positive. No overflow for
// any 64-bit sizes.
int SharePercent(std::int64_t size, std::int64_t total);

// The Diagram button's rule: there are rows and every row has its size and share.
bool DiagramAvailable(const std::vector<AnalyzerRow>& rows);

}  // namespace tidyrex::analyzer
