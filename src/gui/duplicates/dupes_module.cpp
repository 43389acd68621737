/*
 * Runs the duplicate search and the removal of checked duplicates for the frame window, creating
 * the settings, search and results pages over the DupResults they share. StartSearch builds a
 * request from state and the checked folders and runs RunDuplicateSearch on the host's job runner.
 * A 50 ms timer copies the thread's LiveDupSearch counters onto the search page. The runner's
 * finished signal leads to searchEnded, which moves the records found into FoundDuplicates, or to
 * removalEnded after a DeleteChecked job. Lists are also saved and loaded as .dupes files, and
 * takeScreenshots walks the pages and dialogs.
 */
#include "gui/duplicates/dupes_module.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QTreeView>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <filesystem>

#include "core/cleanup/removal.h"
#include "core/duplicates/dupes_list_file.h"
#include "core/settings/data_folder.h"
#include "core/settings/rule_lists.h"
#include "core/text/format.h"
#include "gui/duplicates/dup_settings_dialog.h"
#include "gui/duplicates/dupes_list_model.h"
#include "gui/duplicates/dupes_results_page.h"
#include "gui/duplicates/dupes_search_page.h"
#include "gui/duplicates/dupes_settings_page.h"
#include "gui/journal_report.h"
#include "gui/qt_text.h"
#include "gui/system_sound.h"
#include "gui/module_host.h"
#include "platform/file_content.h"

namespace tidyrex::gui {

using namespace tidyrex::duplicates;
namespace fs = std::filesystem;

// What the searching thread reports; the window reads it on its timer.
class LiveDupSearch : public DupProgress {
public:
    // Atomics because the search thread writes these fields while the GUI timer reads them; the
    // phase is stored as an int so it fits in a std::atomic<int>.
    std::atomic<int> phaseNow{static_cast<int>(DupPhase::Scanning)};
    // Each callback stores the latest total it is given, not an increment: filesFound(n) replaces
    // files with n.
    std::atomic<std::uint64_t> files{0}, folders{0}, done{0}, total{0}, dupes{0};
    void phase(DupPhase p) override { phaseNow = static_cast<int>(p); }
    void filesFound(std::uint64_t n) override { files = n; }
    void foldersVisited(std::uint64_t n) override { folders = n; }
    void detecting(std::uint64_t d, std::uint64_t t) override {
        done = d;
        total = t;
    }
    void duplicatesDetected(std::uint64_t n) override { dupes = n; }
};

DupesModule::DupesModule(ModuleHost& host) : QObject(host.frameWindow()), host_(host) {
    resultsPage_ = new DupesResultsPage(*this);
    settings_ = new DupesSettingsPage(*this);
    search_ = new DupesSearchPage(*this);
    liveTimer_.setInterval(50);  // about 20 updates a second
    connect(&liveTimer_, &QTimer::timeout, this, &DupesModule::refreshProgress);
    // One finished signal serves both kinds of job, so the flags decide which ending runs. The
    // removal ending is deferred to the next event loop pass rather than run inside the signal.
    connect(&host.jobs(), &JobRunner::finished, this, [this](bool) {
        if (searching_) searchEnded();
        else if (removing_) QTimer::singleShot(0, this, &DupesModule::removalEnded);
    });
}

DupesModule::~DupesModule() = default;

QString DupesModule::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    return host_.Text(section, key, fallback);
}

// Wraps the host's text lookup as a std::string function for core code; it captures this, so it
// must not be called after the module is gone.
TextFn DupesModule::textFn() const {
    return [this](std::string_view s, std::string_view k, std::string_view d) { return S(host_.Text(s, k, d)); };
}

QString DupesModule::Number(std::uint64_t value) const {
    const platform::Locale* locale = host_.services().locale;
    // Without a locale the digits come ungrouped, for example 1234567 stays "1234567".
    return locale ? Q(GroupedNumber(value, *locale)) : QString::number(value);
}

fs::path DupesModule::configFolder() const { return ConfigFolderOf(host_.dataFolder()); }

// A copy in the user's config folder wins. Otherwise the program config folder's copy is used, and
// an error from exists counts as absent.
fs::path DupesModule::groupsFile() const {
    std::error_code ec;
    fs::path f = configFolder() / "fgroups.ini";
    if (fs::exists(f, ec)) return f;
    return ProgramConfigFolderOf(*host_.services().env) / "fgroups.ini";
}

fs::path DupesModule::documentsFolder() const { return DocumentsFolder(*host_.services().env); }

// Every %s becomes a blank line, so "Searching...%sPlease wait" shows as two paragraphs.
static QString WithBreaks(QString text) { return text.replace("%s", "\n\n"); }

bool DupesModule::StartSearch() {
    if (searching_ || host_.jobs().busy()) return false;
    host_.EnableFrame(false);
    search_->resultsButton()->setEnabled(false);
    search_->stopButton()->setEnabled(true);
    search_->setWaitText(WithBreaks(
        Text("Dupes", "PleaseWait", "Searching for duplicates. This may take a several minutes.%sPlease wait...")));
    search_->resetStats();
    // FoundDuplicates is emptied before the request is checked, so a refused search also leaves no
    // earlier results to show.
    FoundDuplicates.clear();
    DupSearchRequest request;
    request.mode = state.mode;
    request.SearchMask = state.SearchMask;
    request.criteria = state.criteria;
    for (const auto& f : settings_->CheckedFolders()) request.folders.emplace_back(f);
    // With no mask or no checked folder, the user is warned, the frame is re-enabled and false is
    // returned before results_ or the list are touched.
    if (request.SearchMask.empty() || request.folders.empty()) {
        host_.prompter().message(host_.frameWindow(), Text("Main", "Info", "Information"),
                                 Text("Dupes", "NoSelected",
                                      "Folder not selected or not exists. Please select folder for searching."),
                                 BoxIcon::Warning);
        host_.EnableFrame(true);
        search_->stopButton()->setEnabled(false);
        return false;
    }
    // The exclusion lists are read again for each search, so edits to them apply from the next
    // run.
    RuleLists lists(configFolder(), *host_.services().registry, *host_.services().env);
    lists.LoadLists();
    request.exclusions = lists.Patterns(ListKind::DupeExclusions);
    request.isLocked = [](const fs::path& p) { return cleanup::IsLocked(p); };
    request.areLocked = cleanup::AreLocked;
    // The old results are cleared and the model reloaded before the thread starts, so the list
    // never shows rows from the previous search.
    results_.Clear();
    resultsPage_->model()->reload();
    search_->setMark(DupesSearchPage::kScanning, DupesSearchPage::Mark::Running);
    // A 0 to 0 range shows a busy bar, because the folder total is not known while walking.
    search_->currentBar()->setRange(0, 0);  // the folder total is not known while walking
    // The job captures its own shared_ptr copies of result and live, so the objects it writes stay
    // alive even after the module resets its members.
    searchResult_ = std::make_shared<DupSearchResult>();
    live_ = std::make_shared<LiveDupSearch>();
    auto result = searchResult_;
    auto live = live_;
    searching_ = true;
    int level = static_cast<int>(PriorityFromSetting(host_.options().Priority())) + 1;
    // If the runner refuses the job, searching_ is cleared and the frame is re-enabled; the timer
    // is never started.
    if (!host_.jobs().start([request = std::move(request), result, live](JobContext& ctx) {
            *result = RunDuplicateSearch(request, live.get(), ctx.stopToken());
        },
                            level)) {
        searching_ = false;
        host_.EnableFrame(true);
        return false;
    }
    liveTimer_.start();
    return true;
}

void DupesModule::refreshProgress() {
    if (!live_) return;
    search_->setValue(DupesSearchPage::kFilesFound, Number(live_->files));
    search_->setValue(DupesSearchPage::kDuplicatesDetected, Number(live_->dupes));
    // Once the phase leaves Scanning, both bars follow detection. The current bar is
    // done*100/total, and the overall bar runs from 50 to 100. For example, 30 of 120 gives 25 and
    // 50+12=62. The total > 0 check avoids dividing by zero before the first detecting report.
    if (live_->phaseNow != static_cast<int>(DupPhase::Scanning)) {
        search_->setMark(DupesSearchPage::kScanning, DupesSearchPage::Mark::Done);
        search_->setMark(DupesSearchPage::kDetecting, DupesSearchPage::Mark::Running);
        search_->currentBar()->setRange(0, 100);
        std::uint64_t t = live_->total, d = live_->done;
        if (t > 0) search_->setBars(static_cast<int>(d * 100 / t), 50 + static_cast<int>(d * 50 / t));
    }
}

void DupesModule::StopSearch() {
    if (!searching_) return;
    // The stop is raised on both the host state and the runner; the job sees it through its stop
    // token, and searchEnded reads ScanStopRequested, so a stop counts even if the result does not
    // say so.
    host_.state().requestStop();
    host_.jobs().requestStop();
    search_->stopButton()->setEnabled(false);
}

void DupesModule::searchEnded() {
    liveTimer_.stop();
    // One last refresh shows the final live counters before live_ is dropped; the result's own
    // totals then overwrite them.
    refreshProgress();
    live_.reset();
    searching_ = false;
    // With no result object an empty result is used, so the code below still runs and reports
    // nothing found.
    DupSearchResult result = searchResult_ ? std::move(*searchResult_) : DupSearchResult{};
    searchResult_.reset();
    bool stopped = result.stopped || host_.state().ScanStopRequested();
    search_->currentBar()->setRange(0, 100);
    search_->setBars(100, 100);
    search_->setValue(DupesSearchPage::kFilesFound, Number(result.scanned));
    search_->setValue(DupesSearchPage::kDuplicatesDetected, Number(result.FoundDuplicates.size()));
    if (host_.options().Sound()) PlaySystemSound(stopped ? SystemSound::Stopped : SystemSound::Completed);
    search_->stopButton()->setEnabled(false);
    FoundDuplicates = std::move(result.FoundDuplicates);
    bool found = !FoundDuplicates.empty();
    search_->resultsButton()->setEnabled(found);
    // Four messages, picked by whether anything was found and whether the run was stopped.
    const char* key = found ? (stopped ? "SearchingCanceled_found" : "SearchComplete_found")
                            : (stopped ? "SearchingCanceled_empty" : "SearchComplete_empty");
    const char* def =
        found ? (stopped ? "Searching was canceled by user.%sPlease click \"Results\" button to view results."
                         : "Searching was succesfully completed.%sPlease click \"Results\" button to view results.")
              : (stopped ? "Searching was canceled by user.%sThere are no duplicates was found."
                         : "Searching was succesfully completed.%sThere are no duplicates was found.");
    search_->setWaitText(WithBreaks(Text("Dupes", key, def)));
    search_->setMark(DupesSearchPage::kScanning, DupesSearchPage::Mark::Done);
    search_->setMark(DupesSearchPage::kDetecting, DupesSearchPage::Mark::Done);
    // The stop request is cleared so the next search does not start already stopped.
    host_.state().clearStopRequest();
    host_.EnableFrame(true);
    QApplication::alert(host_.frameWindow());
    emit searchFinished(found);
}

bool DupesModule::DeleteChecked(std::optional<std::size_t> selectedRow) {
    if (removing_ || searching_ || host_.jobs().busy()) return false;
    Options& options = host_.options();
    // RemovalMethod reads the options; without a method nothing happens.
    auto method = cleanup::RemovalMethod(options);
    if (!method) return false;
    // Nothing checked (or selected) to delete returns false before any prompt or job.
    if (CollectForDelete(results_, selectedRow).empty()) return false;
    // All texts are fetched here on the GUI thread; the job's lambdas use only these copies.
    const std::string caption = S(Text("Main", "Mess_Delete_Title", "Confirm"));
    const QString question = Text("Main", "Mess_Delete", "Are you sure you want to delete the selected (%s) element?");
    const std::string allCopies =
        S(Text("Dupes", "mess_AllCopies", "Every copy of %s group(s) is checked. Delete them all?"));
    const std::string deleting = S(Text("Main", "Deleting", "Deleting"));
    const platform::Locale* locale = host_.services().locale;
    cleanup::RemovalRequest base;
    base.method = *method;
    base.holdingFolder = options.RemoveFolder();
    base.dataHome = host_.services().env->dataHome();
    base.protectedPaths = {host_.services().env->homeFolder(), host_.dataFolder()};
    removal_ = std::make_shared<DeleteOutcome>();
    auto outcome = removal_;
    const journal::JournalPlace journal = host_.journalPlace();
    // The model is frozen before the job starts because the job changes results_ directly, and
    // views must not read rows meanwhile.
    resultsPage_->model()->freeze(true);
    removing_ = true;
    resultsPage_->updateButtons();
    bool started = host_.RunJob(Text("Main", "Preparing", "Preparing"), [=, this](JobContext& ctx) {
        DeleteCallbacks cb;
        // The question's %s is replaced by the item count, grouped by the locale or plain digits,
        // for example 12 gives "(12)"; the answer comes from ctx.ask.
        cb.confirm = [&ctx, caption, question, locale](std::size_t count) {
            QString text = question;
            text.replace("%s", locale ? Q(GroupedNumber(count, *locale)) : QString::number(count));
            return ctx.ask(caption, S(text));
        };
        cb.confirmAllCopies = [&ctx, caption, allCopies](std::size_t groups) {
            std::string text = allCopies;
            // Only the first %s is replaced, with the number of groups whose every copy is
            // checked.
            if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, std::to_string(groups));
            return ctx.ask(caption, text);
        };
        cb.isLocked = [](const fs::path& p) { return cleanup::IsLocked(p); };
        cb.journal = journal;
        cb.remove = [&ctx, base, deleting](const std::vector<fs::path>& paths, RemovalKind kind,
                                           const JournalSlot& slot) {
            cleanup::RemovalRequest req = base;
            req.method = kind;
            req.journalRun = slot.run;
            // Items are numbered upward from slot.firstNumber as the list grows: firstNumber 40
            // with three paths gives 40, 41 and 42.
            for (const auto& p : paths) req.items.push_back({p, std::nullopt, {}, slot.firstNumber + req.items.size()});
            ctx.progress(0, static_cast<std::int64_t>(paths.size()), deleting);
            // The callback's result is whether RemovePaths was stopped.
            return cleanup::RemovePaths(req, ctx.stopToken()).stopped;
        };
        *outcome = duplicates::DeleteChecked(results_, base.method, cb, selectedRow, ctx.stopToken());
    });
    // If the job cannot start, the freeze and the flag are undone and the page refreshed, as if
    // nothing had been asked.
    if (!started) {
        removing_ = false;
        resultsPage_->model()->freeze(false);
        resultsPage_->refresh();
        return false;
    }
    return true;
}

void DupesModule::removalEnded() {
    removing_ = false;
    resultsPage_->model()->freeze(false);
    resultsPage_->model()->reload();
    resultsPage_->refresh();
    // Without an outcome object a default one is used; messages outside the three handled cases
    // show no box at all.
    DeleteOutcome outcome = removal_ ? *removal_ : DeleteOutcome{};
    QString text;
    switch (outcome.message) {
        case DeleteMessage::Stopped:
            text = Text("Find", "Stopped", "Removal process has been interrupted by the user.");
            break;
        case DeleteMessage::Success: text = Text("Find", "Success", "All selected items was deleted successfully."); break;
        case DeleteMessage::Success2:
            text = Text("Find", "Success2",
                        "Some selected items were not deleted. They may be used by other programs or by the "
                        "operating system.");
            break;
        default: break;
    }
    if (!text.isEmpty()) {
        // What stayed, and why, as the run's journal has it: never shown as removed.
        QStringList left = LeftBehindLines(JournaledRun(outcome.journal));
        // Files left behind are listed after a blank line, one per line.
        if (!left.isEmpty()) text += "\n\n" + left.join('\n');
        host_.prompter().message(host_.frameWindow(), Text("Main", "Info", "Information"), text, BoxIcon::Information);
    }
    emit removalFinished();
}

void DupesModule::SaveListAs() {
    QString proposed = Q((documentsFolder() / ProposedListName(NowLocal())).string());
    // When chooseListFile is set it replaces the file dialog; its first argument is true for
    // saving.
    QString file = chooseListFile ? chooseListFile(true, proposed)
                                  : QFileDialog::getSaveFileName(
                                        host_.frameWindow(), Text("Dupes", "SaveDialog_Title", "Save duplicates list to the file"),
                                        proposed, "Duplicates List (*.dupes)");
    if (!file.isEmpty()) SaveListTo(file);
}

bool DupesModule::SaveListTo(const QString& file) {
    auto reader = platform::MakeContentReader();
    // The checked mode and criteria are saved with the file records so a later load can restore
    // them.
    auto saved = SaveDupesList(S(file), settings_->checkedMode(), state.criteria, FileRecords(results_), *reader);
    if (!saved.ok) {
        host_.prompter().message(host_.frameWindow(), Text("Main", "Info", "Information"), Q(saved.error), BoxIcon::Warning);
        return false;
    }
    return true;
}

void DupesModule::LoadList() {
    QString file = chooseListFile ? chooseListFile(false, QString())
                                  : QFileDialog::getOpenFileName(
                                        host_.frameWindow(), Text("Dupes", "LoadDialog_Title", "Load duplicates list"),
                                        Q(documentsFolder().string()) + "/", "Duplicates List (*.dupes)");
    if (!file.isEmpty()) LoadListFrom(file);
}

bool DupesModule::LoadListFrom(const QString& file) {
    // FoundDuplicates is emptied first, so a failed load leaves nothing stale; a mode or criteria
    // read before the failure are still applied.
    FoundDuplicates.clear();
    auto loaded = LoadDupesList(S(file));
    if (loaded.mode) settings_->SetMode(*loaded.mode);
    if (loaded.criteria) state.criteria = *loaded.criteria;
    if (!loaded.ok) {
        host_.prompter().message(host_.frameWindow(), Text("Main", "Info", "Information"), file + "\n" + Q(loaded.error),
                                 BoxIcon::Warning);
        return false;
    }
    FoundDuplicates = std::move(loaded.records);
    // Only a successful load switches to the results page.
    host_.ShowPage(kDupesTabResults);
    return true;
}

void DupesModule::takeScreenshots(const QString& folder, const std::function<void(QWidget*, const QString&)>& save) {
    // Runs a nested event loop for the given time so widgets can paint before they are captured.
    auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    host_.ShowPage(kDupesTabSettings);
    // Given a folder, the path list is replaced by that one folder and the mode set to user
    // settings; without one, only the settings screens are captured.
    if (!folder.isEmpty()) {
        settings_->ClearList();
        settings_->pathList()->item(0)->setCheckState(Qt::Unchecked);
        settings_->AddFolder(folder);
        settings_->SetMode(SearchMode::UserSettings);
    }
    save(host_.frameWindow(), "41-dupes-settings");
    {
        TfrmDupSettings dialog(*this, 1, host_.frameWindow());
        dialog.show();
        wait(100);
        save(&dialog, "42-dupes-settings-dialog");
        TfrmDupAddNewGroup editor(*this, dialog.groups(), &dialog);
        editor.show();
        wait(100);
        save(&editor, "43-dupes-group-editor");
    }
    if (folder.isEmpty()) return;
    host_.ShowPage(kDupesTabSearch);
    // Waits for searchFinished, or at most 30 seconds, so the capture shows a finished search.
    if (searching_) {
        QEventLoop loop;
        connect(this, &DupesModule::searchFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    wait(100);
    save(host_.frameWindow(), "44-dupes-search");
    host_.ShowPage(kDupesTabResults);
    // AutoSelect changes check marks in results_, so checksChanged must follow for the view to
    // repaint them.
    results_.AutoSelect();
    resultsPage_->model()->checksChanged();
    resultsPage_->updateButtons();
    resultsPage_->selectRow(1);
    wait(100);
    save(host_.frameWindow(), "45-dupes-results");
    resultsPage_->prepareMenu();
    // The menu opens at 80,40 inside the list's viewport, mapped to screen coordinates.
    resultsPage_->contextMenu()->popup(resultsPage_->list()->viewport()->mapToGlobal(QPoint(80, 40)));
    wait(150);
    save(resultsPage_->contextMenu(), "46-dupes-results-menu");
    resultsPage_->contextMenu()->hide();
    host_.ShowPage(kDupesTabSettings);
}

}  // namespace tidyrex::gui
