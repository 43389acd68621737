/*
 * Shows one of the Options dialog's rule lists. A table model reads and writes the dialog's own
 * vector of entries by reference, and a panel puts tool buttons, a tree view, a context menu and a
 * status line around it. The model keeps no copy, so any change made straight to the vector must
 * be followed by reload() or refresh() before the view is used again. Add and Edit only call the
 * onAdd and onEdit hooks the dialog supplies. Remove, the check-all commands and sorting change
 * the vector here. Keys reach the commands through an event filter on the view, and the Edit and
 * Remove buttons follow the selection.
 */
#include "gui/options/options_list_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/options/list_rows.h"
#include "gui/list_keys.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

// ---- model ---------------------------------------------------------------------

ListRowsModel::ListRowsModel(std::vector<ListEntry>& rows, bool checkable, int columns, CellText cell,
                             QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), checkable_(checkable), columns_(columns), cell_(std::move(cell)) {}

void ListRowsModel::setHeaders(const QStringList& headers) {
    headers_ = headers;
    // Announces every column, even when fewer headers were given. Columns without a header fall
    // back to the base class's header text.
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void ListRowsModel::reload() {
    // The vector already holds the new rows, so an empty reset pair is enough. It makes views drop
    // their cached indexes and row count. Without it, a view could read rows past the end of a
    // vector that shrank.
    beginResetModel();
    endResetModel();
}

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    // Refuses indexes whose row lies past the current vector, for example a stale index read
    // before a reload.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ListEntry& e = rows_[static_cast<std::size_t>(index.row())];
    // The tooltip repeats the cell text, so a cell cut short by its column can still be read in
    // full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return cell_(e, index.column());
    // Only column 0 carries the check box, and only in checkable lists.
    if (role == Qt::CheckStateRole && checkable_ && index.column() == 0) return e.active ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool ListRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The check state of column 0 is the only thing that can be set. Any other edit is refused.
    if (!index.isValid() || role != Qt::CheckStateRole || !checkable_ || index.column() != 0) return false;
    // Writes straight into the shared vector, so ticking a box changes the dialog's row at once.
    // PartiallyChecked counts as off.
    rows_[static_cast<std::size_t>(index.row())].active = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ListRowsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag the view would not toggle the box on a click or on Space.
    if (checkable_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- panel ---------------------------------------------------------------------

namespace {
// Builds a flat tool button with its text beside the icon. StrongFocus lets it take focus by Tab
// as well as by click.
QToolButton* CommandButton(const QString& name, const char* icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Takes the icon from the desktop theme. It is a null icon where the theme lacks the name.
    b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}
}  // namespace

OptionsListPanel::OptionsListPanel(const Setup& setup, std::vector<ListEntry>& rows, ListRowsModel::CellText cell,
                                   QWidget* parent)
    : QWidget(parent), setup_(setup) {
    // Every object name derives from setup.name. For example, "MaskBox" gives "pnl_MaskBox",
    // "btnAdd_MaskBox" and "lblStatus_MaskBox".
    setObjectName(QStringLiteral("pnl_%1").arg(QLatin1String(setup.name)));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    QString name = QLatin1String(setup.name);
    btnAdd_ = CommandButton("btnAdd_" + name, "list-add", this);
    btnEdit_ = CommandButton("btnEdit_" + name, "document-edit", this);
    btnRemove_ = CommandButton("btnRemove_" + name, "list-remove", this);
    bar->addWidget(btnAdd_);
    bar->addWidget(btnEdit_);
    bar->addWidget(btnRemove_);
    bar->addStretch(1);
    v->addLayout(bar);

    // The model refers to the caller's vector, which must outlive this panel.
    model_ = new ListRowsModel(rows, setup.checkable, setup.columns, std::move(cell), this);
    view_ = new QTreeView(this);
    view_->setObjectName(name);
    UseListKeys(view_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // No in-place editing: changes to a row go through the dialog's onEdit hook.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setModel(model_);
    view_->setHeaderHidden(!setup.header);
    view_->header()->setStretchLastSection(true);
    // Only a clickable header emits sectionClicked, so lists that are not sortable ignore header
    // clicks.
    view_->header()->setSectionsClickable(setup.sortable);
    view_->header()->setSortIndicatorShown(false);
    // Lets eventFilter handle Enter and Delete before the view does.
    view_->installEventFilter(this);
    v->addWidget(view_, 1);
    status_ = new QLabel(this);
    status_->setObjectName("lblStatus_" + name);
    v->addWidget(status_);

    menu_ = new QMenu(this);
    menu_->setObjectName("pmnu_" + name);
    // Action texts start empty; retext fills them in.
    actAdd_ = menu_->addAction(QString(), this, &OptionsListPanel::Add);
    actAdd_->setObjectName("pm_Add_" + name);
    actEdit_ = menu_->addAction(QString(), this, &OptionsListPanel::Edit);
    actEdit_->setObjectName("pm_Edit_" + name);
    // Check all and Remove all exist only in checkable lists. Otherwise their pointers stay null,
    // which retext checks before use.
    if (setup.checkable) {
        menu_->addSeparator();
        actCheckAll_ = menu_->addAction(QString(), this, [this] { CheckAll(true); });
        actCheckAll_->setObjectName("pm_CheckAll_" + name);
        actRemoveAll_ = menu_->addAction(QString(), this, [this] { CheckAll(false); });
        actRemoveAll_->setObjectName("pm_RemoveAll_" + name);
    }
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Edit is enabled or disabled each time the menu pops up, because the menu is not tied to
        // selectionChanged.
        actEdit_->setEnabled(selectedRow() >= 0);
        menu_->popup(view_->viewport()->mapToGlobal(p));
    });
    connect(btnAdd_, &QToolButton::clicked, this, &OptionsListPanel::Add);
    connect(btnEdit_, &QToolButton::clicked, this, &OptionsListPanel::Edit);
    connect(btnRemove_, &QToolButton::clicked, this, &OptionsListPanel::Remove);
    connect(view_, &QTreeView::doubleClicked, this, [this] { Edit(); });
    connect(view_->header(), &QHeaderView::sectionClicked, this, &OptionsListPanel::SortByColumn);
    // Must come after setModel, since setModel installs the selection model that is connected
    // here.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &OptionsListPanel::updateButtons);
    // A reset clears the selection, so Edit and Remove turn off until a row is selected again.
    connect(model_, &QAbstractItemModel::modelReset, this, &OptionsListPanel::updateButtons);
    // Starts with no selection, so Edit and Remove begin disabled.
    updateButtons();
}

void OptionsListPanel::retext(const Texts& t) {
    model_->setHeaders(t.headers);
    btnAdd_->setText(t.add);
    btnAdd_->setToolTip(t.add);
    btnAdd_->setAccessibleName(t.add);
    btnEdit_->setText(t.edit);
    btnEdit_->setToolTip(t.edit);
    btnEdit_->setAccessibleName(t.edit);
    btnRemove_->setText(t.remove);
    btnRemove_->setToolTip(t.remove);
    btnRemove_->setAccessibleName(t.remove);
    actAdd_->setText(t.add);
    actEdit_->setText(t.edit);
    if (actCheckAll_) actCheckAll_->setText(t.checkAll);
    if (actRemoveAll_) actRemoveAll_->setText(t.removeAll);
    // The caption is kept so that refresh and Remove can rebuild the status line from it and the
    // current row count.
    totalRecords_ = t.totalRecords;
    view_->setAccessibleName(t.listName);
    status_->setText(Q(options::StatusLine(S(totalRecords_), model_->rows().size())));
}

void OptionsListPanel::refresh() {
    // The reset drops the selection, so the row index is saved first and selected again if it is
    // still in range. After a sort, that index may hold a different entry.
    int row = selectedRow();
    model_->reload();
    if (row >= 0 && row < model_->rowCount()) selectRow(row);
    status_->setText(Q(options::StatusLine(S(totalRecords_), model_->rows().size())));
    // Sizes every column except the last to its contents. The last column stretches to fill the
    // rest.
    for (int c = 0; c + 1 < model_->columnCount(); ++c) view_->resizeColumnToContents(c);
}

void OptionsListPanel::setStatusText(const QString& text) { status_->setText(text); }
QString OptionsListPanel::statusText() const { return status_->text(); }

int OptionsListPanel::selectedRow() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    // The view allows a single selection, so at most one row is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void OptionsListPanel::selectRow(int row) {
    // Any index out of range, including -1, clears the selection. Remove relies on this when the
    // list becomes empty.
    if (row < 0 || row >= model_->rowCount()) {
        view_->selectionModel()->clearSelection();
        return;
    }
    QModelIndex index = model_->index(row, 0);
    // ClearAndSelect with Rows moves the current index and selects the whole row in one step.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

void OptionsListPanel::updateButtons() {
    bool any = selectedRow() >= 0;
    btnEdit_->setEnabled(any);
    btnRemove_->setEnabled(any);
}

void OptionsListPanel::CheckAll(bool on) {
    options::SetAllActive(model_->rows(), on);
    refresh();
}

void OptionsListPanel::SortByColumn(int column) {
    // Checked again because SortByColumn is public, not only reached through the header.
    if (!setup_.sortable) return;
    // Sorts by the text the column displays, so a translated column sorts by its translation.
    options::SortRows(model_->rows(), [this, column](const ListEntry& e) { return S(model_->cellText(e, column)); });
    refresh();
}

void OptionsListPanel::Add() {
    if (onAdd) onAdd();
}

void OptionsListPanel::Edit() {
    // onEdit takes no argument, so the row it works on is the panel's current selection. Nothing
    // happens without one.
    if (selectedRow() >= 0 && onEdit) onEdit();
}

void OptionsListPanel::Remove() {
    int row = selectedRow();
    if (row < 0) return;
    auto& rows = model_->rows();
    // The text of the row's first column is passed to the confirmation question.
    QString first = Q(rows[static_cast<std::size_t>(row)].first());
    // Without a confirmRemove hook, the row is removed without asking.
    if (!confirmRemove || confirmRemove(first)) {
        std::size_t before = rows.size();
        rows.erase(rows.begin() + row);
        model_->reload();
        // Receives the row count before the erase and the removed index. An empty result clears
        // the selection.
        std::optional<std::size_t> next = options::SelectionAfterRemoval(before, static_cast<std::size_t>(row));
        selectRow(next ? static_cast<int>(*next) : -1);
    }
    // Runs whether or not the row was removed.
    status_->setText(Q(options::StatusLine(S(totalRecords_), rows.size())));
}

bool OptionsListPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == view_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Keypad Enter carries KeypadModifier, hence the second test. Keys with Ctrl, Shift or Alt
        // pass through to the view.
        if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
            switch (k->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // Edits the row instead of pressing the dialog's default button.
                    Edit();
                    // Consuming the key also keeps it from reaching the dialog.
                    return true;
                case Qt::Key_Delete:
                    Remove();
                    // Delete removes the selected row (after any confirmation) and is consumed.
                    return true;
                default: break;
            }
        }
    }
    // All other keys and events take their normal path.
    return QWidget::eventFilter(watched, e);
}

}  // namespace tidyrex::gui
