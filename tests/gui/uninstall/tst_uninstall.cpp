// The uninstall page on a package database and package tools built by the test:
// the status file is the inventory, apt-get and dpkg are small scripts that simulate
// and remove as the real ones do, so loading, plans and removals run for real.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/settings.h"
#include "gui/note_balloon.h"
#include "gui/uninstall/removal_dialog.h"
#include "gui/uninstall/uninstall_model.h"
#include "gui/uninstall/uninstall_page.h"
#include "gui_harness.h"
#include "support/test_support.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

// Builds one status-file stanza for an installed package, ending in a blank line because the fake
// dpkg's awk reads blank-line-separated records (RS=""). Every package gets Installed-Size 2048,
// which the removal test sees as "2.00 Mb" freed.
std::string Stanza(const std::string& name, const std::string& maintainer, const std::string& version,
                   const std::string& section = "utils") {
    return "Package: " + name + "\nStatus: install ok installed\nSection: " + section +
           "\nInstalled-Size: 2048\nMaintainer: " + maintainer + " <m@example.org>\nArchitecture: amd64\nVersion: " +
           version + "\n\n";
}

// An environment variable for the scope.
struct EnvOverride {
    // `old` keeps the value from before the override, and `had` tells an unset variable apart from
    // one set to an empty value, so the destructor can put back exactly what was there.
    QByteArray name, old;
    bool had;
    // The old value and whether it was set are read in the initialiser list, before qputenv
    // overwrites the variable.
    EnvOverride(const char* n, const std::string& value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        qputenv(n, QByteArray::fromStdString(value));
    }
    // Runs at the end of the scope, so anything built inside the scope (such as a Setup) has
    // already seen the overridden value and been destroyed.
    ~EnvOverride() {
        if (had) qputenv(name.constData(), old);
        else qunsetenv(name.constData());
    }
};

// A package system in the home: a status file and the two tools as scripts.
struct Setup {
    // The harness supplies the home folder, the settings registry, the scripted prompter and the
    // data folder that the tests below read back.
    test::GuiHarness h;
    std::unique_ptr<gui::TfrmMain> w;
    gui::UninstallPage* page = nullptr;
    // `status` is the inventory that the page loads and the fake dpkg rewrites. `log` gets one
    // line for each package the fake dpkg really removed, so a test can tell a removal that ran
    // from one that was only planned.
    fs::path status, log;

    // Writes the inventory and the two scripts, then builds the window, points the page at them,
    // shows the uninstall tab and blocks until the first load is done. Each test therefore starts
    // with a loaded list.
    Setup() {
        fs::path tools = h.home() / "tools";
        status = tools / "status";
        log = tools / "removed.log";
        // Five packages, three of them from Acme. libdelta1 is in section libs, and the tests
        // below see it only once Show updates is on, so the default list has four rows.
        test::WriteFile(status, Stanza("alpha-tool", "Acme", "1.0") + Stanza("beta-editor", "Beta Corp", "2.0") +
                          Stanza("gamma-viewer", "Acme", "10.0") + Stanza("libdelta1", "Acme", "3", "libs") +
                          Stanza("zeta-game", "Zulu", "0.9"));
        // apt-get -s remove -- NAME: refuses zeta-game, else removes NAME alone.
        test::WriteFile(tools / "apt-get",
              "#!/bin/sh\n"
              "[ \"$4\" = zeta-game ] && { echo 'E: Unable to correct problems, you have held broken packages.'; exit 100; }\n"
              "grep -q \"^Package: $4\\$\" '" + status.string() + "' || { echo \"Package '$4' is not installed\"; exit 0; }\n"
              "echo \"Remv $4 [1.0]\"\n");
        // dpkg --remove -- NAMES: drops their stanzas.
        test::WriteFile(tools / "dpkg",
              "#!/bin/sh\nshift 2\nfor p in \"$@\"; do\n"
              "  echo \"Removing $p (1.0) ...\"; echo \"$p\" >> '" + log.string() + "'\n"
              "  awk -v p=\"$p\" 'BEGIN{RS=\"\";ORS=\"\\n\\n\"} $0 !~ (\"^Package: \" p \"\\n\") {print}' '" +
                  status.string() + "' > '" + status.string() + ".new' && mv '" + status.string() + ".new' '" +
                  status.string() + "'\n"
              "done\n");
        // owner_all replaces the mode with rwx for the owner only; without the execute bit the
        // page could not run either script.
        fs::permissions(tools / "apt-get", fs::perms::owner_all);
        fs::permissions(tools / "dpkg", fs::perms::owner_all);
        // The window is created only after the files exist.
        w = h.window();
        page = w->uninstallPage();
        // The package system is set to the test's status file and scripts, so no system package
        // tool or database is touched.
        platform::PackageSystem sys;
        sys.dpkgStatus = status;
        sys.aptGetProgram = tools / "apt-get";
        sys.dpkgProgram = tools / "dpkg";
        page->setPackageSystem(sys);
        w->show();
        // Showing the tab starts a load; the test that leaves and comes back shows that each visit
        // reloads.
        w->ShowPage(gui::kUninstallTab);
        waitLoaded();
    }
    // Loading runs while the event loop turns. QTRY polls and processes events for up to 10 s,
    // longer than its default, because the load involves files and programs.
    void waitLoaded() { QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 10000); }
    // Reads column 0 of each row as the model holds it; the model already reflects the search, the
    // publisher filter and the sort, so this is the list as shown.
    QStringList rows() const {
        QStringList out;
        auto* m = page->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        return out;
    }
    // Looks up a child of the page by objectName; the result is null when no child has that name.
    template <typename T>
    T* find(const char* name) const {
        return page->findChild<T*>(QLatin1String(name));
    }
    QAction* action(const char* name) const { return find<QAction>(name); }
    // ClearAndSelect with Rows makes this row the whole selection. Selection is separate from the
    // check marks, and both feed Delete and Uninstall.
    void select(int row) {
        page->list()->selectionModel()->select(page->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Sets the check through the model's CheckStateRole, the same path a click on the check box
    // takes.
    void check(int row) { page->model()->setData(page->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole); }
    // A header click as the mouse makes it.
    void clickHeader(int column) {
        QHeaderView* header = page->list()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
    // Reads the value back from the registry itself rather than from the page, so a match proves
    // it was written when the switch changed.
    std::optional<bool> setting(const char* value) {
        Settings s(*h.registry);
        s.OpenKey(gui::kUninstallSettingsKey, false);
        return s.ReadBool(value);
    }
};

}  // namespace

// Each slot builds its own Setup, so every test starts from the same fresh inventory and home.
class TestUninstall : public QObject {
    Q_OBJECT
private slots:
    void showsTheInventorySortedWithPublishersAndTotal();
    void searchFiltersOnEachKeyAndThePlaceholderGivesWay();
    void publisherFilterAndRefreshKeepingIt();
    void hideAndRestoreWithShowHidden();
    void headerClicksShareOneDirection();
    void checksSelectAllAndActionStates();
    void removalShowsThePlanAndRemovesOnYes();
    void removalThatCannotStartOffersHiding();
    void controlsHaveNamesAndWorkByAccessibility();
    void addRemoveProgramsStartsTheSoftwareCentre();
};

void TestUninstall::showsTheInventorySortedWithPublishersAndTotal() {
    Setup s;
    // The tester watches the model for the whole test, reloads included, and fails the test on any
    // inconsistent signal or index.
    QAbstractItemModelTester tester(s.page->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Sorted by name ascending; libdelta1 is missing because libraries are off by default.
    QCOMPARE(s.rows(), (QStringList{"alpha-tool", "beta-editor", "gamma-viewer", "zeta-game"}));
    QCOMPARE(s.page->statusText(), QString("Total programs: 4"));
    QStringList publishers;
    for (int i = 0; i < s.page->groups()->count(); ++i) publishers << s.page->groups()->itemText(i);
    // Each publisher appears once (Acme has three packages), sorted, after the "All publishers"
    // entry.
    QCOMPARE(publishers, (QStringList{"All publishers", "Acme", "Beta Corp", "Zulu"}));
    // Row 2 is gamma-viewer; its version is shown as the stored text "10.0".
    QCOMPARE(s.page->model()->index(2, gui::UninstallModel::kVersion).data().toString(), QString("10.0"));
    QCOMPARE(s.page->model()->index(2, gui::UninstallModel::kPublisher).data().toString(), QString("Acme"));
    QCOMPARE(s.page->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The libraries come with Show updates, with the update icon; the switch is stored at once.
    s.action("ShowUpdates")->trigger();
    // libdelta1 sorts between gamma-viewer and zeta-game, so it lands at row 3, and its icon must
    // be model icon 2.
    QCOMPARE(s.rows().size(), 5);
    QCOMPARE(s.page->model()->index(3, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             s.page->model()->icon(2).cacheKey());
    QCOMPARE(s.setting("Uninstall_Show_Updates"), std::optional<bool>(true));
    // Leaving writes the column widths.
    s.page->list()->setColumnWidth(gui::UninstallModel::kVersion, 133);
    // Switching to another page is what writes the widths.
    s.w->ShowPage(gui::kScanTabStart);
    Settings st(*s.h.registry);
    st.OpenKey(gui::kUninstallSettingsKey, false);
    QCOMPARE(st.ReadInteger("Uninstall_Version_Width"), std::optional<std::int32_t>(133));
    QCOMPARE(s.page->model()->rowCount(), 0);  // the inventory is freed
    // Coming back reads them again.
    s.w->ShowPage(gui::kUninstallTab);
    s.waitLoaded();
    QCOMPARE(s.page->list()->columnWidth(gui::UninstallModel::kVersion), 133);
    QVERIFY(s.action("ShowUpdates")->isChecked());
    QCOMPARE(s.rows().size(), 5);
}

void TestUninstall::searchFiltersOnEachKeyAndThePlaceholderGivesWay() {
    Setup s;
    QLineEdit* search = s.page->search();
    QLabel* placeholder = s.page->searchPlaceholder();
    // The placeholder shows while the field is empty and has no focus.
    QTRY_VERIFY(placeholder->isVisible());
    QCOMPARE(placeholder->text(), QString("Search"));
    QVERIFY(placeholder->font().bold());
    // Its right edge lies past the middle of the field.
    QVERIFY(placeholder->geometry().right() > search->width() / 2);  // at the right edge
    search->setFocus();
    QTRY_VERIFY(!placeholder->isVisible());
    // Filtering follows each key. Every shown name contains "a", so all four rows stay.
    QTest::keyClicks(search, "a");
    QCOMPARE(s.rows(), (QStringList{"alpha-tool", "beta-editor", "gamma-viewer", "zeta-game"}));
    // No name contains "acm", so only Acme's packages match: alpha-tool and gamma-viewer
    // (libdelta1 is hidden as a library). The total follows the filter.
    QTest::keyClicks(search, "cm");  // "acm": the publisher Acme
    QCOMPARE(s.rows(), (QStringList{"alpha-tool", "gamma-viewer"}));
    QCOMPARE(s.page->statusText(), QString("Total programs: 2"));
    // "acmx" matches no name or publisher.
    QTest::keyClicks(search, "x");
    QCOMPARE(s.rows().size(), 0);
    search->clear();
    QCOMPARE(s.rows().size(), 4);
    // With the field empty, moving focus away brings the placeholder back.
    s.page->list()->setFocus();
    QTRY_VERIFY(placeholder->isVisible());
}

void TestUninstall::publisherFilterAndRefreshKeepingIt() {
    Setup s;
    // The combo holds All publishers, Acme, Beta Corp, Zulu, so index 3 is Zulu.
    s.page->groups()->setCurrentIndex(3);  // Zulu
    QCOMPARE(s.rows(), (QStringList{"zeta-game"}));
    // With one publisher the search does not look at the publisher.
    QTest::keyClicks(s.page->search(), "zulu");
    QCOMPARE(s.rows().size(), 0);
    s.page->search()->clear();
    // F5: reloaded, the same publisher while the publishers stay the same.
    s.page->list()->setFocus();
    // loading() is already true straight after the key, so the reload runs while the event loop
    // turns.
    QTest::keyClick(s.page->list(), Qt::Key_F5);
    QVERIFY(s.page->loading());
    s.waitLoaded();
    QCOMPARE(s.page->groups()->currentIndex(), 3);
    QCOMPARE(s.rows(), (QStringList{"zeta-game"}));
    // A new publisher: back to all publishers.
    test::WriteFile(s.status, test::ReadFile(s.status) + Stanza("omega", "Newcomer", "1"));
    QTest::keyClick(s.page->list(), Qt::Key_F5);
    s.waitLoaded();
    QCOMPARE(s.page->groups()->currentIndex(), 0);
    QCOMPARE(s.page->groups()->count(), 5);
    QCOMPARE(s.rows().size(), 5);
}

void TestUninstall::hideAndRestoreWithShowHidden() {
    Setup s;
    s.select(1);  // beta-editor
    // Hide works on the selected row: it leaves the view and is written to hidden.ini, one name
    // per line with CRLF endings.
    s.action("pmnu_Uninstall_Hide")->trigger();
    QCOMPARE(s.rows(), (QStringList{"alpha-tool", "gamma-viewer", "zeta-game"}));
    fs::path hidden = s.h.dataFolder() / "Config" / "hidden.ini";
    QCOMPARE(QString::fromStdString(test::ReadFile(hidden)), QString("beta-editor\r\n"));
    // Show hidden: back in view, with the hidden icon; the switch is stored at once.
    s.action("ShowHidden")->trigger();
    QCOMPARE(s.setting("Uninstall_Show_Hidden"), std::optional<bool>(true));
    QCOMPARE(s.rows().size(), 4);
    QCOMPARE(s.page->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             s.page->model()->icon(1).cacheKey());
    // Hiding with Show hidden on keeps the row in view.
    s.select(0);
    s.action("pmnu_Uninstall_Hide")->trigger();
    QCOMPARE(s.rows().size(), 4);
    // Hidden entries stay hidden across a reload.
    QTest::keyClick(s.page->list(), Qt::Key_F5);
    s.waitLoaded();
    s.select(1);
    s.action("pmnu_Uninstall_Restore")->trigger();
    s.select(0);
    s.action("pmnu_Uninstall_Restore")->trigger();
    // Restoring the last hidden entry removes the file rather than leaving it empty.
    QVERIFY(!fs::exists(hidden));  // the last restore deletes the file
    // With Show hidden off again, nothing is hidden any more, so all four rows show.
    s.action("ShowHidden")->trigger();
    QCOMPARE(s.rows().size(), 4);
}

void TestUninstall::headerClicksShareOneDirection() {
    Setup s;
    // The list starts sorted by name ascending; this click flips the shared direction to
    // descending.
    s.clickHeader(0);
    QCOMPARE(s.rows(), (QStringList{"zeta-game", "gamma-viewer", "beta-editor", "alpha-tool"}));
    s.clickHeader(0);
    QCOMPARE(s.rows(), (QStringList{"alpha-tool", "beta-editor", "gamma-viewer", "zeta-game"}));
    // The version column continues from the last direction: descending, compared as text.
    s.clickHeader(1);
    QCOMPARE(s.rows(), (QStringList{"beta-editor", "gamma-viewer", "alpha-tool", "zeta-game"}));
    QCOMPARE(s.page->list()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A reload sorts by name ascending again.
    QTest::keyClick(s.page->list(), Qt::Key_F5);
    s.waitLoaded();
    QCOMPARE(s.rows(), (QStringList{"alpha-tool", "beta-editor", "gamma-viewer", "zeta-game"}));
}

void TestUninstall::checksSelectAllAndActionStates() {
    Setup s;
    auto* uninstall = s.find<QToolButton>("btnUninstall");
    // With nothing checked or selected, Uninstall and Hide are disabled.
    QVERIFY(!uninstall->isEnabled());
    QVERIFY(!s.action("pmnu_Uninstall_Hide")->isEnabled());
    // One checked row is enough to enable Uninstall and Restore.
    s.check(2);
    QVERIFY(uninstall->isEnabled());
    QVERIFY(s.action("pmnu_Uninstall_Restore")->isEnabled());
    // A check survives filtering it out and back in.
    QTest::keyClicks(s.page->search(), "alpha");
    QVERIFY(!uninstall->isEnabled());  // rows in view, none checked or selected
    // Select all checks only the rows in view, here alpha-tool.
    s.action("pmnu_Uninstall_SelectAll")->trigger();  // only alpha-tool
    s.page->search()->clear();
    // Rows 0 and 2, alpha-tool and gamma-viewer, are checked; beta-editor between them is not.
    QCOMPARE(s.page->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(s.page->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(s.page->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    s.action("pmnu_Uninstall_SelectNone")->trigger();
    QVERIFY(!s.page->screen().AnyChecked());
    QVERIFY(!uninstall->isEnabled());
    // With nothing checked or selected, Delete does nothing.
    s.page->list()->clearSelection();
    s.page->list()->setFocus();
    QTest::keyClick(s.page->list(), Qt::Key_Delete);
    QVERIFY(!s.page->removing());
    QVERIFY(!s.page->removalDialog());
}

void TestUninstall::removalShowsThePlanAndRemovesOnYes() {
    Setup s;
    s.check(0);  // alpha-tool
    s.check(2);  // gamma-viewer
    // removalFinished fires once for the whole run, not once per package.
    QSignalSpy finished(s.page, &gui::UninstallPage::removalFinished);
    s.find<QToolButton>("btnUninstall")->click();
    // removing() turns true on the click; the plan comes later, once the simulation has run.
    QVERIFY(s.page->removing());
    QTRY_VERIFY(s.page->removalDialog() && s.page->removalDialog()->waitingForAnswer());
    gui::TfrmRemoval* dialog = s.page->removalDialog();
    // While a removal runs, Uninstall stays off so no second command can start.
    QVERIFY(!s.find<QToolButton>("btnUninstall")->isEnabled());  // no other command meanwhile
    // The fake apt-get prints one Remv line, so the plan lists just that package.
    QCOMPARE(dialog->planList()->topLevelItemCount(), 1);
    QCOMPARE(dialog->planList()->topLevelItem(0)->text(0), QString("alpha-tool"));
    QVERIFY(dialog->questionText().contains("alpha-tool"));
    // Installed-Size 2048 is in KiB, so the freed size shows as 2.00 Mb.
    QVERIFY(dialog->freedText().contains("2.00 Mb"));
    QVERIFY(dialog->commandText().contains("--remove -- alpha-tool"));
    // Yes runs dpkg for alpha-tool; only then is gamma-viewer simulated.
    dialog->yesButton()->click();
    // The second entry's plan, after the first removal ran.
    QTRY_VERIFY(dialog->waitingForAnswer() && dialog->planList()->topLevelItem(0)->text(0) == "gamma-viewer");
    QVERIFY(dialog->outputText().contains("Removing alpha-tool (1.0) ..."));
    // No declines gamma-viewer, which ends the run.
    dialog->noButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(dialog->closeButton()->isEnabled());
    QVERIFY(dialog->outputText().contains("alpha-tool was removed."));
    QVERIFY(dialog->outputText().contains("gamma-viewer was not removed."));
    // The log shows dpkg was called for alpha-tool alone.
    QCOMPARE(QString::fromStdString(test::ReadFile(s.log)), QString("alpha-tool\n"));
    // The finished removal reloads the list; alpha-tool is gone from the status file.
    s.waitLoaded();
    QCOMPARE(s.rows(), (QStringList{"beta-editor", "gamma-viewer", "zeta-game"}));
    QVERIFY(!s.page->screen().AnyChecked());  // marks are lost by the reload
    dialog->closeButton()->click();
    QVERIFY(!dialog->isVisible());
}

void TestUninstall::removalThatCannotStartOffersHiding() {
    Setup s;
    // The window asks questions of its own at start-up, so the count is taken as a baseline.
    const int before = s.h.prompter.questionCount();  // the frame's own start-up questions
    // The scripted prompter answers yes to the one question expected: whether to hide what cannot
    // be removed.
    s.h.prompter.answers = {true};
    // The fake apt-get exits with 100 for zeta-game, so the plan never forms.
    s.select(3);  // zeta-game: the package manager refuses
    s.page->list()->setFocus();
    QTest::keyClick(s.page->list(), Qt::Key_Delete);
    QVERIFY(s.page->removing());
    QTRY_VERIFY_WITH_TIMEOUT(!s.page->removing(), 10000);
    s.waitLoaded();
    // Exactly one new question was asked.
    QCOMPARE(s.h.prompter.questionCount(), before + 1);
    QString question = s.h.prompter.boxes.back().text;
    QVERIFY(question.contains("zeta-game"));
    QVERIFY(question.contains("held broken packages"));  // the tool's own message
    QVERIFY(s.page->removalDialog()->outputText().contains("could not start"));
    // The yes answer hid zeta-game, so it leaves the list and is written to hidden.ini.
    QCOMPARE(s.rows(), (QStringList{"alpha-tool", "beta-editor", "gamma-viewer"}));
    QCOMPARE(QString::fromStdString(test::ReadFile(s.h.dataFolder() / "Config" / "hidden.ini")), QString("zeta-game\r\n"));
    // dpkg never ran, so the stanza is still in the status file.
    QVERIFY(test::ReadFile(s.status).find("zeta-game") != std::string::npos);  // never removed
}

void TestUninstall::controlsHaveNamesAndWorkByAccessibility() {
    Setup s;
    // Every control must exist under its objectName and have a non-empty accessible name.
    for (const char* name : {"tb_Uninstall", "btnUninstall", "btn_Uninstall_View", "btn_Uninstall_Items", "btnTools",
                             "btnShowNote", "UninstallGroups", "edt_Uninstall_Search", "UninstallVirtualList",
                             "bpTotal"}) {
        auto* w = s.page->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(w, name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
    }
    // The search label only has to exist under its name.
    QVERIFY(s.page->findChild<QLabel*>("lbl_Uninstall_Search"));
    for (const char* name : {"pmnu_Uninstall_View", "pmnu_Uninstall", "pmnu_Tools"})
        QVERIFY2(s.page->findChild<QMenu*>(QLatin1String(name)), name);
    // Every action must exist and carry text.
    for (const char* name : {"ShowUpdates", "ShowHidden", "pmnu_Uninstall_Hide", "pmnu_Uninstall_Restore",
                             "pmnu_Uninstall_SelectAll", "pmnu_Uninstall_SelectNone", "pmnu_Uninstall_Refresh",
                             "pmnu_Tools_AddRemoveSoft"}) {
        QAction* a = s.action(name);
        QVERIFY2(a && !a->text().isEmpty(), name);
    }
    QCOMPARE(s.action("pmnu_Uninstall_Refresh")->shortcut(), QKeySequence(Qt::Key_F5));
    // An accessible press does what a click does.
    auto press = [](QWidget* w) {
        QAccessible::queryAccessibleInterface(w)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    // The note button shows a NoteBalloon on the window; closing it keeps it from covering later
    // steps.
    press(s.find<QToolButton>("btnShowNote"));
    auto* balloon = s.w->findChild<gui::NoteBalloon*>();
    QVERIFY(balloon && balloon->isVisible());
    s.w->closeNote();
    // The accessible press on Uninstall uses the selection, as Delete does.
    s.select(0);
    press(s.find<QToolButton>("btnUninstall"));
    QVERIFY(s.page->removing());
    QTRY_VERIFY(s.page->removalDialog() && s.page->removalDialog()->waitingForAnswer());
    // Declining through accessibility ends the run with nothing removed, so four rows come back
    // after the reload.
    press(s.page->removalDialog()->noButton());
    QTRY_VERIFY(!s.page->removing());
    s.waitLoaded();
    QCOMPARE(s.rows().size(), 4);
    // Keyboard: Ctrl+A in the list checks every row.
    s.page->list()->setFocus();
    // Row 3 is zeta-game, the last row, so a check there shows that all rows were checked.
    QTest::keyClick(s.page->list(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(s.page->model()->index(3, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
}

void TestUninstall::addRemoveProgramsStartsTheSoftwareCentre() {
    // The temporary folder holds the desktop entries and the marker and is removed when the test
    // ends.
    QTemporaryDir dirs;
    fs::path root = dirs.path().toStdString();
    {
        // None installed: the entry is disabled.
        EnvOverride none("XDG_DATA_DIRS", (root / "empty").string());
        Setup s;
        QVERIFY(!s.action("pmnu_Tools_AddRemoveSoft")->isEnabled());
    }
    fs::path marker = root / "started";
    // The PackageManager category makes this entry the one chosen. Exec runs touch on the marker,
    // and %U is a field code for the launched program.
    test::WriteFile(root / "share/applications/zz-centre.desktop",
          "[Desktop Entry]\nType=Application\nName=Software Centre\nCategories=System;PackageManager;\n"
          "Exec=/usr/bin/touch " + marker.string() + " %U\n");
    // This entry sorts first by file name but has no PackageManager category, and the tooltip test
    // shows it is not taken.
    test::WriteFile(root / "share/applications/aa-other.desktop",
          "[Desktop Entry]\nType=Application\nName=Other\nCategories=System;\nExec=/bin/false\n");
    // The override is in place before Setup builds the window.
    EnvOverride dataDirs("XDG_DATA_DIRS", (root / "share").string());
    Setup s;
    QAction* a = s.action("pmnu_Tools_AddRemoveSoft");
    QVERIFY(a->isEnabled());
    QCOMPARE(a->toolTip(), QString("Software Centre"));
    a->trigger();
    // The program is launched apart from the test, so its marker is polled for.
    QTRY_VERIFY(fs::exists(marker));
}

// QTEST_MAIN makes the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestUninstall)
#include "tst_uninstall.moc"
