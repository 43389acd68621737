// The update check end to end: the real HTTP client against a server on 127.0.0.1.

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <QtWidgets>

#include <atomic>

#include "core/frame/update_check.h"
#include "core/settings/options.h"
#include "gui_harness.h"
#include "platform/http.h"

using namespace tidyrex;
namespace fs = std::filesystem;

namespace {

// A tiny HTTP server: answers every GET with the configured status and body, or
// holds the connection without answering.
class TinyServer : public QObject {
public:
    // The status code sent with every answer. 200 and 302 get their matching reason phrase, and
    // any other code is sent as "Not Found".
    int status = 200;
    QByteArray body;
    // When set, requests are still recorded but their sockets stay open with no reply, so the
    // client has to give up on its own.
    bool silent = false;
    // The path from each request line, in arrival order. Tests compare both the count and the
    // first path.
    QStringList paths;
    // Sockets kept open in silent mode, left unanswered for as long as the server lives.
    QList<QTcpSocket*> held;

    // Connects each new connection's readyRead to onRead, then listens on loopback with port 0 so
    // that a free port is picked. port() reads that port back.
    bool listen() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }

private:
    // Bytes are collected per socket until the blank line that ends the headers; any request body
    // is ignored. The path is the second space-separated token of the first line, so "GET
    // /tidyrex/version HTTP/1.1" gives "/tidyrex/version", and a missing token gives an empty
    // string. The buffer is then cleared for the next request on that socket.
    void onRead(QTcpSocket* s) {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n")) return;
        QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
        paths << QString::fromLatin1(first.value(1));
        buf.clear();
        if (silent) {
            held << s;
            return;
        }
        QByteArray reason = status == 200 ? "OK" : status == 302 ? "Found" : "Not Found";
        // Content-Length and "Connection: close" tell the client where the body ends, and the
        // socket is closed right after writing.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                            "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n" + body;
        s->write(answer);
        s->disconnectFromHost();
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// The real client; the machine counts as online (a sandbox may have no route).
class OnlineHttp : public platform::Http {
public:
    // Wraps the client returned by MakeSystemHttp and forwards every get call to it.
    OnlineHttp() : real_(platform::MakeSystemHttp("tidyrex-test", {2, 3})) {}
    platform::HttpResponse get(std::string_view url, bool wantBody) override { return real_->get(url, wantBody); }
    // Always reports Connected, so the check is not skipped for lack of a network route.
    platform::ConnectionKind connectionKind() const override { return platform::ConnectionKind::Connected; }

private:
    std::unique_ptr<platform::Http> real_;
};

}  // namespace

class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void endToEnd_data();
    void endToEnd();
    void noCheckWhileTheSettingIsMissing();
};

// Each row gives the server status, the body, the silent flag, the prompter's answer, the expected
// UpdateOutcome and the expected number of requests. The versions offered lie above or below the
// 3.33 that the About page shows. A 404 and a silent server both give NoAnswer after a single
// request.
void UpdateTest::endToEnd_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("requests");
    QTest::newRow("newer, Yes") << 200 << QByteArray("[Version]\r\nNew_Maj_Name=3\r\nNew_Min_Name=40\r\n") << false
                                << true << int(UpdateOutcome::NewerOpened) << 2;
    QTest::newRow("newer, No") << 200 << QByteArray("[Version]\nNew_Maj_Name=4\nNew_Min_Name=0\n") << false << false
                               << int(UpdateOutcome::NewerDeclined) << 2;
    QTest::newRow("not newer") << 200 << QByteArray("[Version]\nNew_Maj_Name=3\nNew_Min_Name=4\n") << false << true
                               << int(UpdateOutcome::NotNewer) << 2;
    // A body that is not a version file counts as not newer rather than as no answer.
    QTest::newRow("malformed") << 200 << QByteArray("<html>not a version file</html>") << false << true
                               << int(UpdateOutcome::NotNewer) << 2;
    // A 302 body is read as an answer; the redirect is not followed as a failure.
    QTest::newRow("302 counts as an answer") << 302 << QByteArray("[Version]\nNew_Maj_Name=3\nNew_Min_Name=1\n")
                                             << false << true << int(UpdateOutcome::NotNewer) << 2;
    QTest::newRow("404") << 404 << QByteArray("[Version]\nNew_Maj_Name=9\n") << false << true
                         << int(UpdateOutcome::NoAnswer) << 1;
    QTest::newRow("no answer") << 200 << QByteArray() << true << true << int(UpdateOutcome::NoAnswer) << 1;
}

// Points Update in links.ini at the local server, turns on CheckForUpdates, then shows and
// activates the window. The test waits for updateCheckFinished, compares its outcome, and then
// checks the requests, the question, the opened page, and that no "version" file is left in the
// data folder.
void UpdateTest::endToEnd() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(bool, answer);
    QFETCH(int, outcome);
    QFETCH(int, requests);

    TinyServer server;
    server.status = status;
    server.body = body;
    server.silent = silent;
    QVERIFY(server.listen());
    // Because the base ends in "/tidyrex/", the first request must be for "/tidyrex/version".
    QString base = QString("http://127.0.0.1:%1/tidyrex/").arg(server.port());
    QTemporaryDir root;
    auto program = test::MakeProgramFolder(
        root.path().toStdString(),
        {{"english.lng", test::ShippedFile("Language/english.lng")},
         {"links.ini", "[english.lng]\r\nUpdate=" + base.toStdString() + "\r\nDownload=https://dl.test/get\r\n"}});
    test::GuiHarness h(program);
    // Every HTTP client the window asks for is the online wrapper around the real client.
    h.makeHttp = [] { return std::make_unique<OnlineHttp>(); };
    // This supplies the reply to the single question that the newer-version rows expect.
    h.prompter.answers = {answer};
    Options o(*h.registry, h.dataFolder());
    o.setBool("UpdateRecycleBin", false);
    o.setBool("CheckForUpdates", true);
    auto w = h.window();
    // The spy is attached before show, so a signal emitted early is still counted.
    QSignalSpy done(w.get(), &gui::TfrmMain::updateCheckFinished);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The window stays responsive while the check runs.
    QTRY_VERIFY_WITH_TIMEOUT(w->trace().contains("CheckForUpdate"), 3000);
    // The 15 s allowance leaves room for the silent row's client to give up.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 15000);  // may already have come
    QCOMPARE(done.first().first().toInt(), outcome);
    QCOMPARE(server.paths.size(), requests);
    QCOMPARE(server.paths.first(), QString("/tidyrex/version"));
    bool newer = outcome == int(UpdateOutcome::NewerOpened) || outcome == int(UpdateOutcome::NewerDeclined);
    QCOMPARE(h.prompter.questionCount(), newer ? 1 : 0);
    if (newer) {
        QCOMPARE(h.prompter.boxes.first().caption, QString("Update"));
        QCOMPARE(h.prompter.boxes.first().text, QString("Found a new version of the program. Open downloads page?"));
        // The question box must be raised on the GUI thread.
        QVERIFY(h.prompter.boxes.first().onGuiThread);
    }
    // QTRY is used because the download page can be opened only after the answer has been handled.
    QTRY_COMPARE(h.opened.size(), outcome == int(UpdateOutcome::NewerOpened) ? 1 : 0);
    if (!h.opened.isEmpty()) QCOMPARE(h.opened.first().toString(), QString("https://dl.test/get"));
    QVERIFY(!fs::exists(h.dataFolder() / "version"));
}

// With CheckForUpdates never set, the check must not run after the first activation's timer. The
// trace must show no CheckForUpdate, no client may be made, and the server must see no request.
void UpdateTest::noCheckWhileTheSettingIsMissing() {
    TinyServer server;
    QVERIFY(server.listen());
    QTemporaryDir root;
    auto program = test::MakeProgramFolder(
        root.path().toStdString(),
        {{"english.lng", "[Main]\r\n"},
         {"links.ini", "[english.lng]\r\nUpdate=http://127.0.0.1:" + std::to_string(server.port()) + "/\r\n"}});
    test::GuiHarness h(program);
    // The counter is atomic because the factory could be called from a thread other than the
    // test's.
    std::atomic<int> made{0};
    h.makeHttp = [&made] {
        ++made;
        return std::make_unique<OnlineHttp>();
    };
    Options(*h.registry, h.dataFolder()).setBool("UpdateRecycleBin", false);
    auto w = h.window();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTRY_VERIFY_WITH_TIMEOUT(w->trace().contains("TimerTimer"), 3000);
    // The extra wait gives a late check time to show up before the absence checks.
    QTest::qWait(200);
    QVERIFY(!w->trace().contains("CheckForUpdate"));
    QCOMPARE(made.load(), 0);
    QVERIFY(server.paths.isEmpty());
}

QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
