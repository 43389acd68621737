/*
 * Asks for one new exclusion and appends it to the list handed to prepare(). The widgets are built
 * once in the constructor. prepare() must run before each show: it sets the mode and the target
 * list, clears the field and sets all texts. OK() checks the text against that list, and appends
 * the row and accepts only when nothing refuses it.
 */
#include "gui/options/tfrm_add_exception.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace tidyrex::gui {

TfrmAddException::TfrmAddException(const EntryDialogServices& services, QWidget* parent)
    : EntryDialog(services, "TfrmAddException", parent) {
    // Keeps the dialog above other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    auto* row = new QHBoxLayout;
    ExceptionEdit = new QLineEdit(this);
    ExceptionEdit->setObjectName("ExceptionEdit");
    Label1->setBuddy(ExceptionEdit);
    btnBrowse = new QPushButton(this);
    btnBrowse->setObjectName("btnBrowse");
    row->addWidget(ExceptionEdit, 1);
    row->addWidget(btnBrowse);
    v->addWidget(Label1);
    v->addLayout(row);
    v->addStretch(1);
    // The OK button calls this class's OK(), not accept().
    addOkCancelRow(v, OKButton, "OKButton", CancelButton, "CancelButton");
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmAddException::Browse);
    setMinimumWidth(420);
}

void TfrmAddException::prepare(options::ExclusionMode mode, std::vector<ListEntry>* rows) {
    mode_ = mode;
    rows_ = rows;
    // The Browse button appears only in the two folder modes. In the other modes the text is
    // typed.
    btnBrowse->setVisible(mode == options::ExclusionMode::Folder || mode == options::ExclusionMode::EmptyFolder);
    ExceptionEdit->clear();
    // Texts come from the main window's language file through services_.text.
    auto T = [&](const char* key, const char* def) { return services_.text("Exceptions", key, def); };
    setWindowTitle(T("Title", "Add exclusion"));
    Label1->setText(T("Label", "Enter new exclusion") + ":");
    OKButton->setText(T("OK", "OK"));
    CancelButton->setText(T("Cancel", "Cancel"));
    btnBrowse->setText(T("Browse", "Browse"));
    ExceptionEdit->setToolTip(T("FieldHint", "This is field to enter new exclusion"));
    OKButton->setToolTip(T("OKHint", "Add exclusion to list"));
    CancelButton->setToolTip(T("CancelHint", "Cancel"));
    btnBrowse->setToolTip(T("BrowseHint", "Browse folders"));
    ExceptionEdit->setAccessibleName(T("Label", "Enter new exclusion"));
    // Accessible names are copied after the captions are set, so they follow the current language.
    for (QPushButton* b : {OKButton, CancelButton, btnBrowse}) b->setAccessibleName(b->text());
    // Runs after the texts are set, so the letters are chosen from the translated captions.
    AssignMnemonics(this);
    ExceptionEdit->setFocus();
}

void TfrmAddException::Browse() {
    QString folder = browse(QStringLiteral("Select folder:"));
    // A cancelled browse returns an empty string and leaves the typed text alone.
    if (!folder.isEmpty()) ExceptionEdit->setText(folder);
}

bool TfrmAddException::OK() {
    // Until prepare has supplied a list, OK refuses.
    if (!rows_) return false;
    std::string text = S(ExceptionEdit->text());
    QString caption = services_.text("Exceptions", "Attention", "Attention");
    // On any refusal the warning is shown and the dialog stays open.
    switch (options::CheckNewExclusion(*rows_, text)) {
        case options::ExclusionRefusal::Empty:
            warn(caption, services_.text("Exceptions", "YouMust", "You must enter the exception") + ".");
            return false;
        case options::ExclusionRefusal::Present:
            warn(caption, services_.text("Find", "Present2", "This exclusion arready present") + "!");
            return false;
        case options::ExclusionRefusal::None: break;
    }
    // The row is built according to the mode given to prepare.
    rows_->push_back(options::NewExclusionRow(mode_, std::move(text)));
    accept();
    return true;
}

}  // namespace tidyrex::gui
