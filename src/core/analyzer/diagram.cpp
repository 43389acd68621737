/*
 * Copies the analyzer rows once and turns them into bars valued by share or by size. Each switch
 * of mode rebuilds every bar and draws a new red for each from the seeded generator. Bars are
 * paged 15 at a time.
 */
#include "core/analyzer/diagram.h"

#include <algorithm>

namespace tidyrex::analyzer {

Diagram::Diagram(std::vector<AnalyzerRow> rows, std::string title, std::uint32_t seed)
    : rows_(std::move(rows)), title_(std::move(title)), random_(seed) {
    showShares();
}

void Diagram::showShares() { fill(DiagramMode::Shares); }
void Diagram::showSizes() { fill(DiagramMode::Sizes); }

void Diagram::fill(DiagramMode mode) {
    mode_ = mode;
    bars_.clear();
    std::uniform_int_distribution<int> colour(0, 254);
    for (const auto& row : rows_) {
        DiagramBar bar;
        bar.label = row.name;
        // A row whose share or size is still empty gets a bar of 0.
        bar.value = mode == DiagramMode::Shares ? row.share.value_or(0) : row.size.value_or(0);
        bar.red = static_cast<std::uint8_t>(colour(random_));
        bars_.push_back(std::move(bar));
    }
    // Switching between shares and sizes keeps the page in view.
    page_ = std::min(page_, pageCount() - 1);
}

std::size_t Diagram::pageCount() const {
    // An empty diagram still counts one page, which keeps pageCount() - 1 in fill from wrapping
    // below zero; 16 bars give (16 + 14) / 15 = 2 pages.
    return bars_.empty() ? 1 : (bars_.size() + kBarsPerPage - 1) / kBarsPerPage;
}

std::span<const DiagramBar> Diagram::pageBars() const {
    std::size_t first = std::min(page_ * kBarsPerPage, bars_.size());
    std::size_t count = std::min(kBarsPerPage, bars_.size() - first);
    return std::span<const DiagramBar>(bars_).subspan(first, count);
}

bool Diagram::pageUp() {
    if (!canPageUp()) return false;
    --page_;
    return true;
}

bool Diagram::pageDown() {
    if (!canPageDown()) return false;
    ++page_;
    return true;
}

}  // namespace tidyrex::analyzer
