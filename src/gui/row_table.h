#pragma once
// The list of the module pages: a table whose right click highlights the row under
// the mouse (so the context menu acts on it), whose cut texts show in a tool tip, and
// whose keys are those of every list (Tab leaves it, Space toggles the row's check).

#include <QTableView>

namespace tidyrex::gui {

class RowTable : public QTableView {
    Q_OBJECT
public:
    explicit RowTable(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;
};

}  // namespace tidyrex::gui
