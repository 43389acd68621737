#pragma once
// A new or changed row of the temporary-folder list.

#include <vector>

#include "core/settings/rule_lists.h"
#include "gui/options/entry_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tidyrex::gui {

class TfrmAddTemporaryFolder : public EntryDialog {
    Q_OBJECT
public:
    TfrmAddTemporaryFolder(const EntryDialogServices& services, QWidget* parent = nullptr);
    // editRow < 0: mode "New"; otherwise mode "Edit" of that row.
    void prepare(std::vector<ListEntry>* rows, int editRow);
    bool OK() override;
    void Browse();
    bool editing() const { return row_ >= 0; }

    QLineEdit* edtFolderName;
    QComboBox* cb_cleanmeth;
    QCheckBox* cbox_activate;
    QPushButton* btnBrowse;

private:
    std::vector<ListEntry>* rows_ = nullptr;
    int row_ = -1;
    QLabel *lblTitle, *lblTitle2;
    QPushButton *btnOk, *btnCancel;
};

}  // namespace tidyrex::gui
