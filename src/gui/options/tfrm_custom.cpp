/*
 * Builds or changes one row of the custom-folder list. The row holds a folder, a file mask, the
 * days to keep, a description and an active flag. prepare binds the dialog to the list and, when
 * given a row in range, to that row for editing. DaysChanged checks the days field after each user
 * edit. OK validates through CheckCustomFolder, builds the row with NewCustomRow and then either
 * replaces the edited row or appends a new one. prepare must come before OK: without a list, OK
 * returns false at once.
 */
#include "gui/options/tfrm_custom.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/options/list_rows.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

TfrmCustom::TfrmCustom(const EntryDialogServices& services, QWidget* parent)
    : EntryDialog(services, "TfrmCustom", parent) {
    auto* v = new QVBoxLayout(this);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    Title0 = label("Title0");
    Edit1 = edit("Edit1");
    // Browse opens a folder chooser and puts the chosen folder into the folder field.
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName("btnBrowse");
    btnBrowse->setProperty("noMnemonic", true);
    Title1 = label("Title1");
    Edit2 = edit("Edit2");
    Title2 = label("Title2");
    Edit3 = edit("Edit3");
    // Four characters are enough for the upper limit of 1095. The width fits five zeros plus 16
    // pixels of margin.
    Edit3->setMaxLength(4);
    Edit3->setFixedWidth(Edit3->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    Title3 = label("Title3");
    Title4 = label("Title4");
    Edit4 = edit("Edit4");
    Activate_Field = new QCheckBox(this);
    Activate_Field->setObjectName("Activate_Field");
    Title0->setBuddy(Edit1);
    Title1->setBuddy(Edit2);
    Title2->setBuddy(Edit3);
    Title4->setBuddy(Edit4);

    v->addWidget(Title0);
    auto* folder = new QHBoxLayout;
    folder->addWidget(Edit1, 1);
    folder->addWidget(btnBrowse);
    v->addLayout(folder);
    v->addWidget(Title1);
    v->addWidget(Edit2);
    // "Keep" [days] "days (0-1095)" on one line.
    auto* days = new QHBoxLayout;
    days->addWidget(Title2);
    days->addWidget(Edit3);
    days->addWidget(Title3);
    days->addStretch(1);
    v->addLayout(days);
    v->addWidget(Title4);
    v->addWidget(Edit4);
    v->addWidget(Activate_Field);
    v->addStretch(1);
    addOkCancelRow(v, btnOK, "btnOK", btnCancel, "btnCancel");
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmCustom::Browse);
    // textEdited fires only on user edits and not on setText, so the resets to "0" and the filling
    // in prepare do not rerun the check.
    connect(Edit3, &QLineEdit::textEdited, this, &TfrmCustom::DaysChanged);
    setMinimumWidth(440);
}

void TfrmCustom::prepare(std::vector<ListEntry>* rows, int editRow) {
    rows_ = rows;
    row_ = editRow;
    // The language keys run one ahead of the label names: key "Title1" goes to label Title0, and
    // so on.
    auto T = [&](const char* key, const char* def) { return services_.text("Custom", key, def); };
    setWindowTitle(T("Title", "Edit data"));
    Title0->setText(T("Title1", "Custom folder") + ":");
    Title1->setText(T("Title2", "File mask for custom folder") + ":");
    Title2->setText(T("Title3", "Keep"));
    Title3->setText(T("Title4", "days (0-1095)"));
    Title4->setText(T("Title5", "Folder description") + ":");
    Activate_Field->setText(T("Activate", "Activate record"));
    btnOK->setText(T("OK", "OK"));
    btnCancel->setText(T("Cancel", "Cancel"));
    btnBrowse->setToolTip(T("Browse", "Browse folders"));
    btnBrowse->setAccessibleName(T("Browse", "Browse folders"));
    Edit1->setAccessibleName(T("Title1", "Custom folder"));
    Edit2->setAccessibleName(T("Title2", "File mask for custom folder"));
    Edit3->setAccessibleName(T("Title3", "Keep") + " " + T("Title4", "days (0-1095)"));
    Edit4->setAccessibleName(T("Title5", "Folder description"));
    // The buttons' accessible names copy their texts, so this must follow the setText calls above.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{btnOK, btnCancel, Activate_Field})
        b->setAccessibleName(b->text());
    const ListEntry* e = (rows && editRow >= 0 && editRow < static_cast<int>(rows->size()))
                             ? &(*rows)[static_cast<std::size_t>(editRow)]
                             : nullptr;
    // A null list or an out-of-range row falls back to "New" mode with empty fields.
    if (!e) row_ = -1;
    // Field order: 0 is the folder, 1 the mask, 2 the description and 3 the days. A row with fewer
    // fields leaves the missing ones empty.
    auto field = [&](std::size_t i) { return e && e->fields.size() > i ? Q(e->fields[i]) : QString(); };
    Edit1->setText(field(0));
    Edit2->setText(field(1));
    Edit4->setText(field(2));
    // New rows start at "0" days and inactive.
    Edit3->setText(e ? field(3) : QStringLiteral("0"));
    Activate_Field->setChecked(e ? e->active : false);
    AssignMnemonics(this);
    Edit1->setFocus();
}

void TfrmCustom::Browse() {
    QString folder = browse(services_.text("Custom", "SelectFolder", "Select folder") + ":");
    // A cancelled choice returns an empty string and leaves the folder field as it was.
    if (!folder.isEmpty()) Edit1->setText(folder);
}

// On an illegal symbol or a value over the limit, the user is warned and the field is reset to
// "0", so it never keeps a refused value. The messages name the range 0 to 1095.
void TfrmCustom::DaysChanged() {
    QString caption = services_.text("Custom", "Error", "Error");
    switch (options::CheckDaysWhileTyping(S(Edit3->text()))) {
        case options::DaysRefusal::IllegalSymbol:
            plain(caption, services_.text("Custom", "IllegalSymbolError",
                                          "Illegal symbol in days parameter. It must be number from 0 to 1095"));
            Edit3->setText(QStringLiteral("0"));
            break;
        case options::DaysRefusal::OverLimit:
            plain(caption, services_.text("Custom", "DaysLimitError", "Days limit is 1095. Reenter number."));
            Edit3->setText(QStringLiteral("0"));
            break;
        case options::DaysRefusal::None: break;
    }
}

// Returns false and keeps the dialog open on each refusal.
bool TfrmCustom::OK() {
    if (!rows_) return false;
    std::string folder = S(Edit1->text()), mask = S(Edit2->text()), days = S(Edit3->text());
    QString caption = services_.text("Custom", "Error", "Error");
    // The duplicate check gets the list only for new rows. An edited row is passed null, so its
    // folder and mask are not compared with the other rows.
    switch (options::CheckCustomFolder(row_ >= 0 ? nullptr : rows_, folder, mask, days)) {
        case options::CustomRefusal::FolderOrMaskEmpty:
            plain(caption, services_.text("Custom", "FN_FM_NE", "Folder name or file mask was not entered."));
            return false;
        case options::CustomRefusal::DaysLimit:
            plain(caption, services_.text("Custom", "DaysLimitError", "Days limit is 1095. Reenter number."));
            // Only the days refusal also resets its field, to "0".
            Edit3->setText(QStringLiteral("0"));
            return false;
        case options::CustomRefusal::Exists:
            plain(caption,
                  services_.text("Custom", "FN_FM_EXISTS", "This folder and mask already exists. Try again."));
            return false;
        case options::CustomRefusal::None: break;
    }
    // An empty field would drop out of the list file's line, and the row with it.
    std::string description = S(Edit4->text());
    if (description.empty()) description = mask;
    ListEntry row = options::NewCustomRow(std::move(folder), std::move(mask), std::move(description), std::move(days),
                                          Activate_Field->isChecked());
    if (row_ >= 0) {
        ListEntry& e = (*rows_)[static_cast<std::size_t>(row_)];
        // NewCustomRow builds a fresh row, so the edited row's origin is copied over to keep it
        // unchanged.
        row.origin = e.origin;
        e = std::move(row);
    } else {
        rows_->push_back(std::move(row));
    }
    accept();
    return true;
}

}  // namespace tidyrex::gui
