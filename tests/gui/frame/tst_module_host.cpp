// The cleanup and analyzer pages opened with a fake host instead of the main window:
// what a module needs of the frame is the module host and nothing else.

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include "core/settings/options.h"
#include "fake_host.h"
#include "gui/analyzer/analyzer_module.h"
#include "gui/analyzer/analyzer_page.h"
#include "gui/analyzer/rows_model.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/cleanup/results_model.h"
#include "gui/cleanup/scan_results_page.h"
#include "gui/cleanup/scan_start_page.h"
#include "gui_harness.h"
#include "support/test_support.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

void Press(QAbstractButton* b) {
    QAccessible::queryAccessibleInterface(b)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The page joins the fake frame's window, as the frame puts it into its page area.
void Adopt(test::FakeHost& host, int index, gui::ModulePage* page) {
    page->setParent(&host.window);
    page->resize(host.window.size());
    page->hide();
    host.pages[index] = page;
}

}  // namespace

class TestModuleHost : public QObject {
    Q_OBJECT
private slots:
    void cleanupScansThroughTheHost();
    void analyzerAddsToScanThroughTheHost();
};

void TestModuleHost::cleanupScansThroughTheHost() {
    test::GuiHarness h;
    const fs::path tree = h.home() / "fixture";
    test::WriteFile(tree / "a.tmp", "aaaa");
    test::WriteFile(tree / "sub" / "b.tmp", "bb");
    test::WriteFile(tree / "keep.txt", "keep");
    fs::create_directories(h.dataFolder());
    test::WriteFile(h.dataFolder() / "userpath.ini", tree.string() + "/\r\n");
    Options(*h.registry, h.dataFolder()).setString("CheckedDrives", tree.string() + "/;");
    h.prompter.defaultAnswer = true;

    test::FakeHost host(h);
    // Connected before the module's own handler: what the run state says as the job ends.
    bool idleAsTheJobEnded = true;
    connect(&host.jobs(), &gui::JobRunner::finished, this, [&] { idleAsTheJobEnded = host.state().ScanIdle(); });
    auto* cleanup = new gui::CleanupModule(host);
    Adopt(host, gui::kScanTabStart, cleanup->startPage());
    Adopt(host, gui::kScanTabResults, cleanup->resultsPage());
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.ShowPage(gui::kScanTabStart);

    auto* targets = host.window.findChild<QTreeWidget*>("DriveListBox");
    QVERIFY(targets);
    QCOMPARE(targets->topLevelItemCount(), 1);
    QCOMPARE(targets->topLevelItem(0)->checkState(0), Qt::Checked);

    // Scan: the frame is disabled and the run state says a scan runs until it ends.
    QSignalSpy done(cleanup, &gui::CleanupModule::scanFinished);
    auto* scan = host.window.findChild<QPushButton*>("btnScan");
    QVERIFY(scan && scan->isEnabled());
    Press(scan);
    QVERIFY(done.wait(20000));
    QVERIFY(h.prompter.boxes.isEmpty());
    QVERIFY(!idleAsTheJobEnded);
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(host.state().ScanIdle());
    QVERIFY(!host.state().ScanStopRequested());
    QCOMPARE(host.frameEnabled, (QList<bool>{false, true}));
    // Found items: the module asked the host for its results page.
    QCOMPARE(host.currentPage(), int(gui::kScanTabResults));
    QCOMPARE(cleanup->resultsPage()->model()->rowCount(), 2);
}

void TestModuleHost::analyzerAddsToScanThroughTheHost() {
    test::GuiHarness h;
    const fs::path tree = h.home() / "fixture";
    test::WriteFile(tree / "big" / "one", std::string(1000, 'x'));
    test::WriteFile(tree / "small" / "s", std::string(10, 'x'));

    test::FakeHost host(h);
    auto* analyzer = new gui::AnalyzerModule(host);
    gui::AnalyzerPage* page = analyzer->page();
    Adopt(host, gui::kAnalyzerTab, page);
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.ShowPage(gui::kAnalyzerTab);

    // Choosing a folder runs the analysis on the host's job runner.
    QSignalSpy ended(analyzer, &gui::AnalyzerModule::analysisEnded);
    QVERIFY(page->selectFolder(tree.string()));
    page->tree()->setFocus();
    QTest::keyClick(page->tree(), Qt::Key_Return);
    QVERIFY(ended.count() > 0 || ended.wait(20000));
    auto* model = page->model();
    int big = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == "big") big = r;
    QVERIFY(big >= 0);
    page->list()->setCurrentIndex(model->index(big, 0));
    page->updateMenuStates();

    // "Add to Scan" is a request to the host, not a reach into the cleanup's page.
    auto* add = page->findChild<QAction*>("pmnuAnalyzer_AddToList");
    QVERIFY(add && add->isEnabled());
    add->trigger();
    QCOMPARE(host.scanTargets, QStringList{QString::fromStdString((tree / "big").string())});
}

QTEST_MAIN(TestModuleHost)
#include "tst_module_host.moc"
