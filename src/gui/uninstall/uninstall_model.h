#pragma once
// The rows of UninstallVirtualList: a virtual table over the view rows of the
// screen logic (cells are read when drawn), with a check box and one of the four
// icons of UninstallIcons in the first column.

#include <QIcon>

#include "core/uninstall/uninstall_screen.h"
#include "gui/screen_table_model.h"

namespace tidyrex::gui {

class UninstallModel : public ScreenTableModel {
    Q_OBJECT
public:
    enum Column { kSoftware = 0, kVersion, kPublisher, kColumnCount };

    explicit UninstallModel(uninstall::UninstallScreen& screen, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // UninstallIcons: plain, hidden, update, hidden update.
    const QIcon& icon(int i) const { return icons_[i]; }

signals:
    // A row's check box was toggled by the user.
    void checkToggled(int row);

protected:
    std::size_t screenRows() const override { return screen_.RowCount(); }

private:
    uninstall::UninstallScreen& screen_;
    QIcon icons_[4];
};

}  // namespace tidyrex::gui
