/*
 * Adapts the startup screen's rows to a Qt table model: every role is answered by asking the
 * screen at draw time, so the model keeps no row copies, only an icon cache. Check-box edits are
 * not applied here but forwarded as checkToggled for the page to carry out.
 */
#include "gui/startup/startup_model.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

#include "gui/qt_text.h"

namespace tidyrex::gui {

StartupModel::StartupModel(startup::StartupScreen& screen, QObject* parent)
    : ScreenTableModel(startup::kStartupColumnCount, {"Name", "Status", "Type", "Path", "Location"}, parent),
      screen_(screen) {
    // Used for empty or unresolvable icon values; the theme's executable icon, else the style's
    // file icon.
    generic_ = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

QIcon StartupModel::iconFor(const std::string& icon) const {
    if (icon.empty()) return generic_;
    QString name = Q(icon);
    // Both found and missing icons are cached, so a missing icon is looked up once and then served
    // as the generic one.
    auto it = icons_.constFind(name);
    if (it != icons_.constEnd()) return *it;
    QIcon found;
    if (QFileInfo(name).isAbsolute()) {
        if (QFileInfo(name).isFile()) found = QIcon(name);
    } else {
        // A theme name; some launchers give a file name with its extension.
        found = QIcon::fromTheme(name);
        // E.g. "foo.png" not found as a theme name is retried as "foo"; the four characters cut
        // are the dot and the three-letter extension.
        if (found.isNull() && (name.endsWith(".png") || name.endsWith(".svg") || name.endsWith(".xpm")))
            found = QIcon::fromTheme(name.left(name.size() - 4));
    }
    if (found.isNull()) found = generic_;
    icons_.insert(name, found);
    return found;
}

QVariant StartupModel::data(const QModelIndex& index, int role) const {
    if (!isCell(index)) return {};
    auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return Q(screen_.CellText(row, index.column()));
        case Qt::CheckStateRole:
            // Only column 0 answers, so no other column draws a check box.
            if (index.column() == 0) return screen_.Starts(row) ? Qt::Checked : Qt::Unchecked;
            break;
        case Qt::DecorationRole:
            if (index.column() == 0) return iconFor(screen_.Row(row).Icon);
            break;
        case Qt::ToolTipRole: {
            std::string note = screen_.RowNote(row);
            if (!note.empty()) return Q(note);
            break;
        }
        default: break;
    }
    return {};
}

bool StartupModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only check-state edits of column 0 within the rows are accepted.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    // Returns true without changing anything; the box changes only when the page rebuilds the
    // model after the operation.
    emit checkToggled(index.row(), value.toInt() == Qt::Checked);
    return true;
}

}  // namespace tidyrex::gui
