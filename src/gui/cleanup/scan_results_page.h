#pragma once
// ScanTab_Results: the found items of the last scan — tool bar, group filter, the
// virtual list TempFileList with its context menu, and the status bar.


#include <vector>

#include "core/cleanup/delete_selected.h"
#include "gui/module_page.h"
#include "gui/row_table.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;

namespace tidyrex::gui {

class CleanupModule;
class ResultsModel;

// The list: a right click highlights the row under the mouse, Delete takes the
// highlighted rows out of the list, and cut texts show in a tool tip.
class ResultsTable : public RowTable {
    Q_OBJECT
public:
    using RowTable::RowTable;

signals:
    void deletePressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class ScanResultsPage : public ModulePage {
    Q_OBJECT
public:
    ScanResultsPage(CleanupModule& module, QWidget* parent = nullptr);

    void pageShown() override;
    void pageHidden() override;
    void retext() override;
    void saveLayout() override;
    // The sidebar may take up to 350 of the smallest window: the page then gives way
    // (clips) instead of narrowing the sidebar the user chose.
    QSize minimumSizeHint() const override { return {200, 200}; }

    // The filter's change handler: rebuilds the rows of the chosen group.
    void ApplyFilter();
    enum class Selection { All, None, Invert };
    void MarkRows(Selection which);
    void RemoveFromList();
    void LocalExclusion();
    void GlobalExclusion();
    void OpenFolder();
    void FileInformation();
    void SortByColumn(int column);
    // The removal runs: the rows are dropped while the engine changes the list.
    void beginRemoval();
    // The removal ended: rows rebuilt, buttons set.
    void afterRemoval();

    ResultsTable* list() const { return TempFileList; }
    ResultsModel* model() const { return model_; }
    QComboBox* groups() const { return TempList_Groups; }
    QMenu* contextMenu() const { return PopupMenu1; }
    QString statusText(int panel) const;
    // The highlighted rows, in row order.
    std::vector<std::size_t> highlightedRows() const;
    // The busy panel showed during the last selection command.
    bool busyPanelShownLastTime() const { return busyShown_; }

private:
    void rebuild(bool purge);
    void updateStatus();
    void updateButtons();
    void updateMenu();
    void removeRows(const std::vector<std::size_t>& rows, bool highlightAfter);
    // Tells which paths were not added to an exclusion list (a line cannot hold them).
    void refuseLines(const std::vector<std::string>& paths);
    void restoreWidths();

    CleanupModule& module_;
    ResultsModel* model_ = nullptr;
    bool busyShown_ = false;
    QToolButton* btn_TempList_Delete = nullptr;
    QToolButton* btn_TempList_Info = nullptr;
    QToolButton* btn_TempList_Selection = nullptr;
    QToolButton* btn_TempList_Note = nullptr;
    QMenu* pmnu_TempList = nullptr;
    QAction* pmnu_TempList_SelectAll = nullptr;
    QAction* pmnu_TempList_UnselectAll = nullptr;
    QAction* pmnu_TempList_Invert = nullptr;
    QComboBox* TempList_Groups = nullptr;
    ResultsTable* TempFileList = nullptr;
    QStatusBar* TempListStatus = nullptr;
    QLabel* statusPanels_[3] = {};
    QMenu* PopupMenu1 = nullptr;
    QAction* Openfolderwithfile1 = nullptr;
    QAction* Removefromthelist = nullptr;
    QMenu* AddIgnore = nullptr;
    QAction* mnuLocalExclusion = nullptr;
    QAction* mnuGlobalExclusion = nullptr;
    QAction* pmnu_SelectAll = nullptr;
    QAction* pmnu_UnselectAll = nullptr;
    QAction* Fileinformation1 = nullptr;
};

}  // namespace tidyrex::gui
