/*
 * Builds the settings page and keeps the module's search state in step with it. The folder list
 * holds checkable rows that are loaded with LoadFolderList and written back with SaveFolderList
 * after every edit; filling_ stops the itemChanged handler from saving while rows are added by
 * code. Each time a mode takes effect, ChooseMode runs, which replaces module_.state through
 * duplicates::ChooseMode, redraws the summary from it and sets the results page's columns.
 * pageShown discards the previous results, reloads folders and groups, and then restores the
 * stored mode. Search opens the search tab only when at least one folder is checked.
 */
#include "gui/duplicates/dupes_settings_page.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include <filesystem>

#include "core/duplicates/folder_list.h"
#include "core/settings/settings.h"
#include "gui/duplicates/dup_settings_dialog.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/duplicates/dupes_results_page.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

using namespace tidyrex::duplicates;

namespace {
// The link: bold with a hand cursor, underlined under the mouse.
class SettingsLink : public QPushButton {
public:
    // A flat button styled as a link.
    explicit SettingsLink(QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(style(false));
    }

protected:
    static QString style(bool hover) {
        return QStringLiteral("QPushButton { border: none; color: #1c5fa8; font-weight: bold; %1 }")
            .arg(hover ? "text-decoration: underline;" : "");
    }
    // Each hover change swaps the whole style sheet, which differs only in the underline.
    void enterEvent(QEnterEvent*) override { setStyleSheet(style(true)); }
    void leaveEvent(QEvent*) override { setStyleSheet(style(false)); }
};
}  // namespace

DupesSettingsPage::DupesSettingsPage(DupesModule& module) : module_(module) {
    setObjectName("DupesTab_Settings");
    auto* grid = new QGridLayout(this);
    lstPaths = new QListWidget(this);
    lstPaths->setObjectName("lstPaths");
    lstPaths->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The filter lets the Delete key remove the selected folders.
    lstPaths->installEventFilter(this);
    grid->addWidget(lstPaths, 0, 0);
    auto* side = new QVBoxLayout;
    btn_Dupes_Add = new QPushButton(this);
    btn_Dupes_Add->setObjectName("btn_Dupes_Add");
    btn_Dupes_RemoveFromList = new QPushButton(this);
    btn_Dupes_RemoveFromList->setObjectName("btn_Dupes_RemoveFromList");
    btn_Dupes_ClearList = new QPushButton(this);
    btn_Dupes_ClearList->setObjectName("btn_Dupes_ClearList");
    for (auto* b : {btn_Dupes_Add, btn_Dupes_RemoveFromList, btn_Dupes_ClearList}) side->addWidget(b);
    side->addStretch();
    grid->addLayout(side, 0, 1);

    gb_Settings = new QGroupBox(this);
    gb_Settings->setObjectName("gb_Settings");
    auto* g = new QGridLayout(gb_Settings);
    rb_FileGroups = new QRadioButton(gb_Settings);
    rb_FileGroups->setObjectName("rb_FileGroups");
    // This button is checked before the toggled handlers are connected, so construction runs no
    // ChooseMode; pageShown does that through SetMode.
    rb_FileGroups->setChecked(true);
    cb_dupes_groups = new QComboBox(gb_Settings);
    cb_dupes_groups->setObjectName("cb_dupes_groups");
    cb_dupes_groups->setMinimumWidth(120);
    cb_dupes_groups->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb_dupes_groups->setMinimumContentsLength(8);
    rb_MP3Files = new QRadioButton(gb_Settings);
    rb_MP3Files->setObjectName("rb_MP3Files");
    rb_UserSettings = new QRadioButton(gb_Settings);
    rb_UserSettings->setObjectName("rb_UserSettings");
    btn_Dupes_Settings = new SettingsLink(gb_Settings);
    btn_Dupes_Settings->setObjectName("btn_Dupes_Settings");
    g->addWidget(rb_FileGroups, 0, 0);
    g->addWidget(cb_dupes_groups, 0, 1);
    g->addWidget(rb_MP3Files, 1, 0);
    g->addWidget(rb_UserSettings, 2, 0);
    g->addWidget(btn_Dupes_Settings, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    g->setColumnStretch(1, 1);
    grid->addWidget(gb_Settings, 1, 0, 1, 2);

    memo0 = new QTextEdit(this);
    memo0->setObjectName("memo0");
    memo0->setReadOnly(true);
    memo0->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo0->setMaximumHeight(150);
    grid->addWidget(memo0, 2, 0, 1, 2);

    auto* bottom = new QHBoxLayout;
    btn_Dupes_LoadList = new QPushButton(this);
    btn_Dupes_LoadList->setObjectName("btn_Dupes_LoadList");
    btn_Dupes_Search = new QPushButton(this);
    btn_Dupes_Search->setObjectName("btn_Dupes_Search");
    btn_Dupes_Search->setDefault(true);
    bottom->addWidget(btn_Dupes_LoadList);
    bottom->addStretch();
    bottom->addWidget(btn_Dupes_Search);
    grid->addLayout(bottom, 3, 0, 1, 2);
    // Row 0 stretches, so the folder list takes any extra height.
    grid->setRowStretch(0, 1);

    connect(btn_Dupes_Add, &QPushButton::clicked, this, [this] {
        // Uses the module's chooseFolder override when one is set, and otherwise the system folder
        // dialog. An empty result, such as a cancel, adds nothing.
        QString folder = module_.chooseFolder
                             ? module_.chooseFolder()
                             : QFileDialog::getExistingDirectory(
                                   this, module_.Text("Dupes", "SelectFolder", "Select folder for searching"));
        if (!folder.isEmpty()) AddFolder(folder);
    });
    connect(btn_Dupes_RemoveFromList, &QPushButton::clicked, this, &DupesSettingsPage::RemoveSelected);
    connect(btn_Dupes_ClearList, &QPushButton::clicked, this, &DupesSettingsPage::ClearList);
    connect(lstPaths, &QListWidget::itemSelectionChanged, this, &DupesSettingsPage::updateButtons);
    // itemChanged also fires when rows are built by code. The handler skips those changes while
    // filling_ is set and saves only user edits such as ticking a box.
    connect(lstPaths, &QListWidget::itemChanged, this, [this] {
        if (filling_) return;
        updateButtons();
        SaveList();
    });
    // toggled fires for the button turning off as well as the one turning on. Acting only on true
    // gives one ChooseMode call per switch.
    connect(rb_FileGroups, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ChooseMode(SearchMode::FileGroups);
    });
    connect(rb_MP3Files, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ChooseMode(SearchMode::MP3Files);
    });
    connect(rb_UserSettings, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ChooseMode(SearchMode::UserSettings);
    });
    // activated fires only for user picks, not for the setCurrentIndex call in FillGroups, so
    // filling the combo does not store a group.
    connect(cb_dupes_groups, &QComboBox::activated, this, &DupesSettingsPage::ChooseGroup);
    connect(btn_Dupes_Settings, &QPushButton::clicked, this, &DupesSettingsPage::OpenSettingsDialog);
    connect(btn_Dupes_LoadList, &QPushButton::clicked, &module_, &DupesModule::LoadList);
    connect(btn_Dupes_Search, &QPushButton::clicked, this, [this] {
        // This check also runs at click time, in case the list changed after updateButtons last
        // disabled the button.
        if (!CheckedFolders().empty()) module_.host().ShowPage(kDupesTabSearch);
    });
    retext();
}

void DupesSettingsPage::retext() {
    auto set = [this](QAbstractButton* b, const char* section, const char* key, const char* def) {
        b->setText(module_.Text(section, key, def));
        // The accessible name drops mnemonic markers; for example, "&Search" becomes "Search".
        b->setAccessibleName(b->text().remove('&'));
    };
    set(btn_Dupes_Search, "Dupes", "btnSearch", "Search");
    set(btn_Dupes_Add, "Dupes", "btnAdd", "Add");
    set(btn_Dupes_RemoveFromList, "Dupes", "btnDelete", "Remove");
    set(btn_Dupes_ClearList, "Dupes", "btnClear", "Clear");
    set(rb_UserSettings, "Dupes", "UserSettingsMode", "Search by User Settings");
    set(rb_FileGroups, "Dupes", "FileGroupsMode", "File Group:");
    set(rb_MP3Files, "Dupes", "MP3FilesMode", "Search for MP3 Files");
    set(btn_Dupes_Settings, "Dupes", "btnSettings", "Settings");
    set(btn_Dupes_LoadList, "Dupes", "btnLoadList", "Load");
    btn_Dupes_LoadList->setToolTip(module_.Text("Dupes", "hintLoadList", "Load saved list"));
    gb_Settings->setTitle(module_.Text("Dupes", "SelectMode", "Please select searching and detecting mode"));
    gb_Settings->setAccessibleName(gb_Settings->title());
    lstPaths->setAccessibleName(module_.Text("Dupes", "lstPaths", "Folders to search"));
    // Copies the radio button's accessible name, so this must run after set(rb_FileGroups).
    cb_dupes_groups->setAccessibleName(rb_FileGroups->accessibleName());
    memo0->setAccessibleName(gb_Settings->title());
}

void DupesSettingsPage::pageShown() {
    // The order matters: the stop flag is cleared, the folder list is reloaded, and the old
    // results, found duplicates and search mask are emptied. The groups are then filled before
    // SetMode, so the combo is populated when the mode's summary is built. A missing stored mode
    // falls back to FileGroups.
    module_.host().state().clearStopRequest();
    loadList();
    module_.results().Clear();
    module_.FoundDuplicates.clear();
    module_.state.SearchMask.clear();
    FillGroups();
    Settings settings(*module_.host().services().registry);
    SetMode(ReadSearchMode(settings).value_or(SearchMode::FileGroups));
    updateButtons();
}

void DupesSettingsPage::loadList() {
    // Set while rebuilding, so the itemChanged handler does not save a partly filled list.
    filling_ = true;
    lstPaths->clear();
    for (const auto& row : LoadFolderList(module_.configFolder(), module_.documentsFolder())) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), Q(row.path), lstPaths);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void DupesSettingsPage::SaveList() {
    // Writes every row, checked or not, in list order.
    std::vector<SearchFolder> rows;
    for (int i = 0; i < lstPaths->count(); ++i)
        rows.push_back({S(lstPaths->item(i)->text()), lstPaths->item(i)->checkState() == Qt::Checked});
    SaveFolderList(module_.configFolder(), rows);
}

void DupesSettingsPage::AddFolder(const QString& folder) {
    bool present = false;
    // Duplicates are detected by exact text comparison. A folder that is already listed is not
    // added again, but the list is still saved.
    for (int i = 0; i < lstPaths->count(); ++i) present = present || lstPaths->item(i)->text() == folder;
    if (!present) {
        filling_ = true;
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), folder, lstPaths);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        filling_ = false;
    }
    SaveList();
    updateButtons();
}

void DupesSettingsPage::RemoveSelected() {
    // Deleting an item removes it from the widget; afterwards the smaller list is saved.
    for (QListWidgetItem* item : lstPaths->selectedItems()) delete item;
    SaveList();
    updateButtons();
}

void DupesSettingsPage::ClearList() {
    std::error_code ec;
    // The stored list file is deleted, and any error is ignored. The list is then reset to one
    // checked row holding the documents folder, which SaveList writes back.
    std::filesystem::remove(module_.configFolder() / kFolderListFile, ec);
    filling_ = true;
    lstPaths->clear();
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), Q(module_.documentsFolder().string()),
                                     lstPaths);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    filling_ = false;
    SaveList();
    updateButtons();
}

std::vector<std::string> DupesSettingsPage::CheckedFolders() const {
    std::vector<std::string> out;
    for (int i = 0; i < lstPaths->count(); ++i)
        if (lstPaths->item(i)->checkState() == Qt::Checked) out.push_back(S(lstPaths->item(i)->text()));
    return out;
}

void DupesSettingsPage::updateButtons() {
    // Remove needs a selection, and Search needs at least one checked folder.
    btn_Dupes_RemoveFromList->setEnabled(!lstPaths->selectedItems().isEmpty());
    btn_Dupes_Search->setEnabled(!CheckedFolders().empty());
}

bool DupesSettingsPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lstPaths && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        // The key press is consumed so the list does not handle Delete itself.
        RemoveSelected();
        return true;
    }
    return ModulePage::eventFilter(watched, e);
}

SearchMode DupesSettingsPage::checkedMode() const {
    if (rb_MP3Files->isChecked()) return SearchMode::MP3Files;
    if (rb_UserSettings->isChecked()) return SearchMode::UserSettings;
    // FileGroups is the result whenever neither of the other two buttons is checked.
    return SearchMode::FileGroups;
}

void DupesSettingsPage::SetMode(SearchMode mode) {
    // Any mode other than MP3Files or UserSettings maps to the FileGroups button.
    QRadioButton* rb = mode == SearchMode::MP3Files       ? rb_MP3Files
                       : mode == SearchMode::UserSettings ? rb_UserSettings
                                                          : rb_FileGroups;
    if (rb->isChecked()) ChooseMode(mode);  // toggled does not fire again
    else rb->setChecked(true);
}

void DupesSettingsPage::ChooseMode(SearchMode mode) {
    // The group selector is usable only in FileGroups mode.
    cb_dupes_groups->setEnabled(mode == SearchMode::FileGroups);
    Settings settings(*module_.host().services().registry);
    // The whole module state is replaced by the one built for this mode, including the summary
    // lines read below.
    module_.state = duplicates::ChooseMode(settings, mode, module_.textFn());
    memo0->clear();
    QString html;
    for (const auto& line : module_.state.SettingsSummary) {
        // Each line is HTML-escaped, bold lines are wrapped in <b>, and every line ends with <br>.
        // For example, a bold "a<b" becomes "<b>a&lt;b</b><br>".
        QString t = Q(line.text).toHtmlEscaped();
        html += (line.bold ? "<b>" + t + "</b>" : t) + "<br>";
    }
    memo0->setHtml(html);
    // Scrolls the summary back to its first line.
    memo0->moveCursor(QTextCursor::Start);
    // Switches the results list between seven and ten columns to match the mode.
    module_.resultsPage()->setColumnSet(mode);
    updateButtons();
}

void DupesSettingsPage::FillGroups() {
    groups_ = LoadFileGroups(module_.groupsFile());
    cb_dupes_groups->clear();
    for (const auto& g : groups_) cb_dupes_groups->addItem(Q(g.name));
    Settings settings(*module_.host().services().registry);
    int index = 0;
    // GroupIndex is read only when the settings key exists; otherwise the index stays 0.
    if (settings.OpenKey(kDupSettingsKey, false)) index = settings.ReadInteger("GroupIndex").value_or(0);
    // A stored index outside the list selects nothing. For example, 5 with three groups gives -1.
    cb_dupes_groups->setCurrentIndex(index >= 0 && index < cb_dupes_groups->count() ? index : -1);
}

void DupesSettingsPage::ChooseGroup(int index) {
    // A negative index, meaning no selection, is ignored.
    if (index < 0) return;
    Settings settings(*module_.host().services().registry);
    // Stores the chosen group, then rebuilds the summary only if FileGroups is the active mode.
    duplicates::ChooseGroup(settings, groups_, S(cb_dupes_groups->itemText(index)), index);
    if (rb_FileGroups->isChecked()) ChooseMode(SearchMode::FileGroups);
}

void DupesSettingsPage::rerunCheckedMode() { ChooseMode(checkedMode()); }

void DupesSettingsPage::OpenSettingsDialog() {
    // Maps the mode to a dialog page: UserSettings 0, FileGroups 1, MP3Files 2.
    int page = checkedMode() == SearchMode::UserSettings ? 0 : checkedMode() == SearchMode::FileGroups ? 1 : 2;
    TfrmDupSettings dialog(module_, page, this);
    dialog.exec();
    // The dialog may have changed groups or settings, so after it closes the groups are reloaded
    // and the checked mode is applied again.
    FillGroups();
    rerunCheckedMode();
}

}  // namespace tidyrex::gui
