/*
 * Shows a folder tree on the left, the analysed rows of the chosen folder on the right, a toolbar,
 * a status line holding the shown folder and a context menu. Tree items mirror the nodes of a
 * FolderTree through raw node pointers stored in item data; nodeExpanded, selectFolder and
 * resyncReloadedRoots rebuild items after the FolderTree reloads, and syncing_ keeps expansions
 * made by that code from reloading again. Choosing a folder calls analyse, which hands it to the
 * module; the module's signals fill the rows model while busy_ blocks every command. Enabled
 * states of buttons and menu entries come from ToolbarStatesOf and MenuStatesOf over the same
 * facts.
 */
#include "gui/analyzer/analyzer_page.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <random>

#include "core/analyzer/analyzer_screen.h"
#include "core/analyzer/diagram.h"
#include "core/analyzer/path_text.h"
#include "core/settings/settings.h"
#include "gui/analyzer/analyzer_module.h"
#include "gui/analyzer/rows_model.h"
#include "gui/analyzer/share_bar_delegate.h"
#include "gui/analyzer/tfrm_diagram.h"
#include "gui/file_info_dialog.h"
#include "gui/qt_text.h"
#include "gui/shell_actions.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

using analyzer::AnalyzerRow;
using analyzer::FolderTree;
using analyzer::TreeNode;

namespace {

// The settings key holding the two column widths and the tree width.
constexpr std::string_view kAnalyzerKey = "\\Software\\Pelmora Software\\Tidyrex\\Analyzer";
// The item data role holding the item's TreeNode pointer as an integer.
constexpr int kNodeRole = Qt::UserRole + 1;

// The pointer is only valid while folders_ keeps that node, which is why items are rebuilt
// whenever nodes are replaced; a null item gives null.
TreeNode* NodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<TreeNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

// The folder list: Enter opens, Backspace goes back, the menu key opens the menu at
// the current row.
class RowsView : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void()> onEnter, onBack;
    std::function<void(const QPoint&)> onMenu;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Enter and Backspace are taken here only when a handler is set; otherwise the view's own
        // key handling runs.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
            onEnter();
            return;
        }
        if (e->key() == Qt::Key_Backspace && onBack) {
            onBack();
            return;
        }
        QTreeView::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        // Without a handler the event is dropped, so no default menu appears.
        if (!onMenu) return;
        if (e->reason() == QContextMenuEvent::Mouse) {
            // Right click selects the row under the mouse (or none).
            QModelIndex at = indexAt(e->pos());
            if (at.isValid()) setCurrentIndex(at);
            else clearSelection();
            onMenu(e->globalPos());
        } else {
            // From the keyboard the menu opens at the centre of the current row, or near the top
            // left of the list when there is no current row.
            QRect r = visualRect(currentIndex());
            onMenu(viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(8, 8)));
        }
    }
};

// The tree: Backspace goes back too.
class FolderTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> onBack;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Backspace && onBack) {
            onBack();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
};

}  // namespace

AnalyzerPage::AnalyzerPage(AnalyzerModule& module, QWidget* parent) : ModulePage(parent), module_(module) {
    setObjectName("AnalyzerTab");
    // The tree of folders is built over the same volumes the module uses for the analysis.
    folders_ = std::make_unique<FolderTree>(module_.volumes());
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 6);
    v->setSpacing(4);

    tb_Analyzer = new QToolBar(this);
    tb_Analyzer->setObjectName("tb_Analyzer");
    tb_Analyzer->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tb_Analyzer->setIconSize(QSize(20, 20));
    // Makes an auto-raised tool button with its text beside a standard style icon and adds it to
    // the toolbar.
    auto button = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(tb_Analyzer);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        tb_Analyzer->addWidget(b);
        return b;
    };
    btn_Analyzer_Open = button("btn_Analyzer_Open", QStyle::SP_DirOpenIcon);
    btn_Analyzer_Back = button("btn_Analyzer_Back", QStyle::SP_ArrowBack);
    tb_Analyzer->addSeparator();
    btn_Analyzer_Refresh = button("btn_Analyzer_Refresh", QStyle::SP_BrowserReload);
    tb_Analyzer->addSeparator();
    btn_Analyzer_Diagram = button("btn_Analyzer_Diagram", QStyle::SP_FileDialogContentsView);
    connect(btn_Analyzer_Open, &QToolButton::clicked, this, &AnalyzerPage::OpenRow);
    connect(btn_Analyzer_Back, &QToolButton::clicked, this, &AnalyzerPage::Back);
    connect(btn_Analyzer_Refresh, &QToolButton::clicked, this, &AnalyzerPage::Refresh);
    connect(btn_Analyzer_Diagram, &QToolButton::clicked, this, &AnalyzerPage::ShowDiagram);
    v->addWidget(tb_Analyzer);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("AnalyzerSplitter");
    // Neither pane can be dragged down to zero width.
    splitter_->setChildrenCollapsible(false);
    auto* tree = new FolderTreeWidget(splitter_);
    TreeView = tree;
    TreeView->setObjectName("TreeView");
    TreeView->setMinimumWidth(50);
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView->setAllColumnsShowFocus(true);
    TreeView->setUniformRowHeights(true);
    TreeView->setIndentation(14);
    // The selection keeps its colour when the tree loses focus.
    QPalette pal = TreeView->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    TreeView->setPalette(pal);
    // Backspace goes through the Back button, so its enabled state decides, exactly as for a
    // click.
    tree->onBack = [this] {
        if (btn_Analyzer_Back->isEnabled()) btn_Analyzer_Back->click();
    };
    connect(TreeView, &QTreeWidget::itemExpanded, this, &AnalyzerPage::nodeExpanded);
    // Clicking and activating an item both choose the folder; TreeChoice ignores them while busy.
    connect(TreeView, &QTreeWidget::itemClicked, this, [this] { TreeChoice(); });
    connect(TreeView, &QTreeWidget::itemActivated, this, [this] { TreeChoice(); });
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { updateStates(); });

    auto* rows = new RowsView(splitter_);
    lstDirs = rows;
    lstDirs->setObjectName("lstDirs");
    model_ = new AnalyzerRowsModel(module_.host().services().locale, this);
    model_->setFolderIcon(style()->standardIcon(QStyle::SP_DirIcon));
    lstDirs->setModel(model_);
    // The share column is painted as a bar by its own delegate.
    lstDirs->setItemDelegateForColumn(AnalyzerRowsModel::kShare, new ShareBarDelegate(lstDirs));
    lstDirs->setRootIsDecorated(false);
    lstDirs->setItemsExpandable(false);
    lstDirs->setUniformRowHeights(true);
    lstDirs->setAllColumnsShowFocus(true);
    lstDirs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstDirs->setSelectionMode(QAbstractItemView::SingleSelection);
    lstDirs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = lstDirs->header();
    header->setMinimumSectionSize(50);
    header->setStretchLastSection(false);
    // The folder column takes the remaining width; size and share are resized by hand and saved by
    // writeSettings.
    header->setSectionResizeMode(AnalyzerRowsModel::kFolder, QHeaderView::Stretch);
    header->setSectionResizeMode(AnalyzerRowsModel::kSize, QHeaderView::Interactive);
    header->setSectionResizeMode(AnalyzerRowsModel::kShare, QHeaderView::Interactive);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &AnalyzerPage::ColumnClick);
    rows->onEnter = [this] {
        if (btn_Analyzer_Open->isEnabled()) btn_Analyzer_Open->click();
    };
    rows->onBack = [this] {
        if (btn_Analyzer_Back->isEnabled()) btn_Analyzer_Back->click();
    };
    rows->onMenu = [this](const QPoint& at) { showContextMenu(at); };
    connect(lstDirs, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && pmnuAnalyzer_Open->isEnabled()) OpenRow();
    });
    // Both the current row and the selection feed updateStates, since selectedRow reads the
    // selection.
    connect(lstDirs->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateStates(); });
    connect(lstDirs->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateStates(); });
    splitter_->addWidget(TreeView);
    splitter_->addWidget(lstDirs);
    // Only the list grows when the splitter widens; the tree keeps its width.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    v->addWidget(splitter_, 1);

    SB_Analyzer = new QLabel(this);
    SB_Analyzer->setObjectName("SB_Analyzer");
    SB_Analyzer->setFrameShape(QFrame::StyledPanel);
    SB_Analyzer->setFrameShadow(QFrame::Sunken);
    SB_Analyzer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SB_Analyzer->setMinimumWidth(10);
    // Ignoring the width hint lets a long path be cut off instead of widening the page.
    SB_Analyzer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(SB_Analyzer);

    pmnuAnalyzer = new QMenu(this);
    pmnuAnalyzer->setObjectName("pmnuAnalyzer");
    pmnuAnalyzer_Open = pmnuAnalyzer->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QString());
    pmnuAnalyzer_Open->setObjectName("pmnuAnalyzer_Open");
    pmnuAnalyzer->setDefaultAction(pmnuAnalyzer_Open);
    pmnuAnalyzer_OpenIn = pmnuAnalyzer->addAction(QString());
    pmnuAnalyzer_OpenIn->setObjectName("pmnuAnalyzer_OpenIn");
    pmnuAnalyzer_AddToList = pmnuAnalyzer->addAction(QString());
    pmnuAnalyzer_AddToList->setObjectName("pmnuAnalyzer_AddToList");
    pmnuAnalyzer->addSeparator();
    pmnuAnalyzer_Properties = pmnuAnalyzer->addAction(QString());
    pmnuAnalyzer_Properties->setObjectName("pmnuAnalyzer_Properties");
    connect(pmnuAnalyzer_Open, &QAction::triggered, this, &AnalyzerPage::OpenRow);
    connect(pmnuAnalyzer_OpenIn, &QAction::triggered, this, &AnalyzerPage::OpenInFileManager);
    connect(pmnuAnalyzer_AddToList, &QAction::triggered, this, &AnalyzerPage::AddToScan);
    connect(pmnuAnalyzer_Properties, &QAction::triggered, this, &AnalyzerPage::Properties);
    // Menu entries are brought up to date each time the menu is about to show.
    connect(pmnuAnalyzer, &QMenu::aboutToShow, this, &AnalyzerPage::updateMenuStates);

    connect(&module_, &AnalyzerModule::rowsListed, this, &AnalyzerPage::rowsListed);
    connect(&module_, &AnalyzerModule::sizesArrived, this, &AnalyzerPage::sizesArrived);
    connect(&module_, &AnalyzerModule::analysisEnded, this, &AnalyzerPage::analysisEnded);
    // The buttons start from the state of an empty page.
    updateStates();
}

AnalyzerPage::~AnalyzerPage() = default;

void AnalyzerPage::retext() {
    // t reads a key of the Analyzer section, with d as the text used when it is missing.
    auto t = [this](const char* key, const char* d) { return module_.Text("Analyzer", key, d); };
    btn_Analyzer_Open->setText(t("btnOpen", "Open"));
    btn_Analyzer_Back->setText(t("btnBack", "Back"));
    btn_Analyzer_Refresh->setText(t("btnRefresh", "Refresh"));
    btn_Analyzer_Diagram->setText(t("btnDiagram", "Diagram"));
    // Accessible names follow the translated button texts.
    for (QToolButton* b : {btn_Analyzer_Open, btn_Analyzer_Back, btn_Analyzer_Refresh, btn_Analyzer_Diagram})
        b->setAccessibleName(b->text());
    pmnuAnalyzer_Open->setText(t("btnOpen", "Open"));
    pmnuAnalyzer_OpenIn->setText(t("btnExplorer", "Open in file manager"));
    pmnuAnalyzer_AddToList->setText(t("btnAddToScan", "Add to Scan"));
    pmnuAnalyzer_Properties->setText(t("btnProperties", "Properties"));
    model_->setTitles({t("colFolder", "Folder"), t("colSize", "Size"), t("colUsage", "Usage")});
    const QString title = t("capTreeAnalyzer", "Tree Analyzer");
    tb_Analyzer->setAccessibleName(title);
    TreeView->setAccessibleName(title);
    lstDirs->setAccessibleName(t("colFolder", "Folder"));
    SB_Analyzer->setAccessibleName(t("colFolder", "Folder"));
    pmnuAnalyzer->setAccessibleName(title);
}

// ---- showing and leaving -------------------------------------------------------

void AnalyzerPage::pageShown() {
    // Each showing starts over: no sort column, settings read again, no rows, no folder, roots
    // rebuilt.
    sort_.forget();
    lstDirs->header()->setSortIndicatorShown(false);
    readSettings();
    model_->clear();
    setStatus({});
    buildTreeRoots();
    updateStates();
}

void AnalyzerPage::pageHidden() { writeSettings(); }

void AnalyzerPage::saveLayout() { writeSettings(); }

void AnalyzerPage::readSettings() {
    Settings s(*module_.host().services().registry);
    s.OpenKey(kAnalyzerKey, true);
    // Absent values default to 100, 100 and 250 pixels; the columns are kept at least 50 wide.
    int col1 = s.ReadInteger("Col1").value_or(100);
    int col2 = s.ReadInteger("Col2").value_or(100);
    int tree = s.ReadInteger("Tree").value_or(250);
    s.CloseKey();
    lstDirs->setColumnWidth(AnalyzerRowsModel::kSize, std::max(50, col1));
    lstDirs->setColumnWidth(AnalyzerRowsModel::kShare, std::max(50, col2));
    // The stored width gives way when it would leave the folder names no room.
    int total = std::max(splitter_->width(), width() - 12);
    if (total <= 0) total = 600;
    int room = total - lstDirs->columnWidth(AnalyzerRowsModel::kSize) -
               lstDirs->columnWidth(AnalyzerRowsModel::kShare) - 120;
    tree = std::clamp(tree, 50, std::max(50, std::min(room, total - 100)));
    splitter_->setSizes({tree, std::max(1, total - tree)});
}

void AnalyzerPage::writeSettings() {
    Settings s(*module_.host().services().registry);
    // Nothing is written when the key cannot be opened.
    if (!s.OpenKey(kAnalyzerKey, true)) return;
    s.WriteInteger("Col1", lstDirs->columnWidth(AnalyzerRowsModel::kSize));
    s.WriteInteger("Col2", lstDirs->columnWidth(AnalyzerRowsModel::kShare));
    s.WriteInteger("Tree", TreeView->width());
    s.CloseKey();
}

// ---- the tree ------------------------------------------------------------------

void AnalyzerPage::buildTreeRoots() {
    // syncing_ stops nodeExpanded from reloading while the items are made here.
    syncing_ = true;
    TreeView->setUpdatesEnabled(false);
    TreeView->clear();
    std::vector<std::string> extra;
    std::string home = module_.host().services().env->homeFolder().string();
    // The home folder, when known, is offered as an extra root beside the volumes.
    if (!home.empty()) extra.push_back(home);
    folders_->BuildRoots(extra);
    for (const auto& root : folders_->roots()) {
        auto* item = new QTreeWidgetItem(TreeView);
        item->setText(0, Q(root->text));
        // The home path is compared with a trailing separator added, the form in which rootPath is
        // held.
        bool isHome = !home.empty() && analyzer::WithSeparator(home) == root->rootPath;
        item->setIcon(0, style()->standardIcon(isHome ? QStyle::SP_DirHomeIcon : QStyle::SP_DriveHDIcon));
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(root.get())));
        // The expand arrow follows hasChildren before any child is loaded, so expanding the item
        // is what loads them.
        item->setChildIndicatorPolicy(root->hasChildren ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicator);
    }
    TreeView->setUpdatesEnabled(true);
    syncing_ = false;
}

// The items below item become node's children; loaded grandchildren are shown expanded.
void AnalyzerPage::fillItem(QTreeWidgetItem* item, TreeNode& node) {
    // Old child items are deleted first, since the nodes they pointed at may no longer exist.
    qDeleteAll(item->takeChildren());
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const auto& child : node.children) {
        auto* c = new QTreeWidgetItem(item);
        c->setText(0, Q(child->text));
        c->setIcon(0, folderIcon);
        c->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
        c->setChildIndicatorPolicy(child->hasChildren ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicator);
        // Recursing only into children already loaded keeps deeper levels read earlier visible.
        if (!child->children.empty()) {
            fillItem(c, *child);
            c->setExpanded(true);
        }
    }
    item->setChildIndicatorPolicy(node.hasChildren ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicator);
}

void AnalyzerPage::nodeExpanded(QTreeWidgetItem* item) {
    if (syncing_) return;
    TreeNode* node = NodeOf(item);
    if (!node) return;
    // Every expansion reloads: a folder created meanwhile appears.
    syncing_ = true;
    TreeView->setUpdatesEnabled(false);
    // The loop walks up from the current item; if any ancestor is a direct child of item, the
    // current item lies below item and fillItem is about to delete it, so the current item moves
    // to item itself.
    bool wasCurrentBelow = false;
    for (QTreeWidgetItem* p = TreeView->currentItem(); p; p = p->parent())
        if (p->parent() == item) wasCurrentBelow = true;
    folders_->ExpandNode(*node);
    fillItem(item, *node);
    if (wasCurrentBelow) TreeView->setCurrentItem(item);
    TreeView->setUpdatesEnabled(true);
    syncing_ = false;
}

// Collects the chain from node up to its root, matches the root among the top-level items, then
// matches each next node among the children by pointer. Gives null for a null node or when the
// item for any step is not built.
QTreeWidgetItem* AnalyzerPage::itemOfNode(const TreeNode* node) const {
    if (!node) return nullptr;
    std::vector<const TreeNode*> chain;
    for (const TreeNode* n = node; n; n = n->parent) chain.push_back(n);
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < TreeView->topLevelItemCount() && !item; ++i)
        if (NodeOf(TreeView->topLevelItem(i)) == chain.back()) item = TreeView->topLevelItem(i);
    // chain.back() is the root, so the walk downwards starts at the entry after it, counted from
    // the root end.
    for (auto it = chain.rbegin() + 1; item && it != chain.rend(); ++it) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (NodeOf(item->child(i)) == *it) next = item->child(i);
        item = next;
    }
    return item;
}

// After SelectPath reloaded the nodes on its way (found or not): the items of a root
// whose children were replaced are built anew, the loaded way shown expanded.
void AnalyzerPage::resyncReloadedRoots() {
    syncing_ = true;
    TreeView->setUpdatesEnabled(false);
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = TreeView->topLevelItem(i);
        TreeNode* root = NodeOf(item);
        if (!root) continue;
        // A root is left alone when its child items still point at exactly its current children in
        // order; otherwise its items are rebuilt.
        bool same = item->childCount() == static_cast<int>(root->children.size());
        for (int c = 0; same && c < item->childCount(); ++c)
            same = NodeOf(item->child(c)) == root->children[static_cast<std::size_t>(c)].get();
        if (same) continue;
        fillItem(item, *root);
        item->setExpanded(!root->children.empty());
    }
    TreeView->setUpdatesEnabled(true);
    syncing_ = false;
}

// SelectPath may reload nodes along the path, so the items are resynced before the node's item is
// looked up. Returns false when the path was not found or its item is not built.
bool AnalyzerPage::selectFolder(const std::string& folder) {
    TreeNode* node = folders_->SelectPath(folder);
    resyncReloadedRoots();
    QTreeWidgetItem* item = itemOfNode(node);
    if (!item) return false;
    TreeView->setCurrentItem(item);
    TreeView->scrollToItem(item);
    return true;
}

TreeNode* AnalyzerPage::selectedNode() const {
    QTreeWidgetItem* item = TreeView->currentItem();
    // A current item that is not selected counts as no choice; OpenRow clears the selection to
    // reach that state.
    return item && item->isSelected() ? NodeOf(item) : nullptr;
}

const AnalyzerRow* AnalyzerPage::selectedRow() const {
    const QModelIndexList rows = lstDirs->selectionModel()->selectedRows();
    // With single selection the first selected row is the only one.
    return rows.isEmpty() ? nullptr : model_->row(rows.first().row());
}

void AnalyzerPage::setStatus(const std::string& folder) {
    // currentFolder_ is the folder whose rows the list shows; the status line shows the same text.
    currentFolder_ = folder;
    SB_Analyzer->setText(Q(folder));
}

// ---- commands ------------------------------------------------------------------

void AnalyzerPage::TreeChoice() {
    // Nothing happens while busy.
    if (busy_) return;
    if (TreeNode* node = selectedNode()) {
        std::string path = FolderTree::NodePath(*node);
        // The answer is taken before setStatus overwrites currentFolder_, so it compares the new
        // path with the folder shown so far.
        bool again = analyzer::AnalyseOnTreeChoice(path, currentFolder_);
        setStatus(path);
        if (again) analyse(path);
    }
    updateStates();
}

void AnalyzerPage::OpenRow() {
    if (busy_) return;
    const AnalyzerRow* row = selectedRow();
    TreeNode* node = selectedNode();
    // Only a folder row, not the files row, can be opened, and only under a chosen tree node; the
    // target is the node's path plus the row's name.
    if (row && !row->isFiles && node) {
        std::string target = analyzer::WithSeparator(FolderTree::NodePath(*node)) + row->name;
        model_->clear();
        if (selectFolder(target)) {
            // The status takes the path of the node that was found, in the form the tree holds.
            setStatus(FolderTree::NodePath(*selectedNode()));
            analyse(currentFolder_);
        } else {
            // The folder vanished since the list was filled: nothing selected, nothing shown.
            TreeView->clearSelection();
            TreeView->setCurrentItem(nullptr);
            setStatus({});
        }
    }
    updateStates();
}

void AnalyzerPage::Back() {
    if (busy_) return;
    TreeNode* node = selectedNode();
    // An unchosen node or a root has nowhere to go back to; otherwise the parent item becomes
    // current and is chosen as a click would.
    if (!node || node->isRoot()) return;
    QTreeWidgetItem* parent = itemOfNode(node->parent);
    if (!parent) return;
    TreeView->setCurrentItem(parent);
    TreeChoice();
}

void AnalyzerPage::Refresh() {
    if (busy_) return;
    if (TreeNode* node = selectedNode()) {
        setStatus(FolderTree::NodePath(*node));
        analyse(currentFolder_);
    }
    updateStates();
}

void AnalyzerPage::ShowDiagram() {
    // The diagram needs rows that DiagramAvailable accepts; a fresh random seed is passed each
    // time.
    if (busy_ || !analyzer::DiagramAvailable(model_->rows())) return;
    std::random_device seed;
    analyzer::Diagram data(model_->rows(), currentFolder_, seed());
    TfrmDiagram dialog(std::move(data), module_, window());
    // The dialog lives on the stack; diagram_ points at it only while exec runs, which is when
    // takeScreenshots reaches it.
    diagram_ = &dialog;
    dialog.exec();
    diagram_ = nullptr;
}

void AnalyzerPage::OpenInFileManager() {
    if (busy_ || currentFolder_.empty()) return;
    // OpenInFolder gets the selected row too, or null when none is selected.
    OpenFolder(Q(analyzer::OpenInFolder(currentFolder_, selectedRow())));
}

void AnalyzerPage::AddToScan() {
    if (busy_) return;
    // RowFolder gives nothing when there is no folder for the selection, and the command then does
    // nothing.
    auto folder = analyzer::RowFolder(currentFolder_, selectedRow());
    if (!folder) return;
    module_.host().AddScanTarget(Q(*folder));
}

void AnalyzerPage::Properties() {
    if (busy_) return;
    auto folder = analyzer::RowFolder(currentFolder_, selectedRow());
    if (folder) ShowFileInformation(window(), Q(*folder));
}

void AnalyzerPage::ColumnClick(int column) {
    if (busy_ || column < 0 || column >= AnalyzerRowsModel::kColumnCount) return;
    // sort_ keeps the column and direction; the click decides the new ones and the model sorts its
    // rows by them.
    sort_.click(static_cast<analyzer::RowColumn>(column));
    model_->sortRows(sort_);
    lstDirs->header()->setSortIndicatorShown(true);
    lstDirs->header()->setSortIndicator(column, sort_.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void AnalyzerPage::showContextMenu(const QPoint& globalPos) {
    // States are set before the popup so the entries are right the moment it shows.
    updateMenuStates();
    pmnuAnalyzer->popup(globalPos);
}

// ---- the analysis --------------------------------------------------------------

void AnalyzerPage::analyse(const std::string& folder) {
    // The list is emptied before the run; if the module refuses, because another job runs, the
    // busy state is undone at once.
    model_->clear();
    setBusy(true);
    if (!module_.Analyze(folder)) setBusy(false);
}

void AnalyzerPage::setBusy(bool on) {
    busy_ = on;
    // The tree is disabled while busy so no other folder can be chosen during a run.
    TreeView->setEnabled(!on);
    updateStates();
}

// Rows arrive once when listed; their sizes follow in batches keyed by row index.
void AnalyzerPage::rowsListed(const std::vector<AnalyzerRow>& rows) { model_->setRows(rows); }

void AnalyzerPage::sizesArrived(const std::vector<std::pair<std::size_t, std::int64_t>>& sizes) {
    model_->setSizes(sizes);
}

void AnalyzerPage::analysisEnded(const analyzer::FolderAnalysis& result) {
    // The final rows are copied and sorted by the remembered column, so a sort chosen earlier
    // still holds after a refresh; the indicator appears only when a column is set.
    std::vector<AnalyzerRow> rows = result.rows;
    analyzer::SortAfterAnalysis(rows, sort_);
    model_->setRows(std::move(rows));
    if (sort_.column) {
        lstDirs->header()->setSortIndicatorShown(true);
        lstDirs->header()->setSortIndicator(static_cast<int>(*sort_.column),
                                            sort_.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    setBusy(false);
}

// ---- states --------------------------------------------------------------------

namespace {
// Gathers what the state functions need; node and row may each be null.
analyzer::ScreenFacts FactsOf(bool busy, const TreeNode* node, const AnalyzerRow* row,
                              const std::vector<AnalyzerRow>& rows) {
    analyzer::ScreenFacts f;
    f.busy = busy;
    f.nodeSelected = node != nullptr;
    f.nodeIsRoot = node && node->isRoot();
    f.row = row;
    f.hasRows = !rows.empty();
    f.diagramData = analyzer::DiagramAvailable(rows);
    return f;
}
}  // namespace

void AnalyzerPage::updateStates() {
    analyzer::ToolbarStates s =
        analyzer::ToolbarStatesOf(FactsOf(busy_, selectedNode(), selectedRow(), model_->rows()));
    btn_Analyzer_Open->setEnabled(s.open);
    btn_Analyzer_Back->setEnabled(s.back);
    btn_Analyzer_Refresh->setEnabled(s.refresh);
    btn_Analyzer_Diagram->setEnabled(s.diagram);
    // While busy the menu entries are updated too, so an open menu greys out; when idle they are
    // set on aboutToShow instead.
    if (busy_) updateMenuStates();
}

void AnalyzerPage::updateMenuStates() {
    analyzer::MenuStates m = analyzer::MenuStatesOf(FactsOf(busy_, selectedNode(), selectedRow(), model_->rows()));
    pmnuAnalyzer_Open->setEnabled(m.open);
    pmnuAnalyzer_OpenIn->setEnabled(m.openIn);
    pmnuAnalyzer_AddToList->setEnabled(m.addToScan);
    pmnuAnalyzer_Properties->setEnabled(m.properties);
}

}  // namespace tidyrex::gui
