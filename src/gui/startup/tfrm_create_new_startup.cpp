/*
 * Builds and runs the modal dialog that adds one startup entry. The constructor lays out a radio
 * button per place, a name field, a path field with Browse, and OK and Cancel, and forwards each
 * change to the NewEntryForm in form_, which holds the chosen place, name and path. Prepare has to
 * run before each show: it reads the places for the given config, resets form_, sets the texts and
 * checks the first offered place. OK asks about a system launcher the entry would hide, then calls
 * CreateEntry. Only on Done does it record the new row in created_ and accept; otherwise the
 * dialog stays open.
 */
#include "gui/startup/tfrm_create_new_startup.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/prompter.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

TfrmCreateNewStartup::TfrmCreateNewStartup(TextFn text, Prompter& prompter, QWidget* parent)
    : QDialog(parent), text_(std::move(text)), prompter_(prompter) {
    setObjectName("TfrmCreateNewStartup");
    setModal(true);
    setFixedSize(623, 239);
    // This default can be replaced through setFileChooser. btnBrowseClick treats an empty return
    // as a cancel and leaves the fields as they are.
    chooser_ = [](QWidget* owner, const QString& title) {
        // The desktop's own file dialog where the platform offers one.
        return QFileDialog::getOpenFileName(owner, title, QString(), QStringLiteral("All files (*)"));
    };
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(8);

    gbType = new QGroupBox(this);
    gbType->setObjectName("gbType");
    auto* grid = new QGridLayout(gbType);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    // places_ is filled from a default config so that each radio button gets its object name now.
    // Prepare fills it again from the real config before every show.
    startup::StartupConfig none;
    places_ = startup::EntryPlaces(none);
    for (std::size_t k = 0; k < startup::kPlaceCount; ++k) {
        auto* rb = new QRadioButton(gbType);
        rb->setObjectName(QLatin1String(places_[k].radioName));
        // radios_ keeps the same index as places_, so k picks the same place in the form, the
        // table and the widgets.
        radios_[k] = rb;
        // In table order, two to a line: this user's places on the left.
        grid->addWidget(rb, static_cast<int>(k / 2), static_cast<int>(k % 2));
        // Both the button turned on and the button turned off emit toggled. Only the one turned on
        // reports, so each change makes a single SetPlace call.
        connect(rb, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on) form_.SetPlace(k);
        });
    }
    v->addWidget(gbType);

    auto* fields = new QHBoxLayout;
    gbName = new QGroupBox(this);
    gbName->setObjectName("gbName");
    auto* nl = new QHBoxLayout(gbName);
    nl->setContentsMargins(8, 4, 8, 6);
    edtName = new QLineEdit(gbName);
    edtName->setObjectName("edtName");
    nl->addWidget(edtName);
    fields->addWidget(gbName, 2);
    gbPath = new QGroupBox(this);
    gbPath->setObjectName("gbPath");
    auto* pl = new QHBoxLayout(gbPath);
    pl->setContentsMargins(8, 4, 8, 6);
    edtPath = new QLineEdit(gbPath);
    edtPath->setObjectName("edtPath");
    pl->addWidget(edtPath, 1);
    btnBrowse = new QPushButton(gbPath);
    btnBrowse->setObjectName("btnBrowse");
    // Browse and Cancel are kept out of the default-button role, so Enter in a field presses OK,
    // which is the default.
    btnBrowse->setAutoDefault(false);
    pl->addWidget(btnBrowse);
    fields->addWidget(gbPath, 3);
    v->addLayout(fields);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    // A change the user makes in the name sets the typed mark; Browse's does not.
    connect(edtName, &QLineEdit::textEdited, this, [this](const QString& t) { form_.NameEdited(S(t)); });
    // textChanged fires for setText as well as for typing, so OK's enabled state also follows the
    // name that Prepare and Browse put in.
    connect(edtName, &QLineEdit::textChanged, this, &TfrmCreateNewStartup::updateOk);
    // The path goes to form_ on every change, including Browse's setText and Prepare's clear().
    connect(edtPath, &QLineEdit::textChanged, this, [this](const QString& t) {
        form_.SetPath(S(t));
        updateOk();
    });
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmCreateNewStartup::btnBrowseClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCreateNewStartup::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Captions are set now so the widgets have text before the first Prepare, which sets them
    // again.
    retext();
}

// Each text is looked up by section and key; the third argument is used as the fallback.
void TfrmCreateNewStartup::retext() {
    setWindowTitle(text_("CreateNewStartup", "Title", "Create A New Startup Entry"));
    btnOK->setText(text_("CreateNewStartup", "btnOK", "OK"));
    btnCancel->setText(text_("CreateNewStartup", "btnCancel", "Cancel"));
    btnBrowse->setText(text_("CreateNewStartup", "btnBrowse", "Browse"));
    gbName->setTitle(text_("CreateNewStartup", "edtName", "Name:"));
    gbPath->setTitle(text_("CreateNewStartup", "edtPath", "Path:"));
    gbType->setTitle(text_("CreateNewStartup", "gbType", "The location of entry:"));
    // Fields and groups are named by their captions for assistive technology.
    edtName->setAccessibleName(gbName->title());
    edtPath->setAccessibleName(gbPath->title());
    gbType->setAccessibleName(gbType->title());
    gbName->setAccessibleName(gbName->title());
    gbPath->setAccessibleName(gbPath->title());
    for (QPushButton* b : {btnOK, btnCancel, btnBrowse}) b->setAccessibleName(b->text());
    // The places are the locations themselves, not translated.
    for (std::size_t k = 0; k < startup::kPlaceCount; ++k) {
        // The radio captions come from places_, so they change with the config that Prepare passed
        // in.
        radios_[k]->setText(Q(places_[k].caption));
        radios_[k]->setAccessibleName(radios_[k]->text());
        // A place this system does not offer is hidden rather than disabled, so only offered
        // places can be chosen.
        radios_[k]->setVisible(places_[k].offered);
    }
}

void TfrmCreateNewStartup::Prepare(const startup::StartupConfig& config) {
    config_ = config;
    // places_ has to be refreshed before Reset, because both the first place and the launchers
    // flag are read from it.
    places_ = startup::EntryPlaces(config_);
    // When no place is offered, first equals kPlaceCount. Every use below checks for that before
    // indexing.
    std::size_t first = startup::FirstOfferedPlace(places_);
    // launchers is true only when a place is offered and that place's location member tests false.
    bool launchers = first < startup::kPlaceCount && !places_[first].location;
    form_.Reset(S(text_("CreateNewStartup", "DefName", "NoName")), first, launchers);
    // retext runs after places_ is refreshed, so radio captions and visibility match this config.
    retext();
    // If this radio is already checked, no toggled signal fires, so the next line sets the place
    // directly either way.
    if (first < startup::kPlaceCount) radios_[first]->setChecked(true);
    form_.SetPlace(first);
    // setText does not emit textEdited, so showing the default name does not set the typed mark.
    edtName->setText(Q(form_.name()));
    edtPath->clear();
    // Cleared here so that after a Cancel, created() holds none.
    created_.reset();
    updateOk();
    // With the whole name selected, the first keystroke replaces the default name.
    edtName->setFocus();
    edtName->selectAll();
}

int TfrmCreateNewStartup::Run(const startup::StartupConfig& config) {
    Prepare(config);
    return exec();
}

// OK needs both fields non-empty. A field holding only spaces counts as filled.
void TfrmCreateNewStartup::updateOk() { btnOK->setEnabled(!edtName->text().isEmpty() && !edtPath->text().isEmpty()); }

void TfrmCreateNewStartup::btnBrowseClick() {
    // The chooser's title reuses the Browse caption. With no chooser set, the result is empty and
    // nothing changes.
    QString file = chooser_ ? chooser_(this, text_("CreateNewStartup", "btnBrowse", "Browse")) : QString();
    if (file.isEmpty()) return;
    // Browsed may change the name in form_ as well as the path; both are read back from form_
    // below.
    form_.Browsed(S(file));
    edtPath->setText(Q(form_.path()));
    // The name is set only when it differs, so an unchanged name causes no extra textChanged.
    // Setting it this way does not emit textEdited.
    if (edtName->text() != Q(form_.name())) edtName->setText(Q(form_.name()));
    updateOk();
}

void TfrmCreateNewStartup::btnOKClick() {
    // btnOKClick is public and can be called while OK is disabled, so the state is checked again.
    // A place of kPlaceCount means no place was offered.
    if (!btnOK->isEnabled() || form_.place() >= startup::kPlaceCount) return;
    const startup::EntryPlace& place = places_[form_.place()];
    // The name is taken from the field as shown, not from form_.
    std::string name = S(edtName->text());
    // A user launcher of a system launcher's name takes its place for this user.
    if (auto system = startup::SystemLauncherHiddenBy(config_, place, name)) {
        QString question = text_("CreateNewStartup", "mess_HidesSystem",
                                 "A launcher of the system has the same name: %s. The new entry takes its place for "
                                 "this user, so the system's entry no longer starts. Create it anyway?");
        // The %s in the question is replaced by the hidden system launcher's string().
        question.replace("%s", Q(system->string()));
        // Declining returns before anything is written and leaves the dialog open.
        if (!prompter_.question(this, text_("Main", "Attention", "Attention"), question)) return;
    }
    startup::OpResult r = startup::CreateEntry(config_, place, name, S(edtPath->text()));
    switch (r.outcome) {
        // NotApplicable only beeps, and the dialog stays open.
        case startup::OpOutcome::NotApplicable: QApplication::beep(); return;
        case startup::OpOutcome::Refused:
            // Nothing was written: the user may mend the fields and try again.
            prompter_.message(this, text_("Main", "Attention", "Attention"), Q(r.message), BoxIcon::Warning);
            return;
        case startup::OpOutcome::Done: break;
    }
    // created_ is set only on Done. It holds the entry as the list shows it, built from the same
    // config, place and name.
    created_ = startup::NewEntryRow(config_, place, name);
    // An engine message on success is shown as information before the dialog closes.
    if (!r.message.empty())
        prompter_.message(this, text_("Messages", "Information", "Information"), Q(r.message), BoxIcon::Information);
    accept();
}

}  // namespace tidyrex::gui
