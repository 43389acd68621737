#pragma once
// A new or changed row of the custom-folder list.

#include <vector>

#include "core/settings/rule_lists.h"
#include "gui/options/entry_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tidyrex::gui {

class TfrmCustom : public EntryDialog {
    Q_OBJECT
public:
    TfrmCustom(const EntryDialogServices& services, QWidget* parent = nullptr);
    // editRow < 0: mode "New"; otherwise mode "Edit" of that row.
    void prepare(std::vector<ListEntry>* rows, int editRow);
    bool OK() override;
    void Browse();
    // The check made after every change of the days field.
    void DaysChanged();
    bool editing() const { return row_ >= 0; }

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QCheckBox* Activate_Field;
    QPushButton* btnBrowse;

private:
    std::vector<ListEntry>* rows_ = nullptr;
    int row_ = -1;
    QLabel *Title0, *Title1, *Title2, *Title3, *Title4;
    QPushButton *btnOK, *btnCancel;
};

}  // namespace tidyrex::gui
