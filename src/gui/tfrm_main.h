#pragma once
// The main window: header strip, sidebar of the five modules, the page area, the
// busy panel, notes, the Menu popup, the About page, start-up and closing.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "core/frame/update_check.h"
#include "core/journal/journal.h"
#include "core/localisation/localisation.h"
#include "core/settings/options.h"
#include "gui/app_services.h"
#include "gui/job_runner.h"
#include "gui/module_host.h"
#include "gui/prompter.h"
#include "gui/run_state.h"

class QFrame;
class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tidyrex {
class ShellIntegration;
}

namespace tidyrex::gui {

class NoteBalloon;
class ModulePage;
class CleanupModule;
class AnalyzerModule;
class DupesModule;
class UninstallPage;
class StartupPage;

class TfrmMain : public QMainWindow, public ModuleHost {
    Q_OBJECT
public:
    // Runs the create step: settings, program path, language file, data folders.
    explicit TfrmMain(AppServices services, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The module host: what the modules see of the window.
    QWidget* frameWindow() override { return this; }
    const AppServices& services() const override { return services_; }
    Options& options() override { return *options_; }
    Prompter& prompter() const override { return *services_.prompter; }
    std::filesystem::path dataFolder() const override;
    journal::JournalPlace journalPlace() const override;
    QString Text(std::string_view section, std::string_view key, std::string_view defaultText) const override;
    const Localisation& language() const override { return language_; }
    // Checks the Language folder, reopens the language and links, and re-texts every
    // control. False when the program must end (no language file at all).
    bool ApplyLanguage() override;
    JobRunner& jobs() override { return jobs_; }
    bool RunJob(const QString& title, JobRunner::Job job) override;
    RunState& state() override { return state_; }
    void ShowPage(int index) override;
    int currentPage() const override;
    void EnableFrame(bool on) override;
    void ShowBusy(const QString& title, int max, int min) override;
    QWidget* busyPanel() const override;
    QProgressBar* busyProgress() const override { return pbLoading; }
    QLabel* busyTitle() const override { return lblTitle; }
    void ShowNote(int number, QWidget* button) override;
    void closeNote() override;
    void AddScanTarget(const QString& folder) override;

    // The language list check made where the Options dialog is created: false when
    // the program must close (no Language setting and nothing to offer).
    bool CheckOptionsLanguageList();
    // The window has not been activated yet (the start-up timer has not run).
    bool FirstActivation() const { return firstActivation_; }
    // Sidebar button i (0..4) clicked.
    void ModuleClick(int i);
    // Opens the links.ini address of key with the referrer parameter.
    void OpenLink(std::string_view key);
    void OpenHelp();

    ModulePage* page(int index) const { return pages_[index]; }
    CleanupModule* cleanup() const { return cleanup_; }
    AnalyzerModule* analyzer() const { return analyzer_; }
    DupesModule* dupes() const { return dupes_; }
    UninstallPage* uninstallPage() const { return uninstall_; }
    StartupPage* startupPage() const { return startup_; }

    // Order of the start-up and closing steps that ran (FormCreate, FormShow, ...).
    const QStringList& trace() const { return trace_; }
    bool updateCheckRunning() const { return updateThread_.joinable(); }
    // Waits for a running update check (tests, closing).
    void waitForUpdateCheck();
    // Where the window saves PNGs of every page and then closes (screenshots).
    void setScreenshotFolder(const QString& folder) { screenshotFolder_ = folder; }
    bool endedWithoutSaving() const { return quitWithoutSaving_; }

signals:
    void updateCheckFinished(int outcome);
    void screenshotsDone();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void TimerTimer();
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildSidebar();
    void buildPages();
    ModulePage* buildAboutPage();
    QFrame* buildBusyPanel();
    void retext();
    void setHeaderFor(int page);
    void updateMenuPopup();
    void centreFloatingPanels();
    void restoreGeometry();
    void startUpdateCheck();
    void reportInterruptedRuns();
    void tellRunningAsRootOnce();
    void takeScreenshots();
    std::filesystem::path programFolder() const;
    std::filesystem::path languageFolder() const;

    AppServices services_;
    RunState state_;
    bool firstActivation_ = true;
    std::unique_ptr<Options> options_;
    Localisation language_;
    QStringList trace_;
    bool shown_ = false;
    bool quitWithoutSaving_ = false;
    bool closeAfterJob_ = false;
    bool closing_ = false;
    QString screenshotFolder_;

    JobRunner jobs_;
    QTimer startTimer_;
    std::jthread updateThread_;
    std::stop_source updateStop_;

    // Header
    QFrame* TopPanel = nullptr;
    QLabel* TopImg[kPageCount] = {};
    QLabel* lblHeader = nullptr;
    QLabel* lblDescr = nullptr;
    QToolButton* lblHomePage = nullptr;
    // Sidebar
    QFrame* Panel4 = nullptr;
    QWidget* Menu = nullptr;
    QToolButton* menuButtons_[5] = {};
    QToolButton* btnMenu = nullptr;
    QMenu* pmnu_Menu = nullptr;
    QAction* btnHelp = nullptr;
    QAction* btnOptions = nullptr;
    QAction* btnAbout = nullptr;
    QAction* btnTechSupport = nullptr;
    QAction* btnFAQ = nullptr;
    QAction* btnForum = nullptr;
    QSplitter* Splitter1 = nullptr;
    QStackedWidget* PageControl = nullptr;
    // The pages of PageControl; each module creates its own.
    ModulePage* pages_[kPageCount] = {};
    CleanupModule* cleanup_ = nullptr;
    AnalyzerModule* analyzer_ = nullptr;
    DupesModule* dupes_ = nullptr;
    UninstallPage* uninstall_ = nullptr;
    StartupPage* startup_ = nullptr;
    // About page
    QLabel* lblName = nullptr;
    QLabel* HomePage = nullptr;
    QPushButton* btnSupport = nullptr;
    QLabel* lblLaws1 = nullptr;
    QLabel* lblLaws2 = nullptr;
    QLabel* lblCopyright = nullptr;
    // Floating panels
    QFrame* pnlSplash = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* btnStpDel = nullptr;
    QLabel* lblTitle = nullptr;
    QProgressBar* pbLoading = nullptr;
    QWidget* pnlStats = nullptr;  // the cleanup module's statistics panel
    NoteBalloon* balloon_ = nullptr;
};

}  // namespace tidyrex::gui
