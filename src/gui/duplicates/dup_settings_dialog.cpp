/*
 * Builds two dialogs for duplicate-search settings. TfrmDupSettings is a three-tab form: general
 * detection options, options for a chosen file group with that group's wildcards, and MP3 tag
 * options. It loads values through ReadDupSettings and stores them with WriteDupSettings on OK.
 * Its Configure button opens TfrmDupAddNewGroup, which edits the group list in rows_ with an
 * Edit/Apply toggle, saves it to fgroups.ini and reloads it into the caller's vector. While an
 * edit is in progress, that editor refuses to close.
 */
#include "gui/duplicates/dup_settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QUrl>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/duplicates/dup_match.h"
#include "core/duplicates/dup_screen.h"
#include "core/settings/settings.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/list_keys.h"
#include "gui/qt_text.h"
#include "core/localisation/localisation.h"
#include "gui/module_host.h"
#include "platform/environment.h"

namespace tidyrex::gui {

using namespace tidyrex::duplicates;

// A wildcard such as "*.mp3" becomes ".mp3", and the MIME database is asked about the name
// "x.mp3"; the first match's comment is returned. "*.*" or "*." gives an empty description, as
// does an extension with no known type.
QString ExtensionDescription(const QString& wildcard) {
    QString ext = wildcard.mid(1);
    if (!ext.startsWith('.') || ext.size() < 2 || ext.contains('*') || ext.contains('?')) return {};
    QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName("x" + ext);
    return types.isEmpty() ? QString() : types.first().comment();
}

namespace {
// Creates a named check box under the given parent and adds it to the given layout.
QCheckBox* Box(const char* name, QWidget* parent, QLayout* layout) {
    auto* c = new QCheckBox(parent);
    c->setObjectName(name);
    layout->addWidget(c);
    return c;
}
// The group box owns a new vertical layout, so callers can reach it through layout().
QGroupBox* Group(const char* name, QWidget* parent) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(name);
    new QVBoxLayout(g);
    return g;
}
// A page of the manual beside the language's start page, in the desktop's browser.
void OpenHelpTopic(ModuleHost& host, std::string_view topic) {
    const AppServices& s = host.services();
    // The help page's path comes from the host's language and the program folder and is turned
    // into a file URL. Nothing opens when the services provide no openUrl.
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(host.language().HelpTopic(s.env->programFolder(), topic).string()));
    if (s.openUrl) s.openUrl(url);
}
}  // namespace

// page selects the tab shown first: 0 for user settings, 1 for file groups, 2 for MP3 files.
TfrmDupSettings::TfrmDupSettings(DupesModule& module, int page, QWidget* parent) : QDialog(parent), module_(module) {
    setObjectName("TfrmDupSettings");
    setFont(module.host().frameWindow()->font());
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnOK = new QPushButton(this);
    btnOK->setObjectName("btnOK");
    btnDefault = new QPushButton(this);
    btnDefault->setObjectName("btnDefault");
    btnHelp = new QPushButton(this);
    btnHelp->setObjectName("btnHelp");
    btnClose = new QPushButton(this);
    btnClose->setObjectName("btnClose");
    bar->addWidget(btnOK);
    bar->addWidget(btnDefault);
    bar->addWidget(btnHelp);
    bar->addStretch();
    bar->addWidget(btnClose);
    v->addLayout(bar);
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName("PageControl2");
    v->addWidget(PageControl2);

    // The tab pages are created without a parent, and addTab below takes ownership of them.
    auto* user = new QWidget;
    user->setObjectName("UserSettingsTab");
    auto* uv = new QVBoxLayout(user);
    auto* lblWildcard = new QLabel(user);
    lblWildcard->setObjectName("lblWildcard");
    edtMask = new QLineEdit(user);
    edtMask->setObjectName("edtMask");
    lblWildcard->setBuddy(edtMask);
    uv->addWidget(lblWildcard);
    uv->addWidget(edtMask);
    auto* gb1 = Group("gb_DetectBy", user);
    cb_FileName = Box("cb_FileName", gb1, gb1->layout());
    cb_FileSize = Box("cb_FileSize", gb1, gb1->layout());
    cb_CreationDate = Box("cb_CreationDate", gb1, gb1->layout());
    cb_EditDate = Box("cb_EditDate", gb1, gb1->layout());
    cb_Content = Box("cb_Content", gb1, gb1->layout());
    uv->addWidget(gb1);
    uv->addStretch();

    auto* fg = new QWidget;
    fg->setObjectName("FileGroupsTab");
    auto* fv = new QGridLayout(fg);
    cb_Groups = new QComboBox(fg);
    cb_Groups->setObjectName("cb_Groups");
    btnConfigureGroups = new QPushButton(fg);
    btnConfigureGroups->setObjectName("btnConfigureGroups");
    fv->addWidget(cb_Groups, 0, 0);
    fv->addWidget(btnConfigureGroups, 0, 1);
    auto* gb2 = Group("gb_DetectBy2", fg);
    cb_GFilename = Box("cb_GFilename", gb2, gb2->layout());
    cb_GFileSize = Box("cb_GFileSize", gb2, gb2->layout());
    cb_GCreationDate = Box("cb_GCreationDate", gb2, gb2->layout());
    cb_GEditDate = Box("cb_GEditDate", gb2, gb2->layout());
    cb_GContent = Box("cb_GContent", gb2, gb2->layout());
    // The stretch keeps the group-tab check boxes packed at the top next to the taller wildcard
    // table.
    static_cast<QVBoxLayout*>(gb2->layout())->addStretch();
    fv->addWidget(gb2, 1, 0, 1, 1, Qt::AlignTop);
    auto* gbW = Group("gb_Wildcards", fg);
    memo_Wildcards = new QTableWidget(0, 2, gbW);
    memo_Wildcards->setObjectName("memo_Wildcards");
    UseListKeys(memo_Wildcards);
    memo_Wildcards->horizontalHeader()->setStretchLastSection(true);
    memo_Wildcards->verticalHeader()->hide();
    memo_Wildcards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gbW->layout()->addWidget(memo_Wildcards);
    fv->addWidget(gbW, 1, 1);
    fv->setColumnStretch(1, 1);

    auto* mp3 = new QWidget;
    mp3->setObjectName("MP3FilesTab");
    auto* mv = new QVBoxLayout(mp3);
    auto* gb3 = Group("gb_DetectBy3", mp3);
    auto* tags = Group("gb_ID3Tags", gb3);
    cb_MP3Title = Box("cb_MP3Title", tags, tags->layout());
    cb_MP3Artist = Box("cb_MP3Artist", tags, tags->layout());
    cb_MP3Album = Box("cb_MP3Album", tags, tags->layout());
    auto* data = Group("gb_FileData", gb3);
    cb_MP3FileName = Box("cb_MP3FileName", data, data->layout());
    cb_MP3FileSize = Box("cb_MP3FileSize", data, data->layout());
    cb_MP3CreationDate = Box("cb_MP3CreationDate", data, data->layout());
    cb_MP3EditDate = Box("cb_MP3EditDate", data, data->layout());
    cb_MP3Content = Box("cb_MP3Content", data, data->layout());
    auto* row = new QHBoxLayout;
    row->addWidget(tags, 0, Qt::AlignTop);
    row->addWidget(data, 0, Qt::AlignTop);
    // Group() already gave gb3 a vertical layout, and Qt's setLayout does nothing on a widget that
    // has one. The old layout is deleted first so the two boxes can sit side by side.
    delete gb3->layout();
    gb3->setLayout(row);
    mv->addWidget(gb3);
    mv->addStretch();

    // Texts.
    auto T = [&](const char* key, const char* def) { return module_.Text("DupSettings", key, def); };
    setWindowTitle(T("Title", "Search for Duplicates Settings Window"));
    btnClose->setText(T("btnClose", "Close"));
    btnOK->setText(T("btnOK", "OK"));
    btnDefault->setText(T("btnDefault", "Default"));
    btnHelp->setText(module_.Text("Main", "Help", "Help"));
    PageControl2->addTab(user, T("tabUserSettings", "User Settings"));
    PageControl2->addTab(fg, T("tabFileGroups", "File Groups"));
    PageControl2->addTab(mp3, T("tabMP3Files", "MP3 Files"));
    lblWildcard->setText(T("lblWildcard", "Search Wildcard"));
    // The three tabs share keys, so matching check boxes carry identical labels.
    for (auto* g : {gb1, gb2, gb3}) g->setTitle(T("gb_DetectBy", "Detect by"));
    for (auto* c : {cb_Content, cb_GContent, cb_MP3Content}) c->setText(T("cb_Content", "Content"));
    for (auto* c : {cb_CreationDate, cb_GCreationDate, cb_MP3CreationDate})
        c->setText(T("cb_CreationDate", "Creation Date"));
    for (auto* c : {cb_EditDate, cb_GEditDate, cb_MP3EditDate}) c->setText(T("cb_EditDate", "Modification Date"));
    for (auto* c : {cb_FileName, cb_GFilename, cb_MP3FileName}) c->setText(T("cb_FileName", "File Name"));
    for (auto* c : {cb_FileSize, cb_GFileSize, cb_MP3FileSize}) c->setText(T("cb_FileSize", "File Size"));
    btnConfigureGroups->setText(T("btnConfigure", "Configure..."));
    gbW->setTitle(T("gb_Wildcards", "Wildcards"));
    data->setTitle(T("gb_FileData", "File Data"));
    tags->setTitle(T("gb_ID3Tags", "ID3 Tags"));
    cb_MP3Album->setText(T("cb_Album", "Album"));
    cb_MP3Artist->setText(T("cb_Artist", "Artist"));
    cb_MP3Title->setText(T("cb_Title", "Title"));
    memo_Wildcards->setHorizontalHeaderLabels({"Wildcard", "Description"});
    // Accessible names are copied from the final texts, so this loop must run after every setText
    // and setTitle above.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setAccessibleName(b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setAccessibleName(g->title());
    }
    edtMask->setAccessibleName(lblWildcard->text());
    cb_Groups->setAccessibleName(PageControl2->tabText(1));
    memo_Wildcards->setAccessibleName(gbW->title());

    // fillGroups must run first, because load picks a combo index that has to exist.
    fillGroups();
    Settings settings(*module_.host().services().registry);
    load(ReadDupSettings(settings));
    PageControl2->setCurrentIndex(page);
    // The combo's signal is connected only after load, so setting up the dialog does not trigger
    // refreshWildcards a second time.
    connect(cb_Groups, &QComboBox::currentIndexChanged, this, &TfrmDupSettings::refreshWildcards);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDupSettings::OK);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmDupSettings::Default);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { OpenHelpTopic(module_.host(), "search_settings.html"); });
    connect(btnConfigureGroups, &QPushButton::clicked, this, &TfrmDupSettings::ConfigureGroups);
    resize(560, 380);
}

void TfrmDupSettings::fillGroups() {
    groups_ = LoadFileGroups(module_.groupsFile());
    // The blocker stops clear, addItem and setCurrentIndex from calling refreshWildcards once per
    // change. It is called once at the end instead.
    QSignalBlocker block(cb_Groups);
    cb_Groups->clear();
    for (const auto& g : groups_) cb_Groups->addItem(Q(g.name));
    // The first group is chosen when there is one, otherwise none.
    cb_Groups->setCurrentIndex(cb_Groups->count() ? 0 : -1);
    refreshWildcards();
}

// The wildcard table is rebuilt from scratch. Every group whose name matches the combo text adds
// its parsed wildcards, each with a MIME description.
void TfrmDupSettings::refreshWildcards() {
    memo_Wildcards->setRowCount(0);
    QString name = cb_Groups->currentText();
    for (const auto& g : groups_) {
        if (Q(g.name) != name) continue;
        for (const auto& w : ParseWildcardList(g.wildcards)) {
            int r = memo_Wildcards->rowCount();
            memo_Wildcards->insertRow(r);
            memo_Wildcards->setItem(r, 0, new QTableWidgetItem(Q(w)));
            memo_Wildcards->setItem(r, 1, new QTableWidgetItem(ExtensionDescription(Q(w))));
        }
    }
}

// The check boxes and mask are set from v, then the group is selected and the table refreshed
// explicitly, because callers may have blocked the combo's signal.
void TfrmDupSettings::load(const DupSettingsValues& v) {
    edtMask->setText(Q(v.edtMask));
    cb_FileName->setChecked(v.cb_FileName);
    cb_FileSize->setChecked(v.cb_FileSize);
    cb_CreationDate->setChecked(v.cb_CreationDate);
    cb_EditDate->setChecked(v.cb_EditDate);
    cb_Content->setChecked(v.cb_Content);
    cb_GFilename->setChecked(v.cb_GFileName);
    cb_GFileSize->setChecked(v.cb_GFileSize);
    cb_GCreationDate->setChecked(v.cb_GCreationDate);
    cb_GEditDate->setChecked(v.cb_GEditDate);
    cb_GContent->setChecked(v.cb_GContent);
    cb_MP3Title->setChecked(v.cb_MP3Title);
    cb_MP3Artist->setChecked(v.cb_MP3Artist);
    cb_MP3Album->setChecked(v.cb_MP3Album);
    cb_MP3FileName->setChecked(v.cb_MP3FileName);
    cb_MP3FileSize->setChecked(v.cb_MP3FileSize);
    cb_MP3CreationDate->setChecked(v.cb_MP3CreationDate);
    cb_MP3EditDate->setChecked(v.cb_MP3EditDate);
    cb_MP3Content->setChecked(v.cb_MP3Content);
    // A stored index outside the current list selects no group, which leaves the wildcard table
    // empty.
    cb_Groups->setCurrentIndex(v.GroupIndex >= 0 && v.GroupIndex < cb_Groups->count() ? v.GroupIndex : -1);
    refreshWildcards();
}

DupSettingsValues TfrmDupSettings::values() const {
    DupSettingsValues v;
    v.edtMask = S(edtMask->text());
    v.cb_FileName = cb_FileName->isChecked();
    v.cb_FileSize = cb_FileSize->isChecked();
    v.cb_CreationDate = cb_CreationDate->isChecked();
    v.cb_EditDate = cb_EditDate->isChecked();
    v.cb_Content = cb_Content->isChecked();
    v.cb_GFileName = cb_GFilename->isChecked();
    v.cb_GFileSize = cb_GFileSize->isChecked();
    v.cb_GCreationDate = cb_GCreationDate->isChecked();
    v.cb_GEditDate = cb_GEditDate->isChecked();
    v.cb_GContent = cb_GContent->isChecked();
    v.cb_MP3Title = cb_MP3Title->isChecked();
    v.cb_MP3Artist = cb_MP3Artist->isChecked();
    v.cb_MP3Album = cb_MP3Album->isChecked();
    v.cb_MP3FileName = cb_MP3FileName->isChecked();
    v.cb_MP3FileSize = cb_MP3FileSize->isChecked();
    v.cb_MP3CreationDate = cb_MP3CreationDate->isChecked();
    v.cb_MP3EditDate = cb_MP3EditDate->isChecked();
    v.cb_MP3Content = cb_MP3Content->isChecked();
    v.GroupIndex = cb_Groups->currentIndex();
    // Group id, name and wildcards come from the first group whose name matches the combo text.
    // With no match they keep their DupSettingsValues defaults.
    for (const auto& g : groups_)
        if (Q(g.name) == cb_Groups->currentText()) {
            v.GroupID = g.id;
            v.GroupName = g.name;
            v.GWildcards = g.wildcards;
            break;
        }
    return v;
}

void TfrmDupSettings::OK() {
    Settings settings(*module_.host().services().registry);
    DupSettingsValues v = values();
    // When values() matched no group and GroupID tests false, the stored group fields are carried
    // over. The check boxes and mask are still written.
    if (!v.GroupID) {
        // No group chosen: the stored group stays as it is.
        DupSettingsValues old = ReadDupSettings(settings);
        v.GroupID = old.GroupID;
        v.GroupName = old.GroupName;
        v.GWildcards = old.GWildcards;
    }
    WriteDupSettings(settings, v);
    accept();
}

// The form is reset to default-constructed values with the first group selected. Nothing is
// written until OK.
void TfrmDupSettings::Default() {
    QSignalBlocker block(cb_Groups);
    DupSettingsValues d;
    d.GroupIndex = 0;
    load(d);
}

// The editor gets groups_ as its target. After it is accepted, fillGroups re-reads the groups file
// and selects the first group, so the previous combo choice is not kept.
void TfrmDupSettings::ConfigureGroups() {
    TfrmDupAddNewGroup editor(module_, groups_, this);
    if (editor.exec() == QDialog::Accepted) fillGroups();
}

// ---- group editor ------------------------------------------------------------------

TfrmDupAddNewGroup::TfrmDupAddNewGroup(DupesModule& module, std::vector<FileGroup>& groups, QWidget* parent)
    : QDialog(parent), module_(module), target_(groups), rows_(groups) {
    // Edits change only rows_. target_ is assigned only in OK after a successful save, so Cancel
    // leaves the caller's groups untouched.
    setObjectName("TfrmDupAddNewGroup");
    auto T = [&](const char* key, const char* def) { return module_.Text("GroupsManager", key, def); };
    setWindowTitle(T("Title", "Groups Manager"));
    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    lv_Groups = new QTreeWidget(this);
    lv_Groups->setObjectName("lv_Groups");
    UseListKeys(lv_Groups);
    lv_Groups->setRootIsDecorated(false);
    lv_Groups->setAlternatingRowColors(true);
    lv_Groups->setStyleSheet("QTreeWidget { alternate-background-color: white; background: rgb(245,245,245); }");
    lv_Groups->setHeaderLabels({T("colGroupID", "Group ID"), T("colGroupName", "Group Name"),
                                T("colWildcards", "Wildcards")});
    lv_Groups->header()->resizeSection(0, 100);
    lv_Groups->header()->resizeSection(1, 150);
    lv_Groups->setAccessibleName(windowTitle());
    left->addWidget(lv_Groups);
    editPanel = new QWidget(this);
    editPanel->setObjectName("pnlEdit");
    auto* form = new QFormLayout(editPanel);
    edtGroupID = new QLineEdit(editPanel);
    edtGroupID->setObjectName("edtGroupID");
    edtGroupName = new QLineEdit(editPanel);
    edtGroupName->setObjectName("edtGroupName");
    edtWildcards = new QLineEdit(editPanel);
    edtWildcards->setObjectName("edtWildcards");
    form->addRow(T("colGroupID", "Group ID"), edtGroupID);
    form->addRow(T("colGroupName", "Group Name"), edtGroupName);
    form->addRow(T("colWildcards", "Wildcards"), edtWildcards);
    edtGroupID->setAccessibleName(T("colGroupID", "Group ID"));
    edtGroupName->setAccessibleName(T("colGroupName", "Group Name"));
    edtWildcards->setAccessibleName(T("colWildcards", "Wildcards"));
    left->addWidget(editPanel);
    h->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    gb_GroupsControl = new QGroupBox(T("gb_GroupsControl", "Groups Control"), this);
    gb_GroupsControl->setObjectName("gb_GroupsControl");
    auto* gv = new QVBoxLayout(gb_GroupsControl);
    // Each button takes its visible text as its accessible name too. The Apply button's name is
    // renewed each time ApplyOrEdit changes its text.
    auto button = [&](const char* name, const QString& text, QLayout* l) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAccessibleName(text);
        l->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", T("btnAdd", "Add"), gv);
    btnRemove = button("btnRemove", T("btnRemove", "Remove"), gv);
    btnApply = button("btnApply", T("btnEdit", "Edit"), gv);
    right->addWidget(gb_GroupsControl);
    right->addStretch();
    btnOK = button("btnOK", T("btnOK", "OK"), right);
    btnCancel = button("btnCancel", T("btnCancel", "Cancel"), right);
    btnHelp = button("btnHelp", module_.Text("Main", "Help", "Help"), right);
    connect(btnHelp, &QPushButton::clicked, this, [this] { OpenHelpTopic(module_.host(), "groups_editor.html"); });
    h->addLayout(right);
    connect(lv_Groups, &QTreeWidget::itemSelectionChanged, this, &TfrmDupAddNewGroup::rowSelected);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmDupAddNewGroup::Add);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmDupAddNewGroup::Remove);
    connect(btnApply, &QPushButton::clicked, this, &TfrmDupAddNewGroup::ApplyOrEdit);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDupAddNewGroup::OK);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // fill starts the editor with the edit panel hidden and its fields disabled.
    fill();
    resize(620, 360);
}

// Tree rows are created in rows_ order, so a top-level index is also an index into rows_. Remove
// and ApplyOrEdit depend on that.
void TfrmDupAddNewGroup::fill() {
    lv_Groups->clear();
    for (const auto& g : rows_) new QTreeWidgetItem(lv_Groups, {Q(g.id), Q(g.name), Q(g.wildcards)});
    for (auto* e : {edtGroupID, edtGroupName, edtWildcards}) {
        e->clear();
        e->setEnabled(false);
    }
    editPanel->hide();
    btnApply->setEnabled(false);
}

// Edit mode is not stored separately. It is read from btnOK, which ApplyOrEdit disables for the
// length of an edit.
bool TfrmDupAddNewGroup::editing() const { return !btnOK->isEnabled(); }

void TfrmDupAddNewGroup::rowSelected() {
    int r = lv_Groups->indexOfTopLevelItem(lv_Groups->currentItem());
    // A row counts only when there is a current item and a selection, so Apply stays disabled when
    // the current item is not selected.
    bool any = r >= 0 && !lv_Groups->selectedItems().isEmpty();
    btnApply->setEnabled(any);
    if (!any) {
        btnApply->setText(module_.Text("GroupsManager", "btnEdit", "Edit"));
        return;
    }
    // The fields show the selected group but stay disabled until Edit is pressed.
    edtGroupID->setText(Q(rows_[r].id));
    edtGroupName->setText(Q(rows_[r].name));
    edtWildcards->setText(Q(rows_[r].wildcards));
}

void TfrmDupAddNewGroup::ApplyOrEdit() {
    int r = lv_Groups->indexOfTopLevelItem(lv_Groups->currentItem());
    if (r < 0) return;
    // The first press starts an edit, and the second press writes it back.
    bool startEdit = !editing();
    if (!startEdit) {
        // The fields are stored in id, name, wildcards order. The wildcard text passes through
        // TerminatedWildcards before storage, so the tree shows the stored form and not the typed
        // text.
        rows_[r] = {S(edtGroupID->text()), S(edtGroupName->text()), TerminatedWildcards(S(edtWildcards->text()))};
        QTreeWidgetItem* item = lv_Groups->topLevelItem(r);
        item->setText(0, Q(rows_[r].id));
        item->setText(1, Q(rows_[r].name));
        item->setText(2, Q(rows_[r].wildcards));
    }
    btnApply->setText(startEdit ? module_.Text("GroupsManager", "btnApply", "Apply")
                                : module_.Text("GroupsManager", "btnEdit", "Edit"));
    btnApply->setAccessibleName(btnApply->text());
    editPanel->setVisible(startEdit);
    for (auto* e : {edtGroupID, edtGroupName, edtWildcards}) e->setEnabled(startEdit);
    // While an edit runs, the list and the OK, Cancel, Add and Remove buttons are disabled. The
    // current row cannot change before Apply, and editing() reads true.
    for (QWidget* w : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(btnAdd),
                       static_cast<QWidget*>(btnRemove), static_cast<QWidget*>(lv_Groups)})
        w->setEnabled(!startEdit);
    if (startEdit) edtGroupID->setFocus();
}

// NewGroup builds the new entry from the existing rows. Making it current fires
// itemSelectionChanged, so rowSelected loads it into the fields.
void TfrmDupAddNewGroup::Add() {
    rows_.push_back(NewGroup(rows_));
    const auto& g = rows_.back();
    auto* item = new QTreeWidgetItem(lv_Groups, {Q(g.id), Q(g.name), Q(g.wildcards)});
    lv_Groups->setCurrentItem(item);
}

void TfrmDupAddNewGroup::Remove() {
    int r = lv_Groups->indexOfTopLevelItem(lv_Groups->currentItem());
    if (r < 0) return;
    if (!module_.host().prompter().question(this, windowTitle(),
                                            module_.Text("GroupsManager", "DeleteQuestion", "Delete this group?")))
        return;
    // The same index is erased from rows_ and from the tree, which keeps the two in the same
    // order.
    rows_.erase(rows_.begin() + r);
    delete lv_Groups->takeTopLevelItem(r);
}

// The return value reports whether the dialog closed. OK does nothing during an edit.
bool TfrmDupAddNewGroup::OK() {
    if (editing()) return false;
    std::filesystem::path file = module_.configFolder() / "fgroups.ini";
    std::string error;
    // When saving fails, the error text appears in a warning and the dialog stays open with its
    // rows.
    if (!SaveFileGroups(file, rows_, &error)) {
        module_.host().prompter().message(this, windowTitle(), Q(error), BoxIcon::Warning);
        return false;
    }
    // target_ is reloaded from the saved file, so the caller sees the groups as they were read
    // back and not as they were typed.
    target_ = LoadFileGroups(file);
    accept();
    return true;
}

// Escape also calls reject, so the dialog is kept open while an edit is in progress.
void TfrmDupAddNewGroup::reject() {
    if (!editing()) QDialog::reject();
}

// The window's close button is ignored during an edit, the same rule reject applies.
void TfrmDupAddNewGroup::closeEvent(QCloseEvent* e) {
    if (editing()) e->ignore();
    else QDialog::closeEvent(e);
}

}  // namespace tidyrex::gui
