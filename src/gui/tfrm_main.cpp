#include "gui/tfrm_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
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
#include "gui/file_info_dialog.h"
#include "gui/icons.h"
#include "gui/text_fit.h"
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
#include "gui/splash_form.h"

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
    int page;
    IconId icon;
};
const ModuleButton kModules[5] = {
    {{"Main", "TX", "Disk cleanup"}, kScanTabStart, IconId::Cleanup},
    {{"Uninstall", "Title", "Uninstall Software"}, kUninstallTab, IconId::Uninstall},
    {{"Dupes", "Title", "Search for Duplicates"}, kDupesTabSettings, IconId::Duplicates},
    {{"Main", "StartupMan", "Startup Manager"}, kStartupTab, IconId::Startup},
    {{"Analyzer", "capTreeAnalyzer", "Tree Analyzer"}, kAnalyzerTab, IconId::Analyzer},
};

// Header of the pages that set one: icon label name, title, description.
struct HeaderText {
    int page;
    const char* image;
    IconId icon;
    TextRef title;
    TextRef descr;  // section null: empty line
};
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

const HeaderText* HeaderOf(int page) {
    for (const auto& h : kHeaders)
        if (h.page == page) return &h;
    return nullptr;
}

// The module a page belongs to (for the sidebar's checked button); -1 for About.
int ModuleOfPage(int page) {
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

// A label that acts as a web link: blue bold, underlined under the mouse, hand cursor.
class LinkLabel : public QLabel {
public:
    std::function<void()> onClick;
    explicit LinkLabel(QWidget* parent) : QLabel(parent) {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet("color: #1c5fa8; font-weight: bold;");
    }

protected:
    void enterEvent(QEnterEvent*) override { setStyleSheet("color: #1c5fa8; font-weight: bold; text-decoration: underline;"); }
    void leaveEvent(QEvent*) override { setStyleSheet("color: #1c5fa8; font-weight: bold;"); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    }
};

}  // namespace

TfrmMain::TfrmMain(AppServices services, QWidget* parent) : QMainWindow(parent), services_(std::move(services)) {
    setObjectName("TfrmMain");
    options_ = std::make_unique<Options>(*services_.registry, DataFolderOf(*services_.env));
    buildUi();
    startTimer_.setSingleShot(true);
    startTimer_.setInterval(500);
    connect(&startTimer_, &QTimer::timeout, this, &TfrmMain::TimerTimer);
    jobs_.setQuestionHandler(
        [this](const QString& caption, const QString& text) { return services_.prompter->question(this, caption, text); });
    // A close that waited for the running job goes on once it has returned.
    connect(&jobs_, &JobRunner::finished, this, [this] {
        if (closeAfterJob_) QTimer::singleShot(0, this, [this] { close(); });
    });
    qApp->installEventFilter(this);
    FormCreate();
}

TfrmMain::~TfrmMain() {
    qApp->removeEventFilter(this);
    updateStop_.request_stop();
    if (updateThread_.joinable()) updateThread_.join();
    jobs_.requestStop();
    jobs_.waitForIdle();
}

fs::path TfrmMain::dataFolder() const { return DataFolderOf(*services_.env); }

journal::JournalPlace TfrmMain::journalPlace() const {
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
        text.replace(QStringLiteral("%s"), "\n\n" + Q(journal::InterruptionNotice(run)));
        services_.prompter->message(this, Text("Main", "Attention", "Attention"), text, BoxIcon::Warning);
        journal::MarkReported(run.run.file, std::chrono::system_clock::now());
    }
}

// Root's home is a real place to clean, but rarely the one meant: said once, remembered
// in the settings like the first start's questions.
void TfrmMain::tellRunningAsRootOnce() {
    if (!services_.administrator || options_->exists("RootNoticeShown")) return;
    services_.prompter->message(this, Text("Main", "Attention", "Attention"),
                                Text("Main", "mess_RunningAsRoot", kRunningAsRootNotice), BoxIcon::Warning);
    options_->setBool("RootNoticeShown", true);
}

fs::path TfrmMain::programFolder() const { return services_.env->programFolder(); }
fs::path TfrmMain::languageFolder() const { return LanguageFolderOf(programFolder()); }

QString TfrmMain::Text(std::string_view section, std::string_view key, std::string_view defaultText) const {
    return Q(language_.Text(section, key, defaultText));
}

// ---- building the window -------------------------------------------------------

void TfrmMain::buildUi() {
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
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(buildSidebar());
    PageControl = new QStackedWidget(Splitter1);
    PageControl->setObjectName("PageControl");
    buildPages();
    for (ModulePage* page : pages_) PageControl->addWidget(page);
    Splitter1->addWidget(PageControl);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kDefaultMenuWidth, kMinWindowWidth - kDefaultMenuWidth});
    v->addWidget(Splitter1, 1);
    setCentralWidget(central);

    pnlSplash = buildBusyPanel();
    balloon_ = new NoteBalloon(this);
    PageControl->setCurrentIndex(kScanTabStart);
}

QWidget* TfrmMain::buildHeader() {
    TopPanel = new QFrame(this);
    TopPanel->setObjectName("TopPanel");
    TopPanel->setFixedHeight(41);
    TopPanel->setAutoFillBackground(true);
    QPalette pal = TopPanel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    TopPanel->setPalette(pal);
    auto* h = new QHBoxLayout(TopPanel);
    h->setContentsMargins(0, 0, 6, 0);
    h->setSpacing(0);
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
        connect(b, &QToolButton::clicked, this, [this, i] { ModuleClick(i); });
    }
    SetSidebarEntryCurrent(menuButtons_[0], true);
    v->addWidget(Menu);
    v->addStretch(1);

    btnMenu = new QToolButton(Panel4);
    btnMenu->setObjectName("btnMenu");
    btnMenu->setFixedHeight(25);
    btnMenu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnMenu->setIcon(ProgramIcon(IconId::Menu));
    btnMenu->setPopupMode(QToolButton::InstantPopup);
    pmnu_Menu = new QMenu(btnMenu);
    pmnu_Menu->setObjectName("pmnu_Menu");
    btnHelp = pmnu_Menu->addAction(ProgramIcon(IconId::Help), QString());
    btnHelp->setObjectName("btnHelp");
    btnOptions = pmnu_Menu->addAction(ProgramIcon(IconId::Options), QString());
    btnOptions->setObjectName("btnOptions");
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
        if (state_.ScanIdle() && !jobs_.busy()) OptionsDialogOf(*this)->Execute();
    });
    connect(btnTechSupport, &QAction::triggered, this, [this] { OpenLink(kLinkSupport); });
    connect(btnFAQ, &QAction::triggered, this, [this] { OpenLink(kLinkFAQ); });
    connect(btnForum, &QAction::triggered, this, [this] { OpenLink(kLinkForum); });
    connect(pmnu_Menu, &QMenu::aboutToShow, this, &TfrmMain::updateMenuPopup);
    btnMenu->setMenu(pmnu_Menu);
    v->addWidget(btnMenu);
    return Panel4;
}

void TfrmMain::buildPages() {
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
    pages_[kAboutBox] = buildAboutPage();
}

ModulePage* TfrmMain::buildAboutPage() {
    auto* w = new ModulePage;
    w->setObjectName("AboutBox");
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(20, 20, 20, 16);
    grid->setHorizontalSpacing(16);
    auto* Image2 = new QLabel(w);
    Image2->setObjectName("Image2");
    Image2->setFixedSize(75, 75);
    Image2->setPixmap(ProgramIcon(IconId::App).pixmap(75, 75));
    grid->addWidget(Image2, 0, 0, 3, 1, Qt::AlignTop);
    lblName = new QLabel(w);
    lblName->setObjectName("lblName");
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lblName, 0, 1);
    auto* link = new LinkLabel(w);
    link->setObjectName("HomePage");
    link->setText(Q(kVendorName));
    link->onClick = [this] { OpenLink(kLinkHomeURL); };
    HomePage = link;
    grid->addWidget(HomePage, 1, 1, Qt::AlignLeft);
    btnSupport = new QPushButton(w);
    btnSupport->setObjectName("btnSupport");
    btnSupport->setIcon(ProgramIcon(IconId::Support));
    connect(btnSupport, &QPushButton::clicked, this, [this] { OpenLink(kLinkSupport); });
    grid->addWidget(btnSupport, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    lblLaws1 = new QLabel(w);
    lblLaws1->setObjectName("lblLaws1");
    lblLaws2 = new QLabel(w);
    lblLaws2->setObjectName("lblLaws2");
    lblCopyright = new QLabel(w);
    lblCopyright->setObjectName("lblCopyright");
    for (QLabel* l : {lblLaws1, lblLaws2, lblCopyright}) {
        l->setWordWrap(true);
        l->setStyleSheet("color: #505050;");
    }
    grid->addWidget(lblLaws1, 3, 1);
    grid->addWidget(lblLaws2, 4, 1);
    grid->setRowStretch(5, 1);
    grid->addWidget(lblCopyright, 6, 0, 1, 2, Qt::AlignBottom);
    auto* Image3 = new QLabel(w);
    Image3->setObjectName("Image3");
    Image3->setFixedSize(209, 31);
    Image3->setPixmap(BundledPicture("vendor-logo", QSize(209, 31)));
    grid->addWidget(Image3, 7, 0, 1, 2, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    return w;
}

QFrame* TfrmMain::buildBusyPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName("pnlSplash");
    panel->setFixedSize(300, 105);
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(1, 1, 1, 8);
    v->setSpacing(8);
    auto* bar = new QFrame(panel);
    bar->setObjectName("pnlSplashHeader");
    bar->setFixedHeight(28);
    bar->setStyleSheet("#pnlSplashHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c5fa8, stop:1 #7fb2e5); }");
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(8, 2, 2, 2);
    Label1 = new QLabel(bar);
    Label1->setObjectName("Label1");
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 3);
    Label1->setFont(f);
    Label1->setStyleSheet("color: white; background: transparent;");
    bh->addWidget(Label1, 1);
    btnStpDel = new QToolButton(bar);
    btnStpDel->setObjectName("btnStpDel");
    btnStpDel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnStpDel->setIcon(ProgramIcon(IconId::Stop));
    btnStpDel->hide();
    connect(btnStpDel, &QToolButton::clicked, this, [this] { jobs_.requestStop(); });
    bh->addWidget(btnStpDel, 0, Qt::AlignVCenter);
    v->addWidget(bar);
    lblTitle = new QLabel(panel);
    lblTitle->setObjectName("lblTitle");
    v->addWidget(lblTitle);
    pbLoading = new QProgressBar(panel);
    pbLoading->setObjectName("pbLoading");
    pbLoading->setTextVisible(false);
    auto* pv = new QHBoxLayout;
    pv->setContentsMargins(8, 0, 8, 0);
    pv->addWidget(pbLoading);
    v->insertWidget(1, lblTitle);
    lblTitle->setContentsMargins(8, 0, 8, 0);
    v->addLayout(pv);
    panel->hide();
    return panel;
}

// ---- texts ---------------------------------------------------------------------

bool TfrmMain::ApplyLanguage() {
    LanguageFolderCheck check = CheckLanguageFolder(languageFolder());
    if (check.folderMissing)
        services_.prompter->message(this, Text(kNoLanguageFilesCaptionSection, kNoLanguageFilesCaptionKey,
                                               kNoLanguageFilesCaptionDefault),
                                    Q(kNoLanguageFilesText), BoxIcon::Warning);
    if (check.mustExit) {
        services_.prompter->message(this, Q(kApplicationTitle), Q(kLanguageFilesNotFoundText), BoxIcon::Warning);
        // Ends at once: nothing is saved on the way out.
        quitWithoutSaving_ = true;
        QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    language_ = OpenCurrentLanguage(languageFolder(), *options_);
    retext();
    return true;
}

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
    btnAbout->setText(Text("Main", "About", "About"));
    btnTechSupport->setText(Text("Main", "Support", "Contact Technical Support"));
    btnFAQ->setText(Text("Main", "FAQ", "Frequently Asked Questions (FAQ)"));
    btnForum->setText(Text("Main", "Forum", "Forum"));
    lblHomePage->setText(Q(kVendorName));
    lblHomePage->setToolTip(Text("About", "HomePageHint", "Visit Tidyrex Web Page"));
    Label1->setText(Text("Find", "Wait", "Please wait"));
    btnStpDel->setText(Text("Main", "Stop", "Stop"));
    for (ModulePage* page : pages_) page->retext();
    if (cleanup_) cleanup_->statsPanel()->retext();
    // About page.
    platform::LocalDateTime built = FromDateValue(kBuildDate);
    QString date = services_.locale ? Q(services_.locale->shortDate(built)) : QStringLiteral("2009-04-09");
    lblName->setText(Q(kApplicationTitle) + "\n" + Text("About", "Version", "Version") + ": " + Q(kVersionText) + " (" +
                     date + ")");
    HomePage->setToolTip(Text("About", "HomePageHint", "Visit Tidyrex Web Page"));
    btnSupport->setText(Text("About", "Support", "Support"));
    lblLaws1->setText(Text("About", "Laws1", ""));
    lblLaws2->setText(Text("About", "Laws2", ""));
    lblCopyright->setText(Text("About", "Copyright", "Copyright (c) 2009 Pelmora Software. All rights reserved."));
    // The header of whichever page set it last.
    for (const auto& h : kHeaders)
        if (TopImg[h.page]->isVisibleTo(TopPanel)) setHeaderFor(h.page);
    setWindowTitle(Q(kApplicationTitle));
}

void TfrmMain::setHeaderFor(int page) {
    const HeaderText* h = HeaderOf(page);
    if (!h) return;  // result and progress pages keep their module's header
    for (const auto& other : kHeaders) TopImg[other.page]->setVisible(other.page == page);
    lblHeader->setText(Text(h->title.section, h->title.key, h->title.fallback));
    lblDescr->setText(h->descr.section ? Text(h->descr.section, h->descr.key, h->descr.fallback) : QString());
}

void TfrmMain::updateMenuPopup() {
    bool show = language_.ShowsFaqAndForum();
    btnFAQ->setVisible(show);
    btnForum->setVisible(show);
}

// ---- frame operations ----------------------------------------------------------

void TfrmMain::ModuleClick(int i) {
    if (i < 0 || i >= 5) return;
    ShowPage(kModules[i].page);
}

void TfrmMain::ShowPage(int index) {
    if (index < 0 || index >= kPageCount) return;
    int previous = PageControl->currentIndex();
    if (previous != index && shown_) pages_[previous]->pageHidden();
    PageControl->setCurrentIndex(index);
    setHeaderFor(index);
    int module = ModuleOfPage(index);
    for (int i = 0; i < 5; ++i) SetSidebarEntryCurrent(menuButtons_[i], i == module);
    if (shown_) pages_[index]->pageShown();
}

int TfrmMain::currentPage() const { return PageControl->currentIndex(); }

QWidget* TfrmMain::busyPanel() const { return pnlSplash; }

void TfrmMain::AddScanTarget(const QString& folder) {
    if (cleanup_) cleanup_->startPage()->AddUserFolder(folder);
}

void TfrmMain::ShowBusy(const QString& title, int max, int min) {
    lblTitle->setText(title + "...");
    Label1->setText(Text("Find", "Wait", "Please wait"));
    pbLoading->setRange(min, std::max(min, max));
    pbLoading->setValue(std::clamp(1, pbLoading->minimum(), pbLoading->maximum()));
    centreFloatingPanels();
    pnlSplash->raise();
}

void TfrmMain::ShowNote(int number, QWidget* button) {
    balloon_->ShowAt(button, Text("Messages", "Information", "Information"),
                     Text("Messages", std::to_string(number), ""), 10000);
}

void TfrmMain::closeNote() { balloon_->hide(); }

void TfrmMain::EnableFrame(bool on) {
    Panel4->setEnabled(on);
    Menu->setEnabled(on);
    btnMenu->setEnabled(on);
}

void TfrmMain::OpenLink(std::string_view key) {
    QUrl url(Q(LinkWithReferrer(language_.LinkText(key))));
    if (services_.openUrl) services_.openUrl(url);
}

void TfrmMain::OpenHelp() {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(language_.HelpFile(programFolder()).string()));
    if (services_.openUrl) services_.openUrl(url);
}

bool TfrmMain::RunJob(const QString& title, JobRunner::Job job) {
    if (jobs_.busy()) return false;
    int level = static_cast<int>(PriorityFromSetting(options_->Priority())) + 1;
    auto* progress = new QObject(this);  // owns this run's connections
    connect(&jobs_, &JobRunner::progressed, progress, [this](qint64 pos, qint64 max, const QString& text) {
        if (max > 0) {
            pbLoading->setRange(0, 1000);
            pbLoading->setValue(static_cast<int>(std::clamp<qint64>(pos * 1000 / max, 0, 1000)));
        }
        if (!text.isEmpty()) lblTitle->setText(text);
    });
    connect(&jobs_, &JobRunner::finished, progress, [this, progress](bool) {
        pnlSplash->hide();
        btnStpDel->hide();
        EnableFrame(true);
        progress->deleteLater();
    });
    EnableFrame(false);
    ShowBusy(title, 100, 0);
    pnlSplash->show();
    btnStpDel->show();
    if (!jobs_.start(std::move(job), level)) {
        progress->deleteLater();
        pnlSplash->hide();
        EnableFrame(true);
        return false;
    }
    return true;
}

void TfrmMain::centreFloatingPanels() {
    for (QWidget* p : {static_cast<QWidget*>(pnlSplash), static_cast<QWidget*>(pnlStats)})
        if (p) p->move(width() / 2 - p->width() / 2, height() / 2 - p->height() / 2);
}

// ---- start-up steps ------------------------------------------------------------

void TfrmMain::FormCreate() {
    trace_ << "FormCreate";
    setWindowTitle(Q(kApplicationTitle));
    RecordProgramPath(*services_.registry, services_.env->executablePath());
    {
        Settings s(*services_.registry);
        s.OpenKey(kOptionsKey, true);
        s.CloseKey();
    }
    fs::path langs = languageFolder();
    language_ = Localisation(OpenLanguageFromSetting(langs, *options_), IniFile::Load(langs / std::string(kLinksFileName)));
    DataFolderResult data =
        DataFolderCheck(DataFolderOf(*services_.env), ProgramConfigFolderOf(*services_.env), *options_);
    if (data.copyFailed)
        services_.prompter->message(nullptr, Q(kApplicationTitle), Q(kCopyCancelledMessage), BoxIcon::Warning);
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    trace_ << "FormShow";
    if (pnlStats) pnlStats->hide();
    pnlSplash->hide();
    btnStpDel->hide();
    state_.setSoundOn(true);
    if (!ApplyLanguage()) return;
    setHeaderFor(kScanTabStart);
    state_.setSoundOn(options_->Sound());
    restoreGeometry();
    pages_[currentPage()]->pageShown();
    tellRunningAsRootOnce();
    ShellIntegration shell(*services_.registry, *options_, ProgramShellPlaces(*services_.env));
    shell.AskRecycleBinVerb(language_, [this](const std::string& title, const std::string& text) {
        return services_.prompter->question(this, Q(title), Q(text));
    });
    // An unattended start leaves the notice for the next start with a window to read it.
    if (services_.startSwitch != StartSwitch::AutoDelete) reportInterruptedRuns();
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
    if (!screenshotFolder_.isEmpty()) QTimer::singleShot(400, this, &TfrmMain::takeScreenshots);
}

void TfrmMain::restoreGeometry() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    WindowGeometry g = PlanWindowGeometry(ReadStoredGeometry(*options_), {area.left(), area.top(), area.width(), area.height()});
    QList<int> sizes = Splitter1->sizes();
    int total = sizes.value(0) + sizes.value(1);
    Splitter1->setSizes({g.menuWidth, std::max(1, total - g.menuWidth)});
    switch (g.placement) {
        case WindowPlacement::Maximised: setWindowState(windowState() | Qt::WindowMaximized); break;
        case WindowPlacement::Centred:
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            resize(g.frame.width, g.frame.height);
            move(g.frame.left, g.frame.top);
            break;
        case WindowPlacement::Designed: break;
    }
}

bool TfrmMain::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(e);
}

void TfrmMain::FormActivate() {
    if (firstActivation_ && !startTimer_.isActive()) {
        trace_ << "FormActivate";
        startTimer_.start();
    }
}

void TfrmMain::TimerTimer() {
    startTimer_.stop();
    if (!firstActivation_) return;
    firstActivation_ = false;
    trace_ << "TimerTimer";
    if (options_->exists("CheckForUpdates") && options_->CheckForUpdates()) startUpdateCheck();
}

void TfrmMain::startUpdateCheck() {
    if (updateThread_.joinable() || !services_.makeHttp) return;
    trace_ << "CheckForUpdate";
    UpdateCheckRequest request;
    request.updateFolder = language_.LinkText(kLinkUpdate);
    request.downloadPage = language_.LinkText(kLinkDownload);
    request.versionFile = DataFolderOf(*services_.env) / std::string(kVersionFileName);
    QString caption = Text("Main", "CheckforUpdateTitle", "Update");
    QString text = Text("Main", "CheckforUpdate", "Found a new version of the program. Open downloads page?");
    updateStop_ = std::stop_source();
    std::stop_token stop = updateStop_.get_token();
    request.askOpenDownloads = [this, caption, text, stop] {
        return AskOnThreadOf(this, [this, caption, text] { return services_.prompter->question(this, caption, text); },
                             stop);
    };
    request.openAddress = [this](const std::string& address) {
        QUrl url(Q(address));
        QMetaObject::invokeMethod(this, [this, url] { if (services_.openUrl) services_.openUrl(url); },
                                  Qt::QueuedConnection);
    };
    std::shared_ptr<platform::Http> http = services_.makeHttp();
    updateThread_ = std::jthread([this, request, http] {
        UpdateCheckResult r = CheckForUpdate(*http, request);
        QString error = Q(r.error);
        QMetaObject::invokeMethod(
            this,
            [this, r, error] {
                if (updateThread_.joinable()) updateThread_.join();
                if (r.outcome == UpdateOutcome::WriteFailed)
                    services_.prompter->message(this, Q(kApplicationTitle), error, BoxIcon::Warning);
                emit updateCheckFinished(static_cast<int>(r.outcome));
            },
            Qt::QueuedConnection);
    });
}

void TfrmMain::waitForUpdateCheck() {
    while (updateThread_.joinable()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- closing -------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* e) {
    if (quitWithoutSaving_) {
        updateStop_.request_stop();
        jobs_.requestStop();
        e->accept();
        return;
    }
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
        jobs_.requestStop();
    }
    if (jobs_.busy()) {
        // Finished when the job has returned; nothing it uses is released before.
        closeAfterJob_ = true;
        jobs_.requestStop();
        e->ignore();
        return;
    }
    if (!closing_) {
        closing_ = true;
        trace_ << "FormClose";
        // The start page's target columns always; the widths of the page in front.
        pages_[kScanTabStart]->saveLayout();
        if (currentPage() != kScanTabStart) pages_[currentPage()]->saveLayout();
        SaveWindowGeometry(*options_, isMaximized(), height(), width(), Panel4->width());
    }
    updateStop_.request_stop();
    if (updateThread_.joinable()) updateThread_.join();
    e->accept();
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    centreFloatingPanels();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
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
                if (button && button->isEnabled()) button->click();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- screenshots ---------------------------------------------------------------

void TfrmMain::takeScreenshots() {
    QDir dir(screenshotFolder_);
    dir.mkpath(".");
    // Texts cut short in any picture are listed beside the pictures.
    QStringList cut;
    auto save = [&](QWidget* w, const QString& name) {
        QApplication::processEvents();
        w->grab().save(dir.filePath(name + ".png"));
        for (const QString& line : CutTexts(w)) cut << name + ": " + line;
    };
    const std::pair<int, const char*> pages[] = {
        {kScanTabStart, "01-cleanup"}, {kUninstallTab, "02-uninstall"}, {kDupesTabSettings, "03-duplicates"},
        {kStartupTab, "04-startup"},   {kAnalyzerTab, "05-analyzer"},   {kAboutBox, "06-about"}};
    for (const auto& [page, name] : pages) {
        ShowPage(page);
        save(this, name);
    }
    ShowPage(kScanTabStart);
    ShowBusy(Text("Main", "Deleting", "Deleting"), 100, 0);
    pbLoading->setValue(40);
    pnlSplash->show();
    btnStpDel->show();
    save(this, "07-busy-panel");
    pnlSplash->hide();
    btnStpDel->hide();
    ShowPage(kUninstallTab);
    ShowNote(2, menuButtons_[1]);
    save(this, "08-note");
    balloon_->hide();
    pmnu_Menu->popup(btnMenu->mapToGlobal(QPoint(0, 0)) - QPoint(0, pmnu_Menu->sizeHint().height()));
    save(pmnu_Menu, "09-menu");
    pmnu_Menu->hide();
    TSplashForm1 splash;
    splash.resize(400, 300);
    save(&splash, "10-splash");
    TfrmFileInfo info(Q((languageFolder() / "english.lng").string()),
                      [this](std::string_view s, std::string_view k, std::string_view d) { return Text(s, k, d); },
                      services_.locale, this);
    info.show();
    save(&info, "24-file-information");
    info.hide();
    ShowPage(kScanTabStart);
    cleanup_->takeScreenshots(qEnvironmentVariable("TIDYREX_SCREENSHOT_TARGET"), save);
    ShowPage(kAnalyzerTab);
    analyzer_->takeScreenshots(qEnvironmentVariable("TIDYREX_SCREENSHOT_TARGET"), save);
    ShowPage(kDupesTabSettings);
    dupes_->takeScreenshots(qEnvironmentVariable("TIDYREX_SCREENSHOT_DUPES"), save);
    ShowPage(kUninstallTab);
    uninstall_->takeScreenshots(save);
    ShowPage(kStartupTab);
    startup_->takeScreenshots(save);
    // The Options dialog and its list-entry dialogs.
    ShowPage(kScanTabStart);
    OptionsDialogOf(*this)->takeScreenshots(save);
    ShowPage(kScanTabStart);
    QFile report(dir.filePath("cut-texts.txt"));
    if (report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        cut.removeDuplicates();
        report.write(cut.join('\n').toUtf8());
        if (!cut.isEmpty()) report.write("\n");
    }
    emit screenshotsDone();
    close();
}

}  // namespace tidyrex::gui
