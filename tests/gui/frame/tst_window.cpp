// Module switching, header texts, busy panel, notes, Menu popup, links, the Insert
// key, language switching and the endings without language files.

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <QtWidgets>

#include "core/settings/options.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/cleanup/scan_start_page.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/note_balloon.h"
#include "gui/qt_text.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/cleanup/scan_start_page.h"
#include "gui_harness.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

// Precondition: a QLabel with that object name must exist under w.
QString LabelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }

// Stores a Recycle Bin answer so that no first-start question appears, then shows the window.
// Returns null if the window is never exposed, and callers verify the result.
std::unique_ptr<gui::TfrmMain> Shown(test::GuiHarness& h) {
    Options(*h.registry, h.dataFolder()).setBool("UpdateRecycleBin", false);
    auto w = h.window();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    return w;
}

// A language file with two comment lines and the sections Main, Uninstall, About and Find in UTF-8
// bytes. Keys it lacks fall back to the default texts. The split literal stops the hex escape from
// running on into "ber", because b and e are hex digits.
const char* kGerman =
    "; Test translation\r\n; version 1\r\n[Main]\r\nTX=Datentr\xC3\xA4ger bereinigen\r\nNote1=Bereinigt die Datentr\xC3\xA4ger.\r\n"
    "Menu=Men\xC3\xBC\r\nStop=Anhalten\r\n[Uninstall]\r\nTitle=Software entfernen\r\n[About]\r\nTitle=\xC3\x9C" "ber\r\n"
    "Version=Fassung\r\n[Find]\r\nWait=Bitte warten\r\n";

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void moduleSwitchingSetsHeader_data();
    void moduleSwitchingSetsHeader();
    void resultPagesKeepTheHeader();
    void aboutPage();
    void busyPanel();
    void notes();
    void menuPopupFaqAndForum();
    void linksAndHelp();
    void insertKeyRouting();
    void languageSwitchRetextsTheWindow();
    void languageSwitchOnAboutKeepsDescriptionEmpty();
    void longAndForeignValues();
    void missingLanguageFolderEndsWithoutSaving();
    void noLanguageSettingAndNoFileCloses();
    void languageInfoTextShowsLineBreaks();
    void rootIsToldOnceWhoseHomeItCleans();
};

// Each row gives the sidebar button index, the page it opens, the only header image that may be
// visible, the title used on both the button and the header, and the description.
void WindowTest::moduleSwitchingSetsHeader_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("descr");
    QTest::newRow("cleanup") << 0 << int(gui::kScanTabStart) << "TopImg1" << "Disk cleanup"
                             << "This function allows you to clean your disks from useless information.";
    QTest::newRow("uninstall") << 1 << int(gui::kUninstallTab) << "TopImg2" << "Uninstall Software"
                               << "This function allows you to uninstall the software.";
    QTest::newRow("duplicates") << 2 << int(gui::kDupesTabSettings) << "TopImg4" << "Search for Duplicates"
                                << "This function allows you to search for duplicate files.";
    QTest::newRow("startup") << 3 << int(gui::kStartupTab) << "TopImg6" << "Startup Manager"
                             << "This function allows you to manage the startup processes.";
    QTest::newRow("analyzer") << 4 << int(gui::kAnalyzerTab) << "TopImg7" << "Tree Analyzer"
                              << "This function allows you to analyze disk's content.";
}

// Clicking each sidebar entry must switch the page, the header, the description and the image. The
// same entries must also appear to a screen reader as page tabs, with selection marking the shown
// module and a press action that switches just as the click does.
void WindowTest::moduleSwitchingSetsHeader() {
    QFETCH(int, button);
    QFETCH(int, page);
    QFETCH(QString, image);
    QFETCH(QString, title);
    QFETCH(QString, descr);
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    // Start elsewhere so that every row really switches.
    w->ShowPage(gui::kAboutBox);
    // The sidebar buttons are named "MenuItem" plus the index from the row.
    auto* b = w->findChild<QToolButton*>(QString("MenuItem%1").arg(button));
    QVERIFY(b);
    QCOMPARE(b->text(), title);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(w->currentPage(), page);
    QCOMPARE(LabelText(w.get(), "lblHeader"), title);
    QCOMPARE(LabelText(w.get(), "lblDescr"), descr);
    // Exactly one header image is visible. TopImg8 is checked too, so it must be hidden on every
    // module page.
    for (const char* img : {"TopImg1", "TopImg2", "TopImg4", "TopImg6", "TopImg7", "TopImg8"})
        QCOMPARE(w->findChild<QLabel*>(img)->isVisible(), image == img);

    // A screen reader sees a list of pages; its press switches as the click did,
    // and only the shown module's entry is marked.
    auto entryState = [&](int i) {
        auto* e = w->findChild<QToolButton*>(QString("MenuItem%1").arg(i));
        return QAccessible::queryAccessibleInterface(e)->state();
    };
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    QCOMPARE(a->role(), QAccessible::PageTab);
    QCOMPARE(a->parent()->role(), QAccessible::PageTabList);
    QCOMPARE(a->text(QAccessible::Name), title);
    // The entry is not checkable; the shown module is reported only through the selected state.
    QVERIFY(!a->state().checkable);
    for (int i = 0; i < 5; ++i) QCOMPARE(bool(entryState(i).selected), i == button);
    // The sidebar is off while a module loads (the installed software list).
    QTRY_VERIFY_WITH_TIMEOUT(b->isEnabled(), 20000);
    // Switching to About must clear the selection on all five entries.
    w->ShowPage(gui::kAboutBox);
    for (int i = 0; i < 5; ++i) QVERIFY(!entryState(i).selected);
    QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The accessible press must reach the same switch that the mouse click reached.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(w->currentPage(), page);
    QCOMPARE(LabelText(w.get(), "lblHeader"), title);
    QVERIFY(entryState(button).selected);
}

// After the uninstall module is chosen, showing result and search pages directly must keep its
// header and image.
void WindowTest::resultPagesKeepTheHeader() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    w->ModuleClick(1);
    for (int page : {gui::kScanTabResults, gui::kDupesTabSearch, gui::kDupesTabResults}) {
        w->ShowPage(page);
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(LabelText(w.get(), "lblHeader"), QString("Uninstall Software"));
        QVERIFY(w->findChild<QLabel*>("TopImg2")->isVisible());
    }
}

// The About action opens the About page with an empty description and TopImg8. lblName holds the
// product title on one line and the version and build date on the next.
void WindowTest::aboutPage() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    auto* about = w->findChild<QAction*>("btnAbout");
    about->trigger();
    QCOMPARE(w->currentPage(), int(gui::kAboutBox));
    QCOMPARE(LabelText(w.get(), "lblHeader"), QString("About"));
    QCOMPARE(LabelText(w.get(), "lblDescr"), QString());
    QVERIFY(w->findChild<QLabel*>("TopImg8")->isVisible());
    // Build date 9 April 2009 in the user's short date format (dd.mm.yyyy here).
    QCOMPARE(LabelText(w.get(), "lblName"), QString("Pelmora Tidyrex 2009\nVersion: 3.33 (09.04.2009)"));
    QCOMPARE(w->findChild<QPushButton*>("btnSupport")->text(), QString("Support"));
    QCOMPARE(w->windowTitle(), QString("Pelmora Tidyrex 2009"));
}

// ShowBusy adds "..." to the title and sets the bar to the range 0..50 with value 1. The 300x105
// panel stays centred with integer halves: at 901x703 it sits at 450-150=300 and 351-52=299. The
// 443x414 stats panel sits at 450-221=229 and 351-207=144.
void WindowTest::busyPanel() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    auto* panel = w->findChild<QFrame*>("pnlSplash");
    QVERIFY(!panel->isVisible());
    QVERIFY(!w->findChild<QToolButton*>("btnStpDel")->isVisible());
    w->ShowBusy("Deleting", 50, 0);
    QCOMPARE(LabelText(w.get(), "lblTitle"), QString("Deleting..."));
    QCOMPARE(LabelText(w.get(), "Label1"), QString("Please wait"));
    auto* bar = w->findChild<QProgressBar*>("pbLoading");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 50);
    QCOMPARE(bar->value(), 1);
    QCOMPARE(panel->size(), QSize(300, 105));
    // Kept centred on every resize, with integer halves.
    w->resize(901, 703);
    QCOMPARE(panel->pos(), QPoint(901 / 2 - 150, 703 / 2 - 105 / 2));
    auto* stats = w->findChild<QFrame*>("pnlStats");
    QCOMPARE(stats->pos(), QPoint(901 / 2 - 443 / 2, 703 / 2 - 414 / 2));
    // EnableFrame(false) disables both the Panel4 sidebar and the Menu button, and true enables
    // them again.
    w->EnableFrame(false);
    QVERIFY(!w->findChild<QWidget*>("Panel4")->isEnabled());
    QVERIFY(!w->findChild<QToolButton*>("btnMenu")->isEnabled());
    w->EnableFrame(true);
    QVERIFY(w->findChild<QToolButton*>("btnMenu")->isEnabled());
}

// ShowNote shows the balloon next to the given button with the title "Information". Note 2 has
// text, while note 3, which is absent from the language file, shows an empty text. The balloon's
// close button hides it.
void WindowTest::notes() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    auto* button = w->findChild<QToolButton*>("MenuItem1");
    w->ShowNote(2, button);
    auto* balloon = w->findChild<gui::NoteBalloon*>("JvBalloon");
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->title(), QString("Information"));
    QVERIFY(balloon->text().startsWith("The list shows the programs installed"));
    // The balloon is never wider than 200 pixels.
    QVERIFY(balloon->width() <= 200);
    // A note missing from the language file: title and no text.
    w->ShowNote(3, button);
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->text(), QString());
    QTest::mouseClick(balloon->findChild<QToolButton*>("btnBalloonClose"), Qt::LeftButton);
    QVERIFY(!balloon->isVisible());
}

// FAQ and Forum must be visible only when the language file is named russian.lng, in any letter
// case. Technical support is always visible and Options is always enabled. aboutToShow is emitted
// directly because the entries are set when the popup opens.
void WindowTest::menuPopupFaqAndForum() {
    for (const char* name : {"english.lng", "russian.lng", "RUSSIAN.LNG", "Russian.Lng"}) {
        QTemporaryDir root;
        auto program = test::MakeProgramFolder(root.path().toStdString(),
                                               {{name, "[Main]\r\nTX=Disk cleanup\r\n"}, {"links.ini", ""}});
        test::GuiHarness h(program);
        Options(*h.registry, h.dataFolder()).setString("Language", name);
        auto w = Shown(h);
        QVERIFY(w);
        auto* menu = w->findChild<QMenu*>("pmnu_Menu");
        emit menu->aboutToShow();
        bool russian = QString(name).toLower() == "russian.lng";
        QCOMPARE(w->findChild<QAction*>("btnFAQ")->isVisible(), russian);
        QCOMPARE(w->findChild<QAction*>("btnForum")->isVisible(), russian);
        QVERIFY(w->findChild<QAction*>("btnTechSupport")->isVisible());
        QVERIFY(w->findChild<QAction*>("btnOptions")->isEnabled());
    }
}

// The links section "[English.LNG]" still serves english.lng, so the section name is matched
// regardless of letter case. The expected strings show "&referer1=tx333" added after a trailing
// "?" and "?referer1=tx333" added where the address has none. The Support button opens the same
// address as the menu entry. Help becomes a local file under the program's Help folder.
void WindowTest::linksAndHelp() {
    QTemporaryDir root;
    auto program = test::MakeProgramFolder(
        root.path().toStdString(),
        {{"english.lng", test::ShippedFile("Language/english.lng")},
         {"links.ini", "[English.LNG]\r\nHelp=manual.html\r\nSupport=https://s.test/help?\r\nHomeURL=https://h.test/\r\n"}});
    test::GuiHarness h(program);
    auto w = Shown(h);
    QVERIFY(w);
    w->findChild<QAction*>("btnTechSupport")->trigger();
    w->findChild<QToolButton*>("lblHomePage")->click();
    w->findChild<QPushButton*>("btnSupport")->click();
    w->findChild<QAction*>("btnHelp")->trigger();
    QCOMPARE(h.opened.size(), 4);
    QCOMPARE(h.opened[0].toString(), QString("https://s.test/help?&referer1=tx333"));
    QCOMPARE(h.opened[1].toString(), QString("https://h.test/?referer1=tx333"));
    QCOMPARE(h.opened[2], h.opened[0]);
    QVERIFY(h.opened[3].isLocalFile());
    QCOMPARE(h.opened[3].toLocalFile(), QString::fromStdString((program / "Help" / "manual.html").string()));

    // The shipped manual is where the shipped links point.
    test::GuiHarness shipped;
    // The default harness uses the shipped program files, and their help entry must lead to an
    // existing Help/index.html.
    auto w2 = Shown(shipped);
    QVERIFY(w2);
    w2->OpenHelp();
    QVERIFY(QFile::exists(shipped.opened.value(0).toLocalFile()));
    QVERIFY(shipped.opened.value(0).toLocalFile().endsWith("Help/index.html"));
}

// Insert must click a page-specific button on the three routed pages, do nothing on the other
// pages, and skip a disabled button. A route's button is created on its page when the page does
// not already have one.
void WindowTest::insertKeyRouting() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    struct Route {
        int page;
        const char* button;
    } routes[] = {{gui::kScanTabStart, "btnAdd"}, {gui::kStartupTab, "btn_Startup_Create"},
                  {gui::kDupesTabSettings, "btn_Dupes_Add"}};
    auto* pages = w->findChild<QStackedWidget*>("PageControl");
    QList<QPushButton*> buttons;
    int clicks[3] = {0, 0, 0};
    // The cleanup's Add button is real: its folder dialog answers "cancelled".
    w->cleanup()->startPage()->chooseFolder = [] { return QString(); };
    w->dupes()->chooseFolder = [] { return QString(); };
    for (int i = 0; i < 3; ++i) {
        auto* b = pages->widget(routes[i].page)->findChild<QPushButton*>(routes[i].button);
        if (!b) {
            b = new QPushButton(pages->widget(routes[i].page));
            b->setObjectName(routes[i].button);
        }
        connect(b, &QPushButton::clicked, this, [&clicks, i] { ++clicks[i]; });
        buttons << b;
    }
    for (int i = 0; i < 3; ++i) {
        w->ShowPage(routes[i].page);
        // The key is sent to a child widget, yet the routed page's button must still be clicked
        // exactly once.
        QTest::keyClick(w->findChild<QToolButton*>("btnMenu"), Qt::Key_Insert);
        QCOMPARE(clicks[i], 1);
    }
    // Pages without a route ignore the key.
    for (int page : {gui::kAnalyzerTab, gui::kDupesTabSearch, gui::kUninstallTab, gui::kAboutBox}) {
        w->ShowPage(page);
        QTest::keyClick(w.get(), Qt::Key_Insert);
    }
    // The total stays at three, so none of the unrouted pages added a click.
    QCOMPARE(clicks[0] + clicks[1] + clicks[2], 3);
    // A disabled button is not clicked.
    buttons[0]->setEnabled(false);
    w->ShowPage(gui::kScanTabStart);
    QTest::keyClick(w.get(), Qt::Key_Insert);
    QCOMPARE(clicks[0], 1);
}

// Writes the Language setting, and ApplyLanguage then retexts the shown window. The header,
// description, sidebar, Menu, Stop, wait label and version label take the German values.
// MenuItem3, which has no German key, keeps its default text. The window title stays the same.
// Switching back must restore the English texts.
void WindowTest::languageSwitchRetextsTheWindow() {
    QTemporaryDir root;
    auto program = test::MakeProgramFolder(root.path().toStdString(),
                                           {{"english.lng", test::ShippedFile("Language/english.lng")},
                                            {"german.lng", kGerman},
                                            {"links.ini", test::ShippedFile("Language/links.ini")}});
    test::GuiHarness h(program);
    auto w = Shown(h);
    QVERIFY(w);
    QCOMPARE(LabelText(w.get(), "lblHeader"), QString("Disk cleanup"));
    Options(*h.registry, h.dataFolder()).setString("Language", "german.lng");
    QVERIFY(w->ApplyLanguage());
    // The loaded file name is reported exactly as it was stored in the setting.
    QCOMPARE(w->language().LanguageName(), std::string("german.lng"));
    QCOMPARE(LabelText(w.get(), "lblHeader"), QString::fromUtf8("Datentr\xC3\xA4ger bereinigen"));
    QCOMPARE(LabelText(w.get(), "lblDescr"), QString::fromUtf8("Bereinigt die Datentr\xC3\xA4ger."));
    QCOMPARE(w->findChild<QToolButton*>("MenuItem0")->text(), QString::fromUtf8("Datentr\xC3\xA4ger bereinigen"));
    QCOMPARE(w->findChild<QToolButton*>("MenuItem1")->text(), QString("Software entfernen"));
    QCOMPARE(w->findChild<QToolButton*>("MenuItem3")->text(), QString("Startup Manager"));  // default text
    QCOMPARE(w->findChild<QToolButton*>("btnMenu")->text(), QString::fromUtf8("Men\xC3\xBC"));
    QCOMPARE(w->findChild<QToolButton*>("btnStpDel")->text(), QString("Anhalten"));
    QCOMPARE(LabelText(w.get(), "Label1"), QString("Bitte warten"));
    QVERIFY(LabelText(w.get(), "lblName").contains("Fassung: 3.33"));
    QCOMPARE(w->windowTitle(), QString("Pelmora Tidyrex 2009"));
    // The header follows the page in front.
    w->ModuleClick(1);
    QCOMPARE(LabelText(w.get(), "lblHeader"), QString("Software entfernen"));
    // And back to English.
    Options(*h.registry, h.dataFolder()).setString("Language", "english.lng");
    QVERIFY(w->ApplyLanguage());
    QCOMPARE(LabelText(w.get(), "lblHeader"), QString("Uninstall Software"));
    QCOMPARE(w->findChild<QToolButton*>("btnMenu")->text(), QString("Menu"));
}

// On the About page, a language switch must take the header from the About section and keep the
// description empty.
void WindowTest::languageSwitchOnAboutKeepsDescriptionEmpty() {
    QTemporaryDir root;
    auto program = test::MakeProgramFolder(root.path().toStdString(),
                                           {{"english.lng", test::ShippedFile("Language/english.lng")},
                                            {"german.lng", kGerman}});
    test::GuiHarness h(program);
    auto w = Shown(h);
    QVERIFY(w);
    w->ShowPage(gui::kAboutBox);
    Options(*h.registry, h.dataFolder()).setString("Language", "german.lng");
    QVERIFY(w->ApplyLanguage());
    QCOMPARE(LabelText(w.get(), "lblHeader"), QString::fromUtf8("\xC3\x9C" "ber"));
    QCOMPARE(LabelText(w.get(), "lblDescr"), QString());
}

// A 3000-character TX value is shown cut to 2047 characters. The single-byte Note1 value must read
// the same as the UTF-8 string compared below. An empty Menu value gives an empty button rather
// than the default text. None of this may raise a message box.
void WindowTest::longAndForeignValues() {
    std::string longValue(3000, 'x');
    std::string text = "[Main]\r\nTX=" + longValue + "\r\nNote1=Caf\xE9 cr\xE8me\r\nMenu=\r\n";  // Windows-1252
    QTemporaryDir root;
    auto program = test::MakeProgramFolder(root.path().toStdString(), {{"odd.lng", text}});
    test::GuiHarness h(program);
    Options(*h.registry, h.dataFolder()).setString("Language", "odd.lng");
    auto w = Shown(h);
    QVERIFY(w);
    QCOMPARE(LabelText(w.get(), "lblHeader").size(), 2047);
    QCOMPARE(LabelText(w.get(), "lblDescr"), QString::fromUtf8("Caf\xC3\xA9 cr\xC3\xA8me"));
    QCOMPARE(w->findChild<QToolButton*>("btnMenu")->text(), QString());  // present but empty
    QVERIFY(h.prompter.boxes.isEmpty());
}

// Without a language file the window closes itself. Without the folder as well, an extra "No
// language files" box with the caption Attention comes first. In both cases the window ends
// without saving: there is no FormClose step, no stored State and no Recycle Bin answer.
void WindowTest::missingLanguageFolderEndsWithoutSaving() {
    struct Case {
        bool folder;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        QTemporaryDir root;
        // c.folder is passed to MakeProgramFolder, and the expected messages differ by its value.
        auto program = test::MakeProgramFolder(root.path().toStdString(), {{"notes.txt", "x"}}, c.folder);
        test::GuiHarness h(program);
        Options(*h.registry, h.dataFolder()).setString("Language", "english.lng");
        auto w = h.window();
        w->show();
        QTRY_VERIFY(!w->isVisible());
        QStringList expected;
        if (!c.folder) expected << "No language files";
        expected << "The language files not found. Please re-install your version of Pelmora Tidyrex!";
        QCOMPARE(h.prompter.texts(), expected);
        if (!c.folder) QCOMPARE(h.prompter.boxes[0].caption, QString("Attention"));
        QVERIFY(w->endedWithoutSaving());
        QVERIFY(!w->trace().contains("FormClose"));
        auto reg = h.reopenRegistry();
        QVERIFY(!Options(*reg, h.dataFolder()).exists("State"));
        QVERIFY(!Options(*reg, h.dataFolder()).exists("UpdateRecycleBin"));  // not asked
    }
}

// With an empty program folder, CheckOptionsLanguageList fails and shows a single reinstall
// message. With the default program files it succeeds and says nothing.
void WindowTest::noLanguageSettingAndNoFileCloses() {
    QTemporaryDir root;
    auto program = test::MakeProgramFolder(root.path().toStdString(), {});
    test::GuiHarness h(program);
    auto w = h.window();
    QVERIFY(!w->CheckOptionsLanguageList());
    QCOMPARE(h.prompter.texts(),
             QStringList{"Language file not found. Please re-install your version of Pelmora Tidyrex!"});
    // With a file to offer, nothing is said.
    test::GuiHarness ok;
    auto w2 = ok.window();
    QVERIFY(w2->CheckOptionsLanguageList());
    QVERIFY(ok.prompter.boxes.isEmpty());
}

// Every carriage return becomes a line break, except that one leading carriage return is dropped.
// So "\r\r\rlast" keeps two breaks, and an empty input stays empty.
void WindowTest::languageInfoTextShowsLineBreaks() {
    QCOMPARE(gui::InfoTextForDisplay("\rTranslator's note\rVersion 1"), QString("Translator's note\nVersion 1"));
    QCOMPARE(gui::InfoTextForDisplay("\r\r\rlast"), QString("\n\nlast"));
    QCOMPARE(gui::InfoTextForDisplay(""), QString());
}

// Three starts share one harness: as a normal user there is no notice, on the first start as root
// there is one Attention box that mentions sudo, and on the second start as root there is none.
// The notice leaves RootNoticeShown stored.
void WindowTest::rootIsToldOnceWhoseHomeItCleans() {
    test::GuiHarness h;
    Options(*h.registry, h.dataFolder()).setBool("UpdateRecycleBin", false);
    const QString notice = QStringLiteral("The program runs as the administrator (root)");
    struct Case {
        bool administrator;
        int notices;  // boxes with the notice at this start
    } cases[] = {{false, 0}, {true, 1}, {true, 0}};  // the second start as root is not told again
    for (const auto& c : cases) {
        h.prompter.boxes.clear();
        auto services = h.services();
        services.administrator = c.administrator;
        // The window is built straight from the harness services, so the administrator flag can
        // differ from one start to the next.
        auto w = std::make_unique<gui::TfrmMain>(services);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        int told = 0;
        for (const auto& box : h.prompter.boxes)
            if (box.text.startsWith(notice)) {
                ++told;
                QCOMPARE(box.caption, QStringLiteral("Attention"));
                QVERIFY(box.text.contains("without sudo"));
            }
        QCOMPARE(told, c.notices);
        w->close();
    }
    QCOMPARE(Options(*h.registry, h.dataFolder()).exists("RootNoticeShown"), true);
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
