#pragma once
// The Options dialog: the shared settings and the rule lists, on eight pages chosen
// through a two-group navigation bar. Every showing loads everything afresh; OK writes
// the lists (each file once) and the settings (one write of the settings store), then
// applies the sound, the language and the shell options; Cancel writes nothing.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/options/options_values.h"
#include "core/settings/rule_lists.h"
#include "gui/options/entry_dialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace tidyrex {
struct ShellPlaces;
namespace platform {
class Environment;
}
}  // namespace tidyrex

namespace tidyrex::gui {

class ModuleHost;
class OptionsListPanel;
class TfrmOptions;

// The window's Options dialog, made at its first use as a child of the window.
TfrmOptions* OptionsDialogOf(ModuleHost& host);
// Where the shell integration writes its launcher and finds the program.
ShellPlaces ProgramShellPlaces(const platform::Environment& env);

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // Pages of PageControl, by index.
    enum Page {
        kMaskPage = 0,
        kTempFTab,
        kCustomPage,
        kExceptionsPage,
        kRemovalMethodPage,
        kPropertiesPage,
        kLogSettings,
        kLanguagePage,
        kPageCount
    };

    explicit TfrmOptions(ModuleHost& host);
    ~TfrmOptions() override;

    // The show step: loads every setting and list afresh. False when the program must
    // close (no Language setting and no language file to offer).
    bool Load();
    // Shows the dialog modally on the Settings page after loading.
    int Execute();
    // OK: checks, saves, applies and closes. False (the dialog stays open) when a value
    // is refused or something could not be written.
    bool OK();
    // Set as Default.
    void Default();
    void ShowPage(int page);
    int currentPage() const;
    // The Add command of the list in front (the Insert key).
    void AddOnCurrentPage();

    // The controls as values, and back.
    options::OptionsValues values() const;
    void setValues(const options::OptionsValues& v);

    RuleLists& lists() { return *lists_; }
    OptionsListPanel* panel(ListKind kind) const;
    const EntryDialogServices& entryServices() const { return entry_; }
    // Runs a list-entry dialog; null: modally. Tests answer the dialogs here.
    std::function<void(QDialog&)> runEntryDialog;
    // The folder browser of this dialog and of the entry dialogs; null: the desktop's.
    std::function<QString(QWidget* parent, const QString& title)> chooseFolder;

    // Draws every page and each list-entry dialog into PNG files (save(widget, name)).
    void takeScreenshots(const std::function<void(QWidget*, const QString&)>& save);

    // Controls, by their names.
    QWidget* OBar;
    QToolButton *OBG1, *OBG2;
    QToolButton *btnSettings, *btnRemoval, *btnLogFile, *btnLanguage;
    QToolButton *btnWildcards, *btnTempFolders, *btnCustomFolders, *btnExclusions;
    QStackedWidget* PageControl;
    QPushButton *btnDefault, *btnOK, *btnCancel;
    // Settings
    QGroupBox *gbScanSettings, *gbProgramProperties, *PriorityBox;
    QCheckBox *cb_ShowHF, *cb_ShowROF, *cb_ShowZL, *cb_ShowLNK;
    QCheckBox *cb_Founded, *cb_ShowSplash, *cb_Sound, *cb_CheckForUpdate, *cb_UpdateUninstall, *cb_UpdateRecycleBin;
    QSlider* ScanPriorityBar;
    QLabel* lblPriority;
    // Removal method
    QGroupBox* rg_MethodSelect;
    QRadioButton *rbPermanentlyDelete, *rbRemoveToRecycle, *rbRemoveToFolder, *rbSecureRemove;
    QLineEdit* edtFolderName;
    QToolButton* btnSelectFolder;
    // Log file
    QCheckBox* LogToFile;
    QLineEdit* LogFileName;
    QGroupBox *gb_Mode, *gb_loglimit;
    QRadioButton *mode_Append, *mode_Overwrite;
    QCheckBox* cb_SizeLimit;
    QLineEdit* edt_limit;
    QLabel *lblKb, *lblLogFileName;
    QPushButton *btnViewLog, *btnClearLog;
    // Language
    QLabel* LangLabel;
    QComboBox* LangComboBox;
    QGroupBox* gbLangInfo;
    QLabel* lblLangInfo;
    // Exclusions
    QTabWidget* ExceptionsTabs;
    QWidget *FilesTab, *FoldersTab, *EmptyTab, *DupesTab, *ReferencesTab;
    QCheckBox *cb_CDROM_ref, *cb_Removable_ref, *cb_Remote_ref, *cb_RAM_ref;

private:
    void buildBar();
    QWidget* buildSettingsPage();
    QWidget* buildRemovalPage();
    QWidget* buildLogPage();
    QWidget* buildLanguagePage();
    QWidget* buildExceptionsPage();
    QWidget* listPage(const char* name, OptionsListPanel* panel);
    OptionsListPanel* makePanel(ListKind kind, const char* name, bool checkable, bool sortable, bool header,
                                int columns);
    void retext();
    void refreshLists();
    void updatePriorityHint();
    void updateFolderControls();
    void showLanguageInfo();
    void selectLanguage(const std::string& name);
    void ShowZLClicked(bool checked);
    void SelectFolder();
    void ViewLog();
    void ClearLogClicked();
    void runDialog(QDialog& dialog);
    void addRow(ListKind kind);
    void editRow(ListKind kind);
    QString T(const char* key, const char* def) const;
    std::filesystem::path defaultLogFile() const;
    std::filesystem::path programConfigFolder() const;
    std::filesystem::path languageFolder() const;
    void showError(const QString& caption, const QString& text);

    ModuleHost& host_;
    EntryDialogServices entry_;
    std::unique_ptr<RuleLists> lists_;
    OptionsListPanel* panels_[kListKindCount] = {};
    QToolButton* pageButtons_[kPageCount] = {};
    bool ControlPanelTool_ = false;
    bool loading_ = false;  // controls being set from values: no questions
};

}  // namespace tidyrex::gui
