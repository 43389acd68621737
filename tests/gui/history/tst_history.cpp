// The duplicate results' link actions and Menu > Removal history on the real engine:
// copies replaced by hard links and made files of their own again from the history,
// copies trashed and restored, with the place of one taken (the user keeps both).

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include "core/duplicates/search_settings.h"
#include "core/settings/settings.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/duplicates/dupes_results_page.h"
#include "gui/removal_history_dialog.h"
#include "gui_harness.h"
#include "platform/file_links.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::duplicates;
namespace fs = std::filesystem;

namespace {

// Builds one search fixture under the harness home: three files with the same bytes, dated so that
// a.txt is 48 hours and b.txt 24 hours older than c.txt. It stores duplicate settings that match
// *.txt by size and content, has every prompt answered yes, and shows the main window with its
// folder chooser answering the fixture path.
struct Setup {
    test::GuiHarness h;
    fs::path tree;
    std::unique_ptr<gui::TfrmMain> w;

    Setup() {
        tree = h.home() / "fixture";
        for (const char* n : {"a.txt", "b.txt", "c.txt"}) test::WriteFile(tree / n, "the same bytes");
        // The ages are set relative to c.txt's own time, so the order a < b < c holds whatever the
        // clock reads when the test runs.
        fs::last_write_time(tree / "a.txt", fs::last_write_time(tree / "c.txt") - std::chrono::hours(48));
        fs::last_write_time(tree / "b.txt", fs::last_write_time(tree / "c.txt") - std::chrono::hours(24));
        Settings s(*h.registry);
        DupSettingsValues v;
        v.edtMask = "*.txt";
        // The three names differ, so name matching is switched off and size plus content alone put
        // the files in one group.
        v.cb_FileName = false;
        v.cb_FileSize = true;
        v.cb_Content = true;
        WriteDupSettings(s, v);
        StoreSearchMode(s, SearchMode::UserSettings);
        // Any question without a queued answer, such as a removal confirmation, gets yes.
        h.prompter.defaultAnswer = true;
        w = h.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->dupes()->chooseFolder = [this] { return QString::fromStdString(tree.string()); };
    }
    gui::DupesModule& dupes() { return *w->dupes(); }
    gui::DupesResultsPage& results() { return *dupes().resultsPage(); }

    // Searches the fixture and checks every copy but c.txt.
    bool searchAndSelect() {
        w->ShowPage(gui::kDupesTabSettings);
        auto* list = w->findChild<QListWidget*>("lstPaths");
        // Unchecks every path already listed, so only the folder added next is searched.
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
        w->findChild<QPushButton*>("btn_Dupes_Add")->click();
        // The spy exists before the click, so a search that ends inside click() is still counted;
        // count() is checked first, then up to 20 s are waited.
        QSignalSpy done(&dupes(), &gui::DupesModule::searchFinished);
        w->findChild<QPushButton*>("btn_Dupes_Search")->click();
        // Returns false instead of using QVERIFY, because QVERIFY only works in a void function;
        // callers wrap the result in QVERIFY.
        if (!(done.count() > 0 || done.wait(20000))) return false;
        w->ShowPage(gui::kDupesTabResults);
        w->findChild<QAction*>("pmnu_Dupes_Auto")->trigger();
        return true;
    }
    // Triggers a removal or link action and waits up to 20 s for removalFinished, using the same
    // order as the search: spy first, then trigger.
    bool runAndWait(QAction* action) {
        QSignalSpy ended(&dupes(), &gui::DupesModule::removalFinished);
        action->trigger();
        return ended.count() > 0 || ended.wait(20000);
    }
};

// A false result from restore() means the dialog did not start; wholeRun true restores the run,
// and false restores only the checked items, as the two tests use it.
bool restoreAndWait(gui::RemovalHistoryDialog& d, bool wholeRun) {
    QSignalSpy ended(&d, &gui::RemovalHistoryDialog::restoreFinished);
    if (!d.restore(wholeRun)) return false;
    return ended.count() > 0 || ended.wait(20000);
}

}  // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void hardLinksFromTheDeleteMenuAreUndoneFromTheHistory();
    void trashedCopiesComeBackAndATakenPlaceKeepsBoth();
};

void TestHistory::hardLinksFromTheDeleteMenuAreUndoneFromTheHistory() {
    Setup s;
    QVERIFY(s.searchAndSelect());
    QAction* hard = s.results().linkHardAction();
    // The hard-link action sits in the delete menu and is enabled once the auto selection has
    // checked copies; the reflink action is enabled too.
    QVERIFY(s.results().deleteMenu()->actions().contains(hard));
    QVERIFY(hard->isEnabled());
    QVERIFY(s.results().linkReflinkAction()->isEnabled());
    QVERIFY(s.runAndWait(hard));
    // SameFile holding for a/c and b/c shows that both checked copies now share c.txt's file.
    QVERIFY(platform::SameFile(s.tree / "a.txt", s.tree / "c.txt"));
    QVERIFY(platform::SameFile(s.tree / "b.txt", s.tree / "c.txt"));
    // The report counts the two linked copies, a.txt and b.txt; the texts are joined so the
    // message is found in whichever box shows it.
    QVERIFY(s.h.prompter.texts().join('\n').contains("2 file(s) replaced by links"));

    // Built after the run, so it lists that single run; column 2 of a run names its kind and
    // column 1 of an item gives its state.
    gui::RemovalHistoryDialog d(*s.w);
    QCOMPARE(d.runs()->topLevelItemCount(), 1);
    QCOMPARE(d.runs()->topLevelItem(0)->text(2), QString("hardlink"));
    QCOMPARE(d.items()->topLevelItemCount(), 2);
    QCOMPARE(d.items()->topLevelItem(0)->text(1), QString("can be restored"));
    // Nothing checked: only the whole run can be restored.
    QVERIFY(!d.findChild<QPushButton*>("btnRestoreItems")->isEnabled());
    QVERIFY(d.findChild<QPushButton*>("btnRestoreRun")->isEnabled());
    QVERIFY(restoreAndWait(d, true));
    // Each copy is a file of its own again and still holds the original bytes.
    QVERIFY(!platform::SameFile(s.tree / "a.txt", s.tree / "c.txt"));
    QVERIFY(!platform::SameFile(s.tree / "b.txt", s.tree / "c.txt"));
    QCOMPARE(test::ReadFile(s.tree / "a.txt"), std::string("the same bytes"));
    // The history shows what came back.
    QCOMPARE(d.runs()->topLevelItem(0)->text(4), QString("2"));
    QCOMPARE(d.items()->topLevelItem(0)->text(1), QString("restored"));
    // Once every item of the run is back, the run can no longer be restored.
    QVERIFY(!d.findChild<QPushButton*>("btnRestoreRun")->isEnabled());
}

void TestHistory::trashedCopiesComeBackAndATakenPlaceKeepsBoth() {
    Setup s;
    QVERIFY(s.searchAndSelect());
    // The first action of the delete menu is the one this test expects to move the copies to the
    // trash.
    QVERIFY(s.runAndWait(s.results().deleteMenu()->actions().first()));
    QVERIFY(!fs::exists(s.tree / "a.txt"));
    QVERIFY(!fs::exists(s.tree / "b.txt"));
    // A new a.txt now holds the trashed copy's place, so restoring that copy has to clash with it.
    test::WriteFile(s.tree / "a.txt", "a newer file");

    gui::RemovalHistoryDialog d(*s.w);
    QCOMPARE(d.runs()->topLevelItemCount(), 1);
    auto* items = d.items();
    QCOMPARE(items->topLevelItemCount(), 2);
    // Row order is not assumed; the a.txt row is found by its path suffix.
    int taken = -1;
    for (int i = 0; i < 2; ++i)
        if (items->topLevelItem(i)->text(0).endsWith("a.txt")) taken = i;
    QVERIFY(taken >= 0);
    QCOMPARE(items->topLevelItem(taken)->text(1), QString("can be restored; its place is taken"));
    // Checking only that row enables Restore items and makes restore(false) bring back a.txt
    // alone.
    items->topLevelItem(taken)->setCheckState(0, Qt::Checked);
    QVERIFY(d.findChild<QPushButton*>("btnRestoreItems")->isEnabled());
    // Exactly one more question must be asked, the clash question, and its queued yes means keep
    // both.
    const int asked = s.h.prompter.questionCount();
    s.h.prompter.answers = {true};  // keep both
    QVERIFY(restoreAndWait(d, false));
    QCOMPARE(s.h.prompter.questionCount(), asked + 1);
    QCOMPARE(test::ReadFile(s.tree / "a.txt"), std::string("a newer file"));
    // Keeping both leaves the newer file in place and puts the restored copy beside it, with "
    // (restored)" inserted before the extension.
    QCOMPARE(test::ReadFile(s.tree / "a (restored).txt"), std::string("the same bytes"));
    QVERIFY(!fs::exists(s.tree / "b.txt"));  // not chosen
    // The whole-run restore afterwards brings back the item still in the trash, b.txt.
    QVERIFY(restoreAndWait(d, true));
    QCOMPARE(test::ReadFile(s.tree / "b.txt"), std::string("the same bytes"));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
