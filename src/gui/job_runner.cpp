/*
 * Runs one job at a time on a QThread; the job's JobContext writes progress into mutex-guarded
 * fields, which a 50 ms timer on the runner's thread turns into at most one progressed signal per
 * tick. Questions reach the runner's thread through a queued call while the worker polls a future.
 * The thread ends in onThreadFinished, reached from QThread::finished or from waitForIdle;
 * whichever comes first clears thread_, so the other does nothing.
 */
#include "gui/job_runner.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>

#include "gui/qt_text.h"
#include "platform/thread_priority.h"

namespace tidyrex::gui {

bool AskOnThreadOf(QObject* context, const std::function<bool()>& question, std::stop_token stop) {
    // Shared ownership lets the queued call still set the promise after this function has returned
    // on Stop.
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = promise->get_future();
    QPointer<QObject> guard(context);
    if (!guard) return false;
    bool queued = QMetaObject::invokeMethod(
        context, [promise, question] { promise->set_value(question ? question() : false); }, Qt::QueuedConnection);
    if (!queued) return false;
    // Poll so that a Stop, or the window going away, releases the worker.
    while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // On return here the queued question may still be shown later; its answer then only fills
        // the abandoned promise.
        if (stop.stop_requested() || !guard) return false;
    }
    return answer.get();
}

// Levels 1 to 3 lie below normal and 5 to 7 above; 4 and any value outside 1..7, such as 0 or 9,
// give NormalPriority.
int QtPriorityForLevel(int level) {
    switch (level) {
        case 1: return QThread::IdlePriority;
        case 2: return QThread::LowestPriority;
        case 3: return QThread::LowPriority;
        case 5: return QThread::HighPriority;
        case 6: return QThread::HighestPriority;
        case 7: return QThread::TimeCriticalPriority;
        default: return QThread::NormalPriority;
    }
}

void JobContext::progress(std::int64_t position, std::int64_t maximum, std::string text) {
    runner_->publish(position, maximum, std::move(text));
}

bool JobContext::ask(const std::string& caption, const std::string& text) {
    JobRunner* runner = runner_;
    QString c = Q(caption), t = Q(text);
    return AskOnThreadOf(
        runner, [runner, c, t] { return runner->question_ ? runner->question_(c, t) : false; }, stop_);
}

JobRunner::JobRunner(QObject* parent) : QObject(parent) {
    pump_.setInterval(50);  // about 20 updates a second
    connect(&pump_, &QTimer::timeout, this, &JobRunner::flushProgress);
}

// Stop is requested first, so a job waiting in ask is released and the wait can end.
JobRunner::~JobRunner() {
    requestStop();
    waitForIdle();
}

bool JobRunner::start(Job job, int priorityLevel) {
    if (thread_) return false;
    // A fresh source per run, because one that was stopped stays stopped.
    stopSource_ = std::stop_source();
    {
        // Cleared under the lock so the previous run's last progress is not flushed into this run.
        std::lock_guard lock(mutex_);
        dirty_ = false;
        position_ = maximum_ = 0;
        text_.clear();
    }
    auto context = std::make_shared<JobContext>();
    context->stop_ = stopSource_.get_token();
    context->runner_ = this;
    thread_ = QThread::create([job = std::move(job), context, priorityLevel] {
        platform::SetCurrentThreadPriority(priorityLevel);
        job(*context);
    });
    QThread* t = thread_;
    connect(t, &QThread::finished, this, [this, t] {
        // The connection is made with this as context; the check keeps a thread that is no longer
        // the current one from being finished twice.
        if (thread_ == t) onThreadFinished();  // not when waitForIdle already ended it
    });
    pump_.start();
    emit started();
    thread_->start(static_cast<QThread::Priority>(QtPriorityForLevel(priorityLevel)));
    return true;
}

void JobRunner::requestStop() {
    if (thread_) stopSource_.request_stop();
}

// Holds the calling thread; a question's queued call needs that thread's event loop, which this
// wait blocks.
void JobRunner::waitForIdle() {
    if (!thread_) return;
    thread_->wait();
    onThreadFinished();
}

void JobRunner::publish(std::int64_t position, std::int64_t maximum, std::string text) {
    std::lock_guard lock(mutex_);
    position_ = position;
    maximum_ = maximum;
    text_ = std::move(text);
    dirty_ = true;
}

void JobRunner::flushProgress() {
    std::int64_t position, maximum;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // No publish since the last tick: no signal.
        if (!dirty_) return;
        dirty_ = false;
        position = position_;
        maximum = maximum_;
        text = text_;
    }
    // Emitted outside the lock so the connected slots never run while the worker is held out of
    // publish.
    emit progressed(position, maximum, Q(text));
}

void JobRunner::onThreadFinished() {
    if (!thread_) return;
    QThread* t = thread_;
    // Cleared first, so busy() is already false and the finished lambda's check fails.
    thread_ = nullptr;
    t->wait();
    t->deleteLater();
    pump_.stop();
    // The last values published before the job returned reach the window ahead of finished.
    flushProgress();
    emit finished(stopSource_.stop_requested());
}

}  // namespace tidyrex::gui
