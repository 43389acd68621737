#pragma once
// The data of the diagram window: one bar per row in the list's order, valued by
// share or by size, shown in pages of 15 bars.

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/analyzer/analyzer_rows.h"

namespace tidyrex::analyzer {

enum class DiagramMode { Shares, Sizes };

struct DiagramBar {
    std::string label;        // the row's name
    std::int64_t value = 0;   // per cent or bytes; an empty cell counts 0
    std::uint8_t red = 0;     // the bar's colour: red from 0 to 254, green and blue 0
};

class Diagram {
public:
    static constexpr std::size_t kBarsPerPage = 15;

    // Takes the rows as they are now (later changes are not followed) and the title
    // (the analysed folder); seeds the colours and shows the shares.
    Diagram(std::vector<AnalyzerRow> rows, std::string title, std::uint32_t seed);

    void showShares();  // btnPer: values in per cent, foot text "%"
    void showSizes();   // btnMb: values in bytes, foot text "bytes"

    DiagramMode mode() const { return mode_; }
    const std::string& title() const { return title_; }
    const char* footText() const { return mode_ == DiagramMode::Shares ? "%" : "bytes"; }
    const std::vector<DiagramBar>& bars() const { return bars_; }

    std::size_t pageCount() const;
    std::size_t page() const { return page_; }  // from 0
    std::span<const DiagramBar> pageBars() const;
    bool canPageUp() const { return page_ > 0; }
    bool canPageDown() const { return page_ + 1 < pageCount(); }
    bool pageUp();    // btnUp: the previous page, if any
    bool pageDown();  // btnDown: the next page, if any

private:
    void fill(DiagramMode mode);

    std::vector<AnalyzerRow> rows_;
    std::string title_;
    std::mt19937 random_;
    DiagramMode mode_ = DiagramMode::Shares;
    std::vector<DiagramBar> bars_;
    std::size_t page_ = 0;
};

}  // namespace tidyrex::analyzer
