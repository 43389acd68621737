/*
 * Runs the page that lists a scan's found items: a tool bar, a group filter combo, the virtual
 * list TempFileList over ResultsModel, a context menu and a three-panel status bar. The list rows
 * belong to module_.view(), and the model only reads them, so every change to the view's rows
 * happens between model_->beginRebuild() and endRebuild(). After such a change the page calls
 * updateStatus() and updateButtons(). Menu commands act on the highlighted rows, taken in row
 * order from the selection model, while the Select/Unselect/Invert commands change the check marks
 * kept by the view.
 */
#include "gui/cleanup/scan_results_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/settings/data_folder.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/cleanup/results_model.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"
#include "gui/file_info_dialog.h"
#include "gui/shell_actions.h"

namespace tidyrex::gui {

namespace {

// Option keys for the saved column widths, indexed by column. Index 1 is null because the path
// column stretches and its width is neither saved nor restored.
const char* const kWidthValues[4] = {"Simple_FileColumn", nullptr, "Simple_DescriptionColumn", "Simple_SizeColumn"};

}  // namespace

// ---- the list ------------------------------------------------------------------

void ResultsTable::keyPressEvent(QKeyEvent* e) {
    // Only a bare Delete is taken. With Shift or any other modifier the key goes on to the table's
    // default handling.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        // The page turns this signal into RemoveFromList, which takes rows out of the list only
        // and leaves the files on disk.
        emit deletePressed();
        return;
    }
    QTableView::keyPressEvent(e);
}

// ---- the page ------------------------------------------------------------------

ScanResultsPage::ScanResultsPage(CleanupModule& module, QWidget* parent) : ModulePage(parent), module_(module) {
    setObjectName("ScanTab_Results");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    // The lambda captures bar by reference, so each button it makes is appended to this row in
    // call order.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    auto tool = [&](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setFixedHeight(36);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(24, 24));
        bar->addWidget(b);
        return b;
    };
    btn_TempList_Delete = tool("btn_TempList_Delete", QStyle::SP_TrashIcon);
    btn_TempList_Info = tool("btn_TempList_Info", QStyle::SP_FileDialogInfoView);
    btn_TempList_Selection = tool("btn_TempList_Selection", QStyle::SP_DialogApplyButton);
    btn_TempList_Note = tool("btn_TempList_Note", QStyle::SP_MessageBoxInformation);
    bar->addStretch(1);
    v->addLayout(bar);
    // Delete and Info start disabled and are enabled later by updateButtons, which runs once rows
    // or a selection exist.
    btn_TempList_Delete->setEnabled(false);
    btn_TempList_Info->setEnabled(false);

    pmnu_TempList = new QMenu(this);
    pmnu_TempList->setObjectName("pmnu_TempList");
    pmnu_TempList_SelectAll = pmnu_TempList->addAction(QString());
    pmnu_TempList_SelectAll->setObjectName("pmnu_TempList_SelectAll");
    pmnu_TempList_UnselectAll = pmnu_TempList->addAction(QString());
    pmnu_TempList_UnselectAll->setObjectName("pmnu_TempList_UnselectAll");
    pmnu_TempList_Invert = pmnu_TempList->addAction(QString());
    pmnu_TempList_Invert->setObjectName("pmnu_TempList_Invert");
    btn_TempList_Selection->setMenu(pmnu_TempList);
    btn_TempList_Selection->setPopupMode(QToolButton::InstantPopup);
    // The tool button's menu and the context menu both route to MarkRows. Only this menu offers
    // Invert.
    connect(pmnu_TempList_SelectAll, &QAction::triggered, this, [this] { MarkRows(Selection::All); });
    connect(pmnu_TempList_UnselectAll, &QAction::triggered, this, [this] { MarkRows(Selection::None); });
    connect(pmnu_TempList_Invert, &QAction::triggered, this, [this] { MarkRows(Selection::Invert); });
    connect(btn_TempList_Delete, &QToolButton::clicked, this, [this] { module_.DeleteSelected(); });
    connect(btn_TempList_Info, &QToolButton::clicked, this, &ScanResultsPage::FileInformation);
    connect(btn_TempList_Note, &QToolButton::clicked, this,
            [this] { module_.host().ShowNote(7, btn_TempList_Note); });

    TempList_Groups = new QComboBox(this);
    TempList_Groups->setObjectName("TempList_Groups");
    TempList_Groups->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated fires only on a user choice, not on setCurrentIndex, so pageShown can reset the
    // combo without rebuilding the rows twice.
    connect(TempList_Groups, &QComboBox::activated, this, [this](int) { ApplyFilter(); });
    v->addWidget(TempList_Groups);

    TempFileList = new ResultsTable(this);
    TempFileList->setObjectName("TempFileList");
    model_ = new ResultsModel(module_.temps(), module_.view(), module_.host().services().locale, this);
    TempFileList->setModel(model_);
    TempFileList->setShowGrid(true);
    TempFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TempFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TempFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TempFileList->setWordWrap(false);
    TempFileList->setTextElideMode(Qt::ElideRight);
    TempFileList->verticalHeader()->hide();
    TempFileList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows sized from the font give every row one height, which a long virtual list needs in
    // order to lay out without measuring each row.
    TempFileList->verticalHeader()->setDefaultSectionSize(TempFileList->fontMetrics().height() + 6);
    TempFileList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    TempFileList->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = TempFileList->horizontalHeader();
    header->setMinimumSectionSize(50);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The path column takes the spare width and the other three stay user-sized. Because
    // stretchLastSection is off, the size column keeps its stored width.
    header->setSectionResizeMode(ResultsModel::kPath, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    // A header click sorts through the view instead of a proxy model. The view decides the
    // direction, so clicking the same column again can flip it.
    connect(header, &QHeaderView::sectionClicked, this, &ScanResultsPage::SortByColumn);
    connect(TempFileList, &ResultsTable::deletePressed, this, &ScanResultsPage::RemoveFromList);
    connect(TempFileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ScanResultsPage::updateButtons);
    // The toggled row number is ignored, because a check change can alter whether Delete is
    // allowed.
    connect(model_, &ResultsModel::checkToggled, this, [this] { updateButtons(); });
    // A model reset drops the selection, so after every rebuild the buttons and menu entries are
    // recomputed from the now empty selection.
    connect(model_, &QAbstractItemModel::modelReset, this, &ScanResultsPage::updateButtons);
    v->addWidget(TempFileList, 1);

    TempListStatus = new QStatusBar(this);
    TempListStatus->setObjectName("TempListStatus");
    TempListStatus->setSizeGripEnabled(false);
    // These are the maximum widths of the three status panels. The minimum of 40 lets them shrink
    // in a small window.
    const int widths[3] = {200, 200, 150};
    for (int i = 0; i < 3; ++i) {
        statusPanels_[i] = new QLabel(TempListStatus);
        statusPanels_[i]->setObjectName(QStringLiteral("TempListStatus_%1").arg(i));
        // Their full widths when there is room; narrower in the smallest window.
        statusPanels_[i]->setMinimumWidth(40);
        statusPanels_[i]->setMaximumWidth(widths[i]);
        statusPanels_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        statusPanels_[i]->setFrameShape(QFrame::StyledPanel);
        TempListStatus->addWidget(statusPanels_[i]);
    }
    v->addWidget(TempListStatus);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Openfolderwithfile1 = PopupMenu1->addAction(QString());
    Openfolderwithfile1->setObjectName("Openfolderwithfile1");
    Removefromthelist = PopupMenu1->addAction(QString());
    Removefromthelist->setObjectName("Removefromthelist");
    PopupMenu1->addSeparator();
    AddIgnore = PopupMenu1->addMenu(QString());
    AddIgnore->setObjectName("AddIgnore");
    AddIgnore->menuAction()->setObjectName("AddIgnoreAction");
    mnuLocalExclusion = AddIgnore->addAction(QString());
    mnuLocalExclusion->setObjectName("mnuLocalExclusion");
    mnuGlobalExclusion = AddIgnore->addAction(QString());
    mnuGlobalExclusion->setObjectName("mnuGlobalExclusion");
    PopupMenu1->addSeparator();
    pmnu_SelectAll = PopupMenu1->addAction(QString());
    pmnu_SelectAll->setObjectName("pmnu_SelectAll");
    pmnu_UnselectAll = PopupMenu1->addAction(QString());
    pmnu_UnselectAll->setObjectName("pmnu_UnselectAll");
    PopupMenu1->addSeparator();
    Fileinformation1 = PopupMenu1->addAction(QString());
    Fileinformation1->setObjectName("Fileinformation1");
    // The default action is drawn bold and is the one reached by Alt+Return below.
    PopupMenu1->setDefaultAction(Fileinformation1);
    connect(Openfolderwithfile1, &QAction::triggered, this, &ScanResultsPage::OpenFolder);
    connect(Removefromthelist, &QAction::triggered, this, &ScanResultsPage::RemoveFromList);
    connect(mnuLocalExclusion, &QAction::triggered, this, &ScanResultsPage::LocalExclusion);
    connect(mnuGlobalExclusion, &QAction::triggered, this, &ScanResultsPage::GlobalExclusion);
    connect(pmnu_SelectAll, &QAction::triggered, this, [this] { MarkRows(Selection::All); });
    connect(pmnu_UnselectAll, &QAction::triggered, this, [this] { MarkRows(Selection::None); });
    connect(Fileinformation1, &QAction::triggered, this, &ScanResultsPage::FileInformation);
    // The entries are re-enabled from the current selection just before the menu opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &ScanResultsPage::updateMenu);
    connect(TempFileList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The request position is in viewport coordinates and is mapped to the screen before the
        // menu pops up.
        PopupMenu1->popup(TempFileList->viewport()->mapToGlobal(at));
    });
    // The context menu's commands from the keyboard too.
    TempFileList->addActions({Openfolderwithfile1, Removefromthelist, mnuLocalExclusion, mnuGlobalExclusion,
                              pmnu_SelectAll, pmnu_UnselectAll, Fileinformation1});
    // WidgetShortcut limits Alt+Return and Select All to when the list has focus, so they do not
    // take these keys from other widgets of the window.
    Fileinformation1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    Fileinformation1->setShortcutContext(Qt::WidgetShortcut);
    pmnu_SelectAll->setShortcut(QKeySequence::SelectAll);
    pmnu_SelectAll->setShortcutContext(Qt::WidgetShortcut);
    // Nothing is highlighted yet, so this disables every selection-bound menu entry from the
    // start.
    updateMenu();
}

void ScanResultsPage::retext() {
    // Each text comes from the module's language by section and key, with the third argument as
    // the text used when no translation is found.
    auto t = [this](const char* s, const char* k, const char* d) { return module_.Text(s, k, d); };
    btn_TempList_Delete->setText(t("Find", "Delete", "Delete"));
    btn_TempList_Delete->setToolTip(t("Find", "DeleteHint", "Delete selected files"));
    btn_TempList_Info->setText(t("Find", "FileInfo", "File Information"));
    btn_TempList_Info->setToolTip(t("Find", "FileInfoHint", "File Information"));
    btn_TempList_Selection->setText(t("Find", "SelItems", "Items"));
    btn_TempList_Note->setText(t("Uninstall", "btnShowNote", "View note"));
    // Each button's accessible name follows its visible caption in the current language.
    for (QToolButton* b : {btn_TempList_Delete, btn_TempList_Info, btn_TempList_Selection, btn_TempList_Note})
        b->setAccessibleName(b->text());
    pmnu_TempList_SelectAll->setText(t("Find", "SelAll", "Select all"));
    pmnu_TempList_SelectAll->setStatusTip(t("Find", "SelAllHint", "Select all"));
    pmnu_TempList_UnselectAll->setText(t("Find", "UnSel", "Unselect all"));
    pmnu_TempList_UnselectAll->setStatusTip(t("Find", "UnSelHint", "Unselect all"));
    pmnu_TempList_Invert->setText(t("Find", "Invert", "Invert selection"));
    pmnu_TempList_Invert->setStatusTip(t("Find", "InvertHint", "Invert selection"));
    Openfolderwithfile1->setText(t("Find", "Openfolder", "Open folder"));
    Removefromthelist->setText(t("Find", "RemoveFromList", "Remove selected items from the list"));
    AddIgnore->setTitle(t("Find", "AddExclusion", "Add to the list of exclusions"));
    mnuLocalExclusion->setText(t("Find", "LocalExclusion", "Local exclusion"));
    mnuGlobalExclusion->setText(t("Find", "GlobalExclusion", "Global exclusion"));
    pmnu_SelectAll->setText(t("Find", "SelAll", "Select all"));
    pmnu_UnselectAll->setText(t("Find", "UnSel", "Unselect all"));
    Fileinformation1->setText(t("Find", "FileInformation", "Information"));
    model_->setTitles({t("Find", "flFile", "File"), t("Find", "flPath", "Path"), t("Find", "flDesc", "Description"),
                       t("Find", "flSize", "Size")});
    TempList_Groups->setAccessibleName(t("Main", "treAllItems", "All items"));
    // Only the first combo item, the all-groups entry, is translated. The other items are group
    // names taken from the view.
    if (TempList_Groups->count() > 0) TempList_Groups->setItemText(0, t("Main", "treAllItems", "All items"));
    TempFileList->setAccessibleName(t("Main", "colTypes", "Found"));
    TempListStatus->setAccessibleName(t("Main", "ListItems", "Items"));
    // The status panels include translated labels, so they are rebuilt in the new language.
    updateStatus();
}

void ScanResultsPage::restoreWidths() {
    Options& o = module_.host().options();
    // The stored widths (their defaults while missing) over the design widths.
    const int widths[4] = {o.Simple_FileColumn(), 0, o.Simple_DescriptionColumn(), o.Simple_SizeColumn()};
    // Widths are clamped to at least 50, the header's minimum section size. Column 1 is skipped
    // because it stretches.
    for (int c : {0, 2, 3}) TempFileList->setColumnWidth(c, std::max(50, widths[c]));
}

void ScanResultsPage::saveLayout() {
    Options& o = module_.host().options();
    // The path column is not saved. Its width comes from stretching.
    for (int c : {0, 2, 3}) o.setInteger(kWidthValues[c], TempFileList->columnWidth(c));
}

void ScanResultsPage::pageShown() {
    // ShowResults.
    model_->beginRebuild();
    // The rows are cleared inside a reset first, so the model never draws from a view whose
    // contents changed without notice.
    module_.view().Clear();
    model_->endRebuild();
    restoreWidths();
    TempList_Groups->clear();
    TempList_Groups->addItem(module_.Text("Main", "treAllItems", "All items"));
    // Group entries follow "All items" at index 0. ApplyFilter relies on this order and matches a
    // group by its item text.
    for (const auto& g : module_.view().Groups()) TempList_Groups->addItem(Q(g));
    TempList_Groups->setCurrentIndex(0);
    model_->beginRebuild();
    // A second reset brackets filling the rows, so the list shows the complete result set with no
    // filter applied.
    module_.view().ShowAll();
    model_->endRebuild();
    btn_TempList_Selection->setEnabled(true);
    bool selected = module_.temps().AutoSelect(module_.host().options());
    // When the results' automatic selection reports a choice, every row is marked through the same
    // path as Select all, including the busy panel for large lists.
    if (selected) MarkRows(Selection::All);
    updateStatus();
    updateButtons();
    if (module_.host().state().AutoDeleteMode() && !module_.temps().empty())
        QTimer::singleShot(0, this, [this] { btn_TempList_Delete->click(); });
}

void ScanResultsPage::pageHidden() {
    module_.host().closeNote();
    // Widths are saved before the rows are dropped, while the columns still hold their current
    // sizes.
    saveLayout();
    model_->beginRebuild();
    module_.view().Clear();
    model_->endRebuild();
}

void ScanResultsPage::rebuild(bool purge) {
    model_->beginRebuild();
    // With purge false the reset still redraws every row, but the view's rows are not refiltered.
    if (purge) module_.view().ApplyFilter();
    model_->endRebuild();
    updateStatus();
    updateButtons();
}

void ScanResultsPage::ApplyFilter() {
    int chosen = TempList_Groups->currentIndex();
    // Index 0, or -1 when the combo is empty, clears the group filter. Any other index filters by
    // that item's text.
    if (chosen <= 0) module_.view().SetGroup(std::nullopt);
    else module_.view().SetGroup(S(TempList_Groups->itemText(chosen)));
    rebuild(true);
}

void ScanResultsPage::updateStatus() {
    const auto& view = module_.view();
    statusPanels_[0]->setText(module_.Text("Main", "ListItems", "Items") + ": " + module_.Number(view.RowCount()));
    statusPanels_[1]->setText(module_.Text("Main", "ListSize", "Total size") + ": " +
                              (view.RowCount() ? module_.SizeText(view.TotalSize()) : QStringLiteral("0 b")));
    statusPanels_[2]->clear();
}

QString ScanResultsPage::statusText(int panel) const { return statusPanels_[panel]->text(); }

void ScanResultsPage::updateButtons() {
    // Delete follows the view's rule (for example whether marked rows exist) and stays off while a
    // removal runs, so a second removal cannot start.
    btn_TempList_Delete->setEnabled(module_.view().DeleteEnabled() && !module_.removalRunning());
    // Info depends on highlighted rows, not on check marks.
    btn_TempList_Info->setEnabled(TempFileList->selectionModel()->hasSelection());
    updateMenu();  // the entries work from the keyboard too, not only from the open menu
}

void ScanResultsPage::updateMenu() {
    bool any = TempFileList->selectionModel()->hasSelection();
    for (QAction* a : {Openfolderwithfile1, Removefromthelist, AddIgnore->menuAction(), mnuLocalExclusion,
                       mnuGlobalExclusion, Fileinformation1})
        a->setEnabled(any);
}

std::vector<std::size_t> ScanResultsPage::highlightedRows() const {
    std::vector<std::size_t> rows;
    // selectedRows gives one index per fully selected row. Its order follows the selection
    // history, so the rows are sorted ascending before the view receives them.
    for (const QModelIndex& i : TempFileList->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ScanResultsPage::MarkRows(Selection which) {
    auto& view = module_.view();
    const std::size_t rows = view.RowCount();
    // The view decides from the row count whether the work is long enough to need a progress
    // panel. The result is kept for busyPanelShownLastTime.
    busyShown_ = cleanup::ResultsView::NeedsBusyPanel(rows);
    ModuleHost& host = module_.host();
    if (busyShown_) {
        // The progress range runs 0..rows-1 to match the row indices reported by step below.
        host.ShowBusy(module_.Text("Main", "Preparing", "Preparing"), static_cast<int>(rows - 1), 0);
        host.busyTitle()->clear();
        host.busyPanel()->show();
        host.busyPanel()->raise();
        // User input is excluded while events are processed, so the panel paints but clicks cannot
        // start another command during marking.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    auto mark = which == Selection::All    ? cleanup::ResultsView::Mark::All
                : which == Selection::None ? cleanup::ResultsView::Mark::None
                                           : cleanup::ResultsView::Mark::Invert;
    // step stays empty when no panel is shown. The view then has no progress callback to call.
    std::function<void(std::size_t)> step;
    if (busyShown_) {
        step = [&host](std::size_t row) {
            // The panel repaints only every 4096 rows (rows 0, 4096, 8192, …), which keeps event
            // processing from dominating the loop.
            if (row % 4096 != 0) return;
            host.busyProgress()->setValue(static_cast<int>(row));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    view.MarkRows(mark, step);
    if (busyShown_) host.busyPanel()->hide();
    // Marks change in place with no row count change, so only the check column is redrawn instead
    // of resetting the model.
    model_->marksChanged();
    TempFileList->viewport()->update();
    updateButtons();
}

void ScanResultsPage::removeRows(const std::vector<std::size_t>& rows, bool highlightAfter) {
    if (rows.empty()) return;
    model_->beginRebuild();
    // The view reports which row, if any, should be highlighted after the removal, so the user can
    // keep deleting from the same place.
    std::optional<std::size_t> next = module_.view().RemoveRows(rows);
    model_->endRebuild();
    if (highlightAfter && next) {
        QModelIndex at = model_->index(static_cast<int>(*next), 0);
        // ClearAndSelect with Rows replaces the old selection with the whole new row.
        // setCurrentIndex with NoUpdate then moves the cursor there without changing that
        // selection.
        TempFileList->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        TempFileList->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    }
    updateStatus();
    updateButtons();
}

void ScanResultsPage::RemoveFromList() { removeRows(highlightedRows(), true); }

void ScanResultsPage::LocalExclusion() {
    std::vector<std::size_t> rows = highlightedRows();
    if (rows.empty()) return;
    cleanup::ExclusionLines lines =
        module_.view().LocalExclusion(rows, S(module_.Text("Options", "EmptyFolder", "Empty folder")));
    std::filesystem::path config = ConfigFolderOf(module_.host().dataFolder());
    const std::pair<const std::vector<std::string>*, std::string_view> files[] = {
        {&lines.files, cleanup::kUserFileExclusions},
        {&lines.folders, cleanup::kUserFolderExclusions},
        {&lines.emptyFolders, cleanup::kUserEmptyExclusions}};
    for (const auto& [list, name] : files) {
        // A kind with no lines is skipped, so its file is not touched.
        if (list->empty()) continue;
        std::string error;
        // A failed append is reported per file as a warning. The rows still leave the list
        // afterwards.
        if (!AppendListLines(config / std::string(name), *list, &error))
            module_.host().prompter().message(this, module_.Text("Main", "Attention", "Attention"), Q(error),
                                              BoxIcon::Warning);
    }
    removeRows(rows, false);
}

void ScanResultsPage::GlobalExclusion() {
    std::vector<std::size_t> rows = highlightedRows();
    if (rows.empty()) return;
    cleanup::ResultsView::GlobalPlan plan = module_.view().GlobalExclusion(rows);
    std::filesystem::path file = ConfigFolderOf(module_.host().dataFolder()) / std::string(cleanup::kUserFolderExclusions);
    std::string error;
    if (!AppendListLines(file, plan.folders, &error))
        module_.host().prompter().message(this, module_.Text("Main", "Attention", "Attention"), Q(error),
                                          BoxIcon::Warning);
    // The plan's rows are removed rather than the highlighted ones, so rows outside the highlight
    // covered by the excluded folders leave the list too.
    removeRows(plan.rows, false);
}

void ScanResultsPage::OpenFolder() {
    for (std::size_t row : highlightedRows()) {
        // Each highlighted row is mapped from its list position to its item index before its
        // folder is asked for. One folder window opens per row.
        QString folder = Q(module_.temps().Folder(module_.view().ItemOf(row)));
        ::tidyrex::gui::OpenFolder(folder);
    }
}

void ScanResultsPage::FileInformation() {
    for (std::size_t row : highlightedRows()) {
        std::size_t item = module_.view().ItemOf(row);
        QString path = Q(module_.temps().FullPath(item));
        ShowFileInformation(this, path, module_.Text("Find", "FileInformation", "Information"));
    }
}

void ScanResultsPage::SortByColumn(int column) {
    const platform::Locale* locale = module_.host().services().locale;
    // Without a locale no sort runs and the header indicator stays as it was.
    if (!locale) return;
    model_->beginRebuild();
    bool descending = module_.view().SortByColumn(column, *locale);
    model_->endRebuild();
    TempFileList->horizontalHeader()->setSortIndicatorShown(true);
    // The view's returned direction sets the header arrow, so repeated clicks show the order the
    // view actually applied.
    TempFileList->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    updateStatus();
    updateButtons();
}

void ScanResultsPage::beginRemoval() {
    model_->beginRebuild();
    // The rows are dropped inside a reset so the list never reads items the removal changes under
    // it.
    module_.view().Clear();
    model_->endRebuild();
    btn_TempList_Delete->setEnabled(false);
}

void ScanResultsPage::afterRemoval() {
    // The filter is applied again to the items that remain after the removal.
    rebuild(true);
    // With nothing left, Delete, Info and the selection menu are disabled. rebuild alone leaves
    // the selection button as it was.
    if (module_.view().RowCount() == 0) {
        btn_TempList_Delete->setEnabled(false);
        btn_TempList_Info->setEnabled(false);
        btn_TempList_Selection->setEnabled(false);
    }
}

}  // namespace tidyrex::gui
