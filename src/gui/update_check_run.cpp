/*
 * Runs CheckForUpdate on a std::jthread and wires the request's two callbacks so that no GUI call
 * happens on the worker. The downloads question is sent to this object's thread through
 * AskOnThreadOf, together with the run's stop token, and opening an address is queued the same
 * way. The result is posted back as a queued lambda, which joins the worker, warns only on
 * WriteFailed, and emits finished with the outcome as an int.
 */
#include "gui/update_check_run.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "core/frame/program_info.h"
#include "gui/job_runner.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

UpdateCheckRun::UpdateCheckRun(QWidget* window, const AppServices& services)
    : QObject(window), window_(window), services_(services) {}

UpdateCheckRun::~UpdateCheckRun() { stopAndJoin(); }

bool UpdateCheckRun::start(UpdateCheckRequest request, const QString& caption, const QString& text) {
    if (thread_.joinable() || !services_.makeHttp) return false;
    // A stop_source cannot be un-stopped, so each run gets a fresh one; otherwise a stop requested
    // on an earlier run would still be set for this one.
    stop_ = std::stop_source();
    std::stop_token stop = stop_.get_token();
    request.askOpenDownloads = [this, caption, text, stop] {
        return AskOnThreadOf(
            this, [this, caption, text] { return services_.prompter->question(window_, caption, text); }, stop);
    };
    request.openAddress = [this](const std::string& address) {
        QUrl url(Q(address));
        QMetaObject::invokeMethod(this, [this, url] { if (services_.openUrl) services_.openUrl(url); },
                                  Qt::QueuedConnection);
    };
    // The client is created on the caller's thread, and the shared_ptr captured by the worker
    // keeps it alive for as long as the worker runs.
    std::shared_ptr<platform::Http> http = services_.makeHttp();
    thread_ = std::jthread([this, request, http] {
        UpdateCheckResult r = CheckForUpdate(*http, request);
        QString error = Q(r.error);
        QMetaObject::invokeMethod(
            this,
            [this, r, error] {
                // The worker posted this lambda as its last step, so the join returns once the
                // worker's function ends. After it, running() is false and start accepts a new
                // check.
                if (thread_.joinable()) thread_.join();
                if (r.outcome == UpdateOutcome::WriteFailed)
                    services_.prompter->message(window_, Q(kApplicationTitle), error, BoxIcon::Warning);
                emit finished(static_cast<int>(r.outcome));
            },
            Qt::QueuedConnection);
    });
    return true;
}

// The queued result lambda is what joins the thread, so events must be served here; otherwise this
// loop would never end.
void UpdateCheckRun::waitServing() {
    while (thread_.joinable()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void UpdateCheckRun::stopAndJoin() {
    stop_.request_stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace tidyrex::gui
