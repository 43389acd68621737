#pragma once
// The list of the module pages: a table whose right click highlights the row under
// the mouse (so the context menu acts on it) and whose cut texts show in a tool tip.

#include <QTableView>

namespace tidyrex::gui {

class RowTable : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;
};

}  // namespace tidyrex::gui
