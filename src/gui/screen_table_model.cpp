/*
 * Supplies the structure of a flat table whose row count comes from the subclass's screenRows and
 * whose column count is fixed at construction. Header texts can be replaced, and every cell is
 * enabled and selectable, with a check box only in column 0.
 */
#include "gui/screen_table_model.h"

namespace tidyrex::gui {

ScreenTableModel::ScreenTableModel(int columns, QStringList titles, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), titles_(std::move(titles)) {}

int ScreenTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no rows, which keeps the model a flat table.
    return parent.isValid() ? 0 : static_cast<int>(screenRows());
}

int ScreenTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

bool ScreenTableModel::isCell(const QModelIndex& index) const {
    // Checks the index against the current row count and column count, so a subclass can reject an
    // index left over from before a reset.
    return index.isValid() && index.row() < rowCount() && index.column() < columns_;
}

Qt::ItemFlags ScreenTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ScreenTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
    if (role == Qt::DisplayRole) return titles_.value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void ScreenTableModel::setTitles(const QStringList& titles) {
    titles_ = titles;
    // Tells the view that every header title, from column 0 to the last, may have changed.
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

}  // namespace tidyrex::gui
