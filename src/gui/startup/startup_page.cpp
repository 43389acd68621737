/*
 * Builds the startup manager page: a toolbar, a drop-down and a context menu, the launcher table
 * and a status bar, all driven by a StartupScreen that owns the rows and decides which commands
 * apply. Changes to the rows go through model_->rebuild with a callback that changes the screen.
 * Afterwards the page selects the affected entry again by name and location, refreshes the count
 * and buttons, and reports the outcome. The page works only while active_: pageShown resets the
 * screen with a live configuration and loads it, and pageHidden saves the column widths and resets
 * the screen. Command slots return early while inactive.
 */
#include "gui/startup/startup_page.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "core/settings/settings.h"
#include "core/startup/inventory.h"
#include "gui/icons.h"
#include "gui/qt_text.h"
#include "gui/startup/startup_model.h"
#include "gui/startup/tfrm_create_new_startup.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

using startup::OpOutcome;
using startup::OpResult;
using startup::StartupColumn;
using startup::StartupEntry;

namespace {

// Maps a settings value name to a column and to the width used when the value is absent; the File
// column has no entry because it stretches.
struct WidthSetting {
    const char* value;
    int fallback;
    StartupColumn column;
};
const WidthSetting kWidths[] = {
    {"Startup_Name_Width", 170, StartupColumn::Name},
    {"Startup_Status_Width", 70, StartupColumn::Status},
    {"Startup_Type_Width", 70, StartupColumn::Type},
    {"Startup_Location_Width", 200, StartupColumn::Location},
};

}  // namespace

// ---- the list ------------------------------------------------------------------

void StartupTable::keyPressEvent(QKeyEvent* e) {
    // Delete with no modifiers goes to the page, which decides whether deletion is allowed; with
    // modifiers it falls to the base table.
    if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    // Space switches the check box of the selected row, whichever cell has the focus.
    if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Space) {
        emit spacePressed();
        return;
    }
    RowTable::keyPressEvent(e);
}

bool StartupTable::viewportEvent(QEvent* e) {
    // A cell with a note gets its own text plus the note as the tip, so a cut-off cell can still
    // be read in full; cells without a note keep the default handling.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        QModelIndex at = indexAt(help->pos());
        QString note = at.isValid() ? at.data(Qt::ToolTipRole).toString() : QString();
        if (!note.isEmpty()) {
            QString text = at.data(Qt::DisplayRole).toString();
            // Passing the cell's rectangle keeps the tip only while the cursor stays in that cell.
            QToolTip::showText(help->globalPos(), text + "\n" + note, viewport(), visualRect(at));
            return true;
        }
    }
    return RowTable::viewportEvent(e);
}

// ---- the page ------------------------------------------------------------------

StartupPage::StartupPage(ModuleHost& host, QWidget* parent) : ModulePage(parent), host_(host) {
    setObjectName("StartupTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    tb_Startup = new QToolBar(this);
    tb_Startup->setObjectName("tb_Startup");
    tb_Startup->setIconSize(QSize(24, 24));
    // Builds one text-under-icon button in the toolbar; with a menu it pops the menu on any press
    // instead of acting on its own.
    auto tool = [&](const char* name, const QIcon& icon, QMenu* menu) {
        auto* b = new QToolButton(tb_Startup);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(icon);
        b->setIconSize(QSize(24, 24));
        if (menu) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        tb_Startup->addWidget(b);
        return b;
    };
    // Looks up the theme icon by name and uses the style's standard pixmap when the theme lacks
    // it.
    auto themed = [this](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), style()->standardIcon(fallback));
    };
    pmnu_startup = new QMenu(this);
    pmnu_startup->setObjectName("pmnu_startup");
    // Captions stay empty here; retext fills them, and it runs again when the language changes.
    pmnu_Startup_Disable = pmnu_startup->addAction(QString());
    pmnu_Startup_Disable->setObjectName("pmnu_Startup_Disable");
    pmnu_Startup_Enable = pmnu_startup->addAction(QString());
    pmnu_Startup_Enable->setObjectName("pmnu_Startup_Enable");

    btn_Startup_Create = tool("btn_Startup_Create", themed("document-new", QStyle::SP_FileDialogNewFolder), nullptr);
    tb_Startup->addSeparator();
    btn_Startup_EnDis = tool("btn_Startup_EnDis", themed("system-run", QStyle::SP_MediaPlay), pmnu_startup);
    tb_Startup->addSeparator();
    btn_Startup_Delete = tool("btn_Startup_Delete", themed("edit-delete", QStyle::SP_TrashIcon), nullptr);
    tb_Startup->addSeparator();
    btn_Startup_Note = tool("btn_Startup_Note", style()->standardIcon(QStyle::SP_MessageBoxInformation), nullptr);
    v->addWidget(tb_Startup);

    pmnuStartup = new QMenu(this);
    pmnuStartup->setObjectName("pmnuStartup");
    pmnuStartup_CreateNew = pmnuStartup->addAction(QString());
    pmnuStartup_CreateNew->setObjectName("pmnuStartup_CreateNew");
    pmnuStartup->addSeparator();
    pmnu_Enable_Startup = pmnuStartup->addAction(QString());
    pmnu_Enable_Startup->setObjectName("pmnu_Enable_Startup");
    pmnu_Disable_Startup = pmnuStartup->addAction(QString());
    pmnu_Disable_Startup->setObjectName("pmnu_Disable_Startup");
    pmnuStartup_MovetoMenu = new QMenu(pmnuStartup);
    pmnuStartup_MovetoMenu->setObjectName("pmnuStartup_MovetoMenu");
    pmnuStartup_Moveto = pmnuStartup->addMenu(pmnuStartup_MovetoMenu);
    pmnuStartup_Moveto->setObjectName("pmnuStartup_Moveto");
    // One checkable action per place, indexed like the screen's places; k is captured by value so
    // each action moves the entry to its own place.
    for (std::size_t k = 0; k < startup::kPlaceCount; ++k) {
        QAction* a = pmnuStartup_MovetoMenu->addAction(QString());
        a->setCheckable(true);
        moveItems_[k] = a;
        connect(a, &QAction::triggered, this, [this, k] { MoveSelected(k); });
    }
    pmnuStartup->addSeparator();
    pmnu_Startup_Delete_popup = pmnuStartup->addAction(QString());
    pmnu_Startup_Delete_popup->setObjectName("pmnu_Startup_Delete_popup");

    lstStartup = new StartupTable(this);
    lstStartup->setObjectName("lstStartup");
    // A screen with a default configuration exists until pageShown resets it with the real one, so
    // the model always has something to read.
    screen_ = std::make_unique<startup::StartupScreen>(startup::StartupConfig{});
    model_ = new StartupModel(*screen_, this);
    lstStartup->setModel(model_);
    lstStartup->setShowGrid(false);
    lstStartup->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstStartup->setSelectionMode(QAbstractItemView::SingleSelection);
    lstStartup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstStartup->setWordWrap(false);
    // Paths keep both ends, so a folder and its note stay readable in a narrow column.
    lstStartup->setTextElideMode(Qt::ElideMiddle);
    lstStartup->setIconSize(QSize(16, 16));
    lstStartup->verticalHeader()->hide();
    lstStartup->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6, but at least 20; e.g. a 15-pixel font gives 21, a
    // 12-pixel font gives 20.
    lstStartup->verticalHeader()->setDefaultSectionSize(std::max(20, lstStartup->fontMetrics().height() + 6));
    lstStartup->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = lstStartup->horizontalHeader();
    header->setMinimumSectionSize(30);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The path column takes what the others leave.
    header->setSectionResizeMode(static_cast<int>(StartupColumn::File), QHeaderView::Stretch);
    header->setStretchLastSection(false);
    v->addWidget(lstStartup, 1);

    StartupStatus = new QStatusBar(this);
    StartupStatus->setObjectName("StartupStatus");
    StartupStatus->setSizeGripEnabled(false);
    StartupStatusCount = new QLabel(StartupStatus);
    StartupStatusCount->setObjectName("StartupStatusCount");
    StartupStatusCount->setFixedWidth(300);
    StartupStatusNote = new QLabel(StartupStatus);
    StartupStatusNote->setObjectName("StartupStatusNote");
    StartupStatusNote->setFixedWidth(50);
    StartupStatus->addWidget(StartupStatusCount);
    StartupStatus->addWidget(StartupStatusNote);
    v->addWidget(StartupStatus);

    // Wiring.
    connect(btn_Startup_Create, &QToolButton::clicked, this, &StartupPage::CreateNew);
    connect(pmnuStartup_CreateNew, &QAction::triggered, this, &StartupPage::CreateNew);
    connect(pmnu_Startup_Disable, &QAction::triggered, this, &StartupPage::DisableSelected);
    connect(pmnu_Startup_Enable, &QAction::triggered, this, &StartupPage::EnableSelected);
    // The context menu's enable and disable items forward to the drop-down's actions, so each
    // command has one handler.
    connect(pmnu_Disable_Startup, &QAction::triggered, pmnu_Startup_Disable, &QAction::trigger);
    connect(pmnu_Enable_Startup, &QAction::triggered, pmnu_Startup_Enable, &QAction::trigger);
    connect(btn_Startup_Delete, &QToolButton::clicked, this, &StartupPage::DeleteSelected);
    connect(pmnu_Startup_Delete_popup, &QAction::triggered, this, &StartupPage::DeleteSelected);
    connect(btn_Startup_Note, &QToolButton::clicked, this, [this] { host_.ShowNote(5, btn_Startup_Note); });
    connect(pmnu_startup, &QMenu::aboutToShow, this, &StartupPage::updateDropDown);
    connect(pmnuStartup, &QMenu::aboutToShow, this, &StartupPage::updateContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, &StartupPage::SortByColumn);
    connect(lstStartup->selectionModel(), &QItemSelectionModel::selectionChanged, this, &StartupPage::updateButtons);
    connect(model_, &StartupModel::checkToggled, this, &StartupPage::SetStarts);
    connect(lstStartup, &StartupTable::deletePressed, this, [this] {
        // Delete follows the toolbar button's enabled state; a selected row that cannot be deleted
        // gets a beep, and with no selection nothing happens.
        if (btn_Startup_Delete->isEnabled()) DeleteSelected();
        else if (selectedRow()) QApplication::beep();
    });
    connect(lstStartup, &StartupTable::spacePressed, this, [this] {
        // Space asks for the opposite of the row's start flag and takes the same path as clicking
        // the check box.
        if (auto row = selectedRow()) SetStarts(static_cast<int>(*row), !screen_->Starts(*row));
    });
    connect(lstStartup, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmnuStartup->popup(lstStartup->viewport()->mapToGlobal(at));
    });
    // F5 reads the places again (another program may have changed them).
    auto* refresh = new QAction(this);
    refresh->setObjectName("actStartupRefresh");
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // The shortcut fires only while the focus is inside this page.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, &StartupPage::Refresh);
    addAction(refresh);
    retext();
}

StartupPage::~StartupPage() = default;

// Looks up a translated string through the host; the fallback is used when the key is missing.
QString StartupPage::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    return host_.Text(section, key, fallback);
}

startup::StartupConfig StartupPage::makeConfig() const {
    const AppServices& services = host_.services();
    startup::StartupConfig config =
        startup::LinuxStartupConfig(*services.env, *services.registry, host_.dataFolder());
    config.journal = host_.journalPlace();
    const ModuleHost& host = host_;
    // Later lookups made by the screen go through the host, so they follow its current language.
    config.text = [&host](std::string_view s, std::string_view k, std::string_view d) { return S(host.Text(s, k, d)); };
    return config;
}

void StartupPage::retext() {
    btn_Startup_Create->setText(Text("StartupManager", "btnNew", "Create New"));
    btn_Startup_EnDis->setText(Text("StartupManager", "clmStatus", "Status"));
    btn_Startup_Delete->setText(Text("StartupManager", "btnDelete", "Delete"));
    btn_Startup_Note->setText(Text("Uninstall", "btnShowNote", "View explanatory note"));
    // Accessible names repeat the translated captions.
    for (QToolButton* b : {btn_Startup_Create, btn_Startup_EnDis, btn_Startup_Delete, btn_Startup_Note})
        b->setAccessibleName(b->text());
    tb_Startup->setAccessibleName(Text("Main", "StartupMan", "Startup Manager"));
    pmnu_startup->setTitle(btn_Startup_EnDis->text());
    pmnu_Startup_Disable->setText(Text("StartupManager", "btnDisable", "Disable"));
    pmnu_Startup_Enable->setText(Text("StartupManager", "btnEnable", "Enable"));
    pmnuStartup_CreateNew->setText(btn_Startup_Create->text());
    pmnu_Enable_Startup->setText(pmnu_Startup_Enable->text());
    pmnu_Disable_Startup->setText(pmnu_Startup_Disable->text());
    pmnuStartup_Moveto->setText(Text("StartupManager", "btnMove", "Move to..."));
    pmnuStartup_MovetoMenu->setTitle(pmnuStartup_Moveto->text());
    pmnu_Startup_Delete_popup->setText(btn_Startup_Delete->text());
    // The places' captions are the locations themselves, not translated.
    const auto& places = screen_->places();
    // Move-to items take their object names and captions from the screen's places and are hidden
    // for places that are not offered.
    for (std::size_t k = 0; k < startup::kPlaceCount; ++k) {
        moveItems_[k]->setObjectName(QLatin1String(places[k].menuName));
        moveItems_[k]->setText(Q(places[k].caption));
        moveItems_[k]->setVisible(places[k].offered);
    }
    lstStartup->setAccessibleName(Text("Main", "StartupMan", "Startup Manager"));
    StartupStatus->setAccessibleName(Text("Main", "ListItems", "Items"));
    StartupStatusCount->setAccessibleName(Text("Main", "ListItems", "Items"));
    model_->setTitles({Text("StartupManager", "clmName", "Name"), Text("StartupManager", "clmStatus", "Status"),
                       Text("StartupManager", "clmType", "Type"), Text("StartupManager", "clmPath", "Path"),
                       Text("StartupManager", "clmLocation", "Location")});
    // Status and type cells are texts built by the screen, so while shown an empty rebuild redraws
    // them in the new language.
    if (active_) {
        // The status and type texts come from the language too.
        model_->rebuild([] {});
        updateStatus();
    }
}

// ---- settings ------------------------------------------------------------------

void StartupPage::readSettings() {
    Settings s(*host_.services().registry);
    s.OpenKey(kStartupSettingsKey, true);
    for (const auto& w : kWidths)
        lstStartup->setColumnWidth(static_cast<int>(w.column),
                                   std::max(30, s.ReadInteger(w.value).value_or(w.fallback)));
    s.CloseKey();
}

void StartupPage::writeSettings() {
    Settings s(*host_.services().registry);
    s.OpenKey(kStartupSettingsKey, true);
    for (const auto& w : kWidths) s.WriteInteger(w.value, lstStartup->columnWidth(static_cast<int>(w.column)));
    s.CloseKey();
}

void StartupPage::saveLayout() {
    // Widths are written only while the page is shown, the only time its table holds the loaded
    // layout.
    if (active_) writeSettings();
}

// ---- show, hide, load ----------------------------------------------------------

void StartupPage::pageShown() {
    active_ = true;
    btn_Startup_Create->setEnabled(true);
    btn_Startup_Note->setEnabled(true);
    // Enable/disable and delete stay off until updateButtons looks at a selection.
    btn_Startup_EnDis->setEnabled(false);
    btn_Startup_Delete->setEnabled(false);
    // The screen is reset inside rebuild, so the view never reads rows while they change.
    model_->rebuild([&] { screen_->Reset(makeConfig()); });
    lstStartup->horizontalHeader()->setSortIndicatorShown(false);
    retext();
    // The places are read here, with the busy panel; they are small.
    host_.ShowBusy(Text("Main", "Loading", "Loading"), 9, 1);
    host_.busyPanel()->show();
    host_.busyPanel()->raise();
    // Lets the busy panel paint without letting clicks or keys reach the page during the load.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    reload();
    host_.busyPanel()->hide();
    readSettings();
}

void StartupPage::pageHidden() {
    // The note is closed even when the page was not active.
    host_.closeNote();
    if (!active_) return;
    writeSettings();
    active_ = false;
    // With active_ already false, the following updateStatus clears the count.
    model_->rebuild([&] { screen_->Reset(screen_->config()); });
    updateStatus();
}

void StartupPage::reload(std::optional<StartupEntry> select) {
    // Row indexes may change on reload, so the entry to select is found again by name and
    // location.
    model_->rebuild([&] { screen_->Reload(); });
    if (select)
        if (auto i = screen_->Find(select->Name, select->Location)) selectRow(*i);
    updateStatus();
    updateButtons();
}

void StartupPage::Refresh() {
    if (!active_) return;
    auto row = selectedRow();
    std::optional<StartupEntry> keep;
    // The selected entry is copied before the reload so it can be found again afterwards.
    if (row) keep = screen_->Row(*row);
    reload(keep);
}

// ---- state ---------------------------------------------------------------------

QString StartupPage::statusText() const { return StartupStatusCount->text(); }

void StartupPage::updateStatus() { StartupStatusCount->setText(active_ ? Q(screen_->ItemCountText()) : QString()); }

std::optional<std::size_t> StartupPage::selectedRow() const {
    auto rows = lstStartup->selectionModel()->selectedRows();
    // A selected index beyond the model's rows counts as no selection.
    if (rows.isEmpty() || rows.front().row() >= model_->rowCount()) return std::nullopt;
    return static_cast<std::size_t>(rows.front().row());
}

void StartupPage::selectRow(std::size_t row) {
    QModelIndex at = model_->index(static_cast<int>(row), 0);
    // Makes the whole row current and selected, replacing any previous selection, then scrolls it
    // into view.
    lstStartup->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstStartup->scrollTo(at);
}

void StartupPage::updateButtons() {
    startup::StartupCommands c = screen_->Commands(selectedRow());
    btn_Startup_EnDis->setEnabled(c.enDisButton);
    btn_Startup_Delete->setEnabled(c.deleteButton);
}

void StartupPage::updateDropDown() {
    startup::StartupCommands c = screen_->Commands(selectedRow());
    // When the screen leaves these unset, the actions keep their previous enabled state.
    if (c.dropEnable) pmnu_Startup_Enable->setEnabled(*c.dropEnable);
    if (c.dropDisable) pmnu_Startup_Disable->setEnabled(*c.dropDisable);
}

void StartupPage::updateContextMenu() {
    auto row = selectedRow();
    startup::StartupCommands c = screen_->Commands(row);
    pmnuStartup_Moveto->setEnabled(c.moveEnabled);
    // Move to... changes visibility only when a row is selected; with none it keeps its last
    // visibility and only follows moveEnabled.
    if (row) pmnuStartup_Moveto->setVisible(c.moveVisible);
    pmnu_Startup_Delete_popup->setVisible(c.deleteVisible);
    pmnu_Startup_Delete_popup->setEnabled(c.deleteButton);
    pmnu_Enable_Startup->setVisible(c.enableVisible);
    pmnu_Disable_Startup->setVisible(c.disableVisible);
    const auto& places = screen_->places();
    for (std::size_t k = 0; k < startup::kPlaceCount; ++k) {
        moveItems_[k]->setText(Q(places[k].caption));
        moveItems_[k]->setVisible(places[k].offered);
        moveItems_[k]->setEnabled(c.placeEnabled[k]);
        // Checks the place the selected entry is in; a currentPlace matching no index checks none.
        moveItems_[k]->setChecked(static_cast<int>(k) == c.currentPlace);
    }
}

// ---- commands ------------------------------------------------------------------

void StartupPage::report(const OpResult& result) {
    // NotApplicable only beeps, Refused shows a warning with the screen's message, and Done shows
    // an information box only when there is a message; every case then emits operationDone.
    switch (result.outcome) {
        case OpOutcome::NotApplicable: QApplication::beep(); break;
        case OpOutcome::Refused:
            host_.prompter().message(this, Text("Main", "Attention", "Attention"), Q(result.message),
                                     BoxIcon::Warning);
            break;
        case OpOutcome::Done:
            if (!result.message.empty())
                host_.prompter().message(this, Text("Messages", "Information", "Information"), Q(result.message),
                                         BoxIcon::Information);
            break;
    }
    emit operationDone();
}

void StartupPage::SortByColumn(int column) {
    if (!active_) return;
    bool descending = false;
    auto row = selectedRow();
    std::optional<StartupEntry> keep;
    if (row) keep = screen_->Row(*row);
    // The screen sorts during the rebuild and returns whether the order is descending, which sets
    // the header's arrow.
    model_->rebuild([&] { descending = screen_->HeaderClick(column); });
    if (keep)
        if (auto i = screen_->Find(keep->Name, keep->Location)) selectRow(*i);
    QHeaderView* header = lstStartup->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    updateButtons();
}

namespace {

// Runs one operation of the screen with the model rebuilt around it; the changed row is
// selected again when it is still listed.
template <typename Op>
OpResult runOp(StartupModel* model, StartupPage* page, std::size_t row, Op op) {
    OpResult result;
    // Copy of the row before the change; the operation updates it to the entry as it is
    // afterwards, so the row can be found again even if its name or location changed.
    StartupEntry after = page->screen().Row(row);
    bool keep = true;
    model->rebuild([&] { result = op(&after, &keep); });
    // An operation clears keep when its row should not be selected again, as delete does.
    if (keep)
        if (auto i = page->screen().Find(after.Name, after.Location)) page->selectRow(*i);
    return result;
}

}  // namespace

void StartupPage::DisableSelected() {
    auto row = selectedRow();
    if (!active_ || !row) return;
    // Each command below follows the same order: run the operation, refresh the count and buttons,
    // then report.
    OpResult r = runOp(model_, this, *row, [&](StartupEntry* after, bool*) { return screen_->Disable(*row, after); });
    updateStatus();
    updateButtons();
    report(r);
}

void StartupPage::EnableSelected() {
    auto row = selectedRow();
    if (!active_ || !row) return;
    OpResult r = runOp(model_, this, *row, [&](StartupEntry* after, bool*) { return screen_->Enable(*row, after); });
    updateStatus();
    updateButtons();
    report(r);
}

void StartupPage::SetStarts(int row, bool on) {
    // The row comes from a signal rather than from the selection, so it is checked against the
    // screen's row count.
    if (!active_ || row < 0 || static_cast<std::size_t>(row) >= screen_->RowCount()) return;
    auto i = static_cast<std::size_t>(row);
    OpResult r = runOp(model_, this, i, [&](StartupEntry* after, bool*) { return screen_->SetStarts(i, on, after); });
    updateStatus();
    updateButtons();
    report(r);
}

void StartupPage::MoveSelected(std::size_t place) {
    auto row = selectedRow();
    if (!active_ || !row) return;
    OpResult r =
        runOp(model_, this, *row, [&](StartupEntry* after, bool*) { return screen_->MoveTo(*row, place, after); });
    updateStatus();
    updateButtons();
    report(r);
}

void StartupPage::DeleteSelected() {
    auto row = selectedRow();
    if (!active_ || !row) return;
    startup::Question q = screen_->DeleteQuestionFor(*row);
    // Cancelling the question leaves everything unchanged.
    if (!host_.prompter().question(this, Q(q.title), Q(q.text))) return;
    std::size_t at = *row;
    OpResult r = runOp(model_, this, at, [&](StartupEntry*, bool* keep) {
        *keep = false;
        return screen_->Delete(at);
    });
    // The row that took the deleted one's place, so the keyboard can go on.
    if (screen_->RowCount() > 0) selectRow(std::min(at, screen_->RowCount() - 1));
    updateStatus();
    updateButtons();
    report(r);
}

TfrmCreateNewStartup* StartupPage::createDialog() {
    // Created once, parented to the top window, and reused on later calls.
    if (!dialog_)
        dialog_ = new TfrmCreateNewStartup(
            [this](std::string_view s, std::string_view k, std::string_view d) { return Text(s, k, d); },
            host_.prompter(), window());
    return dialog_;
}

void StartupPage::CreateNew() {
    if (!active_) return;
    TfrmCreateNewStartup* dialog = createDialog();
    // created() then holds the new entry, if any, which reload selects.
    dialog->Run(screen_->config());
    std::optional<StartupEntry> created = dialog->created();
    reload(created);
    // The list is reread even when nothing was created, but nothing is reported then.
    if (created) emit operationDone();
}

// ---- screenshots ---------------------------------------------------------------

void StartupPage::takeScreenshots(const std::function<void(QWidget*, const QString&)>& save) {
    QWidget* window = this->window();
    // With fixture folders (system folders inside the home folder) one system launcher is
    // switched off for the user, to show how such a row looks.
    const startup::StartupConfig& config = screen_->config();
    // The trailing slash makes the prefix test accept only paths inside the home folder, not a
    // sibling folder whose name starts the same.
    std::string home = host_.services().env->homeFolder().string() + "/";
    for (std::size_t i = 0; i < screen_->RowCount(); ++i) {
        const StartupEntry& r = screen_->Row(i);
        // Only the first row that is active, in a system folder and under the home folder is
        // disabled; the break stops after one.
        if (r.Status == startup::EntryStatus::Active && startup::IsSystemFolder(config, r.Location) &&
            r.Location.rfind(home, 0) == 0) {
            model_->rebuild([&] { screen_->Disable(i); });
            updateStatus();
            break;
        }
    }
    // Wide enough for the locations; the window gets its size back afterwards.
    QSize size = window->size();
    // Widens the window to at least 1180 pixels; a wider window keeps its width.
    window->resize(std::max(size.width(), 1180), size.height());
    for (std::size_t i = 0; i < screen_->RowCount(); ++i)
        if (!screen_->OverrideCopy(i).empty()) selectRow(i);
    QApplication::processEvents();
    save(window, "61-startup-list");
    window->resize(size);
    // The context menu of a launcher that can move, with its Move to... places.
    for (std::size_t i = 0; i < screen_->RowCount(); ++i)
        if (screen_->CanMove(screen_->Row(i))) {
            selectRow(i);
            break;
        }
    updateContextMenu();
    pmnuStartup->popup(lstStartup->viewport()->mapToGlobal(QPoint(60, 40)));
    save(pmnuStartup, "62-startup-context-menu");
    // The submenu opens at the context menu's top-right corner so both can be captured.
    pmnuStartup_MovetoMenu->popup(pmnuStartup->geometry().topRight());
    save(pmnuStartup_MovetoMenu, "63-startup-move-to");
    pmnuStartup_MovetoMenu->hide();
    pmnuStartup->hide();
    TfrmCreateNewStartup* dialog = createDialog();
    // Prepare and show are used instead of Run, and the dialog is hidden again once captured.
    dialog->Prepare(screen_->config());
    dialog->show();
    save(dialog, "64-startup-new-entry");
    dialog->hide();
    // The selection made for the captures is cleared afterwards.
    lstStartup->clearSelection();
}

}  // namespace tidyrex::gui
