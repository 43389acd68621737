#pragma once
// A new exclusion for one of the four exclusion lists.

#include <vector>

#include "core/options/list_rows.h"
#include "gui/options/entry_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tidyrex::gui {

class TfrmAddException : public EntryDialog {
    Q_OBJECT
public:
    TfrmAddException(const EntryDialogServices& services, QWidget* parent = nullptr);
    // The show step for a mode and the list it adds to.
    void prepare(options::ExclusionMode mode, std::vector<ListEntry>* rows);
    bool OK() override;
    void Browse();
    options::ExclusionMode mode() const { return mode_; }

    QLineEdit* ExceptionEdit;
    QPushButton* btnBrowse;

private:
    options::ExclusionMode mode_ = options::ExclusionMode::File;
    std::vector<ListEntry>* rows_ = nullptr;
    QLabel* Label1;
    QPushButton *OKButton, *CancelButton;
};

}  // namespace tidyrex::gui
