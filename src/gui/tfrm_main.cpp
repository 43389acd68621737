// Over 600 lines: the frame is one window class (header, sidebar, menu, page area,
// start-up and closing steps) whose parts share its widgets; the pages, the About
// page, the busy panel, the update check and the screenshots live in their own files.

#include "gui/tfrm_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

#include "core/frame/home_guard.h"
#include "core/frame/program_info.h"
#include "core/frame/shell_integration.h"
#include "core/frame/window_layout.h"
#include "core/localisation/language_folder.h"
#include "core/settings/data_folder.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "gui/about_page.h"
#include "gui/busy_panel.h"
#include "gui/file_info_dialog.h"
#include "gui/removal_history_dialog.h"
#include "gui/update_check_run.h"
#include "gui/icons.h"
#include "gui/analyzer/analyzer_module.h"
#include "gui/analyzer/analyzer_page.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/uninstall/uninstall_page.h"
#include "gui/startup/startup_page.h"
#include "gui/cleanup/scan_results_page.h"
#include "gui/cleanup/scan_start_page.h"
#include "gui/cleanup/stats_panel.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/duplicates/dupes_results_page.h"
#include "gui/duplicates/dupes_search_page.h"
#include "gui/duplicates/dupes_settings_page.h"
#include "gui/module_page.h"
#include "gui/note_balloon.h"
#include "gui/options/tfrm_options.h"
#include "gui/qt_text.h"
#include "gui/sidebar_entry.h"

namespace tidyrex::gui {
namespace {

namespace fs = std::filesystem;

struct TextRef {
    const char* section;
    const char* key;
    const char* fallback;
};

// Sidebar buttons: caption and the page each shows.
struct ModuleButton {
    TextRef caption;
    // page is the PageControl index that the sidebar button shows.
    int page;
    IconId icon;
};
// The order is the sidebar order, and it has to match the module numbers in ModuleOfPage. The
// loops over 5 in buildSidebar, retext, ModuleClick and ShowPage rely on there being five entries.
const ModuleButton kModules[5] = {
    {{"Main", "TX", "Disk cleanup"}, kScanTabStart, IconId::Cleanup},
    {{"Uninstall", "Title", "Uninstall Software"}, kUninstallTab, IconId::Uninstall},
    {{"Dupes", "Title", "Search for Duplicates"}, kDupesTabSettings, IconId::Duplicates},
    {{"Main", "StartupMan", "Startup Manager"}, kStartupTab, IconId::Startup},
    {{"Analyzer", "capTreeAnalyzer", "Tree Analyzer"}, kAnalyzerTab, IconId::Analyzer},
};

// Header of the pages that set one: icon label name, title, description.
struct HeaderText {
    // page keys the entry. image is the object name given to the header's icon label for that
    // page.
    int page;
    const char* image;
    IconId icon;
    TextRef title;
    TextRef descr;  // section null: empty line
};
// Only pages listed here change the header. Pages missing from the list, such as results and
// search pages, keep the header that was last set.
const HeaderText kHeaders[] = {
    {kScanTabStart, "TopImg1", IconId::Cleanup, {"Main", "TX", "Disk cleanup"},
     {"Main", "Note1", "This function allows you to clean your disks from useless information."}},
    {kUninstallTab, "TopImg2", IconId::Uninstall, {"Uninstall", "Title", "Uninstall Software"},
     {"Main", "Note2", "This function allows you to uninstall the software."}},
    {kDupesTabSettings, "TopImg4", IconId::Duplicates, {"Dupes", "Title", "Search for Duplicates"},
     {"Main", "Note4", "This function allows you to search for duplicate files."}},
    {kStartupTab, "TopImg6", IconId::Startup, {"Main", "StartupMan", "Startup Manager"},
     {"Main", "Note6", "This function allows you to manage the startup processes."}},
    {kAnalyzerTab, "TopImg7", IconId::Analyzer, {"Analyzer", "capTreeAnalyzer", "Tree Analyzer"},
     {"Main", "Note7", "This function allows you to analyze disk's content."}},
    {kAboutBox, "TopImg8", IconId::About, {"About", "Title", "About"}, {nullptr, nullptr, ""}},
};

// Returns nullptr for a page that has no header of its own.
const HeaderText* HeaderOf(int page) {
    for (const auto& h : kHeaders)
        if (h.page == page) return &h;
    return nullptr;
}

// The module a page belongs to (for the sidebar's checked button); -1 for About.
int ModuleOfPage(int page) {
    // The returned numbers are indexes into kModules and menuButtons_. Example: kDupesTabSearch
    // gives 2, so Search for Duplicates is marked current.
    switch (page) {
        case kScanTabStart:
        case kScanTabResults: return 0;
        case kUninstallTab: return 1;
        case kDupesTabSettings:
        case kDupesTabSearch:
        case kDupesTabResults: return 2;
        case kStartupTab: return 3;
        case kAnalyzerTab: return 4;
        default: return -1;
    }
}

}  // namespace

// options_ is built first and buildUi next. Then the timer, job and update-check hooks are wired,
// and FormCreate runs last.
TfrmMain::TfrmMain(AppServices services, QWidget* parent) : QMainWindow(parent), services_(std::move(services)) {
    setObjectName("TfrmMain");
    options_ = std::make_unique<Options>(*services_.registry, DataFolderOf(*services_.env));
    buildUi();
    // A single-shot 500 ms timer, started by the first activation, that leads to the update check
    // in TimerTimer.
    startTimer_.setSingleShot(true);
    startTimer_.setInterval(500);
    connect(&startTimer_, &QTimer::timeout, this, &TfrmMain::TimerTimer);
    // Questions from a running job are shown by the prompter with this window as owner.
    jobs_.setQuestionHandler(
        [this](const QString& caption, const QString& text) { return services_.prompter->question(this, caption, text); });
    // A close that waited for the running job goes on once it has returned.
    connect(&jobs_, &JobRunner::finished, this, [this] {
        // The close is queued with zero delay, so it runs from the event loop after this finished
        // signal has been handled.
        if (closeAfterJob_) QTimer::singleShot(0, this, [this] { close(); });
    });
    updates_ = new UpdateCheckRun(this, services_);
    connect(updates_, &UpdateCheckRun::finished, this, &TfrmMain::updateCheckFinished);
    // An application-wide filter lets Insert work from any widget of this window. It is removed in
    // the destructor.
    qApp->installEventFilter(this);
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // The filter is removed first, so eventFilter is not called while the window is being torn
    // down.
    qApp->removeEventFilter(this);
    updates_->stopAndJoin();
    // The job is asked to stop and then waited for, so it does not outlive the window it reports
    // to.
    jobs_.requestStop();
    jobs_.waitForIdle();
}

fs::path TfrmMain::dataFolder() const { return DataFolderOf(*services_.env); }

journal::JournalPlace TfrmMain::journalPlace() const {
    // Journals live in a folder under the data folder and are tagged with the program name
    // "tidyrex".
    journal::JournalPlace place;
    place.folder = journal::JournalFolderOf(dataFolder());
    place.program = "tidyrex";
    return place;
}

// Every removal run that a crash or a kill cut short is told once, with its journal.
void TfrmMain::reportInterruptedRuns() {
    for (const auto& run : journal::UnreportedInterruptions(journalPlace().folder)) {
        QString text = Text("Main", "mess_RunInterrupted",
                            "A removal did not finish: the program ended while it ran. Its journal says what was "
                            "done and what was not:%s");
        // The %s is replaced by a blank line followed by the journal's notice for that run.
        text.replace(QStringLiteral("%s"), "\n\n" + Q(journal::InterruptionNotice(run)));
        services_.prompter->message(this, Text("Main", "Attention", "Attention"), text, BoxIcon::Warning);
        // A run is marked only after its box has been shown. If the program ends while the box is
        // open, the run is told again at the next start.
        journal::MarkReported(run.run.file, std::chrono::system_clock::now());
    }
}

// Root's home is a real place to clean, but rarely the one meant: said once, remembered
// in the settings like the first start's questions.
void TfrmMain::tellRunningAsRootOnce() {
    // Nothing is said when not running as administrator, or when the key is already stored. The
    // key is written only after the message.
    if (!services_.administrator || options_->exists("RootNoticeShown")) return;
    services_.prompter->message(this, Text("Main", "Attention", "Attention"),
                                Text("Main", "mess_RunningAsRoot", kRunningAsRootNotice), BoxIcon::Warning);
    options_->setBool("RootNoticeShown", true);
}

fs::path TfrmMain::programFolder() const { return services_.env->programFolder(); }
fs::path TfrmMain::languageFolder() const { return LanguageFolderOf(programFolder()); }

QString TfrmMain::Text(std::string_view section, std::string_view key, std::string_view defaultText) const {
    // The third argument is the text used when the language gives none.
    return Q(language_.Text(section, key, defaultText));
}

// ---- building the window -------------------------------------------------------

void TfrmMain::buildUi() {
    // The window starts at its minimum size. On the first show, restoreGeometry applies the stored
    // placement.
    setWindowIcon(ProgramIcon(IconId::App));
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    resize(kMinWindowWidth, kMinWindowHeight);

    auto* central = new QWidget(this);
    central->setObjectName("centralWidget");
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildHeader());
    auto* line = new QFrame(central);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    v->addWidget(line);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(5);
    Splitter1->setOpaqueResize(true);
    // Panes cannot be collapsed, so dragging the handle never hides the sidebar or the pages.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(buildSidebar());
    PageControl = new QStackedWidget(Splitter1);
    PageControl->setObjectName("PageControl");
    buildPages();
    // Pages are added in pages_ order, so a stack index equals the page constant that ShowPage and
    // currentPage use.
    for (ModulePage* page : pages_) PageControl->addWidget(page);
    Splitter1->addWidget(PageControl);
    // Extra width goes to the pages, and the sidebar keeps its width. restoreGeometry later sets
    // the stored menu width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kDefaultMenuWidth, kMinWindowWidth - kDefaultMenuWidth});
    v->addWidget(Splitter1, 1);
    setCentralWidget(central);

    // The busy panel floats over the window and is centred by centreFloatingPanels. Its Stop
    // button only requests a stop of the running job.
    pnlSplash = new BusyPanel(this);
    connect(pnlSplash, &BusyPanel::stopClicked, this, [this] { jobs_.requestStop(); });
    balloon_ = new NoteBalloon(this);
    // The start page is current from the beginning, matching the header image left visible and the
    // sidebar entry marked current.
    PageControl->setCurrentIndex(kScanTabStart);
}

QWidget* TfrmMain::buildHeader() {
    TopPanel = new QFrame(this);
    TopPanel->setObjectName("TopPanel");
    // The header's fixed height matches the 45 by 41 px icon labels.
    TopPanel->setFixedHeight(41);
    TopPanel->setAutoFillBackground(true);
    // A white background with dark text, whatever the desktop palette is.
    QPalette pal = TopPanel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    TopPanel->setPalette(pal);
    auto* h = new QHBoxLayout(TopPanel);
    h->setContentsMargins(0, 0, 6, 0);
    h->setSpacing(0);
    // One icon label per header page, stored in TopImg under its page number. Only the start
    // page's label is visible at first.
    for (const auto& hd : kHeaders) {
        auto* img = new QLabel(TopPanel);
        img->setObjectName(hd.image);
        img->setFixedSize(45, 41);
        img->setAlignment(Qt::AlignCenter);
        img->setPixmap(ProgramIcon(hd.icon).pixmap(32, 32));
        img->setVisible(hd.page == kScanTabStart);
        TopImg[hd.page] = img;
        h->addWidget(img);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(4, 3, 0, 3);
    texts->setSpacing(0);
    lblHeader = new QLabel(TopPanel);
    lblHeader->setObjectName("lblHeader");
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    lblDescr = new QLabel(TopPanel);
    lblDescr->setObjectName("lblDescr");
    texts->addWidget(lblHeader);
    texts->addWidget(lblDescr);
    h->addLayout(texts, 1);
    // A tool button styled as a link, with the vendor name as its text, that opens the home page
    // link.
    lblHomePage = new QToolButton(TopPanel);
    lblHomePage->setObjectName("lblHomePage");
    lblHomePage->setAutoRaise(true);
    lblHomePage->setFixedSize(155, 24);
    lblHomePage->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lblHomePage->setIcon(ProgramIcon(IconId::Home));
    lblHomePage->setIconSize(QSize(16, 16));
    lblHomePage->setCursor(Qt::PointingHandCursor);
    lblHomePage->setStyleSheet("QToolButton { color: #1c5fa8; font-weight: bold; border: none; }"
                               "QToolButton:hover { text-decoration: underline; }");
    connect(lblHomePage, &QToolButton::clicked, this, [this] { OpenLink(kLinkHomeURL); });
    h->addWidget(lblHomePage, 0, Qt::AlignVCenter);
    return TopPanel;
}

QWidget* TfrmMain::buildSidebar() {
    Panel4 = new QFrame(this);
    Panel4->setObjectName("Panel4");
    // The sidebar stays within these widths however the splitter is dragged.
    Panel4->setMinimumWidth(kMinMenuWidth);
    Panel4->setMaximumWidth(kMaxMenuWidth);
    Panel4->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(Panel4);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    Menu = new QWidget(Panel4);
    Menu->setObjectName("Menu");
    auto* mv = new QVBoxLayout(Menu);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(2);
    MakeSidebarList(Menu);
    // One button per kModules entry. Its text comes later from retext.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(Menu);
        b->setObjectName(QStringLiteral("MenuItem%1").arg(i));
        MakeSidebarEntry(b);
        b->setAutoRaise(true);
        b->setFixedHeight(48);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(ProgramIcon(kModules[i].icon));
        b->setIconSize(QSize(32, 32));
        // The same border in every state, so the current entry's text does not shift.
        b->setStyleSheet("QToolButton { text-align: left; padding-left: 6px; border: 1px solid transparent;"
                         " border-radius: 3px; }"
                         "QToolButton:hover { background: #eef3fa; border-color: #c8d8ec; }"
                         "QToolButton[current=\"true\"] { background: #dbe8f6; border-color: #9ab8dc; }");
        menuButtons_[i] = b;
        mv->addWidget(b);
        // i is captured by value, so each button shows its own module.
        connect(b, &QToolButton::clicked, this, [this, i] { ModuleClick(i); });
    }
    // The first entry is marked current, matching the start page shown at first.
    SetSidebarEntryCurrent(menuButtons_[0], true);
    v->addWidget(Menu);
    v->addStretch(1);

    btnMenu = new QToolButton(Panel4);
    btnMenu->setObjectName("btnMenu");
    btnMenu->setFixedHeight(25);
    btnMenu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnMenu->setIcon(ProgramIcon(IconId::Menu));
    // InstantPopup opens the menu on any click, since the button has no action of its own.
    btnMenu->setPopupMode(QToolButton::InstantPopup);
    pmnu_Menu = new QMenu(btnMenu);
    pmnu_Menu->setObjectName("pmnu_Menu");
    btnHelp = pmnu_Menu->addAction(ProgramIcon(IconId::Help), QString());
    btnHelp->setObjectName("btnHelp");
    btnOptions = pmnu_Menu->addAction(ProgramIcon(IconId::Options), QString());
    btnOptions->setObjectName("btnOptions");
    btnHistory = pmnu_Menu->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QString());
    btnHistory->setObjectName("btnHistory");
    btnAbout = pmnu_Menu->addAction(ProgramIcon(IconId::About), QString());
    btnAbout->setObjectName("btnAbout");
    pmnu_Menu->addSeparator();
    btnTechSupport = pmnu_Menu->addAction(ProgramIcon(IconId::Support), QString());
    btnTechSupport->setObjectName("btnTechSupport");
    btnFAQ = pmnu_Menu->addAction(QString());
    btnFAQ->setObjectName("btnFAQ");
    btnForum = pmnu_Menu->addAction(QString());
    btnForum->setObjectName("btnForum");
    connect(btnHelp, &QAction::triggered, this, &TfrmMain::OpenHelp);
    connect(btnAbout, &QAction::triggered, this, [this] { ShowPage(kAboutBox); });
    connect(btnOptions, &QAction::triggered, this, [this] {
        // Options and Removal history open only when no scan is running and no job is busy. At
        // other times the click does nothing.
        if (state_.ScanIdle() && !jobs_.busy()) OptionsDialogOf(*this)->Execute();
    });
    connect(btnHistory, &QAction::triggered, this, [this] {
        if (state_.ScanIdle() && !jobs_.busy()) ShowRemovalHistory(*this);
    });
    connect(btnTechSupport, &QAction::triggered, this, [this] { OpenLink(kLinkSupport); });
    connect(btnFAQ, &QAction::triggered, this, [this] { OpenLink(kLinkFAQ); });
    connect(btnForum, &QAction::triggered, this, [this] { OpenLink(kLinkForum); });
    // FAQ and Forum visibility is set each time the menu opens, so it follows the language in use.
    connect(pmnu_Menu, &QMenu::aboutToShow, this, &TfrmMain::updateMenuPopup);
    btnMenu->setMenu(pmnu_Menu);
    v->addWidget(btnMenu);
    return Panel4;
}

void TfrmMain::buildPages() {
    // Every pages_ slot is filled here. buildUi adds them to the stack in index order, and
    // ShowPage calls them by index. The cleanup module supplies two pages and the stats panel, and
    // the duplicates module three pages.
    cleanup_ = new CleanupModule(*this);
    pages_[kScanTabStart] = cleanup_->startPage();
    pages_[kScanTabResults] = cleanup_->resultsPage();
    pnlStats = cleanup_->statsPanel();
    uninstall_ = new UninstallPage(*this);
    pages_[kUninstallTab] = uninstall_;
    startup_ = new StartupPage(*this);
    pages_[kStartupTab] = startup_;
    analyzer_ = new AnalyzerModule(*this);
    pages_[kAnalyzerTab] = analyzer_->page();
    dupes_ = new DupesModule(*this);
    pages_[kDupesTabSettings] = dupes_->settingsPage();
    pages_[kDupesTabSearch] = dupes_->searchPage();
    pages_[kDupesTabResults] = dupes_->resultsPage();
    pages_[kAboutBox] = new AboutPage(*this, [this](std::string_view key) { OpenLink(key); });
}

// ---- texts ---------------------------------------------------------------------

bool TfrmMain::ApplyLanguage() {
    // A missing language folder only warns. mustExit stops the start.
    LanguageFolderCheck check = CheckLanguageFolder(languageFolder());
    if (check.folderMissing)
        services_.prompter->message(this, Text(kNoLanguageFilesCaptionSection, kNoLanguageFilesCaptionKey,
                                               kNoLanguageFilesCaptionDefault),
                                    Q(kNoLanguageFilesText), BoxIcon::Warning);
    if (check.mustExit) {
        services_.prompter->message(this, Q(kApplicationTitle), Q(kLanguageFilesNotFoundText), BoxIcon::Warning);
        // Ends at once: nothing is saved on the way out.
        quitWithoutSaving_ = true;
        // The close is queued so that ApplyLanguage returns first. closeEvent then sees
        // quitWithoutSaving_ and accepts without saving the layout.
        QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    // The language is opened again from the options before the texts are applied.
    language_ = OpenCurrentLanguage(languageFolder(), *options_);
    retext();
    return true;
}

// The same folder checks, for the language list. Returns false after its message when the list
// cannot be used.
bool TfrmMain::CheckOptionsLanguageList() {
    LanguageListState state = LanguageListFor(languageFolder(), *options_);
    if (state.folderMissing)
        services_.prompter->message(this, Text(kNoLanguageFilesCaptionSection, kNoLanguageFilesCaptionKey,
                                               kNoLanguageFilesCaptionDefault),
                                    Q(kNoLanguageFilesText), BoxIcon::Warning);
    if (state.mustClose) {
        services_.prompter->message(this, Q(kApplicationTitle), Q(kLanguageFileNotFoundText), BoxIcon::Warning);
        return false;
    }
    return true;
}

// Sets the texts of the sidebar, menu, header link, busy panel, every page and the stats panel,
// then redraws the current header in the new language.
void TfrmMain::retext() {
    for (int i = 0; i < 5; ++i) {
        const TextRef& c = kModules[i].caption;
        menuButtons_[i]->setText(Text(c.section, c.key, c.fallback));
        menuButtons_[i]->setToolTip(menuButtons_[i]->text());
    }
    btnMenu->setText(Text("Main", "Menu", "Menu"));
    btnHelp->setText(Text("Main", "Help", "Help"));
    btnOptions->setText(Text("Main", "OptionsTitle", "Options"));
    btnOptions->setToolTip(Text("Main", "Options", "Options"));
    btnHistory->setText(Text("Main", "History", "Removal history"));
    btnHistory->setToolTip(Text("Main", "HistoryHint", "Removal runs, and restoring what they removed"));
    btnAbout->setText(Text("Main", "About", "About"));
    btnTechSupport->setText(Text("Main", "Support", "Contact Technical Support"));
    btnFAQ->setText(Text("Main", "FAQ", "Frequently Asked Questions (FAQ)"));
    btnForum->setText(Text("Main", "Forum", "Forum"));
    // The vendor name is shown as it is, without translation.
    lblHomePage->setText(Q(kVendorName));
    lblHomePage->setToolTip(Text("About", "HomePageHint", "Visit Tidyrex Web Page"));
    pnlSplash->setWaitText(Text("Find", "Wait", "Please wait"));
    pnlSplash->setStopText(Text("Main", "Stop", "Stop"));
    for (ModulePage* page : pages_) page->retext();
    // The stats panel belongs to the cleanup module and is not among the pages, so it gets its
    // texts here.
    if (cleanup_) cleanup_->statsPanel()->retext();
    // The header of whichever page set it last.
    for (const auto& h : kHeaders)
        if (TopImg[h.page]->isVisibleTo(TopPanel)) setHeaderFor(h.page);
    setWindowTitle(Q(kApplicationTitle));
}

void TfrmMain::setHeaderFor(int page) {
    // Result and progress pages have no entry, so the header keeps what their module's page set.
    const HeaderText* h = HeaderOf(page);
    if (!h) return;  // result and progress pages keep their module's header
    // Exactly one header image stays visible: the one for this page.
    for (const auto& other : kHeaders) TopImg[other.page]->setVisible(other.page == page);
    lblHeader->setText(Text(h->title.section, h->title.key, h->title.fallback));
    // A null section, as for About, leaves the description empty.
    lblDescr->setText(h->descr.section ? Text(h->descr.section, h->descr.key, h->descr.fallback) : QString());
}

void TfrmMain::updateMenuPopup() {
    bool show = language_.ShowsFaqAndForum();
    btnFAQ->setVisible(show);
    btnForum->setVisible(show);
}

// ---- frame operations ----------------------------------------------------------

void TfrmMain::ModuleClick(int i) {
    // An out-of-range index is ignored.
    if (i < 0 || i >= 5) return;
    ShowPage(kModules[i].page);
}

void TfrmMain::ShowPage(int index) {
    if (index < 0 || index >= kPageCount) return;
    int previous = PageControl->currentIndex();
    // Before the first show, page hooks are skipped; FormShow calls pageShown itself. Showing the
    // page that is already current skips pageHidden but calls pageShown again.
    if (previous != index && shown_) pages_[previous]->pageHidden();
    PageControl->setCurrentIndex(index);
    setHeaderFor(index);
    int module = ModuleOfPage(index);
    // Every sidebar button is updated, so About, with module -1, leaves none marked current.
    for (int i = 0; i < 5; ++i) SetSidebarEntryCurrent(menuButtons_[i], i == module);
    if (shown_) pages_[index]->pageShown();
}

int TfrmMain::currentPage() const { return PageControl->currentIndex(); }

QWidget* TfrmMain::busyPanel() const { return pnlSplash; }

QProgressBar* TfrmMain::busyProgress() const { return pnlSplash->progress(); }

QLabel* TfrmMain::busyTitle() const { return pnlSplash->title(); }

void TfrmMain::AddScanTarget(const std::string& folderBytes) {
    // Ignored when the cleanup module does not exist.
    if (cleanup_) cleanup_->startPage()->AddUserFolderBytes(folderBytes);
}

void TfrmMain::ShowBusy(const QString& title, int max, int min) {
    // The wait text is set again after prepare, and the panel is centred and raised above the page
    // area.
    pnlSplash->prepare(title, max, min);
    pnlSplash->setWaitText(Text("Find", "Wait", "Please wait"));
    centreFloatingPanels();
    pnlSplash->raise();
}

void TfrmMain::ShowNote(int number, QWidget* button) {
    // The note's text is looked up in the Messages section with the number as its key; for
    // example, 12 reads key "12".
    balloon_->ShowAt(button, Text("Messages", "Information", "Information"),
                     Text("Messages", std::to_string(number), ""), 10000);
}

void TfrmMain::closeNote() { balloon_->hide(); }

void TfrmMain::EnableFrame(bool on) {
    // Turns the sidebar, its menu and the Menu button off or on together while a job runs.
    Panel4->setEnabled(on);
    Menu->setEnabled(on);
    btnMenu->setEnabled(on);
}

void TfrmMain::OpenLink(std::string_view key) {
    // The link text comes from the language, and the referrer is added before it is opened.
    QUrl url(Q(LinkWithReferrer(language_.LinkText(key))));
    OpenOnDesktop(url);
}

void TfrmMain::OpenHelp() {
    // The help file is chosen by the language, under the program folder, and opened as a local
    // file URL.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(language_.HelpFile(programFolder()).string()));
    OpenOnDesktop(url);
}

DesktopTeller TfrmMain::desktopTeller(QWidget* owner) {
    // Without an owner, messages about a link that could not open are shown over the main window.
    return {services_.prompter, owner ? owner : this, Text("Options", "ZLWarningTitle", "Warning"),
            Text(kNothingOpensSection, kNothingOpensKey, kNothingOpensText)};
}

bool TfrmMain::OpenOnDesktop(const QUrl& url, QWidget* owner) {
    return HandToDesktop(services_.openUrl, url, desktopTeller(owner));
}

bool TfrmMain::RunJob(const QString& title, JobRunner::Job job) {
    // Only one job at a time: a second call returns false and changes nothing.
    if (jobs_.busy()) return false;
    // The priority setting is shifted up by one to make the level passed to the job runner.
    int level = static_cast<int>(PriorityFromSetting(options_->Priority())) + 1;
    // The per-run object owns this run's connections. Deleting it after the run ends them, so
    // handlers do not pile up over many runs.
    auto* progress = new QObject(this);  // owns this run's connections
    connect(&jobs_, &JobRunner::progressed, progress, [this](qint64 pos, qint64 max, const QString& text) {
        // Progress is scaled to 0 to 1000. Example: pos 3 of max 7 gives 428. A max of 0 or less
        // leaves the bar as it is.
        if (max > 0) {
            pnlSplash->progress()->setRange(0, 1000);
            pnlSplash->progress()->setValue(static_cast<int>(std::clamp<qint64>(pos * 1000 / max, 0, 1000)));
        }
        if (!text.isEmpty()) pnlSplash->title()->setText(text);
    });
    // The end of a run hides the busy panel and its Stop button, turns the frame back on and
    // schedules the run's object for deletion.
    connect(&jobs_, &JobRunner::finished, progress, [this, progress](bool) {
        pnlSplash->hide();
        pnlSplash->stopButton()->hide();
        EnableFrame(true);
        progress->deleteLater();
    });
    // The frame is disabled and the panel shown before the job starts, so the job's first progress
    // already has a panel to update.
    EnableFrame(false);
    ShowBusy(title, 100, 0);
    pnlSplash->show();
    pnlSplash->stopButton()->show();
    // If the job cannot start, the panel is hidden and the frame turned back on.
    if (!jobs_.start(std::move(job), level)) {
        progress->deleteLater();
        pnlSplash->hide();
        EnableFrame(true);
        return false;
    }
    return true;
}

void TfrmMain::centreFloatingPanels() {
    // Both panels are centred in the window. Example: a window 800 px wide and a panel 300 px wide
    // give x = 250.
    for (QWidget* p : {static_cast<QWidget*>(pnlSplash), static_cast<QWidget*>(pnlStats)})
        if (p) p->move(width() / 2 - p->width() / 2, height() / 2 - p->height() / 2);
}

// ---- start-up steps ------------------------------------------------------------

void TfrmMain::FormCreate() {
    // Runs from the constructor, before the window is shown: the program path is recorded, the
    // language opened and the data folders checked.
    trace_ << "FormCreate";
    setWindowTitle(Q(kApplicationTitle));
    recordProgramPath();
    openLanguageOfSetting();
    checkDataFolders();
}

void TfrmMain::recordProgramPath() {
    RecordProgramPath(*services_.registry, services_.env->executablePath());
    Settings s(*services_.registry);
    // Opening the key with create set to true and closing it at once makes sure the options key
    // exists.
    s.OpenKey(kOptionsKey, true);
    s.CloseKey();
}

void TfrmMain::openLanguageOfSetting() {
    fs::path langs = languageFolder();
    // The language comes with the links file, from which LinkText reads its addresses.
    language_ = Localisation(OpenLanguageFromSetting(langs, *options_), IniFile::Load(langs / std::string(kLinksFileName)));
}

void TfrmMain::checkDataFolders() {
    DataFolderResult data =
        DataFolderCheck(DataFolderOf(*services_.env), ProgramConfigFolderOf(*services_.env), *options_);
    if (data.copyFailed)
        services_.prompter->message(nullptr, Q(kApplicationTitle), Q(kCopyCancelledMessage), BoxIcon::Warning);
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // FormShow runs only on the first showEvent. shown_ also turns on page hooks in ShowPage.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    trace_ << "FormShow";
    hideFloatingPanels();
    // Sound is on during the language step and is set from the stored option once that step has
    // passed.
    state_.setSoundOn(true);
    // When the language files are missing, the rest of the start is skipped and a close is already
    // queued.
    if (!ApplyLanguage()) return;
    setHeaderFor(kScanTabStart);
    state_.setSoundOn(options_->Sound());
    restoreGeometry();
    // The page current at this point gets its pageShown here, since ShowPage skipped it before the
    // first show.
    pages_[currentPage()]->pageShown();
    tellRunningAsRootOnce();
    askRecycleBinVerb();
    // An unattended start leaves the notice for the next start with a window to read it.
    if (services_.startSwitch != StartSwitch::AutoDelete) reportInterruptedRuns();
    runStartSwitch();
    // Screenshots are taken 400 ms after the first show, and only when a screenshot folder was
    // given.
    if (!screenshotFolder_.isEmpty()) QTimer::singleShot(400, this, &TfrmMain::takeScreenshots);
}

void TfrmMain::hideFloatingPanels() {
    if (pnlStats) pnlStats->hide();
    pnlSplash->hide();
    pnlSplash->stopButton()->hide();
}

void TfrmMain::askRecycleBinVerb() {
    ShellIntegration shell(*services_.registry, *options_, ProgramShellPlaces(*services_.env));
    // The shell integration asks its question through the prompter, with this window as owner.
    shell.AskRecycleBinVerb(language_, [this](const std::string& title, const std::string& text) {
        return services_.prompter->question(this, Q(title), Q(text));
    });
}

void TfrmMain::runStartSwitch() {
    // Auto scan and auto delete both start a scan, each in its own state mode. The Uninstall
    // switch opens module 1, the Uninstall Software page.
    switch (services_.startSwitch) {
        case StartSwitch::AutoScan:
            state_.startAutoScan();
            cleanup_->StartScan();
            break;
        case StartSwitch::AutoDelete:
            state_.startAutoDelete();
            cleanup_->StartScan();
            break;
        case StartSwitch::Uninstall: ModuleClick(1); break;
        default: break;
    }
}

void TfrmMain::restoreGeometry() {
    // Falls back to the primary screen, and to a 1024 by 768 area when there is no screen at all.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    WindowGeometry g = PlanWindowGeometry(ReadStoredGeometry(*options_), {area.left(), area.top(), area.width(), area.height()});
    QList<int> sizes = Splitter1->sizes();
    int total = sizes.value(0) + sizes.value(1);
    // The splitter's total width is kept: the sidebar gets the stored width and the pages the
    // rest, at least 1 px. Example: a total of 800 and a menu of 200 give 200 and 600.
    Splitter1->setSizes({g.menuWidth, std::max(1, total - g.menuWidth)});
    switch (g.placement) {
        case WindowPlacement::Maximised: setWindowState(windowState() | Qt::WindowMaximized); break;
        case WindowPlacement::Centred:
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            resize(g.frame.width, g.frame.height);
            move(g.frame.left, g.frame.top);
            break;
        // Designed keeps the size set in buildUi.
        case WindowPlacement::Designed: break;
    }
}

bool TfrmMain::event(QEvent* e) {
    // WindowActivate arrives on every activation, but FormActivate acts only until the timer has
    // fired once.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(e);
}

void TfrmMain::FormActivate() {
    // The timer is started only while the first activation is pending and the timer is not already
    // running.
    if (firstActivation_ && !startTimer_.isActive()) {
        trace_ << "FormActivate";
        startTimer_.start();
    }
}

void TfrmMain::TimerTimer() {
    startTimer_.stop();
    // The flag is checked again, so a late second timeout does nothing.
    if (!firstActivation_) return;
    firstActivation_ = false;
    trace_ << "TimerTimer";
    // The update check runs only when the setting exists and is turned on.
    if (options_->exists("CheckForUpdates") && options_->CheckForUpdates()) startUpdateCheck();
}

void TfrmMain::startUpdateCheck() {
    // There is no second check while one is running, and none when there is no HTTP factory.
    if (updates_->running() || !services_.makeHttp) return;
    trace_ << "CheckForUpdate";
    UpdateCheckRequest request;
    // The update and download addresses come from the language's link texts. The version file
    // lives in the data folder.
    request.updateFolder = language_.LinkText(kLinkUpdate);
    request.downloadPage = language_.LinkText(kLinkDownload);
    request.versionFile = DataFolderOf(*services_.env) / std::string(kVersionFileName);
    updates_->start(std::move(request), Text("Main", "CheckforUpdateTitle", "Update"),
                    Text("Main", "CheckforUpdate", "Found a new version of the program. Open downloads page?"));
}

bool TfrmMain::updateCheckRunning() const { return updates_->running(); }

void TfrmMain::waitForUpdateCheck() { updates_->waitServing(); }

// ---- closing -------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* e) {
    // A language failure closes at once: stops are only requested, and no layout or geometry is
    // saved.
    if (quitWithoutSaving_) {
        updates_->requestStop();
        jobs_.requestStop();
        e->accept();
        return;
    }
    // During a scan the user is asked first, unless a close is already waiting for the job.
    // Declining keeps the window open.
    if (!state_.ScanIdle() && !closeAfterJob_) {
        bool stop = services_.prompter->question(
            this, Text("Main", "Attention", "Attention"),
            Text("Main", "StopQ",
                 "Analyzing is not finished. Are you sure you want to stop process of analyzing and exit the program?"));
        if (!stop) {
            e->ignore();
            return;
        }
        state_.requestStop();
        closeAfterJob_ = true;
        // After a yes, the close goes on to the busy check below. The finished handler set up in
        // the constructor closes again once the job returns.
        jobs_.requestStop();
    }
    if (jobs_.busy()) {
        // Finished when the job has returned; nothing it uses is released before.
        closeAfterJob_ = true;
        jobs_.requestStop();
        e->ignore();
        return;
    }
    // The layout is saved only once, even if closeEvent runs again.
    if (!closing_) {
        closing_ = true;
        trace_ << "FormClose";
        // The start page's target columns always; the widths of the page in front.
        pages_[kScanTabStart]->saveLayout();
        if (currentPage() != kScanTabStart) pages_[currentPage()]->saveLayout();
        // Saves the maximised state, the window size and the sidebar width in options_, where
        // restoreGeometry reads them back through ReadStoredGeometry.
        SaveWindowGeometry(*options_, isMaximized(), height(), width(), Panel4->width());
    }
    // The update check is stopped and joined before the window is allowed to close.
    updates_->stopAndJoin();
    e->accept();
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
    // The floating panels are centred again after every resize.
    QMainWindow::resizeEvent(e);
    centreFloatingPanels();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
    // Insert with no modifier, pressed in any widget of this window while no modal dialog is open,
    // clicks the current page's add button, found by object name.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Insert &&
        static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && !QApplication::activeModalWidget()) {
            const char* name = nullptr;
            switch (currentPage()) {
                case kScanTabStart: name = "btnAdd"; break;
                case kStartupTab: name = "btn_Startup_Create"; break;
                case kDupesTabSettings: name = "btn_Dupes_Add"; break;
                default: break;
            }
            if (name) {
                auto* button = PageControl->currentWidget()->findChild<QAbstractButton*>(QLatin1String(name));
                // A missing or disabled button is not clicked.
                if (button && button->isEnabled()) button->click();
            }
            // The key is consumed even when the page has no add button, so Insert does not reach
            // this window's widgets.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

}  // namespace tidyrex::gui
