#pragma once
// ScanTab_Start: the scan targets (DriveListBox with Add and Remove), the scan
// modes, standard or quick scan with the quick-scan base information, and Scan.

#include "gui/module_page.h"

#include <string>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tidyrex::gui {

class CleanupModule;

class ScanStartPage : public ModulePage {
    Q_OBJECT
public:
    ScanStartPage(CleanupModule& module, QWidget* parent = nullptr);

    void pageShown() override;
    void pageHidden() override;
    void retext() override;
    void saveLayout() override;
    // The sidebar may take up to 350 of the smallest window: the page then gives way
    // (clips) instead of narrowing the sidebar the user chose.
    QSize minimumSizeHint() const override { return {200, 200}; }

    // Rebuilds the rows from the targets and their marks.
    void FillTargetList();
    void SaveCheckedDrives();
    // Adds a folder row (the Add button, the analyzer's command).
    void AddUserFolder(const QString& path);
    // The same for a path as the file system spells it (bytes that need not be UTF-8).
    void AddUserFolderBytes(const std::string& path);
    void RemoveUserFolder();
    // Add path: the folder dialog, then AddUserFolder.
    void AddPath();
    void UpdateScanButton();
    void ShowBaseInfo();
    void ClearBase();
    // Everything that starts work off (on) while a scan runs.
    void setScanRunning(bool running);

    QTreeWidget* targetList() const { return DriveListBox; }
    QPushButton* scanButton() const { return btnScan; }
    // Test hook: the folder the Add dialog would return (empty: the real dialog).
    std::function<QString()> chooseFolder;

private:
    void modeToggled(QCheckBox* box, const char* value, bool on);
    void chooseStandard(bool standard);
    void updateRemoveButton();
    void targetItemChanged(QTreeWidgetItem* item, int column);
    void rowsFromTargets();

    CleanupModule& module_;
    bool showing_ = false;  // the show step runs: no empty-folder question
    bool filling_ = false;
    QTreeWidget* DriveListBox = nullptr;
    QMenu* pmUserPath = nullptr;
    QAction* AddPathAction = nullptr;
    QAction* RemovePathAction = nullptr;
    QAction* pmnuUpdate = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QRadioButton* rbtnDefault = nullptr;
    QGroupBox* grpModes = nullptr;
    QCheckBox* cb_TempFiles = nullptr;
    QCheckBox* cb_TempFolders = nullptr;
    QCheckBox* cb_EmptyFolders = nullptr;
    QCheckBox* cb_CustomFolders = nullptr;
    QRadioButton* rbtnRapidex = nullptr;
    QGroupBox* grpRapidex = nullptr;
    QLabel* lblBaseCount = nullptr;
    QLabel* lblBaseSize = nullptr;
    QLabel* lblBaseUpdate = nullptr;
    QPushButton* lblClearBase = nullptr;
    QLabel* lblNoBase = nullptr;
    QPushButton* btnScan = nullptr;
};

}  // namespace tidyrex::gui
