// The shipped German language on the real window: choosing it in the Options dialog
// changes the texts of every page at once and choosing English brings back every text
// as it was; and no German caption is wider than its control.

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>
#include <QtWidgets>

#include <map>
#include <set>

#include "core/settings/options.h"
#include "core/text/ini_file.h"
#include "gui/module_page.h"
#include "gui/options/entry_dialog.h"
#include "gui/options/tfrm_options.h"
#include "gui/text_fit.h"
#include "gui_harness.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

// Every caption of root and its children, hidden pages included, by object path.
QMap<QString, QString> Texts(QWidget* root) {
    QMap<QString, QString> texts;
    auto path = [root](QObject* o) {
        QStringList parts;
        for (; o && o != root; o = o->parent()) parts.prepend(o->objectName().isEmpty() ? o->metaObject()->className() : o->objectName());
        return parts.join('/');
    };
    auto put = [&](QObject* o, const QString& what, const QString& text) {
        if (text.trimmed().isEmpty()) return;
        QString key = path(o) + "#" + what;
        while (texts.contains(key)) key += "'";  // unnamed siblings
        texts.insert(key, text);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* l = qobject_cast<QLabel*>(w)) put(w, "text", l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) put(w, "text", b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) put(w, "title", g->title());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) put(w, QString("tab%1").arg(i), t->tabText(i));
        // Column titles (a vertical header numbers rows).
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model() && h->orientation() == Qt::Horizontal)
            for (int i = 0; i < h->count(); ++i)
                put(w, QString("col%1").arg(i), h->model()->headerData(i, h->orientation()).toString());
        put(w, "tip", w->toolTip());
        for (QAction* a : w->actions()) put(a, "action", a->text());
    }
    return texts;
}

// The English and German texts of the shipped files: English value -> German values.
std::map<QString, std::set<QString>> Translations() {
    const fs::path folder = fs::path(TIDYREX_SOURCE_DATA) / "Language";
    const IniFile en = IniFile::Load(folder / "english.lng");
    const IniFile de = IniFile::Load(folder / "german.lng");
    std::map<QString, std::set<QString>> out;
    for (const std::string& s : en.Sections())
        for (const std::string& k : en.Keys(s))
            out[QString::fromStdString(en.Value(s, k).value_or(""))].insert(
                QString::fromStdString(de.Value(s, k).value_or("")));
    return out;
}

// The text a caption shows without the decorations the code adds around a looked-up
// text: a mnemonic, a ":" after a label.
QString Bare(const QString& s) {
    QString t = gui::WithoutMnemonic(s).trimmed();
    if (t.endsWith(':')) t.chop(1);
    return t;
}

// English texts of the window that have a different German text.
bool Translatable(const std::map<QString, std::set<QString>>& tr, const QString& english) {
    auto it = tr.find(Bare(english));
    return it != tr.end() && !it->second.count(Bare(english));
}

struct Window {
    test::GuiHarness h;
    std::unique_ptr<gui::TfrmMain> w;
    gui::TfrmOptions* d = nullptr;

    bool start() {
        Options(*h.registry, h.dataFolder()).setBool("UpdateRecycleBin", false);
        h.prompter.defaultAnswer = false;
        w = h.window();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) return false;
        d = gui::OptionsDialogOf(*w);
        return d != nullptr;
    }
    // Every page once, so that each has loaded what it shows.
    void visitPages() {
        for (int page = 0; page < gui::kPageCount; ++page) {
            w->ShowPage(page);
            QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QToolButton*>("MenuItem0")->isEnabled(), 20000);
        }
        w->ShowPage(gui::kScanTabStart);
    }
    // The language chosen as a user does: Menu, Options, Language page, OK.
    void choose(const QString& language) {
        QVERIFY(d->Load());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QTest::mouseClick(d->btnLanguage, Qt::LeftButton);
        const int index = d->LangComboBox->findText(language);
        QVERIFY(index >= 0);
        d->LangComboBox->setCurrentIndex(index);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(QString::fromStdString(w->language().LanguageName()), language);
    }
    QMap<QString, QString> optionsTexts() {
        d->Load();
        d->show();
        QMap<QString, QString> t = Texts(d);
        d->reject();
        return t;
    }
};

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void switchingRetextsEveryPageAndBack();
    void germanCaptionsFitTheirControls();
};

void LanguageTest::switchingRetextsEveryPageAndBack() {
    Window f;
    QVERIFY(f.start());
    f.visitPages();
    const QMap<QString, QString> english = Texts(f.w.get());
    const QMap<QString, QString> englishOptions = f.optionsTexts();
    const auto tr = Translations();

    f.choose("german.lng");
    const QMap<QString, QString> german = Texts(f.w.get());
    const QMap<QString, QString> germanOptions = f.optionsTexts();

    // Every text that has a different German wording now shows it, on every page.
    auto checkSwitched = [&](const QMap<QString, QString>& before, const QMap<QString, QString>& after,
                             QStringList& stayed, std::set<QString>& changedPrefixes) {
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!Translatable(tr, it.value())) continue;
            const QString now = after.value(it.key());
            if (Bare(now) == Bare(it.value()) || !tr.at(Bare(it.value())).count(Bare(now)))
                stayed << it.key() + ": \"" + it.value() + "\" -> \"" + now + "\"";
            else
                changedPrefixes.insert(it.key());
        }
    };
    QStringList stayed;
    std::set<QString> changed;
    checkSwitched(english, german, stayed, changed);
    checkSwitched(englishOptions, germanOptions, stayed, changed);
    QVERIFY2(stayed.isEmpty(), qPrintable(stayed.join('\n')));
    // The pages of the page area each had texts to change.
    for (int page = 0; page < gui::kPageCount; ++page) {
        const QString name = f.w->page(page)->objectName();
        bool any = false;
        for (const QString& p : changed) any = any || p.split(QChar('/')).contains(name);
        QVERIFY2(any, qPrintable("no text changed on " + name));
    }
    QCOMPARE(f.w->findChild<QLabel*>("lblHeader")->text(), QString::fromUtf8("Datentr\u00e4ger bereinigen"));

    // And back: every text as it was.
    f.choose("english.lng");
    const QMap<QString, QString> again = Texts(f.w.get());
    const QMap<QString, QString> againOptions = f.optionsTexts();
    QStringList differ;
    for (auto it = english.begin(); it != english.end(); ++it)
        // The Options dialog is a child of the window; it is compared on its own below.
        if (!it.key().startsWith("TfrmOptions/") && again.value(it.key()) != it.value()) differ << it.key() + ": \"" + it.value() + "\" -> \"" + again.value(it.key()) + "\"";
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join('\n')));
    QStringList optionsDiffer;
    for (auto it = englishOptions.begin(); it != englishOptions.end(); ++it)
        if (againOptions.value(it.key()) != it.value())
            optionsDiffer << it.key() + ": \"" + it.value() + "\" -> \"" + againOptions.value(it.key()) + "\"";
    QVERIFY2(optionsDiffer.isEmpty(), qPrintable(optionsDiffer.join('\n')));
}

void LanguageTest::germanCaptionsFitTheirControls() {
    Window f;
    Options(*f.h.registry, f.h.dataFolder()).setString("Language", "german.lng");
    QVERIFY(f.start());
    QCOMPARE(QString::fromStdString(f.w->language().LanguageName()), QString("german.lng"));
    // The smallest window leaves the least room.
    f.w->resize(f.w->minimumSize());
    QStringList cut;
    for (int page = 0; page < gui::kPageCount; ++page) {
        f.w->ShowPage(page);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->findChild<QToolButton*>("MenuItem0")->isEnabled(), 20000);
        QApplication::processEvents();
        cut << gui::CutTexts(f.w.get());
    }
    // Each page of the Options dialog.
    QVERIFY(f.d->Load());
    f.d->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.d));
    for (QToolButton* b : {f.d->btnSettings, f.d->btnRemoval, f.d->btnLogFile, f.d->btnLanguage, f.d->btnWildcards,
                           f.d->btnTempFolders, f.d->btnCustomFolders, f.d->btnExclusions}) {
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
        cut << gui::CutTexts(f.d);
    }
    f.d->reject();
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
