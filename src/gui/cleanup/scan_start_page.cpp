/*
 * Runs the scan start page: a tree of scan targets (drives and user folders) mirrored from
 * module_.targets(), check boxes for the standard scan's methods, the quick-scan base information,
 * and the Scan button. rowsFromTargets rebuilds every tree item from the targets, and the flag
 * filling_ keeps those programmatic check changes from writing back. The flag showing_ keeps
 * pageShown from asking questions while it loads options into the boxes. Each change to targets,
 * methods or scan kind is written to the options and ends in UpdateScanButton, which decides
 * through cleanup::CanStartScan whether a scan may start.
 */
#include "gui/cleanup/scan_start_page.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/frame/program_info.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

namespace {

using cleanup::TargetKind;

// Fallback column widths, used for any stored width below 50.
constexpr int kDesignWidths[4] = {123, 123, 98, 98};
// Option keys for the four column widths, in column order. saveLayout writes all four.
const char* const kWidthValues[4] = {"DriveColumn", "TypeColumn", "TotalSizeColumn", "FreeSpaceColumn"};

// The list handles Delete itself (Remove path) and skips Tab.
class TargetTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Left empty, Delete falls through to the tree's own key handling.
    std::function<void()> onDelete;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Any modifier combination with Delete triggers the callback.
        if (e->key() == Qt::Key_Delete && onDelete) {
            onDelete();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
};

}  // namespace

ScanStartPage::ScanStartPage(CleanupModule& module, QWidget* parent) : ModulePage(parent), module_(module) {
    setObjectName("ScanTab_Start");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);

    // The concrete pointer is kept only to set onDelete below. The member uses the QTreeWidget
    // interface.
    auto* tree = new TargetTree(this);
    DriveListBox = tree;
    DriveListBox->setObjectName("DriveListBox");
    DriveListBox->setColumnCount(4);
    DriveListBox->setRootIsDecorated(false);
    DriveListBox->setUniformRowHeights(true);
    DriveListBox->setSelectionBehavior(QAbstractItemView::SelectRows);
    DriveListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    DriveListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DriveListBox->setSortingEnabled(false);
    // Tab moves focus out of the list instead of between its cells.
    DriveListBox->setTabKeyNavigation(false);
    DriveListBox->setMinimumHeight(35);
    DriveListBox->header()->setMinimumSectionSize(50);
    DriveListBox->header()->setSectionsMovable(false);
    DriveListBox->header()->setStretchLastSection(false);
    DriveListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->onDelete = [this] {
        // Delete removes only when the current row is a user folder, the same condition that
        // enables the Remove button.
        if (btnRemove->isEnabled()) RemoveUserFolder();
    };
    // itemChanged also fires on check-box clicks, which targetItemChanged turns into target marks.
    connect(DriveListBox, &QTreeWidget::itemChanged, this, &ScanStartPage::targetItemChanged);
    connect(DriveListBox, &QTreeWidget::itemSelectionChanged, this, [this] {
        updateRemoveButton();
        UpdateScanButton();
    });
    v->addWidget(DriveListBox, 1);

    pmUserPath = new QMenu(this);
    pmUserPath->setObjectName("pmUserPath");
    AddPathAction = pmUserPath->addAction(QString());
    AddPathAction->setObjectName("AddPath");
    RemovePathAction = pmUserPath->addAction(QString());
    RemovePathAction->setObjectName("RemovePath");
    pmUserPath->addSeparator();
    pmnuUpdate = pmUserPath->addAction(QString());
    pmnuUpdate->setObjectName("pmnuUpdate");
    connect(AddPathAction, &QAction::triggered, this, &ScanStartPage::AddPath);
    connect(RemovePathAction, &QAction::triggered, this, &ScanStartPage::RemoveUserFolder);
    // Refresh rebuilds the list; the marks are kept.
    connect(pmnuUpdate, &QAction::triggered, this, [this] {
        SaveCheckedDrives();
        FillTargetList();
        UpdateScanButton();
    });
    connect(DriveListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = DriveListBox->itemAt(at);
        // The row under the mouse becomes current first, so Remove is enabled for the row the menu
        // opened on.
        if (item) DriveListBox->setCurrentItem(item);
        updateRemoveButton();
        // The action follows the button, so right-clicking a drive row leaves Remove disabled.
        RemovePathAction->setEnabled(btnRemove->isEnabled());
        pmUserPath->popup(DriveListBox->viewport()->mapToGlobal(at));
    });
    DriveListBox->addActions({AddPathAction, RemovePathAction, pmnuUpdate});

    auto* listButtons = new QHBoxLayout;
    btnAdd = new QPushButton(this);
    btnAdd->setObjectName("btnAdd");
    btnAdd->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    btnRemove = new QPushButton(this);
    btnRemove->setObjectName("btnRemove");
    btnRemove->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    btnRemove->setEnabled(false);
    connect(btnAdd, &QPushButton::clicked, this, &ScanStartPage::AddPath);
    connect(btnRemove, &QPushButton::clicked, this, &ScanStartPage::RemoveUserFolder);
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnRemove);
    listButtons->addStretch(1);
    v->addLayout(listButtons);

    auto* kinds = new QGridLayout;
    kinds->setHorizontalSpacing(12);
    rbtnDefault = new QRadioButton(this);
    rbtnDefault->setObjectName("rbtnDefault");
    rbtnRapidex = new QRadioButton(this);
    rbtnRapidex->setObjectName("rbtnRapidex");
    grpModes = new QGroupBox(this);
    grpModes->setObjectName("grpModes");
    auto* mv = new QVBoxLayout(grpModes);
    auto makeBox = [&](const char* name) {
        auto* b = new QCheckBox(grpModes);
        b->setObjectName(name);
        mv->addWidget(b);
        return b;
    };
    cb_TempFiles = makeBox("cb_TempFiles");
    cb_TempFolders = makeBox("cb_TempFolders");
    cb_EmptyFolders = makeBox("cb_EmptyFolders");
    cb_CustomFolders = makeBox("cb_CustomFolders");
    mv->addStretch(1);
    const std::pair<QCheckBox*, const char*> modes[] = {{cb_TempFiles, "MaskScan"},
                                                        {cb_TempFolders, "CheckTemp"},
                                                        {cb_EmptyFolders, "FindEmpty"},
                                                        {cb_CustomFolders, "CheckCustom"}};
    for (const auto& [box, value] : modes)
        connect(box, &QCheckBox::toggled, this, [this, box = box, value = value](bool on) { modeToggled(box, value, on); });

    grpRapidex = new QGroupBox(this);
    grpRapidex->setObjectName("grpRapidex");
    auto* rg = new QGridLayout(grpRapidex);
    auto label = [&](const char* name) {
        auto* l = new QLabel(grpRapidex);
        l->setObjectName(name);
        return l;
    };
    lblBaseCount = label("lblBaseCount");
    lblBaseSize = label("lblBaseSize");
    lblBaseUpdate = label("lblBaseUpdate");
    lblNoBase = label("lblNoBase");
    lblNoBase->setWordWrap(true);
    lblClearBase = new QPushButton(grpRapidex);
    lblClearBase->setObjectName("lblClearBase");
    lblClearBase->setFlat(true);
    lblClearBase->setCursor(Qt::PointingHandCursor);
    // The button is styled as a link, underlined on hover and grey when no base exists.
    lblClearBase->setStyleSheet("QPushButton { color: #1c5fa8; border: none; text-align: left; padding: 0; }"
                                "QPushButton:hover { text-decoration: underline; }"
                                "QPushButton:disabled { color: gray; }");
    connect(lblClearBase, &QPushButton::clicked, this, &ScanStartPage::ClearBase);
    rg->addWidget(lblBaseCount, 0, 0);
    rg->addWidget(lblBaseSize, 1, 0);
    rg->addWidget(lblBaseUpdate, 2, 0);
    rg->addWidget(lblClearBase, 3, 0, Qt::AlignLeft);
    rg->addWidget(lblNoBase, 4, 0);
    rg->setRowStretch(5, 1);

    kinds->addWidget(rbtnDefault, 0, 0);
    kinds->addWidget(grpModes, 1, 0);
    kinds->addWidget(rbtnRapidex, 0, 1);
    kinds->addWidget(grpRapidex, 1, 1);
    kinds->setColumnStretch(0, 1);
    kinds->setColumnStretch(1, 1);
    v->addLayout(kinds);
    connect(rbtnDefault, &QRadioButton::toggled, this, [this](bool on) {
        // toggled fires for both the button turned off and the one turned on. Acting only on "on"
        // runs chooseStandard once per switch.
        if (on) chooseStandard(true);
    });
    connect(rbtnRapidex, &QRadioButton::toggled, this, [this](bool on) {
        if (on) chooseStandard(false);
    });

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnScan = new QPushButton(this);
    btnScan->setObjectName("btnScan");
    btnScan->setDefault(true);
    btnScan->setAutoDefault(true);
    btnScan->setMinimumSize(110, 30);
    btnScan->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    connect(btnScan, &QPushButton::clicked, this, [this] { module_.StartScan(); });
    bottom->addWidget(btnScan);
    v->addLayout(bottom);
}

void ScanStartPage::retext() {
    auto t = [this](const char* s, const char* k, const char* d) { return module_.Text(s, k, d); };
    DriveListBox->setHeaderLabels({t("Main", "ColDrive", "Drive"), t("Main", "ColType", "Type"),
                                   t("Main", "ColTotalSize", "Total Size"), t("Main", "ColFreeSize", "Free Size")});
    DriveListBox->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    DriveListBox->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    DriveListBox->setAccessibleName(t("Main", "ColDrive", "Drive"));
    AddPathAction->setText(t("Main", "AddUserFldr", "Add path"));
    RemovePathAction->setText(t("Main", "RemoveUserFldr", "Remove path"));
    pmnuUpdate->setText(t("Find", "RefreshDrvs", "Refresh"));
    btnAdd->setText(t("Main", "btnAdd", "Add"));
    btnRemove->setText(t("Main", "btnRemove", "Remove"));
    rbtnDefault->setText(t("Main", "SAM", "Perform full scan"));
    grpModes->setTitle(t("Main", "gbScanModes", "Select scan methods"));
    cb_TempFiles->setText(t("Options", "MaskScan", "Search for temporary files"));
    cb_TempFolders->setText(t("Options", "Temp", "Search for temporary folders"));
    cb_EmptyFolders->setText(t("Options", "FindEmpty", "Search for empty folders"));
    cb_CustomFolders->setText(t("Options", "CustomScan", "Scan custom folders"));
    // A fixed suffix is added to the translated caption and is not itself translated.
    rbtnRapidex->setText(t("Main", "Rapidex", "Perform quick scan") + QString::fromUtf8(" (Rapidex™)"));
    grpRapidex->setTitle(t("Main", "InfoBar", "Information"));
    lblClearBase->setText(t("Main", "ClearBase", "Clear base"));
    lblNoBase->setText(t("Main", "NoBase", ""));
    btnScan->setText(t("Main", "StartScan", "Scan"));
    // Every widget in the list is a button, so the cast reaches text() to set each accessible name
    // from its caption.
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnRemove, rbtnDefault, cb_TempFiles, cb_TempFolders,
                                                       cb_EmptyFolders, cb_CustomFolders, rbtnRapidex, lblClearBase,
                                                       btnScan})
        w->setAccessibleName(static_cast<QAbstractButton*>(w)->text());
    grpModes->setAccessibleName(grpModes->title());
    grpRapidex->setAccessibleName(grpRapidex->title());
    // Type texts of the new language (user folders are known by their kind).
    rowsFromTargets();
    // Base texts are refreshed only when the quick-scan side is active or chosen, the only case in
    // which they are shown enabled.
    if (grpRapidex->isEnabled() || rbtnRapidex->isChecked()) ShowBaseInfo();
}

void ScanStartPage::pageShown() {
    // While this is set, checking Empty folders from the stored options skips the confirmation
    // question in modeToggled.
    showing_ = true;
    Options& o = module_.host().options();
    const int stored[4] = {o.DriveColumn(), o.TypeColumn(), o.TotalSizeColumn(), o.FreeSpaceColumn()};
    // A stored width below 50 counts as unset and the design width is used. For example, a stored
    // 0 gives column 2 a width of 98.
    for (int c = 0; c < 4; ++c) DriveListBox->setColumnWidth(c, stored[c] >= 50 ? stored[c] : kDesignWidths[c]);
    module_.targets().FillTargetList();
    // Targets are rebuilt first and then marked from the options, so rowsFromTargets shows the
    // saved marks.
    module_.targets().ApplyCheckedDrives(o);
    rowsFromTargets();
    cb_TempFiles->setChecked(o.MaskScan());
    // CheckTemp is set true whenever it is found off, before the start page reads its own
    // temp-folders value.
    if (!o.CheckTemp()) o.setBool("CheckTemp", true);
    cb_TempFolders->setChecked(o.CheckTempForStartPage());
    cb_EmptyFolders->setChecked(o.FindEmpty());
    cb_CustomFolders->setChecked(o.CheckCustom());
    ShowBaseInfo();
    bool standard = o.Default_Scan();
    (standard ? rbtnDefault : rbtnRapidex)->setChecked(true);
    // Called directly because setChecked on an already checked button emits no toggled, yet the
    // group states and the Default_Scan option still have to be set.
    chooseStandard(standard);
    updateRemoveButton();
    showing_ = false;
    // Called after showing_ is cleared so the button reflects the final state of every box.
    UpdateScanButton();
}

void ScanStartPage::pageHidden() { SaveCheckedDrives(); }

void ScanStartPage::saveLayout() {
    Options& o = module_.host().options();
    for (int c = 0; c < 4; ++c) o.setInteger(kWidthValues[c], DriveListBox->columnWidth(c));
}

void ScanStartPage::FillTargetList() {
    module_.targets().FillTargetList();
    rowsFromTargets();
}

void ScanStartPage::rowsFromTargets() {
    // Set while the tree is rebuilt so the setCheckState calls below do not reach
    // targetItemChanged and write back to the targets.
    filling_ = true;
    const auto& rows = module_.targets().rows();
    // The current row's index is kept across clear() and restored only if that index still exists.
    int selected = DriveListBox->currentItem() ? DriveListBox->indexOfTopLevelItem(DriveListBox->currentItem()) : -1;
    DriveListBox->clear();
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(DriveListBox);
        item->setText(0, Q(row.caption));
        // The type text is looked up from the row's kind on each rebuild, so the type column
        // follows a language change.
        item->setText(1, module_.Text(cleanup::TargetTypeText(row.kind)));
        if (row.showSizes) {
            // Zero sizes show "0" instead of a formatted size. Rows with showSizes false leave
            // both size columns blank.
            item->setText(2, row.totalBytes ? module_.SizeText(row.totalBytes) : QStringLiteral("0"));
            item->setText(3, row.freeBytes ? module_.SizeText(row.freeBytes) : QStringLiteral("0"));
        }
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        // User folders keep this folder icon. Drive kinds replace it.
        QStyle::StandardPixmap icon = QStyle::SP_DirIcon;
        switch (row.kind) {
            case TargetKind::Fixed: icon = QStyle::SP_DriveHDIcon; break;
            case TargetKind::Removable: icon = QStyle::SP_DriveFDIcon; break;
            case TargetKind::Remote: icon = QStyle::SP_DriveNetIcon; break;
            case TargetKind::UserFolder: break;
        }
        item->setIcon(0, style()->standardIcon(icon));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (selected >= 0 && selected < DriveListBox->topLevelItemCount())
        DriveListBox->setCurrentItem(DriveListBox->topLevelItem(selected));
    filling_ = false;
}

void ScanStartPage::targetItemChanged(QTreeWidgetItem* item, int column) {
    // Only column 0 carries the check box. Changes made while filling are ignored.
    if (filling_ || column != 0) return;
    int row = DriveListBox->indexOfTopLevelItem(item);
    if (row < 0) return;
    // The tree row index is used as the target index, which holds because rowsFromTargets adds one
    // item per target in the same order.
    module_.targets().SetChecked(static_cast<std::size_t>(row), item->checkState(0) == Qt::Checked);
    // Marks are saved at once, so they survive even if the page is never hidden properly.
    SaveCheckedDrives();
    UpdateScanButton();
}

void ScanStartPage::SaveCheckedDrives() { module_.targets().SaveCheckedDrives(module_.host().options()); }

void ScanStartPage::AddUserFolder(const QString& path) {
    // An empty path, as from a cancelled dialog, adds nothing but still refreshes the Scan button.
    if (!path.isEmpty()) {
        module_.targets().AddUserFolder(S(path));
        rowsFromTargets();
    }
    UpdateScanButton();
}

void ScanStartPage::AddPath() {
    QString folder;
    // A chooseFolder callback, when set, replaces the folder dialog.
    if (chooseFolder) {
        folder = chooseFolder();
    } else {
        folder = QFileDialog::getExistingDirectory(this, module_.Text("Main", "SelectUserPath", "Select Path") + ":",
                                                   QString());
    }
    AddUserFolder(folder);
}

void ScanStartPage::RemoveUserFolder() {
    QTreeWidgetItem* item = DriveListBox->currentItem();
    if (item) {
        int row = DriveListBox->indexOfTopLevelItem(item);
        // The targets refuse non-user rows, and then the tree is neither rebuilt nor saved.
        if (row >= 0 && module_.targets().RemoveUserFolder(static_cast<std::size_t>(row))) {
            rowsFromTargets();
            int count = DriveListBox->topLevelItemCount();
            // The same index stays current, clamped to the new last row. Removing row 4 of 5 rows
            // leaves 4 rows and selects row 3.
            if (count > 0) DriveListBox->setCurrentItem(DriveListBox->topLevelItem(std::min(row, count - 1)));
            SaveCheckedDrives();
        }
    }
    updateRemoveButton();
    UpdateScanButton();
}

void ScanStartPage::updateRemoveButton() {
    QTreeWidgetItem* item = DriveListBox->currentItem();
    int row = item ? DriveListBox->indexOfTopLevelItem(item) : -1;
    // Only user-folder rows can be removed. Drive rows, or no current row, disable Remove and its
    // menu entry.
    bool user = row >= 0 && module_.targets().IsUserFolder(static_cast<std::size_t>(row));
    btnRemove->setEnabled(user);
    RemovePathAction->setEnabled(user);
}

void ScanStartPage::modeToggled(QCheckBox* box, const char* value, bool on) {
    // Only a user turning Empty folders on is asked to confirm. Loading from options and turning
    // it off pass straight through.
    if (box == cb_EmptyFolders && on && !showing_) {
        QString text = module_.Text("Main", "msg_exp", "Experienced users only! %sTurn it on?");
        // The translated text carries a %s marker that becomes a blank line.
        text.replace("%s", "\n\n");
        if (!module_.host().prompter().question(this, module_.Text("Options", "ZLWarningTitle", "Warning"), text)) {
            box->setChecked(false);  // writes FindEmpty off through this handler
            return;
        }
    }
    // Each box writes its own option key as soon as it toggles.
    module_.host().options().setBool(value, on);
    UpdateScanButton();
}

void ScanStartPage::chooseStandard(bool standard) {
    Options& o = module_.host().options();
    o.setBool("Default_Scan", standard);
    // Base details are loaded only for quick scan, the only mode whose panel is enabled.
    if (!standard) ShowBaseInfo();
    grpModes->setEnabled(standard);
    // The method boxes are disabled along with their group in quick-scan mode, though their stored
    // values remain.
    for (QCheckBox* b : {cb_TempFiles, cb_TempFolders, cb_EmptyFolders, cb_CustomFolders}) b->setEnabled(standard);
    grpRapidex->setEnabled(!standard);
    UpdateScanButton();
}

void ScanStartPage::UpdateScanButton() {
    const auto& rows = module_.targets().rows();
    bool anyTarget = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.checked; });
    bool anyMode = cb_TempFiles->isChecked() || cb_TempFolders->isChecked() || cb_EmptyFolders->isChecked() ||
                   cb_CustomFolders->isChecked();
    std::error_code ec;
    // The error_code overload makes a failed existence check read as a missing base instead of
    // throwing.
    bool baseFile = std::filesystem::exists(module_.base().file(), ec);
    // While a scan runs the button stays off. Otherwise standard mode is assumed when Default is
    // checked or Quick is not, which also covers the state where neither radio is checked yet.
    btnScan->setEnabled(!module_.scanRunning() &&
                        cleanup::CanStartScan(anyTarget, rbtnDefault->isChecked() || !rbtnRapidex->isChecked(),
                                              anyMode, baseFile, module_.base().lines().size()));
}

void ScanStartPage::ShowBaseInfo() {
    cleanup::BaseInfo info = module_.base().ShowBaseInfo();
    for (QWidget* w : std::initializer_list<QWidget*>{lblBaseCount, lblBaseSize, lblBaseUpdate, lblClearBase})
        w->setVisible(info.present);
    lblNoBase->setVisible(!info.present);
    lblClearBase->setEnabled(info.present);
    if (!info.present) return;
    const platform::Locale* locale = module_.host().services().locale;
    lblBaseCount->setText(module_.Text("Main", "BaseCount", "Records") + ": " + module_.Number(info.records));
    lblBaseSize->setText(module_.Text("Main", "BaseSize", "Base size") + ": " + module_.Number(info.bytes) + " b");
    // Without a locale the update time is left empty and only the label shows.
    QString when = locale ? Q(locale->shortDate(info.lastUpdate) + " " + locale->longTime(info.lastUpdate)) : QString();
    lblBaseUpdate->setText(module_.Text("Main", "BaseUpdate", "Last update") + ": " + when);
}

void ScanStartPage::ClearBase() {
    module_.base().ClearBase();
    // After clearing, the panel switches to the no-base text and the Scan button is re-evaluated,
    // because quick scan depends on the base.
    ShowBaseInfo();
    UpdateScanButton();
}

void ScanStartPage::setScanRunning(bool running) {
    // Disabling the page disables all child widgets. The individual calls also set the actions,
    // which stay reachable through the list's shortcuts.
    setEnabled(!running);
    btnAdd->setEnabled(!running);
    AddPathAction->setEnabled(!running);
    // Remove is offered again only when the current row was a user folder before the scan.
    RemovePathAction->setEnabled(!running && btnRemove->isEnabled());
    pmnuUpdate->setEnabled(!running);
    // Once the scan ends the button is recomputed from targets and methods. While the scan runs it
    // stays off.
    if (!running) UpdateScanButton();
    else btnScan->setEnabled(false);
}

}  // namespace tidyrex::gui
