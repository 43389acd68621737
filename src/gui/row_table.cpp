/*
 * Adds two behaviours to a table view that also uses the shared list keys. A right click only
 * highlights the row under the mouse, and a tool tip shows a cell's text only when that text is
 * cut off.
 */
#include "gui/row_table.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "gui/list_keys.h"

namespace tidyrex::gui {

RowTable::RowTable(QWidget* parent) : QTableView(parent) { UseListKeys(this); }

void RowTable::mousePressEvent(QMouseEvent* e) {
    // A right click on a row that is not highlighted highlights it alone.
    if (e->button() == Qt::RightButton) {
        // Right clicks never reach QTableView, so a multi-row highlight that covers the clicked
        // row is kept for the context menu.
        QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid() && !selectionModel()->isRowSelected(at.row(), {})) {
            selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        }
        return;
    }
    QTableView::mousePressEvent(e);
}

bool RowTable::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        QModelIndex at = indexAt(help->pos());
        if (at.isValid()) {
            QString text = at.data(Qt::DisplayRole).toString();
            // The room left for the text is the cell width less 8; column 0 also loses the icon
            // width plus 24. A cell 200 wide with 16-pixel icons leaves 152.
            int room = visualRect(at).width() - 8;
            if (at.column() == 0) room -= iconSize().width() + 24;  // check box and icon
            if (fontMetrics().horizontalAdvance(text) > room) {
                QToolTip::showText(help->globalPos(), text, viewport(), visualRect(at));
                return true;
            }
        }
        // When the text fits, any tool tip already shown is hidden and the event is consumed.
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QTableView::viewportEvent(e);
}

}  // namespace tidyrex::gui
