// "Open" and "open folder" hand the desktop a file URL that names exactly the path given.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/prompter.h"
#include "gui/shell_actions.h"

using namespace tidyrex;

// Every test here runs against the recording opener installed once in initTestCase, so
// OpenWithDefault and OpenFolder never reach a real desktop handler; their URLs pile up in opened_
// instead.
class ShellActionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void urlNamesThePathExactly_data();
    void urlNamesThePathExactly();
    void refusesWhatItCannotOpen();
    void handlerFailureIsReported();
    void relativePathIsMadeAbsolute();
    void nothingOpensItIsToldWithThePath();
    void desktopWithoutXdgOpenUsesGio();

private:
    // Creates a one-byte file or a folder (with any missing parents) under dir_ and returns its
    // full path; names reused by several tests, such as "file.txt", are simply written again.
    QString make(const QString& name, bool folder);
    QTemporaryDir dir_;
    // URLs handed to the installed opener, in call order; cleanup empties it after each test
    // function and each data row, so size checks start from zero.
    QList<QUrl> opened_;
};

QString ShellActionsTest::make(const QString& name, bool folder) {
    const QString path = dir_.filePath(name);
    if (folder) {
        QDir().mkpath(path);
    } else {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    return path;
}

void ShellActionsTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // Returning true makes every call that reaches the opener report success; tests that need a
    // failing handler swap in another one and put this one back.
    gui::SetUrlOpener([this](const QUrl& url) {
        opened_.append(url);
        return true;
    });
}

void ShellActionsTest::cleanup() { opened_.clear(); }

// Each row holds characters that URL text treats specially: a raw '#' or '?' would start a
// fragment or query, and "%25" or "%20" would be read as escapes unless the '%' itself is encoded.
// The last row puts all of them in a folder so OpenFolder is checked too.
void ShellActionsTest::urlNamesThePathExactly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("plain file") << "report.txt" << false;
    QTest::newRow("spaces") << "my  report final .txt" << false;
    QTest::newRow("hash") << "issue #12.txt" << false;
    QTest::newRow("percent escapes") << "100%25 %20done%.txt" << false;
    QTest::newRow("question mark") << "why?.txt" << false;
    QTest::newRow("non-ASCII") << QString::fromUtf8("r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt") << false;
    QTest::newRow("everything, folder") << QString::fromUtf8("a b#c%d?e \xC3\xBC&;$(x)") << true;
}

void ShellActionsTest::urlNamesThePathExactly() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    const QString path = make(name, folder);

    // A folder goes through both entry points, giving two URLs; a file only through
    // OpenWithDefault, giving one.
    QVERIFY(gui::OpenWithDefault(path));
    if (folder) QVERIFY(gui::OpenFolder(path));
    QCOMPARE(opened_.size(), folder ? 2 : 1);
    for (const QUrl& url : opened_) {
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QCOMPARE(url.toLocalFile(), path);
        // The handler gets the URL as text: it must read back as the same file.
        const QString sent = url.toString(QUrl::FullyEncoded);
        // In the encoded text '#' must appear as %23 and '?' as %3F; left raw, reparsing would cut
        // the path at that character.
        QVERIFY2(!sent.contains('#') && !sent.contains('?'), qPrintable(sent));
        QCOMPARE(QUrl(sent).toLocalFile(), path);
    }
}

// A file passed to OpenFolder, a path that does not exist and an empty string are each refused
// with false, and the last check shows none of them got as far as the opener.
void ShellActionsTest::refusesWhatItCannotOpen() {
    const QString file = make("file.txt", false);
    const QString missing = dir_.filePath("gone");
    QVERIFY(!gui::OpenFolder(file));
    QVERIFY(!gui::OpenFolder(missing));
    QVERIFY(!gui::OpenWithDefault(missing));
    QVERIFY(!gui::OpenWithDefault(QString()));
    QVERIFY(!gui::OpenFolder(QString()));
    QVERIFY(opened_.isEmpty());
}

void ShellActionsTest::handlerFailureIsReported() {
    const QString file = make("file.txt", false);
    // SetUrlOpener returns the opener it replaces; it is restored before QVERIFY, because a
    // failing check returns at once and would leave the refusing opener in place for later tests.
    auto previous = gui::SetUrlOpener([](const QUrl&) { return false; });
    const bool result = gui::OpenWithDefault(file);
    gui::SetUrlOpener(previous);
    QVERIFY(!result);
}

void ShellActionsTest::relativePathIsMadeAbsolute() {
    make("sub dir", true);
    // The working directory is restored before any check for the same reason; "sub dir" is
    // resolved against dir_, so the URL must name dir_.filePath("sub dir").
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    const bool ok = gui::OpenFolder("sub dir");
    QDir::setCurrent(old);
    QVERIFY(ok);
    // value(0) yields an empty QUrl when nothing was opened, so the compare fails instead of
    // reading past the list.
    QCOMPARE(opened_.value(0).toLocalFile(), dir_.filePath("sub dir"));
}

namespace {
// Records the text of every message and answers every question with No.
class MessageRecorder : public gui::Prompter {
public:
    QStringList texts;
    void message(QWidget*, const QString&, const QString& text, gui::BoxIcon) override { texts.append(text); }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
};
}  // namespace

// When nothing takes the address, the user reads which path could not be opened; when
// something does, nothing is said.
void ShellActionsTest::nothingOpensItIsToldWithThePath() {
    const QString folder = make("Some Folder", true);
    MessageRecorder prompter;
    // The text's %s receives the path, as the first recorded text shows: "Nothing could open
    // <folder>.".
    gui::DesktopTeller teller{&prompter, nullptr, "Warning", "Nothing could open %s."};
    QVERIFY(gui::OpenFolder(folder, teller));
    QVERIFY(prompter.texts.isEmpty());
    auto previous = gui::SetUrlOpener([](const QUrl&) { return false; });
    const bool opened = gui::OpenFolder(folder, teller);
    // With an empty text a built-in message is used; it starts with "Nothing on this desktop could
    // open" and the path, so only that prefix is checked.
    const bool openedFile = gui::OpenWithDefault(folder, gui::DesktopTeller{&prompter, nullptr, "Warning", QString()});
    gui::SetUrlOpener(previous);
    QVERIFY(!opened && !openedFile);
    QCOMPARE(prompter.texts.size(), 2);
    QCOMPARE(prompter.texts[0], "Nothing could open " + folder + ".");
    QVERIFY(prompter.texts[1].startsWith("Nothing on this desktop could open " + folder));
}

// A desktop without xdg-open: the address goes to "gio open"; with neither, nothing is
// started and the caller hears so. PATH holds only a recording stand-in for gio.
void ShellActionsTest::desktopWithoutXdgOpenUsesGio() {
    QTemporaryDir bin;
    const QString record = bin.filePath("gio-args");
    {
        QFile gio(bin.filePath("gio"));
        QVERIFY(gio.open(QIODevice::WriteOnly));
        // The script writes its arguments to gio-args; the single quotes keep the record path one
        // word for the shell.
        gio.write(QString("#!/bin/sh\necho \"$@\" > '%1'\n").arg(record).toUtf8());
        gio.close();
        // Without owner-execute the script would not be found as a program on PATH.
        gio.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only this folder, so no xdg-open exists and gio must be used; next it names a
    // folder that does not exist, so neither program is found. PATH is restored before any check
    // can return early.
    qputenv("PATH", bin.path().toUtf8());
    const QUrl url = QUrl::fromLocalFile(bin.filePath("manual page.html"));
    const bool opened = gui::OpenOnDesktop(url);
    qputenv("PATH", bin.filePath("none").toUtf8());
    const bool withNothing = gui::OpenOnDesktop(url);
    qputenv("PATH", oldPath);
    QVERIFY(opened);
    auto recorded = [&] {
        QFile f(record);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    };
    QTRY_COMPARE(recorded(), "open " + url.toString(QUrl::FullyEncoded));
    QVERIFY(!withNothing);
}

QTEST_MAIN(ShellActionsTest)
#include "tst_shell_actions.moc"
