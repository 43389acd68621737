#pragma once
// A new file mask for the mask list.

#include <vector>

#include "core/settings/rule_lists.h"
#include "gui/options/entry_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tidyrex::gui {

class TfrmAddMask : public EntryDialog {
    Q_OBJECT
public:
    TfrmAddMask(const EntryDialogServices& services, std::vector<ListEntry>& rows, QWidget* parent = nullptr);
    // The show step: both fields cleared, the texts of the language the settings name.
    void prepare();
    bool OK() override;

    QLineEdit* MaskEdit;
    QLineEdit* DescrEdit;

private:
    std::vector<ListEntry>& rows_;
    TextFn T_;
    QLabel *Label1, *Label2;
    QPushButton *OKButton, *CancelButton;
};

}  // namespace tidyrex::gui
