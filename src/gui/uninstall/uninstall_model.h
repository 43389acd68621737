#pragma once
// The rows of UninstallVirtualList: a virtual table over the view rows of the
// screen logic (cells are read when drawn), with a check box and one of the four
// icons of UninstallIcons in the first column.

#include <QAbstractTableModel>
#include <QIcon>

#include "core/uninstall/uninstall_screen.h"

namespace tidyrex::gui {

class UninstallModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kSoftware = 0, kVersion, kPublisher, kColumnCount };

    explicit UninstallModel(uninstall::UninstallScreen& screen, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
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
    // UninstallIcons: plain, hidden, update, hidden update.
    const QIcon& icon(int i) const { return icons_[i]; }

signals:
    // A row's check box was toggled by the user.
    void checkToggled(int row);

private:
    uninstall::UninstallScreen& screen_;
    QStringList titles_;
    QIcon icons_[4];
};

}  // namespace tidyrex::gui
