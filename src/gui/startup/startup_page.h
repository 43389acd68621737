#pragma once
// StartupTab: the programs a session starts — tool bar tb_Startup with its drop-down,
// the virtual list lstStartup with its context menu pmnuStartup (Move to... included),
// the status bar StartupStatus, and the new-entry dialog. Every change is written to
// disk by the engine, and the list is read again afterwards.

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/startup/startup_screen.h"
#include "gui/module_page.h"
#include "gui/row_table.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace tidyrex::gui {

class ModuleHost;
class StartupModel;
class TfrmCreateNewStartup;

inline constexpr std::string_view kStartupSettingsKey = "\\Software\\Pelmora Software\\Tidyrex\\Startup\\";

// The list: a right click selects the row under the mouse, Delete asks to delete the
// row, Space switches the selected row's check box, notes show in the tool tip.
class StartupTable : public RowTable {
    Q_OBJECT
public:
    using RowTable::RowTable;

signals:
    void deletePressed();
    void spacePressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;
};

class StartupPage : public ModulePage {
    Q_OBJECT
public:
    explicit StartupPage(ModuleHost& host, QWidget* parent = nullptr);
    ~StartupPage() override;

    void pageShown() override;
    void pageHidden() override;
    void retext() override;
    void saveLayout() override;
    QSize minimumSizeHint() const override { return {200, 200}; }

    // Commands (the buttons, menu items and keys call these).
    void CreateNew();
    void DisableSelected();
    void EnableSelected();
    void DeleteSelected();
    void MoveSelected(std::size_t place);
    void SetStarts(int row, bool on);
    void SortByColumn(int column);
    void Refresh();

    // For tests and screenshots.
    startup::StartupScreen& screen() { return *screen_; }
    StartupTable* list() const { return lstStartup; }
    StartupModel* model() const { return model_; }
    QMenu* contextMenu() const { return pmnuStartup; }
    QMenu* statusMenu() const { return pmnu_startup; }
    QString statusText() const;
    TfrmCreateNewStartup* createDialog();
    std::optional<std::size_t> selectedRow() const;
    void selectRow(std::size_t row);
    void takeScreenshots(const std::function<void(QWidget*, const QString&)>& save);

signals:
    void operationDone();

private:
    QString Text(std::string_view section, std::string_view key, std::string_view fallback) const;
    startup::StartupConfig makeConfig() const;
    void reload(std::optional<startup::StartupEntry> select = std::nullopt);
    void updateButtons();
    void updateDropDown();
    void updateContextMenu();
    void updateStatus();
    // Tells the outcome: a beep when the action does not apply, a box when refused or
    // when the engine has something to say; then the list is read again.
    void report(const startup::OpResult& result);
    void readSettings();
    void writeSettings();

    ModuleHost& host_;
    std::unique_ptr<startup::StartupScreen> screen_;
    StartupModel* model_ = nullptr;
    bool active_ = false;
    QPointer<TfrmCreateNewStartup> dialog_;

    QToolBar* tb_Startup = nullptr;
    QToolButton* btn_Startup_Create = nullptr;
    QToolButton* btn_Startup_EnDis = nullptr;
    QToolButton* btn_Startup_Delete = nullptr;
    QToolButton* btn_Startup_Note = nullptr;
    QMenu* pmnu_startup = nullptr;
    QAction* pmnu_Startup_Disable = nullptr;
    QAction* pmnu_Startup_Enable = nullptr;
    StartupTable* lstStartup = nullptr;
    QMenu* pmnuStartup = nullptr;
    QAction* pmnuStartup_CreateNew = nullptr;
    QAction* pmnu_Enable_Startup = nullptr;
    QAction* pmnu_Disable_Startup = nullptr;
    QMenu* pmnuStartup_MovetoMenu = nullptr;
    QAction* pmnuStartup_Moveto = nullptr;
    std::array<QAction*, startup::kPlaceCount> moveItems_{};
    QAction* pmnu_Startup_Delete_popup = nullptr;
    QStatusBar* StartupStatus = nullptr;
    QLabel* StartupStatusCount = nullptr;
    QLabel* StartupStatusNote = nullptr;
};

}  // namespace tidyrex::gui
