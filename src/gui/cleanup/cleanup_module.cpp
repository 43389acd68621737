/*
 * Runs the cleanup's scan and removal from the window. StartScan builds a ScanRequest from the
 * options and rule lists, shows the statistics panel and runs RunScan on the host's job runner.
 * The scanning thread reports through LiveScan, and a 50 ms timer copies those values onto the
 * panel. The job runner's finished signal leads to scanEnded or, for a removal, to removalEnded;
 * each reads what the job wrote into an object it shares with the module. The scanning_ and
 * removing_ flags keep a new scan or removal from starting while one runs. takeScreenshots drives
 * the same pages through a scan of a demo folder.
 */
#include "gui/cleanup/cleanup_module.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <mutex>

#include "core/cleanup/delete_selected.h"
#include "core/settings/activity_log.h"
#include "core/settings/data_folder.h"
#include "core/settings/rule_lists.h"
#include "core/text/format.h"
#include "gui/cleanup/scan_results_page.h"
#include "gui/cleanup/scan_start_page.h"
#include "gui/cleanup/stats_panel.h"
#include "gui/journal_report.h"
#include "gui/qt_text.h"
#include "gui/system_sound.h"
#include "gui/module_host.h"
#include "platform/system.h"

namespace tidyrex::gui {

using namespace tidyrex::cleanup;

// What the scanning thread reports, kept for the window's timer. The statistics are
// copied at most every 40 ms, so a fast scan does not pay for the copies.
class LiveScan : public ScanObserver {
public:
    explicit LiveScan(CleanupModule& module) : module_(module) {}
    // Set by the job before the scan starts: questions give way to Stop.
    void setStop(std::stop_token stop) { stop_ = std::move(stop); }
    // The values on the panel (GUI thread only).
    ScanStats shown;

    // Called on the scanning thread. Only flags change, and the panel is redrawn on the GUI
    // thread's next take.
    void preparing() override {
        std::lock_guard lock(mutex_);
        preparing_ = true;
        lineDirty_ = true;
    }
    // The folder is copied under the lock because the view may not outlive the call.
    void mode(ScanMode m, std::string_view folder) override {
        std::lock_guard lock(mutex_);
        preparing_ = false;
        mode_ = m;
        folder_.assign(folder);
        lineDirty_ = true;
    }
    // The first call always copies because haveStats_ is still false. Later calls within 40 ms of
    // the last copy are dropped: calls at 0, 10 and 45 ms copy at 0 and 45. lastCopy_ is read
    // outside the lock, so only the scanning thread may call this.
    void refresh(const ScanStats& s) override {
        auto now = std::chrono::steady_clock::now();
        if (haveStats_ && now - lastCopy_ < std::chrono::milliseconds(40)) return;
        lastCopy_ = now;
        std::lock_guard lock(mutex_);
        stats_ = s;
        haveStats_ = true;
        statsDirty_ = true;
    }
    // The texts and the target are turned into QStrings here, before the lambda leaves for the GUI
    // thread, so the lambda holds no view into the scanning thread's memory.
    void noDisk(std::string_view target) override {
        CleanupModule* m = &module_;
        QString caption = m->Text("Masks", "Attention", "Attention");
        QString text = m->Text("Find", "NoDisk", "No disk or disk error") + "!";
        QString where = Q(target);
        AskOnThreadOf(
            m,
            [m, caption, text, where] {
                m->host().prompter().message(m->host().frameWindow(), caption, text + "\n" + where, BoxIcon::Warning);
                return true;
            },
            stop_);
    }

    // On the GUI thread: the latest values, when they changed.
    struct Snapshot {
        bool lineDirty = false, statsDirty = false, preparing = false;
        ScanMode mode = ScanMode::TempFiles;
        std::string folder;
        ScanStats stats;
        bool haveStats = false;
    };
    // Clears both dirty flags, so each change is reported once. The statistics are copied only
    // when they changed; otherwise the caller keeps its earlier copy in shown.
    Snapshot take() {
        std::lock_guard lock(mutex_);
        Snapshot s;
        s.lineDirty = lineDirty_;
        s.statsDirty = statsDirty_;
        s.preparing = preparing_;
        s.mode = mode_;
        s.folder = folder_;
        s.haveStats = haveStats_;
        if (statsDirty_) s.stats = stats_;
        lineDirty_ = statsDirty_ = false;
        return s;
    }

private:
    CleanupModule& module_;
    std::stop_token stop_;
    std::mutex mutex_;
    // preparing_, lineDirty_ and statsDirty_ are guarded by mutex_.
    bool preparing_ = false, lineDirty_ = false, statsDirty_ = false;
    // Atomic because refresh reads it before taking the lock.
    std::atomic<bool> haveStats_{false};
    ScanMode mode_ = ScanMode::TempFiles;
    std::string folder_;
    ScanStats stats_;
    std::chrono::steady_clock::time_point lastCopy_;
};

// volumes_ is created only when the services give no Volumes. Every later use picks the services'
// one first, so the two never both exist.
CleanupModule::CleanupModule(ModuleHost& host)
    : QObject(host.frameWindow()),
      host_(host),
      volumes_(host.services().volumes ? nullptr : platform::MakeSystemVolumes()),
      base_(host.dataFolder()),
      view_(temps_) {
    const platform::Volumes& volumes = host.services().volumes ? *host.services().volumes : *volumes_;
    // Without an environment the targets get an empty home folder.
    targets_ = std::make_unique<TargetList>(volumes, host.dataFolder(),
                                            host.services().env ? host.services().env->homeFolder() : std::filesystem::path());
    start_ = new ScanStartPage(*this);
    results_ = new ScanResultsPage(*this);
    stats_ = new StatsPanel(*this, host.frameWindow());
    liveTimer_.setInterval(50);  // about 20 updates a second
    connect(&liveTimer_, &QTimer::timeout, this, &CleanupModule::refreshStats);
    connect(stats_->stopButton(), &QPushButton::clicked, this, &CleanupModule::StopScan);
    connect(stats_->nextButton(), &QPushButton::clicked, this, &CleanupModule::NextResult);
    // One handler serves both jobs, since the runner runs one job at a time. scanning_ is checked
    // first, and an empty ScanResult stands in when no result object exists.
    connect(&host.jobs(), &JobRunner::finished, this, [this](bool) {
        if (scanning_) scanEnded(scanResult_ ? *scanResult_ : ScanResult{});
        // After the frame's own handler has hidden the busy panel.
        else if (removing_) QTimer::singleShot(0, this, &CleanupModule::removalEnded);
    });
}

CleanupModule::~CleanupModule() = default;

QString CleanupModule::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    return host_.Text(section, key, fallback);
}

QString CleanupModule::SizeText(std::uint64_t bytes) const {
    SizeUnits units{S(Text("Main", "Gb", "Gb")), S(Text("Main", "Mb", "Mb")), S(Text("Main", "Kb", "Kb")),
                    S(Text("Main", "bytes", "bytes"))};
    const platform::Locale* locale = host_.services().locale;
    // Without a locale the size shows as a plain byte count, with no unit.
    return locale ? Q(tidyrex::SizeText(bytes, *locale, units)) : QString::number(bytes);
}

QString CleanupModule::Number(std::uint64_t value) const {
    const platform::Locale* locale = host_.services().locale;
    return locale ? Q(GroupedNumber(value, *locale)) : QString::number(value);
}

// The returned log is kept by the caller and captured by the job, because req.log is only a raw
// pointer into it.
std::optional<ScanRequest> CleanupModule::buildRequest(bool quick, std::shared_ptr<ActivityLog>& log,
                                                      std::string& error) {
    Options& options = host_.options();
    const platform::Environment& env = *host_.services().env;
    ScanRequest req;
    RuleLists lists(ConfigFolderOf(host_.dataFolder()), *host_.services().registry, env);
    // A list that is there but cannot be read (an exclusion list above all) stops the
    // scan: going on without it could offer the very files the user excluded.
    if (auto failed = LoadScanRules(lists, req.rules)) {
        error = *failed;
        return std::nullopt;
    }
    // The holding folder is excluded only when removal moves items there and it exists as a
    // folder. The data folder is always excluded, so the program never finds its own files.
    req.settings = ScanSettings::FromOptions(options);
    req.targets = targets_->CheckedTargets();
    std::string holding = options.RemoveFolder();
    auto holdingEntry = platform::StatTarget(holding);
    if (RemovalMethod(options) == RemovalKind::RemoveToFolder && !holding.empty() && holdingEntry &&
        holdingEntry->kind == platform::EntryKind::Folder)
        req.extraFolderExclusions.push_back(holding);
    req.extraFolderExclusions.push_back(host_.dataFolder().string());
    // Never look into the program's own data or the desktop's Trash.
    req.dataFolder = host_.dataFolder().string();
    req.dataHome = host_.services().env->dataHome().string();
    ScanTexts& t = req.texts;
    // Each text passes the request's default as the fallback, so a missing translation keeps the
    // default.
    t.tempFolder = S(Text("Find", "TF", t.tempFolder));
    t.folderOfTempFolder = S(Text("Find", "FolderOTF", t.folderOfTempFolder));
    t.fileOfTempFolder = S(Text("Find", "FilesOTF", t.fileOfTempFolder));
    t.emptyFolder = S(Text("Options", "EmptyFolder", t.emptyFolder));
    t.zeroLength = S(Text("Find", "ShowZL", t.zeroLength));
    t.invalidShortcut = S(Text("Find", "InvalidLNK", t.invalidShortcut));
    req.quick = quick;
    // Only a quick scan gets the base's lines.
    if (quick) req.baseLines = base_.lines();
    req.volumes = host_.services().volumes ? host_.services().volumes : volumes_.get();
    req.locale = host_.services().locale;
    if (auto path = env.variable("PATH")) req.searchPath = *path;
    req.homeFolder = env.homeFolder().string();
    // Without a locale no log is made. A log that fails to open is still returned, but the scan
    // gets no pointer to it.
    if (host_.services().locale) {
        log = std::make_shared<ActivityLog>(options, *host_.services().locale);
        if (log->OpenLog()) req.log = log.get();
    }
    return req;
}

bool CleanupModule::StartScan() {
    // Refused while a scan or any other job runs, or when no target is checked; nothing changes on
    // screen in that case.
    if (scanning_ || host_.jobs().busy() || targets_->CheckedTargets().empty()) return false;
    // Default_Scan on means a standard scan; off means a quick scan against the base.
    bool quick = !host_.options().Default_Scan();
    std::shared_ptr<ActivityLog> log;
    std::string listError;
    std::optional<ScanRequest> built = buildRequest(quick, log, listError);
    if (!built) {
        host_.prompter().message(host_.frameWindow(), Text("Options", "ZLWarningTitle", "Warning"), Q(listError),
                                 BoxIcon::Warning);
        return false;
    }
    if (quick) base_.ShowBaseInfo();
    stats_->resetForScan();
    start_->setScanRunning(true);
    host_.EnableFrame(false);
    stats_->nextButton()->setEnabled(false);
    stats_->nextButton()->setText(Text("Main", "NextResults", "Results"));
    stats_->stopButton()->setEnabled(true);
    stats_->setBusyPicture(true);
    stats_->setModeLine("      " + Text("Find", "Preparing", "Preparing to analyze. Please wait..."));
    stats_->setFolderLine(QString());
    // The panel is centred on the window: an 800×600 window and a 400×300 panel put it at (200,
    // 150).
    stats_->move(host_.frameWindow()->width() / 2 - stats_->width() / 2,
                 host_.frameWindow()->height() / 2 - stats_->height() / 2);
    stats_->show();
    stats_->raise();
    temps_.ClearItems();
    view_.Clear();
    host_.state().startScan();
    lastScanStandard_ = !quick;

    ScanRequest request = std::move(*built);
    // The result and LiveScan are shared with the job, so the thread writes into objects that stay
    // alive even if the module drops its own pointers.
    scanResult_ = std::make_shared<ScanResult>();
    scanning_ = true;
    auto result = scanResult_;
    live_ = std::make_shared<LiveScan>(*this);
    auto live = live_;
    // The priority setting's level plus one is what the job runner takes.
    int level = static_cast<int>(PriorityFromSetting(host_.options().Priority())) + 1;
    bool started = host_.jobs().start(
        [this, request = std::move(request), log, result, live](JobContext& ctx) {
            live->setStop(ctx.stopToken());
            // Records the target of each found item, so the removal never leaves it.
            RootRecorder roots(temps_, live.get());
            *result = RunScan(request, temps_, ctx.stopToken(), &roots);
            // The log closes on the scanning thread, once RunScan has returned.
            if (log) log->CloseLog();
        },
        level);
    // If the job runner refuses, only the scan flags are undone.
    if (!started) {
        scanning_ = false;
        live_.reset();
        return false;
    }
    liveTimer_.start();
    return true;
}

// Runs on the timer. When live_ is gone the scan has ended, and scanEnded has already shown the
// final values.
void CleanupModule::refreshStats() {
    if (!live_) return;
    LiveScan::Snapshot s = live_->take();
    if (s.lineDirty) {
        if (s.preparing) {
            stats_->setModeLine("      " + Text("Find", "Preparing", "Preparing to analyze. Please wait..."));
            stats_->setFolderLine(QString());
        } else {
            // The mode and folder lines change only when LiveScan marked them.
            stats_->setModeLine("      " + Text(ModeText(s.mode)));
            stats_->setFolderLine("      " + Text("Find", "Scanning", "Scanning") + ": [" + Q(s.folder) + "]");
        }
    }
    if (s.statsDirty) live_->shown = std::move(s.stats);
    // Called on every tick once any statistics came, even unchanged ones, so speed and elapsed
    // time keep moving.
    if (s.haveStats) showStats(live_->shown);
}

void CleanupModule::showStats(const ScanStats& st) {
    // A single now serves the speeds and the time, so they agree with each other.
    auto now = std::chrono::steady_clock::now();
    stats_->setValue(StatsPanel::kFilesAnalysed, Number(st.filesAnalysed));
    stats_->setValue(StatsPanel::kFoldersAnalysed, Number(st.foldersAnalysed));
    stats_->setValue(StatsPanel::kFilesIgnored, Number(st.filesIgnored));
    stats_->setValue(StatsPanel::kFoldersIgnored, Number(st.foldersIgnored));
    stats_->setValue(StatsPanel::kFilesFound, Number(st.filesFound));
    stats_->setValue(StatsPanel::kFoldersFound, Number(st.foldersFound));
    stats_->setValue(StatsPanel::kFilesSpeed, Number(st.FilesPerSecond(now).value_or(0)));
    stats_->setValue(StatsPanel::kFoldersSpeed, Number(st.FoldersPerSecond(now).value_or(0)));
    // The time is hours:minutes:seconds; 3725 seconds show as 01:02:05.
    std::uint64_t secs = st.ElapsedSeconds(now);
    stats_->setValue(StatsPanel::kTimeRow, QString::asprintf("%02llu:%02llu:%02llu",
                                                             static_cast<unsigned long long>(secs / 3600),
                                                             static_cast<unsigned long long>(secs / 60 % 60),
                                                             static_cast<unsigned long long>(secs % 60)));
    stats_->setValue(StatsPanel::kTotalSizeRow, SizeText(st.totalSize));
    stats_->setGroups(st.groups);
    // The bar shows the units before the current one: 3 of 10 units sets 2 of 10. Nothing is shown
    // while the total is zero.
    if (st.unitsTotal > 0) stats_->setProgress(st.unitsDone - 1, st.unitsTotal);
}

// The stop is asked of both the state and the job runner. The panel only shows "Finishing";
// scanEnded runs when the job's finished signal comes.
void CleanupModule::StopScan() {
    if (!scanning_) return;
    host_.state().requestStop();
    host_.jobs().requestStop();
    stats_->setModeLine(" " + Text("Find", "lblFinishing", "Finishing"));
    stats_->setFolderLine(QString());
    stats_->setBusyPicture(false);
    stats_->stopButton()->setEnabled(false);
    host_.state().endAutoScan();
    // The results open once the scanning thread has returned (a few milliseconds).
}

// The timer stops and live_ is dropped first, so no tick can overwrite the final values below.
void CleanupModule::scanEnded(const ScanResult& result) {
    liveTimer_.stop();
    // The last values, whatever the timer showed.
    live_.reset();
    scanning_ = false;
    // An unset start time means the scan never began counting; the panel then keeps what it had.
    if (result.stats.start != std::chrono::steady_clock::time_point{}) showStats(result.stats);
    const bool failed = result.ending == ScanEnding::Failed;
    // A failure also counts as stopped, as does a stop the user asked for, even when the scanner
    // reported a normal ending.
    bool stopped = failed || result.ending == ScanEnding::Stopped || host_.state().ScanStopRequested();
    stats_->setModeLine(Text(EndModeText(failed ? ScanEnding::Failed : stopped ? ScanEnding::Stopped : ScanEnding::Completed)));
    QString folderLine = Text(EndFolderText(temps_.empty()));
    // An unread folder may hold junk: "clean" would not be the whole truth.
    if (result.unreadableFolders > 0)
        folderLine += " - " + Text(UnreadableFoldersText()).replace("%s", QString::number(result.unreadableFolders));
    stats_->setFolderLine(folderLine);
    // The bar is filled only for a scan that ran to its end.
    if (!stopped) stats_->toMaximum();
    if (host_.options().Sound()) PlaySystemSound(stopped ? SystemSound::Stopped : SystemSound::Completed);
    if (failed)
        host_.prompter().message(host_.frameWindow(), Text("Options", "ZLWarningTitle", "Warning"),
                                 Text(EndModeText(ScanEnding::Failed)) + ": " + Q(result.error), BoxIcon::Warning);
    QApplication::alert(host_.frameWindow());
    host_.state().finishScan();
    stats_->setBusyPicture(false);
    stats_->stopButton()->setEnabled(false);
    // With nothing found the button reads Close, and the user dismisses the panel by hand. With
    // items found the results open at once.
    stats_->nextButton()->setText(temps_.empty() ? Text("Main", "Close", "Close")
                                                 : Text("Main", "NextResults", "Results"));
    stats_->nextButton()->setAccessibleName(stats_->nextButton()->text());
    stats_->nextButton()->setEnabled(true);
    host_.state().endAutoScan();
    bool found = !temps_.empty();
    emit scanFinished(found);
    if (found) NextResult();
}

// Ignored while a scan runs. The results page opens only when there is something to show.
void CleanupModule::NextResult() {
    if (scanning_) return;
    stats_->hide();
    host_.EnableFrame(true);
    start_->setScanRunning(false);
    if (!temps_.empty()) host_.ShowPage(kScanTabResults);
}

bool CleanupModule::DeleteSelected() {
    // Refused while a scan, a removal or any other job runs.
    if (removing_ || scanning_ || host_.jobs().busy()) return false;
    Options& options = host_.options();
    DeleteRequest req;
    req.method = RemovalMethod(options);
    req.holdingFolder = options.RemoveFolder();
    req.dataHome = host_.services().env->dataHome();
    // The home folder and the data folder are passed as paths the removal must protect.
    req.protectedPaths = {host_.services().env->homeFolder(), host_.dataFolder()};
    req.autoDelete = host_.state().AutoDeleteMode();
    req.standardScan = lastScanStandard_;
    req.emptyFolderDescription = S(Text("Options", "EmptyFolder", "Empty folder"));
    // Only the rows the view shows are taken; with none, nothing starts.
    req.rows = view_.ShownItems();
    if (req.rows.empty()) return false;
    req.journal = host_.journalPlace();

    const std::string caption = S(Text("Main", "Mess_Delete_Title", "Confirm"));
    const QString question = Text("Main", "Mess_Delete", "Are you sure you want to delete the selected (%s) element?");
    const std::string deleting = S(Text("Main", "Deleting", "Deleting"));
    const platform::Locale* locale = host_.services().locale;
    removal_ = std::make_shared<DeleteResult>();
    auto result = removal_;
    // The quick-scan base goes to the removal only after a standard scan; after a quick scan it
    // gets null.
    QuickBase* base = lastScanStandard_ ? &base_ : nullptr;
    results_->beginRemoval();
    removing_ = true;
    // Everything the job needs is captured by value. Only temps_ is reached through this, because
    // the module outlives the job.
    bool started = host_.RunJob(Text("Main", "Preparing", "Preparing"), [=, this](JobContext& ctx) {
        DeleteCallbacks cb;
        // Asks on the GUI thread through the job context. "%s" becomes the count, grouped by the
        // locale: 1234 might read "1,234".
        cb.confirm = [&ctx, caption, question, locale](std::size_t count) {
            QString text = question;
            text.replace("%s", locale ? Q(GroupedNumber(count, *locale)) : QString::number(count));
            return ctx.ask(caption, S(text));
        };
        // Each step reports "Deleting: <current item>" with done and total counts.
        cb.progress = [&ctx, deleting](std::size_t done, std::size_t total, std::string_view current) {
            ctx.progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total),
                         deleting + ": " + std::string(current));
        };
        *result = cleanup::DeleteSelected(temps_, base, req, cb, ctx.stopToken());
    });
    // If the job runner refuses, the flag is cleared and the results page is restored.
    if (!started) {
        removing_ = false;
        results_->afterRemoval();
        return false;
    }
    return true;
}

// Runs through a zero-delay timer, after the frame's own finished handler.
void CleanupModule::removalEnded() {
    removing_ = false;
    DeleteResult result = removal_ ? *removal_ : DeleteResult{};
    results_->afterRemoval();
    // No message is shown when the user declined, in auto-delete mode, or when the removal gave no
    // outcome. After a stop the left-behind lines are left out.
    if (!result.declined && !host_.state().AutoDeleteMode() && result.outcome) {
        QString text = Text(OutcomeText(*result.outcome));
        // What stayed behind, and why, as the run's journal has it: never shown as removed.
        QStringList left = LeftBehindLines(JournaledRun(result.report.journal));
        if (!left.isEmpty() && *result.outcome != RemovalOutcome::Stopped) text += "\n\n" + left.join('\n');
        host_.prompter().message(host_.frameWindow(), Text("Main", "Info", "Information"), text, BoxIcon::Information);
    }
    // When nothing is left to show, the start page returns.
    if (temps_.empty()) host_.ShowPage(kScanTabStart);
    emit removalFinished();
    // Auto-delete mode closes the window once the removal is done.
    if (host_.state().AutoDeleteMode()) host_.frameWindow()->close();
}

void CleanupModule::takeScreenshots(const QString& target,
                                    const std::function<void(QWidget*, const QString&)>& save) {
    // Spins a nested event loop for ms milliseconds, so widgets paint before they are saved.
    auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Shows a message box without blocking, lets it paint for 100 ms, saves it and hides it.
    auto box = [&](QMessageBox::Icon icon, const QString& caption, const QString& text, bool question,
                   const QString& name) {
        QMessageBox b(icon, caption, text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, host_.frameWindow());
        b.show();
        wait(100);
        save(&b, name);
        b.hide();
    };
    if (!target.isEmpty()) {
        // Only the demo folder is scanned.
        for (std::size_t r = 0; r < targets_->rows().size(); ++r) targets_->SetChecked(r, false);
        start_->AddUserFolder(target);
        // A row is checked when its caption is the target with or without a trailing "/".
        for (std::size_t r = 0; r < targets_->rows().size(); ++r)
            targets_->SetChecked(r, targets_->rows()[r].caption == S(target) + "/" ||
                                        targets_->rows()[r].caption == S(target));
        start_->SaveCheckedDrives();
        host_.ShowPage(kScanTabResults);
        host_.ShowPage(kScanTabStart);
    }
    save(host_.frameWindow(), "11-cleanup-start");
    QString emptyQuestion = Text("Main", "msg_exp", "Experienced users only! %sTurn it on?");
    emptyQuestion.replace("%s", "\n\n");
    box(QMessageBox::Question, Text("Options", "ZLWarningTitle", "Warning"), emptyQuestion, true,
        "12-question-empty-folders");
    // Without a target, or when the scan cannot start, only the start page and the first question
    // are saved.
    if (target.isEmpty() || !StartScan()) return;
    // The panel while the scan runs (a demo folder is scanned in a blink: at once).
    // The picture is taken before the event loop can deliver the scan's end.
    refreshStats();
    QLabel running;
    running.setPixmap(host_.frameWindow()->grab());
    running.resize(running.pixmap().size());
    save(&running, "13-statistics-during-scan");
    // Waits for the end of the scan, but never more than 30 seconds.
    if (scanning_) {
        QEventLoop loop;
        connect(this, &CleanupModule::scanFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    wait(200);
    save(host_.frameWindow(), "14-results");
    // Selects the second row and opens the context menu at a fixed point of the list.
    results_->list()->selectRow(1);
    QMenu* menu = results_->contextMenu();
    menu->popup(results_->list()->viewport()->mapToGlobal(QPoint(60, 40)));
    wait(150);
    save(menu, "15-results-menu");
    menu->hide();
    QString confirm = Text("Main", "Mess_Delete", "Are you sure you want to delete the selected (%s) element?");
    confirm.replace("%s", Number(view_.CheckedCount()));
    box(QMessageBox::Question, Text("Main", "Mess_Delete_Title", "Confirm"), confirm, true, "16-question-delete");
    const RemovalOutcome outcomes[] = {RemovalOutcome::Success, RemovalOutcome::Success2, RemovalOutcome::NeedReboot,
                                       RemovalOutcome::Stopped};
    // Names are numbered on from 17: the four outcomes take 17 to 20, then come 21 and 22 for the
    // two questions, and 23 for the busy panel.
    int n = 17;
    for (RemovalOutcome o : outcomes)
        box(QMessageBox::Information, Text("Main", "Info", "Information"), Text(OutcomeText(o)), false,
            QStringLiteral("%1-message-%2").arg(n++).arg(QString::fromLatin1(OutcomeText(o).key.data(),
                                                                               OutcomeText(o).key.size())));
    box(QMessageBox::Question, Text("Main", "Attention", "Attention"),
        Text("Main", "StopQ",
             "Analyzing is not finished. Are you sure you want to stop process of analyzing and exit the program?"),
        true, QStringLiteral("%1-question-close-while-scanning").arg(n++));
    box(QMessageBox::Warning, Text("Masks", "Attention", "Attention"),
        Text("Find", "NoDisk", "No disk or disk error") + "!", false, QStringLiteral("%1-message-no-disk").arg(n++));
    // The busy panel of the selection commands.
    host_.ShowBusy(Text("Main", "Preparing", "Preparing"), 100, 0);
    host_.busyTitle()->clear();
    host_.busyProgress()->setValue(60);
    host_.busyPanel()->show();
    host_.busyPanel()->raise();
    save(host_.frameWindow(), QStringLiteral("%1-busy-preparing").arg(n++));
    host_.busyPanel()->hide();
}

}  // namespace tidyrex::gui
