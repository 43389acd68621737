// The window's screenshots (scripts/screenshots): every page, the floating panels and
// each module's dialogs, saved as PNGs; then the window closes.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

#include "gui/analyzer/analyzer_module.h"
#include "gui/busy_panel.h"
#include "gui/cleanup/cleanup_module.h"
#include "gui/duplicates/dupes_module.h"
#include "gui/file_info_dialog.h"
#include "gui/note_balloon.h"
#include "gui/options/tfrm_options.h"
#include "gui/qt_text.h"
#include "gui/removal_history_dialog.h"
#include "gui/splash_form.h"
#include "gui/text_fit.h"
#include "gui/startup/startup_page.h"
#include "gui/tfrm_main.h"
#include "gui/uninstall/uninstall_page.h"

namespace tidyrex::gui {

// Visits each page, the busy panel, a note, the Menu popup and each module's dialogs in turn,
// grabbing one PNG per view into screenshotFolder_, then writes cut-texts.txt and closes the
// window.
void TfrmMain::takeScreenshots() {
    QDir dir(screenshotFolder_);
    dir.mkpath(".");
    // Texts cut short in any picture are listed beside the pictures.
    QStringList cut;
    auto save = [&](QWidget* w, const QString& name) {
        // Lets pending layout and paint events run so the grab shows the state just set, not the
        // previous one.
        QApplication::processEvents();
        w->grab().save(dir.filePath(name + ".png"));
        // Each cut text is prefixed with its picture's name, so every line in the report points to
        // its PNG.
        for (const QString& line : CutTexts(w)) cut << name + ": " + line;
    };
    const std::pair<int, const char*> pages[] = {
        {kScanTabStart, "01-cleanup"}, {kUninstallTab, "02-uninstall"}, {kDupesTabSettings, "03-duplicates"},
        {kStartupTab, "04-startup"},   {kAnalyzerTab, "05-analyzer"},   {kAboutBox, "06-about"}};
    for (const auto& [page, name] : pages) {
        ShowPage(page);
        save(this, name);
    }
    ShowPage(kScanTabStart);
    // The busy panel gets a 0..100 range at 40 with its stop button visible; both are hidden after
    // the grab so later pictures leave them out.
    ShowBusy(Text("Main", "Deleting", "Deleting"), 100, 0);
    pnlSplash->progress()->setValue(40);
    pnlSplash->show();
    pnlSplash->stopButton()->show();
    save(this, "07-busy-panel");
    pnlSplash->hide();
    pnlSplash->stopButton()->hide();
    ShowPage(kUninstallTab);
    // Note 2 is anchored to the second sidebar button; the balloon is hidden once saved.
    ShowNote(2, menuButtons_[1]);
    save(this, "08-note");
    balloon_->hide();
    // Lifts the popup by its own height so it opens above the button: a button at global y=600 and
    // a 200-pixel menu give y=400.
    pmnu_Menu->popup(btnMenu->mapToGlobal(QPoint(0, 0)) - QPoint(0, pmnu_Menu->sizeHint().height()));
    save(pmnu_Menu, "09-menu");
    pmnu_Menu->hide();
    TSplashForm1 splash;
    splash.resize(400, 300);
    save(&splash, "10-splash");
    // The dialog reads texts through a lambda forwarding to Text, so it follows the window's
    // language.
    TfrmFileInfo info(Q((languageFolder() / "english.lng").string()),
                      [this](std::string_view s, std::string_view k, std::string_view d) { return Text(s, k, d); },
                      services_.locale, this);
    info.show();
    save(&info, "24-file-information");
    info.hide();
    ShowPage(kScanTabStart);
    cleanup_->takeScreenshots(qEnvironmentVariable("TIDYREX_SCREENSHOT_TARGET"), save);
    ShowPage(kAnalyzerTab);
    analyzer_->takeScreenshots(qEnvironmentVariable("TIDYREX_SCREENSHOT_TARGET"), save);
    ShowPage(kDupesTabSettings);
    dupes_->takeScreenshots(qEnvironmentVariable("TIDYREX_SCREENSHOT_DUPES"), save);
    {
        RemovalHistoryDialog history(*this);
        history.show();
        save(&history, "48-removal-history");
    }
    ShowPage(kUninstallTab);
    uninstall_->takeScreenshots(save);
    ShowPage(kStartupTab);
    startup_->takeScreenshots(save);
    // The Options dialog and its list-entry dialogs.
    ShowPage(kScanTabStart);
    OptionsDialogOf(*this)->takeScreenshots(save);
    ShowPage(kScanTabStart);
    QFile report(dir.filePath("cut-texts.txt"));
    if (report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        // The trailing newline is written only when there are lines, so an empty list leaves an
        // empty file.
        cut.removeDuplicates();
        report.write(cut.join('\n').toUtf8());
        if (!cut.isEmpty()) report.write("\n");
    }
    // Emitted before close, while the window is still open.
    emit screenshotsDone();
    close();
}

}  // namespace tidyrex::gui
