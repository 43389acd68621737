/*
 * Adds a temporary-folder row, or edits one in place, with a folder name, a clean-up method and an
 * active flag. prepare() must run before each show. It binds the list and the row to edit, fills
 * the fields from that row or with defaults, and sets the texts. OK() writes straight into the
 * chosen row when editing. When adding, it checks the name against the list and appends only if
 * nothing refuses it.
 */
#include "gui/options/tfrm_add_temporary_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/options/list_rows.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

TfrmAddTemporaryFolder::TfrmAddTemporaryFolder(const EntryDialogServices& services, QWidget* parent)
    : EntryDialog(services, "TfrmAddTemporaryFolder", parent) {
    auto* v = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName("lblTitle");
    auto* row = new QHBoxLayout;
    edtFolderName = new QLineEdit(this);
    edtFolderName->setObjectName("edtFolderName");
    lblTitle->setBuddy(edtFolderName);
    btnBrowse = new QPushButton(this);
    btnBrowse->setObjectName("btnBrowse");
    row->addWidget(edtFolderName, 1);
    row->addWidget(btnBrowse);
    lblTitle2 = new QLabel(this);
    lblTitle2->setObjectName("lblTitle2");
    // Only the two methods: a typed text would count as "Delete", the folder itself.
    cb_cleanmeth = new QComboBox(this);
    cb_cleanmeth->setObjectName("cb_cleanmeth");
    // Two empty items: index 0 is Clean up, index 1 is Delete. Their texts are set in prepare. OK
    // stores index 1 as "1" and index 0 as "0".
    cb_cleanmeth->addItems({QString(), QString()});
    lblTitle2->setBuddy(cb_cleanmeth);
    cbox_activate = new QCheckBox(this);
    cbox_activate->setObjectName("cbox_activate");
    v->addWidget(lblTitle);
    v->addLayout(row);
    v->addWidget(lblTitle2);
    v->addWidget(cb_cleanmeth);
    v->addWidget(cbox_activate);
    v->addStretch(1);
    addOkCancelRow(v, btnOk, "btnOk", btnCancel, "btnCancel");
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmAddTemporaryFolder::Browse);
    setMinimumWidth(420);
}

void TfrmAddTemporaryFolder::prepare(std::vector<ListEntry>* rows, int editRow) {
    rows_ = rows;
    row_ = editRow;
    auto T = [&](const char* key, const char* def) { return services_.text("AddFolder", key, def); };
    setWindowTitle(T("Title", "Add new temporary folder"));
    lblTitle->setText(T("lblTitle", "Enter folder name") + ":");
    lblTitle2->setText(T("lblTitle2", "Select Clean up method") + ":");
    btnOk->setText(T("btnOk", "Ok"));
    btnCancel->setText(T("btnCancel", "Cancel"));
    btnBrowse->setText(T("btnBrowse", "Browse"));
    cbox_activate->setText(T("cbox_activate", "Activate"));
    cb_cleanmeth->setItemText(0, T("method_clean", "Clean up"));
    cb_cleanmeth->setItemText(1, T("method_delete", "Delete"));
    edtFolderName->setAccessibleName(T("lblTitle", "Enter folder name"));
    cb_cleanmeth->setAccessibleName(T("lblTitle2", "Select Clean up method"));
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{btnOk, btnCancel, btnBrowse, cbox_activate})
        b->setAccessibleName(b->text());
    // With no list, or an editRow outside it, the dialog adds a new row; row_ is set to -1 so that
    // OK does the same.
    const ListEntry* e = (rows && editRow >= 0 && editRow < static_cast<int>(rows->size()))
                             ? &(*rows)[static_cast<std::size_t>(editRow)]
                             : nullptr;
    if (!e) row_ = -1;
    edtFolderName->setText(e ? Q(e->first()) : QString());
    // A second field of "1" selects Delete. For example, fields {folder, "1"} shows Delete. A
    // missing second field, or any other value, shows Clean up.
    cb_cleanmeth->setCurrentIndex(e && e->fields.size() > 1 && e->fields[1] == "1" ? 1 : 0);
    // New rows start active.
    cbox_activate->setChecked(e ? e->active : true);
    // Runs after the texts are set, so the letters come from the translated captions.
    AssignMnemonics(this);
    edtFolderName->setFocus();
}

void TfrmAddTemporaryFolder::Browse() {
    // A cancelled browse returns an empty string and leaves the typed name alone.
    QString folder = browse(QStringLiteral("Select folder:"));
    if (!folder.isEmpty()) edtFolderName->setText(folder);
}

bool TfrmAddTemporaryFolder::OK() {
    if (!rows_) return false;
    std::string folder = S(edtFolderName->text());
    bool deleteFolder = cb_cleanmeth->currentIndex() == 1;
    // Editing writes straight into the row without passing through CheckNewTempFolder.
    if (row_ >= 0) {
        ListEntry& e = (*rows_)[static_cast<std::size_t>(row_)];
        e.fields[0] = folder;
        // Grows a row that has only one field, so the method has a slot to be written into.
        if (e.fields.size() < 2) e.fields.resize(2);
        e.fields[1] = deleteFolder ? "1" : "0";
        e.active = cbox_activate->isChecked();
        accept();
        return true;
    }
    // Refusals are shown in a plain message box, with no icon.
    QString caption = services_.text("Change", "Warning", "Warning");
    switch (options::CheckNewTempFolder(*rows_, folder)) {
        case options::TempFolderRefusal::Empty:
            plain(caption, services_.text("AddFolder", "Warning_Message", "Please enter mask (or exception)"));
            return false;
        case options::TempFolderRefusal::Exists:
            plain(caption, services_.text("AddFolder", "Exists_Message", "This folder already exists"));
            return false;
        case options::TempFolderRefusal::None: break;
    }
    // The new row carries the chosen method and the active flag.
    rows_->push_back(options::NewTempFolderRow(std::move(folder), deleteFolder, cbox_activate->isChecked()));
    accept();
    return true;
}

}  // namespace tidyrex::gui
