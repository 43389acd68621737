// The disk cleanup pages on the real engine: a fixture tree in a temporary home is
// scanned, filtered, excluded and deleted to the real freedesktop Trash.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/options.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/cleanup/results_model.h"
#include "gui/cleanup/scan_results_page.h"
#include "gui/cleanup/scan_start_page.h"
#include "gui/cleanup/stats_panel.h"
#include "gui_harness.h"
#include "support/test_support.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

// A home with a fixture tree checked as the only target.
struct Setup {
    test::GuiHarness h;
    fs::path tree;
    std::unique_ptr<gui::TfrmMain> w;

    // s is handed to the window as its start-up switch. withFiles false leaves the fixture folder
    // empty: some tests need a scan that finds nothing, others write their own set of files.
    explicit Setup(StartSwitch s = StartSwitch::None, bool withFiles = true) {
        tree = h.home() / "fixture";
        fs::create_directories(tree);
        if (withFiles) {
            // A default scan finds five items of 16 bytes in all: four .tmp files of 4+2+3+1 = 10
            // bytes, and notes.txt~ of 6 bytes. keep.txt of 4 bytes is the file a scan must leave
            // alone.
            test::WriteFile(tree / "a.tmp", "aaaa");
            test::WriteFile(tree / "b.tmp", "bb");
            test::WriteFile(tree / "sub" / "c.tmp", "ccc");
            test::WriteFile(tree / "sub" / "deeper" / "d.tmp", "d");
            test::WriteFile(tree / "notes.txt~", "backup");
            test::WriteFile(tree / "keep.txt", "keep");
        }
        fs::create_directories(h.dataFolder());
        // The target list is read from userpath.ini in the data folder, so the fixture folder is
        // written there, with a trailing slash and a CRLF line end, before the window is created.
        test::WriteFile(h.dataFolder() / "userpath.ini", tree.string() + "/\r\n");
        Options o(*h.registry, h.dataFolder());
        // CheckedDrives holds paths that each end with ';'. This single entry makes the fixture
        // folder the one checked target.
        o.setString("CheckedDrives", tree.string() + "/;");
        // Every prompt is answered yes unless a test queues answers of its own in
        // prompter.answers.
        h.prompter.defaultAnswer = true;
        // The harness lists no drives: only the fixture folder is a target.
        w = h.window(s);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    gui::CleanupModule& cleanup() { return *w->cleanup(); }
    gui::ScanStartPage& start() { return *cleanup().startPage(); }
    gui::ScanResultsPage& results() { return *cleanup().resultsPage(); }
    template <class T>
    T* find(const char* name) {
        return w->findChild<T*>(name);
    }
    // Presses Scan through its accessible action, as a screen reader would.
    bool scan() {
        // The spy exists before the press, so a scanFinished emitted during the press itself is
        // still caught: done.count() covers that case, and otherwise the wait allows 20 seconds.
        // With Scan missing or disabled, nothing is pressed and the result is false.
        QSignalSpy done(&cleanup(), &gui::CleanupModule::scanFinished);
        QPushButton* b = find<QPushButton>("btnScan");
        if (!b || !b->isEnabled()) return false;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return done.count() > 0 || done.wait(20000);
    }
    std::vector<std::string> shownNames() {
        // Returns the names in column 0 in model row order, so only the rows the current filter
        // lets through.
        std::vector<std::string> out;
        auto* m = results().model();
        for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->index(r, 0).data().toString().toStdString());
        return out;
    }
    void highlight(const std::string& name) {
        auto* m = results().model();
        auto* sel = results().list()->selectionModel();
        // The selection is cleared first, and then every row with a matching name is selected, so
        // a name found in two folders selects both rows.
        sel->clearSelection();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().toStdString() == name)
                sel->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

}  // namespace

class TestCleanup : public QObject {
    Q_OBJECT
private slots:
    void scanFilterExcludeAndTrash();
    void scanFindingNothingOffersClose();
    void statisticsRowsAndGroups();
    void emptyFolderQuestion();
    void quickScanNeedsABase();
    void targetListAddAndRemove();
    void busyPanelAboveFifteenHundredRows();
    void declinedRemovalKeepsEverything();
    void autoDeleteRunsToTheEnd();
    void autoDeleteBelongsToTheStartUpRunOnly_data();
    void autoDeleteBelongsToTheStartUpRunOnly();
    void accessibleNamesOnEveryControl();
    void unreadableExclusionListStopsTheScan();
    void exclusionsMatchExactlyTheChosenItem_data();
    void exclusionsMatchExactlyTheChosenItem();
    void listsLetTabLeaveAndSpaceToggleFromAnyCell_data();
    void listsLetTabLeaveAndSpaceToggleFromAnyCell();
};

void TestCleanup::scanFilterExcludeAndTrash() {
    Setup s;
    QCOMPARE(s.w->currentPage(), int(gui::kScanTabStart));
    QTreeWidget* drives = s.find<QTreeWidget>("DriveListBox");
    QCOMPARE(drives->topLevelItemCount(), 1);
    QCOMPARE(drives->topLevelItem(0)->checkState(0), Qt::Checked);
    QVERIFY(s.scan());

    // Something found: the results page opens by itself, every row checked.
    QCOMPARE(s.w->currentPage(), int(gui::kScanTabResults));
    // The tester checks the model's invariants for the rest of the test, as rows are filtered,
    // excluded and removed.
    QAbstractItemModelTester tester(s.results().model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(s.results().model()->rowCount(), 5);
    QCOMPARE(s.results().statusText(0), QString("Items: 5"));
    QVERIFY(s.find<QToolButton>("btn_TempList_Delete")->isEnabled());
    // A registry reopened from the harness shows that the scan stored AutoCheckFF.
    auto registry = s.h.reopenRegistry();
    Options reread(*registry, s.h.dataFolder());
    QVERIFY(reread.exists("AutoCheckFF"));

    // The group filter through the keyboard: "Editor backup copies (name ends with ~)" alone.
    QComboBox* groups = s.find<QComboBox>("TempList_Groups");
    QCOMPARE(groups->itemText(0), QString("All items"));
    int backups = groups->findText("Editor backup copies (name ends with ~)");
    QVERIFY(backups > 0);
    groups->setFocus();
    // Putting the item above the backup group first and then pressing Down moves onto the group
    // through the combo box's keyboard handling. backups > 0 makes sure index backups - 1 exists.
    groups->setCurrentIndex(backups - 1);
    QTest::keyClick(groups, Qt::Key_Down);
    QCOMPARE(groups->currentIndex(), backups);
    QCOMPARE(s.shownNames(), std::vector<std::string>{"notes.txt~"});
    QCOMPARE(s.results().statusText(0), QString("Items: 1"));
    // 6 bytes is notes.txt~ alone, the one row the filter leaves.
    QCOMPARE(s.results().statusText(1), QString("Total size: 6 bytes"));

    // Back to all items; a file deleted outside the program leaves for good.
    fs::remove(s.tree / "b.tmp");
    // b.tmp is gone from disk, so applying the filter again drops its row: five rows become four.
    groups->setCurrentIndex(0);
    s.results().ApplyFilter();
    QCOMPARE(s.results().model()->rowCount(), 4);

    // Local exclusion of a file: its path goes to the user's file exclusions.
    s.highlight("a.tmp");
    QVERIFY(s.find<QToolButton>("btn_TempList_Info")->isEnabled());
    s.find<QAction>("mnuLocalExclusion")->trigger();
    fs::path config = s.h.dataFolder() / "Config";
    std::string fileExclusions = test::ReadFile(config / "uexclusions.ini");
    // The path may be the only line or may follow earlier lines, hence the two accepted forms.
    // Each entry ends with CRLF.
    QVERIFY(fileExclusions.ends_with("\n" + (s.tree / "a.tmp").string() + "\r\n") ||
            fileExclusions == (s.tree / "a.tmp").string() + "\r\n");
    // Only a.tmp leaves the list: four rows become three, and the file stays on disk.
    QCOMPARE(s.results().model()->rowCount(), 3);
    QVERIFY(fs::exists(s.tree / "a.tmp"));  // only out of the list

    // Global exclusion of sub/: the row below it (sub/deeper/) goes too.
    s.highlight("c.tmp");
    s.find<QAction>("mnuGlobalExclusion")->trigger();
    QVERIFY(test::ReadFile(config / "ufexclusions.ini").find((s.tree / "sub").string() + "/\r\n") != std::string::npos);
    QCOMPARE(s.shownNames(), std::vector<std::string>{"notes.txt~"});

    // Delete to the Trash: the question, then the files are in the trash with their info.
    QSignalSpy removed(&s.cleanup(), &gui::CleanupModule::removalFinished);
    QToolButton* del = s.find<QToolButton>("btn_TempList_Delete");
    QVERIFY(del->isEnabled());
    QTest::mouseClick(del, Qt::LeftButton);
    QVERIFY(removed.wait(20000));
    QVERIFY(!fs::exists(s.tree / "notes.txt~"));
    // The Trash lies under the test home's .local/share. Each trashed file gets a .trashinfo
    // beside it, holding a Path= line.
    fs::path trash = s.h.home() / ".local/share/Trash";
    QVERIFY(fs::exists(trash / "files" / "notes.txt~"));
    QVERIFY(fs::exists(trash / "info" / "notes.txt~.trashinfo"));
    QVERIFY(test::ReadFile(trash / "info" / "notes.txt~.trashinfo").find("Path=") != std::string::npos);
    QStringList texts = s.h.prompter.texts();
    QVERIFY(texts.contains("Are you sure you want to delete the selected (1) element?"));
    QVERIFY(texts.contains("All selected items was deleted successfully."));
    // Nothing left: back to the start page; the removed file joined the quick-scan base.
    QCOMPARE(s.w->currentPage(), int(gui::kScanTabStart));
    // Removing the last row returns to the start page. The removed file's name is recorded in
    // qsm.ini, the quick-scan base.
    QVERIFY(test::ReadFile(s.h.dataFolder() / "qsm.ini").find("notes.txt~") != std::string::npos);
}

void TestCleanup::scanFindingNothingOffersClose() {
    // With an empty fixture, the stats panel stays up with Close as its only way on. Scan stays
    // disabled until Close is pressed.
    Setup s(StartSwitch::None, false);
    QVERIFY(s.scan());
    auto* panel = s.cleanup().statsPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->nextButton()->text(), QString("Close"));
    QVERIFY(panel->nextButton()->isEnabled());
    QVERIFY(!panel->stopButton()->isEnabled());
    QCOMPARE(panel->folderLine()->text(), QString("Selected disks/folders are clean"));
    QVERIFY(!s.find<QPushButton>("btnScan")->isEnabled());
    QTest::mouseClick(panel->nextButton(), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QCOMPARE(s.w->currentPage(), int(gui::kScanTabStart));
    QVERIFY(s.find<QPushButton>("btnScan")->isEnabled());
}

void TestCleanup::statisticsRowsAndGroups() {
    Setup s;
    QVERIFY(s.scan());
    auto* panel = s.cleanup().statsPanel();
    using P = gui::StatsPanel;
    // The counts match the fixture: five files, no folders, 16 bytes. Only rows with a non-zero
    // result are highlighted.
    QCOMPARE(panel->value(P::kFilesFound), QString("5"));
    QCOMPARE(panel->value(P::kFoldersFound), QString("0"));
    QVERIFY(panel->rowHighlighted(P::kFilesFound));
    QVERIFY(!panel->rowHighlighted(P::kFoldersFound));
    QVERIFY(panel->rowHighlighted(P::kTotalSizeRow));
    QCOMPARE(panel->value(P::kTotalSizeRow), QString("16 bytes"));
    QVERIFY(panel->value(P::kTimeRow).contains(':'));
    QTableWidget* rows = panel->list();
    // Below kFirstGroupRow there is one row per group found, Temporary files (4) and the backup
    // group (1), so two group rows. Their names start with a space, as the keys below show.
    QCOMPARE(rows->rowCount(), int(P::kFirstGroupRow) + 2);
    QMap<QString, QString> groups;
    for (int r = P::kFirstGroupRow; r < rows->rowCount(); ++r) groups[rows->item(r, 0)->text()] = rows->item(r, 1)->text();
    QCOMPARE(groups.value(" Temporary files"), QString("4"));
    QCOMPARE(groups.value(" Editor backup copies (name ends with ~)"), QString("1"));
    QCOMPARE(panel->modeLine()->text(), QString("Finished"));
    // A second scan starts from an empty list: the earlier marks are gone.
    s.w->ShowPage(gui::kScanTabStart);
    // A second scan gives the same row count, so group rows from the first scan are not kept or
    // added twice.
    QVERIFY(s.scan());
    QCOMPARE(rows->rowCount(), int(P::kFirstGroupRow) + 2);
}

void TestCleanup::emptyFolderQuestion() {
    Setup s;
    QCheckBox* box = s.find<QCheckBox>("cb_EmptyFolders");
    QVERIFY(!box->isChecked());
    // A no to the warning turns the toggle back, so the box stays unchecked.
    s.h.prompter.answers = {false};
    QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    QVERIFY(!box->isChecked());
    QCOMPARE(s.h.prompter.boxes.last().text, QString("Experienced users only! \n\nTurn it on?"));
    QCOMPARE(s.h.prompter.boxes.last().caption, QString("Warning"));
    // A yes keeps the box checked and stores the choice, which FindEmpty reads back from a
    // reopened registry.
    s.h.prompter.answers = {true};
    box->click();
    QVERIFY(box->isChecked());
    auto registry = s.h.reopenRegistry();
    Options o(*registry, s.h.dataFolder());
    QVERIFY(o.FindEmpty());
    // All four modes off: no scan.
    for (const char* n : {"cb_TempFiles", "cb_TempFolders", "cb_EmptyFolders", "cb_CustomFolders"})
        s.find<QCheckBox>(n)->setChecked(false);
    QVERIFY(!s.find<QPushButton>("btnScan")->isEnabled());
}

void TestCleanup::quickScanNeedsABase() {
    Setup s;
    // The quick mode with no qsm.ini disables the mode group, shows the no-base label and disables
    // Scan.
    s.find<QRadioButton>("rbtnRapidex")->click();
    QVERIFY(!s.find<QGroupBox>("grpModes")->isEnabled());
    QVERIFY(s.find<QLabel>("lblNoBase")->isVisibleTo(s.w.get()));
    QVERIFY(!s.find<QPushButton>("btnScan")->isEnabled());
    // A base with one record: the scan can start; Clear base takes it away again.
    test::WriteFile(s.h.dataFolder() / "qsm.ini", "\"-1\",\"a.tmp\",\"" + s.tree.string() + "/\",\"Temporary files\"\r\n");
    // Switching to the default mode and back makes the page look at the base again. The base was
    // written after the first switch, so without this the page would not see it.
    s.find<QRadioButton>("rbtnDefault")->click();
    s.find<QRadioButton>("rbtnRapidex")->click();
    QVERIFY(s.find<QLabel>("lblBaseCount")->text().endsWith(": 1"));
    QVERIFY(s.find<QPushButton>("btnScan")->isEnabled());
    QVERIFY(s.scan());
    auto names = s.shownNames();
    QVERIFY(std::find(names.begin(), names.end(), "a.tmp") != names.end());
    s.w->ShowPage(gui::kScanTabStart);
    // Clear base deletes qsm.ini, so the quick mode has no base again and Scan is disabled.
    s.find<QPushButton>("lblClearBase")->click();
    QVERIFY(!fs::exists(s.h.dataFolder() / "qsm.ini"));
    QVERIFY(!s.find<QPushButton>("btnScan")->isEnabled());
}

void TestCleanup::targetListAddAndRemove() {
    Setup s;
    fs::create_directories(s.h.home() / "Work");
    // chooseFolder is replaced, so Insert adds this folder without a dialog. A newly added folder
    // is unchecked.
    s.start().chooseFolder = [&] { return QString::fromStdString((s.h.home() / "Work").string()); };
    QTest::keyClick(s.find<QTreeWidget>("DriveListBox"), Qt::Key_Insert);
    QTreeWidget* drives = s.find<QTreeWidget>("DriveListBox");
    QCOMPARE(drives->topLevelItemCount(), 2);
    QCOMPARE(drives->topLevelItem(1)->text(1), QString("Folder"));
    QCOMPARE(drives->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // The same folder again, in another spelling of its end: nothing added.
    s.start().AddUserFolder(QString::fromStdString((s.h.home() / "Work").string() + "/"));
    QCOMPARE(drives->topLevelItemCount(), 2);
    QVERIFY(test::ReadFile(s.h.dataFolder() / "userpath.ini").find("Work/\r\n") != std::string::npos);
    drives->topLevelItem(1)->setCheckState(0, Qt::Checked);
    auto registry = s.h.reopenRegistry();
    Options o(*registry, s.h.dataFolder());
    // Checking the row rewrites CheckedDrives with both paths, in list order, each ending with
    // ';'.
    QCOMPARE(QString::fromStdString(*o.CheckedDrives()),
             QString::fromStdString(s.tree.string() + "/;" + (s.h.home() / "Work").string() + "/;"));
    drives->setCurrentItem(drives->topLevelItem(1));
    QVERIFY(s.find<QPushButton>("btnRemove")->isEnabled());
    drives->setFocus();
    // Delete on the current row removes it from the list and its line from userpath.ini.
    QTest::keyClick(drives, Qt::Key_Delete);
    QCOMPARE(drives->topLevelItemCount(), 1);
    QVERIFY(test::ReadFile(s.h.dataFolder() / "userpath.ini").find("Work") == std::string::npos);
    // Nothing checked: no scan.
    drives->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!s.find<QPushButton>("btnScan")->isEnabled());
}

void TestCleanup::busyPanelAboveFifteenHundredRows() {
    Setup s(StartSwitch::None, false);
    // 1500 and 1501 rows sit on either side of the limit: the busy panel is shown only when there
    // are more than 1500 rows.
    for (int rows : {1500, 1501}) {
        auto& temps = s.cleanup().temps();
        temps.ClearItems();
        for (int i = 0; i < rows; ++i)
            temps.AddItem("f" + std::to_string(i) + ".tmp", s.tree.string() + "/", "Temporary files", 1, 0, -1);
        // Leaving the results page and coming back builds it again from the items just added.
        s.w->ShowPage(gui::kScanTabStart);
        s.w->ShowPage(gui::kScanTabResults);
        QCOMPARE(s.results().model()->rowCount(), rows);
        // AutoSelect checks every row, so inverting leaves none checked, and Delete becomes
        // disabled.
        s.find<QAction>("pmnu_TempList_Invert")->trigger();
        QCOMPARE(s.results().busyPanelShownLastTime(), rows > 1500);
        QVERIFY(!s.w->busyPanel()->isVisible());
        QCOMPARE(s.cleanup().view().CheckedCount(), 0u);  // all were checked by AutoSelect
        QVERIFY(!s.find<QToolButton>("btn_TempList_Delete")->isEnabled());
    }
}

void TestCleanup::declinedRemovalKeepsEverything() {
    Setup s;
    QVERIFY(s.scan());
    // The single queued answer declines the question. Files, rows and checks all stay, and qsm.ini
    // is never written.
    s.h.prompter.answers = {false};
    QSignalSpy removed(&s.cleanup(), &gui::CleanupModule::removalFinished);
    s.find<QToolButton>("btn_TempList_Delete")->click();
    QVERIFY(removed.wait(20000));
    QVERIFY(fs::exists(s.tree / "a.tmp"));
    QCOMPARE(s.results().model()->rowCount(), 5);
    QCOMPARE(s.cleanup().view().CheckedCount(), 5u);
    QVERIFY(!fs::exists(s.h.dataFolder() / "qsm.ini"));
    // The last box is the question itself: a declined removal shows no closing message.
    QCOMPARE(s.h.prompter.boxes.last().question, true);  // no closing message
}

void TestCleanup::autoDeleteRunsToTheEnd() {
    Setup s(StartSwitch::AutoDelete);
    // With AutoDelete, the start-up run scans, trashes and hides the window without asking.
    // keep.txt is untouched, and the removed file's .trashinfo is in the Trash.
    QTRY_VERIFY_WITH_TIMEOUT(!s.w->isVisible(), 20000);
    QVERIFY(!fs::exists(s.tree / "a.tmp"));
    QVERIFY(!fs::exists(s.tree / "sub" / "c.tmp"));
    QVERIFY(fs::exists(s.tree / "keep.txt"));
    QVERIFY(fs::exists(s.h.home() / ".local/share/Trash/info/a.tmp.trashinfo"));
    // Neither the confirmation nor the closing message (the one question is the start-up's
    // Recycle Bin question).
    for (const auto& box : s.h.prompter.boxes) {
        QVERIFY(!box.text.startsWith("Are you sure you want to delete"));
        QVERIFY(!box.text.startsWith("All selected items"));
    }
}

// The unattended removal is the start-up run's alone: once that run found nothing (or
// was stopped), a scan the user starts asks before deleting and the window stays.
void TestCleanup::autoDeleteBelongsToTheStartUpRunOnly_data() {
    QTest::addColumn<int>("startSwitch");
    QTest::newRow("/autodelete found nothing") << int(StartSwitch::AutoDelete);
    QTest::newRow("/autoscan found nothing") << int(StartSwitch::AutoScan);
}

void TestCleanup::autoDeleteBelongsToTheStartUpRunOnly() {
    QFETCH(int, startSwitch);
    Setup s(static_cast<StartSwitch>(startSwitch), false);
    // The start-up run ends. The short wait gives a hiding or deleting step that might still be
    // queued time to run before the window is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!s.cleanup().scanRunning(), 20000);
    QTest::qWait(200);
    QVERIFY(s.w->isVisible());
    QVERIFY(!s.w->state().AutoDeleteMode());
    // The empty start-up result is left behind before the user's own scan starts.
    s.cleanup().NextResult();
    s.w->ShowPage(gui::kScanTabStart);
    // late.tmp is written after the start-up run, so only the user's scan can find it.
    test::WriteFile(s.tree / "late.tmp", "late");
    int asked = s.h.prompter.questionCount();
    QVERIFY(s.scan());
    QCOMPARE(s.w->currentPage(), int(gui::kScanTabResults));
    QTest::qWait(100);
    // The scan itself asks nothing and deletes nothing. Only the Delete press adds a question:
    // exactly one confirmation.
    QCOMPARE(s.h.prompter.questionCount(), asked);  // nothing deleted by itself
    QVERIFY(fs::exists(s.tree / "late.tmp"));
    QSignalSpy removed(&s.cleanup(), &gui::CleanupModule::removalFinished);
    s.find<QToolButton>("btn_TempList_Delete")->click();
    QVERIFY(removed.wait(20000));
    QCOMPARE(s.h.prompter.questionCount(), asked + 1);
    QVERIFY(s.h.prompter.texts().filter("Are you sure you want to delete").size() == 1);
    QVERIFY(!fs::exists(s.tree / "late.tmp"));
    QTest::qWait(100);
    // After the removal the window is still shown: the unattended close belongs to the start-up
    // run only.
    QVERIFY(s.w->isVisible());
}

void TestCleanup::accessibleNamesOnEveryControl() {
    Setup s;
    QVERIFY(s.scan());
    for (QWidget* page : {static_cast<QWidget*>(s.cleanup().startPage()), static_cast<QWidget*>(s.cleanup().resultsPage()),
                          static_cast<QWidget*>(s.cleanup().statsPanel())}) {
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Widgets that take no focus, have no object name, or are menus are skipped. Names
            // starting with qt_ are the toolkit's own children.
            if (!w->focusPolicy() || w->objectName().isEmpty() || qobject_cast<QMenu*>(w)) continue;
            if (w->objectName().startsWith("qt_")) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
        }
    }
}

// An exclusion list that is there but cannot be read must not be taken as empty: the
// scan would offer the very files the user excluded.
void TestCleanup::unreadableExclusionListStopsTheScan() {
    Setup s;
    fs::path list = s.h.dataFolder() / "Config" / "uexclusions.ini";
    fs::create_directories(list.parent_path());
    fs::remove(list);
    // A dangling symlink makes the list exist by name but fail to read.
    fs::create_symlink(s.h.home() / "gone" / "uexclusions.ini", list);
    QPushButton* b = s.find<QPushButton>("btnScan");
    QVERIFY(b && b->isEnabled());
    // StartScan refuses: no stats panel appears, and a message names uexclusions.ini. The item
    // list stays empty, Scan stays usable and the fixture files are untouched.
    QVERIFY(!s.cleanup().StartScan());
    QVERIFY(!s.cleanup().statsPanel()->isVisible());
    QVERIFY(!s.h.prompter.boxes.isEmpty());
    bool told = false;
    for (const auto& box : s.h.prompter.boxes) told |= box.text.contains("uexclusions.ini");
    QVERIFY(told);
    QVERIFY(s.cleanup().temps().empty());
    QVERIFY(b->isEnabled());
    QVERIFY(fs::exists(s.tree / "a.tmp"));
}

// An exclusion written by the window protects the chosen item and nothing else, whatever
// wildcard characters its name holds; a path a list line cannot hold is refused aloud.
void TestCleanup::exclusionsMatchExactlyTheChosenItem_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("chosen");       // the row highlighted (its name)
    QTest::addColumn<QString>("chosenPath");   // relative to the tree
    QTest::addColumn<QStringList>("stillFound");
    QTest::addColumn<QStringList>("goneFromScan");
    QTest::addColumn<bool>("refused");
    // Each row gives the action, the highlighted row's name, its path, the look-alikes that must
    // still be found, the paths a new scan must not find, and whether the exclusion is refused. [,
    // ], * and ? in a name must match only themselves.
    QTest::newRow("local file odd[1].tmp")
        << "mnuLocalExclusion" << "odd[1].tmp" << "odd[1].tmp" << QStringList{"odd1.tmp", "x*y.tmp", "q?.tmp"}
        << QStringList{"odd[1].tmp"} << false;
    QTest::newRow("local file x*y.tmp")
        << "mnuLocalExclusion" << "x*y.tmp" << "x*y.tmp" << QStringList{"odd1.tmp", "xay.tmp", "q?.tmp"}
        << QStringList{"x*y.tmp"} << false;
    // The global exclusion of d[1]/ must not reach d1/in.tmp, nor odd[1].tmp in the fixture folder
    // itself.
    QTest::newRow("global folder d[1]")
        << "mnuGlobalExclusion" << "in.tmp" << "d[1]/in.tmp" << QStringList{"d1/in.tmp", "odd[1].tmp"}
        << QStringList{"d[1]/in.tmp"} << false;
    // A name holding a newline cannot be one line of a list. Its exclusion is refused with one
    // message, and the file is still found by the new scan.
    QTest::newRow("local file with a line break")
        << "mnuLocalExclusion" << "nl\nx.tmp" << "nl\nx.tmp" << QStringList{"nl\nx.tmp", "odd1.tmp"}
        << QStringList{} << true;
}

void TestCleanup::exclusionsMatchExactlyTheChosenItem() {
    QFETCH(QString, action);
    QFETCH(QString, chosen);
    QFETCH(QString, chosenPath);
    QFETCH(QStringList, stillFound);
    QFETCH(QStringList, goneFromScan);
    QFETCH(bool, refused);
    Setup s(StartSwitch::None, false);
    // These eight files are written into the empty fixture. Each is one byte, and two of the names
    // hold a wildcard pattern that would match a look-alike.
    for (const char* name : {"odd[1].tmp", "odd1.tmp", "x*y.tmp", "xay.tmp", "q?.tmp", "d[1]/in.tmp", "d1/in.tmp",
                             "nl\nx.tmp"})
        test::WriteFile(s.tree / name, "x");
    QVERIFY(s.scan());
    // Each shown row is mapped through ItemOf to its engine item, and then to a path relative to
    // the fixture. This tells d[1]/in.tmp apart from d1/in.tmp, which share a name.
    auto relative = [&] {
        QStringList out;
        auto* m = s.results().model();
        for (int r = 0; r < m->rowCount(); ++r) {
            std::size_t item = s.cleanup().view().ItemOf(static_cast<std::size_t>(r));
            out << QString::fromStdString(
                fs::path(s.cleanup().temps().FullPath(item)).lexically_relative(s.tree).string());
        }
        return out;
    };
    // The row of the chosen path (names like in.tmp are found twice).
    auto* sel = s.results().list()->selectionModel();
    sel->clearSelection();
    QStringList rows = relative();
    int at = rows.indexOf(chosenPath);
    QVERIFY2(at >= 0, qPrintable(rows.join(',')));
    QCOMPARE(s.results().model()->index(at, 0).data().toString(), chosen);
    sel->select(s.results().model()->index(at, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Counting boxes before the action makes refusal visible as exactly one more box, and success
    // as none.
    int boxes = s.h.prompter.boxes.size();
    s.find<QAction>(action.toLatin1().constData())->trigger();
    QCOMPARE(s.h.prompter.boxes.size(), boxes + (refused ? 1 : 0));
    if (refused) {
        QVERIFY(s.h.prompter.boxes.last().text.contains("line break"));
        QVERIFY(relative().contains(chosenPath));  // the row stays
    }
    // A fresh scan: the excluded item is not found, its look-alikes still are.
    s.cleanup().NextResult();
    s.w->ShowPage(gui::kScanTabStart);
    QVERIFY(s.scan());
    QStringList found = relative();
    for (const QString& p : stillFound) QVERIFY2(found.contains(p), qPrintable(p + " not in " + found.join(',')));
    for (const QString& p : goneFromScan) QVERIFY2(!found.contains(p), qPrintable(p + " in " + found.join(',')));
}

void TestCleanup::listsLetTabLeaveAndSpaceToggleFromAnyCell_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("results") << "TempFileList";
    QTest::newRow("targets") << "DriveListBox";
}

void TestCleanup::listsLetTabLeaveAndSpaceToggleFromAnyCell() {
    QFETCH(QString, list);
    Setup s;
    // The results list has rows only after a scan. The targets list already holds the fixture
    // folder.
    if (list == "TempFileList") QVERIFY(s.scan());
    test::VerifyListKeys(s.find<QAbstractItemView>(list.toLatin1().constData()));
}

QTEST_MAIN(TestCleanup)
#include "tst_cleanup.moc"
