// The Options dialog and the list-entry dialogs on the real settings store and list
// files: every page edited and kept by OK (one write of the settings hive), Cancel
// writing nothing, Set as Default, the refusals of each entry dialog, the keyboard and
// the language switch.

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <map>

#include "core/options/options_values.h"
#include "core/settings/data_folder.h"
#include "core/settings/options.h"
#include "gui/options/entry_dialog.h"
#include "gui/options/options_list_panel.h"
#include "gui/options/tfrm_add_exception.h"
#include "gui/options/tfrm_add_mask.h"
#include "gui/options/tfrm_add_temporary_folder.h"
#include "gui/options/tfrm_change_data.h"
#include "gui/options/tfrm_custom.h"
#include "gui/options/tfrm_options.h"
#include "gui/qt_text.h"
#include "gui_harness.h"
#include "support/test_support.h"

using namespace tidyrex;
using tidyrex::gui::TfrmOptions;
namespace fs = std::filesystem;

namespace {

using platform::RegRoot;
using platform::RegValue;

// Forwards to the real store and counts the writes of each hive file: a flush after
// at least one change to that root.
class CountingRegistry final : public platform::Registry {
public:
    // Wraps the settings store: reads pass straight through, successful changes mark their root
    // dirty, and flush counts one hive write for each dirty root.
    explicit CountingRegistry(platform::Registry& inner) : inner_(inner) {}
    // Flushes that followed at least one change, per root; a root never written has no entry,
    // which writesOf reads as 0.
    std::map<RegRoot, int> writes;
    int writesOf(RegRoot r) const {
        auto it = writes.find(r);
        return it == writes.end() ? 0 : it->second;
    }
    // Clears the counts and any pending marks, so a test counts only the writes made after this
    // point, for example only those caused by OK.
    void reset() {
        writes.clear();
        dirty_.clear();
    }

    bool keyExists(RegRoot r, std::string_view k) const override { return inner_.keyExists(r, k); }
    bool createKey(RegRoot r, std::string_view k) override {
        // Checked before the inner call because the key exists afterwards; creating a key that is
        // already there marks nothing.
        if (!inner_.keyExists(r, k)) dirty_[r] = true;
        return inner_.createKey(r, k);
    }
    bool deleteKey(RegRoot r, std::string_view k) override {
        // Only a successful delete marks the root, since a failed one changes nothing in the
        // store.
        bool ok = inner_.deleteKey(r, k);
        if (ok) dirty_[r] = true;
        return ok;
    }
    std::vector<std::string> subKeys(RegRoot r, std::string_view k) const override { return inner_.subKeys(r, k); }
    std::vector<std::string> valueNames(RegRoot r, std::string_view k) const override {
        return inner_.valueNames(r, k);
    }
    std::optional<RegValue> readValue(RegRoot r, std::string_view k, std::string_view n) const override {
        return inner_.readValue(r, k, n);
    }
    bool writeValue(RegRoot r, std::string_view k, std::string_view n, const RegValue& v) override {
        bool ok = inner_.writeValue(r, k, n, v);
        if (ok) dirty_[r] = true;
        return ok;
    }
    bool deleteValue(RegRoot r, std::string_view k, std::string_view n) override {
        bool ok = inner_.deleteValue(r, k, n);
        if (ok) dirty_[r] = true;
        return ok;
    }
    // Example: two writeValue calls on CurrentUser and then one flush give writes[CurrentUser] ==
    // 1, not 2; a flush with nothing dirty adds nothing. The count is taken before the inner flush
    // runs.
    bool flush() override {
        for (auto& [root, dirty] : dirty_)
            if (dirty) ++writes[root];
        dirty_.clear();
        return inner_.flush();
    }

private:
    platform::Registry& inner_;
    std::map<RegRoot, bool> dirty_;
};

// Presses through the button's accessibility interface, as an assistive tool would, so it also
// proves the button has an accessible name. A failing QVERIFY here records the failure and returns
// from Press only, so the caller goes on running.
void Press(QAbstractButton* b) {
    QVERIFY(b);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    QVERIFY(a);
    // The object name is the failure message, so a nameless button can be identified.
    QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(b->objectName()));
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    // The spy waits up to 2 s in case the press is delivered later than doAction returns.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(clicked.count() > 0 || clicked.wait(2000));
}

// Removes the mnemonic marker so that captions can be compared as plain text.
QString Plain(const QString& s) { return gui::WithoutMnemonic(s); }

const char* kGerman =
    "; Deutsch\r\n; Testsprache\r\n[Main]\r\nTX=Datentr\xc3\xa4ger bereinigen\r\n[Options]\r\nTitle=Einstellungen\r\n"
    "Properties=Allgemein\r\n";

// A program folder with English and a second language, a fresh home, and the window.
struct Fixture {
    // The members are built in declaration order, so program exists before h is constructed from
    // it; reordering them would hand the harness an empty path.
    test::TempDir programRoot;
    fs::path program = test::MakeProgramFolder(programRoot.path(), {{"english.lng", test::ShippedFile("Language/english.lng")},
                                                                     {"german.lng", kGerman},
                                                                     {"links.ini", test::ShippedFile("Language/links.ini")}});
    test::GuiHarness h{program};
    // Given to the window in place of h.registry, so the dialog's writes are counted; direct
    // writes through options() go to h.registry and are not counted.
    std::unique_ptr<CountingRegistry> counting;
    std::unique_ptr<gui::TfrmMain> w;
    TfrmOptions* d = nullptr;
    // What the dialog's folder chooser returns; a test sets it before it presses a browse button.
    QString chosenFolder;
    // What the test does inside each list-entry dialog the Options dialog opens.
    std::function<void(QDialog&)> onEntry;

    Fixture() {
        counting = std::make_unique<CountingRegistry>(*h.registry);
        gui::AppServices a = h.services();
        a.registry = counting.get();
        h.prompter.defaultAnswer = true;
        // The window is built from services that carry the counting store rather than from
        // h.window().
        w = std::make_unique<gui::TfrmMain>(a);
        w->show();
        // After this, boxes[0] in a test is a box that the test itself caused.
        h.prompter.boxes.clear();  // the first start's question
        // One dialog belongs to the window and is reused by every open() within a test.
        d = gui::OptionsDialogOf(*w);
        d->chooseFolder = [this](QWidget*, const QString&) { return chosenFolder; };
        // Every list-entry dialog the Options dialog opens is handed to onEntry; with no hook set,
        // nothing is done to it.
        d->runEntryDialog = [this](QDialog& dialog) {
            if (onEntry) onEntry(dialog);
        };
    }
    // Reloads the dialog from the store on each call, which lets a reopen show what was kept; it
    // waits for the window to be active so that key clicks reach it.
    void open() {
        QVERIFY(d->Load());
        d->ShowPage(TfrmOptions::kPropertiesPage);
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
    }
    // The configuration folder inside the data folder, which holds the list files such as
    // usweeprx.ini.
    fs::path config() const { return ConfigFolderOf(h.dataFolder()); }
    // Reads the uncounted store, so checks made through it never add to the counts.
    Options options() { return Options(*h.registry, h.dataFolder()); }
    std::string read(const char* file) const { return test::ReadFile(config() / file); }
    // A snapshot of file name to contents, which lets Cancel be shown to leave every list file as
    // it was.
    std::map<std::string, std::string> configFiles() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(config())) out[e.path().filename().string()] = test::ReadFile(e.path());
        return out;
    }
};

// Returns the dialog as the expected type; on a mismatch it warns with the object name and returns
// null, which the caller's QVERIFY catches.
template <typename D>
D* As(QDialog& dialog) {
    auto* d = qobject_cast<D*>(&dialog);
    if (!d) qWarning("unexpected dialog %s", qPrintable(dialog.objectName()));
    return d;
}

}  // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void everyPageEditedIsKeptByOkWithOneHiveWrite();
    void cancelWritesNothing();
    void setAsDefaultRestoresTheDefaultsAndReloadsTheLists();
    void maskDialogRefusals();
    void exclusionDialogRefusals();
    void changeDialogRefusal();
    void temporaryFolderDialogRefusals();
    void customFolderDialogRefusals();
    void holdingFolderRefusals();
    void zeroLengthQuestion();
    void logPageViewsAndClears();
    void listCommandsAndKeys();
    void everyControlIsNamedAndKeyboardReachable();
    void badLimitAndFailedWriteKeepTheDialogOpen();
    void unknownStoredLanguageSelectsNothing();
};

void TestOptions::everyPageEditedIsKeptByOkWithOneHiveWrite() {
    Fixture f;
    // Outside the home: the first start makes the home a folder to scan, and a holding
    // folder inside a scanned folder is refused.
    const fs::path hold = f.h.home().parent_path() / (f.h.home().filename().string() + "-Hold");
    fs::create_directories(hold);
    // Removes the folder when the scope ends, even when a QVERIFY returns early, since it lies
    // outside the harness home.
    struct RemoveHold {
        fs::path p;
        ~RemoveHold() { std::error_code ec; fs::remove_all(p, ec); }
    } removeHold{hold};
    f.chosenFolder = QString::fromStdString(hold.string());
    f.open();
    QCOMPARE(f.d->currentPage(), int(TfrmOptions::kPropertiesPage));
    // Settings page: one box and the slider.
    Press(f.d->cb_ShowHF);
    f.d->ScanPriorityBar->setValue(6);
    // Moving the slider also rewrites its tooltip with the new value.
    QCOMPARE(f.d->ScanPriorityBar->toolTip(), QStringLiteral("Analyze priority: 6"));
    // Removal method page: the folder method with a folder chosen in the browser.
    Press(f.d->btnRemoval);
    QCOMPARE(f.d->currentPage(), int(TfrmOptions::kRemovalMethodPage));
    // Select folder stays disabled until the folder method is chosen.
    QVERIFY(!f.d->btnSelectFolder->isEnabled());
    Press(f.d->rbRemoveToFolder);
    QVERIFY(f.d->btnSelectFolder->isEnabled());
    Press(f.d->btnSelectFolder);
    QCOMPARE(f.d->edtFolderName->text(), f.chosenFolder + "/");
    // Log page.
    Press(f.d->btnLogFile);
    // Overwrite mode is stored as LogMode 2 and read back as logAppend false.
    Press(f.d->mode_Overwrite);
    // Typed as text; OK keeps it as the integer 64.
    f.d->edt_limit->setText("64");
    // Language page.
    Press(f.d->btnLanguage);
    f.d->LangComboBox->setCurrentText("german.lng");
    QCOMPARE(f.d->lblLangInfo->text(), QStringLiteral(" Deutsch\n Testsprache"));
    // Mask page: a new mask through its dialog.
    Press(f.d->btnWildcards);
    // The hook must be in place before Add is pressed; it fills the mask dialog and accepts it.
    f.onEntry = [](QDialog& dialog) {
        auto* m = As<gui::TfrmAddMask>(dialog);
        QVERIFY(m);
        m->MaskEdit->setText("*.zzz");
        m->DescrEdit->setText("Zed files");
        QVERIFY(m->OK());
    };
    Press(f.d->findChild<QToolButton*>("btnAdd_MaskBox"));
    // Temporary folders: the first row switched off.
    Press(f.d->btnTempFolders);
    // The first row's text is kept so that, after the reopen, the same row can be shown to be
    // first and still unchecked.
    auto* tf = f.d->panel(ListKind::TempFolders);
    QVERIFY(tf->model()->rowCount() > 0);
    // The check is turned off through the model's CheckStateRole, as a click on the box would do.
    QString firstTemp = tf->model()->index(0, 0).data().toString();
    QVERIFY(tf->model()->setData(tf->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    // Custom folders: a new row.
    Press(f.d->btnCustomFolders);
    f.onEntry = [](QDialog& dialog) {
        auto* c = As<gui::TfrmCustom>(dialog);
        QVERIFY(c);
        c->Edit1->setText("/srv/scratch/");
        c->Edit2->setText("*.log");
        c->Edit3->setText("30");
        c->Edit4->setText("Scratch logs");
        c->Activate_Field->setChecked(true);
        QVERIFY(c->OK());
    };
    Press(f.d->findChild<QToolButton*>("btnAdd_CustomList"));
    // Exclusions: a folder exclusion through the Insert key, and a reference flag.
    Press(f.d->btnExclusions);
    f.d->ExceptionsTabs->setCurrentIndex(1);
    // The dialog opened from this tab is expected in Folder mode.
    f.onEntry = [](QDialog& dialog) {
        auto* e = As<gui::TfrmAddException>(dialog);
        QVERIFY(e);
        QVERIFY(e->mode() == options::ExclusionMode::Folder);
        e->ExceptionEdit->setText("/home/me/Keep/");
        QVERIFY(e->OK());
    };
    // Insert in the list opens the same entry dialog that Add opens.
    QTest::keyClick(f.d->panel(ListKind::FolderExclusions)->view(), Qt::Key_Insert);
    f.d->ExceptionsTabs->setCurrentIndex(4);
    // Toggles the flag; it is kept as Ignore_RAM_Ref false.
    Press(f.d->cb_RAM_ref);

    // Reset just before OK, so the count of 1 proves that all the page edits reached the store in
    // a single flush.
    f.counting->reset();
    Press(f.d->btnOK);
    QVERIFY(!f.d->isVisible());
    QCOMPARE(f.d->result(), int(QDialog::Accepted));
    QCOMPARE(f.counting->writesOf(RegRoot::CurrentUser), 1);

    // The files and the store hold the edits.
    QVERIFY(f.read("usweeprx.ini").find("*.zzz=Zed files=True\r\n") != std::string::npos);
    // The field order is folder, mask, description, days, active, which differs from the order of
    // the edit boxes.
    QVERIFY(f.read("customfldrs.ini").find("/srv/scratch/=*.log=Scratch logs=30=True\r\n") != std::string::npos);
    QVERIFY(f.read("ufexclusions.ini").find("/home/me/Keep/\r\n") != std::string::npos);
    Options o = f.options();
    QCOMPARE(QString::fromStdString(o.Language().value_or("")), QString::fromStdString(std::string("german.lng")));
    QCOMPARE(o.Priority(), 6);
    QVERIFY(!o.ShowHF());
    QCOMPARE(o.LogMode(), 2);
    QCOMPARE(o.LogLimitSize(), 64);
    QVERIFY(o.RemoveToFolder());
    QVERIFY(!o.Recycle());
    QVERIFY(!o.Ignore_RAM_Ref());
    // The main window speaks the new language at once.
    QCOMPARE(f.w->findChild<QToolButton*>("MenuItem0")->text(), QStringLiteral("Datentr\u00e4ger bereinigen"));

    // Reopened: every value as left.
    f.open();
    options::OptionsValues v = f.d->values();
    QVERIFY(!v.ShowHF);
    QCOMPARE(v.Priority, 6);
    QVERIFY(v.removal == RemovalKind::RemoveToFolder);
    QCOMPARE(QString::fromStdString(v.RemoveFolder), f.chosenFolder + "/");
    QVERIFY(!v.logAppend);
    QCOMPARE(QString::fromStdString(v.LogLimitSize), QString::fromStdString(std::string("64")));
    QCOMPARE(QString::fromStdString(v.Language), QString::fromStdString(std::string("german.lng")));
    QVERIFY(!v.Ignore_RAM_Ref);
    QCOMPARE(f.d->windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(Plain(f.d->btnSettings->text()), QStringLiteral("Allgemein"));
    // Searches the dialog's in-memory lists for an entry whose first field equals text.
    auto hasFirst = [&](ListKind kind, const std::string& text) {
        for (const auto& e : f.d->lists().entries(kind))
            if (e.first() == text) return true;
        return false;
    };
    QVERIFY(hasFirst(ListKind::Masks, "*.zzz"));
    QVERIFY(hasFirst(ListKind::CustomFolders, "/srv/scratch/"));
    QVERIFY(hasFirst(ListKind::FolderExclusions, "/home/me/Keep/"));
    QCOMPARE(tf->model()->index(0, 0).data().toString(), firstTemp);
    QCOMPARE(tf->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Closes without writing, so the next test starts from a clean store.
    f.d->reject();
}

void TestOptions::cancelWritesNothing() {
    Fixture f;
    f.open();
    // Taken before any edit, so it can be compared with the files after Escape.
    auto before = f.configFiles();
    Press(f.d->cb_ShowROF);
    Press(f.d->btnLanguage);
    f.d->LangComboBox->setCurrentText("german.lng");
    f.onEntry = [](QDialog& dialog) {
        auto* m = As<gui::TfrmAddMask>(dialog);
        m->MaskEdit->setText("*.cancelled");
        m->DescrEdit->setText("Never saved");
        QVERIFY(m->OK());
    };
    f.d->ShowPage(TfrmOptions::kMaskPage);
    // Runs the mask dialog through onEntry, which adds *.cancelled to the in-memory list only.
    f.d->AddOnCurrentPage();
    f.counting->reset();
    // Escape rejects the dialog: nothing is flushed, the files stay the same, the store still has
    // ShowROF on, and no Language is stored.
    QTest::keyClick(f.d, Qt::Key_Escape);
    QVERIFY(!f.d->isVisible());
    QCOMPARE(f.counting->writesOf(RegRoot::CurrentUser), 0);
    QVERIFY(f.configFiles() == before);
    QVERIFY(f.options().ShowROF());
    QVERIFY(!f.options().Language().has_value());
    f.open();
    QVERIFY(f.d->cb_ShowROF->isChecked());
    // With no stored language, the reopened dialog selects english.lng.
    QCOMPARE(f.d->LangComboBox->currentText(), QStringLiteral("english.lng"));
    for (const auto& e : f.d->lists().entries(ListKind::Masks)) QVERIFY(e.first() != "*.cancelled");
    f.d->reject();
}

void TestOptions::setAsDefaultRestoresTheDefaultsAndReloadsTheLists() {
    Fixture f;
    {
        // Scoped so the Options object is gone before open(); the flush writes the hive so Load
        // reads these values.
        Options o = f.options();
        o.setBool("ShowHF", false);
        o.setBool("ShowZL", true);
        o.setInteger("Priority", 7);
        o.setBool("Sound", false);
        o.setBool("CheckForUpdates", true);
        o.setBool("Permanently", true);
        o.setBool("Recycle", false);
        o.setInteger("LogLimitSize", 9);
        o.setString("Language", "german.lng");
        f.h.registry->flush();
    }
    // A user mask, twice, and a changed default file.
    test::WriteFile(f.config() / "usweeprx.ini", "*.mine=Mine=True\r\n*.mine=Mine=True\r\n");
    // The shipped default list, read for comparison with the restored file.
    std::string shipped = test::ShippedFile("config/sweeprx.ini");
    test::WriteFile(f.config() / "sweeprx.ini", "*.edited=Edited=True\r\n");
    f.open();
    QVERIFY(f.d->cb_ShowZL->isChecked());
    Press(f.d->btnDefault);
    options::OptionsValues v = f.d->values();
    // Every default is back except the two settings kept, which are noted below.
    QVERIFY(v.ShowHF && v.ShowROF && v.ShowLNK && v.AutoCheckFF && v.ShowSplash && !v.ShowZL);
    QCOMPARE(v.Priority, 4);
    QVERIFY(v.removal == RemovalKind::Recycle);
    QCOMPARE(QString::fromStdString(v.LogLimitSize), QString::fromStdString(std::string("512")));
    QCOMPARE(QString::fromStdString(v.Language), QString::fromStdString(std::string("english.lng")));
    QVERIFY(!v.Sound);           // kept
    QVERIFY(v.CheckForUpdates);  // kept
    // The default file is back at once; the user's repeat is gone and its entry is off.
    QCOMPARE(f.read("sweeprx.ini"), shipped);
    int mine = 0;
    bool edited = false;
    for (const auto& e : f.d->lists().entries(ListKind::Masks)) {
        if (e.first() == "*.mine") {
            ++mine;
            QVERIFY(!e.active);
        }
        edited = edited || e.first() == "*.edited";
    }
    QCOMPARE(mine, 1);
    QVERIFY(!edited);
    // Cancel: the settings are as stored, the files keep the defaults.
    f.d->reject();
    QCOMPARE(f.options().Priority(), 7);
    QCOMPARE(f.read("sweeprx.ini"), shipped);
    // OK after Set as Default writes every user entry switched off.
    f.open();
    Press(f.d->btnDefault);
    Press(f.d->btnOK);
    // OK writes the single user mask as False; the repeat is gone from the file as well.
    QCOMPARE(QString::fromStdString(f.read("usweeprx.ini")), QString::fromStdString(std::string("*.mine=Mine=False\r\n")));
    QCOMPARE(f.options().Priority(), 4);
    QVERIFY(!f.options().Sound());
}

void TestOptions::maskDialogRefusals() {
    Fixture f;
    f.open();
    // One existing mask that the dialog checks repeats against; each accepted case appends to it.
    std::vector<ListEntry> rows = {options::NewMaskRow("*.tmp", "Temporary")};
    struct Case {
        const char* mask;
        const char* description;
        const char* message;  // empty: accepted
    };
    // An empty mask or an empty description both bring the same refusal, and an exact repeat is
    // refused; "*.TMP" is accepted beside "*.tmp", so the repeat check respects case.
    for (const Case& c : {Case{"", "Description", "You must enter the mask of files."},
                          Case{"*.log", "", "You must enter the mask of files."},
                          Case{"*.tmp", "Again", "This mask already present!"}, Case{"*.TMP", "Capitals", ""}}) {
        f.h.prompter.boxes.clear();
        // A new dialog is made for each case, and each must open with an empty mask.
        gui::TfrmAddMask dialog(f.d->entryServices(), rows, f.d);
        QVERIFY(dialog.MaskEdit->text().isEmpty());
        dialog.MaskEdit->setText(c.mask);
        dialog.DescrEdit->setText(c.description);
        std::size_t before = rows.size();
        bool accepted = dialog.OK();
        // An empty message means the case is expected to be accepted.
        QCOMPARE(accepted, *c.message == 0);
        if (*c.message) {
            QCOMPARE(f.h.prompter.boxes.size(), 1);
            QCOMPARE(f.h.prompter.boxes[0].text, QString(c.message));
            QCOMPARE(f.h.prompter.boxes[0].caption, QStringLiteral("Attention"));
            // A refusal leaves the list unchanged.
            QCOMPARE(rows.size(), before);
        } else {
            // The accepted row comes from the user file and is active.
            QCOMPARE(QString::fromStdString(rows.back().origin), QString::fromStdString(std::string("usweeprx.ini")));
            QVERIFY(rows.back().active);
        }
    }
}

void TestOptions::exclusionDialogRefusals() {
    Fixture f;
    f.open();
    struct Case {
        options::ExclusionMode mode;
        bool browse;
        const char* text;
        const char* message;
    };
    std::vector<ListEntry> rows = {options::NewExclusionRow(options::ExclusionMode::Folder, "/home/me/Keep/")};
    // Answers only a browse titled "Select folder:"; any other title gets an empty string.
    f.d->chooseFolder = [](QWidget*, const QString& title) {
        return title == QStringLiteral("Select folder:") ? QStringLiteral("/srv/browsed") : QString();
    };
    // An empty File exclusion is refused and a repeated Folder is refused; "/home/me/keep/" is
    // accepted in EmptyFolder mode even though it differs from the existing row only in case and
    // mode; Dupes mode shows no browse button.
    for (const Case& c : {Case{options::ExclusionMode::File, false, "", "You must enter the exception."},
                          Case{options::ExclusionMode::Folder, true, "/home/me/Keep/", "This exclusion arready present!"},
                          Case{options::ExclusionMode::EmptyFolder, true, "/home/me/keep/", ""},
                          Case{options::ExclusionMode::Dupes, false, "*.iso", ""}}) {
        f.h.prompter.boxes.clear();
        gui::TfrmAddException dialog(f.d->entryServices(), f.d);
        // prepare() gives the mode and the target list before the dialog is used.
        dialog.prepare(c.mode, &rows);
        QCOMPARE(!dialog.btnBrowse->isHidden(), c.browse);
        if (c.browse) {
            // The browsed path fills the edit and is then replaced by the case's text.
            Press(dialog.btnBrowse);
            QCOMPARE(dialog.ExceptionEdit->text(), QStringLiteral("/srv/browsed"));
        }
        dialog.ExceptionEdit->setText(c.text);
        bool accepted = dialog.OK();
        QCOMPARE(accepted, *c.message == 0);
        if (*c.message) {
            QCOMPARE(f.h.prompter.texts(), QStringList{c.message});
            QCOMPARE(f.h.prompter.boxes[0].caption, QStringLiteral("Attention"));
        } else {
            QCOMPARE(QString::fromStdString(rows.back().first()), QString::fromStdString(std::string(c.text)));
            // The new row's origin is the user file of the list its mode belongs to.
            QCOMPARE(QString::fromStdString(rows.back().origin), QString::fromStdString(std::string(FormatOf(options::ListOf(c.mode)).userFile)));
        }
    }
    // Added through the Options dialog: the file list's status line counts exclusions.
    f.d->ShowPage(TfrmOptions::kExceptionsPage);
    f.d->ExceptionsTabs->setCurrentIndex(0);
    f.onEntry = [](QDialog& dialog) {
        As<gui::TfrmAddException>(dialog)->ExceptionEdit->setText("*.secret");
        QVERIFY(As<gui::TfrmAddException>(dialog)->OK());
    };
    // Adds *.secret to the file exclusions through the hook.
    f.d->AddOnCurrentPage();
    auto* files = f.d->panel(ListKind::FileExclusions);
    QVERIFY(files->statusText().startsWith("Total exclusions: "));
    // The status line's count follows the model's row count.
    QCOMPARE(files->statusText(), QStringLiteral("Total exclusions: %1").arg(files->model()->rowCount()));
    f.d->reject();
}

void TestOptions::changeDialogRefusal() {
    Fixture f;
    f.open();
    // A mask at row 0 and a folder exclusion at row 1; each case edits one row of this shared
    // list.
    std::vector<ListEntry> rows = {options::NewMaskRow("*.tmp", "Temporary"),
                                   options::NewExclusionRow(options::ExclusionMode::Folder, "/a/")};
    struct Case {
        const char* mode;
        int row;
        const char* label;
        bool description;
        const char* text;
        bool accepted;
    };
    // The mode string decides the label and whether the description box shows; an empty text is
    // refused in any mode, and the Dupes mode labels the field "Exception:".
    for (const Case& c : {Case{"Mask", 0, "Mask:", true, "", false}, Case{"Mask", 0, "Mask:", true, "*.tmp2", true},
                          Case{"ExFolder", 1, "Folder:", false, "/b/", true},
                          Case{"Dupes", 1, "Exception:", false, "", false}}) {
        f.h.prompter.boxes.clear();
        // A copy of the list, used to show that a refusal changed nothing.
        std::vector<ListEntry> before = rows;
        gui::TfrmChangeData dialog(f.d->entryServices(), f.d);
        dialog.prepare(c.mode, &rows, c.row);
        QCOMPARE(Plain(dialog.findChild<QLabel*>("lblMask")->text()), QString(c.label));
        QCOMPARE(!dialog.edtDescr->isHidden(), c.description);
        // The edit box starts with the first field of the row being edited.
        QCOMPARE(dialog.edtMask->text(), QString::fromStdString(rows[c.row].first()));
        dialog.edtMask->setText(c.text);
        QCOMPARE(dialog.OK(), c.accepted);
        if (c.accepted) {
            QCOMPARE(QString::fromStdString(rows[c.row].first()), QString::fromStdString(std::string(c.text)));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        } else {
            // The warning, then the dialog closes without a change.
            QCOMPARE(f.h.prompter.texts(), QStringList{"Please enter mask (or exception)"});
            QCOMPARE(f.h.prompter.boxes[0].caption, QStringLiteral("Warning"));
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(rows[c.row].first(), before[c.row].first());
        }
    }
}

void TestOptions::temporaryFolderDialogRefusals() {
    Fixture f;
    f.open();
    std::vector<ListEntry> rows = {options::NewTempFolderRow("/tmp/", false, true)};
    struct Case {
        const char* folder;
        int method;
        const char* message;
    };
    // An empty folder is refused and the exact "/tmp/" is refused, while "/TMP/" is accepted;
    // cleaning method index 1 is stored as "1".
    for (const Case& c : {Case{"", 0, "Please enter mask (or exception)"}, Case{"/tmp/", 1, "This folder already exists"},
                          Case{"/TMP/", 1, ""}}) {
        f.h.prompter.boxes.clear();
        gui::TfrmAddTemporaryFolder dialog(f.d->entryServices(), f.d);
        dialog.prepare(&rows, -1);
        // A new entry starts active with the method "Clean up".
        QVERIFY(dialog.cbox_activate->isChecked());
        QCOMPARE(dialog.cb_cleanmeth->currentText(), QStringLiteral("Clean up"));
        dialog.edtFolderName->setText(c.folder);
        dialog.cb_cleanmeth->setCurrentIndex(c.method);
        QCOMPARE(dialog.OK(), *c.message == 0);
        if (*c.message) {
            QCOMPARE(f.h.prompter.texts(), QStringList{c.message});
            QCOMPARE(f.h.prompter.boxes[0].caption, QStringLiteral("Warning"));
        } else {
            QVERIFY((rows.back().fields == std::vector<std::string>{"/TMP/", "1"}));
        }
    }
    // Edit: a cancelled browse keeps the typed folder; an empty name is accepted.
    f.d->chooseFolder = [](QWidget*, const QString&) { return QString(); };
    gui::TfrmAddTemporaryFolder dialog(f.d->entryServices(), f.d);
    dialog.prepare(&rows, 0);
    QCOMPARE(dialog.edtFolderName->text(), QStringLiteral("/tmp/"));
    dialog.edtFolderName->setText("/typed/");
    Press(dialog.btnBrowse);
    QCOMPARE(dialog.edtFolderName->text(), QStringLiteral("/typed/"));
    dialog.edtFolderName->clear();
    // In edit mode an empty name is accepted, unlike the first case for a new entry.
    QVERIFY(dialog.OK());
    QCOMPARE(QString::fromStdString(rows[0].first()), QString::fromStdString(std::string()));
}

void TestOptions::customFolderDialogRefusals() {
    Fixture f;
    f.open();
    std::vector<ListEntry> rows = {options::NewCustomRow("/tmp/", "*", "Temporary", "7", true)};
    // Typing into the days field.
    struct Typed {
        const char* keys;
        const char* message;
        const char* left;
    };
    // Days must be a number from 0 to 1095. For "12a" the field holds "12" until the 'a' brings
    // the symbol message and leaves "0"; "1096" goes over the limit and also leaves "0"; "1095"
    // passes with no box.
    for (const Typed& t : {Typed{"12a", "Illegal symbol in days parameter. It must be number from 0 to 1095", "0"},
                           Typed{"1096", "Days limit is 1095. Reenter number.", "0"}, Typed{"1095", "", "1095"}}) {
        f.h.prompter.boxes.clear();
        gui::TfrmCustom dialog(f.d->entryServices(), f.d);
        dialog.prepare(&rows, -1);
        // A new entry starts with 0 days and switched off.
        QCOMPARE(dialog.Edit3->text(), QStringLiteral("0"));
        QVERIFY(!dialog.Activate_Field->isChecked());
        dialog.Edit3->clear();
        // keyClicks types one key at a time, so the check is run as each character arrives.
        QTest::keyClicks(dialog.Edit3, t.keys);
        QCOMPARE(dialog.Edit3->text(), QString(t.left));
        if (*t.message) {
            QVERIFY(!f.h.prompter.texts().isEmpty());
            QCOMPARE(f.h.prompter.texts().first(), QString(t.message));
            QCOMPARE(f.h.prompter.boxes[0].caption, QStringLiteral("Error"));
        } else {
            QVERIFY(f.h.prompter.boxes.isEmpty());
        }
    }
    struct Case {
        const char* folder;
        const char* mask;
        const char* days;
        const char* message;
    };
    // A missing folder or mask is refused with one message, and empty days bring the limit
    // message; the same folder and mask as row 0 is refused, but the same folder with a new mask
    // is accepted.
    for (const Case& c : {Case{"", "*", "1", "Folder name or file mask was not entered."},
                          Case{"/x/", "", "1", "Folder name or file mask was not entered."},
                          Case{"/x/", "*", "", "Days limit is 1095. Reenter number."},
                          Case{"/tmp/", "*", "3", "This folder and mask already exists. Try again."},
                          Case{"/tmp/", "*.log", "3", ""}}) {
        f.h.prompter.boxes.clear();
        gui::TfrmCustom dialog(f.d->entryServices(), f.d);
        dialog.prepare(&rows, -1);
        dialog.Edit1->setText(c.folder);
        dialog.Edit2->setText(c.mask);
        dialog.Edit3->setText(c.days);
        QCOMPARE(dialog.OK(), *c.message == 0);
        if (*c.message) {
            QCOMPARE(f.h.prompter.texts(), QStringList{c.message});
        } else {
            QCOMPARE(QString::fromStdString(rows.back().fields[1]), QString::fromStdString(std::string("*.log")));
            // Edit4 was left empty, so the description field takes the mask.
            QCOMPARE(QString::fromStdString(rows.back().fields[2]), QString::fromStdString(std::string("*.log")));  // an empty description takes the mask
        }
    }
    // Edit mode: the row's values shown and replaced without the repeat check.
    gui::TfrmCustom dialog(f.d->entryServices(), f.d);
    // Row 1 is the one just added; changing its mask to "*" makes it match row 0, yet it is
    // accepted.
    dialog.prepare(&rows, 1);
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("/tmp/"));
    dialog.Edit2->setText("*");
    QVERIFY(dialog.OK());
    QCOMPARE(QString::fromStdString(rows[1].fields[1]), QString::fromStdString(std::string("*")));
}

void TestOptions::holdingFolderRefusals() {
    Fixture f;
    fs::path scan = f.h.home() / "Scanned";
    fs::create_directories(scan / "inner");
    fs::create_directories(f.h.dataFolder());
    // Lists the Scanned folder as a folder to scan, so a holding folder inside it is refused.
    test::WriteFile(f.h.dataFolder() / "userpath.ini", scan.string() + "/\r\n");
    f.open();
    Press(f.d->btnRemoval);
    Press(f.d->rbRemoveToFolder);
    struct Case {
        fs::path folder;
        const char* startsWith;
    };
    // The home itself, a folder inside a scanned folder, and a missing folder are each refused
    // with one box, and the path field stays empty.
    for (const Case& c : {Case{f.h.home(), "Removed files cannot be kept in your home folder"},
                          Case{scan / "inner", "This folder is inside a folder that is scanned"},
                          Case{f.h.home() / "missing", "This folder does not exist"}}) {
        f.h.prompter.boxes.clear();
        f.chosenFolder = QString::fromStdString(c.folder.string());
        Press(f.d->btnSelectFolder);
        QCOMPARE(f.h.prompter.boxes.size(), 1);
        QVERIFY2(f.h.prompter.boxes[0].text.startsWith(c.startsWith), qPrintable(f.h.prompter.boxes[0].text));
        QCOMPARE(f.h.prompter.boxes[0].caption, QStringLiteral("Removal method"));
        QVERIFY(f.d->edtFolderName->text().isEmpty());
    }
    // No folder chosen: OK refuses and stays on the page.
    f.h.prompter.boxes.clear();
    // After the refusals no folder is set, so OK keeps the dialog open and asks for one.
    Press(f.d->btnOK);
    QVERIFY(f.d->isVisible());
    QCOMPARE(f.h.prompter.texts(), QStringList{"Choose the folder that receives the removed files."});
    f.d->reject();
}

void TestOptions::zeroLengthQuestion() {
    Fixture f;
    // Stored on before opening, so Load shows the box checked without asking anything.
    f.options().setBool("ShowZL", true);
    f.open();
    QVERIFY(f.d->cb_ShowZL->isChecked());
    QCOMPARE(f.h.prompter.questionCount(), 0);  // loading asks nothing
    Press(f.d->cb_ShowZL);                      // off: no question
    QCOMPARE(f.h.prompter.questionCount(), 0);
    // The question comes only when the box is turned on, and the no answer keeps it off.
    f.h.prompter.answers = {false};
    Press(f.d->cb_ShowZL);
    QCOMPARE(f.h.prompter.questionCount(), 1);
    QCOMPARE(f.h.prompter.boxes.last().text, QStringLiteral("Experienced users only! \n\nTurn it on?"));
    QCOMPARE(f.h.prompter.boxes.last().caption, QStringLiteral("Warning"));
    QVERIFY(!f.d->cb_ShowZL->isChecked());
    f.h.prompter.answers = {true};
    Press(f.d->cb_ShowZL);
    QVERIFY(f.d->cb_ShowZL->isChecked());
    f.d->reject();
}

void TestOptions::logPageViewsAndClears() {
    Fixture f;
    f.open();
    // The log path shown by default is the store's default log file name.
    fs::path log = f.options().DefaultLogFileName();
    QCOMPARE(f.d->LogFileName->text(), QString::fromStdString(log.string()));
    Press(f.d->btnLogFile);
    Press(f.d->btnViewLog);
    // The harness records the URL that was asked to be opened instead of launching a viewer.
    QCOMPARE(f.h.opened.size(), 1);
    QCOMPARE(f.h.opened[0], QUrl::fromLocalFile(QString::fromStdString(log.string())));
    // Creates the log, so that Clear has a file to delete.
    test::WriteFile(log, "!\r\n");
    Press(f.d->btnClearLog);
    QVERIFY(!fs::exists(log));
    QCOMPARE(f.h.prompter.texts(), QStringList{"Log file cleared successfully"});
    QCOMPARE(f.h.prompter.boxes[0].caption, QStringLiteral("Log file"));
    Press(f.d->btnClearLog);  // nothing left to clear: nothing said
    QCOMPARE(f.h.prompter.boxes.size(), 1);
    f.d->reject();
}

void TestOptions::listCommandsAndKeys() {
    Fixture f;
    // A user list with three rows written before opening; /c/ is the last line in the file and is
    // also the last row the confirmation names.
    test::WriteFile(f.config() / "uempty.ini", "/b/\r\n/a/\r\n/c/\r\n");
    f.open();
    // Removing the last row selects the new last row; the only row leaves the list empty.
    auto* empty = f.d->panel(ListKind::EmptyExclusions);
    int count = empty->model()->rowCount();
    QVERIFY(count >= 3);
    empty->selectRow(count - 1);
    f.h.prompter.answers = {true};
    QTest::keyClick(empty->view(), Qt::Key_Delete);
    QCOMPARE(f.h.prompter.boxes.last().caption, QStringLiteral("Confirm please"));
    QCOMPARE(f.h.prompter.boxes.last().text, QStringLiteral("Are you sure you want to remove \"/c/\"?"));
    QCOMPARE(empty->model()->rowCount(), count - 1);
    // Deleting the last row moves the selection to the new last row.
    QCOMPARE(empty->selectedRow(), count - 2);
    QCOMPARE(empty->statusText(), QStringLiteral("Total records: %1").arg(count - 1));
    // No: nothing removed.
    f.h.prompter.answers = {false};
    Press(f.d->findChild<QToolButton*>("btnRemove_lstEmptyFolders"));
    QCOMPARE(empty->model()->rowCount(), count - 1);
    auto* dupes = f.d->panel(ListKind::DupeExclusions);
    // Replaces the in-memory list with a single row, and refresh() shows it in the panel.
    f.d->lists().entries(ListKind::DupeExclusions) = {options::NewExclusionRow(options::ExclusionMode::Dupes, "*.iso")};
    dupes->refresh();
    dupes->selectRow(0);
    f.h.prompter.answers = {true};
    dupes->Remove();
    QCOMPARE(dupes->model()->rowCount(), 0);
    // Removing the only row leaves the list empty with no selection, -1.
    QCOMPARE(dupes->selectedRow(), -1);

    // "Remove all" unchecks every mask and deletes none; "Check all" checks them again.
    auto* masks = f.d->panel(ListKind::Masks);
    int maskRows = masks->model()->rowCount();
    QList<QAction*> actions = masks->contextMenu()->actions();
    // Finds a menu action by object name prefix, or returns null.
    auto action = [&](const char* prefix) -> QAction* {
        for (QAction* a : actions)
            if (a->objectName().startsWith(prefix)) return a;
        return nullptr;
    };
    QCOMPARE(action("pm_RemoveAll")->text(), QStringLiteral("Remove all"));
    action("pm_RemoveAll")->trigger();
    // Remove all keeps every row; it only switches each mask off.
    QCOMPARE(masks->model()->rowCount(), maskRows);
    for (const auto& e : f.d->lists().entries(ListKind::Masks)) QVERIFY(!e.active);
    action("pm_CheckAll")->trigger();
    for (const auto& e : f.d->lists().entries(ListKind::Masks)) QVERIFY(e.active);
    // The exclusion lists' menus have no check commands.
    for (QAction* a : f.d->panel(ListKind::FileExclusions)->contextMenu()->actions())
        QVERIFY(!a->objectName().startsWith("pm_CheckAll"));

    // A header click sorts ascending, without regard to the case of A to Z.
    f.d->ShowPage(TfrmOptions::kMaskPage);
    masks->SortByColumn(0);
    // No row may sort below the row before it under LessNoCaseAZ, so the column is in
    // non-descending order.
    for (int r = 1; r < masks->model()->rowCount(); ++r)
        QVERIFY(!options::LessNoCaseAZ(gui::S(masks->model()->index(r, 0).data().toString()),
                                       gui::S(masks->model()->index(r - 1, 0).data().toString())));

    // Enter in a list edits the row (and does not press OK); Escape then leaves it unchanged.
    masks->selectRow(0);
    QString shown;
    // Records the text the change dialog shows, then leaves it with Escape.
    f.onEntry = [&](QDialog& dialog) {
        auto* c = As<gui::TfrmChangeData>(dialog);
        QVERIFY(c);
        QCOMPARE(c->mode(), QStringLiteral("Mask"));
        shown = c->edtMask->text();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    };
    masks->view()->setFocus();
    QTest::keyClick(masks->view(), Qt::Key_Return);
    // Return edited the row without pressing OK, so the Options dialog is still open.
    QVERIFY(f.d->isVisible());
    QCOMPARE(shown, masks->model()->index(0, 0).data().toString());
    // Insert on the temporary folders page opens its dialog in mode "New".
    f.d->ShowPage(TfrmOptions::kTempFTab);
    bool opened = false;
    f.onEntry = [&](QDialog& dialog) {
        auto* t = As<gui::TfrmAddTemporaryFolder>(dialog);
        QVERIFY(t);
        // editing() false means the dialog is in "New" mode.
        QVERIFY(!t->editing());
        opened = true;
    };
    QTest::keyClick(f.d->panel(ListKind::TempFolders)->view(), Qt::Key_Insert);
    QVERIFY(opened);
    f.d->reject();
}

void TestOptions::everyControlIsNamedAndKeyboardReachable() {
    Fixture f;
    f.open();
    // Each object name must be found among the dialog's children; the name itself is the failure
    // message.
    for (const char* name : {"OBar", "OBG1", "OBG2", "btnSettings", "btnRemoval", "btnLogFile", "btnLanguage",
                             "btnWildcards", "btnTempFolders", "btnCustomFolders", "btnExclusions", "PageControl",
                             "PropertiesPage", "RemovalMethodPage", "Log_Settings", "LanguagePage", "MaskPage", "TempFTab",
                             "CustomPage", "ExceptionsPage", "FilesTab", "FoldersTab", "EmptyTab", "DupesTab",
                             "ReferencesTab", "MaskBox", "lb_TF", "CustomList", "ExceptionsBox", "FExceptionsBox",
                             "lstEmptyFolders", "lstDuplicates", "btnDefault", "btnOK", "btnCancel", "cb_ShowHF",
                             "cb_ShowROF", "cb_ShowZL", "cb_ShowLNK", "cb_Founded", "cb_ShowSplash", "cb_Sound",
                             "cb_CheckForUpdate", "cb_UpdateUninstall", "cb_UpdateRecycleBin", "ScanPriorityBar",
                             "PriorityBox", "gbScanSettings", "gbProgramProperties", "rg_MethodSelect",
                             "rbPermanentlyDelete", "rbRemoveToRecycle", "rbRemoveToFolder", "rbSecureRemove",
                             "edtFolderName", "btnSelectFolder", "LogToFile", "LogFileName", "gb_Mode", "mode_Append",
                             "mode_Overwrite", "gb_loglimit", "cb_SizeLimit", "edt_limit", "btnViewLog", "btnClearLog",
                             "LangLabel", "LangComboBox", "gbLangInfo", "lblLangInfo", "cb_CDROM_ref",
                             "cb_Removable_ref", "cb_Remote_ref", "cb_RAM_ref"})
        QVERIFY2(f.d->findChild<QObject*>(name), name);
    // Every control that takes input has an accessible name.
    for (QWidget* w : f.d->findChildren<QWidget*>()) {
        bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                     qobject_cast<QSlider*>(w) || qobject_cast<QTreeView*>(w);
        // Hidden widgets, a combo box's inner parts, tab bars and Qt's own "qt_" children are
        // skipped.
        if (!input || w->isHidden() || w->parent()->inherits("QComboBox") || w->inherits("QTabBar")) continue;
        if (w->objectName().startsWith("qt_")) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
    }
    // The texts are the language's; the uninstall tool has no counterpart here.
    QCOMPARE(Plain(f.d->rbRemoveToRecycle->text()), QStringLiteral("Move to the Trash"));
    QCOMPARE(Plain(f.d->cb_UpdateRecycleBin->text()),
             QStringLiteral("Add \"Disk cleanup\" launcher to the applications menu"));
    QVERIFY(f.d->cb_UpdateUninstall->isHidden());
    // The default priority is 4; the ends of the range, 1 and 7, add (Min) and (Max) to the
    // tooltip.
    QCOMPARE(f.d->ScanPriorityBar->toolTip(), QStringLiteral("Analyze priority: 4"));
    f.d->ScanPriorityBar->setValue(1);
    QCOMPARE(f.d->ScanPriorityBar->toolTip(), QStringLiteral("Analyze priority: 1 (Min)"));
    f.d->ScanPriorityBar->setValue(7);
    QCOMPARE(f.d->ScanPriorityBar->toolTip(), QStringLiteral("Analyze priority: 7 (Max)"));
    // Mnemonics: each visible caption of a page has its own Alt letter.
    QVERIFY(f.d->btnOK->text().contains('&'));
    QVERIFY(f.d->cb_ShowHF->text().contains('&'));
    // Group headers press their group's first button; Ctrl+PgDown walks the pages in bar order.
    Press(f.d->OBG2);
    QCOMPARE(f.d->currentPage(), int(TfrmOptions::kMaskPage));
    Press(f.d->OBG1);
    QCOMPARE(f.d->currentPage(), int(TfrmOptions::kPropertiesPage));
    // From Settings, Ctrl+PgDown goes to the next page in bar order, Removal method.
    QTest::keyClick(f.d, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(f.d->currentPage(), int(TfrmOptions::kRemovalMethodPage));
    // Tab from the bar reaches the page; Enter presses OK.
    f.d->activateWindow();
    f.d->btnSettings->setFocus();
    QTest::keyClick(f.d, Qt::Key_Tab);
    QVERIFY(f.d->focusWidget() != f.d->btnSettings);
    f.d->ShowPage(TfrmOptions::kPropertiesPage);
    f.d->cb_ShowHF->setFocus();
    // Return on a page control accepts the whole dialog.
    QTest::keyClick(f.d->cb_ShowHF, Qt::Key_Return);
    QVERIFY(!f.d->isVisible());
    QCOMPARE(f.d->result(), int(QDialog::Accepted));
}

void TestOptions::badLimitAndFailedWriteKeepTheDialogOpen() {
    Fixture f;
    // Priority 3 is stored and flushed, so a failed write can later be shown to leave it at 3.
    f.options().setInteger("Priority", 3);
    f.h.registry->flush();
    f.open();
    Press(f.d->btnLogFile);
    // A limit that is not a whole number is refused: the dialog stays open, switches to the Log
    // page, shows the message, and nothing is written.
    f.d->edt_limit->setText("12kb");
    f.counting->reset();
    Press(f.d->btnOK);
    QVERIFY(f.d->isVisible());
    QCOMPARE(f.d->currentPage(), int(TfrmOptions::kLogSettings));
    QCOMPARE(f.h.prompter.texts().last(),
             QStringLiteral("The log size limit must be a whole number of kilobytes (for example 512)."));
    QCOMPARE(f.counting->writesOf(RegRoot::CurrentUser), 0);
    // A settings file that cannot be replaced: reported, the old file stays whole.
    f.d->edt_limit->setText("100");
    f.d->ScanPriorityBar->setValue(5);
    fs::path hiveFolder = f.h.home() / ".config" / "pelmora-tidyrex";
    // The hive file as it stood before the failing OK, kept for comparison.
    std::string hiveBefore = test::ReadFile(hiveFolder / "current-user.reg");
    QVERIFY(!hiveBefore.empty());
    // The store's lock file cannot be opened (a folder stands in its place), root or not.
    fs::path lock = hiveFolder / "current-user.reg.lock";
    fs::remove(lock);
    fs::create_directory(lock);
    Press(f.d->btnOK);
    // Removed right after the press, so the next OK can write.
    fs::remove(lock);
    QVERIFY(f.d->isVisible());
    QVERIFY(f.h.prompter.texts().last().contains("The settings could not be written"));
    // The failed write left the hive byte for byte as it was, and the store still reads 3.
    QCOMPARE(test::ReadFile(hiveFolder / "current-user.reg"), hiveBefore);
    QCOMPARE(f.options().Priority(), 3);
    // Writable again: OK goes through.
    Press(f.d->btnOK);
    QVERIFY(!f.d->isVisible());
    QCOMPARE(f.options().Priority(), 5);
}

void TestOptions::unknownStoredLanguageSelectsNothing() {
    Fixture f;
    // A language file that the program folder does not have.
    f.options().setString("Language", "klingon.lng");
    f.open();
    QCOMPARE(f.d->LangComboBox->currentIndex(), -1);
    QVERIFY(f.d->lblLangInfo->text().isEmpty());
    QVERIFY(!f.d->gbLangInfo->isEnabled());
    Press(f.d->btnOK);
    QVERIFY(!f.d->isVisible());
    // After OK the Language value is present and empty; if it were absent, value_or would give
    // "missing".
    QCOMPARE(QString::fromStdString(f.options().Language().value_or("missing")), QString());
}

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
