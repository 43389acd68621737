/*
 * Gives each GUI test a fresh user. The constructor points HOME and the XDG folders at a temporary
 * directory, names the program folder, and only then creates the environment and registry from
 * those variables. services() fills gui::AppServices with pointers to the harness's own members,
 * so every window or host made from it must be destroyed before the harness. RecordingPrompter
 * logs every box and answers questions from a queue. Helpers check a list's keyboard behaviour,
 * read shipped data files and build temporary program folders.
 */
#include "gui_harness.h"

#include <QCoreApplication>
#include <QtTest>

#include <fstream>
#include <sstream>

namespace tidyrex::test {

namespace fs = std::filesystem;

void RecordingPrompter::message(QWidget*, const QString& caption, const QString& text, gui::BoxIcon) {
    // Comparing with the application thread shows whether the box was raised on the GUI thread or
    // directly from a worker.
    boxes.append({caption, text, false, QThread::currentThread() == qApp->thread()});
}

bool RecordingPrompter::question(QWidget*, const QString& caption, const QString& text) {
    boxes.append({caption, text, true, QThread::currentThread() == qApp->thread()});
    // Answers are used in order, then the default: with answers {true, false}, the calls return
    // true, false, then defaultAnswer.
    if (answers.empty()) return defaultAnswer;
    bool a = answers.front();
    answers.pop_front();
    return a;
}

void VerifyListKeys(QAbstractItemView* view) {
    QAbstractItemModel* m = view->model();
    QVERIFY(m && m->rowCount() > 0);
    int box = -1;
    // The check-mark column is the first column whose cell in row 0 is user-checkable.
    for (int c = 0; c < m->columnCount() && box < 0; ++c)
        if (m->flags(m->index(0, c)) & Qt::ItemIsUserCheckable) box = c;
    QVERIFY2(box >= 0, qPrintable(view->objectName()));
    // The toggled row, where the list keeps it current (a list may re-sort it).
    auto state = [&] {
        // Reads the current row, falling back to 0, because toggling may re-sort the list and move
        // the toggled row.
        int row = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
        return m->index(row, box).data(Qt::CheckStateRole).toInt();
    };
    // Focus arrives through window activation events, hence the activation and the QTRY wait for
    // focus.
    view->window()->activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    view->setCurrentIndex(m->index(0, m->columnCount() - 1));
    const int before = state();
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY2(state() != before, qPrintable(view->objectName()));
    // Re-selects the last cell of whichever row is now current, so the second Space toggles the
    // same row back.
    view->setCurrentIndex(m->index(view->currentIndex().row(), m->columnCount() - 1));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(state(), before);
    // Each key starts from cell (0,0) with focus on the view; Backtab is sent with Shift, and
    // either must take focus out of the list.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->setCurrentIndex(m->index(0, 0));
        QTest::keyClick(view, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY2(!view->hasFocus(), qPrintable(view->objectName()));
    }
}

QStringList RecordingPrompter::texts() const {
    QStringList out;
    for (const auto& b : boxes) out << b.text;
    return out;
}

int RecordingPrompter::questionCount() const {
    int n = 0;
    for (const auto& b : boxes) n += b.question ? 1 : 0;
    return n;
}

GuiHarness::GuiHarness(const fs::path& programDir) {
    // An empty argument means the shipped data folder named by TIDYREX_SOURCE_DATA.
    programDir_ = programDir.empty() ? fs::path(TIDYREX_SOURCE_DATA) : programDir;
    QByteArray h = home_.path().toUtf8();
    // The variables must be set before MakeSystemEnvironment below, which then sees the temporary
    // home instead of the real one.
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("TIDYREX_PROGRAM_DIR", QByteArray::fromStdString(programDir_.string()));
    env = platform::MakeSystemEnvironment();
    registry = platform::MakeSystemRegistry(*env);
}

// Only the program folder variable is removed; HOME and the XDG variables keep the last harness's
// values.
GuiHarness::~GuiHarness() { qunsetenv("TIDYREX_PROGRAM_DIR"); }

gui::AppServices GuiHarness::services(StartSwitch s) {
    gui::AppServices a;
    a.env = env.get();
    a.registry = registry.get();
    a.locale = &locale;
    a.prompter = &prompter;
    a.makeHttp = makeHttp;
    // Nothing is opened: the address is recorded, and desktopOpens is returned as the desktop's
    // answer.
    a.openUrl = [this](const QUrl& u) {
        opened.append(u);
        return desktopOpens;
    };
    a.startSwitch = s;
    a.volumes = &volumes;
    return a;
}

std::unique_ptr<gui::TfrmMain> GuiHarness::window(StartSwitch s) {
    return std::make_unique<gui::TfrmMain>(services(s));
}

std::unique_ptr<platform::Registry> GuiHarness::reopenRegistry() const {
    // Flushing first lets the new registry read what the current one has written.
    registry->flush();
    return platform::MakeSystemRegistry(*env);
}

fs::path GuiHarness::dataFolder() const { return env->dataHome() / "Pelmora Tidyrex"; }

std::string ShippedFile(const std::string& relative) {
    // A missing file yields an empty string, since the unopened stream inserts nothing.
    std::ifstream in(fs::path(TIDYREX_SOURCE_DATA) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path MakeProgramFolder(const fs::path& root, const std::vector<std::pair<std::string, std::string>>& languageFiles,
                           bool withLanguageFolder) {
    fs::path program = root / "program";
    fs::create_directories(program);
    // config is always copied; Language is created only when withLanguageFolder is set.
    fs::copy(fs::path(TIDYREX_SOURCE_DATA) / "config", program / "config", fs::copy_options::recursive);
    if (withLanguageFolder) {
        fs::create_directories(program / "Language");
        for (const auto& [name, text] : languageFiles) {
            // Binary mode writes the text byte for byte, with no newline translation.
            std::ofstream out(program / "Language" / name, std::ios::binary);
            out << text;
        }
    }
    return program;
}

}  // namespace tidyrex::test
