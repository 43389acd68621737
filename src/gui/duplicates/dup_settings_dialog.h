/*
 * Declares the duplicate finder's settings dialog and its file-group editor. The settings dialog
 * moves a DupSettingsValues in through load and out through values, and keeps its own groups_
 * vector. The editor is given that vector by reference as target_ and lists a separate rows_
 * vector in lv_Groups.
 */
#pragma once
// The duplicate finder's settings dialog (the three mode pages and the wildcard view)
// and the file-group editor it opens.

#include <QDialog>

#include <vector>

#include "core/duplicates/file_groups.h"
#include "core/duplicates/search_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace tidyrex::gui {

class DupesModule;

// The description of a wildcard's extension from the shared MIME database ("" when none).
QString ExtensionDescription(const QString& wildcard);

class TfrmDupSettings : public QDialog {
    Q_OBJECT
public:
    // The page number is passed as 1 when the dialog is opened for screenshots.
    TfrmDupSettings(DupesModule& module, int page, QWidget* parent = nullptr);

    void load(const duplicates::DupSettingsValues& v);
    duplicates::DupSettingsValues values() const;
    void refreshWildcards();
    void fillGroups();
    // Returns a mutable reference so a TfrmDupAddNewGroup can be built directly on this dialog's
    // groups; the editor must not outlive the dialog.
    std::vector<duplicates::FileGroup>& groups() { return groups_; }
    void OK();
    void Default();
    void ConfigureGroups();

private:
    DupesModule& module_;
    std::vector<duplicates::FileGroup> groups_;
    QPushButton *btnOK, *btnDefault, *btnHelp, *btnClose;
    QTabWidget* PageControl2;
    QLineEdit* edtMask;
    QCheckBox *cb_FileName, *cb_FileSize, *cb_CreationDate, *cb_EditDate, *cb_Content;
    QComboBox* cb_Groups;
    QPushButton* btnConfigureGroups;
    QCheckBox *cb_GFilename, *cb_GFileSize, *cb_GCreationDate, *cb_GEditDate, *cb_GContent;
    QTableWidget* memo_Wildcards;
    QCheckBox *cb_MP3Title, *cb_MP3Artist, *cb_MP3Album;
    QCheckBox *cb_MP3FileName, *cb_MP3FileSize, *cb_MP3CreationDate, *cb_MP3EditDate, *cb_MP3Content;
};

class TfrmDupAddNewGroup : public QDialog {
    Q_OBJECT
public:
    // Works on the settings dialog's groups; OK writes fgroups.ini.
    TfrmDupAddNewGroup(DupesModule& module, std::vector<duplicates::FileGroup>& groups, QWidget* parent = nullptr);

    void Add();
    void Remove();
    void ApplyOrEdit();
    bool OK();
    bool editing() const;

protected:
    void closeEvent(class QCloseEvent* e) override;
    void reject() override;

private:
    void fill();
    void rowSelected();

    DupesModule& module_;
    // Held by reference, so the vector passed in, normally the settings dialog's groups(), has to
    // outlive the editor.
    std::vector<duplicates::FileGroup>& target_;
    std::vector<duplicates::FileGroup> rows_;
    QTreeWidget* lv_Groups;
    QWidget* editPanel;
    QLineEdit *edtGroupID, *edtGroupName, *edtWildcards;
    QGroupBox* gb_GroupsControl;
    QPushButton *btnAdd, *btnRemove, *btnApply, *btnOK, *btnCancel, *btnHelp;
};

}  // namespace tidyrex::gui
