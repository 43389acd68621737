/*
 * A gui::ModuleHost built from a GuiHarness, whose services, data folder and registry it uses.
 * Frame requests such as enabling the frame, notes and scan targets are not acted on; they are
 * appended to public lists. Page requests show and hide the adopted pages in the plain window.
 * Jobs run on a real gui::JobRunner, and the run state is a real gui::RunState, so modules see the
 * same runner and state behaviour as under the main window. The harness must outlive the host,
 * because services_ holds the harness's pointers.
 */
#pragma once
// A module host without the main window: a plain widget as the frame, the harness's
// services, and a record of what the module asked of the frame.

#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "core/localisation/localisation.h"
#include "core/settings/options.h"
#include "gui/module_host.h"
#include "gui/module_page.h"
#include "gui_harness.h"

namespace tidyrex::test {

class FakeHost : public gui::ModuleHost {
public:
    explicit FakeHost(GuiHarness& harness);
    ~FakeHost() override;

    QWidget* frameWindow() override { return &window; }
    const gui::AppServices& services() const override { return services_; }
    Options& options() override { return *options_; }
    // The harness's RecordingPrompter, reached through the services pointer, so questions asked
    // through the host land in the harness's box list.
    gui::Prompter& prompter() const override { return *services_.prompter; }
    std::filesystem::path dataFolder() const override { return dataFolder_; }
    journal::JournalPlace journalPlace() const override;
    QString Text(std::string_view section, std::string_view key, std::string_view defaultText) const override;
    const Localisation& language() const override { return language_; }
    bool ApplyLanguage() override;
    gui::JobRunner& jobs() override { return jobs_; }
    bool RunJob(const QString& title, gui::JobRunner::Job job) override;
    gui::RunState& state() override { return state_; }
    void ShowPage(int index) override;
    int currentPage() const override { return current; }
    // Records the value only; the window is never disabled.
    void EnableFrame(bool on) override { frameEnabled.append(on); }
    void ShowBusy(const QString& title, int max, int min) override;
    QWidget* busyPanel() const override { return busy_; }
    QProgressBar* busyProgress() const override { return progress_; }
    QLabel* busyTitle() const override { return title_; }
    // Only the number is kept; the widget is ignored and no note is shown.
    void ShowNote(int number, QWidget*) override { notes.append(number); }
    void closeNote() override {}
    void AddScanTarget(const QString& folder) override { scanTargets.append(folder); }

    // The module's pages by index, as the frame would hold them.
    gui::ModulePage* pages[gui::kPageCount] = {};

    // Declared before the private members, so it is destroyed after jobs_; the busy widgets die
    // with it.
    QWidget window;
    // -1 until the first ShowPage; ShowPage uses it to decide whether to hide a page.
    int current = -1;
    QList<int> shownPages;
    QList<bool> frameEnabled;
    QList<int> notes;
    QStringList scanTargets;
    QStringList busyTitles;
    int languageApplied = 0;

private:
    // Holds the raw pointers GuiHarness::services puts in, so the harness's env, registry,
    // prompter and volumes must outlive this host.
    gui::AppServices services_;
    std::filesystem::path dataFolder_;
    // Built in the constructor from the harness registry and data folder before the data-folder
    // check uses it.
    std::unique_ptr<Options> options_;
    Localisation language_;
    gui::JobRunner jobs_;
    gui::RunState state_;
    // Owned through the Qt parent chain by window, not by this class.
    QWidget* busy_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* title_ = nullptr;
};

}  // namespace tidyrex::test
