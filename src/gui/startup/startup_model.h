#pragma once
// The rows of lstStartup: a virtual table over the screen logic's rows (cells are read
// when drawn). Column 0 carries the check box (checked: the entry starts with the
// session) and the launcher's own icon; every cell's tool tip tells what is special
// about the row.

#include <QHash>
#include <QIcon>

#include "core/startup/startup_screen.h"
#include "gui/screen_table_model.h"

namespace tidyrex::gui {

class StartupModel : public ScreenTableModel {
    Q_OBJECT
public:
    explicit StartupModel(startup::StartupScreen& screen, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    // A check box click asks the page for the change (checkToggled); the box follows
    // what is on disk after the page has read the list again.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // The icon of a launcher's Icon= value: a theme name or a file; the generic one else.
    QIcon iconFor(const std::string& icon) const;

signals:
    void checkToggled(int row, bool on);

protected:
    std::size_t screenRows() const override { return screen_.RowCount(); }

private:
    startup::StartupScreen& screen_;
    QIcon generic_;
    mutable QHash<QString, QIcon> icons_;
};

}  // namespace tidyrex::gui
