/*
 * Presents the cleanup's found items as a four-column table: file, path, description and size.
 * Each table row is mapped through the ResultsView to an item of MyTemps, so sorting and filtering
 * live in the view, not here. Only the file column carries a check box and an icon. Checks set
 * through the table go to the view and are announced with checkToggled. Marks changed elsewhere
 * reach the table through marksChanged.
 */
#include "gui/cleanup/results_model.h"

#include <QApplication>
#include <QStyle>

#include "core/text/format.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

ResultsModel::ResultsModel(cleanup::MyTemps& temps, cleanup::ResultsView& view, const platform::Locale* locale,
                           QObject* parent)
    : QAbstractTableModel(parent), temps_(temps), view_(view), locale_(locale) {
    // The icons come from the application's style, once per model.
    fileIcon_ = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    folderIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    // English titles until setTitles replaces them.
    titles_ = {"File", "Path", "Description", "Size"};
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(view_.RowCount());
}

int ResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

// Sizes are grouped byte counts with no unit; without a locale they are plain numbers.
QString ResultsModel::sizeText(std::uint64_t size) const {
    if (locale_) return Q(GroupedNumber(size, *locale_));
    return QString::number(size);
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    // rowCount is checked on every call, so a stale index gives an empty value.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
    // The row is a view row; ItemOf gives the index into MyTemps.
    std::size_t item = view_.ItemOf(static_cast<std::size_t>(index.row()));
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (index.column()) {
                case kFile: return Q(temps_.Name(item));
                case kPath: return Q(temps_.Folder(item));
                case kDescription: return Q(temps_.Description(item));
                case kSize: return sizeText(temps_.Size(item));
            }
            break;
        case Qt::CheckStateRole:
            if (index.column() == kFile) return temps_.Selected(item) ? Qt::Checked : Qt::Unchecked;
            break;
        case Qt::DecorationRole:
            if (index.column() == kFile) return temps_.IsFolder(item) ? folderIcon_ : fileIcon_;
            break;
        case Qt::TextAlignmentRole:
            // Alignment is given for every column: sizes to the right, the rest to the left.
            if (index.column() == kSize) return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default: break;
    }
    return {};
}

bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check state of the file column can be set.
    if (!index.isValid() || index.column() != kFile || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    // Any value other than Qt::Checked, a partial check included, unchecks the row.
    bool on = value.toInt() == Qt::Checked;
    view_.SetChecked(static_cast<std::size_t>(index.row()), on);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // Sent after dataChanged, so listeners see the new mark.
    emit checkToggled(index.row());
    return true;
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == kFile) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    // A section with no title gives an empty QVariant, because QStringList::value returns a
    // default.
    if (role == Qt::DisplayRole) return titles_.value(section);
    if (role == Qt::TextAlignmentRole)
        return int((section == kSize ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

void ResultsModel::setTitles(const QStringList& titles) {
    titles_ = titles;
    // All four sections are announced, whatever the new list holds.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void ResultsModel::marksChanged() {
    // With no rows nothing is emitted, because index(-1, …) would be invalid.
    if (rowCount() > 0) emit dataChanged(index(0, kFile), index(rowCount() - 1, kFile), {Qt::CheckStateRole});
}

}  // namespace tidyrex::gui
