// The Options dialog's controls: the navigation bar, the eight pages and their texts.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/options/options_values.h"
#include "gui/options/options_list_panel.h"
#include "gui/options/tfrm_options.h"
#include "gui/qt_text.h"
#include "gui/sidebar_entry.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

namespace {

// Makes a widget of type W under the given parent and gives it the object name it is passed. A
// null parent leaves the widget unowned until it is added to a layout or container, which is how
// every page below is made.
template <typename W>
W* Named(const char* name, QWidget* parent) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

// The QVBoxLayout made here belongs to the group box, so g->layout() returns it. Into and the
// static_cast in buildRemovalPage both depend on this, so any group they get must have been made
// with Group.
QGroupBox* Group(const char* name, QWidget* parent) {
    auto* g = Named<QGroupBox>(name, parent);
    new QVBoxLayout(g);
    return g;
}

// Makes a named child of the group box and appends it to the group's layout. The group must
// already have a layout, or layout() returns null; groups from Group always have one.
template <typename W>
W* Into(QGroupBox* g, const char* name) {
    auto* w = Named<W>(name, g);
    g->layout()->addWidget(w);
    return w;
}

}  // namespace

// Builds the fixed-width navigation bar: two bold group headers, each followed by four page
// buttons, top to bottom. The order of the header and entry calls sets the on-screen order, which
// is not the order of the page indexes. For example, btnSettings is first in the bar but opens
// page index 5 (kPropertiesPage).
void TfrmOptions::buildBar() {
    OBar = new QWidget(this);
    OBar->setObjectName("OBar");
    OBar->setFixedWidth(170);
    OBar->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(OBar);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    MakeSidebarList(OBar);
    // Both lambdas capture v and OBar by reference. They are called only before buildBar returns.
    auto header = [&](const char* name) {
        auto* h = Named<QToolButton>(name, OBar);
        h->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        h->setFixedHeight(26);
        h->setFocusPolicy(Qt::StrongFocus);
        h->setStyleSheet("QToolButton { font-weight: bold; text-align: left; padding-left: 6px; color: white;"
                         " border: none; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c5fa8,"
                         " stop:1 #7fb2e5); }"
                         "QToolButton:focus { border: 1px dotted white; }");
        v->addWidget(h);
        return h;
    };
    // Each entry registers itself in pageButtons_ under its Page index and opens that page when
    // clicked. The current="true" style rule takes effect only when the button's current property
    // is set to true.
    auto entry = [&](const char* name, int page, const char* icon) {
        auto* b = Named<QToolButton>(name, OBar);
        MakeSidebarEntry(b);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFixedHeight(30);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Without a themed icon an empty one keeps the captions left-aligned in one column.
        QPixmap blank(20, 20);
        // A transparent 20×20 pixmap is the fallback icon, so a missing theme icon still takes up
        // the same space as a real one.
        blank.fill(Qt::transparent);
        b->setIcon(QIcon::fromTheme(QLatin1String(icon), QIcon(blank)));
        b->setIconSize(QSize(20, 20));
        b->setStyleSheet("QToolButton { text-align: left; padding-left: 10px; border: 1px solid transparent;"
                         " border-radius: 3px; }"
                         "QToolButton:hover { background: #eef3fa; border-color: #c8d8ec; }"
                         "QToolButton:focus { border-color: #9ab8dc; }"
                         "QToolButton[current=\"true\"] { background: #dbe8f6; border-color: #9ab8dc; }");
        // Each of the eight Page values gets exactly one entry call below, so every slot from 0 to
        // kPageCount-1 is filled.
        pageButtons_[page] = b;
        v->addWidget(b);
        // The page index is captured by value, so each button keeps its own index after the lambda
        // returns.
        connect(b, &QToolButton::clicked, this, [this, page] { ShowPage(page); });
        return b;
    };
    OBG1 = header("OBG1");
    btnSettings = entry("btnSettings", kPropertiesPage, "preferences-system");
    btnRemoval = entry("btnRemoval", kRemovalMethodPage, "user-trash");
    btnLogFile = entry("btnLogFile", kLogSettings, "text-x-generic");
    btnLanguage = entry("btnLanguage", kLanguagePage, "preferences-desktop-locale");
    v->addSpacing(6);
    OBG2 = header("OBG2");
    btnWildcards = entry("btnWildcards", kMaskPage, "edit-find");
    btnTempFolders = entry("btnTempFolders", kTempFTab, "folder-temp");
    btnCustomFolders = entry("btnCustomFolders", kCustomPage, "folder");
    btnExclusions = entry("btnExclusions", kExceptionsPage, "dialog-cancel");
    // The stretch pushes the headers and entries to the top of the bar.
    v->addStretch(1);
    // A group header presses its group's first button.
    connect(OBG1, &QToolButton::clicked, this, [this] { ShowPage(kPropertiesPage); });
    connect(OBG2, &QToolButton::clicked, this, [this] { ShowPage(kMaskPage); });
}

// Builds the Settings page: two groups of check boxes and a priority slider with a label beside
// it. The page has no parent until it is added to PageControl.
QWidget* TfrmOptions::buildSettingsPage() {
    auto* page = Named<QWidget>("PropertiesPage", nullptr);
    auto* v = new QVBoxLayout(page);
    gbScanSettings = Group("gbScanSettings", page);
    cb_ShowHF = Into<QCheckBox>(gbScanSettings, "cb_ShowHF");
    cb_ShowROF = Into<QCheckBox>(gbScanSettings, "cb_ShowROF");
    cb_ShowZL = Into<QCheckBox>(gbScanSettings, "cb_ShowZL");
    cb_ShowLNK = Into<QCheckBox>(gbScanSettings, "cb_ShowLNK");
    gbProgramProperties = Group("gbProgramProperties", page);
    cb_Founded = Into<QCheckBox>(gbProgramProperties, "cb_Founded");
    cb_ShowSplash = Into<QCheckBox>(gbProgramProperties, "cb_ShowSplash");
    cb_Sound = Into<QCheckBox>(gbProgramProperties, "cb_Sound");
    cb_CheckForUpdate = Into<QCheckBox>(gbProgramProperties, "cb_CheckForUpdate");
    cb_UpdateUninstall = Into<QCheckBox>(gbProgramProperties, "cb_UpdateUninstall");
    cb_UpdateRecycleBin = Into<QCheckBox>(gbProgramProperties, "cb_UpdateRecycleBin");
    // No uninstall tool to replace on this system: the option is not offered.
    cb_UpdateUninstall->setVisible(ControlPanelTool_);
    PriorityBox = Named<QGroupBox>("PriorityBox", page);
    auto* ph = new QHBoxLayout(PriorityBox);
    ScanPriorityBar = Named<QSlider>("ScanPriorityBar", PriorityBox);
    ScanPriorityBar->setOrientation(Qt::Horizontal);
    // The slider moves in whole steps from kMinPriority to kMaxPriority. A page step of 1 makes
    // PageUp and PageDown move it one tick, the same as the arrow keys.
    ScanPriorityBar->setRange(options::kMinPriority, options::kMaxPriority);
    ScanPriorityBar->setPageStep(1);
    ScanPriorityBar->setTickPosition(QSlider::TicksBothSides);
    ScanPriorityBar->setTickInterval(1);
    lblPriority = Named<QLabel>("lblPriority", PriorityBox);
    // The label's minimum width is the width of "7 (Max)" plus 8 pixels. This keeps the slider
    // from changing width as the label's text changes.
    lblPriority->setMinimumWidth(lblPriority->fontMetrics().horizontalAdvance(QStringLiteral("7 (Max)")) + 8);
    ph->addWidget(ScanPriorityBar, 1);
    ph->addWidget(lblPriority);
    v->addWidget(gbScanSettings);
    v->addWidget(gbProgramProperties);
    v->addWidget(PriorityBox);
    v->addStretch(1);
    // Every slider move, by the user or by code, calls updatePriorityHint.
    connect(ScanPriorityBar, &QSlider::valueChanged, this, &TfrmOptions::updatePriorityHint);
    // Toggled, not clicked: an accessible toggle asks as a click does; loading asks nothing.
    connect(cb_ShowZL, &QCheckBox::toggled, this, [this](bool on) {
        // While loading_ is set, controls are being filled from stored values, so no question is
        // asked.
        if (!loading_) ShowZLClicked(on);
    });
    return page;
}

// Builds the Removal method page. The four radio buttons share rg_MethodSelect as their parent, so
// Qt makes them mutually exclusive. The folder row is added after rbRemoveToFolder, so it appears
// under that button.
QWidget* TfrmOptions::buildRemovalPage() {
    auto* page = Named<QWidget>("RemovalMethodPage", nullptr);
    auto* v = new QVBoxLayout(page);
    rg_MethodSelect = Group("rg_MethodSelect", page);
    rbPermanentlyDelete = Into<QRadioButton>(rg_MethodSelect, "rbPermanentlyDelete");
    rbRemoveToRecycle = Into<QRadioButton>(rg_MethodSelect, "rbRemoveToRecycle");
    rbSecureRemove = Into<QRadioButton>(rg_MethodSelect, "rbSecureRemove");
    rbRemoveToFolder = Into<QRadioButton>(rg_MethodSelect, "rbRemoveToFolder");
    auto* row = new QHBoxLayout;
    // The 22-pixel left margin indents the folder row under its radio button.
    row->setContentsMargins(22, 0, 0, 0);
    edtFolderName = Named<QLineEdit>("edtFolderName", rg_MethodSelect);
    edtFolderName->setReadOnly(true);  // chosen with the folder browser, which checks it
    btnSelectFolder = Named<QToolButton>("btnSelectFolder", rg_MethodSelect);
    btnSelectFolder->setText(QStringLiteral("..."));
    btnSelectFolder->setProperty("noMnemonic", true);
    btnSelectFolder->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    btnSelectFolder->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(edtFolderName, 1);
    row->addWidget(btnSelectFolder);
    // This cast is valid only because Group gave rg_MethodSelect a QVBoxLayout.
    static_cast<QVBoxLayout*>(rg_MethodSelect->layout())->addLayout(row);
    v->addWidget(rg_MethodSelect);
    v->addStretch(1);
    // toggled fires for the button being switched off as well as the one switched on, so each
    // handler acts only on the "on" signal. For example, moving from Recycle to Folder: Recycle's
    // handler returns early, and Folder's enables the row. Moving from Folder to Secure leaves the
    // row enabled.
    for (QRadioButton* rb : {rbPermanentlyDelete, rbRemoveToRecycle, rbRemoveToFolder, rbSecureRemove})
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
            if (!on) return;
            // Secure removal leaves the folder controls as they were.
            if (rb == rbRemoveToFolder) {
                edtFolderName->setEnabled(true);
                btnSelectFolder->setEnabled(true);
            } else if (rb != rbSecureRemove) {
                edtFolderName->setEnabled(false);
                btnSelectFolder->setEnabled(false);
            }
        });
    connect(btnSelectFolder, &QToolButton::clicked, this, &TfrmOptions::SelectFolder);
    return page;
}

// Builds the Log file page: the log-on check box, the read-only file name, the append/overwrite
// choice, the size limit and the view/clear buttons.
QWidget* TfrmOptions::buildLogPage() {
    auto* page = Named<QWidget>("Log_Settings", nullptr);
    auto* v = new QVBoxLayout(page);
    LogToFile = Named<QCheckBox>("LogToFile", page);
    v->addWidget(LogToFile);
    lblLogFileName = Named<QLabel>("lblLogFileName", page);
    LogFileName = Named<QLineEdit>("LogFileName", page);
    LogFileName->setReadOnly(true);
    // The buddy link lets the label's mnemonic move focus to the file name field.
    lblLogFileName->setBuddy(LogFileName);
    v->addWidget(lblLogFileName);
    v->addWidget(LogFileName);
    gb_Mode = Group("gb_Mode", page);
    mode_Append = Into<QRadioButton>(gb_Mode, "mode_Append");
    mode_Overwrite = Into<QRadioButton>(gb_Mode, "mode_Overwrite");
    v->addWidget(gb_Mode);
    gb_loglimit = Named<QGroupBox>("gb_loglimit", page);
    auto* lh = new QHBoxLayout(gb_loglimit);
    cb_SizeLimit = Named<QCheckBox>("cb_SizeLimit", gb_loglimit);
    edt_limit = Named<QLineEdit>("edt_limit", gb_loglimit);
    // The limit field accepts at most 10 characters. Its width fits ten zeros plus 12 pixels of
    // frame and padding.
    edt_limit->setMaxLength(10);
    edt_limit->setFixedWidth(edt_limit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    edt_limit->setAlignment(Qt::AlignRight);
    lblKb = Named<QLabel>("lblKb", gb_loglimit);
    lh->addWidget(cb_SizeLimit);
    lh->addWidget(edt_limit);
    lh->addWidget(lblKb);
    lh->addStretch(1);
    v->addWidget(gb_loglimit);
    auto* buttons = new QHBoxLayout;
    btnViewLog = Named<QPushButton>("btnViewLog", page);
    btnClearLog = Named<QPushButton>("btnClearLog", page);
    btnViewLog->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    btnClearLog->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
    // With auto-default off, a focused View or Clear button does not take over Enter. Enter stays
    // with the dialog's default button.
    btnViewLog->setAutoDefault(false);
    btnClearLog->setAutoDefault(false);
    buttons->addWidget(btnViewLog);
    buttons->addWidget(btnClearLog);
    buttons->addStretch(1);
    v->addLayout(buttons);
    v->addStretch(1);
    connect(btnViewLog, &QPushButton::clicked, this, &TfrmOptions::ViewLog);
    connect(btnClearLog, &QPushButton::clicked, this, &TfrmOptions::ClearLogClicked);
    return page;
}

// Builds the Language page: a combo box and a word-wrapped, selectable information box that takes
// the page's spare height (stretch factor 1).
QWidget* TfrmOptions::buildLanguagePage() {
    auto* page = Named<QWidget>("LanguagePage", nullptr);
    auto* v = new QVBoxLayout(page);
    LangLabel = Named<QLabel>("LangLabel", page);
    LangComboBox = Named<QComboBox>("LangComboBox", page);
    LangLabel->setBuddy(LangComboBox);
    v->addWidget(LangLabel);
    v->addWidget(LangComboBox);
    gbLangInfo = Group("gbLangInfo", page);
    lblLangInfo = Into<QLabel>(gbLangInfo, "lblLangInfo");
    lblLangInfo->setWordWrap(true);
    lblLangInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblLangInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(gbLangInfo, 1);
    // Every index change, including one made by code while loading, calls showLanguageInfo.
    connect(LangComboBox, &QComboBox::currentIndexChanged, this, &TfrmOptions::showLanguageInfo);
    return page;
}

// Builds the Exclusions page as five tabs. The first four each hold one list panel; the fifth
// holds the References check boxes. Tabs start without text. retext names them by index 0 to 4, so
// the order of the tab calls here must match its order.
QWidget* TfrmOptions::buildExceptionsPage() {
    auto* page = Named<QWidget>("ExceptionsPage", nullptr);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    ExceptionsTabs = Named<QTabWidget>("ExceptionsTabs", page);
    // Each exclusion panel is created without check boxes, without sorting, without a header and
    // with two columns. The list argument becomes the panel's object name through makePanel.
    auto tab = [&](const char* name, ListKind kind, const char* list) {
        auto* w = Named<QWidget>(name, nullptr);
        auto* l = new QVBoxLayout(w);
        l->addWidget(makePanel(kind, list, false, false, false, 2));
        ExceptionsTabs->addTab(w, QString());
        return w;
    };
    FilesTab = tab("FilesTab", ListKind::FileExclusions, "ExceptionsBox");
    FoldersTab = tab("FoldersTab", ListKind::FolderExclusions, "FExceptionsBox");
    EmptyTab = tab("EmptyTab", ListKind::EmptyExclusions, "lstEmptyFolders");
    DupesTab = tab("DupesTab", ListKind::DupeExclusions, "lstDuplicates");
    // The References tab is made by hand because it holds check boxes instead of a list panel.
    ReferencesTab = Named<QWidget>("ReferencesTab", nullptr);
    auto* r = new QVBoxLayout(ReferencesTab);
    cb_CDROM_ref = Named<QCheckBox>("cb_CDROM_ref", ReferencesTab);
    cb_Removable_ref = Named<QCheckBox>("cb_Removable_ref", ReferencesTab);
    cb_Remote_ref = Named<QCheckBox>("cb_Remote_ref", ReferencesTab);
    cb_RAM_ref = Named<QCheckBox>("cb_RAM_ref", ReferencesTab);
    for (QCheckBox* c : {cb_CDROM_ref, cb_Removable_ref, cb_Remote_ref, cb_RAM_ref}) r->addWidget(c);
    r->addStretch(1);
    ExceptionsTabs->addTab(ReferencesTab, QString());
    v->addWidget(ExceptionsTabs);
    return page;
}

// Wraps one list panel in a page with zero margins, so the panel fills the whole page.
QWidget* TfrmOptions::listPage(const char* name, OptionsListPanel* panel) {
    auto* page = Named<QWidget>(name, nullptr);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(panel);
    return page;
}

// Sets every caption, tooltip, tab text and accessible name from T(key, fallback), then assigns
// mnemonics. Accessible names and mnemonics are derived from the captions, so those steps must
// come last.
void TfrmOptions::retext() {
    setWindowTitle(T("Title", "Options"));
    OBG1->setText(T("ButProgram", "Program"));
    OBG2->setText(T("ButSearch", "Search"));
    // Each bar button's caption also serves as its tooltip.
    const std::pair<QToolButton*, QString> bar[] = {
        {btnSettings, T("Properties", "Settings")},       {btnRemoval, T("RemovalMethod", "Removal method")},
        {btnLogFile, T("LogFile", "Log file")},            {btnLanguage, T("Language", "Language")},
        {btnWildcards, T("Masks", "File masks")},          {btnTempFolders, T("TempFolders", "Temporary Folders")},
        {btnCustomFolders, T("CustomFolders", "Custom folders")}, {btnExclusions, T("Exception", "Exclusions")}};
    for (const auto& [button, text] : bar) {
        button->setText(text);
        button->setToolTip(text);
    }
    // Indexes 0 to 4 follow the order in which buildExceptionsPage adds its tabs.
    ExceptionsTabs->setTabText(0, T("ExTab1", "Files"));
    ExceptionsTabs->setTabText(1, T("ExTab2", "Folders"));
    ExceptionsTabs->setTabText(2, T("EmptyFolders", "Empty Folders"));
    ExceptionsTabs->setTabText(3, T("Duplicates", "Duplicates"));
    ExceptionsTabs->setTabText(4, T("References", "References"));

    gbScanSettings->setTitle(T("gbScanProp", "Scan Settings"));
    gbProgramProperties->setTitle(T("gbProgProp", "Program Settings"));
    PriorityBox->setTitle(T("AnalyzePriority", "Analyze priority"));
    cb_ShowHF->setText(T("ShowHF", "Show hidden and system files in list"));
    cb_ShowROF->setText(T("ShowROF", "Show read-only files in list"));
    cb_ShowZL->setText(T("ShowZL", "Show zero-length files (EXPERIENCED USERS ONLY)"));
    cb_ShowLNK->setText(T("ShowLNK", "Find invalid shortcuts"));
    cb_Founded->setText(T("FoundedAutoCheck", "Automatically select all files found"));
    cb_ShowSplash->setText(T("ShowSplash", "Show splash screen"));
    cb_Sound->setText(T("Sound", "Sound"));
    cb_CheckForUpdate->setText(T("AutoCheckUpdates", "Automatically check for updates"));
    cb_UpdateUninstall->setText(T("cb_UpdateUninstall", "Replace default uninstall tool in Control Panel"));
    cb_UpdateRecycleBin->setText(T("cb_UpdateRecycleBin", "Add \"Disk cleanup\" launcher to the applications menu"));

    rg_MethodSelect->setTitle(T("MethodSelect", "What to do with removed files"));
    rbPermanentlyDelete->setText(T("Permanently", "Permanently delete"));
    rbRemoveToRecycle->setText(T("Recycle", "Move to the Trash"));
    rbRemoveToFolder->setText(T("RemoveToFolder", "Remove to the folder"));
    rbSecureRemove->setText(T("SecureRemove", "Secure Delete"));
    btnSelectFolder->setToolTip(T("SelectFolderHint", "Select folder"));
    btnSelectFolder->setAccessibleName(T("SelectFolderHint", "Select folder"));
    edtFolderName->setAccessibleName(T("RemoveToFolder", "Remove to the folder"));

    LogToFile->setText(T("LogToFile", "Log to file"));
    lblLogFileName->setText(T("LogFile", "Log file") + ":");
    LogFileName->setAccessibleName(T("LogFile", "Log file"));
    gb_Mode->setTitle(T("LogMode", "Log mode"));
    mode_Append->setText(T("LogMode_Append", "Append"));
    mode_Overwrite->setText(T("LogMode_Overwrite", "Overwrite"));
    gb_loglimit->setTitle(T("LogSizeLimit", "Log size limit"));
    cb_SizeLimit->setText(T("SizeLimit", "Cut if longer than"));
    // Only this caption is looked up in the "Main" section through host_.Text; the rest go through
    // T.
    lblKb->setText(host_.Text("Main", "Kb", "Kb"));
    edt_limit->setAccessibleName(T("LogSizeLimit", "Log size limit"));
    btnClearLog->setText(T("ClearLog", "Clear log"));
    btnViewLog->setText(T("ViewLog", "View log"));

    LangLabel->setText(T("LanguageTitle", "Language") + ":");
    LangComboBox->setAccessibleName(T("LanguageTitle", "Language"));
    gbLangInfo->setTitle(T("LangInfo", "Language file information"));
    lblLangInfo->setAccessibleName(T("LangInfo", "Language file information"));

    cb_CDROM_ref->setText(T("cb_CDROM_Ref", "Ignore CD-ROM references"));
    cb_Removable_ref->setText(T("cb_Removable_Ref", "Ignore references to removable drives"));
    cb_Remote_ref->setText(T("cb_Remote_Ref", "Ignore remote (network) references"));
    cb_RAM_ref->setText(T("cb_RAM_Ref", "Ignore references to RAM drives"));

    btnOK->setText(T("btnOK", "Ok"));
    btnOK->setToolTip(T("OKHint", "Apply changs"));
    btnCancel->setText(T("btnCancel", "Cancel"));
    btnCancel->setToolTip(T("btnCancel", "Cancel"));
    btnDefault->setText(T("SetasDefault", "Set as Default"));

    // The shared texts are copied into each panel's own Texts. Each panel then gets its own column
    // headers and list name.
    OptionsListPanel::Texts texts;
    texts.add = T("AddHint", "Add new entry");
    texts.edit = T("EditHint", "Edit entry");
    texts.remove = T("RemoveHint", "Delete entry");
    texts.checkAll = T("pm_CheckAll", "Check all");
    texts.removeAll = T("pm_RemoveAll", "Remove all");
    texts.totalRecords = T("TotalRecords", "Total records");
    auto set = [&](ListKind kind, QStringList headers, const QString& name) {
        OptionsListPanel::Texts t = texts;
        t.headers = std::move(headers);
        t.listName = name;
        // panels_ is indexed by ListKind and must already hold a panel for every kind set below.
        panels_[static_cast<std::size_t>(kind)]->retext(t);
    };
    // set copies texts at the moment it is called. The Masks panel therefore gets the "Change
    // entry" fallback, and the field is reset before the other panels are set.
    texts.edit = T("EditHint", "Change entry");
    set(ListKind::Masks, {T("Mask", "File masks"), T("Description", "Description"), QStringLiteral("ID")},
        T("Masks", "File masks"));
    texts.edit = T("EditHint", "Edit entry");
    set(ListKind::TempFolders, {T("TFolder", "Folder"), T("TFMethod", "Method"), QStringLiteral("ID")},
        T("TempFolders", "Temporary Folders"));
    set(ListKind::CustomFolders,
        {T("CustomFolder", "Folder"), T("CustomMask", "File mask"), T("CustomDesc", "Description"),
         T("CustomDays", "Days to keep")},
        T("CustomFolders", "Custom folders"));
    set(ListKind::FileExclusions, {}, T("ExTab1", "Files"));
    set(ListKind::FolderExclusions, {}, T("ExTab2", "Folders"));
    set(ListKind::EmptyExclusions, {}, T("EmptyFolders", "Empty Folders"));
    set(ListKind::DupeExclusions, {}, T("Duplicates", "Duplicates"));

    // Accessible names: each control's caption.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (!b->text().isEmpty() && b->text() != QStringLiteral("...")) b->setAccessibleName(WithoutMnemonic(b->text()));
    // This runs after all titles above are set, so each group box's accessible name is its title
    // in the current language.
    for (QGroupBox* g : findChildren<QGroupBox*>()) g->setAccessibleName(g->title());
    // The slider has no caption of its own, so it is given the priority box's title.
    ScanPriorityBar->setAccessibleName(T("AnalyzePriority", "Analyze priority"));
    // Mnemonics: the bar and the bottom buttons first, then each page on its own
    // (only the page in front is visible, so pages may reuse letters).
    QList<QWidget*> frame = OBar->findChildren<QWidget*>();
    // The bottom buttons join the bar's children, so their letters are reserved together with the
    // bar's.
    frame << btnOK << btnCancel << btnDefault;
    // The letters used by the frame are passed to every page. Each page gets the same string, not
    // the previous page's result, which is why two pages may share a letter.
    QString used = AssignMnemonics(frame, QString());
    for (int i = 0; i < PageControl->count(); ++i) AssignMnemonics(PageControl->widget(i)->findChildren<QWidget*>(), used);
}

}  // namespace tidyrex::gui
