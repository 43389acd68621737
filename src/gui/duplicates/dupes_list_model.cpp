/*
 * Presents the module's DupResults as a flat table model with no copy of its own. Each DupRow is
 * one table row, either a group header or a file record, and data builds every text, font, colour,
 * icon and check state on request from the live rows. Check marks set through setData are written
 * straight into the results, and the whole affected group is repainted. reload and freeze wrap a
 * model reset so views query the row and column counts again; while frozen the model reports no
 * rows.
 */
#include "gui/duplicates/dupes_list_model.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>

#include "core/duplicates/dup_screen.h"
#include "core/text/format.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

using namespace tidyrex::duplicates;

namespace {
// Header text for one column: a key in the Dupes text section plus the English text used when that
// key has no translation.
struct ColumnText {
    const char* key;
    const char* fallback;
};
// Indexed by column number, matching the cases in data: 0 name, 1 folder, 2 size (right-aligned),
// 3 to 6 dates and times, 7 to 9 ID3 tags.
const ColumnText kColumns[10] = {{"ColFile", "File"},
                                 {"ColPath", "Path"},
                                 {"ColSize", "Size"},
                                 {"ColCreated", "Creation Date"},
                                 {"ColCreatedTime", "Creation Time"},
                                 {"ColEditDate", "Modification Date"},
                                 {"ColEditTime", "Modification Time"},
                                 {"ID3Title", "Title"},
                                 {"ID3Artist", "Artist"},
                                 {"ID3Album", "Album"}};
}  // namespace

DupesListModel::DupesListModel(DupesModule& module, QObject* parent) : QAbstractTableModel(parent), module_(module) {}

const DupResults& DupesListModel::results() const { return module_.results(); }

int DupesListModel::rowCount(const QModelIndex& parent) const {
    // A frozen model reports no rows, so views stop reading results while the rows may be
    // changing; since the table is flat, any valid parent has no children.
    return parent.isValid() || frozen_ ? 0 : static_cast<int>(results().rows().size());
}

int DupesListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant DupesListModel::headerData(int section, Qt::Orientation o, int role) const {
    // Only horizontal sections 0 to 9 have a caption; vertical headers and anything else return an
    // empty variant, so the view falls back to its default.
    if (o != Qt::Horizontal || section < 0 || section >= 10) return {};
    if (role == Qt::DisplayRole) return module_.Text("Dupes", kColumns[section].key, kColumns[section].fallback);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(section == 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags DupesListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the file name column is checkable, header rows included; setData refuses every other
    // column.
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant DupesListModel::data(const QModelIndex& index, int role) const {
    // Rejects every index while frozen, and any row at or past the current count, so a stale index
    // from before a reset never reaches rows().
    if (!index.isValid() || frozen_ || index.row() >= static_cast<int>(results().rows().size())) return {};
    const DupRow& row = results().rows()[static_cast<std::size_t>(index.row())];
    const bool header = row.kind == RowKind::Header;
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            // A header row shows text only in column 0, for example groupNumber 3 gives "Group 3"
            // with the fallback text; every other header cell is empty.
            if (header)
                return col == 0 ? module_.Text("Dupes", "Dupes_Group", "Group") + " " + QString::number(row.groupNumber)
                                : QVariant();
            const TDFL& r = row.record;
            // The locale may be null; the four date and time columns then stay empty, while the
            // size column still formats through Number.
            const platform::Locale* locale = module_.host().services().locale;
            switch (col) {
                case 0: return Q(FileNameOf(r.FullName));
                case 1: return Q(FolderOf(r.FullName));
                case 2: return module_.Number(r.Size) + " b";
                case 3: return locale ? Q(locale->shortDate(r.Created)) : QVariant();
                case 4: return locale ? Q(locale->longTime(r.Created)) : QVariant();
                case 5: return locale ? Q(locale->shortDate(r.Modified)) : QVariant();
                case 6: return locale ? Q(locale->longTime(r.Modified)) : QVariant();
                // The tag columns need row.id3; rows without tag data leave them blank.
                case 7: return row.id3 ? Q(row.id3->title) : QVariant();
                case 8: return row.id3 ? Q(row.id3->artist) : QVariant();
                case 9: return row.id3 ? Q(row.id3->album) : QVariant();
                default: return {};
            }
        }
        case Qt::CheckStateRole:
            return col == 0 ? QVariant(row.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
        case Qt::TextAlignmentRole:
            return static_cast<int>(col == 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole:
            if (header) {
                QFont f;
                f.setBold(true);
                f.setUnderline(true);
                return f;
            }
            return {};
        case Qt::BackgroundRole:
            return header ? QVariant(QApplication::palette().button()) : QVariant();
        case Qt::ForegroundRole:
            // Rows whose file is missing are drawn in the disabled text colour, and in column 0
            // they get a warning icon in place of the file icon.
            return row.missing ? QVariant(QApplication::palette().brush(QPalette::Disabled, QPalette::Text)) : QVariant();
        case Qt::DecorationRole:
            if (col != 0) return {};
            if (header) return QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
            if (row.missing) return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        default: return {};
    }
}

bool DupesListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || frozen_) return false;
    auto row = static_cast<std::size_t>(index.row());
    // After the check is stored, the whole group is repainted because its marks are shown
    // together. groupSpan gives a half-open range, and the row above it is the header. For
    // example, members at rows 5 to 7 give first 5 and end 8, so rows 4 through 7 are refreshed.
    // std::max keeps the end from falling below top.
    module_.results().SetChecked(row, value.toInt() == Qt::Checked);
    auto [first, end] = module_.results().groupSpan(row);
    int top = first > 0 ? static_cast<int>(first) - 1 : 0;  // the header too
    emit dataChanged(this->index(top, 0), this->index(std::max(top, static_cast<int>(end) - 1), 0),
                     {Qt::CheckStateRole});
    emit checkToggled();
    return true;
}

void DupesListModel::reload() {
    beginResetModel();
    // The column count depends on the search mode and is set inside the reset, so views pick up
    // added or dropped columns together with the new rows.
    columns_ = ResultColumnCount(module_.state.mode);
    endResetModel();
}

void DupesListModel::freeze(bool on) {
    beginResetModel();
    frozen_ = on;
    endResetModel();
}

void DupesListModel::checksChanged() {
    // rowCount() is zero while frozen or empty, and no signal is sent then, so an empty index
    // range is never emitted.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

}  // namespace tidyrex::gui
