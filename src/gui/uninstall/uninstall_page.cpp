/*
 * Builds the Uninstall page: a toolbar with menus, a publisher filter and search field, a table
 * over UninstallScreen through UninstallModel, and a status bar. Every change to what the screen
 * lists goes through rebuild, which hands the change to the model and then refreshes the status
 * text and button states. Reading the installed software and removing it both run on the host's
 * JobRunner. Most commands check active_ and loading_, and Refresh and Uninstall also check
 * removing_. A removal reports to TfrmRemoval through queued calls from the worker and starts a
 * fresh load once it has finished.
 */
#include "gui/uninstall/uninstall_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <future>

#include "core/settings/settings.h"
#include "core/text/format.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"
#include "gui/uninstall/removal_dialog.h"
#include "gui/uninstall/uninstall_model.h"

namespace tidyrex::gui {

using uninstall::ActionState;
using uninstall::RemovalResult;
using uninstall::RemovalStatus;

// ---- the list ------------------------------------------------------------------

void UninstallTable::keyPressEvent(QKeyEvent* e) {
    // The select-all key sequence is turned into checkAllPressed rather than selecting every row;
    // the page connects that signal to Select all, which checks every row.
    if (e->matches(QKeySequence::SelectAll)) {
        emit checkAllPressed();
        return;
    }
    QTableView::keyPressEvent(e);
}

void UninstallTable::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeat releases are ignored, so holding a key emits nothing until the real release. An
    // unmodified Delete asks for an uninstall, and every release reports that input has ended so
    // the buttons are re-evaluated.
    QTableView::keyReleaseEvent(e);
    if (e->isAutoRepeat()) return;
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) emit deleteReleased();
    emit inputEnded();
}

void UninstallTable::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    // A mouse release also re-evaluates the buttons, after the view has handled the click and any
    // check box toggle.
    emit inputEnded();
}

// ---- the page ------------------------------------------------------------------

UninstallPage::UninstallPage(ModuleHost& host, QWidget* parent)
    : ModulePage(parent), host_(host), packages_(platform::SystemPackageSystem()) {
    setObjectName("UninstallTab");
    // setPackageSystem also builds source_, whose pointer pageShown puts into the screen's
    // configuration.
    setPackageSystem(packages_);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    tb_Uninstall = new QToolBar(this);
    tb_Uninstall->setObjectName("tb_Uninstall");
    tb_Uninstall->setIconSize(QSize(24, 24));
    // Makes a toolbar button; a button with a menu opens it on any click (InstantPopup) instead of
    // having a separate arrow.
    auto tool = [&](const char* name, QStyle::StandardPixmap icon, QMenu* menu) {
        auto* b = new QToolButton(tb_Uninstall);
        b->setObjectName(name);
        b->setAutoRaise(true);
        // Captions under the icons: all five fit the page of the smallest window.
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(24, 24));
        if (menu) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        tb_Uninstall->addWidget(b);
        return b;
    };
    pmnu_Uninstall_View = new QMenu(this);
    pmnu_Uninstall_View->setObjectName("pmnu_Uninstall_View");
    ShowUpdates = pmnu_Uninstall_View->addAction(QString());
    ShowUpdates->setObjectName("ShowUpdates");
    ShowUpdates->setCheckable(true);
    ShowHidden = pmnu_Uninstall_View->addAction(QString());
    ShowHidden->setObjectName("ShowHidden");
    ShowHidden->setCheckable(true);

    pmnu_Uninstall = new QMenu(this);
    pmnu_Uninstall->setObjectName("pmnu_Uninstall");
    pmnu_Uninstall_Hide = pmnu_Uninstall->addAction(QString());
    pmnu_Uninstall_Hide->setObjectName("pmnu_Uninstall_Hide");
    pmnu_Uninstall_Restore = pmnu_Uninstall->addAction(QString());
    pmnu_Uninstall_Restore->setObjectName("pmnu_Uninstall_Restore");
    pmnu_Uninstall->addSeparator();
    pmnu_Uninstall_SelectAll = pmnu_Uninstall->addAction(QString());
    pmnu_Uninstall_SelectAll->setObjectName("pmnu_Uninstall_SelectAll");
    pmnu_Uninstall_SelectNone = pmnu_Uninstall->addAction(QString());
    pmnu_Uninstall_SelectNone->setObjectName("pmnu_Uninstall_SelectNone");
    pmnu_Uninstall->addSeparator();
    pmnu_Uninstall_Refresh = pmnu_Uninstall->addAction(QString());
    pmnu_Uninstall_Refresh->setObjectName("pmnu_Uninstall_Refresh");
    pmnu_Uninstall_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    pmnu_Uninstall_Refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    pmnu_Tools = new QMenu(this);
    pmnu_Tools->setObjectName("pmnu_Tools");
    pmnu_Tools_AddRemoveSoft = pmnu_Tools->addAction(QString());
    pmnu_Tools_AddRemoveSoft->setObjectName("pmnu_Tools_AddRemoveSoft");

    btnUninstall = tool("btnUninstall", QStyle::SP_TrashIcon, nullptr);
    btn_Uninstall_View = tool("btn_Uninstall_View", QStyle::SP_FileDialogDetailedView, pmnu_Uninstall_View);
    btn_Uninstall_Items = tool("btn_Uninstall_Items", QStyle::SP_DialogApplyButton, pmnu_Uninstall);
    btnTools = tool("btnTools", QStyle::SP_ComputerIcon, pmnu_Tools);
    btnShowNote = tool("btnShowNote", QStyle::SP_MessageBoxInformation, nullptr);
    // Stays off until updateActions finds something to uninstall.
    btnUninstall->setEnabled(false);
    v->addWidget(tb_Uninstall);

    auto* row = new QHBoxLayout;
    UninstallGroups = new QComboBox(this);
    UninstallGroups->setObjectName("UninstallGroups");
    UninstallGroups->setMaxVisibleItems(15);
    UninstallGroups->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    UninstallGroups->setMinimumContentsLength(24);
    row->addWidget(UninstallGroups, 1);
    edt_Uninstall_Search = new QLineEdit(this);
    edt_Uninstall_Search->setObjectName("edt_Uninstall_Search");
    edt_Uninstall_Search->setClearButtonEnabled(true);
    edt_Uninstall_Search->setMinimumWidth(160);
    row->addWidget(edt_Uninstall_Search, 1);
    // The greyed "Search" hint is a child of the edit field, so it is drawn inside it. Mouse
    // events pass through it to the field, and the event filter keeps it placed.
    lbl_Uninstall_Search = new QLabel(edt_Uninstall_Search);
    lbl_Uninstall_Search->setObjectName("lbl_Uninstall_Search");
    QFont bold = lbl_Uninstall_Search->font();
    bold.setBold(true);
    lbl_Uninstall_Search->setFont(bold);
    QPalette grey = lbl_Uninstall_Search->palette();
    grey.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::Text));
    lbl_Uninstall_Search->setPalette(grey);
    lbl_Uninstall_Search->setAttribute(Qt::WA_TransparentForMouseEvents);
    edt_Uninstall_Search->installEventFilter(this);
    v->addLayout(row);

    UninstallVirtualList = new UninstallTable(this);
    UninstallVirtualList->setObjectName("UninstallVirtualList");
    // The screen starts with an empty configuration; pageShown resets it with the real source,
    // hidden file, locale and text function.
    screen_ = std::make_unique<uninstall::UninstallScreen>(uninstall::UninstallConfig{});
    model_ = new UninstallModel(*screen_, this);
    UninstallVirtualList->setModel(model_);
    UninstallVirtualList->setShowGrid(true);
    UninstallVirtualList->setSelectionBehavior(QAbstractItemView::SelectRows);
    UninstallVirtualList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    UninstallVirtualList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UninstallVirtualList->setWordWrap(false);
    UninstallVirtualList->setTextElideMode(Qt::ElideRight);
    UninstallVirtualList->setIconSize(QSize(16, 16));
    UninstallVirtualList->verticalHeader()->hide();
    UninstallVirtualList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: the font's line height plus 6 pixels.
    UninstallVirtualList->verticalHeader()->setDefaultSectionSize(UninstallVirtualList->fontMetrics().height() + 6);
    UninstallVirtualList->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = UninstallVirtualList->horizontalHeader();
    header->setMinimumSectionSize(40);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Column 0 takes what the others leave.
    header->setSectionResizeMode(UninstallModel::kSoftware, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    v->addWidget(UninstallVirtualList, 1);

    bpTotal = new QStatusBar(this);
    bpTotal->setObjectName("bpTotal");
    bpTotal->setSizeGripEnabled(false);
    bpTotalText = new QLabel(bpTotal);
    bpTotalText->setObjectName("bpTotalText");
    bpTotal->addWidget(bpTotalText, 1);
    v->addWidget(bpTotal);

    // Wiring.
    connect(btnUninstall, &QToolButton::clicked, this, &UninstallPage::Uninstall);
    connect(btnShowNote, &QToolButton::clicked, this, [this] { host_.ShowNote(2, btnShowNote); });
    // Each switch is saved at once. The list is rebuilt only while the page is shown and no load
    // is running, because readSettings applies the saved values itself when the page is shown.
    connect(ShowUpdates, &QAction::toggled, this, [this](bool on) {
        writeSwitch("Uninstall_Show_Updates", on);
        if (active_ && !loading_) rebuild([&] { screen_->SetShowUpdates(on); });
    });
    connect(ShowHidden, &QAction::toggled, this, [this](bool on) {
        writeSwitch("Uninstall_Show_Hidden", on);
        if (active_ && !loading_) rebuild([&] { screen_->SetShowHidden(on); });
    });
    connect(pmnu_Uninstall_Hide, &QAction::triggered, this, &UninstallPage::HideRows);
    connect(pmnu_Uninstall_Restore, &QAction::triggered, this, &UninstallPage::RestoreRows);
    connect(pmnu_Uninstall_SelectAll, &QAction::triggered, this, [this] { SelectAll(true); });
    connect(pmnu_Uninstall_SelectNone, &QAction::triggered, this, [this] { SelectAll(false); });
    connect(pmnu_Uninstall_Refresh, &QAction::triggered, this, &UninstallPage::Refresh);
    connect(pmnu_Tools_AddRemoveSoft, &QAction::triggered, this, &UninstallPage::AddRemovePrograms);
    connect(pmnu_Uninstall, &QMenu::aboutToShow, this, &UninstallPage::updateActions);
    connect(UninstallGroups, &QComboBox::currentIndexChanged, this, [this](int) { ApplyPublisher(); });
    // Every key release rebuilds (typing, deleting, pasting, the clear button).
    connect(edt_Uninstall_Search, &QLineEdit::textChanged, this, [this](const QString& text) {
        updatePlaceholder();
        // Like the switches, a change while hidden or loading only updates the hint.
        if (active_ && !loading_) rebuild([&] { screen_->SetSearch(S(text)); });
    });
    connect(header, &QHeaderView::sectionClicked, this, &UninstallPage::SortByColumn);
    // Delete acts as the Uninstall button, and only while that button is enabled.
    connect(UninstallVirtualList, &UninstallTable::deleteReleased, this, [this] {
        if (btnUninstall->isEnabled()) btnUninstall->click();
    });
    // Key and mouse releases, selection changes and check toggles all re-evaluate the buttons.
    connect(UninstallVirtualList, &UninstallTable::inputEnded, this, &UninstallPage::updateActions);
    connect(UninstallVirtualList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UninstallPage::updateActions);
    connect(model_, &UninstallModel::checkToggled, this, &UninstallPage::updateActions);
    connect(UninstallVirtualList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmnu_Uninstall->popup(UninstallVirtualList->viewport()->mapToGlobal(at));
    });
    // The menu's commands from the keyboard as well (F5 anywhere on the page).
    addAction(pmnu_Uninstall_Refresh);
    // These actions are attached to the list so their shortcuts work while it has focus, besides
    // appearing in the context menu.
    UninstallVirtualList->addActions({pmnu_Uninstall_Hide, pmnu_Uninstall_Restore, pmnu_Uninstall_SelectAll,
                                      pmnu_Uninstall_SelectNone});
    pmnu_Uninstall_SelectAll->setShortcut(QKeySequence::SelectAll);
    pmnu_Uninstall_SelectAll->setShortcutContext(Qt::WidgetShortcut);
    // The table's intercepted select-all key ends in the same action as the menu entry.
    connect(UninstallVirtualList, &UninstallTable::checkAllPressed, pmnu_Uninstall_SelectAll, &QAction::trigger);

    // The software centre is looked up once, and its menu entry is disabled when there is none.
    centre_ = FindSoftwareCentre();
    pmnu_Tools_AddRemoveSoft->setEnabled(centre_.found());
    retext();
}

UninstallPage::~UninstallPage() = default;

void UninstallPage::setPackageSystem(platform::PackageSystem system) {
    packages_ = std::move(system);
    source_ = std::make_unique<uninstall::PackageSource>(packages_);
}

QString UninstallPage::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    return host_.Text(section, key, fallback);
}

// Unit names are translated on each call. Without a locale the raw byte count is shown; for
// example, 1536 gives "1536".
QString UninstallPage::SizeText(std::uint64_t bytes) const {
    SizeUnits units{S(Text("Main", "Gb", "Gb")), S(Text("Main", "Mb", "Mb")), S(Text("Main", "Kb", "Kb")),
                    S(Text("Main", "bytes", "bytes"))};
    const platform::Locale* locale = host_.services().locale;
    return locale ? Q(tidyrex::SizeText(bytes, *locale, units)) : QString::number(bytes);
}

// Reapplies every caption; it runs at construction and on each show, after the screen has been
// reset.
void UninstallPage::retext() {
    btnUninstall->setText(Text("Uninstall", "btnUninstall", "Uninstall checked"));
    btn_Uninstall_View->setText(Text("Uninstall", "btn_Uninstall_View", "View"));
    btn_Uninstall_Items->setText(Text("Uninstall", "btn_Uninstall_Items", "Items"));
    btnTools->setText(Text("Uninstall", "mnu_Tools", "Tools"));
    btnShowNote->setText(Text("Uninstall", "btnShowNote", "View explanatory note"));
    for (QToolButton* b : {btnUninstall, btn_Uninstall_View, btn_Uninstall_Items, btnTools, btnShowNote})
        b->setAccessibleName(b->text());
    tb_Uninstall->setAccessibleName(Text("Uninstall", "Title", "Uninstall Software"));
    ShowUpdates->setText(Text("Uninstall", "ShowUpdates", "Show updates"));
    ShowHidden->setText(Text("Uninstall", "ShowHidden", "Show hidden"));
    pmnu_Uninstall_Hide->setText(Text("Uninstall", "pmnu_Uninstall_Hide", "Hide selected items"));
    pmnu_Uninstall_Restore->setText(Text("Uninstall", "pmnu_Uninstall_Restore", "Make selected items visible"));
    pmnu_Uninstall_SelectAll->setText(Text("Dupes", "btnSelect", "Select all"));
    pmnu_Uninstall_SelectNone->setText(Text("Dupes", "btnNone", "Unselect all"));
    pmnu_Uninstall_Refresh->setText(Text("Find", "RefreshDrvs", "Refresh"));
    pmnu_Tools_AddRemoveSoft->setText(Text("Uninstall", "pmnu_Tools_AddRemoveSoft", "Add/Remove programs"));
    pmnu_Tools_AddRemoveSoft->setToolTip(centre_.found() ? centre_.name
                                                         : Text("Uninstall", "NoSoftwareCentre",
                                                                "No software centre is installed"));
    lbl_Uninstall_Search->setText(Text("Options", "ButSearch", "Search"));
    edt_Uninstall_Search->setAccessibleName(lbl_Uninstall_Search->text());
    UninstallGroups->setAccessibleName(Text("Uninstall", "Publisher", "Publisher"));
    // Renaming entry 0 with signals blocked keeps ApplyPublisher from firing and rebuilding.
    if (UninstallGroups->count() > 0) {
        // The all-publishers entry, with its small p once the screen is shown.
        QSignalBlocker block(UninstallGroups);
        UninstallGroups->setItemText(0, Text("Uninstall", "AllPublishers", "All publishers"));
    }
    UninstallVirtualList->setAccessibleName(Text("Uninstall", "Title", "Uninstall Software"));
    bpTotal->setAccessibleName(Text("Uninstall", "TotalSoft", "Total programs"));
    model_->setTitles({Text("Uninstall", "Software", "Software"), Text("Uninstall", "Version", "Version"),
                       Text("Uninstall", "Publisher", "Publisher")});
    updatePlaceholder();
    updateStatus();
}

bool UninstallPage::eventFilter(QObject* watched, QEvent* e) {
    // Placement waits for a zero-delay timer, so it reads the field's size and focus after Qt has
    // finished with the event; the event itself is still passed on.
    if (watched == edt_Uninstall_Search &&
        (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut || e->type() == QEvent::Resize ||
         e->type() == QEvent::Show))
        QTimer::singleShot(0, this, &UninstallPage::updatePlaceholder);
    return ModulePage::eventFilter(watched, e);
}

void UninstallPage::updatePlaceholder() {
    // Inside the field at its right edge, only while it is empty and not focused.
    QSize hint = lbl_Uninstall_Search->sizeHint();
    // For example, a field 200 pixels wide and a hint 50 wide put the hint at x = 144; it is never
    // placed left of x = 2.
    int right = edt_Uninstall_Search->width() - hint.width() - 6;
    lbl_Uninstall_Search->setGeometry(std::max(2, right), (edt_Uninstall_Search->height() - hint.height()) / 2,
                                      hint.width(), hint.height());
    lbl_Uninstall_Search->setVisible(edt_Uninstall_Search->text().isEmpty() && !edt_Uninstall_Search->hasFocus());
}

// ---- settings ------------------------------------------------------------------

void UninstallPage::readSettings() {
    // Missing widths default to 100 and are never set below 40, so a stored 10 becomes 40.
    Settings s(*host_.services().registry);
    s.OpenKey(kUninstallSettingsKey, true);
    int version = s.ReadInteger("Uninstall_Version_Width").value_or(100);
    int publisher = s.ReadInteger("Uninstall_Publisher_Width").value_or(100);
    bool updates = s.ReadBool("Uninstall_Show_Updates").value_or(false);
    bool hidden = s.ReadBool("Uninstall_Show_Hidden").value_or(false);
    s.CloseKey();
    UninstallVirtualList->setColumnWidth(UninstallModel::kVersion, std::max(40, version));
    UninstallVirtualList->setColumnWidth(UninstallModel::kPublisher, std::max(40, publisher));
    // Signals are blocked so setting the switches neither writes them back nor rebuilds; the
    // screen gets the values directly, and the load that pageShown starts next rebuilds the list.
    QSignalBlocker a(ShowUpdates), b(ShowHidden);
    ShowUpdates->setChecked(updates);
    ShowHidden->setChecked(hidden);
    screen_->SetShowUpdates(updates);
    screen_->SetShowHidden(hidden);
}

void UninstallPage::writeSettings() {
    Settings s(*host_.services().registry);
    s.OpenKey(kUninstallSettingsKey, true);
    s.WriteInteger("Uninstall_Version_Width", UninstallVirtualList->columnWidth(UninstallModel::kVersion));
    s.WriteInteger("Uninstall_Publisher_Width", UninstallVirtualList->columnWidth(UninstallModel::kPublisher));
    s.WriteBool("Uninstall_Show_Updates", ShowUpdates->isChecked());
    s.WriteBool("Uninstall_Show_Hidden", ShowHidden->isChecked());
    s.CloseKey();
}

void UninstallPage::writeSwitch(const char* value, bool on) {
    // At once, so the state survives a crash.
    Settings s(*host_.services().registry);
    s.OpenKey(kUninstallSettingsKey, true);
    s.WriteBool(value, on);
    s.CloseKey();
}

void UninstallPage::saveLayout() {
    // Only while shown, because pageHidden has already written the layout when the page went away.
    if (active_) writeSettings();
}

// ---- show, hide, load ----------------------------------------------------------

void UninstallPage::pageShown() {
    // Order matters: the screen is reset with the real configuration before captions and settings
    // are applied, and the load starts last, once the saved switches are on the screen.
    active_ = true;
    btnUninstall->setEnabled(false);
    const ModuleHost& host = host_;
    // The text function converts the host's translations to std::string for the screen logic.
    uninstall::UninstallConfig config{source_.get(), uninstall::HiddenFileOf(host_.dataFolder()),
                                      host_.services().locale,
                                      [&host](std::string_view s, std::string_view k, std::string_view d) {
                                          return S(host.Text(s, k, d));
                                      }};
    rebuild([&] { screen_->Reset(std::move(config)); });
    retext();
    readSettings();
    updatePlaceholder();
    startLoad(false);
}

void UninstallPage::pageHidden() {
    // The note is closed even when the page was never active.
    host_.closeNote();
    if (!active_) return;
    writeSettings();
    active_ = false;
    // The inventory is freed; only hidden.ini outlives the screen.
    if (!loading_) rebuild([&] { screen_->Reset(screen_->config()); });
}

void UninstallPage::startLoad(bool refresh) {
    // A second call while loading is ignored.
    if (loading_) return;
    loading_ = true;
    auto config = screen_->config();
    bool descending = screen_->sortDescending();
    // A refresh keeps the chosen publisher by passing its index and the publisher count; a first
    // load passes 0 and 0.
    int index = refresh ? screen_->publisherIndex() : 0;
    std::size_t count = refresh ? screen_->publisherCount() : 0;
    // The list is emptied while the inventory is read.
    rebuild([&] { screen_->inventory().ViewRows.clear(); });
    auto result = std::make_shared<uninstall::LoadedInventory>();
    // The job copies config, descending, index and count, so the worker reads no page state; it
    // writes only into the shared result that done later hands to adopt.
    auto job = [result, config, descending, index, count](JobContext&) {
        *result = uninstall::LoadForScreen(config, descending, index, count);
    };
    JobRunner& jobs = host_.jobs();
    host_.ShowBusy(Text("Main", "Loading", "Loading"), 1, 0);
    host_.busyPanel()->show();
    host_.busyPanel()->raise();
    host_.EnableFrame(false);
    tb_Uninstall->setEnabled(false);
    auto done = [this, result] {
        host_.busyPanel()->hide();
        host_.EnableFrame(true);
        tb_Uninstall->setEnabled(true);
        loading_ = false;
        adopt(std::move(*result));
    };
    // A throwaway context object makes the finished connection one-shot: deleting it on first
    // delivery disconnects the lambda, so later jobs' finished signals do not run done again.
    auto* once = new QObject(this);
    connect(&jobs, &JobRunner::finished, once, [once, done] {
        once->deleteLater();
        done();
    });
    // When the runner refuses, the context is deleted first so no later finished signal runs done
    // as well. The job then runs on this thread.
    if (!jobs.start(job)) {
        // Another job holds the runner: read it here.
        delete once;
        JobContext here;
        job(here);
        done();
    }
}

void UninstallPage::adopt(uninstall::LoadedInventory fresh) {
    // A result that arrives after the page was hidden is dropped.
    if (!active_) return;
    // The publisher index is read before fresh is moved into the screen.
    int index = fresh.publisherIndex;
    rebuild([&] { screen_->Adopt(std::move(fresh)); });
    {
        // The combo box is refilled with signals blocked, so setting the index does not run
        // ApplyPublisher and rebuild a second time.
        QSignalBlocker block(UninstallGroups);
        UninstallGroups->clear();
        for (const auto& p : screen_->publishers()) UninstallGroups->addItem(Q(p));
        UninstallGroups->setCurrentIndex(index);
    }
    updateActions();
    // An unreadable hidden list hides nothing this time and is left alone: say so.
    if (const std::string& error = screen_->inventory().hiddenReadError(); !error.empty())
        host_.prompter().message(this, Text("Main", "Attention", "Attention"), Q(error), BoxIcon::Warning);
    emit loaded();
}

void UninstallPage::rebuild(const std::function<void()>& change) {
    // The change runs through the model's rebuild; the status line and buttons are refreshed after
    // it.
    model_->rebuild(change);
    updateStatus();
    updateActions();
}

void UninstallPage::Refresh() {
    if (!active_ || loading_ || removing_) return;
    startLoad(true);
}

void UninstallPage::ApplyPublisher() {
    if (!active_ || loading_) return;
    rebuild([&] { screen_->SetPublisher(UninstallGroups->currentIndex()); });
}

// ---- state ---------------------------------------------------------------------

QString UninstallPage::statusText() const { return bpTotalText->text(); }

TfrmRemoval* UninstallPage::removalDialog() const { return dialog_.data(); }

// The status text comes from the screen.
void UninstallPage::updateStatus() { bpTotalText->setText(Q(screen_->StatusText())); }

std::optional<std::size_t> UninstallPage::firstSelectedRow() const {
    // selectedRows need not come in row order, so the smallest row is searched for; for example,
    // rows 7, 2 and 5 selected give 2.
    auto rows = UninstallVirtualList->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    int first = rows.front().row();
    for (const auto& r : rows) first = std::min(first, r.row());
    return static_cast<std::size_t>(first);
}

void UninstallPage::updateActions() {
    ActionState state = screen_->Actions(UninstallVirtualList->selectionModel()->hasSelection());
    // Keep leaves the buttons as they are.
    if (state == ActionState::Keep) return;
    // During a removal everything stays off, even when the screen would enable it.
    bool on = state == ActionState::Enable && !removing_;
    btnUninstall->setEnabled(on);
    pmnu_Uninstall_Hide->setEnabled(on);
    pmnu_Uninstall_Restore->setEnabled(on);
}

// ---- commands ------------------------------------------------------------------

void UninstallPage::SortByColumn(int column) {
    if (!active_ || loading_) return;
    bool descending = false;
    // HeaderClick reports whether the column is now sorted descending, and the header indicator
    // follows that.
    rebuild([&] { descending = screen_->HeaderClick(column); });
    QHeaderView* header = UninstallVirtualList->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void UninstallPage::SelectAll(bool on) {
    if (!active_ || loading_) return;
    rebuild([&] { screen_->CheckAll(on); });
}

void UninstallPage::HideRows() {
    if (!active_ || loading_) return;
    std::string error;
    bool ok = true;
    auto selected = firstSelectedRow();
    // Only the first selected row is passed, or none; the screen's error text is shown after the
    // list is rebuilt.
    rebuild([&] { ok = screen_->Hide(selected, &error); });
    if (!ok)
        host_.prompter().message(this, Text("Main", "Attention", "Attention"), Q(error), BoxIcon::Warning);
}

void UninstallPage::RestoreRows() {
    if (!active_ || loading_) return;
    std::string error;
    bool ok = true;
    auto selected = firstSelectedRow();
    rebuild([&] { ok = screen_->Restore(selected, &error); });
    if (!ok)
        host_.prompter().message(this, Text("Main", "Attention", "Attention"), Q(error), BoxIcon::Warning);
}

void UninstallPage::AddRemovePrograms() {
    if (!centre_.found()) return;
    if (!StartSoftwareCentre(centre_))
        host_.prompter().message(this, Text("Main", "Attention", "Attention"),
                                 Text("Uninstall", "mess_CentreFailed", "The software centre could not be started:") +
                                     "\n" + centre_.program,
                                 BoxIcon::Warning);
}

void UninstallPage::Uninstall() {
    if (!active_ || loading_ || removing_) return;
    // The entries come from the screen given the first selected row, and nothing happens when
    // there are none.
    std::vector<uninstall::TMyUninstallList> entries = screen_->UninstallEntries(firstSelectedRow());
    if (entries.empty()) return;
    // The page frame and the toolbar are disabled while the run lasts.
    removing_ = true;
    updateActions();
    host_.EnableFrame(false);
    tb_Uninstall->setEnabled(false);
    // An earlier dialog is deleted later rather than at once, since it may still be on screen.
    if (dialog_) dialog_->deleteLater();
    dialog_ = new TfrmRemoval([this](std::string_view s, std::string_view k, std::string_view d) { return Text(s, k, d); },
                              [this](std::uint64_t b) { return SizeText(b); }, this);
    dialog_->show();
    // The QPointer lets the worker-side callbacks see whether the dialog still exists before they
    // post to it; each posted lambda checks again when it runs.
    QPointer<TfrmRemoval> dlg = dialog_;
    auto remover = std::make_shared<uninstall::PackageRemover>(packages_);
    auto results = std::make_shared<std::vector<RemovalResult>>();
    const journal::JournalPlace journal = host_.journalPlace();
    // The job captures copies of the entries and journal place, plus shared pointers to the
    // remover and the results, so nothing it uses lives on the page.
    auto job = [entries, remover, results, dlg, journal](JobContext& ctx) {
        uninstall::RemovalSteps steps;
        steps.journal = journal;
        steps.confirm = [&](const uninstall::RemovalPlan& plan, bool changed) {
            // The dialog asks without a nested event loop; the worker waits for the answer.
            auto promise = std::make_shared<std::promise<bool>>();
            std::future<bool> answer = promise->get_future();
            // A dialog that is gone when the question is posted, or when the post runs, gives no.
            if (!dlg) return false;
            QMetaObject::invokeMethod(
                dlg.data(),
                [dlg, plan, changed, promise] {
                    if (!dlg) return promise->set_value(false);
                    dlg->askPlan(plan, changed, [promise](bool yes) { promise->set_value(yes); });
                },
                Qt::QueuedConnection);
            // Polling every 50 ms lets a stop request end the wait with no instead of waiting for
            // the user.
            while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                if (ctx.stopRequested()) return false;
            return answer.get();
        };
        steps.starting = [dlg](std::size_t i, std::size_t n, const uninstall::RemovalPlan& plan) {
            if (!dlg) return;
            QMetaObject::invokeMethod(
                dlg.data(), [dlg, i, n, plan] { if (dlg) dlg->starting(i, n, plan); }, Qt::QueuedConnection);
        };
        steps.output = [dlg](std::string_view chunk) {
            // The chunk is converted on the worker before the dialog check, and the posted lambda
            // carries only the QString.
            QString text = Q(chunk);
            if (!dlg) return;
            QMetaObject::invokeMethod(dlg.data(), [dlg, text] { if (dlg) dlg->appendOutput(text); }, Qt::QueuedConnection);
        };
        *results = uninstall::RemoveEntries(entries, *remover, steps, ctx.stopToken());
    };
    // Same one-shot context as in startLoad; removalEnded runs once, for this job's finished
    // signal.
    auto* once = new QObject(this);
    connect(&host_.jobs(), &JobRunner::finished, once, [this, once, results] {
        once->deleteLater();
        removalEnded(*results);
    });
    // When the runner refuses, the page is re-enabled and the dialog is discarded without running
    // anything.
    if (!host_.jobs().start(job)) {
        delete once;
        removing_ = false;
        host_.EnableFrame(true);
        tb_Uninstall->setEnabled(true);
        dialog_->deleteLater();
    }
}

void UninstallPage::removalEnded(const std::vector<RemovalResult>& results) {
    // finish is skipped when the dialog no longer exists, but the page state is restored either
    // way.
    if (dialog_) dialog_->finish(results);
    removing_ = false;
    host_.EnableFrame(true);
    tb_Uninstall->setEnabled(true);
    // An entry whose removal could not start stays listed; the user decides whether
    // it is hidden rather than losing it unnoticed.
    for (const auto* r : uninstall::NotStartedResults(results)) {
        // An entry that was already gone has nothing to offer hiding for.
        if (r->plan.notInstalled) continue;
        QString question = Text("Uninstall", "mess_CannotStart", "The removal of %s could not start:");
        // Unlike fill, every "%s" is replaced here, with the name in quotes.
        question.replace(QStringLiteral("%s"), "\"" + Q(r->entry.DisplayName) + "\"");
        question += "\n" + Q(r->message) + "\n\n" + Text("Uninstall", "mess_OfferHide", "It stays in the list. Hide it from the list?");
        // The question sits over the dialog when it still exists.
        if (!host_.prompter().question(dialog_ ? static_cast<QWidget*>(dialog_.data()) : this,
                                       Text("Main", "Attention", "Attention"), question))
            continue;
        // The row is looked up by KeyName among the rows currently listed; if it is not among
        // them, nothing is hidden.
        for (std::size_t i = 0; i < screen_->RowCount(); ++i) {
            if (screen_->Row(i).KeyName != r->entry.KeyName) continue;
            // Hide only that row, not the checked ones.
            rebuild([&] {
                for (std::size_t j = 0; j < screen_->RowCount(); ++j) screen_->SetChecked(j, false);
                screen_->Hide(i);
            });
            break;
        }
    }
    emit removalFinished();
    // Reload so the list shows what is still installed, but only while the page is shown.
    if (active_) startLoad(true);
}

// ---- screenshots ---------------------------------------------------------------

void UninstallPage::takeScreenshots(const std::function<void(QWidget*, const QString&)>& save) {
    // Waits up to 30 seconds for loaded, and only when a load is actually running.
    auto waitLoaded = [this] {
        QEventLoop loop;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        connect(this, &UninstallPage::loaded, &loop, &QEventLoop::quit);
        if (loading_) loop.exec();
    };
    waitLoaded();
    QWidget* window = this->window();
    // With more than 3 rows, row 2 is selected and row 0 checked for the picture.
    if (screen_->RowCount() > 3) {
        QModelIndex at = model_->index(2, 0);
        UninstallVirtualList->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        model_->setData(model_->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    }
    save(window, "51-uninstall-list");
    pmnu_Uninstall->popup(UninstallVirtualList->viewport()->mapToGlobal(QPoint(40, 60)));
    save(pmnu_Uninstall, "52-uninstall-items-menu");
    pmnu_Uninstall->hide();
    // The question of a removal, over a real simulation of the selected entry.
    auto selected = firstSelectedRow();
    if (selected) {
        uninstall::PackageRemover remover(packages_);
        // The plan comes from the remover's simulation of the selected entry; when it is not ok,
        // the dialog is shown without a plan.
        uninstall::RemovalPlan plan = remover.Plan(screen_->Row(*selected));
        TfrmRemoval dialog([this](std::string_view s, std::string_view k, std::string_view d) { return Text(s, k, d); },
                           [this](std::uint64_t b) { return SizeText(b); }, window);
        if (plan.ok) dialog.showPlan(plan, false);
        dialog.show();
        save(&dialog, "53-uninstall-removal-question");
        uninstall::RemovalResult failed;
        failed.entry = plan.entry;
        failed.plan = plan;
        failed.status = RemovalStatus::Cancelled;
        dialog.starting(0, 1, plan);
        // finish also clears running_ and enables Close, so the dialog on the stack can be hidden
        // and destroyed normally.
        dialog.finish({failed});
        save(&dialog, "54-uninstall-removal-result");
        dialog.hide();
    }
    // The list is left with no selection and no checked rows.
    UninstallVirtualList->clearSelection();
    SelectAll(false);
}

}  // namespace tidyrex::gui
