#pragma once
// One way to run long work for every module: the engine function runs on a worker
// thread; progress reaches the window as coalesced queued signals; Stop reaches the
// job's stop token; a question the job asks is answered on the GUI thread while the
// worker waits. One job at a time.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

class QThread;

namespace tidyrex::gui {

// Asks question() on the thread of context and waits for the answer; gives false
// when stop is requested first or context goes away. Call from a worker thread only.
bool AskOnThreadOf(QObject* context, const std::function<bool()>& question, std::stop_token stop);

class JobContext {
public:
    std::stop_token stopToken() const { return stop_; }
    bool stopRequested() const { return stop_.stop_requested(); }
    // Latest progress; cheap, any rate: the window sees at most about 20 a second.
    void progress(std::int64_t position, std::int64_t maximum, std::string text = {});
    // A Yes/No question answered on the GUI thread; false once Stop was pressed.
    bool ask(const std::string& caption, const std::string& text);

private:
    friend class JobRunner;
    std::stop_token stop_;
    class JobRunner* runner_ = nullptr;
};

class JobRunner : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(JobContext&)>;
    using Question = std::function<bool(const QString& caption, const QString& text)>;

    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;  // stops and waits for a running job

    // Who answers the job's questions (on the GUI thread).
    void setQuestionHandler(Question q) { question_ = std::move(q); }
    // Starts the job on a worker thread with the priority level 1..7 (4 normal);
    // false while another job runs.
    bool start(Job job, int priorityLevel = 4);
    bool busy() const { return thread_ != nullptr; }
    // Stop: requests the job's stop token.
    void requestStop();
    // Blocks until the running job has returned (not for use while it may ask).
    void waitForIdle();

signals:
    void started();
    void progressed(qint64 position, qint64 maximum, const QString& text);
    void finished(bool stopped);

private:
    friend class JobContext;
    void publish(std::int64_t position, std::int64_t maximum, std::string text);
    void flushProgress();
    void onThreadFinished();

    QThread* thread_ = nullptr;
    std::stop_source stopSource_;
    Question question_;
    QTimer pump_;
    std::mutex mutex_;
    bool dirty_ = false;
    std::int64_t position_ = 0, maximum_ = 0;
    std::string text_;
};

// Maps the Priority setting (1..7) to a Qt thread priority.
int QtPriorityForLevel(int level);

}  // namespace tidyrex::gui
