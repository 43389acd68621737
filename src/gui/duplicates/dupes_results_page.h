#pragma once
// The duplicate finder's results page: tool bar (Delete, Selection with Auto, Save list
// as, the note), the result list with its menu, the status bar, stored column widths.

#include <functional>
#include <optional>

#include "core/duplicates/dup_screen.h"
#include "gui/module_page.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class QTreeView;

namespace tidyrex::gui {

class DupesModule;
class DupesListModel;

class DupesResultsPage : public ModulePage {
    Q_OBJECT
public:
    explicit DupesResultsPage(DupesModule& module);

    void pageShown() override;
    void pageHidden() override;
    void retext() override;
    void saveLayout() override;

    // Seven columns, or ten in MP3 Files mode.
    void setColumnSet(duplicates::SearchMode mode);
    // The rows changed: model, status text, buttons.
    void refresh();
    void updateButtons();
    std::optional<std::size_t> selectedRow() const;
    void selectRow(std::size_t row);
    // Opens the list menu as for the selected row (its rules applied).
    void prepareMenu();
    void runRowAction(duplicates::RowAction action);

    DupesListModel* model() const { return model_; }
    QTreeView* list() const { return DupesList; }
    QMenu* contextMenu() const { return pm_DupesList; }
    QMenu* selectionMenu() const { return pmnu_DupesList; }
    // The Delete button's menu: Delete selected, Replace by hard links, Replace by reflinks.
    QMenu* deleteMenu() const { return pmnu_Dupes_Delete; }
    QAction* linkHardAction() const { return pm_Dupes_LinkHard; }
    QAction* linkReflinkAction() const { return pm_Dupes_LinkReflink; }
    QLabel* statusText() const { return status0_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction* menuAction(duplicates::ListMenuItem item) const;
    void loadWidths();
    void withRows(const std::function<void()>& change);

    DupesModule& module_;
    DupesListModel* model_ = nullptr;
    QToolButton* btn_Dupes_Delete = nullptr;
    QToolButton* btn_Dupes_Sel = nullptr;
    QToolButton* btn_Dupes_SaveAs = nullptr;
    QToolButton* btn_Dupes_Note = nullptr;
    QMenu* pmnu_DupesList = nullptr;
    QMenu* pmnu_Dupes_Delete = nullptr;
    QAction* pm_Dupes_DeleteChecked = nullptr;
    QAction* pm_Dupes_LinkHard = nullptr;
    QAction* pm_Dupes_LinkReflink = nullptr;
    QAction* pmnu_Dupes_SelectAll = nullptr;
    QAction* pmnu_Dupes_UnselectAll = nullptr;
    QAction* pmnu_Dupes_Invert = nullptr;
    QAction* pmnu_Dupes_Auto = nullptr;
    QTreeView* DupesList = nullptr;
    QMenu* pm_DupesList = nullptr;
    QMenu* pm_Dupes_AddIgnore = nullptr;
    QAction* items_[static_cast<int>(duplicates::ListMenuItem::Count)] = {};
    QAction* pm_Dupes_Local = nullptr;
    QAction* pm_Dupes_Global = nullptr;
    QAction* N8 = nullptr;
    QAction* N6 = nullptr;
    QStatusBar* SB_Dupes = nullptr;
    QLabel* status0_ = nullptr;
    QLabel* status1_ = nullptr;
    bool widthsLoaded_ = false;
};

}  // namespace tidyrex::gui
