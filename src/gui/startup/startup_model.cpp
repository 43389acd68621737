#include "gui/startup/startup_model.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

#include "gui/qt_text.h"

namespace tidyrex::gui {

StartupModel::StartupModel(startup::StartupScreen& screen, QObject* parent)
    : QAbstractTableModel(parent), screen_(screen) {
    generic_ = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    titles_ = {"Name", "Status", "Type", "Path", "Location"};
}

int StartupModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(screen_.RowCount());
}

int StartupModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : startup::kStartupColumnCount;
}

QIcon StartupModel::iconFor(const std::string& icon) const {
    if (icon.empty()) return generic_;
    QString name = Q(icon);
    auto it = icons_.constFind(name);
    if (it != icons_.constEnd()) return *it;
    QIcon found;
    if (QFileInfo(name).isAbsolute()) {
        if (QFileInfo(name).isFile()) found = QIcon(name);
    } else {
        // A theme name; some launchers give a file name with its extension.
        found = QIcon::fromTheme(name);
        if (found.isNull() && (name.endsWith(".png") || name.endsWith(".svg") || name.endsWith(".xpm")))
            found = QIcon::fromTheme(name.left(name.size() - 4));
    }
    if (found.isNull()) found = generic_;
    icons_.insert(name, found);
    return found;
}

QVariant StartupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= startup::kStartupColumnCount) return {};
    auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return Q(screen_.CellText(row, index.column()));
        case Qt::CheckStateRole:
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
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    emit checkToggled(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags StartupModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant StartupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= startup::kStartupColumnCount) return {};
    if (role == Qt::DisplayRole) return titles_.value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void StartupModel::setTitles(const QStringList& titles) {
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, startup::kStartupColumnCount - 1);
}

}  // namespace tidyrex::gui
