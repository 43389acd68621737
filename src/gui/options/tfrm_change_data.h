#pragma once
// Changes the selected row of the mask list or of an exclusion list.

#include <QString>

#include <vector>

#include "core/settings/rule_lists.h"
#include "gui/options/entry_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tidyrex::gui {

class TfrmChangeData : public EntryDialog {
    Q_OBJECT
public:
    TfrmChangeData(const EntryDialogServices& services, QWidget* parent = nullptr);
    // mode: "Mask", "ExFile", "ExFolder", "EmptyFolder" or "Dupes"; row: the selected row.
    void prepare(const QString& mode, std::vector<ListEntry>* rows, int row);
    bool OK() override;
    const QString& mode() const { return mode_; }

    QLineEdit* edtMask;
    QLineEdit* edtDescr;

private:
    QString mode_;
    std::vector<ListEntry>* rows_ = nullptr;
    int row_ = -1;
    TextFn T_;
    QLabel *lblMask, *lblDescr;
    QPushButton *btnOK, *btnCancel;
};

}  // namespace tidyrex::gui
