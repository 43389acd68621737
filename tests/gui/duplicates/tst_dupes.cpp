// The duplicate finder's pages on the real engine: a fixture tree in a temporary home is
// searched by size and content, grouped, auto-selected, saved and loaded again, and
// deleted to the real freedesktop Trash.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "core/duplicates/dup_results.h"
#include "core/duplicates/dup_search.h"
#include "core/duplicates/search_settings.h"
#include "core/settings/settings.h"
#include "gui/duplicates/dup_settings_dialog.h"
#include "gui/duplicates/dupes_list_model.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/duplicates/dupes_results_page.h"
#include "gui/duplicates/dupes_search_page.h"
#include "gui/duplicates/dupes_settings_page.h"
#include "gui_harness.h"
#include "support/test_support.h"

using namespace tidyrex;
using namespace tidyrex::duplicates;
namespace fs = std::filesystem;

namespace {

// Presses a button the way assistive tools do. The button must have a non-empty accessible name,
// or the check fails. A failed QVERIFY here returns only from Press, while QtTest still records
// the failure against the running test.
void Press(QAbstractButton* b) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    QVERIFY(a);
    QVERIFY(!a->text(QAccessible::Name).isEmpty());
    // The press is an animated click: wait for it to land.
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The spy exists before the action, so a click emitted synchronously is already counted;
    // otherwise the check waits up to two seconds.
    QVERIFY(clicked.count() > 0 || clicked.wait(2000));
}

// Per-test fixture. It writes seven files under the harness home, with a report pair, three
// identical photo copies, a same-size decoy and a .doc file. It then stores duplicate settings
// (mask *.txt, size and content, no name) and the search mode before the window is created, so
// they are already in place when the window first reads settings.
struct Setup {
    test::GuiHarness h;
    fs::path tree;
    std::unique_ptr<gui::TfrmMain> w;

    Setup() {
        tree = h.home() / "fixture";
        test::WriteFile(tree / "one" / "report.txt", "quarterly figures");
        test::WriteFile(tree / "two" / "report copy.txt", "quarterly figures");
        test::WriteFile(tree / "one" / "photo.txt", "a picture, say");
        test::WriteFile(tree / "three" / "deep" / "photo.txt", "a picture, say");
        test::WriteFile(tree / "three" / "photo-old.txt", "a picture, say");
        test::WriteFile(tree / "same size.txt", "a picture, sax");  // same size, other content
        test::WriteFile(tree / "notes.doc", "quarterly figures");    // not matched by the mask
        Settings s(*h.registry);
        DupSettingsValues v;
        v.edtMask = "*.txt";
        v.cb_FileName = false;
        v.cb_FileSize = true;
        v.cb_Content = true;
        WriteDupSettings(s, v);
        StoreSearchMode(s, SearchMode::UserSettings);
        // The harness prompter's default answer is set to true, so prompts raised by the search
        // and delete flows below get a yes.
        h.prompter.defaultAnswer = true;
        w = h.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Replaces the folder picker so that the Add button adds the fixture tree without opening
        // a dialog; the lambda captures this, so it is only valid while the Setup lives.
        dupes().chooseFolder = [this] { return QString::fromStdString(tree.string()); };
    }
    gui::DupesModule& dupes() { return *w->dupes(); }
    gui::DupesResultsPage& results() { return *dupes().resultsPage(); }
    template <class T>
    T* find(const char* name) {
        return w->findChild<T*>(name);
    }
    // Runs one search over the fixture tree alone. Every path already listed is unchecked first,
    // and then Add appends the tree. The spy on searchFinished is created before Search is
    // pressed, so a finish emitted during the press is still seen. The wait is capped at 20
    // seconds, and the result tells the caller whether the search ended.
    bool search() {
        w->ShowPage(gui::kDupesTabSettings);
        auto* list = find<QListWidget>("lstPaths");
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
        Press(find<QPushButton>("btn_Dupes_Add"));
        QSignalSpy done(&dupes(), &gui::DupesModule::searchFinished);
        Press(find<QPushButton>("btn_Dupes_Search"));
        bool ok = done.count() > 0 || done.wait(20000);
        // On timeout, the current page and the prompter's texts are logged, which usually show a
        // dialog that stopped the search.
        if (!ok) qWarning() << "search did not end; page" << w->currentPage() << h.prompter.texts();
        return ok;
    }
    // The rows as text: "G1" for headers, the path for members, "*" when checked.
    std::vector<std::string> shape() {
        std::vector<std::string> out;
        auto* m = results().model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QModelIndex i = m->index(r, 0);
            // An empty column 1 marks a header row, whose column-0 text ("Group N") is used alone;
            // for a member, column 1 (its folder) and column 0 (its name) are joined with "/" to
            // give the full path compared with FullName below.
            std::string s = m->index(r, 1).data().toString().isEmpty()
                                ? i.data().toString().toStdString()
                                : (m->index(r, 1).data().toString() + "/" + i.data().toString()).toStdString();
            if (i.data(Qt::CheckStateRole).toInt() == Qt::Checked) s += "*";
            out.push_back(s);
        }
        return out;
    }
};

}  // namespace

// Each slot builds its own Setup, and so its own harness, fixture tree and main window.
class TestDupes : public QObject {
    Q_OBJECT
private slots:
    void searchGroupSaveLoadAutoSelectAndTrash();
    void listMenuFollowsTheSelectedRow();
    void searchWithNothingFound();
    void settingsDialogAndGroupEditor();
};

// Runs the whole flow on one window: search, compare with the engine, save, reload, auto-select,
// then trash with one file changed behind the list's back.
void TestDupes::searchGroupSaveLoadAutoSelectAndTrash() {
    Setup s;
    QVERIFY(s.search());
    // The search page's end state.
    auto* page = s.dupes().searchPage();
    QVERIFY(page->waitLabel()->text().startsWith("Searching was succesfully completed.\n\n"));
    // Six, because the mask *.txt keeps every fixture file except notes.doc.
    QCOMPARE(page->value(gui::DupesSearchPage::kFilesFound), QString("6"));
    // Five is the two reports plus the three photo copies. "same size.txt" passes the size check
    // against the photos, but differs in its last byte, so the content check drops it.
    QCOMPARE(page->value(gui::DupesSearchPage::kDuplicatesDetected), QString("5"));
    QCOMPARE(page->currentBar()->value(), 100);
    QCOMPARE(page->totalBar()->value(), 100);
    QVERIFY(!page->stopButton()->isEnabled());
    auto* resultsButton = s.find<QPushButton>("btn_Dupes_Results");
    QVERIFY(resultsButton->isEnabled());
    Press(resultsButton);
    QCOMPARE(s.w->currentPage(), int(gui::kDupesTabResults));
    // From here on, the tester checks the results model's consistency on every change and reports
    // breaches as QtTest failures.
    QAbstractItemModelTester tester(s.results().model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Grouped as the engine groups the same search.
    DupSearchRequest req;
    req.folders = {s.tree};
    req.mode = SearchMode::UserSettings;
    req.SearchMask = "*.txt";
    req.criteria = {.fileSize = true, .content = true};
    DupResults expected;
    expected.Build(RunDuplicateSearch(req, nullptr, {}).FoundDuplicates, req.mode, req.criteria);
    std::vector<std::string> want;
    for (const auto& r : expected.rows())
        want.push_back(r.kind == RowKind::Header ? "Group " + std::to_string(r.groupNumber) : r.record.FullName);
    const std::vector<std::string> shown = s.shape();
    QCOMPARE(shown, want);
    // Seven rows: two group headers plus five member files.
    QCOMPARE(shown.size(), std::size_t(7));
    QCOMPARE(s.results().statusText()->text(), QString("Total records: 5"));
    QCOMPARE(s.results().model()->columnCount(), 7);

    // Save list as, then Load from the settings page: the same list.
    fs::path list = s.h.home() / "saved, list.dupes";
    // The same path is returned for both save and load, so Load reads back exactly the file Save
    // As just wrote.
    s.dupes().chooseListFile = [&](bool save, const QString&) {
        Q_UNUSED(save);
        return QString::fromStdString(list.string());
    };
    Press(s.find<QToolButton>("btn_Dupes_SaveAs"));
    QVERIFY(fs::exists(list));
    // Leaving for the settings page empties the results model, shown by the zero row count, so the
    // rows after Load can only come from the saved file.
    s.w->ShowPage(gui::kDupesTabSettings);
    QCOMPARE(s.results().model()->rowCount(), 0);
    Press(s.find<QPushButton>("btn_Dupes_LoadList"));
    QCOMPARE(s.w->currentPage(), int(gui::kDupesTabResults));
    QCOMPARE(s.shape(), shown);

    // Auto: one unchecked file per group; the Delete button follows.
    auto* deleteButton = s.find<QToolButton>("btn_Dupes_Delete");
    // Delete stays disabled while no file is checked.
    QVERIFY(!deleteButton->isEnabled());
    s.results().selectionMenu()->findChild<QAction*>("pmnu_Dupes_Auto")->trigger();
    QVERIFY(deleteButton->isEnabled());
    int unchecked = 0, checked = 0;
    for (const auto& row : s.dupes().results().rows())
        if (row.kind == RowKind::File) (row.checked ? checked : unchecked)++;
    // Auto leaves one file per group unchecked: two groups give 2 unchecked, and the remaining 3
    // of the 5 files are checked.
    QCOMPARE(unchecked, 2);
    QCOMPARE(checked, 3);

    // One checked copy changes after the search: it is skipped and stays listed.
    std::string changed;
    for (const auto& row : s.dupes().results().rows())
        if (row.kind == RowKind::File && row.checked && row.record.FullName.find("photo") != std::string::npos) {
            changed = row.record.FullName;
            break;
        }
    QVERIFY(!changed.empty());
    // A checked photo copy gets longer content after the search, so at removal time it no longer
    // matches its group.
    test::WriteFile(changed, "a picture, say, longer now");
    QSignalSpy removed(&s.dupes(), &gui::DupesModule::removalFinished);
    Press(deleteButton);
    QVERIFY(removed.count() > 0 || removed.wait(20000));
    fs::path trash = s.h.home() / ".local/share/Trash";
    int trashed = 0;
    for (const auto& e : fs::directory_iterator(trash / "info")) trashed += e.path().extension() == ".trashinfo";
    // Two .trashinfo entries: three checked files minus the changed one, which must still be on
    // disk.
    QCOMPARE(trashed, 2);
    QVERIFY(fs::exists(changed));
    // What was not removed is reported.
    QVERIFY(!s.h.prompter.boxes.isEmpty());
    QVERIFY(s.h.prompter.boxes.last().text.contains(QString::fromStdString(changed)));
    // The changed file's group keeps its kept copy and itself; the other group is gone.
    const auto after = s.shape();
    // The report group lost its checked copy and would hold one file, so it disappears. The photo
    // group keeps its unchecked copy and the changed file: one header plus two members gives three
    // rows and two records.
    QCOMPARE(after.size(), std::size_t(3));
    QCOMPARE(s.results().statusText()->text(), QString("Total records: 2"));
}

// Checks that the context menu's actions follow the selected row's kind (none, header, file,
// missing file), and exercises the group actions they lead to.
void TestDupes::listMenuFollowsTheSelectedRow() {
    Setup s;
    QVERIFY(s.search());
    s.w->ShowPage(gui::kDupesTabResults);
    QMenu* menu = s.results().contextMenu();
    auto visible = [&](const char* name) { return menu->findChild<QAction*>(name)->isVisible(); };
    auto enabled = [&](const char* name) { return menu->findChild<QAction*>(name)->isEnabled(); };
    s.results().list()->selectionModel()->clearSelection();
    // prepareMenu is called directly instead of opening the menu, so the visibility and enabled
    // states can be read without a popup.
    s.results().prepareMenu();
    QVERIFY(visible("pm_Dupes_Execute") && !enabled("pm_Dupes_Execute"));
    QVERIFY(!visible("pm_Dupes_SelectGroup"));
    QVERIFY(!enabled("pm_Dupes_AddIgnore"));
    s.results().selectRow(0);  // a header
    s.results().prepareMenu();
    QVERIFY(visible("pm_Dupes_SelectGroup") && visible("pm_Dupes_RemoveGroupList"));
    QVERIFY(!visible("pm_Dupes_Execute") && !visible("pm_Dupes_RegroupList"));
    QVERIFY(visible("N8") && visible("N6"));
    // Select group through the menu checks the header and its members.
    menu->findChild<QAction*>("pm_Dupes_SelectGroup")->trigger();
    auto* m = s.results().model();
    QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(m->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A click on a member's box unchecks it and the header follows.
    QVERIFY(m->setData(m->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The Delete key on a header takes its group out of the list (files stay).
    s.results().selectRow(0);
    std::string member = s.dupes().results().rows()[1].record.FullName;
    // Row 0 here is the report group's header. Deleting it takes out the header and its two
    // members, so 7 rows become 4, and the photo group is renumbered to Group 1.
    QTest::keyClick(s.results().list(), Qt::Key_Delete);
    QVERIFY(fs::exists(member));
    QCOMPARE(m->rowCount(), 4);  // the three photos remain, renumbered
    QCOMPARE(m->index(0, 0).data().toString(), QString("Group 1"));
    // A file deleted behind the list's back: its row is a missing row offering Regroup only.
    fs::remove(s.dupes().results().rows()[1].record.FullName);
    s.dupes().results().MarkMissing();
    s.results().selectRow(1);
    s.results().prepareMenu();
    QVERIFY(visible("pm_Dupes_RegroupList") && !visible("pm_Dupes_Execute"));
    QCOMPARE(menu->defaultAction(), menu->findChild<QAction*>("pm_Dupes_RegroupList"));
    menu->findChild<QAction*>("pm_Dupes_RegroupList")->trigger();
    // Regroup drops the missing row, leaving one header and two files.
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(s.results().statusText()->text(), QString("Total records: 2"));
}

// A tree with one lone file: the search must still finish, report that nothing was found, and
// leave Results disabled.
void TestDupes::searchWithNothingFound() {
    Setup s;
    fs::remove_all(s.tree);
    test::WriteFile(s.tree / "lonely.txt", "alone");
    QVERIFY(s.search());
    QCOMPARE(s.dupes().searchPage()->waitLabel()->text(),
             QString("Searching was succesfully completed.\n\nThere are no duplicates was found."));
    QVERIFY(!s.find<QPushButton>("btn_Dupes_Results")->isEnabled());
}

void TestDupes::settingsDialogAndGroupEditor() {
    Setup s;
    s.w->ShowPage(gui::kDupesTabSettings);
    // Switching to MP3 Files adds the three tag columns; back removes them.
    s.find<QRadioButton>("rb_MP3Files")->click();
    QCOMPARE(s.dupes().state.SearchMask, std::string("*.mp3"));
    QCOMPARE(s.results().model()->columnCount(), 10);
    QVERIFY(!s.find<QComboBox>("cb_dupes_groups")->isEnabled());
    s.find<QRadioButton>("rb_FileGroups")->click();
    QCOMPARE(s.results().model()->columnCount(), 7);
    QVERIFY(s.find<QTextEdit>("memo0")->toPlainText().contains("[Search Settings]"));

    gui::TfrmDupSettings dialog(s.dupes(), 1);
    auto* view = dialog.findChild<QTableWidget*>("memo_Wildcards");
    QVERIFY(view->rowCount() > 0);
    QCOMPARE(view->item(0, 0)->text().left(2), QString("*."));
    // Default then Close stores nothing.
    dialog.findChild<QCheckBox*>("cb_GContent")->setChecked(false);
    dialog.Default();
    QVERIFY(dialog.findChild<QCheckBox*>("cb_GContent")->isChecked());  // content is a default
    dialog.findChild<QCheckBox*>("cb_GContent")->setChecked(false);
    dialog.findChild<QPushButton*>("btnClose")->click();
    {
        Settings st(*s.h.registry);
        QVERIFY(ReadDupSettings(st).cb_GContent);
    }
    // The editor: three new groups, an edit without ";", OK writes fgroups.ini.
    gui::TfrmDupAddNewGroup editor(s.dupes(), dialog.groups());
    auto* add = editor.findChild<QPushButton*>("btnAdd");
    for (int i = 0; i < 3; ++i) Press(add);
    auto* apply = editor.findChild<QPushButton*>("btnApply");
    QCOMPARE(apply->text(), QString("Edit"));
    QVERIFY(apply->isEnabled());
    Press(apply);
    QVERIFY(editor.editing());
    QVERIFY(!editor.findChild<QPushButton*>("btnOK")->isEnabled());
    editor.findChild<QLineEdit*>("edtWildcards")->setText("*.abc;*.xyz");
    Press(apply);
    QVERIFY(!editor.editing());
    QVERIFY(editor.OK());
    auto groups = LoadFileGroups(s.dupes().configFolder() / "fgroups.ini");
    QVERIFY(groups.size() >= 3);
    QCOMPARE(groups.back().id, std::string("New Group ID #3"));
    QCOMPARE(groups.back().wildcards, std::string("*.abc;*.xyz;"));
    QCOMPARE(groups[groups.size() - 2].id, std::string("New Group ID #2"));
    QCOMPARE(gui::ExtensionDescription("*.*"), QString());

    // Each dialog's Help opens its own page of the shipped manual.
    const struct {
        QDialog* dialog;
        const char* page;
    } helps[] = {{&dialog, "search_settings.html"}, {&editor, "groups_editor.html"}};
    for (const auto& help : helps) {
        s.h.opened.clear();
        auto* button = help.dialog->findChild<QPushButton*>("btnHelp");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("Help"));
        Press(button);
        QCOMPARE(s.h.opened.size(), 1);
        const QUrl url = s.h.opened.front();
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.fileName(), QString(help.page));
        QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toLocalFile()));
    }
}

// QTEST_MAIN creates the application and runs the four slots in order; the .moc include is needed
// because TestDupes is a Q_OBJECT declared in this .cpp.
QTEST_MAIN(TestDupes)
#include "tst_dupes.moc"
