/*
 * Presents the analysis rows as a flat three-column table (name, size, share) for Qt views.
 * setRows swaps the whole vector under a model reset. setSizes patches sizes in place and signals
 * one changed span per batch. sortRows reorders the vector and moves the persistent indexes so
 * that selections and the current row follow their rows. data() formats each row through the
 * locale when one was given, and exposes the raw share under kShareRole for the share-bar
 * delegate.
 */
#include "gui/analyzer/rows_model.h"

#include <algorithm>
#include <numeric>

#include "core/text/format.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

using analyzer::AnalyzerRow;

AnalyzerRowsModel::AnalyzerRowsModel(const platform::Locale* locale, QObject* parent)
    : QAbstractTableModel(parent), locale_(locale) {}

int AnalyzerRowsModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has children, which keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AnalyzerRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

const AnalyzerRow* AnalyzerRowsModel::row(int r) const {
    // A negative or too-large index yields null, so data() can return an empty value instead of
    // reading outside the vector.
    return r >= 0 && r < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(r)] : nullptr;
}

QVariant AnalyzerRowsModel::data(const QModelIndex& index, int role) const {
    const AnalyzerRow* r = index.isValid() ? row(index.row()) : nullptr;
    if (!r) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (index.column()) {
                case kFolder: return Q(r->name);
                case kSize:
                    // The size is optional and stays empty until its batch arrives; until then the
                    // cell shows an empty text.
                    if (!r->size) return QString();
                    // Without a locale the raw byte count is shown, e.g. 2048 becomes "2048 b".
                    return locale_ ? Q(analyzer::SizeCellText(*r, *locale_)) : QString::number(*r->size) + " b";
                case kShare: return Q(analyzer::ShareCellText(*r));
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == kFolder && !r->isFiles) return folderIcon_;
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == kSize) return int(Qt::AlignRight | Qt::AlignVCenter);
            if (index.column() == kShare) return int(Qt::AlignCenter);
            break;
        case kShareRole:
            // While the share is unset this role gives an invalid value, which the delegate takes
            // as a cue to paint a plain cell.
            if (r->share) return *r->share;
            break;
        default: break;
    }
    return {};
}

QVariant AnalyzerRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Sections beyond the titles given get no text, so a short title list leaves the later headers
    // blank.
    if (role == Qt::DisplayRole && section >= 0 && section < titles_.size()) return titles_[section];
    if (role == Qt::TextAlignmentRole) {
        if (section == kSize) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (section == kShare) return int(Qt::AlignCenter);
    }
    return {};
}

void AnalyzerRowsModel::setTitles(const QStringList& titles) {
    titles_ = titles;
    // Every column is announced, since any title may have changed.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void AnalyzerRowsModel::setRows(std::vector<AnalyzerRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void AnalyzerRowsModel::setSizes(const std::vector<std::pair<std::size_t, std::int64_t>>& sizes) {
    // first starts past the end and last at -1, so an empty batch, or one whose indexes are all
    // out of range, leaves last < first and emits nothing. Sizes for rows 4 and 1 give first 1 and
    // last 4, which is one signal over rows 1..4.
    int first = rowCount(), last = -1;
    for (const auto& [i, bytes] : sizes) {
        if (i >= rows_.size()) continue;
        rows_[i].size = bytes;
        first = std::min(first, static_cast<int>(i));
        last = std::max(last, static_cast<int>(i));
    }
    if (last >= first) emit dataChanged(index(first, kSize), index(last, kShare));
}

void AnalyzerRowsModel::sortRows(const analyzer::RowSortState& state) {
    // With no sort column or fewer than two rows there is nothing to reorder, and no layout
    // signals are sent.
    if (!state.column || rows_.size() < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sort the positions, so the persistent indexes can follow their rows.
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    const analyzer::RowColumn c = *state.column;
    const bool asc = state.ascending;
    // The stable sort keeps equal rows in their current order. Descending flips the comparison
    // rather than reversing the result, so equal rows keep their order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        int r = analyzer::CompareRows(rows_[a], rows_[b], c);
        return asc ? r < 0 : r > 0;
    });
    std::vector<AnalyzerRow> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRowOf(rows_.size());
    for (std::size_t n = 0; n < order.size(); ++n) {
        // newRowOf maps an old position to its new one: order {2,0,1} gives newRowOf[2]=0,
        // newRowOf[0]=1, newRowOf[1]=2.
        newRowOf[order[n]] = static_cast<int>(n);
        sorted.push_back(std::move(rows_[order[n]]));
    }
    rows_ = std::move(sorted);
    // The persistent indexes still carry the old row numbers here, which newRowOf translates.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) after.append(index(newRowOf[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    // This must follow changePersistentIndexList, so that views see the moved indexes when they
    // relayout.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace tidyrex::gui
