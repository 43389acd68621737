// The one way to run long work: worker thread, coalesced progress, Stop, questions
// answered on the GUI thread, frame disabled, closing waits.

#include <QProgressBar>
#include <QToolButton>
#include <QtTest>
#include <QtWidgets>

#include <atomic>
#include <thread>

#include "core/settings/options.h"
#include "gui_harness.h"

using namespace tidyrex;

namespace {
std::unique_ptr<gui::TfrmMain> Shown(test::GuiHarness& h) {
    // Written into the settings before the window is made, so the window reads it as it starts.
    Options(*h.registry, h.dataFolder()).setBool("UpdateRecycleBin", false);
    auto w = h.window();
    w->show();
    // Returns null when the window never appears, so every caller checks the result with QVERIFY
    // first.
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    return w;
}
}  // namespace

class JobsTest : public QObject {
    Q_OBJECT
private slots:
    void progressIsCoalescedAndFrameDisabled();
    void stopButtonReachesTheToken();
    void questionAnsweredOnTheGuiThread();
    void closeDuringScanAsksAndWaits();
    void closeWaitsForOtherWork();
};

void JobsTest::progressIsCoalescedAndFrameDisabled() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    // The job spins on release, so the splash, Stop button and disabled Panel4 are checked while
    // it still runs.
    std::atomic<bool> release{false};
    std::atomic<std::thread::id> worker{};
    int signals_ = 0;
    qint64 last = -1;
    // Counts delivered progress signals; 200000 progress calls must give fewer than 50 signals to
    // show that progress is coalesced.
    connect(&w->jobs(), &gui::JobRunner::progressed, this, [&](qint64 pos, qint64, const QString&) {
        ++signals_;
        last = pos;
    });
    QSignalSpy finished(&w->jobs(), &gui::JobRunner::finished);
    QVERIFY(w->RunJob("Working", [&](gui::JobContext& job) {
        worker = std::this_thread::get_id();
        for (int i = 1; i <= 200000; ++i) job.progress(i, 200000, "item");
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }));
    // A second job is refused while one runs, and the first one is left alone.
    QVERIFY(!w->RunJob("Second", [](gui::JobContext&) {}));  // one at a time
    QVERIFY(w->findChild<QFrame*>("pnlSplash")->isVisible());
    QVERIFY(w->findChild<QToolButton*>("btnStpDel")->isVisible());
    QVERIFY(!w->findChild<QWidget*>("Panel4")->isEnabled());
    // Gives queued progress time to arrive before the job is let go.
    QTest::qWait(200);
    release = true;
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    // The finished flag is false for a job that was not stopped; after Stop it is true.
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(worker.load() != std::this_thread::get_id());
    // The last delivered position is the final one, 200000, so coalescing drops intermediate
    // updates but never the end.
    QCOMPARE(last, 200000);
    QVERIFY2(signals_ >= 1 && signals_ < 50, qPrintable(QString::number(signals_)));
    QVERIFY(!w->findChild<QFrame*>("pnlSplash")->isVisible());
    QVERIFY(w->findChild<QWidget*>("Panel4")->isEnabled());
}

void JobsTest::stopButtonReachesTheToken() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    std::atomic<bool> sawStop{false};
    QSignalSpy finished(&w->jobs(), &gui::JobRunner::finished);
    w->RunJob("Deleting", [&](gui::JobContext& job) {
        // A 10-second deadline keeps the job from hanging the test if Stop never reaches it;
        // sawStop tells the two ways out apart.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!job.stopRequested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sawStop = job.stopRequested();
    });
    QTest::mouseClick(w->findChild<QToolButton*>("btnStpDel"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QVERIFY(sawStop);
    QCOMPARE(finished.first().first().toBool(), true);
}

void JobsTest::questionAnsweredOnTheGuiThread() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    // The first ask gets true and the second false, so one answer goes to yes and one to no.
    h.prompter.answers = {true, false};
    std::atomic<int> yes{0}, no{0};
    QSignalSpy finished(&w->jobs(), &gui::JobRunner::finished);
    w->RunJob("Scanning", [&](gui::JobContext& job) {
        (job.ask("Attention", "No disk. Retry?") ? yes : no)++;
        (job.ask("Attention", "Again?") ? yes : no)++;
    });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QCOMPARE(yes.load(), 1);
    QCOMPARE(no.load(), 1);
    QCOMPARE(h.prompter.boxes.size(), 2);
    QVERIFY(h.prompter.boxes[0].onGuiThread);
    QVERIFY(h.prompter.boxes[1].onGuiThread);
    QCOMPARE(h.prompter.boxes[0].text, QString("No disk. Retry?"));
}

void JobsTest::closeDuringScanAsksAndWaits() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    std::atomic<bool> returned{false};
    // Marks a scan as running, which makes closing ask its question; the finished handler below
    // resets the state.
    w->state().startScan();
    w->RunJob("Scanning", [&](gui::JobContext& job) {
        while (!job.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        returned = true;
    });
    connect(&w->jobs(), &gui::JobRunner::finished, this, [&] { w->state().finishScan(); });
    // No: the scan goes on and the window stays.
    h.prompter.answers = {false};
    // Answering No refuses the close, leaves the scan alone and keeps the job busy.
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QCOMPARE(h.prompter.boxes.last().text,
             QString("Analyzing is not finished. Are you sure you want to stop process of analyzing and exit the program?"));
    QCOMPARE(h.prompter.boxes.last().caption, QString("Attention"));
    QVERIFY(!w->state().ScanStopRequested());
    QVERIFY(w->jobs().busy());
    // Yes: stop requested; the window closes once the scan has returned.
    h.prompter.answers = {true};
    // With Yes, close only requests a stop; FormClose is not traced until the job returns after
    // its extra 100 ms.
    w->close();
    QVERIFY(w->state().ScanStopRequested());
    QVERIFY(!w->trace().contains("FormClose"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    QVERIFY(returned);
    QCOMPARE(w->trace().last(), QString("FormClose"));
    // One question per close attempt: No, then Yes.
    QCOMPARE(h.prompter.questionCount(), 2);
}

void JobsTest::closeWaitsForOtherWork() {
    test::GuiHarness h;
    auto w = Shown(h);
    QVERIFY(w);
    std::atomic<bool> returned{false};
    w->RunJob("Loading", [&](gui::JobContext& job) {
        while (!job.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        returned = true;
    });
    // Without a scan no question is asked, yet the close still stops the job and waits for it to
    // return before the window hides.
    w->close();
    QVERIFY(h.prompter.boxes.isEmpty());  // no scan: no question
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    QVERIFY(returned);
}

QTEST_MAIN(JobsTest)
#include "tst_jobs.moc"
