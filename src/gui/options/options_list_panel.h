#pragma once
// One rule list of the Options dialog: Add, Edit and Remove buttons, the list (check
// boxes where the list has active flags, an ID column naming the file of each row),
// its context menu and its status line. The rows are the dialog's in-memory list.

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/settings/rule_lists.h"

class QLabel;
class QMenu;
class QAction;
class QToolButton;
class QTreeView;

namespace tidyrex::gui {

// The rows of one list as a table; column texts come from a function so that a
// column can show a translated text (the clean-up method).
class ListRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CellText = std::function<QString(const ListEntry&, int column)>;
    ListRowsModel(std::vector<ListEntry>& rows, bool checkable, int columns, CellText cell, QObject* parent = nullptr);

    void setHeaders(const QStringList& headers);
    // The rows changed outside the model.
    void reload();
    std::vector<ListEntry>& rows() { return rows_; }
    QString cellText(const ListEntry& e, int column) const { return cell_(e, column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ListEntry>& rows_;
    bool checkable_;
    int columns_;
    CellText cell_;
    QStringList headers_;
};

class OptionsListPanel : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        const char* name;        // the list's objectName (MaskBox, lb_TF ...)
        ListKind kind;
        bool checkable = false;  // check boxes and the Check all / Remove all commands
        bool sortable = false;   // a header click sorts by that column
        bool header = true;      // the exclusion lists show no header
        int columns = 2;
    };
    OptionsListPanel(const Setup& setup, std::vector<ListEntry>& rows, ListRowsModel::CellText cell,
                     QWidget* parent = nullptr);

    // Texts: column headers, the status caption and the command texts.
    struct Texts {
        QStringList headers;
        QString add, edit, remove, checkAll, removeAll;
        QString totalRecords;
        QString listName;  // the accessible name of the list
    };
    void retext(const Texts& texts);
    // The rows changed: reload the view and rewrite the status line.
    void refresh();
    void setStatusText(const QString& text);
    QString statusText() const;

    ListKind kind() const { return setup_.kind; }
    QTreeView* view() const { return view_; }
    ListRowsModel* model() const { return model_; }
    QMenu* contextMenu() const { return menu_; }
    // The selected row, or -1.
    int selectedRow() const;
    void selectRow(int row);
    // The commands (also the buttons, the context menu and the keys).
    void CheckAll(bool on);
    void SortByColumn(int column);
    void Add();
    void Edit();
    void Remove();

    // Supplied by the dialog.
    std::function<void()> onAdd;
    std::function<void()> onEdit;
    // Asks before a row is removed (the row's first column); true for Yes.
    std::function<bool(const QString& first)> confirmRemove;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void updateButtons();

    Setup setup_;
    ListRowsModel* model_;
    QTreeView* view_;
    QToolButton *btnAdd_, *btnEdit_, *btnRemove_;
    QLabel* status_;
    QMenu* menu_;
    QAction *actAdd_, *actEdit_, *actCheckAll_ = nullptr, *actRemoveAll_ = nullptr;
    QString totalRecords_;
};

}  // namespace tidyrex::gui
