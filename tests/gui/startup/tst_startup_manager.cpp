// The Startup page on real autostart folders in a home of the test's own: the user's
// folder ($XDG_CONFIG_HOME/autostart) and a system folder ($XDG_CONFIG_DIRS/autostart).
// Each step is driven through the page's controls; afterwards the files on disk are
// checked against the freedesktop autostart rules and desktop-file-validate.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <functional>

#include "core/settings/settings.h"
#include "core/startup/desktop_entry.h"
#include "gui/note_balloon.h"
#include "gui/startup/startup_model.h"
#include "gui/startup/startup_page.h"
#include "gui/startup/tfrm_create_new_startup.h"
#include "gui_harness.h"
#include "support/test_support.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

// A launcher with what must survive every change: a comment, a translated name, a key
// of another program.
std::string Launcher(const std::string& name, const std::string& exec, const std::string& icon = {}) {
    // An empty icon leaves out the Icon line entirely, e.g. Launcher("Mover", "mover") has Name,
    // Name[de], Comment, Exec and the foreign key but no Icon.
    return "# kept comment\n[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=" + name +
           " auf Deutsch\nComment=Starts " + name + "\nExec=" + exec + "\n" + (icon.empty() ? "" : "Icon=" + icon + "\n") +
           "X-Other-Program-Key=kept\n";
}

// What desktop-file-validate says (empty: valid); null when the tool is missing.
std::optional<QString> Validate(const fs::path& file) {
    // Returns nullopt when the tool is not installed, an empty string when it exits normally with
    // code 0 and prints no "error", else its output, or "failed" when it printed nothing. Merged
    // channels put its stderr into that output.
    QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty()) return std::nullopt;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {QString::fromStdString(file.string())});
    p.waitForFinished(30000);
    QString said = QString::fromUtf8(p.readAll());
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !said.contains("error")) return QString();
    return said.isEmpty() ? QStringLiteral("failed") : said;
}

// The do/while(false) makes the macro one statement; QVERIFY2 returns from the enclosing function
// on failure, so it belongs in void test functions. Without the tool the file is only logged as
// unvalidated and the test goes on.
#define VERIFY_VALID(file)                                                       \
    do {                                                                         \
        auto problems_ = Validate(file);                                         \
        if (problems_) QVERIFY2(problems_->isEmpty(), qPrintable(*problems_));   \
        else qInfo("desktop-file-validate is not installed: %s not validated",   \
                   (file).string().c_str());                                     \
    } while (false)

// Sets an environment variable for its own lifetime; had tells a variable that was unset from one
// set to empty, so the destructor unsets it or restores the old value accordingly.
struct EnvOverride {
    QByteArray name, old;
    bool had;
    EnvOverride(const char* n, const std::string& value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        qputenv(n, QByteArray::fromStdString(value));
    }
    ~EnvOverride() {
        if (had) qputenv(name.constData(), old);
        else qunsetenv(name.constData());
    }
};

// Members are built in declaration order: h first, so its home exists when dirs reads it, and dirs
// before w, so XDG_CONFIG_DIRS already names the test's xdg folder when the window is made. In
// reverse at destruction, the window goes before the variable is restored.
struct Setup {
    test::GuiHarness h;
    fs::path user, system, store;
    EnvOverride dirs{"XDG_CONFIG_DIRS", (h.home() / "xdg").string()};
    std::unique_ptr<gui::TfrmMain> w;
    gui::StartupPage* page = nullptr;

    explicit Setup(bool withEntries = true) {
        user = h.home() / ".config/autostart";
        system = h.home() / "xdg/autostart";
        // Disabled user launchers are moved here unchanged, as the enable/disable test shows by
        // comparing bytes.
        store = h.dataFolder() / "Disabled_Startup";
        fs::create_directories(system);
        if (withEntries) {
            test::WriteFile(user / "notes.desktop", Launcher("Notes", "notes --tray", "accessories-text-editor"));
            test::WriteFile(user / "helper.desktop", Launcher("Helper", "/usr/bin/helper"));
            test::WriteFile(user / "mover.desktop", Launcher("Mover", "mover"));
            // The icon path does not exist, so this row relies on the generic icon in the icon
            // check.
            test::WriteFile(system / "sysagent.desktop", Launcher("Agent", "/usr/libexec/agent", "/nonexistent/x.png"));
        }
        w = h.window();
        page = w->startupPage();
        w->show();
        w->ShowPage(gui::kStartupTab);
        // The window's one-time questions at start are not this page's.
        h.prompter.boxes.clear();
    }
    gui::StartupModel* model() const { return page->model(); }
    // Returns -1 when no row has that name; cell and checked use the first row that matches.
    int rowOf(const QString& name) const {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->index(r, 0).data().toString() == name) return r;
        return -1;
    }
    QString cell(const QString& name, int column) const { return model()->index(rowOf(name), column).data().toString(); }
    bool checked(const QString& name) const {
        return model()->index(rowOf(name), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    void select(const QString& name) {
        int r = rowOf(name);
        QVERIFY2(r >= 0, qPrintable(name));
        // ClearAndSelect with Rows replaces the selection by the whole row and makes it current,
        // which is what the page's buttons and menus follow.
        page->list()->selectionModel()->setCurrentIndex(model()->index(r, 0), QItemSelectionModel::ClearAndSelect |
                                                                                    QItemSelectionModel::Rows);
    }
    template <typename T>
    T* find(const char* name) const {
        return page->findChild<T*>(QLatin1String(name));
    }
    QAction* action(const char* name) const { return find<QAction>(name); }
    // Opens a menu as the user does, so its items are brought up to date.
    void open(QMenu* menu) {
        // The popup may appear after this call, so visibility is polled before the menu is hidden
        // again; its actions are triggered directly afterwards.
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }
    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r) out << model()->index(r, 0).data().toString();
        return out;
    }
    // The freedesktop rule: the user's file of a name decides when there is one, then the
    // system folder's; a file with Hidden=true (or GNOME's switch) starts nothing.
    bool sessionStarts(const std::string& file) const {
        // Example: after sysagent is disabled for the user, user/sysagent.desktop with Hidden=true
        // is found first and gives false although the system file is unchanged; once that copy is
        // gone the loop reaches the system file and gives true. A name in neither folder gives
        // false.
        for (const fs::path& folder : {user, system}) {
            if (!fs::exists(folder / file)) continue;
            return !startup::IsSwitchedOff(startup::ParseDesktopEntry(test::ReadFile(folder / file)));
        }
        return false;
    }
    void clickHeader(int column) {
        QHeaderView* header = page->list()->horizontalHeader();
        // sectionViewportPosition is the section's left edge in viewport coordinates, so a click
        // 10 px into it at mid-height hits the wanted column whatever the widths.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
};

// The dialog is modal: its steps run from the event loop while it is open.
void WhileDialogOpen(gui::StartupPage* page, std::function<void(gui::TfrmCreateNewStartup*)> steps) {
    // The queued call runs inside the modal dialog's own event loop, which the caller's click or
    // key starts right after this returns; reject closes the dialog when the steps leave it open,
    // so that click can return.
    QTimer::singleShot(0, page, [page, steps] {
        gui::TfrmCreateNewStartup* d = page->createDialog();
        QTRY_VERIFY(d->isVisible());
        steps(d);
        if (d->isVisible()) d->reject();
    });
}

}  // namespace

class TestStartupManager : public QObject {
    Q_OBJECT
private slots:
    void showsTheEntriesWithCountIconsAndButtons();
    void anEmptyListShowsZero();
    void userLauncherDisabledAndEnabledByteForByte();
    void systemLauncherIsOverriddenForTheUserNotChanged();
    void moveALauncherIntoTheSystemFolder();
    void deleteAsksFirstAndNeverDeletesSystemLaunchers();
    void createThroughTheDialog();
    void dialogRefusalKeepsItOpenAndCancelWritesNothing();
    void headerClicksSortAndWidthsAreStored();
    void menusFollowTheSelectedRow();
    void controlsHaveNamesAndWorkByAccessibility();
    void contextMenuFollowsTheSelectionNotTheLastMenu_data();
    void contextMenuFollowsTheSelectionNotTheLastMenu();
    void listLetsTabLeaveAndSpaceToggleFromAnyCell();
    void createOverASystemLauncherWarnsAndDeleteGivesItBack_data();
    void createOverASystemLauncherWarnsAndDeleteGivesItBack();
    void launchersThatNeverStartAreShownSo_data();
    void launchersThatNeverStartAreShownSo();
};

// Each test builds its own Setup, so files, settings and the window start fresh.
void TestStartupManager::showsTheEntriesWithCountIconsAndButtons() {
    Setup s;
    // Checks the model's consistency for as long as the tester lives, reporting problems as QtTest
    // failures.
    QAbstractItemModelTester tester(s.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Column 1 is the status, 2 the type, 3 the first word of Exec ("notes --tray" gives "notes")
    // and 4 the folder with a trailing slash.
    QCOMPARE(s.rows(), (QStringList{"helper.desktop", "mover.desktop", "notes.desktop", "sysagent.desktop"}));
    QCOMPARE(s.page->statusText(), QStringLiteral("Items: 4"));
    QCOMPARE(s.cell("notes.desktop", 1), QStringLiteral("Active"));
    QCOMPARE(s.cell("notes.desktop", 2), QStringLiteral("Link"));
    QCOMPARE(s.cell("notes.desktop", 3), QStringLiteral("notes"));
    QCOMPARE(s.cell("notes.desktop", 4), QString::fromStdString(s.user.string() + "/"));
    QCOMPARE(s.cell("sysagent.desktop", 4), QString::fromStdString(s.system.string() + "/"));
    for (const char* name : {"notes.desktop", "sysagent.desktop"}) QVERIFY(s.checked(name));
    // Every row has an icon: its own where the theme or the file has it, else the generic one.
    for (int r = 0; r < s.model()->rowCount(); ++r)
        QVERIFY(!s.model()->index(r, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!s.model()->index(s.rowOf("sysagent.desktop"), 0).data(Qt::ToolTipRole).toString().isEmpty());
    // With nothing selected, enable/disable and delete have no target; creating needs none.
    QVERIFY(!s.find<QToolButton>("btn_Startup_EnDis")->isEnabled());
    QVERIFY(!s.find<QToolButton>("btn_Startup_Delete")->isEnabled());
    QVERIFY(s.find<QToolButton>("btn_Startup_Create")->isEnabled());
    s.select("notes.desktop");
    QVERIFY(s.find<QToolButton>("btn_Startup_EnDis")->isEnabled());
    QVERIFY(s.find<QToolButton>("btn_Startup_Delete")->isEnabled());
    s.select("sysagent.desktop");
    QVERIFY(s.find<QToolButton>("btn_Startup_EnDis")->isEnabled());
    QVERIFY(!s.find<QToolButton>("btn_Startup_Delete")->isEnabled());  // the system's: disabled, never deleted
}

void TestStartupManager::anEmptyListShowsZero() {
    Setup s(false);
    QCOMPARE(s.model()->rowCount(), 0);
    QCOMPARE(s.page->statusText(), QStringLiteral("Items: 0"));
    QVERIFY(!s.find<QToolButton>("btn_Startup_EnDis")->isEnabled());
    QVERIFY(!s.find<QToolButton>("btn_Startup_Delete")->isEnabled());
}

void TestStartupManager::userLauncherDisabledAndEnabledByteForByte() {
    Setup s;
    // Kept to prove that disabling and enabling move the file without changing a byte.
    std::string bytes = test::ReadFile(s.user / "notes.desktop");
    // The check box, as a click on it sets it.
    s.model()->setData(s.model()->index(s.rowOf("notes.desktop"), 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!s.checked("notes.desktop"));
    QCOMPARE(s.cell("notes.desktop", 1), QStringLiteral("Disabled"));
    QVERIFY(!fs::exists(s.user / "notes.desktop"));
    QCOMPARE(test::ReadFile(s.store / "notes.desktop"), bytes);
    QVERIFY(!s.sessionStarts("notes.desktop"));
    QVERIFY(s.h.prompter.boxes.isEmpty());
    // The drop-down's Enable with the row selected.
    s.select("notes.desktop");
    // The tool bar's Status drop-down; opening it updates Enable and Disable for the selected row.
    s.open(s.page->statusMenu());
    QVERIFY(s.action("pmnu_Startup_Enable")->isEnabled());
    QVERIFY(!s.action("pmnu_Startup_Disable")->isEnabled());
    s.action("pmnu_Startup_Enable")->trigger();
    QVERIFY(s.checked("notes.desktop"));
    QCOMPARE(test::ReadFile(s.user / "notes.desktop"), bytes);
    QVERIFY(!fs::exists(s.store / "notes.desktop"));
    QVERIFY(s.sessionStarts("notes.desktop"));
    VERIFY_VALID(s.user / "notes.desktop");
    // The row stays selected through both changes.
    QCOMPARE(s.page->selectedRow().value_or(99), static_cast<std::size_t>(s.rowOf("notes.desktop")));
}

void TestStartupManager::systemLauncherIsOverriddenForTheUserNotChanged() {
    Setup s;
    std::string system = test::ReadFile(s.system / "sysagent.desktop");
    s.select("sysagent.desktop");
    // The context menu is opened first so its Disable is updated for the system row before it is
    // triggered.
    s.open(s.page->contextMenu());
    QVERIFY(s.action("pmnu_Disable_Startup")->isVisible());
    s.action("pmnu_Disable_Startup")->trigger();
    // The system's file is untouched; a copy with Hidden=true in the user folder keeps it off.
    QCOMPARE(test::ReadFile(s.system / "sysagent.desktop"), system);
    // The copy keeps the comment, the translation and the foreign key and adds Hidden=true.
    std::string copy = test::ReadFile(s.user / "sysagent.desktop");
    for (const char* kept : {"# kept comment", "Name[de]=Agent auf Deutsch", "X-Other-Program-Key=kept",
                             "Comment=Starts Agent", "Hidden=true"})
        QVERIFY2(copy.find(kept) != std::string::npos, kept);
    VERIFY_VALID(s.user / "sysagent.desktop");
    QVERIFY(!s.sessionStarts("sysagent.desktop"));
    QVERIFY(!s.checked("sysagent.desktop"));
    // Column 4 tells that the user's copy overrides the system launcher, and the tool tip names
    // Hidden=true.
    QVERIFY(s.cell("sysagent.desktop", 4).contains("overridden for this user"));
    QVERIFY(s.model()->index(s.rowOf("sysagent.desktop"), 0).data(Qt::ToolTipRole).toString().contains("Hidden=true"));
    // The user's copy of the same name is shown in the system row, not as a fifth row.
    QCOMPARE(s.model()->rowCount(), 4);  // the copy is no entry of its own
    // The engine's note says where the copy is.
    QCOMPARE(s.h.prompter.boxes.size(), 1);
    QVERIFY(s.h.prompter.boxes[0].text.contains(QString::fromStdString(s.user.string())));
    // Space on the selected row switches it on again: the copy goes.
    QTest::keyClick(s.page->list(), Qt::Key_Space);
    // Space toggles the current row; for an overridden system row that removes the copy instead of
    // writing the system file.
    QVERIFY(s.checked("sysagent.desktop"));
    QVERIFY(!fs::exists(s.user / "sysagent.desktop"));
    QCOMPARE(test::ReadFile(s.system / "sysagent.desktop"), system);
    QVERIFY(s.sessionStarts("sysagent.desktop"));
}

void TestStartupManager::moveALauncherIntoTheSystemFolder() {
    Setup s;
    std::string bytes = test::ReadFile(s.user / "mover.desktop");
    s.select("mover.desktop");
    s.open(s.page->contextMenu());
    QVERIFY(s.action("pmnuStartup_Moveto")->isVisible());
    QVERIFY(s.action("pmnuStartup_Moveto")->isEnabled());
    // These two move targets are matched by object name; the checked one marks the folder the
    // launcher is in now, and the other's text is the system folder with a trailing slash.
    QAction* toUser = s.action("HKEYCURRENTUSERRun1");
    QAction* toSystem = s.action("HKEYLOCALMACHINERun1");
    QVERIFY(toUser && toSystem);
    QVERIFY(toUser->isChecked());  // where it is now
    QCOMPARE(toSystem->text(), QString::fromStdString(s.system.string() + "/"));
    for (const char* none : {"HKEYCURRENTUSERRunOnce1", "HKEYLOCALMACHINERunOnce1", "HKEYLOCALMACHINERunServices1",
                             "HKEYLOCALMACHINERunServicesOnce1"})
        QVERIFY2(!s.action(none)->isVisible(), none);
    // The bytes arrive unchanged in the system folder, the row's location follows, it stays
    // selected, and no message is shown.
    toSystem->trigger();
    QVERIFY(!fs::exists(s.user / "mover.desktop"));
    QCOMPARE(test::ReadFile(s.system / "mover.desktop"), bytes);
    VERIFY_VALID(s.system / "mover.desktop");
    QVERIFY(s.sessionStarts("mover.desktop"));
    QCOMPARE(s.cell("mover.desktop", 4), QString::fromStdString(s.system.string() + "/"));
    // 99 cannot be a row of this four-row list, so an empty selection fails the compare instead of
    // matching.
    QCOMPARE(s.page->selectedRow().value_or(99), static_cast<std::size_t>(s.rowOf("mover.desktop")));
    QVERIFY(s.h.prompter.boxes.isEmpty());
}

void TestStartupManager::deleteAsksFirstAndNeverDeletesSystemLaunchers() {
    Setup s;
    s.select("helper.desktop");
    // Answers are used in order: No for the question the Delete key raises, then Yes for the one
    // the button raises.
    s.h.prompter.answers = {false, true};
    QTest::keyClick(s.page->list(), Qt::Key_Delete);
    QCOMPARE(s.h.prompter.questionCount(), 1);
    QCOMPARE(s.h.prompter.boxes[0].caption, QStringLiteral("Confirm please"));
    QCOMPARE(s.h.prompter.boxes[0].text, QStringLiteral("Are you sure you want to remove \"helper.desktop\"?"));
    QVERIFY(fs::exists(s.user / "helper.desktop"));  // No: nothing changed
    s.find<QToolButton>("btn_Startup_Delete")->click();
    QVERIFY(!fs::exists(s.user / "helper.desktop"));
    QCOMPARE(s.rowOf("helper.desktop"), -1);
    QCOMPARE(s.page->statusText(), QStringLiteral("Items: 3"));
    // A system launcher: the key only beeps, nothing is asked or removed.
    s.select("sysagent.desktop");
    // A system row's Delete asks nothing, so the count stays at the two questions already asked.
    QTest::keyClick(s.page->list(), Qt::Key_Delete);
    QCOMPARE(s.h.prompter.questionCount(), 2);
    QVERIFY(fs::exists(s.system / "sysagent.desktop"));
}

void TestStartupManager::createThroughTheDialog() {
    Setup s;
    // Spaces in the folder and file name make Browse quote the path, and later splitting Exec must
    // give back the unquoted path.
    fs::path program = s.h.home() / "My Tools/run it.sh";
    test::WriteFile(program, "#!/bin/sh\n");
    bool sawInitialState = false;
    WhileDialogOpen(s.page, [&](gui::TfrmCreateNewStartup* d) {
        auto* name = d->findChild<QLineEdit*>("edtName");
        auto* path = d->findChild<QLineEdit*>("edtPath");
        auto* ok = d->findChild<QPushButton*>("btnOK");
        auto* userPlace = d->findChild<QRadioButton*>("rbUserRun");
        // The initial state is gathered into a bool and checked after the dialog has closed; the
        // dialog opens at 623 × 239 with name "NoName", an empty path, OK disabled and the user's
        // folder chosen.
        sawInitialState = name->text() == "NoName" && path->text().isEmpty() && !ok->isEnabled() &&
                          userPlace->isChecked() && d->findChild<QRadioButton*>("rbAllRun")->isVisible() &&
                          !d->findChild<QRadioButton*>("rbUserRunOnce")->isVisible() && d->size() == QSize(623, 239);
        // Replaces the file dialog so Browse returns this path without user input.
        d->setFileChooser([&](QWidget*, const QString&) { return QString::fromStdString(program.string()); });
        d->findChild<QPushButton*>("btnBrowse")->click();
        // While the name is still "NoName", Browse takes the chosen file's name, so the launcher
        // becomes "run it.sh.desktop".
        QCOMPARE(name->text(), QStringLiteral("run it.sh"));
        QCOMPARE(path->text(), QString::fromStdString("'" + program.string() + "'"));
        QTest::keyClicks(path, " --quiet");
        QVERIFY(ok->isEnabled());
        ok->click();
    });
    s.find<QToolButton>("btn_Startup_Create")->click();
    QVERIFY(sawInitialState);
    fs::path file = s.user / "run it.sh.desktop";
    QVERIFY(fs::exists(file));
    VERIFY_VALID(file);
    auto entry = startup::ParseDesktopEntry(test::ReadFile(file));
    // Splitting Exec must give two arguments: the path with its spaces and "--quiet".
    QCOMPARE(startup::SplitExec(*entry.get("Exec")), (std::vector<std::string>{program.string(), "--quiet"}));
    QVERIFY(s.sessionStarts("run it.sh.desktop"));
    QCOMPARE(s.page->statusText(), QStringLiteral("Items: 5"));
    QCOMPARE(s.page->selectedRow().value_or(99), static_cast<std::size_t>(s.rowOf("run it.sh.desktop")));

    // Insert opens it too; after a typed name Browse changes only the path.
    WhileDialogOpen(s.page, [&](gui::TfrmCreateNewStartup* d) {
        auto* name = d->findChild<QLineEdit*>("edtName");
        // Each show resets the fields; an empty name disables OK, and after a typed name Browse
        // fills only the path, here without quotes.
        QCOMPARE(name->text(), QStringLiteral("NoName"));  // every show starts over
        name->clear();
        QVERIFY(!d->findChild<QPushButton*>("btnOK")->isEnabled());
        QTest::keyClicks(name, "Backup");
        d->setFileChooser([](QWidget*, const QString&) { return QStringLiteral("/usr/bin/backup"); });
        d->findChild<QPushButton*>("btnBrowse")->click();
        QCOMPARE(name->text(), QStringLiteral("Backup"));
        QCOMPARE(d->findChild<QLineEdit*>("edtPath")->text(), QStringLiteral("/usr/bin/backup"));
        d->findChild<QRadioButton*>("rbAllRun")->click();
        d->findChild<QPushButton*>("btnOK")->click();
    });
    // The Insert key on the list opens the same dialog as the Create button.
    QTest::keyClick(s.page->list(), Qt::Key_Insert);
    QVERIFY(fs::exists(s.system / "Backup.desktop"));
    VERIFY_VALID(s.system / "Backup.desktop");
    QCOMPARE(s.cell("Backup.desktop", 4), QString::fromStdString(s.system.string() + "/"));
}

void TestStartupManager::dialogRefusalKeepsItOpenAndCancelWritesNothing() {
    Setup s;
    bool stayedOpen = false;
    WhileDialogOpen(s.page, [&](gui::TfrmCreateNewStartup* d) {
        // A name whose launcher already exists is refused with a message and the dialog stays
        // open; an unclosed quote in the path is refused the same way, which gives the two boxes
        // counted later.
        d->findChild<QLineEdit*>("edtName")->setText("notes");  // notes.desktop exists
        d->findChild<QLineEdit*>("edtPath")->setText("/usr/bin/other");
        d->findChild<QPushButton*>("btnOK")->click();
        stayedOpen = d->isVisible();
        // A quote that is not closed.
        d->findChild<QLineEdit*>("edtName")->setText("broken");
        d->findChild<QLineEdit*>("edtPath")->setText("'/usr/bin/x");
        d->findChild<QPushButton*>("btnOK")->click();
        stayedOpen = stayedOpen && d->isVisible();
        // Cancel of the file dialog changes nothing.
        d->setFileChooser([](QWidget*, const QString&) { return QString(); });
        // An empty string from the chooser, as when its dialog is cancelled, leaves the path field
        // as it was.
        d->findChild<QPushButton*>("btnBrowse")->click();
        QCOMPARE(d->findChild<QLineEdit*>("edtPath")->text(), QStringLiteral("'/usr/bin/x"));
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    s.find<QToolButton>("btn_Startup_Create")->click();
    QVERIFY(stayedOpen);
    QCOMPARE(s.h.prompter.boxes.size(), 2);
    QVERIFY(s.h.prompter.boxes[0].text.contains("already there"));
    // Comparing with Launcher's output shows the existing file was not written over.
    QCOMPARE(test::ReadFile(s.user / "notes.desktop"), Launcher("Notes", "notes --tray", "accessories-text-editor"));
    QVERIFY(!fs::exists(s.user / "broken.desktop"));
    QCOMPARE(s.model()->rowCount(), 4);
}

void TestStartupManager::headerClicksSortAndWidthsAreStored() {
    Setup s;
    // The first click sorts the names ascending, the second descending, so sysagent comes first.
    s.clickHeader(0);
    QCOMPARE(s.rows().front(), QStringLiteral("helper.desktop"));
    s.clickHeader(0);
    QCOMPARE(s.rows().front(), QStringLiteral("sysagent.desktop"));
    QCOMPARE(s.page->list()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // An operation reads the list again and keeps the order.
    s.select("notes.desktop");
    s.action("pmnu_Startup_Disable")->trigger();
    QCOMPARE(s.rows().front(), QStringLiteral("sysagent.desktop"));
    // The user folder home/.config/autostart sorts before home/xdg/autostart since '.' comes
    // before 'x', so the system launcher ends up last.
    s.clickHeader(4);  // location ascending: the user's folder, then the system folder below home/xdg
    QCOMPARE(s.page->list()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(s.rows().back(), QStringLiteral("sysagent.desktop"));

    // Defaults on first show, then what the user left.
    QCOMPARE(s.page->list()->columnWidth(0), 170);
    // Column 4 must be at least 200 and either reach its size hint or column 3 must already be at
    // its least width, the larger of 80 and its own size hint, leaving nothing more to give.
    QCOMPARE(s.page->list()->columnWidth(1), 70);
    // The folders take what the paths leave spare, so they are not cut in the middle.
    QVERIFY(s.page->list()->columnWidth(4) >= 200);
    QVERIFY(s.page->list()->columnWidth(4) >= static_cast<QAbstractItemView*>(s.page->list())->sizeHintForColumn(4) ||
            s.page->list()->columnWidth(3) <= std::max(80, static_cast<QAbstractItemView*>(s.page->list())->sizeHintForColumn(3)));
    s.page->list()->setColumnWidth(0, 222);
    s.page->list()->setColumnWidth(4, 150);
    // After leaving the page the widths are found in the reopened settings; the status column,
    // never resized, keeps its default of 70.
    s.w->ShowPage(gui::kAnalyzerTab);
    auto reg = s.h.reopenRegistry();
    Settings st(*reg);
    st.OpenKey(gui::kStartupSettingsKey, false);
    QCOMPARE(st.ReadInteger("Startup_Name_Width").value_or(0), 222);
    QCOMPARE(st.ReadInteger("Startup_Location_Width").value_or(0), 150);
    QCOMPARE(st.ReadInteger("Startup_Status_Width").value_or(0), 70);
    s.w->ShowPage(gui::kStartupTab);
    QCOMPARE(s.page->list()->columnWidth(0), 222);
    QVERIFY(!s.page->list()->horizontalHeader()->isSortIndicatorShown());  // the sort is forgotten
}

void TestStartupManager::menusFollowTheSelectedRow() {
    Setup s;
    // With nothing selected: Move is disabled, Delete, Enable and Disable are hidden, and Create
    // New is shown.
    QMenu* menu = s.page->contextMenu();
    s.open(menu);
    QVERIFY(!s.action("pmnuStartup_Moveto")->isEnabled());
    QVERIFY(!s.action("pmnu_Startup_Delete_popup")->isVisible());
    QVERIFY(!s.action("pmnu_Enable_Startup")->isVisible());
    QVERIFY(!s.action("pmnu_Disable_Startup")->isVisible());
    QVERIFY(s.action("pmnuStartup_CreateNew")->isVisible());
    // A system row: Move is hidden, Delete is shown but disabled, and only Disable is offered.
    s.select("sysagent.desktop");
    s.open(menu);
    QVERIFY(!s.action("pmnuStartup_Moveto")->isVisible());  // the system's launchers stay where they are
    QVERIFY(s.action("pmnu_Startup_Delete_popup")->isVisible());
    QVERIFY(!s.action("pmnu_Startup_Delete_popup")->isEnabled());
    QVERIFY(s.action("pmnu_Disable_Startup")->isVisible());
    QVERIFY(!s.action("pmnu_Enable_Startup")->isVisible());
    // A disabled row: Move is hidden, Enable replaces Disable, and Delete is enabled.
    s.select("notes.desktop");
    s.action("pmnu_Startup_Disable")->trigger();
    s.open(menu);
    QVERIFY(!s.action("pmnuStartup_Moveto")->isVisible());  // disabled entries do not move
    QVERIFY(s.action("pmnu_Enable_Startup")->isVisible());
    QVERIFY(!s.action("pmnu_Disable_Startup")->isVisible());
    QVERIFY(s.action("pmnu_Startup_Delete_popup")->isEnabled());
    // Disabling a disabled row only beeps.
    int boxes = s.h.prompter.boxes.size();
    // The second Disable adds no box and the file stays in the store.
    s.action("pmnu_Startup_Disable")->trigger();
    QCOMPARE(s.h.prompter.boxes.size(), boxes);
    QVERIFY(fs::exists(s.store / "notes.desktop"));
}

// The context menu's Enable and Disable work whatever row the tool bar's Status menu
// was last opened for.
void TestStartupManager::contextMenuFollowsTheSelectionNotTheLastMenu_data() {
    // helper is disabled in every row; the drop-down is opened on one row and the context menu's
    // command is then used on another, so a menu state computed for the drop-down's row would act
    // on the wrong launcher.
    QTest::addColumn<QString>("dropDownRow");  // the Status drop-down was opened on this row
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("startsAfter");
    QTest::newRow("enable after the drop-down of an active row")
        << "notes.desktop" << "helper.desktop" << "pmnu_Enable_Startup" << true;
    QTest::newRow("disable after the drop-down of a disabled row")
        << "helper.desktop" << "mover.desktop" << "pmnu_Disable_Startup" << false;
}

void TestStartupManager::contextMenuFollowsTheSelectionNotTheLastMenu() {
    QFETCH(QString, dropDownRow);
    QFETCH(QString, target);
    QFETCH(QString, command);
    QFETCH(bool, startsAfter);
    Setup s;
    s.select("helper.desktop");
    s.action("pmnu_Startup_Disable")->trigger();
    QVERIFY(!s.checked("helper.desktop"));
    s.select(dropDownRow);
    s.open(s.find<QMenu>("pmnu_startup"));
    s.select(target);
    s.open(s.page->contextMenu());
    QAction* a = s.action(command.toLatin1().constData());
    QVERIFY(a->isVisible() && a->isEnabled());
    a->trigger();
    QCOMPARE(s.checked(target), startsAfter);
    QCOMPARE(s.sessionStarts(target.toStdString()), startsAfter);
}

// A new entry of a system launcher's name is created only after a warning, and taking
// it away again (delete or disable) lets the system launcher start as before.
void TestStartupManager::createOverASystemLauncherWarnsAndDeleteGivesItBack_data() {
    // answer is the reply to the overwrite warning; takeAway names the control that removes the
    // new entry, empty when nothing is created.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("takeAway");
    QTest::newRow("warned, no") << false << "";
    QTest::newRow("created, then deleted") << true << "btn_Startup_Delete";
    QTest::newRow("created, then disabled") << true << "pmnu_Startup_Disable";
}

void TestStartupManager::createOverASystemLauncherWarnsAndDeleteGivesItBack() {
    QFETCH(bool, answer);
    QFETCH(QString, takeAway);
    Setup s;
    // The warning is the only question asked before the dialog closes; with No the dialog stays
    // open and WhileDialogOpen rejects it.
    s.h.prompter.answers = {answer};
    bool stayedOpen = false;
    WhileDialogOpen(s.page, [&](gui::TfrmCreateNewStartup* d) {
        d->findChild<QLineEdit*>("edtName")->setText("sysagent");
        d->findChild<QLineEdit*>("edtPath")->setText("/usr/bin/mine");
        d->findChild<QPushButton*>("btnOK")->click();
        stayedOpen = d->isVisible();
    });
    s.find<QToolButton>("btn_Startup_Create")->click();
    QCOMPARE(s.h.prompter.questionCount(), 1);
    QVERIFY(s.h.prompter.boxes[0].text.contains(QString::fromStdString((s.system / "sysagent.desktop").string())));
    QCOMPARE(stayedOpen, !answer);
    if (!answer) {
        QVERIFY(!fs::exists(s.user / "sysagent.desktop"));
        QVERIFY(s.sessionStarts("sysagent.desktop"));
        return;
    }
    QVERIFY(fs::exists(s.user / "sysagent.desktop"));
    VERIFY_VALID(s.user / "sysagent.desktop");
    s.select("sysagent.desktop");
    // Yes for the delete confirmation; Disable asks nothing.
    s.h.prompter.answers = {true};
    if (takeAway == "btn_Startup_Delete") s.find<QToolButton>("btn_Startup_Delete")->click();
    else s.action(takeAway.toLatin1().constData())->trigger();
    // No switched-off copy is left in the user's folder: the system launcher starts again.
    QVERIFY(!fs::exists(s.user / "sysagent.desktop"));
    QVERIFY(s.sessionStarts("sysagent.desktop"));
    // Polled until the system launcher's row is listed again; the loop then looks for a row of
    // that name in the system folder with status Active.
    QTRY_VERIFY(s.rowOf("sysagent.desktop") >= 0);
    bool systemRowActive = false;
    for (int r = 0; r < s.model()->rowCount(); ++r)
        systemRowActive |= s.model()->index(r, 0).data().toString() == "sysagent.desktop" &&
                           s.model()->index(r, 4).data().toString() == QString::fromStdString(s.system.string() + "/") &&
                           s.model()->index(r, 1).data().toString() == "Active";
    QVERIFY(systemRowActive);
}

// A launcher the session reads but that starts nothing is not shown as Active: the
// status says so and the tool tip says why; switching a broken system launcher off for
// the user leaves the system's file as it was.
void TestStartupManager::launchersThatNeverStartAreShownSo_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no [Desktop Entry] group") << "[X-Other]\nExec=/bin/true\n" << "[Desktop Entry]";
    QTest::newRow("no Exec") << "[Desktop Entry]\nType=Application\nName=N\n" << "(no Exec)";
    QTest::newRow("only for another desktop")
        << "[Desktop Entry]\nType=Application\nName=N\nExec=/bin/true\nOnlyShowIn=KDE;\n" << "KDE;";
    QTest::newRow("not for this desktop")
        << "[Desktop Entry]\nType=Application\nName=N\nExec=/bin/true\nNotShowIn=XFCE;GNOME;\n" << "XFCE;GNOME;";
    QTest::newRow("TryExec missing")
        << "[Desktop Entry]\nType=Application\nName=N\nExec=/bin/true\nTryExec=no-such-program-here\n"
        << "no-such-program-here";
}

void TestStartupManager::launchersThatNeverStartAreShownSo() {
    QFETCH(QString, content);
    QFETCH(QString, reason);
    // Made before Setup, so it is restored after everything else: NotShowIn=XFCE;GNOME names a
    // current desktop, and OnlyShowIn=KDE names none of them.
    EnvOverride desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    Setup s;
    test::WriteFile(s.system / "broken.desktop", content.toStdString());
    test::WriteFile(s.user / "mine-broken.desktop", content.toStdString());
    // The two files were written after the page had read its folders, so it must read them again.
    s.page->Refresh();
    for (const char* name : {"broken.desktop", "mine-broken.desktop"}) {
        QVERIFY2(s.rowOf(name) >= 0, name);
        QCOMPARE(s.cell(name, 1), QStringLiteral("Never starts"));
        QString tip = s.model()->index(s.rowOf(name), 1).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.startsWith("Never starts") && tip.contains(reason), qPrintable(tip));
    }
    QCOMPARE(s.cell("notes.desktop", 1), QStringLiteral("Active"));
    s.select("broken.desktop");
    // Disabling the system row writes a switched-off copy into the user folder and leaves the
    // system file as it was.
    s.action("pmnu_Startup_Disable")->trigger();
    QVERIFY(fs::exists(s.user / "broken.desktop"));
    QVERIFY(!s.sessionStarts("broken.desktop"));
    QCOMPARE(test::ReadFile(s.system / "broken.desktop"), content.toStdString());
}

void TestStartupManager::listLetsTabLeaveAndSpaceToggleFromAnyCell() {
    Setup s;
    test::VerifyListKeys(s.page->list());
}

void TestStartupManager::controlsHaveNamesAndWorkByAccessibility() {
    Setup s;
    // Each of these widgets must exist and expose a non-empty accessible name.
    for (const char* name : {"tb_Startup", "btn_Startup_Create", "btn_Startup_EnDis", "btn_Startup_Delete",
                             "btn_Startup_Note", "lstStartup", "StartupStatus"}) {
        auto* w = s.find<QWidget>(name);
        QVERIFY2(w, name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
    }
    for (const char* name : {"pmnu_startup", "pmnuStartup"}) QVERIFY2(s.find<QMenu>(name), name);
    for (const char* name : {"pmnu_Startup_Disable", "pmnu_Startup_Enable", "pmnuStartup_CreateNew",
                             "pmnu_Enable_Startup", "pmnu_Disable_Startup", "pmnuStartup_Moveto",
                             "pmnu_Startup_Delete_popup"})
        QVERIFY2(s.action(name) && !s.action(name)->text().isEmpty(), name);
    // Presses through the accessibility action interface instead of the mouse, as assistive tools
    // do.
    auto press = [](QWidget* w) {
        QAccessible::queryAccessibleInterface(w)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    // The Note button shows a NoteBalloon on the window; it is closed before the next step.
    press(s.find<QToolButton>("btn_Startup_Note"));
    auto* balloon = s.w->findChild<gui::NoteBalloon*>();
    QVERIFY(balloon && balloon->isVisible());
    s.w->closeNote();
    // The dialog's controls, opened by an accessible press of Create New.
    QStringList unnamed;
    // Unnamed controls are collected and reported after the dialog closes; an accessible press of
    // Cancel closes it.
    WhileDialogOpen(s.page, [&](gui::TfrmCreateNewStartup* d) {
        for (const char* name : {"gbType", "rbUserRun", "rbAllRun", "gbName", "edtName", "gbPath", "edtPath",
                                 "btnBrowse", "btnOK", "btnCancel"}) {
            auto* w = d->findChild<QWidget*>(QLatin1String(name));
            QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
            if (!a || a->text(QAccessible::Name).isEmpty()) unnamed << name;
        }
        press(d->findChild<QPushButton*>("btnCancel"));
    });
    press(s.find<QToolButton>("btn_Startup_Create"));
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    // An accessible press of Delete does what a click does.
    s.select("helper.desktop");
    // Yes for the confirmation that the accessible press of Delete raises.
    s.h.prompter.answers = {true};
    press(s.find<QToolButton>("btn_Startup_Delete"));
    QVERIFY(!fs::exists(s.user / "helper.desktop"));
}

QTEST_MAIN(TestStartupManager)
#include "tst_startup_manager.moc"
