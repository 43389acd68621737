// The file information dialog on real files of a temporary folder: each kind of entry
// shows the right values, texts come from the language lookup, the dialog closes.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "gui/file_info_dialog.h"
#include "platform/memory/fixed_locale.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

// The nine value labels that a missing path must not create; lblLinkTarget is left out because
// only links get that row.
const char* const kValueLabels[] = {"lblName",     "lblFolder", "lblType",  "lblSize",       "lblCreated",
                                    "lblModified", "lblOwner",  "lblGroup", "lblPermissions"};
// 2021-03-04 05:06:07 UTC, set as the modification time of every fixture.
const qint64 kModified = 1614834367;

// Returns a readable placeholder when the label is absent, so a missing child fails the QCOMPARE
// with its name instead of dereferencing null.
QString Value(QWidget& w, const char* name) {
    auto* label = w.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Uses the same pattern as the FixedLocale date and time formats, giving the text the dialog is
// expected to show in local time.
QString LocalText(const QDateTime& t) { return t.toLocalTime().toString("dd.MM.yyyy HH:mm:ss"); }

// Writes size bytes of 'a', closes so buffered data is flushed before the time is set, then
// reopens read-write because setFileTime works only on an open file. A failed QVERIFY returns from
// this helper only, not from the calling test.
void WriteBytes(const QString& path, qint64 size) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'a'));
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(kModified), QFileDevice::FileModificationTime));
}

}  // namespace

// QtTest runs initTestCase first, then each private slot in declaration order; all of them read
// the fixtures built once in dir_.
class FileInfoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsTheEntry_data();
    void showsTheEntry();
    void datesOwnerAndGroup();
    void missingPathShowsAMessage();
    void textsComeFromTheLanguageLookup();
    void valuesAreSelectableAndNamed();
    void closesWithOkEnterAndEscape();
    void showFileInformationRunsModally();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir dir_;
    // Passed to every dialog; the comma thousands separator and dot decimal separator produce
    // texts such as "1,536 bytes" and "1.50 Kb".
    platform::FixedLocale locale_{",", ".", "dd.mm.yyyy", "hh:nn:ss"};
};

// Each mode is set with chmod so that the process umask cannot change the permission strings
// expected by showsTheEntry_data.
void FileInfoTest::initTestCase() {
    QVERIFY(dir_.isValid());
    WriteBytes(path("plain.txt"), 1536);
    QVERIFY(::chmod(QFile::encodeName(path("plain.txt")).constData(), 0644) == 0);
    QVERIFY(QDir().mkpath(path("folder")));
    WriteBytes(path("folder/a"), 1);
    WriteBytes(path("folder/.hidden"), 1);
    QVERIFY(QDir().mkpath(path("folder/inner")));
    QVERIFY(::chmod(QFile::encodeName(path("folder")).constData(), 0755) == 0);
    QVERIFY(QDir().mkpath(path("shared")));
    QVERIFY(::chmod(QFile::encodeName(path("shared")).constData(), 01777) == 0);
    // Link targets are relative to the link's folder, so "link" resolves to plain.txt inside dir_,
    // while "nowhere/gone.txt" resolves to nothing.
    fs::create_symlink("plain.txt", QFile::encodeName(path("link")).toStdString());
    fs::create_symlink("nowhere/gone.txt", QFile::encodeName(path("dangling")).toStdString());
    // The name mixes markup-like text, an entity, percent, hash and non-ASCII UTF-8, so it must be
    // shown exactly as stored.
    const QString odd = path(QString::fromUtf8("odd # 100% ?\xC3\xBCn\xC3\xAF <b>x<b> &amp;.txt"));
    WriteBytes(odd, 10);
    QVERIFY(::chmod(QFile::encodeName(odd).constData(), 0644) == 0);
    // 3 * 1048576 / 2 is 1,572,864 bytes, which the table expects as "1.50 Mb".
    WriteBytes(path("readonly.txt"), 3 * 1048576 / 2);
    QVERIFY(::chmod(QFile::encodeName(path("readonly.txt")).constData(), 0444) == 0);
    // 04750 sets set-uid together with owner execute, so the owner column ends in 's'.
    WriteBytes(path("tool.sh"), 0);
    QVERIFY(::chmod(QFile::encodeName(path("tool.sh")).constData(), 04750) == 0);
}

// One row per kind of entry; each column holds the exact text expected in the matching label.
void FileInfoTest::showsTheEntry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("permissions");
    QTest::addColumn<QString>("linkTarget");  // empty: no link target row
    QTest::newRow("regular file") << "plain.txt" << "plain text document (text/plain)" << "1.50 Kb (1,536 bytes)"
                                  << "rw-r--r-- (0644)" << "";
    // "3 items" counts a, .hidden and inner, so hidden entries and subfolders are both counted.
    QTest::newRow("folder") << "folder" << "folder (inode/directory)" << "3 items" << "rwxr-xr-x (0755)" << "";
    // The sticky bit of 01777 appears as a final 't' and as the leading 1 of the octal form.
    QTest::newRow("sticky folder") << "shared" << "folder (inode/directory)" << "0 items" << "rwxrwxrwt (1777)" << "";
    // Type, size and permissions come from the target plain.txt, while the link target row shows
    // the stored relative text.
    QTest::newRow("link to a file") << "link" << "Link to plain text document (text/plain)" << "1.50 Kb (1,536 bytes)"
                                    << "rw-r--r-- (0644)" << "plain.txt";
    // With no target, the size is unknown and the permissions are those of the link itself, which
    // Linux always reports as 0777.
    QTest::newRow("dangling link") << "dangling" << "Broken link (inode/symlink)" << "unknown" << "rwxrwxrwx (0777)"
                                   << "nowhere/gone.txt";
    QTest::newRow("odd name") << QString::fromUtf8("odd # 100% ?\xC3\xBCn\xC3\xAF <b>x<b> &amp;.txt")
                              << "plain text document (text/plain)" << "10 bytes" << "rw-r--r-- (0644)" << "";
    QTest::newRow("read-only file") << "readonly.txt" << "plain text document (text/plain)" << "1.50 Mb (1,572,864 bytes)"
                                    << "r--r--r-- (0444)" << "";
    QTest::newRow("set-uid, group cannot run") << "tool.sh" << "shell script (application/x-shellscript)" << "0 bytes"
                                               << "rwsr-x--- (4750)" << "";
}

// Runs once for each data row; an empty lookup makes the dialog fall back to its built-in texts.
void FileInfoTest::showsTheEntry() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, size);
    QFETCH(QString, permissions);
    QFETCH(QString, linkTarget);
    gui::TfrmFileInfo dialog(path(name), {}, &locale_);
    QCOMPARE(dialog.objectName(), QStringLiteral("TfrmFileInfo"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("File Information"));
    QCOMPARE(Value(dialog, "lblName"), name);
    // The folder row holds the containing directory, not the full path of the entry.
    QCOMPARE(Value(dialog, "lblFolder"), dir_.path());
    QCOMPARE(Value(dialog, "lblType"), type);
    QCOMPARE(Value(dialog, "lblSize"), size);
    QCOMPARE(Value(dialog, "lblPermissions"), permissions);
    if (linkTarget.isEmpty())
        QVERIFY(!dialog.findChild<QLabel*>("lblLinkTarget"));
    else
        QCOMPARE(Value(dialog, "lblLinkTarget"), linkTarget);
    // Names are shown as they are, never as markup.
    QCOMPARE(dialog.findChild<QLabel*>("lblName")->textFormat(), Qt::PlainText);
    // The message label exists only when the path is missing, as in missingPathShowsAMessage.
    QVERIFY(!dialog.findChild<QLabel*>("lblMessage"));
}

// Expected values are worked out at run time because birth time depends on the file system and the
// owner depends on the user running the test.
void FileInfoTest::datesOwnerAndGroup() {
    const QString file = path("plain.txt");
    gui::TfrmFileInfo dialog(file, {}, &locale_);
    QCOMPARE(Value(dialog, "lblModified"), LocalText(QDateTime::fromSecsSinceEpoch(kModified)));
    // An invalid birth time means the file system does not record one, and the dialog must then
    // show "unknown".
    const QDateTime born = QFileInfo(file).birthTime();
    QCOMPARE(Value(dialog, "lblCreated"), born.isValid() ? LocalText(born) : QStringLiteral("unknown"));
    const passwd* pw = ::getpwuid(::geteuid());
    const group* gr = ::getgrgid(::getegid());
    // When no passwd or group entry exists, the numeric id is expected instead of a name.
    QCOMPARE(Value(dialog, "lblOwner"), pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid()));
    QCOMPARE(Value(dialog, "lblGroup"), gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(::getegid()));

    // A broken link has no target to date or own.
    gui::TfrmFileInfo broken(path("dangling"), {}, &locale_);
    for (const char* name : {"lblCreated", "lblModified", "lblOwner", "lblGroup"}) QCOMPARE(Value(broken, name), "unknown");
}

// A missing path yields only the message and the OK button, with no value rows.
void FileInfoTest::missingPathShowsAMessage() {
    const QString missing = path("no such file.txt");
    gui::TfrmFileInfo dialog(missing, {}, &locale_);
    QCOMPARE(Value(dialog, "lblMessage"), "\"" + missing + "\" does not exist.");
    for (const char* name : kValueLabels) QVERIFY2(!dialog.findChild<QLabel*>(name), name);
    QVERIFY(dialog.findChild<QPushButton*>("btnOK"));
}

// The lookup records every section it is asked for. It overrides Kb and LinkTo, returns defaults
// for other Main keys, and echoes any other key as <key>, so each assertion shows which key a text
// came from.
void FileInfoTest::textsComeFromTheLanguageLookup() {
    QStringList asked;
    auto lookup = [&](std::string_view section, std::string_view key, std::string_view def) {
        asked << QString::fromUtf8(section.data(), section.size());
        const QString k = QString::fromUtf8(key.data(), key.size());
        if (section == "Main" && key == "Kb") return QStringLiteral("KB");
        if (key == "LinkTo") return QStringLiteral("Verweis auf %s");
        if (section == "Main") return QString::fromUtf8(def.data(), def.size());
        return "<" + k + ">";
    };
    gui::TfrmFileInfo dialog(path("link"), lookup, &locale_);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("<Title>"));
    QCOMPARE(dialog.findChild<QPushButton*>("btnOK")->text(), QStringLiteral("<OK>"));
    // The dialog substitutes the target type into "%s" of the LinkTo text.
    QCOMPARE(Value(dialog, "lblType"), "Verweis auf plain text document (text/plain)");
    // The unit comes from Main/Kb, while the number formatting still comes from locale_.
    QCOMPARE(Value(dialog, "lblSize"), "1.50 KB (1,536 bytes)");
    QCOMPARE(dialog.findChild<QLabel*>("lblLinkTarget")->accessibleName(), QStringLiteral("<LinkTarget>"));
    // Sorting and removing duplicates makes the check ignore call order and count; only the
    // FileInfo and Main sections may be asked for.
    asked.removeDuplicates();
    asked.sort();
    QCOMPARE(asked, QStringList({"FileInfo", "Main"}));

    // A title passed as the fifth argument replaces the looked-up Title text.
    gui::TfrmFileInfo titled(path("plain.txt"), lookup, &locale_, nullptr, "Properties of plain.txt");
    QCOMPARE(titled.windowTitle(), QStringLiteral("Properties of plain.txt"));
}

// The link is used so that lblLinkTarget exists and every one of the ten labels is checked.
void FileInfoTest::valuesAreSelectableAndNamed() {
    gui::TfrmFileInfo dialog(path("link"), {}, &locale_);
    const std::pair<const char*, const char*> captions[] = {
        {"lblName", "Name"},         {"lblFolder", "Folder"},     {"lblType", "Type"},
        {"lblSize", "Size"},         {"lblCreated", "Created"},   {"lblModified", "Modified"},
        {"lblOwner", "Owner"},       {"lblGroup", "Group"},       {"lblPermissions", "Permissions"},
        {"lblLinkTarget", "Link target"}};
    for (const auto& [name, caption] : captions) {
        auto* label = dialog.findChild<QLabel*>(name);
        QVERIFY2(label, name);
        QCOMPARE(label->accessibleName(), QString(caption));
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        QVERIFY(!label->textInteractionFlags().testFlag(Qt::TextEditable));
    }
}

// Each case builds a new dialog, so one close cannot affect the next.
void FileInfoTest::closesWithOkEnterAndEscape() {
    struct Case {
        const char* how;
        int result;
    };
    for (const Case& c : {Case{"click", QDialog::Accepted}, Case{"enter", QDialog::Accepted},
                          Case{"escape", QDialog::Rejected}}) {
        gui::TfrmFileInfo dialog(path("plain.txt"), {}, &locale_);
        dialog.show();
        // Waits until the window is exposed so the mouse and key events reach a visible dialog.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Without this, the default result of 0 equals Rejected and the escape case would pass
        // even if nothing closed the dialog.
        dialog.setResult(-1);
        const QString how = c.how;
        if (how == "click")
            QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        else
            QTest::keyClick(&dialog, how == "enter" ? Qt::Key_Return : Qt::Key_Escape);
        QVERIFY2(!dialog.isVisible(), c.how);
        QCOMPARE(dialog.result(), c.result);
    }
}

// ShowFileInformation blocks in a modal loop, and the zero timer fires inside that loop to inspect
// the dialog and click OK.
void FileInfoTest::showFileInformationRunsModally() {
    QWidget parent;
    parent.show();
    QString seenTitle;
    bool seenModal = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seenTitle = dialog->windowTitle();
        // Checks that the dialog was given the widget passed in as its parent.
        seenModal = dialog->parentWidget() == &parent;
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QTimer watchdog;  // never hang the run if the dialog did not come up
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] {
        if (auto* w = QApplication::activeModalWidget()) w->close();
    });
    // After ten seconds, any modal widget still open is closed, so the blocking call returns and
    // the checks below fail.
    watchdog.start(10000);
    gui::ShowFileInformation(&parent, path("plain.txt"), {}, {}, &locale_);
    QCOMPARE(seenTitle, QStringLiteral("File Information"));
    QVERIFY(seenModal);
}

QTEST_MAIN(FileInfoTest)
#include "tst_file_info.moc"
