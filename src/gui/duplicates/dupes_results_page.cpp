/*
 * Builds the duplicate finder's results page: a toolbar (delete or link, selection, save, note), a
 * single-selection tree view over a DupesListModel, a context menu and a two-label status bar.
 * Every command works on the module's DupResults. Changes to the rows go through withRows, which
 * reloads the model and refreshes the status and buttons, while check-only changes just call
 * checksChanged and updateButtons. pageShown builds the rows from the module's FoundDuplicates,
 * clears them and runs the vanished-files check; pageHidden saves the column widths. The context
 * menu's item states are recomputed from ListMenuFor each time it is about to show.
 */
#include "gui/duplicates/dupes_results_page.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "gui/duplicates/dupes_list_model.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/file_info_dialog.h"
#include "gui/list_keys.h"
#include "gui/path_text.h"
#include "gui/qt_text.h"
#include "gui/shell_actions.h"
#include "gui/module_host.h"
#include "platform/file_content.h"

namespace tidyrex::gui {

using namespace tidyrex::duplicates;
using MI = ListMenuItem;

namespace {
// One context-menu entry: its MI slot, its object name, and the section, key and fallback of its
// caption. A null key marks a separator, and AddIgnore becomes a submenu instead of a plain
// action.
struct ItemText {
    MI item;
    const char* name;
    const char* section;
    const char* key;
    const char* fallback;
};
// The order of this table is the order of the context menu. prepareMenu dereferences items_[i] for
// each MI below Count, so each of them needs exactly one entry here.
const ItemText kItems[] = {
    {MI::Execute, "pm_Dupes_Execute", "Dupes", "mnuExecute", "Execute Selected"},
    {MI::OpenFolder, "pm_Dupes_OpenFolder", "Find", "Openfolder", "Open folder"},
    {MI::Remove, "pm_Dupes_Remove", "Dupes", "mnuDelete", "Delete current file"},
    {MI::RemoveFromList, "pm_Dupes_RemoveFromList", "Find", "RemoveFromList", "Remove selected items from the list"},
    {MI::AddIgnore, "pm_Dupes_AddIgnore", "Find", "AddExclusion", "Add to the list of exclusions"},
    {MI::FileSplitter, "pm_Dupes_FileSplitter", nullptr, nullptr, nullptr},
    {MI::AutoSelect, "pm_Dupes_AutoSelect", "Dupes", "mnuSmart", "Smart select"},
    {MI::SelectItem, "pm_Dupes_SelectItem", "Find", "Select", "Select"},
    {MI::UnselectItem, "pm_Dupes_UnselectItem", "Find", "Unselect", "Unselect"},
    {MI::SelectGroup, "pm_Dupes_SelectGroup", "Dupes", "mnuSelectGroup", "Select group"},
    {MI::UnselectGroup, "pm_Dupes_UnselectGroup", "Dupes", "mnuUnselectGroup", "Unselect group"},
    {MI::RemoveGroupList, "pm_Dupes_RemoveGroupList", "Dupes", "mnuRemoveGroupFromList", "Remove group from the list"},
    {MI::RegroupList, "pm_Dupes_RegroupList", "Dupes", "mnuRegroupList", "Regroup the list"},
    {MI::N12, "N12", nullptr, nullptr, nullptr},
    {MI::FileInfo, "pm_Dupes_FileInfo", "Find", "FileInformation", "Information"},
};
// Starting widths by column, used when no width is stored. Column 1 (Path) is 0 because loadWidths
// never sizes it; it stretches instead.
const int kDefaultWidths[10] = {150, 0, 80, 75, 75, 75, 75, 150, 150, 150};
}  // namespace

// Widgets are built in layout order, then the commands are connected. Actions are created with
// empty text, and the retext call at the end sets every caption.
DupesResultsPage::DupesResultsPage(DupesModule& module) : module_(module) {
    setObjectName("DupesTab_Results");
    auto* v = new QVBoxLayout(this);
    // The list keeps a margin from the window's edge, as on the other pages.
    v->setContentsMargins(4, 4, 4, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar_Dupes");
    // Captions under the icons: the four buttons fit the page of the smallest window.
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Creates a toolbar button with a stock style icon; its caption comes later from retext.
    auto tool = [&](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->addWidget(b);
        return b;
    };
    btn_Dupes_Delete = tool("btn_Dupes_Delete", QStyle::SP_TrashIcon);
    // The button deletes; its menu also offers replacing the copies by links.
    btn_Dupes_Delete->setPopupMode(QToolButton::MenuButtonPopup);
    // The menu is parented to the button, so it is destroyed with it.
    pmnu_Dupes_Delete = new QMenu(btn_Dupes_Delete);
    pmnu_Dupes_Delete->setObjectName("pmnu_Dupes_Delete");
    pm_Dupes_DeleteChecked = pmnu_Dupes_Delete->addAction(QString());
    pm_Dupes_DeleteChecked->setObjectName("pm_Dupes_DeleteChecked");
    pmnu_Dupes_Delete->addSeparator();
    pm_Dupes_LinkHard = pmnu_Dupes_Delete->addAction(QString());
    pm_Dupes_LinkHard->setObjectName("pm_Dupes_LinkHard");
    pm_Dupes_LinkReflink = pmnu_Dupes_Delete->addAction(QString());
    pm_Dupes_LinkReflink->setObjectName("pm_Dupes_LinkReflink");
    btn_Dupes_Delete->setMenu(pmnu_Dupes_Delete);
    bar->addSeparator();
    btn_Dupes_Sel = tool("btn_Dupes_Sel", QStyle::SP_DialogApplyButton);
    bar->addSeparator();
    btn_Dupes_SaveAs = tool("btn_Dupes_SaveAs", QStyle::SP_DialogSaveButton);
    bar->addSeparator();
    btn_Dupes_Note = tool("btn_Dupes_Note", QStyle::SP_MessageBoxInformation);
    v->addWidget(bar);

    pmnu_DupesList = new QMenu(btn_Dupes_Sel);
    pmnu_DupesList->setObjectName("pmnu_DupesList");
    auto menuItem = [](QMenu* m, const char* name) {
        QAction* a = m->addAction(QString());
        a->setObjectName(name);
        return a;
    };
    pmnu_Dupes_SelectAll = menuItem(pmnu_DupesList, "pmnu_Dupes_SelectAll");
    pmnu_Dupes_UnselectAll = menuItem(pmnu_DupesList, "pmnu_Dupes_UnselectAll");
    pmnu_Dupes_Invert = menuItem(pmnu_DupesList, "pmnu_Dupes_Invert");
    pmnu_DupesList->addSeparator();
    pmnu_Dupes_Auto = menuItem(pmnu_DupesList, "pmnu_Dupes_Auto");
    // InstantPopup: a click only opens the menu, unlike Delete's MenuButtonPopup, where the button
    // itself also runs a command.
    btn_Dupes_Sel->setMenu(pmnu_DupesList);
    btn_Dupes_Sel->setPopupMode(QToolButton::InstantPopup);

    // The model reads the module's results directly, so the page keeps no copy of the rows and
    // must reload the model whenever rows change.
    model_ = new DupesListModel(module_, this);
    DupesList = new QTreeView(this);
    DupesList->setObjectName("DupesList");
    UseListKeys(DupesList);
    DupesList->setModel(model_);
    DupesList->setRootIsDecorated(false);
    DupesList->setUniformRowHeights(true);
    DupesList->setAllColumnsShowFocus(true);
    DupesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, selectedRow sees at most one row, and every row command acts on that
    // one.
    DupesList->setSelectionMode(QAbstractItemView::SingleSelection);
    DupesList->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Key presses reach the view itself, while mouse right-clicks reach its viewport; eventFilter
    // tells the two apart.
    DupesList->installEventFilter(this);
    DupesList->viewport()->installEventFilter(this);
    DupesList->header()->setStretchLastSection(false);
    // The same 50 px floor is applied in loadWidths through std::max(50, w).
    DupesList->header()->setMinimumSectionSize(50);
    // The Path column takes whatever the others leave.
    DupesList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    v->addWidget(DupesList, 1);

    pm_DupesList = new QMenu(DupesList);
    pm_DupesList->setObjectName("pm_DupesList");
    // Each action is stored in items_ at its MI index, so menuAction and prepareMenu can address
    // it by item.
    for (const auto& it : kItems) {
        QAction* a = nullptr;
        if (it.item == MI::AddIgnore) {
            pm_Dupes_AddIgnore = new QMenu(pm_DupesList);
            pm_Dupes_AddIgnore->setObjectName("pm_Dupes_AddIgnoreMenu");
            pm_Dupes_Local = menuItem(pm_Dupes_AddIgnore, "pm_Dupes_Local");
            pm_Dupes_Global = menuItem(pm_Dupes_AddIgnore, "pm_Dupes_Global");
            a = pm_DupesList->addMenu(pm_Dupes_AddIgnore);
            a->setObjectName(it.name);
        } else if (!it.key) {
            a = pm_DupesList->addSeparator();
            a->setObjectName(it.name);
        } else {
            a = menuItem(pm_DupesList, it.name);
        }
        items_[static_cast<int>(it.item)] = a;
        if (it.item == MI::Execute || it.item == MI::FileInfo) {
            // N8 after Open folder, N6 before File Information: always shown.
        }
    }
    // These two separators are not in items_, so prepareMenu does not hide them; they are inserted
    // before Remove and before File Information.
    N8 = new QAction(pm_DupesList);
    N8->setSeparator(true);
    N8->setObjectName("N8");
    pm_DupesList->insertAction(menuAction(MI::Remove), N8);
    N6 = new QAction(pm_DupesList);
    N6->setSeparator(true);
    N6->setObjectName("N6");
    pm_DupesList->insertAction(menuAction(MI::FileInfo), N6);
    // Item states are recomputed from the current results and selection each time, so they never
    // go stale.
    connect(pm_DupesList, &QMenu::aboutToShow, this, &DupesResultsPage::prepareMenu);

    SB_Dupes = new QStatusBar(this);
    SB_Dupes->setObjectName("SB_Dupes");
    SB_Dupes->setSizeGripEnabled(false);
    // status0_ shows the total; status1_ takes the rest of the bar's width (stretch 1).
    status0_ = new QLabel(SB_Dupes);
    status0_->setMinimumWidth(150);
    status1_ = new QLabel(SB_Dupes);
    status1_->setMinimumWidth(50);
    SB_Dupes->addWidget(status0_);
    SB_Dupes->addWidget(status1_, 1);
    v->addWidget(SB_Dupes);

    // Commands.
    connect(btn_Dupes_Delete, &QToolButton::clicked, this, [this] { module_.DeleteChecked(); });
    // Same as the button: with no row argument, DeleteChecked acts on all checked rows.
    connect(pm_Dupes_DeleteChecked, &QAction::triggered, this, [this] { module_.DeleteChecked(); });
    connect(pm_Dupes_LinkHard, &QAction::triggered, this, [this] { module_.LinkChecked(platform::LinkKind::Hard); });
    connect(pm_Dupes_LinkReflink, &QAction::triggered, this,
            [this] { module_.LinkChecked(platform::LinkKind::Reflink); });
    connect(btn_Dupes_SaveAs, &QToolButton::clicked, &module_, &DupesModule::SaveListAs);
    connect(btn_Dupes_Note, &QToolButton::clicked, this, [this] { module_.host().ShowNote(8, btn_Dupes_Note); });
    // Turns a no-argument DupResults member into a slot. Only the checks change, so the row count
    // stays the same and checksChanged replaces a full model reload.
    auto checks = [this](void (DupResults::*op)()) {
        return [this, op] {
            (module_.results().*op)();
            model_->checksChanged();
            updateButtons();
        };
    };
    connect(pmnu_Dupes_SelectAll, &QAction::triggered, this, checks(&DupResults::SelectAll));
    connect(pmnu_Dupes_UnselectAll, &QAction::triggered, this, checks(&DupResults::UnselectAll));
    connect(pmnu_Dupes_Invert, &QAction::triggered, this, checks(&DupResults::Invert));
    connect(pmnu_Dupes_Auto, &QAction::triggered, this, checks(&DupResults::AutoSelect));
    connect(menuAction(MI::AutoSelect), &QAction::triggered, this, checks(&DupResults::AutoSelect));
    // Runs a per-row handler only when a row is selected; with nothing selected, the command does
    // nothing.
    auto onRow = [this](auto fn) {
        return [this, fn] {
            if (auto row = selectedRow()) fn(*row);
        };
    };
    // The full name of a row's record. The index comes from selectedRow, so it lies within rows().
    auto file = [this](std::size_t row) { return Q(module_.results().rows()[row].record.FullName); };
    connect(menuAction(MI::Execute), &QAction::triggered, this, [this] { runRowAction(RowAction::Execute); });
    connect(menuAction(MI::OpenFolder), &QAction::triggered, this, onRow([this, file](std::size_t r) {
                QString f = file(r);
                // The folder is the text before the last '/': "/home/a/b.txt" gives "/home/a".
                // Without any '/', lastIndexOf gives -1 and left(-1) returns the whole string.
                OpenFolder(f.left(f.lastIndexOf('/')), module_.host().desktopTeller(this));
            }));
    connect(menuAction(MI::FileInfo), &QAction::triggered, this, onRow([this, file](std::size_t r) {
                ShowFileInformation(this, file(r), module_.Text("Find", "FileInformation", "Information"));
            }));
    // Deletes the selected row alone, and only when it is a file row; other row kinds are ignored.
    connect(menuAction(MI::Remove), &QAction::triggered, this, onRow([this](std::size_t r) {
                if (module_.results().rows()[r].kind == RowKind::File) module_.DeleteChecked(r);
            }));
    // Like checks, but the selected row is passed to the member, and nothing happens without a
    // selection.
    auto rowCheck = [this, onRow](auto op) {
        return onRow([this, op](std::size_t r) {
            (module_.results().*op)(r);
            model_->checksChanged();
            updateButtons();
        });
    };
    connect(menuAction(MI::SelectItem), &QAction::triggered, this, rowCheck(&DupResults::Select));
    connect(menuAction(MI::UnselectItem), &QAction::triggered, this, rowCheck(&DupResults::Unselect));
    connect(menuAction(MI::SelectGroup), &QAction::triggered, this, rowCheck(&DupResults::SelectGroup));
    connect(menuAction(MI::UnselectGroup), &QAction::triggered, this, rowCheck(&DupResults::UnselectGroup));
    connect(menuAction(MI::RemoveFromList), &QAction::triggered, this,
            [this] { runRowAction(RowAction::RemoveFromList); });
    connect(menuAction(MI::RemoveGroupList), &QAction::triggered, this,
            [this] { runRowAction(RowAction::RemoveGroupFromList); });
    connect(menuAction(MI::RegroupList), &QAction::triggered, this, [this] { runRowAction(RowAction::Regroup); });
    // folders=true serves Global (folder exclusions), false serves Local (file exclusions). The
    // Take call runs inside withRows, so the view reloads afterwards. A failed append and any
    // refused paths are gathered into one warning; when both are empty, no message appears.
    auto exclusions = [this](bool folders) {
        return [this, folders] {
            std::vector<std::string> entries, refused;
            withRows([&] {
                entries = folders ? module_.results().TakeFolderExclusions(selectedRow(), PathExists, &refused)
                                  : module_.results().TakeFileExclusions(selectedRow(), PathExists, &refused);
            });
            QStringList problems;
            std::string error;
            // Appending is tried only when there are entries. Its error text comes first in the
            // warning.
            if (!entries.empty() && !AppendDupeExclusions(module_.configFolder(), entries, &error)) problems << Q(error);
            if (!refused.empty()) {
                problems << module_.Text("Find", "mess_LineBreak",
                                         "A list line cannot hold a path with a line break. Not added to the "
                                         "exclusions:");
                // Each refused path goes on its own line of the warning, after the explanation.
                for (const auto& p : refused) problems << PathOnOneLine(p);
            }
            if (!problems.isEmpty())
                module_.host().prompter().message(this, module_.Text("Main", "Attention", "Attention"),
                                                  problems.join('\n'), BoxIcon::Warning);
        };
    };
    connect(pm_Dupes_Local, &QAction::triggered, this, exclusions(false));
    connect(pm_Dupes_Global, &QAction::triggered, this, exclusions(true));
    // A double click chooses its action from the clicked row itself, not from the selection.
    connect(DupesList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        runRowAction(DoubleClickAction(module_.results(), static_cast<std::size_t>(index.row())));
    });
    // A toggled checkbox or a changed current row can change which commands apply, so the button
    // states are recomputed.
    connect(model_, &DupesListModel::checkToggled, this, &DupesResultsPage::updateButtons);
    connect(DupesList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DupesResultsPage::updateButtons);
    retext();
}

// Returns the action stored for the item. The item must be one that kItems registered, or the
// pointer is unset.
QAction* DupesResultsPage::menuAction(MI item) const { return items_[static_cast<int>(item)]; }

// Applies the current language. Each toolbar button's accessible name follows its caption.
void DupesResultsPage::retext() {
    auto set = [this](QToolButton* b, const char* section, const char* key, const char* def) {
        b->setText(module_.Text(section, key, def));
        b->setAccessibleName(b->text());
    };
    set(btn_Dupes_Delete, "Dupes", "btnRemove", "Delete selected");
    // The menu item shares the button's caption because both call the same DeleteChecked.
    pm_Dupes_DeleteChecked->setText(btn_Dupes_Delete->text());
    pm_Dupes_LinkHard->setText(module_.Text("Dupes", "btnLinkHard", "Replace by hard links"));
    pm_Dupes_LinkHard->setToolTip(
        module_.Text("Dupes", "btnLinkHardHint", "One file under both names: it keeps the kept copy's permissions and dates"));
    pm_Dupes_LinkReflink->setText(module_.Text("Dupes", "btnLinkReflink", "Replace by reflinks (shared blocks)"));
    pm_Dupes_LinkReflink->setToolTip(module_.Text(
        "Dupes", "btnLinkReflinkHint", "Files of their own sharing blocks (btrfs, XFS); each keeps its permissions and dates"));
    set(btn_Dupes_Sel, "Find", "SelItems", "Items");
    set(btn_Dupes_SaveAs, "Dupes", "btnSaveAs", "Save list as...");
    set(btn_Dupes_Note, "Uninstall", "btnShowNote", "View explanatory note");
    pmnu_Dupes_SelectAll->setText(module_.Text("Dupes", "btnSelect", "Select all"));
    pmnu_Dupes_UnselectAll->setText(module_.Text("Dupes", "btnNone", "Unselect all"));
    pmnu_Dupes_Invert->setText(module_.Text("Dupes", "btnInvert", "Invert selection"));
    pmnu_Dupes_Auto->setText(module_.Text("Dupes", "mnuSmart", "Smart select"));
    for (const auto& it : kItems)
        if (it.key) menuAction(it.item)->setText(module_.Text(it.section, it.key, it.fallback));
    pm_Dupes_Local->setText(module_.Text("Find", "LocalExclusion", "Local exclusion"));
    pm_Dupes_Global->setText(module_.Text("Find", "GlobalExclusion", "Global exclusion"));
    // The submenu title follows AddIgnore's caption, which the loop above just set.
    pm_Dupes_AddIgnore->setTitle(menuAction(MI::AddIgnore)->text());
    DupesList->setAccessibleName(module_.Text("Dupes", "Title", "Search for Duplicates"));
    SB_Dupes->setAccessibleName(module_.Text("Dupes", "Total", "Total records:"));
    // Signals every column so the view repaints the translated titles.
    model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    loadWidths();  // untouched columns follow their new titles
    refresh();
}

// The model supplies the new column set on reload; widths are reapplied afterwards so each column
// of that set gets a stored or title-based width.
void DupesResultsPage::setColumnSet(SearchMode) {
    model_->reload();
    loadWidths();
}

// Sizes every column except Path. A stored DupesCol<c> value is used when present; otherwise the
// width is the larger of the default and the title's width. Example: a title 90 px wide with a 4
// px margin gives 90+8+4=102, which beats a default of 75. The result is never below 50.
void DupesResultsPage::loadWidths() {
    Settings settings(*module_.host().services().registry);
    bool open = settings.OpenKey(kDupSettingsKey, false);
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (c == 1) continue;
        // The 100 survives only when the value exists but cannot be read as an integer; a missing
        // value is replaced by the branch below.
        int w = open ? settings.ReadInteger("DupesCol" + std::to_string(c)).value_or(100) : 100;
        if (!open || !settings.ValueExists("DupesCol" + std::to_string(c))) {
            // Wide enough for the column's title in the current language.
            const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const int margin = DupesList->header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, DupesList->header());
            w = std::max(kDefaultWidths[c], DupesList->header()->fontMetrics().horizontalAdvance(title) + 2 * margin + 4);
        }
        DupesList->header()->resizeSection(c, std::max(50, w));
    }
    // Reapplied after the resizeSection calls so that Path again takes the leftover width.
    DupesList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
}

// Stores every column width except Path's. Nothing is written if the key can neither be opened nor
// created.
void DupesResultsPage::saveLayout() {
    Settings settings(*module_.host().services().registry);
    if (!settings.OpenKey(kDupSettingsKey, true)) return;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (c != 1) settings.WriteInteger("DupesCol" + std::to_string(c), DupesList->header()->sectionSize(c));
}

// Turns the module's found records into list rows behind the busy panel, whose size is the record
// count. The records are cleared after Build, so from here on the rows exist only in results().
// The view is then reloaded and sized before the vanished-files check runs.
void DupesResultsPage::pageShown() {
    ModuleHost& host = module_.host();
    host.ShowBusy(module_.Text("Main", "Loading", "Loading"), static_cast<int>(module_.FoundDuplicates.size()), 0);
    host.busyPanel()->show();
    // MP3 Files mode shows the tags of the files.
    auto reader = platform::MakeContentReader();
    module_.results().Build(module_.FoundDuplicates, module_.state.mode, module_.state.criteria, reader.get());
    module_.FoundDuplicates.clear();
    host.busyPanel()->hide();
    model_->reload();
    loadWidths();
    refresh();
    // The vanished-files check.
    QString text = module_.Text("Dupes", "mess_NonExistentFilesFound", "Nonexistent elements are found in the list.");
    QString count = module_.Text("Dupes", "mess_elementsCount", "Quantity of nonexistent elements: %s.");
    QString regroup = module_.Text("Dupes", "mess_Regroupthelist", "Perform regrouping of the list now?");
    QString caption = module_.Text("Dupes", "mess_Attention", "Warning!!!");
    // VanishedCheck calls back with the number of missing entries, and the user's answer is
    // returned to it. For n=3, the "%s" becomes "3". Running inside withRows shows any resulting
    // change to the rows.
    withRows([&] {
        module_.results().VanishedCheck([&](std::size_t n) {
            QString c = count;
            c.replace("%s", module_.Number(n));
            return host.prompter().question(host.frameWindow(), caption, text + "\n\n" + c + "\n\n\n" + regroup);
        });
    });
}

// Saves the widths, closes the note and drops any records still waiting to be built.
void DupesResultsPage::pageHidden() {
    saveLayout();
    module_.host().closeNote();
    module_.FoundDuplicates.clear();
}

// Any change to the rows must go through here: row indices may shift, so the model is fully
// reloaded, and then the total and the buttons are updated.
void DupesResultsPage::withRows(const std::function<void()>& change) {
    change();
    model_->reload();
    refresh();
}

// The total counts file rows only, as fileRowCount returns.
void DupesResultsPage::refresh() {
    status0_->setText(module_.Text("Dupes", "Total", "Total records:") + " " +
                      module_.Number(module_.results().fileRowCount()));
    status0_->setAccessibleName(status0_->text());
    updateButtons();
}

// Delete stays disabled while a removal runs; the two link items follow canLink alone.
void DupesResultsPage::updateButtons() {
    ButtonState b = module_.results().Buttons();
    bool busy = module_.removalRunning();
    btn_Dupes_Delete->setEnabled(b.Delete && !busy);
    pm_Dupes_DeleteChecked->setEnabled(b.Delete && !busy);
    // Links need the same bytes: groups found by content only.
    pm_Dupes_LinkHard->setEnabled(module_.canLink());
    pm_Dupes_LinkReflink->setEnabled(module_.canLink());
    pmnu_Dupes_SelectAll->setEnabled(b.SelectAll);
    pmnu_Dupes_UnselectAll->setEnabled(b.UnselectAll);
    pmnu_Dupes_Invert->setEnabled(b.Invert);
    pmnu_Dupes_Auto->setEnabled(b.Auto);
    btn_Dupes_SaveAs->setEnabled(b.SaveAs);
}

// Returns the first selected row. Under single selection, that is the only one.
std::optional<std::size_t> DupesResultsPage::selectedRow() const {
    QModelIndexList rows = DupesList->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return static_cast<std::size_t>(rows.first().row());
}

// Clears the selection, then makes the row's first cell current and selects its whole row.
void DupesResultsPage::selectRow(std::size_t row) {
    DupesList->selectionModel()->clearSelection();
    QModelIndex index = model_->index(static_cast<int>(row), 0);
    DupesList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
}

// The exclusion submenu's two items follow AddIgnore's enabled state. The default item comes from
// the computed state, too.
void DupesResultsPage::prepareMenu() {
    ListMenuState state = ListMenuFor(module_.results(), selectedRow());
    for (int i = 0; i < static_cast<int>(MI::Count); ++i) {
        items_[i]->setVisible(state.items[i].visible);
        items_[i]->setEnabled(state.items[i].enabled);
    }
    pm_Dupes_Local->setEnabled(state[MI::AddIgnore].enabled);
    pm_Dupes_Global->setEnabled(state[MI::AddIgnore].enabled);
    N8->setVisible(true);
    N6->setVisible(true);
    pm_DupesList->setDefaultAction(menuAction(state.defaultItem));
}

// Execute and both remove actions need a selected row; Regroup does not. Execute opens only file
// rows, with the desktop's default program.
void DupesResultsPage::runRowAction(RowAction action) {
    auto row = selectedRow();
    switch (action) {
        case RowAction::Nothing: break;
        case RowAction::Execute:
            if (row && module_.results().rows()[*row].kind == RowKind::File)
                OpenWithDefault(Q(module_.results().rows()[*row].record.FullName), module_.host().desktopTeller(this));
            break;
        case RowAction::Regroup: withRows([this] { module_.results().Regroup(); }); break;
        case RowAction::RemoveFromList:
            if (row) withRows([this, row] { module_.results().RemoveFromList(*row); });
            break;
        case RowAction::RemoveGroupFromList:
            if (row) withRows([this, row] { module_.results().RemoveGroupFromList(*row); });
            break;
    }
}

// The Delete key and Enter/Return are mapped through DeleteKeyAction and DoubleClickAction and
// consumed. Context-menu events are consumed and open the list menu. Everything else passes to
// ModulePage.
bool DupesResultsPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == DupesList && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Delete) {
            runRowAction(DeleteKeyAction(module_.results(), selectedRow()));
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            runRowAction(DoubleClickAction(module_.results(), selectedRow()));
            return true;
        }
    }
    if ((watched == DupesList->viewport() || watched == DupesList) && e->type() == QEvent::ContextMenu) {
        auto* c = static_cast<QContextMenuEvent*>(e);
        // Only viewport events carry positions in the viewport's coordinates, which indexAt
        // expects. A click below the rows clears the selection, so the menu is built for no row; a
        // menu opened from the keyboard on the view keeps the selection.
        if (watched != DupesList && !DupesList->indexAt(c->pos()).isValid()) DupesList->selectionModel()->clearSelection();
        pm_DupesList->popup(c->globalPos());
        return true;
    }
    return ModulePage::eventFilter(watched, e);
}

}  // namespace tidyrex::gui
