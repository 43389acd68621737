/*
 * Presents the screen logic's view rows as a three-column Qt table. data reads the row for a cell
 * each time it is asked, and setData passes check box changes back to the screen. The constructor
 * prepares four icons, two from the theme and their faded copies, indexed by the screen's IconOf.
 */
#include "gui/uninstall/uninstall_model.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "gui/qt_text.h"

namespace tidyrex::gui {

namespace {

// A hidden entry shows its icon faded.
QIcon faded(const QIcon& icon) {
    // Draws 16, 24 and 32 pixel versions at 35% opacity onto transparent pixmaps; the painter is
    // ended before each pixmap is added.
    QIcon out;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setOpacity(0.35);
        p.drawPixmap(0, 0, icon.pixmap(size, size));
        p.end();
        out.addPixmap(pm);
    }
    return out;
}

}  // namespace

UninstallModel::UninstallModel(uninstall::UninstallScreen& screen, QObject* parent)
    : ScreenTableModel(kColumnCount, {"Software", "Version", "Publisher"}, parent), screen_(screen) {
    // Theme icons are used when the desktop has them, style icons otherwise. The slots 0 plain, 1
    // faded plain, 2 update and 3 faded update are the indexes that IconOf returns.
    QStyle* style = QApplication::style();
    QIcon plain = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                   style->standardIcon(QStyle::SP_DesktopIcon));
    QIcon update = QIcon::fromTheme(QStringLiteral("system-software-update"),
                                    style->standardIcon(QStyle::SP_BrowserReload));
    icons_[0] = plain;
    icons_[1] = faded(plain);
    icons_[2] = update;
    icons_[3] = faded(update);
}

QVariant UninstallModel::data(const QModelIndex& index, int role) const {
    if (!isCell(index)) return {};
    const auto& row = screen_.Row(static_cast<std::size_t>(index.row()));
    switch (role) {
        case Qt::DisplayRole:
        // Screen readers get the same text as the display.
        case Qt::AccessibleTextRole:
            switch (index.column()) {
                case kSoftware: return Q(row.DisplayName);
                case kVersion: return Q(row.DisplayVersion);
                case kPublisher: return Q(row.Publisher);
            }
            break;
        case Qt::CheckStateRole:
            if (index.column() == kSoftware) return row.Checked ? Qt::Checked : Qt::Unchecked;
            break;
        case Qt::DecorationRole:
            if (index.column() == kSoftware) return icons_[uninstall::IconOf(row)];
            break;
        case Qt::ToolTipRole:
            // The tooltip shows the uninstall string only when there is one.
            if (index.column() == kSoftware && !row.UninstallString.empty()) return Q(row.UninstallString);
            break;
        default: break;
    }
    return {};
}

// Accepts only check-state changes in the Software column of an existing row. The screen holds the
// check state; the model just reports the changed cell and emits checkToggled, which the page
// connects to updateActions.
bool UninstallModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != kSoftware || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    screen_.SetChecked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkToggled(index.row());
    return true;
}

}  // namespace tidyrex::gui
