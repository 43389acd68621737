#pragma once
// The plumbing shared by the virtual lists over a screen's rows (startup, uninstall):
// row and column counts, the check box column, the header titles, and the rebuild of
// the whole view around a change of the rows. The screen logic sorts and hides rows;
// a subclass gives the cells.

#include <QAbstractTableModel>
#include <QStringList>

#include <cstddef>

namespace tidyrex::gui {

class ScreenTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // columns: how many; titles: the header texts until setTitles. Column 0 has the check box.
    ScreenTableModel(int columns, QStringList titles, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setTitles(const QStringList& titles);
    // Every change of the rows goes through here: the view is rebuilt as a whole.
    template <typename F>
    void rebuild(F&& change) {
        beginResetModel();
        change();
        endResetModel();
    }

protected:
    // The rows the screen shows now.
    virtual std::size_t screenRows() const = 0;
    // index is a cell of this model.
    bool isCell(const QModelIndex& index) const;

private:
    int columns_;
    QStringList titles_;
};

}  // namespace tidyrex::gui
