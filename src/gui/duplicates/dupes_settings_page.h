#pragma once
// The duplicate finder's settings page: the folders to search, the three modes with the
// group selector, the summary of the settings in effect, Load and Search.

#include <vector>

#include "core/duplicates/file_groups.h"
#include "core/duplicates/search_settings.h"
#include "gui/module_page.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace tidyrex::gui {

class DupesModule;

class DupesSettingsPage : public ModulePage {
    Q_OBJECT
public:
    explicit DupesSettingsPage(DupesModule& module);

    void pageShown() override;
    void retext() override;

    // Folder list operations.
    void AddFolder(const QString& folder);
    void RemoveSelected();
    void ClearList();
    void SaveList();
    // The checked folders, in list order.
    std::vector<std::string> CheckedFolders() const;
    // The handler of a mode's radio button.
    void ChooseMode(duplicates::SearchMode mode);
    void ChooseGroup(int index);
    // Fills the group selector from fgroups.ini and selects GroupIndex.
    void FillGroups();
    // The mode whose radio button is checked.
    duplicates::SearchMode checkedMode() const;
    // Checks the radio button of a mode and runs its handler (Load).
    void SetMode(duplicates::SearchMode mode);
    void OpenSettingsDialog();

    QListWidget* pathList() const { return lstPaths; }
    QPushButton* searchButton() const { return btn_Dupes_Search; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadList();
    void updateButtons();
    void rerunCheckedMode();

    DupesModule& module_;
    std::vector<duplicates::FileGroup> groups_;
    bool filling_ = false;
    QListWidget* lstPaths = nullptr;
    QPushButton* btn_Dupes_Add = nullptr;
    QPushButton* btn_Dupes_RemoveFromList = nullptr;
    QPushButton* btn_Dupes_ClearList = nullptr;
    QGroupBox* gb_Settings = nullptr;
    QRadioButton* rb_FileGroups = nullptr;
    QRadioButton* rb_MP3Files = nullptr;
    QRadioButton* rb_UserSettings = nullptr;
    QComboBox* cb_dupes_groups = nullptr;
    QPushButton* btn_Dupes_Settings = nullptr;
    QTextEdit* memo0 = nullptr;
    QPushButton* btn_Dupes_LoadList = nullptr;
    QPushButton* btn_Dupes_Search = nullptr;
};

}  // namespace tidyrex::gui
