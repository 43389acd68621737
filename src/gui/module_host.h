#pragma once
// What a module (its pages, dialogs and models) sees of the frame. The main window
// implements it; a module includes this header, never the main window's nor another
// module's, so a page can be opened in a test with a host of its own.

#include <QString>

#include <filesystem>
#include <string_view>

#include "core/journal/journal.h"
#include "gui/app_services.h"
#include "gui/job_runner.h"
#include "gui/run_state.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace tidyrex {
class Localisation;
class Options;
}  // namespace tidyrex

namespace tidyrex::gui {

// Pages of the page area, in order.
enum PageIndex {
    kScanTabStart = 0,
    kScanTabResults,
    kUninstallTab,
    kStartupTab,
    kAnalyzerTab,
    kDupesTabSettings,
    kDupesTabSearch,
    kDupesTabResults,
    kAboutBox,
    kPageCount
};

class ModuleHost {
public:
    virtual ~ModuleHost() = default;

    // The frame's window: parent of the modules' dialogs, boxes and floating panels.
    virtual QWidget* frameWindow() = 0;
    virtual const AppServices& services() const = 0;
    virtual Options& options() = 0;
    virtual Prompter& prompter() const = 0;
    // The data folder ("Pelmora Tidyrex" below $XDG_DATA_HOME).
    virtual std::filesystem::path dataFolder() const = 0;
    // Where removal runs are journaled (the data folder's Journal).
    virtual journal::JournalPlace journalPlace() const = 0;
    // Text of the current language file.
    virtual QString Text(std::string_view section, std::string_view key, std::string_view defaultText) const = 0;
    virtual const Localisation& language() const = 0;
    // Reopens the language after the Options dialog changed it and re-texts every
    // control; false when the program must end.
    virtual bool ApplyLanguage() = 0;

    // The runner of the one long operation at a time.
    virtual JobRunner& jobs() = 0;
    // Runs job as the long operation: frame disabled, busy panel with Stop; false
    // when another one runs.
    virtual bool RunJob(const QString& title, JobRunner::Job job) = 0;
    virtual RunState& state() = 0;

    // Brings a page to the front and runs its show step.
    virtual void ShowPage(int index) = 0;
    virtual int currentPage() const = 0;
    // Sidebar and menu on or off while a module's work runs.
    virtual void EnableFrame(bool on) = 0;
    // The busy panel: ShowBusy sets its title and range; the module shows and hides it.
    virtual void ShowBusy(const QString& title, int max, int min) = 0;
    virtual QWidget* busyPanel() const = 0;
    virtual QProgressBar* busyProgress() const = 0;
    virtual QLabel* busyTitle() const = 0;
    // The balloon of note number beside button; closeNote hides it.
    virtual void ShowNote(int number, QWidget* button) = 0;
    virtual void closeNote() = 0;

    // The analyzer's "Add to scan": folder joins the cleanup's targets.
    virtual void AddScanTarget(const QString& folder) = 0;
};

}  // namespace tidyrex::gui
