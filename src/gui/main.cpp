// The program: start-up order, the "/delete" switch, splash, main window, message loop.

#include <QApplication>
#include <QDir>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/frame/command_line.h"
#include "core/frame/home_guard.h"
#include "core/frame/program_info.h"
#include "core/frame/shell_integration.h"
#include "core/frame/window_layout.h"
#include "gui/qt_text.h"
#include "gui/splash_form.h"
#include "gui/tfrm_main.h"
#include "platform/http.h"
#include "platform/identity.h"
#include "platform/system.h"

namespace {

void Warn(const char* message) { std::fprintf(stderr, "tidyrex: %s\n", message); }

// Screenshot runs must not stop at a box: questions are answered No, messages printed.
class UnattendedPrompter final : public tidyrex::gui::Prompter {
public:
    void message(QWidget*, const QString& caption, const QString& text, tidyrex::gui::BoxIcon) override {
        std::fprintf(stderr, "tidyrex: %s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    }
    bool question(QWidget*, const QString& caption, const QString& text) override {
        std::fprintf(stderr, "tidyrex: %s: %s (answered No)\n", qUtf8Printable(caption), qUtf8Printable(text));
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace tidyrex;
    std::vector<std::string> args(argv + 1, argv + argc);
    StartSwitch startSwitch = ParseStartSwitch(args);

    auto env = platform::MakeSystemEnvironment();
    // Root with a user's HOME (sudo keeps it): say why and end before any file is written.
    const bool administrator = platform::RunningAsAdministrator();
    const auto foreign = ForeignPlaceForRoot(administrator, OwnFileRoots(*env), platform::OwnerOfNearest);
    if (foreign) Warn(ForeignHomeRefusal(*foreign, "tidyrex").c_str());
    // "/delete" ends before any window or display is needed and touches nothing else.
    if (startSwitch == StartSwitch::Delete) {
        if (foreign) return 1;
        auto registry = platform::MakeSystemRegistry(*env, Warn);
        RemoveRecycleBinVerb(*registry, CleanupLauncherPath(env->dataHome()));
        return 0;
    }

    // The refusal's box must not leave a font cache of root's in the user's ~/.cache.
    if (foreign) qputenv("XDG_CACHE_HOME", QDir::tempPath().toUtf8());
    QApplication app(argc, argv);
    gui::BoxPrompter boxes;
    UnattendedPrompter unattended;
    const bool screenshots = qEnvironmentVariableIsSet("TIDYREX_SCREENSHOT_DIR");
    gui::Prompter& prompter = screenshots ? static_cast<gui::Prompter&>(unattended) : boxes;
    if (foreign) {
        prompter.message(nullptr, gui::Q(kApplicationTitle), gui::Q(ForeignHomeRefusal(*foreign, "tidyrex")),
                         gui::BoxIcon::Warning);
        return 1;
    }
    auto registry = platform::MakeSystemRegistry(*env, Warn);
    auto locale = platform::MakeSystemLocale();

    std::unique_ptr<gui::TSplashForm1> splash;
    if (SplashShown(*registry)) {
        splash = std::make_unique<gui::TSplashForm1>();
        splash->ShowNow();
    }
    QApplication::setApplicationName(gui::Q(kApplicationTitle));
    QApplication::setApplicationDisplayName(gui::Q(kApplicationTitle));
    QApplication::setApplicationVersion(gui::Q(kVersionText));
    QGuiApplication::setDesktopFileName("example.pelmora.Tidyrex");

    gui::AppServices services;
    services.env = env.get();
    services.registry = registry.get();
    services.locale = locale.get();
    services.prompter = &prompter;
    services.startSwitch = startSwitch;
    services.administrator = administrator;
    std::string agent = env->executablePath().filename().string();
    services.makeHttp = [agent] { return platform::MakeSystemHttp(agent.empty() ? "tidyrex" : agent); };
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    gui::TfrmMain frmMain(services);
    if (screenshots)
        frmMain.setScreenshotFolder(qEnvironmentVariable("TIDYREX_SCREENSHOT_DIR"));
    // Where the Options dialog is created, its language list is checked.
    bool keepGoing = frmMain.CheckOptionsLanguageList();
    if (splash) {
        splash->hide();
        splash.reset();
    }
    if (!keepGoing) {
        frmMain.close();  // the ordinary close, before the window was ever shown
        return 0;
    }
    frmMain.show();
    // A settings file repaired on loading is told once, over the window (stderr had it too).
    if (auto damage = registry->damage(); !damage.empty()) {
        QStringList copies;
        for (const auto& d : damage) copies << gui::Q(d.keptAs);
        QString text = frmMain.Text("Messages", "mess_SettingsDamaged",
                                    "The settings file was damaged. Every setting that could still be read was kept; "
                                    "the damaged ones are back at their defaults. A copy of the damaged file was kept as %s");
        prompter.message(&frmMain, gui::Q(kApplicationTitle), text.replace("%s", copies.join(", ")), gui::BoxIcon::Warning);
    }
    int rc = app.exec();
    registry->flush();
    return rc == 0 ? 0 : rc;
}
