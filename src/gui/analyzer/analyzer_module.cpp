/*
 * Runs one folder analysis at a time on the host's job runner and carries its results over to the
 * GUI thread. The worker writes rows and sizes into a shared LiveAnalysis under its mutex; a 50 ms
 * timer on the GUI thread takes them out as a batch and emits rowsListed and sizesArrived. The
 * runner's finished signal ends the run with a last flush and analysisEnded. takeScreenshots
 * drives the page through an analysis and the diagram, waiting in nested event loops.
 */
#include "gui/analyzer/analyzer_module.h"

#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <chrono>
#include <thread>

#include <mutex>

#include "core/analyzer/live_analysis.h"
#include "gui/analyzer/analyzer_page.h"
#include "gui/analyzer/tfrm_diagram.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"
#include "platform/system.h"

namespace tidyrex::gui {

using analyzer::AnalyzerRow;

// What the analysing thread reports, taken by the window's timer.
class LiveAnalysis : public analyzer::LiveAnalysisSink {
public:
    JobContext* ctx = nullptr;  // set by the job
    std::function<void(std::size_t)> hook;

    // Replaces any earlier list; count_ becomes the total that rowStarted reports progress
    // against.
    void listed(const std::vector<AnalyzerRow>& rows) override {
        std::lock_guard lock(mutex_);
        rows_ = rows;
        count_ = rows.size();
        listedDirty_ = true;
    }
    void rowStarted(std::size_t index) override {
        // ctx is set only while the job runs, so calls outside it report no progress.
        if (ctx) ctx->progress(static_cast<std::int64_t>(index), static_cast<std::int64_t>(count_));
        if (hook) hook(index);
    }
    void rowSized(std::size_t index, std::int64_t bytes) override {
        std::lock_guard lock(mutex_);
        sizes_.push_back({index, bytes});
    }

    // listed is true only when a new list arrived since the last take, which tells an empty new
    // list apart from no change at all.
    struct Batch {
        bool listed = false;
        std::vector<AnalyzerRow> rows;
        std::vector<std::pair<std::size_t, std::int64_t>> sizes;
    };
    Batch take() {
        std::lock_guard lock(mutex_);
        Batch b;
        if (listedDirty_) {
            b.listed = true;
            b.rows = std::move(rows_);
            listedDirty_ = false;
        }
        // Swapping hands over the sizes gathered so far and leaves an empty vector for the worker
        // to fill.
        b.sizes.swap(sizes_);
        return b;
    }

private:
    std::mutex mutex_;
    bool listedDirty_ = false;
    std::size_t count_ = 0;  // written before any row starts, on the same thread
    std::vector<AnalyzerRow> rows_;
    std::vector<std::pair<std::size_t, std::int64_t>> sizes_;
};

AnalyzerModule::AnalyzerModule(ModuleHost& host)
    : QObject(host.frameWindow()), host_(host), ownVolumes_(host.services().volumes ? nullptr : platform::MakeSystemVolumes()) {
    page_ = new AnalyzerPage(*this);
    liveTimer_.setInterval(50);  // about 20 updates a second
    connect(&liveTimer_, &QTimer::timeout, this, &AnalyzerModule::flushLive);
    // finished fires for any job on the runner; only while analysing_ is set does it end the
    // analysis.
    connect(&host.jobs(), &JobRunner::finished, this, [this](bool) {
        if (analysing_) ended();
    });
}

AnalyzerModule::~AnalyzerModule() = default;

const platform::Volumes& AnalyzerModule::volumes() const {
    return host_.services().volumes ? *host_.services().volumes : *ownVolumes_;
}

QString AnalyzerModule::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    return host_.Text(section, key, fallback);
}

bool AnalyzerModule::Analyze(const std::string& folder) {
    if (analysing_ || host_.jobs().busy()) return false;
    // Each run gets a new sink and result; the job keeps its own shared copies, so resetting live_
    // or result_ here never frees what the worker still writes to.
    live_ = std::make_shared<LiveAnalysis>();
    // The hook is copied at the start, so setRowHook affects only analyses started later.
    live_->hook = rowHook_;
    result_ = std::make_shared<analyzer::FolderAnalysis>();
    auto live = live_;
    auto result = result_;
    const platform::Volumes* volumes = &this->volumes();
    analysing_ = true;
    bool started = host_.RunJob(Text("Analyzer", "lblAnalyzing", "Analyzing"), [live, result, volumes,
                                                                                 folder](JobContext& ctx) {
        live->ctx = &ctx;
        *result = analyzer::AnalyzeFolderLive(folder, *volumes, {}, ctx.stopToken(), live.get());
        live->ctx = nullptr;
    });
    // The runner refused the job: the state returns to idle and the timer is never started.
    if (!started) {
        analysing_ = false;
        live_.reset();
        return false;
    }
    liveTimer_.start();
    return true;
}

void AnalyzerModule::StopAnalysis() {
    if (analysing_) host_.jobs().requestStop();
}

void AnalyzerModule::flushLive() {
    if (!live_) return;
    LiveAnalysis::Batch b = live_->take();
    if (b.listed) emit rowsListed(b.rows);
    if (!b.sizes.empty()) emit sizesArrived(b.sizes);
}

void AnalyzerModule::ended() {
    liveTimer_.stop();
    flushLive();  // a quick analysis ends before the timer's first tick
    live_.reset();
    analysing_ = false;
    // The result is moved out and result_ dropped, so the next run starts from an empty one.
    analyzer::FolderAnalysis result = result_ ? std::move(*result_) : analyzer::FolderAnalysis{};
    result_.reset();
    emit analysisEnded(result);
}

void AnalyzerModule::takeScreenshots(const QString& folder,
                                     const std::function<void(QWidget*, const QString&)>& save) {
    // Waits by running a nested event loop, so timers, painting and signals keep being handled
    // meanwhile.
    auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    auto waitForEnd = [this] {
        if (!analysing_) return;
        QEventLoop loop;
        connect(this, &AnalyzerModule::analysisEnded, &loop, &QEventLoop::quit);
        // The wait gives up after 60 seconds even if the analysis has not ended.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    save(host_.frameWindow(), "30-analyzer-roots");
    if (folder.isEmpty() || !page_->selectFolder(S(folder))) return;
    // The busy state: the analysis slowed down so that it is caught half-way.
    setRowHook([](std::size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(40)); });
    page_->TreeChoice();
    wait(700);
    save(host_.frameWindow(), "31-analyzer-busy");
    waitForEnd();
    setRowHook({});
    wait(100);
    page_->list()->setCurrentIndex(page_->list()->model()->index(0, 0));
    wait(100);
    save(host_.frameWindow(), "32-analyzer-rows");
    QMenu* menu = page_->contextMenu();
    page_->updateMenuStates();
    QRect r = page_->list()->visualRect(page_->list()->currentIndex());
    menu->popup(page_->list()->viewport()->mapToGlobal(r.center()));
    wait(150);
    save(menu, "33-analyzer-menu");
    menu->hide();
    // The diagram is modal: it is photographed from inside its own event loop.
    QTimer::singleShot(300, this, [this, save, wait] {
        TfrmDiagram* d = page_->diagramWindow();
        if (!d) return;
        save(d, "34-diagram-shares");
        d->showSizes();
        wait(100);
        save(d, "35-diagram-sizes");
        d->showShares();
        d->pageDown();
        wait(100);
        save(d, "36-diagram-shares-page-2");
        d->accept();
    });
    page_->ShowDiagram();
}

}  // namespace tidyrex::gui
