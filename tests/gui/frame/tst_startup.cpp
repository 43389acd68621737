// Start-up order, what a first start writes, the command-line switches, geometry.

#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <QtWidgets>

#include <filesystem>
#include <fstream>

#include "core/frame/shell_integration.h"
#include "core/journal/journal.h"
#include "core/settings/options.h"
#include "core/settings/settings.h"
#include "gui_harness.h"

using namespace tidyrex;
using platform::RegRoot;
using platform::RegValue;
namespace fs = std::filesystem;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartOrderAndWrites();
    void secondStartAsksNothing();
    void startSwitchesInTheWindow();
    void geometryRestore_data();
    void geometryRestore();
    void maximisedRestoreAndSave();
    void deleteSwitchEndsBeforeAnyWindow();
    void deleteSwitchInOtherCaseStartsNormally();
    void interruptedRunIsReportedOnce();
};

// Writes a journal for a two-item removal run with one recorded outcome and no final record. It
// then starts the window twice. The first start must show exactly one "did not finish" notice, and
// that notice must name the journal file and say "1 of 2". The second start must show no such
// notice, so the report is made only once.
void StartupTest::interruptedRunIsReportedOnce() {
    test::GuiHarness h;
    fs::path file;
    {
        // A removal run that ended without its last record, as a kill leaves it.
        journal::JournalPlace place;
        // The journal folder comes from the harness data folder, so the window started later looks
        // in the same place the run wrote to.
        place.folder = journal::JournalFolderOf(h.dataFolder());
        journal::ItemIdentity item;
        item.path = "/tmp/x.tmp";
        item.type = "file";
        // Passing the same item twice gives the run a total of two items. With one outcome
        // recorded, the expected notice reads "1 of 2 items were handled".
        journal::RunJournal run(place, journal::RunKind::Clean, "trash", {item, item});
        run.outcome(1, journal::ItemStatus::Done, "trashed");
        // The path is kept outside the block so that the notice can still be matched against it
        // after the run object is gone.
        file = run.file();
    }
    QVERIFY(!file.empty());
    {
        auto w = h.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList notices;
        // Only boxes containing "did not finish" are counted, so other boxes from the first start
        // do not affect the count.
        for (const auto& t : h.prompter.texts())
            if (t.contains("did not finish")) notices << t;
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(QString::fromStdString(file.string())), qPrintable(notices[0]));
        QVERIFY(notices[0].contains("1 of 2 items were handled"));
        w->close();
    }
    // Clearing the recorded boxes means only the second start is checked. The journal file is
    // still on disk, so any notice seen now would be a repeat.
    h.prompter.boxes.clear();
    auto w = h.window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    for (const auto& t : h.prompter.texts()) QVERIFY2(!t.contains("did not finish"), qPrintable(t));
}

// Checks what each stage of a first start does. Constructing the window runs only FormCreate,
// already writes the program path, the Options key, the ini file and the folders, and asks
// nothing. Showing adds FormShow and the one Recycle Bin question. The first activation fires the
// timer. Closing saves the geometry.
void StartupTest::firstStartOrderAndWrites() {
    test::GuiHarness h;
    auto w = h.window();
    // Construction alone must neither show nor activate the window, so the trace holds FormCreate
    // and nothing more.
    QCOMPARE(w->trace(), QStringList{"FormCreate"});
    // The create step: program path, Options key, data folders with the default lists.
    auto exe = h.registry->readValue(RegRoot::CurrentUser, kProductKey, "ExeName");
    QVERIFY(exe);
    QCOMPARE(QString::fromStdString(exe->text), QString::fromStdString(h.env->executablePath().string()));
    QVERIFY(h.registry->keyExists(RegRoot::CurrentUser, kOptionsKey));
    QVERIFY(fs::exists(h.dataFolder() / "Config" / "sweeprx.ini"));
    QVERIFY(fs::is_directory(h.dataFolder() / "Disabled_Startup"));
    Options options(*h.registry, h.dataFolder());
    // A stored Config_Version shows that the create step wrote its settings before any show.
    QVERIFY(options.Config_Version().has_value());
    QVERIFY(h.prompter.boxes.isEmpty());

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->trace().mid(0, 2), (QStringList{"FormCreate", "FormShow"}));
    // The one-time Recycle Bin question, answered No.
    QCOMPARE(h.prompter.questionCount(), 1);
    QCOMPARE(h.prompter.boxes[0].caption, QString("Update"));
    QVERIFY(h.prompter.boxes[0].text.contains("Disk cleanup"));
    QCOMPARE(options.UpdateRecycleBin(), std::optional<bool>(false));
    // Minimum size, centred on the screen.
    QRect area = w->screen()->availableGeometry();
    // With nothing stored, the size is the 742x548 minimum. The position is the centre of the
    // available area minus half the size, using integer halves. For example, an area of 1920x1040
    // at the origin gives 960-371=589 and 520-274=246.
    QCOMPARE(w->size(), QSize(742, 548));
    QCOMPARE(w->pos(), QPoint(area.left() + area.width() / 2 - 742 / 2, area.top() + area.height() / 2 - 548 / 2));
    QCOMPARE(w->currentPage(), int(gui::kScanTabStart));
    QCOMPARE(w->findChild<QLabel*>("lblHeader")->text(), QString("Disk cleanup"));

    // First activation arms the 500 ms timer; without CheckForUpdates no check runs.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTRY_VERIFY_WITH_TIMEOUT(w->trace().contains("TimerTimer"), 3000);
    // The trace must match exactly, so no CheckForUpdate step may appear while that option is
    // unset.
    QCOMPARE(w->trace(), (QStringList{"FormCreate", "FormShow", "FormActivate", "TimerTimer"}));
    // Once the first activation has been handled, the flag is cleared, so a later activation does
    // not arm the timer again.
    QVERIFY(!w->FirstActivation());

    QVERIFY(w->close());
    QCOMPARE(w->trace().last(), QString("FormClose"));
    // The registry is reopened so the checks read what the close step stored, not the window's own
    // copy.
    auto reg = h.reopenRegistry();
    Options saved(*reg, h.dataFolder());
    // A normal window is saved as State 2, while State 1 is restored maximised (see
    // maximisedRestoreAndSave). A MenuWidth of 241 is the default sidebar width.
    QCOMPARE(saved.State(), 2);
    QCOMPARE(saved.Height(), 548);
    QCOMPARE(saved.Width(), 742);
    QCOMPARE(saved.MenuWidth(), 241);
}

// The first start is answered Yes, which installs the verb key and the launcher. The key is then
// deleted by hand. The second start still asks nothing, so whether the question is asked follows
// the stored answer, not whether the key is present.
void StartupTest::secondStartAsksNothing() {
    test::GuiHarness h;
    {
        auto w = h.window();
        // The answer must be set before show, because the question is asked during the show step.
        h.prompter.defaultAnswer = true;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(h.prompter.questionCount(), 1);
        QVERIFY(h.registry->keyExists(RegRoot::ClassesRoot, kRecycleBinVerbKey));
        QVERIFY(fs::exists(CleanupLauncherPath(h.env->dataHome())));
        w->close();
    }
    h.registry->deleteKey(RegRoot::ClassesRoot, kRecycleBinVerbKey);
    auto w = h.window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(h.prompter.questionCount(), 1);
}

// Each case pairs a start switch with the page it must open and the two automatic mode flags. A
// new harness is made for each case, so no setting carries over from one case to the next.
void StartupTest::startSwitchesInTheWindow() {
    struct Case {
        StartSwitch s;
        int page;
        bool autoScan, autoDelete;
    } cases[] = {
        {StartSwitch::None, gui::kScanTabStart, false, false},
        {StartSwitch::Uninstall, gui::kUninstallTab, false, false},
        {StartSwitch::AutoScan, gui::kScanTabStart, true, false},
        {StartSwitch::AutoDelete, gui::kScanTabStart, false, true},
    };
    for (const auto& c : cases) {
        test::GuiHarness h;
        // The switch is passed to the window as though it had come from the command line.
        auto w = h.window(c.s);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->currentPage(), c.page);
        QCOMPARE(w->state().AutoScanMode(), c.autoScan);
        QCOMPARE(w->state().AutoDeleteMode(), c.autoDelete);
        if (c.s == StartSwitch::Uninstall)
            QCOMPARE(w->findChild<QLabel*>("lblHeader")->text(), QString("Uninstall Software"));
    }
}

// Each row gives the stored Height, Width and MenuWidth and what the window must show. Negative or
// undersized values fall back to 742x548. An oversized window is clamped to the available area but
// never below the minimum. An out-of-range sidebar width becomes 350.
void StartupTest::geometryRestore_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("menuWidth");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<int>("expectedMenu");
    // The expected size for huge values depends on the primary screen, so it is computed here.
    // std::max keeps the minimum on a small screen; for example, a 700x500 area still gives
    // 742x548.
    QScreen* s = QGuiApplication::primaryScreen();
    QSize area = s->availableGeometry().size();
    QTest::newRow("stored size") << 560 << 760 << 200 << QSize(760, 560) << 200;
    QTest::newRow("negative sizes") << -300 << -20 << 241 << QSize(742, 548) << 241;
    QTest::newRow("below minimum") << 100 << 100 << 241 << QSize(742, 548) << 241;
    QTest::newRow("larger than every screen") << 90000 << 90000 << 241
                                              << QSize(std::max(742, area.width()), std::max(548, area.height()))
                                              << 241;
    QTest::newRow("sidebar out of range") << 0 << 0 << 9999 << QSize(742, 548) << 350;
}

// Stores a normal state with the row's sizes and a Recycle Bin answer, then checks the size, the
// centring and the width of the Panel4 sidebar.
void StartupTest::geometryRestore() {
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(int, menuWidth);
    QFETCH(QSize, expected);
    QFETCH(int, expectedMenu);
    test::GuiHarness h;
    Options o(*h.registry, h.dataFolder());
    o.setInteger("State", 2);
    o.setInteger("Height", height);
    o.setInteger("Width", width);
    o.setInteger("MenuWidth", menuWidth);
    // Storing this answer keeps the first-start question away, so the final check for an empty
    // prompter holds.
    o.setBool("UpdateRecycleBin", false);
    auto w = h.window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->size(), expected);
    QRect area = w->screen()->availableGeometry();
    // Centring uses the clamped size, with the same integer-half formula as at first start.
    QCOMPARE(w->pos(), QPoint(area.left() + area.width() / 2 - expected.width() / 2,
                              area.top() + area.height() / 2 - expected.height() / 2));
    QCOMPARE(w->findChild<QWidget*>("Panel4")->width(), expectedMenu);
    QVERIFY(h.prompter.boxes.isEmpty());
}

// Stored State 1 must restore a maximised window. On close, State 1 must be written together with
// the maximised size as Width and Height.
void StartupTest::maximisedRestoreAndSave() {
    test::GuiHarness h;
    Options o(*h.registry, h.dataFolder());
    o.setInteger("State", 1);
    o.setBool("UpdateRecycleBin", false);
    auto w = h.window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // QTRY is used because maximising can be applied only after the window has been exposed.
    QTRY_VERIFY(w->isMaximized());
    QSize size = w->size();
    w->close();
    auto reg = h.reopenRegistry();
    Options saved(*reg, h.dataFolder());
    QCOMPARE(saved.State(), 1);
    QCOMPARE(saved.Width(), size.width());
    QCOMPARE(saved.Height(), size.height());
}

// Installs the verb and its launcher, then runs the real binary with "/delete" and no display. A
// zero exit therefore shows that no window was created. The switch must remove the key and the
// launcher without touching the Options key or the data folder.
void StartupTest::deleteSwitchEndsBeforeAnyWindow() {
    test::GuiHarness h;
    {
        ShellPlaces places;
        places.programPath = "/usr/bin/tidyrex";
        places.launcherFile = CleanupLauncherPath(h.env->dataHome());
        Options o(*h.registry, h.dataFolder());
        ShellIntegration(*h.registry, o, places).InstallRecycleBinVerb("Disk cleanup");
        // The registry is flushed so that the separate process sees the key.
        h.registry->flush();
        QVERIFY(fs::exists(places.launcherFile));
    }
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    e.remove("QT_QPA_PLATFORM");  // no display at all: a window would fail to start
    p.setProcessEnvironment(e);
    p.start(TIDYREX_PROGRAM_BINARY, {"/delete"});
    // The process gets a 20 s limit, and a hang counts as a failure.
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    auto reg = h.reopenRegistry();
    QVERIFY(!reg->keyExists(RegRoot::ClassesRoot, kRecycleBinVerbKey));
    QVERIFY(!fs::exists(CleanupLauncherPath(h.env->dataHome())));
    QVERIFY(!reg->keyExists(RegRoot::CurrentUser, kOptionsKey));  // nothing else read or written
    // The data folder is never created, which shows the switch ends before the create step.
    QVERIFY(!fs::exists(h.dataFolder()));

    // Without the key: ends at once, creates nothing.
    test::GuiHarness fresh;
    // The run repeats with the same display-less environment, now with no verb key installed.
    p.setProcessEnvironment(e);
    p.start(TIDYREX_PROGRAM_BINARY, {"/delete"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!fs::exists(fresh.home() / ".config" / "pelmora-tidyrex") ||
            fs::is_empty(fresh.home() / ".config" / "pelmora-tidyrex"));
}

// "/Delete" in a different case, or "/delete" given after another argument, must not trigger the
// removal. The program starts normally on the offscreen platform, saves the cleanup page as a
// screenshot, exits with 0, and leaves the verb key in place.
void StartupTest::deleteSwitchInOtherCaseStartsNormally() {
    test::GuiHarness h;
    Options o(*h.registry, h.dataFolder());
    o.setBool("UpdateRecycleBin", false);
    o.setBool("ShowSplash", false);
    // The verb key is written so that its survival after each run can be checked.
    h.registry->writeValue(RegRoot::ClassesRoot, kRecycleBinVerbKey, "", RegValue::String("Disk cleanup"));
    h.registry->flush();
    QTemporaryDir shots;
    for (const QStringList& args : {QStringList{"/Delete"}, QStringList{"/x", "/delete"}}) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("TIDYREX_SCREENSHOT_DIR", shots.path());  // grabs the pages, then closes
        p.setProcessEnvironment(e);
        p.start(TIDYREX_PROGRAM_BINARY, args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(QFile::exists(shots.filePath("01-cleanup.png")), qPrintable(args.join(' ')));
        // The screenshot is removed so that the next argument list must produce a new one.
        QFile::remove(shots.filePath("01-cleanup.png"));
        auto reg = h.reopenRegistry();
        QVERIFY(reg->keyExists(RegRoot::ClassesRoot, kRecycleBinVerbKey));
    }
}

// QTEST_MAIN creates the application object and runs the private slots as test functions.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
