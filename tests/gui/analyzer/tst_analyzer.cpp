// The analyzer page on the real file system: a fixture tree in the test's home is
// chosen in the tree, its rows sized, sorted, opened, added to the cleanup's targets,
// stopped half-way and drawn in the diagram.

#include <QAccessible>
#include <QAbstractItemModelTester>
#include <QChart>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/settings/settings.h"
#include "gui/analyzer/analyzer_module.h"
#include "gui/analyzer/analyzer_page.h"
#include "gui/analyzer/rows_model.h"
#include "gui/analyzer/tfrm_diagram.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/cleanup/scan_start_page.h"
#include "gui/shell_actions.h"
#include "gui_harness.h"
#include "support/test_support.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, std::size_t bytes) { test::WriteFile(p, std::string(bytes, 'x')); }

void Press(QAbstractButton* b) {
    QVERIFY(b);
    QAccessible::queryAccessibleInterface(b)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

struct Setup {
    test::GuiHarness h;
    fs::path tree;
    std::unique_ptr<gui::TfrmMain> w;

    Setup() {
        tree = h.home() / "fixture";
        // Rows: big 3000, mid 2000 (a hidden file among them), small 1000, empty 0,
        // the files directly in it 500; the hidden folder is no row.
        Write(tree / "big" / "one", 1000);
        Write(tree / "big" / "deep" / "er" / "two", 2000);
        Write(tree / "mid" / "a", 1500);
        Write(tree / "mid" / ".hidden", 500);
        Write(tree / "small" / "s", 1000);
        fs::create_directories(tree / "empty");
        // Hidden entries of a folder get a [HIDDEN] row of their own (tested in the
        // engine's analysis); here they lie inside a row's folder and count with it.
        Write(tree / "mid" / ".secret" / "x", 0);
        Write(tree / "loose.txt", 400);
        Write(tree / "other.txt", 100);
        h.prompter.defaultAnswer = true;
        w = h.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The sidebar's analyzer button, as a screen reader presses it.
        Press(w->findChild<QToolButton*>("MenuItem4"));
        QCOMPARE(w->currentPage(), int(gui::kAnalyzerTab));
    }
    gui::AnalyzerModule& module() { return *w->analyzer(); }
    gui::AnalyzerPage& page() { return *module().page(); }
    gui::AnalyzerRowsModel& model() { return *page().model(); }
    template <class T>
    T* find(const char* name) {
        return w->findChild<T*>(name);
    }
    QString status() { return find<QLabel>("SB_Analyzer")->text(); }
    bool waitForEnd() {
        if (!module().analysing()) return true;
        QSignalSpy done(&module(), &gui::AnalyzerModule::analysisEnded);
        return done.wait(20000);
    }
    // Chooses a folder in the tree with Enter, as the keyboard does.
    bool choose(const fs::path& folder) {
        if (!page().selectFolder(folder.string())) return false;
        page().tree()->setFocus();
        QTest::keyClick(page().tree(), Qt::Key_Return);
        return waitForEnd();
    }
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < model().rowCount(); ++r) out << model().index(r, c).data().toString();
        return out;
    }
    void selectRow(const QString& name) {
        for (int r = 0; r < model().rowCount(); ++r)
            if (model().index(r, 0).data().toString() == name)
                page().list()->setCurrentIndex(model().index(r, 0));
    }
    void clickHeader(int column) {
        QHeaderView* header = page().list()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
};

}  // namespace

class TestAnalyzer : public QObject {
    Q_OBJECT
private slots:
    void treeRootsAreTheHomeFolder();
    void chosenFolderRowsSizesAndShares();
    void sortClicks();
    void openAndBack();
    void addToScanPutsTheFolderIntoTheTargets();
    void openInFileManager();
    void stopKeepsWhatIsKnownAndTheWindowUsable();
    void diagramPagesAndViews();
    void settingsAndAccessibleNames();
};

void TestAnalyzer::treeRootsAreTheHomeFolder() {
    Setup s;
    // The harness lists no volumes: the home folder is the only root, collapsed.
    QTreeWidget* tree = s.page().tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString::fromStdString(s.h.home().string()));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(s.status(), QString());
    QCOMPARE(s.model().rowCount(), 0);
    QVERIFY(!s.find<QToolButton>("btn_Analyzer_Refresh")->isEnabled());
    // Expanding loads the visible folders; expanding again reloads.
    tree->expandItem(tree->topLevelItem(0));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 1);  // fixture (the dot folders stay hidden)
    fs::create_directories(s.h.home() / "Zeta");
    tree->collapseItem(tree->topLevelItem(0));
    tree->expandItem(tree->topLevelItem(0));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QString("Zeta"));
}

void TestAnalyzer::chosenFolderRowsSizesAndShares() {
    Setup s;
    QAbstractItemModelTester tester(&s.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy listed(&s.module(), &gui::AnalyzerModule::rowsListed);
    QVERIFY(s.choose(s.tree));
    QCOMPARE(s.status(), QString::fromStdString(s.tree.string() + "/"));
    // Largest first; shares of the listed total (6500), truncated.
    QCOMPARE(s.column(0), QStringList({"big", "mid", "small", "[FILES]", "empty"}));
    QCOMPARE(s.column(1), QStringList({"3,000 b", "2,000 b", "1,000 b", "500 b", "0 b"}));
    QCOMPARE(s.column(2), QStringList({"46%", "30%", "15%", "7%", "0%"}));
    QCOMPARE(s.model().index(0, 2).data(gui::AnalyzerRowsModel::kShareRole).toInt(), 46);
    QVERIFY(!s.model().index(3, 0).data(Qt::DecorationRole).isValid());  // [FILES] has no icon
    QVERIFY(s.find<QToolButton>("btn_Analyzer_Diagram")->isEnabled());
    QVERIFY(s.find<QToolButton>("btn_Analyzer_Back")->isEnabled());
    QVERIFY(!s.find<QToolButton>("btn_Analyzer_Open")->isEnabled());  // no row selected
    s.selectRow("mid");
    QVERIFY(s.find<QToolButton>("btn_Analyzer_Open")->isEnabled());
    s.selectRow("[FILES]");
    QVERIFY(!s.find<QToolButton>("btn_Analyzer_Open")->isEnabled());

    // Choosing the folder shown again does not analyse it again; Refresh does.
    int runs = listed.count();
    QTest::keyClick(s.page().tree(), Qt::Key_Return);
    QVERIFY(s.waitForEnd());
    QCOMPARE(listed.count(), runs);
    Write(s.tree / "small" / "more", 1000);
    Press(s.find<QToolButton>("btn_Analyzer_Refresh"));
    QVERIFY(s.module().analysing());
    QVERIFY(s.waitForEnd());
    QCOMPARE(listed.count(), runs + 1);
    QCOMPARE(s.column(0), QStringList({"big", "mid", "small", "[FILES]", "empty"}));
    QCOMPARE(s.column(1)[2], QString("2,000 b"));

    // A folder whose rows hold no bytes: sizes and shares stay empty, no diagram.
    QVERIFY(s.choose(s.tree / "empty"));
    QCOMPARE(s.model().rowCount(), 0);
    fs::create_directories(s.tree / "empty" / "nothing");
    Press(s.find<QToolButton>("btn_Analyzer_Refresh"));
    QVERIFY(s.waitForEnd());
    QCOMPARE(s.column(0), QStringList({"nothing"}));
    QCOMPARE(s.column(1), QStringList({""}));
    QCOMPARE(s.column(2), QStringList({""}));
    QVERIFY(!s.find<QToolButton>("btn_Analyzer_Diagram")->isEnabled());
}

void TestAnalyzer::sortClicks() {
    Setup s;
    QVERIFY(s.choose(s.tree));
    const QStringList bySizeDown = {"big", "mid", "small", "[FILES]", "empty"};
    QCOMPARE(s.column(0), bySizeDown);
    s.selectRow("small");
    // Size is the sort column after an analysis: a click reverses it.
    s.clickHeader(1);
    QCOMPARE(s.column(0), QStringList({"empty", "[FILES]", "small", "mid", "big"}));
    // The selection follows its row.
    QCOMPARE(s.page().list()->currentIndex().data().toString(), QString("small"));
    // Another column: ascending; letters before "[" whatever their case.
    Write(s.tree / "Alpha" / "f", 10);
    Press(s.find<QToolButton>("btn_Analyzer_Refresh"));
    QVERIFY(s.waitForEnd());
    // Refresh keeps size as the sort column and its direction (ascending now).
    QCOMPARE(s.column(0), QStringList({"empty", "Alpha", "[FILES]", "small", "mid", "big"}));
    s.clickHeader(0);
    QCOMPARE(s.column(0), QStringList({"Alpha", "big", "empty", "mid", "small", "[FILES]"}));
    s.clickHeader(0);
    QCOMPARE(s.column(0), QStringList({"[FILES]", "small", "mid", "empty", "big", "Alpha"}));
    s.clickHeader(2);
    QCOMPARE(s.column(2), QStringList({"0%", "0%", "7%", "15%", "30%", "46%"}));
    QVERIFY(s.page().sortState().column == analyzer::RowColumn::Share);
    QVERIFY(s.page().sortState().ascending);
}

void TestAnalyzer::openAndBack() {
    Setup s;
    QVERIFY(s.choose(s.tree));
    // Enter on a folder row opens it: the tree follows, the list shows its rows.
    s.selectRow("big");
    s.page().list()->setFocus();
    QTest::keyClick(s.page().list(), Qt::Key_Return);
    QVERIFY(s.waitForEnd());
    QCOMPARE(s.status(), QString::fromStdString((s.tree / "big").string() + "/"));
    QCOMPARE(s.page().tree()->currentItem()->text(0), QString("big"));
    QCOMPARE(s.column(0), QStringList({"deep", "[FILES]"}));
    QCOMPARE(s.column(2), QStringList({"66%", "33%"}));
    // A double click on [FILES] does nothing.
    s.selectRow("[FILES]");
    QTest::mouseDClick(s.page().list()->viewport(), Qt::LeftButton, {},
                       s.page().list()->visualRect(s.page().list()->currentIndex()).center());
    QVERIFY(!s.module().analysing());
    QCOMPARE(s.status(), QString::fromStdString((s.tree / "big").string() + "/"));
    // Backspace goes back to the parent and analyses it again.
    QTest::keyClick(s.page().list(), Qt::Key_Backspace);
    QVERIFY(s.waitForEnd());
    QCOMPARE(s.status(), QString::fromStdString(s.tree.string() + "/"));
    QCOMPARE(s.model().rowCount(), 5);
    // Back up to the root; there Back is off and Backspace does nothing.
    Press(s.find<QToolButton>("btn_Analyzer_Back"));
    QVERIFY(s.waitForEnd());
    QCOMPARE(s.status(), QString::fromStdString(s.h.home().string() + "/"));
    QVERIFY(!s.find<QToolButton>("btn_Analyzer_Back")->isEnabled());
    QTest::keyClick(s.page().list(), Qt::Key_Backspace);
    QVERIFY(!s.module().analysing());
    QCOMPARE(s.status(), QString::fromStdString(s.h.home().string() + "/"));
    // A row whose folder vanished: nothing selected, an empty list and status line.
    QVERIFY(s.choose(s.tree));
    fs::remove_all(s.tree / "small");
    s.selectRow("small");
    s.page().updateMenuStates();
    s.find<QAction>("pmnuAnalyzer_Open")->trigger();
    QVERIFY(s.waitForEnd());
    QCOMPARE(s.model().rowCount(), 0);
    QCOMPARE(s.status(), QString());
    QVERIFY(!s.find<QToolButton>("btn_Analyzer_Refresh")->isEnabled());
}

void TestAnalyzer::addToScanPutsTheFolderIntoTheTargets() {
    Setup s;
    QVERIFY(s.choose(s.tree));
    auto* add = s.find<QAction>("pmnuAnalyzer_AddToList");
    s.selectRow("[FILES]");
    s.page().updateMenuStates();
    QVERIFY(!add->isEnabled());
    QVERIFY(s.find<QAction>("pmnuAnalyzer_OpenIn")->isEnabled());
    s.selectRow("mid");
    s.page().updateMenuStates();
    QVERIFY(add->isEnabled());
    add->trigger();
    add->trigger();  // a folder listed already is not added again
    const std::string expected = (s.tree / "mid").string() + "/";
    // After the home folder that the first start adds, once.
    const QString paths = QString::fromStdString(test::ReadFile(s.h.dataFolder() / "userpath.ini"));
    QVERIFY2(paths.endsWith("\r\n" + QString::fromStdString(expected + "\r\n")), qPrintable(paths));
    QCOMPARE(paths.count(QString::fromStdString(expected)), 1);
    // The cleanup's start page lists it as a folder to scan.
    QTreeWidget* targets = s.w->findChild<QTreeWidget*>("DriveListBox");
    // After the home folder of the first start.
    QCOMPARE(targets->topLevelItemCount(), 2);
    QCOMPARE(targets->topLevelItem(1)->text(0), QString::fromStdString(expected));
    QCOMPARE(targets->topLevelItem(1)->text(1), QString("Folder"));
    // And still after the start page is built again.
    s.w->ShowPage(gui::kScanTabStart);
    QCOMPARE(targets->topLevelItemCount(), 2);
    QCOMPARE(targets->topLevelItem(1)->text(0), QString::fromStdString(expected));
}

void TestAnalyzer::openInFileManager() {
    Setup s;
    QList<QUrl> opened;
    gui::UrlOpener old = gui::SetUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    QVERIFY(s.choose(s.tree));
    auto* openIn = s.find<QAction>("pmnuAnalyzer_OpenIn");
    s.selectRow("[FILES]");
    s.page().updateMenuStates();
    openIn->trigger();
    s.selectRow("big");
    s.page().updateMenuStates();
    openIn->trigger();
    s.page().list()->clearSelection();
    s.page().updateMenuStates();
    QVERIFY(openIn->isEnabled());
    QVERIFY(!s.find<QAction>("pmnuAnalyzer_Properties")->isEnabled());
    openIn->trigger();
    gui::SetUrlOpener(old);
    QCOMPARE(opened.size(), 3);
    const QString tree = QString::fromStdString(s.tree.string());
    QCOMPARE(QDir::cleanPath(opened[0].toLocalFile()), tree);
    QCOMPARE(QDir::cleanPath(opened[1].toLocalFile()), tree + "/big");
    QCOMPARE(QDir::cleanPath(opened[2].toLocalFile()), tree);
}

void TestAnalyzer::stopKeepsWhatIsKnownAndTheWindowUsable() {
    Setup s;
    fs::path many = s.h.home() / "many";
    for (int i = 0; i < 30; ++i) Write(many / QString("f%1").arg(i, 2, 10, QChar('0')).toStdString() / "x", 100 + i);
    // Each row takes a while, so Stop comes half-way.
    std::atomic<int> rowsStarted{0};
    s.module().setRowHook([&](std::size_t) {
        ++rowsStarted;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    });
    QVERIFY(s.page().selectFolder(many.string()));
    s.page().TreeChoice();
    QVERIFY(s.module().analysing());
    // Rows appear with their names, sizes arrive while the analysis runs.
    QTRY_VERIFY_WITH_TIMEOUT(s.model().rowCount() == 30 && !s.column(1)[2].isEmpty(), 10000);
    QVERIFY(s.module().analysing());
    // Busy: nothing that could start another analysis is enabled, column clicks are ignored.
    QVERIFY(!s.page().tree()->isEnabled());
    for (const char* b : {"btn_Analyzer_Open", "btn_Analyzer_Back", "btn_Analyzer_Refresh", "btn_Analyzer_Diagram"})
        QVERIFY2(!s.find<QToolButton>(b)->isEnabled(), b);
    QVERIFY(!s.find<QToolButton>("MenuItem0")->isEnabled());
    s.selectRow("f05");
    s.page().updateMenuStates();
    for (const char* a : {"pmnuAnalyzer_Open", "pmnuAnalyzer_OpenIn", "pmnuAnalyzer_AddToList", "pmnuAnalyzer_Properties"})
        QVERIFY2(!s.find<QAction>(a)->isEnabled(), a);
    QStringList before = s.column(0);
    s.clickHeader(0);
    QCOMPARE(s.column(0), before);
    auto* panel = s.w->findChild<QFrame*>("pnlSplash");
    QVERIFY(panel->isVisible());
    auto* stop = s.w->findChild<QToolButton*>("btnStpDel");
    QVERIFY(stop->isVisible());

    Press(stop);
    QVERIFY(s.waitForEnd());
    QVERIFY(rowsStarted < 30);
    // What was sized keeps its size; nothing has a share; the window works again.
    int sized = 0;
    for (const QString& t : s.column(1)) sized += t.isEmpty() ? 0 : 1;
    QVERIFY2(sized >= 3 && sized < 30, qPrintable(QString::number(sized)));
    for (const QString& t : s.column(2)) QVERIFY(t.isEmpty());
    QVERIFY(!panel->isVisible());
    QVERIFY(s.page().tree()->isEnabled());
    QVERIFY(s.find<QToolButton>("MenuItem0")->isEnabled());
    QVERIFY(s.find<QToolButton>("btn_Analyzer_Refresh")->isEnabled());
    QVERIFY(!s.find<QToolButton>("btn_Analyzer_Diagram")->isEnabled());
    // The status line says the analysis was stopped.
    QVERIFY2(s.status().startsWith(QString::fromStdString(many.string() + "/ - ")), qPrintable(s.status()));
    // A new analysis runs to the end.
    s.module().setRowHook({});
    Press(s.find<QToolButton>("btn_Analyzer_Refresh"));
    QVERIFY(s.waitForEnd());
    for (const QString& t : s.column(2)) QVERIFY(!t.isEmpty());
    QCOMPARE(s.column(0).first(), QString("f29"));
    QVERIFY(s.find<QToolButton>("btn_Analyzer_Diagram")->isEnabled());
}

void TestAnalyzer::diagramPagesAndViews() {
    Setup s;
    fs::path many = s.h.home() / "forty";
    for (int i = 0; i < 40; ++i) Write(many / QString("d%1").arg(i, 2, 10, QChar('0')).toStdString() / "x", 1000 + i);
    QVERIFY(s.page().selectFolder(many.string()));
    s.page().TreeChoice();
    QVERIFY(s.waitForEnd());
    const QStringList names = s.column(0);  // largest first: d39 ... d00
    QCOMPARE(names.first(), QString("d39"));
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        gui::TfrmDiagram* d = s.page().diagramWindow();
        QVERIFY(d);
        // Closed however the checks end, so a failure cannot hang the modal loop.
        struct Closer {
            gui::TfrmDiagram* d;
            ~Closer() { d->reject(); }
        } closer{d};
        QVERIFY(d->isModal());
        QCOMPARE(d->windowTitle(), QString("Diagram"));
        auto* per = d->findChild<QToolButton*>("btnPer");
        auto* mb = d->findChild<QToolButton*>("btnMb");
        auto* up = d->findChild<QToolButton*>("btnUp");
        auto* down = d->findChild<QToolButton*>("btnDown");
        // Shares first, page 1: bars 1 to 15 in the list's order.
        QVERIFY(per->isChecked() && !mb->isChecked());
        QCOMPARE(d->footText(), QString("%"));
        QCOMPARE(d->chart()->title(), QString::fromStdString(many.string() + "/"));
        QCOMPARE(d->shownLabels(), names.mid(0, 15));
        QCOMPARE(d->shownValues().first(), qreal(s.column(2).first().chopped(1).toInt()));
        QVERIFY(!up->isEnabled() && down->isEnabled());
        for (const auto& bar : d->data().bars()) QVERIFY(bar.red <= 254);
        Press(down);
        QCOMPARE(d->shownLabels(), names.mid(15, 15));
        Press(down);
        QCOMPARE(d->shownLabels(), names.mid(30, 10));
        QVERIFY(up->isEnabled() && !down->isEnabled());
        // Sizes: bytes as values, "bytes" under the chart, the page kept.
        Press(mb);
        QVERIFY(mb->isChecked() && !per->isChecked());
        QCOMPARE(d->footText(), QString("bytes"));
        QCOMPARE(d->shownLabels(), names.mid(30, 10));
        QCOMPARE(d->shownValues().first(), qreal(1009));
        Press(up);
        QCOMPARE(d->shownValues().first(), qreal(1024));
        checked = true;
    });
    Press(s.find<QToolButton>("btn_Analyzer_Diagram"));
    QVERIFY(checked);
    QVERIFY(!s.page().diagramWindow());
}

void TestAnalyzer::settingsAndAccessibleNames() {
    Setup s;
    for (const char* name : {"tb_Analyzer", "btn_Analyzer_Open", "btn_Analyzer_Back", "btn_Analyzer_Refresh",
                             "btn_Analyzer_Diagram", "TreeView", "lstDirs", "SB_Analyzer"}) {
        QWidget* w = s.w->findChild<QWidget*>(name);
        QVERIFY2(w, name);
        QVERIFY2(!QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty(), name);
    }
    for (const char* name : {"pmnuAnalyzer_Open", "pmnuAnalyzer_OpenIn", "pmnuAnalyzer_AddToList",
                             "pmnuAnalyzer_Properties"}) {
        QAction* a = s.w->findChild<QAction*>(name);
        QVERIFY2(a && !a->text().isEmpty(), name);
    }
    QCOMPARE(s.find<QAction>("pmnuAnalyzer_OpenIn")->text(), QString("Open in file manager"));
    // Widths are written when the page is left and read when it is shown.
    s.page().list()->setColumnWidth(1, 140);
    s.w->ShowPage(gui::kScanTabStart);
    {
        auto registry = s.h.reopenRegistry();
        Settings st(*registry);
        QVERIFY(st.OpenKey("\\Software\\Pelmora Software\\Tidyrex\\Analyzer", false));
        QCOMPARE(st.ReadInteger("Col1").value_or(0), 140);
        QCOMPARE(st.ReadInteger("Col2").value_or(0), 100);
        QVERIFY(st.ReadInteger("Tree").value_or(0) >= 50);
    }
    s.page().list()->setColumnWidth(1, 60);
    s.w->ShowPage(gui::kAnalyzerTab);
    QCOMPARE(s.page().list()->columnWidth(1), 140);
}

QTEST_MAIN(TestAnalyzer)
#include "tst_analyzer.moc"
