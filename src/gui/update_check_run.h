#pragma once
// The update check of the start-up timer, on a thread of its own: asks on the window's
// thread whether to open the downloads page, and says when it has ended.

#include <QObject>
#include <QString>

#include <stop_token>
#include <thread>

#include "core/frame/update_check.h"
#include "gui/app_services.h"

class QWidget;

namespace tidyrex::gui {

class UpdateCheckRun : public QObject {
    Q_OBJECT
public:
    // window: parent of the question and the message; services: prompter, HTTP, browser.
    UpdateCheckRun(QWidget* window, const AppServices& services);
    ~UpdateCheckRun() override;

    // Starts the check of request (its questions and addresses are set here) with the
    // question's caption and text. False when one runs or there is no HTTP client.
    bool start(UpdateCheckRequest request, const QString& caption, const QString& text);
    bool running() const { return thread_.joinable(); }
    // Asks a running check to end (closing).
    void requestStop() { stop_.request_stop(); }
    // Waits for the check's end, serving window messages meanwhile (tests).
    void waitServing();
    // Stops and waits without serving messages (closing, destruction).
    void stopAndJoin();

signals:
    void finished(int outcome);

private:
    QWidget* window_;
    const AppServices& services_;
    std::jthread thread_;
    std::stop_source stop_;
};

}  // namespace tidyrex::gui
