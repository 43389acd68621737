/*
 * Edits one existing row of the mask list or of an exclusion list in place. prepare stores the
 * mode, the list and the row index, sets every text from the "Change" language section and fills
 * the fields from that row. OK then checks the first field and writes the fields back into the
 * same row. The description field is shown only in "Mask" mode. prepare must run before OK,
 * because OK reads the cached text function, the list, the row and the mode that prepare stores.
 */
#include "gui/options/tfrm_change_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/options/list_rows.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

TfrmChangeData::TfrmChangeData(const EntryDialogServices& services, QWidget* parent)
    : EntryDialog(services, "TfrmChangeData", parent) {
    // The two stretches put the fields between them, so a lone field stays vertically centred when
    // the description pair is hidden.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* v = new QVBoxLayout(this);
    v->addStretch(1);
    lblMask = new QLabel(this);
    lblMask->setObjectName("lblMask");
    edtMask = new QLineEdit(this);
    edtMask->setObjectName("edtMask");
    lblMask->setBuddy(edtMask);
    lblDescr = new QLabel(this);
    lblDescr->setObjectName("lblDescr");
    edtDescr = new QLineEdit(this);
    edtDescr->setObjectName("edtDescr");
    lblDescr->setBuddy(edtDescr);
    for (QWidget* w : {static_cast<QWidget*>(lblMask), static_cast<QWidget*>(edtMask), static_cast<QWidget*>(lblDescr),
                       static_cast<QWidget*>(edtDescr)})
        v->addWidget(w);
    // The single field of the exclusion modes sits in the middle.
    v->addStretch(1);
    addOkCancelRow(v, btnOK, "btnOK", btnCancel, "btnCancel");
    setMinimumSize(420, 170);
}

void TfrmChangeData::prepare(const QString& mode, std::vector<ListEntry>* rows, int row) {
    mode_ = mode;
    rows_ = rows;
    row_ = row;
    // Both fields are cleared first, so a null list or an out-of-range row leaves them empty
    // rather than holding the previous call's text.
    edtMask->clear();
    edtDescr->clear();
    // The text function is kept because OK needs it for its warning.
    T_ = ownLanguage();
    auto T = [&](const char* key, const char* def) { return T_("Change", key, def); };
    setWindowTitle(T("Title", "Change data"));
    btnOK->setText(T("btnOk", "Ok"));
    btnCancel->setText(T("btnCancel", "Cancel"));
    bool mask = mode == "Mask";
    lblDescr->setVisible(mask);
    edtDescr->setVisible(mask);
    QString label;
    // "ExFolder" and "EmptyFolder" get the folder label. "ExFile", "Dupes" and any other mode fall
    // through to the exception label.
    if (mask)
        label = T("ChangeMask", "Mask");
    else if (mode == "ExFolder" || mode == "EmptyFolder")
        label = T("ChangeExFolder", "Folder");
    else
        label = T("ChangeExFile", "Exception");
    lblMask->setText(label + ":");
    edtMask->setAccessibleName(label);
    lblDescr->setText(T("ChangeMaskDescription", "Description") + ":");
    edtDescr->setAccessibleName(T("ChangeMaskDescription", "Description"));
    if (rows && row >= 0 && row < static_cast<int>(rows->size())) {
        const ListEntry& e = (*rows)[static_cast<std::size_t>(row)];
        edtMask->setText(Q(e.first()));
        // The description is loaded only when the row has a second field. Otherwise it stays
        // empty.
        if (mask && e.fields.size() > 1) edtDescr->setText(Q(e.fields[1]));
    }
    for (QPushButton* b : {btnOK, btnCancel}) b->setAccessibleName(b->text());
    AssignMnemonics(this);
    edtMask->setFocus();
}

// When the text is refused, the warning is shown and the dialog is rejected, so it closes without
// writing anything and reports false. When the row is out of range, nothing is written but the
// dialog is still accepted.
bool TfrmChangeData::OK() {
    if (!options::ChangeAccepted(S(edtMask->text()))) {
        plain(T_("Change", "Warning", "Warning"), T_("Change", "Warning_Message", "Please enter mask (or exception)"));
        reject();
        return false;
    }
    if (rows_ && row_ >= 0 && row_ < static_cast<int>(rows_->size())) {
        ListEntry& e = (*rows_)[static_cast<std::size_t>(row_)];
        e.fields[0] = S(edtMask->text());
        if (mode_ == "Mask") {
            // Grows a one-field mask row to two fields. For example, mask "*.bak" with an empty
            // description becomes {"*.bak", "*.bak"}.
            if (e.fields.size() < 2) e.fields.resize(2);
            // An empty field would drop out of the list file's line, and the row with it.
            e.fields[1] = edtDescr->text().isEmpty() ? e.fields[0] : S(edtDescr->text());
        }
    }
    accept();
    return true;
}

}  // namespace tidyrex::gui
