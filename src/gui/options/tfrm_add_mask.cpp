/*
 * Asks for a file mask and its description, and appends a row to the mask list bound at
 * construction. Unlike the exclusion and temporary-folder dialogs, it reads its texts from its own
 * copy of the language file through ownLanguage(). That copy is reopened each time prepare() runs,
 * and OK() uses the same copy through T_. The constructor calls prepare() once. Calling it again
 * before each show clears the fields and picks up a changed Language setting.
 */
#include "gui/options/tfrm_add_mask.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/options/list_rows.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

TfrmAddMask::TfrmAddMask(const EntryDialogServices& services, std::vector<ListEntry>& rows, QWidget* parent)
    : EntryDialog(services, "TfrmAddMask", parent), rows_(rows) {
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    MaskEdit = new QLineEdit(this);
    MaskEdit->setObjectName("MaskEdit");
    Label1->setBuddy(MaskEdit);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    DescrEdit = new QLineEdit(this);
    DescrEdit->setObjectName("DescrEdit");
    Label2->setBuddy(DescrEdit);
    v->addWidget(Label1);
    v->addWidget(MaskEdit);
    v->addWidget(Label2);
    v->addWidget(DescrEdit);
    v->addStretch(1);
    addOkCancelRow(v, OKButton, "OKButton", CancelButton, "CancelButton");
    setMinimumWidth(380);
    // Called here so that T_ is set before OK() can ever run.
    prepare();
}

void TfrmAddMask::prepare() {
    MaskEdit->clear();
    DescrEdit->clear();
    // Reopens the language file, so a Language setting changed since the last show takes effect.
    T_ = ownLanguage();
    auto T = [&](const char* key, const char* def) { return T_("Masks", key, def); };
    setWindowTitle(T("Title", "Add mask"));
    Label1->setText(T("Label", "Enter new mask") + ":");
    Label2->setText(T("Label2", "Enter mask description") + ":");
    OKButton->setText(T("OK", "OK"));
    CancelButton->setText(T("Cancel", "Cancel"));
    MaskEdit->setToolTip(T("FieldHint", "This is field to enter new mask of files"));
    DescrEdit->setToolTip(T("Field2Hint", "This is field to enter new mask description"));
    OKButton->setToolTip(T("OKHint", "Add mask to list"));
    CancelButton->setToolTip(T("CancelHint", "Cancel addition"));
    MaskEdit->setAccessibleName(T("Label", "Enter new mask"));
    DescrEdit->setAccessibleName(T("Label2", "Enter mask description"));
    OKButton->setAccessibleName(OKButton->text());
    CancelButton->setAccessibleName(CancelButton->text());
    // Runs after the texts are set, so the letters come from the translated captions.
    AssignMnemonics(this);
    MaskEdit->setFocus();
}

bool TfrmAddMask::OK() {
    std::string mask = S(MaskEdit->text()), description = S(DescrEdit->text());
    // The caption comes from the same language file as the labels.
    QString caption = T_("Masks", "Attention", "Attention");
    // The check also receives the description. On a refusal the warning is shown and the dialog
    // stays open.
    switch (options::CheckNewMask(rows_, mask, description)) {
        case options::MaskRefusal::Empty:
            warn(caption, T_("Masks", "YouMust", "You must enter the mask of files") + ".");
            return false;
        case options::MaskRefusal::Present:
            warn(caption, T_("Find", "Present", "This mask already present") + "!");
            return false;
        case options::MaskRefusal::None: break;
    }
    // Appends to the list held by reference, which is the dialog's own vector.
    rows_.push_back(options::NewMaskRow(std::move(mask), std::move(description)));
    accept();
    return true;
}

}  // namespace tidyrex::gui
