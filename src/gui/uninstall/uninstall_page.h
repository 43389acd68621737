#pragma once
// UninstallTab: the installed software — tool bar with its menus, publisher list,
// quick search, the virtual list UninstallVirtualList and the status bar bpTotal.
// Loading and removals run on the job runner; the window repaints throughout.

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/uninstall/package_source.h"
#include "core/uninstall/removal_plan.h"
#include "core/uninstall/uninstall_screen.h"
#include "gui/module_page.h"
#include "gui/row_table.h"
#include "gui/uninstall/software_centre.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace tidyrex::gui {

class ModuleHost;
class TfrmRemoval;
class UninstallModel;

inline constexpr std::string_view kUninstallSettingsKey = "\\Software\\Pelmora Software\\Tidyrex\\Uninstall\\";

// The list: a right click selects the row under the mouse, the Delete key (on its
// release) asks for the uninstall, cut texts show in a tool tip.
class UninstallTable : public RowTable {
    Q_OBJECT
public:
    using RowTable::RowTable;

signals:
    void deleteReleased();
    void checkAllPressed();  // Ctrl+A checks every row (the table would only highlight them)
    void inputEnded();  // mouse-up or key-up: the action states are checked

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class UninstallPage : public ModulePage {
    Q_OBJECT
public:
    explicit UninstallPage(ModuleHost& host, QWidget* parent = nullptr);
    ~UninstallPage() override;

    void pageShown() override;
    void pageHidden() override;
    void retext() override;
    void saveLayout() override;
    QSize minimumSizeHint() const override { return {200, 200}; }

    // Commands.
    void Uninstall();
    void Refresh();
    void HideRows();
    void RestoreRows();
    void SelectAll(bool on);
    void SortByColumn(int column);
    void AddRemovePrograms();
    void ApplyPublisher();

    // For tests and screenshots.
    bool loading() const { return loading_; }
    bool removing() const { return removing_; }
    uninstall::UninstallScreen& screen() { return *screen_; }
    UninstallTable* list() const { return UninstallVirtualList; }
    UninstallModel* model() const { return model_; }
    QComboBox* groups() const { return UninstallGroups; }
    QLineEdit* search() const { return edt_Uninstall_Search; }
    QLabel* searchPlaceholder() const { return lbl_Uninstall_Search; }
    QMenu* itemsMenu() const { return pmnu_Uninstall; }
    QString statusText() const;
    TfrmRemoval* removalDialog() const;
    // Where removals and plans come from (tests point it at their own tools).
    void setPackageSystem(platform::PackageSystem system);
    void takeScreenshots(const std::function<void(QWidget*, const QString&)>& save);

signals:
    void loaded();
    void removalFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString Text(std::string_view section, std::string_view key, std::string_view fallback) const;
    QString SizeText(std::uint64_t bytes) const;
    void startLoad(bool refresh);
    void adopt(uninstall::LoadedInventory fresh);
    void rebuild(const std::function<void()>& change);
    void updateActions();
    void updateStatus();
    void updatePlaceholder();
    std::optional<std::size_t> firstSelectedRow() const;
    void removalEnded(const std::vector<uninstall::RemovalResult>& results);
    void readSettings();
    void writeSettings();
    void writeSwitch(const char* value, bool on);

    ModuleHost& host_;
    platform::PackageSystem packages_;
    std::unique_ptr<uninstall::PackageSource> source_;
    std::unique_ptr<uninstall::UninstallScreen> screen_;
    UninstallModel* model_ = nullptr;
    bool active_ = false;
    bool loading_ = false;
    bool removing_ = false;
    QPointer<TfrmRemoval> dialog_;
    SoftwareCentre centre_;

    QToolBar* tb_Uninstall = nullptr;
    QToolButton* btnUninstall = nullptr;
    QToolButton* btn_Uninstall_View = nullptr;
    QToolButton* btn_Uninstall_Items = nullptr;
    QToolButton* btnTools = nullptr;
    QToolButton* btnShowNote = nullptr;
    QMenu* pmnu_Uninstall_View = nullptr;
    QAction* ShowUpdates = nullptr;
    QAction* ShowHidden = nullptr;
    QMenu* pmnu_Uninstall = nullptr;
    QAction* pmnu_Uninstall_Hide = nullptr;
    QAction* pmnu_Uninstall_Restore = nullptr;
    QAction* pmnu_Uninstall_SelectAll = nullptr;
    QAction* pmnu_Uninstall_SelectNone = nullptr;
    QAction* pmnu_Uninstall_Refresh = nullptr;
    QMenu* pmnu_Tools = nullptr;
    QAction* pmnu_Tools_AddRemoveSoft = nullptr;
    QComboBox* UninstallGroups = nullptr;
    QLineEdit* edt_Uninstall_Search = nullptr;
    QLabel* lbl_Uninstall_Search = nullptr;
    UninstallTable* UninstallVirtualList = nullptr;
    QStatusBar* bpTotal = nullptr;
    QLabel* bpTotalText = nullptr;
};

}  // namespace tidyrex::gui
