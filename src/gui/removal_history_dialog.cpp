/*
 * Lists the journaled removal runs and, for the run chosen in the upper list, the undo plan of its
 * items in the lower list. reload rebuilds the rows and records_ together, so row i of runs_ is
 * always records_[i], and then calls showRun. showRun builds plan_ from that record and fills the
 * item list, and updateButtons derives every button's state from plan_, the check marks and
 * whether jobs_ is busy. restore copies the plan into a job on the worker, and restoreEnded
 * reports the outcome, reloads the lists and emits restoreFinished.
 */
#include "gui/removal_history_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/journal/journal.h"
#include "core/journal/undo_run.h"
#include "core/text/format.h"
#include "gui/prompter.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

namespace {

// Language-file section for every text looked up through T.
constexpr std::string_view kSection = "History";
using journal::UndoState;

// Taken counts as restorable, because the item can still come back beside whatever now holds its
// place.
bool canRestore(UndoState s) { return s == UndoState::Restorable || s == UndoState::Taken; }

}  // namespace

// The dialog's parent is the host's frame window, so it is centred on it and closes with it.
RemovalHistoryDialog::RemovalHistoryDialog(ModuleHost& host) : QDialog(host.frameWindow()), host_(host) {
    setObjectName("frmRemovalHistory");
    setWindowTitle(T("Title", "Removal history"));
    resize(860, 560);
    auto* v = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    runs_ = new QTreeWidget(split);
    runs_->setObjectName("lvRuns");
    runs_->setRootIsDecorated(false);
    runs_->setAlternatingRowColors(true);
    runs_->setHeaderLabels({T("ColDate", "Date"), T("ColModule", "Module"), T("ColMethod", "Method"),
                            T("ColItems", "Items"), T("ColRestored", "Restored"), T("ColSize", "Size")});
    runs_->setAccessibleName(T("Runs", "Removal runs"));
    items_ = new QTreeWidget(split);
    items_->setObjectName("lvItems");
    items_->setRootIsDecorated(false);
    items_->setHeaderLabels({T("ColPath", "Item"), T("ColState", "State"), T("ColDetails", "Details")});
    items_->setAccessibleName(T("Items", "Items of the chosen run"));
    items_->header()->resizeSection(0, 380);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    v->addWidget(split, 1);
    summary_ = new QLabel(this);
    summary_->setObjectName("lblSummary");
    summary_->setWordWrap(true);
    v->addWidget(summary_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbRestore");
    progress_->setVisible(false);
    v->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    btnRestoreItems_ = new QPushButton(T("btnRestoreItems", "Restore &checked items"), this);
    btnRestoreItems_->setObjectName("btnRestoreItems");
    btnRestoreRun_ = new QPushButton(T("btnRestoreRun", "Restore the whole &run"), this);
    btnRestoreRun_->setObjectName("btnRestoreRun");
    btnStop_ = new QPushButton(host_.Text("Main", "Stop", "Stop"), this);
    btnStop_->setObjectName("btnStop");
    btnStop_->setVisible(false);
    btnClose_ = new QPushButton(T("btnClose", "Close"), this);
    btnClose_->setObjectName("btnClose");
    buttons->addWidget(btnRestoreItems_);
    buttons->addWidget(btnRestoreRun_);
    buttons->addWidget(btnStop_);
    buttons->addStretch(1);
    buttons->addWidget(btnClose_);
    v->addLayout(buttons);

    // Every change of the chosen run rebuilds the item list and plan_ for that run.
    connect(runs_, &QTreeWidget::currentItemChanged, this, [this] { showRun(); });
    // Checking or unchecking an item changes whether "Restore checked items" is enabled.
    connect(items_, &QTreeWidget::itemChanged, this, [this] { updateButtons(); });
    connect(btnRestoreItems_, &QPushButton::clicked, this, [this] { restore(false); });
    connect(btnRestoreRun_, &QPushButton::clicked, this, [this] { restore(true); });
    // Stop goes straight to the runner; the job reads the request through its stop token.
    connect(btnStop_, &QPushButton::clicked, &jobs_, &JobRunner::requestStop);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    connect(&jobs_, &JobRunner::progressed, this, [this](qint64 pos, qint64 max, const QString&) {
        // The maximum is kept at 1 or more, because a QProgressBar whose maximum is 0 shows a busy
        // indicator instead of a fill.
        progress_->setMaximum(static_cast<int>(std::max<qint64>(max, 1)));
        progress_->setValue(static_cast<int>(pos));
    });
    // The finished signal arrives on the dialog's thread, where restoreEnded can touch the
    // widgets.
    connect(&jobs_, &JobRunner::finished, this, [this](bool) { restoreEnded(); });
    // Questions the job asks are answered with the host's prompter, parented to this dialog.
    jobs_.setQuestionHandler([this](const QString& caption, const QString& text) {
        return host_.prompter().question(this, caption, text);
    });
    // The lists are filled once at construction; the same reload runs again after each restore.
    reload();
}

// A job still running is asked to stop when the dialog goes away.
RemovalHistoryDialog::~RemovalHistoryDialog() { jobs_.requestStop(); }

QString RemovalHistoryDialog::T(std::string_view key, std::string_view def) const {
    return host_.Text(kSection, key, def);
}

QString RemovalHistoryDialog::kindText(journal::RunKind kind) const {
    switch (kind) {
        case journal::RunKind::Clean: return T("KindClean", "Disk Cleanup");
        case journal::RunKind::Duplicates: return T("KindDuplicates", "Duplicate Files");
        case journal::RunKind::Uninstall: return T("KindUninstall", "Uninstall");
        case journal::RunKind::Startup: return T("KindStartup", "Startup");
        case journal::RunKind::Restore: return T("KindRestore", "Restore");
    }
    // A value outside the listed kinds gets an empty text.
    return {};
}

QString RemovalHistoryDialog::stateText(UndoState s) const {
    switch (s) {
        case UndoState::Restorable: return T("StateRestorable", "can be restored");
        case UndoState::Taken: return T("StateTaken", "can be restored; its place is taken");
        case UndoState::Restored: return T("StateRestored", "restored");
        case UndoState::NotRestorable: return T("StateNotRestorable", "cannot be restored");
        case UndoState::NothingToDo: return T("StateNothing", "not removed");
    }
    // A value outside the listed states gets an empty text.
    return {};
}

void RemovalHistoryDialog::reload() {
    const auto folder = host_.journalPlace().folder;
    // The record number of the current row is read before records_ is cleared; that works only
    // because rows and records_ share their order. With no current row the number is 0.
    const std::uint64_t chosen =
        runs_->currentItem() ? records_[static_cast<std::size_t>(runs_->indexOfTopLevelItem(runs_->currentItem()))].number : 0;
    records_.clear();
    std::vector<journal::RunRecord> restores;
    std::vector<journal::RunRecord> all;
    // Restore runs are kept apart: they never get a row of their own and are only counted against
    // the runs they undo.
    for (const auto& f : journal::ListJournals(folder))
        if (auto r = journal::ReadJournal(f.path)) (r->run.kind == journal::RunKind::Restore ? restores : all).push_back(r->run);
    // Held until the end of reload, so neither clearing nor setCurrentItem calls showRun while
    // records_ is half built; that is why showRun is called explicitly at the end.
    QSignalBlocker block(runs_);
    runs_->clear();
    const platform::Locale* locale = host_.services().locale;
    // Newest first: the run just made is the one to undo.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // Rows are added in the reverse of the listing order, and records_ is appended in the same
        // loop, so the two stay aligned.
        const journal::RunRecord& run = *it;
        std::vector<journal::RunRecord> mine;
        // A restore run belongs to this run when one of its settings is "undoes" with this run's
        // number as decimal text.
        for (const auto& r : restores)
            for (const auto& [k, v] : r.settings)
                if (k == "undoes" && v == std::to_string(run.number)) mine.push_back(r);
        // The Restored column shows how many numbers RestoredNumbers gives for this run's restore
        // runs.
        const auto back = journal::RestoredNumbers(mine);
        const journal::RunSummary s = journal::Summarize(run);
        std::uint64_t bytes = 0;
        // outcomeOf takes 1-based numbers, while items is 0-based. Only items that are Done and
        // have a known size add to the total: items 1 and 3 done with sizes 100 and 50, and item 2
        // failed, give 150.
        for (std::size_t n = 1; n <= run.items.size(); ++n)
            if (const auto* o = run.outcomeOf(n); o && o->status == journal::ItemStatus::Done && run.items[n - 1].size)
                bytes += *run.items[n - 1].size;
        auto* row = new QTreeWidgetItem(runs_);
        QString date = Q(run.started);
        // The start time uses T between date and time and ends in Z; this turns it into "date time
        // UTC".
        date.replace('T', ' ').remove('Z');
        row->setText(0, date + " UTC");
        row->setText(1, kindText(run.kind));
        row->setText(2, Q(run.method));
        // Both counts come from Summarize; a run that never finished gets "(interrupted)" after
        // them.
        row->setText(3, T("Counts", "%1 of %2 done").arg(s.done).arg(s.planned) +
                            (run.finished ? QString() : " (" + T("Interrupted", "interrupted") + ")"));
        row->setText(4, QString::number(back.size()));
        // Without a locale service the size is shown as a plain byte count.
        row->setText(5, locale ? Q(SizeText(bytes, *locale)) : QString::number(bytes));
        records_.push_back(run);
    }
    for (int c = 0; c < runs_->columnCount(); ++c) runs_->resizeColumnToContents(c);
    // Selects the row of the previously chosen run when that run is still listed, and otherwise
    // row 0, the first row added.
    int current = 0;
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i].number == chosen) current = static_cast<int>(i);
    if (!records_.empty()) runs_->setCurrentItem(runs_->topLevelItem(current));
    showRun();
}

// Called on every change of the current run and at the end of reload; always ends with
// updateButtons.
void RemovalHistoryDialog::showRun() {
    // Stops itemChanged, and so updateButtons, from firing for each row and check box while the
    // list is filled.
    QSignalBlocker block(items_);
    items_->clear();
    // With no chosen run plan_ stays empty, which is what disables "Restore the whole run" in
    // updateButtons.
    plan_.reset();
    const int row = runs_->currentItem() ? runs_->indexOfTopLevelItem(runs_->currentItem()) : -1;
    if (row < 0) {
        summary_->setText(T("NoRuns", "No removal run is journaled."));
        updateButtons();
        return;
    }
    const journal::RunRecord& run = records_[static_cast<std::size_t>(row)];
    const auto folder = host_.journalPlace().folder;
    // The plan combines the run record, the restore runs already made for it, and the
    // environment's data home.
    plan_ = std::make_unique<journal::UndoPlan>(
        journal::PlanUndo(run, journal::RestoresOf(folder, run.number), host_.services().env->dataHome()));
    for (const auto& u : plan_->items) {
        auto* item = new QTreeWidgetItem(items_);
        item->setText(0, Q(u.path));
        item->setText(1, stateText(u.state));
        item->setText(2, Q(u.reason));
        item->setToolTip(2, Q(u.reason));
        // The item number kept here is what restore reads back to build the list of checked
        // numbers.
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(u.number));
        // Only Restorable and Taken items get a check box; all the others have their State column
        // greyed.
        if (canRestore(u.state)) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setForeground(1, palette().color(QPalette::Disabled, QPalette::Text));
        }
    }
    items_->resizeColumnToContents(1);
    // Taken items count as restorable here, matching canRestore.
    const std::size_t can = plan_->count(UndoState::Restorable) + plan_->count(UndoState::Taken);
    summary_->setText(T("Summary", "%1 item(s) can be restored, %2 restored already, %3 cannot be restored.")
                          .arg(can)
                          .arg(plan_->count(UndoState::Restored))
                          .arg(plan_->count(UndoState::NotRestorable)));
    updateButtons();
}

void RemovalHistoryDialog::updateButtons() {
    // While a job runs, only Stop is usable, and both lists are disabled so that neither the
    // chosen run nor the checks change under the job.
    const bool running = jobs_.busy();
    bool anyChecked = false;
    for (int i = 0; i < items_->topLevelItemCount(); ++i)
        anyChecked = anyChecked || items_->topLevelItem(i)->checkState(0) == Qt::Checked;
    const bool anyRestorable =
        plan_ && plan_->count(UndoState::Restorable) + plan_->count(UndoState::Taken) > 0;
    btnRestoreItems_->setEnabled(!running && anyChecked);
    btnRestoreRun_->setEnabled(!running && anyRestorable);
    btnStop_->setVisible(running);
    btnClose_->setEnabled(!running);
    runs_->setEnabled(!running);
    items_->setEnabled(!running);
}

// Returns false without starting anything when there is no plan, a job is already running, nothing
// is checked, or the request chooses no item.
bool RemovalHistoryDialog::restore(bool wholeRun) {
    if (!plan_ || jobs_.busy()) return false;
    journal::UndoRequest req;
    if (!wholeRun) {
        for (int i = 0; i < items_->topLevelItemCount(); ++i) {
            auto* item = items_->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked) req.numbers.push_back(item->data(0, Qt::UserRole).toULongLong());
        }
        // For a whole-run restore the number list stays empty and is passed to ChosenItems and
        // RunUndo that way.
        if (req.numbers.empty()) return false;
    }
    if (journal::ChosenItems(*plan_, req.numbers).empty()) return false;
    req.journal = host_.journalPlace();
    // The worker gets its own copy of the plan, so replacing plan_ in showRun or reload does not
    // change what it reads.
    auto plan = std::make_shared<journal::UndoPlan>(*plan_);
    // A fresh report for each restore; the job writes into it and restoreEnded reads it through
    // report_ once the job has finished.
    report_ = std::make_shared<journal::UndoReport>();
    auto report = report_;
    // These texts are looked up here, before the job starts, and captured by value, so the job's
    // code reads no member of the dialog.
    const std::string caption = S(T("TakenTitle", "Place taken"));
    const QString taken = T("mess_Taken",
                            "Something exists at \"%s\" now and is not overwritten. Restore the item beside it "
                            "as \"name (restored)\"? No leaves the item where it is.");
    const std::string restoring = S(T("Restoring", "Restoring"));
    progress_->setValue(0);
    progress_->setVisible(true);
    const bool started = jobs_.start([=](JobContext& ctx) {
        journal::UndoRequest r = req;
        // Called for an item whose place is taken: "%s" becomes the item's path, a true answer
        // keeps both items, and a false one skips the item.
        r.askTaken = [&ctx, caption, taken](const journal::UndoItem& item) {
            QString text = taken;
            text.replace("%s", Q(item.path));
            return ctx.ask(caption, S(text)) ? journal::TakenChoice::KeepBoth : journal::TakenChoice::Skip;
        };
        // The progress maximum is the number of items the request chooses, sent before the undo
        // begins.
        ctx.progress(0, static_cast<std::int64_t>(journal::ChosenItems(*plan, r.numbers).size()), restoring);
        *report = journal::RunUndo(*plan, r, ctx.stopToken());
    });
    // The runner refused the job: the progress bar is hidden again and the buttons are left as
    // they were.
    if (!started) {
        progress_->setVisible(false);
        return false;
    }
    updateButtons();
    return true;
}

void RemovalHistoryDialog::restoreEnded() {
    progress_->setVisible(false);
    // Without a report the counts are all zero.
    const journal::UndoReport r = report_ ? *report_ : journal::UndoReport{};
    QString text = T("mess_Restored", "%1 item(s) restored, %2 skipped, %3 failed.")
                       .arg(r.count(journal::UndoResult::Restored))
                       .arg(r.count(journal::UndoResult::Skipped))
                       .arg(r.count(journal::UndoResult::Failed));
    if (r.stopped) text += "\n" + T("mess_Stopped", "The restore was stopped; restore the run again to go on.");
    QStringList lines;
    // At most 10 items that did not come back are listed, each with its reason.
    for (const auto& i : r.items)
        if (i.result != journal::UndoResult::Restored && lines.size() < 10) lines << Q(i.path + " (" + i.reason + ")");
    if (!lines.isEmpty()) text += "\n\n" + lines.join('\n');
    if (!r.journalError.empty()) text += "\n\n" + Q(r.journalError);
    // Reloading before the message box opens means the lists already show the new states while the
    // user reads the outcome; the chosen run stays selected.
    reload();
    updateButtons();
    host_.prompter().message(this, T("Title", "Removal history"), text, BoxIcon::Information);
    // Emitted only after the message call has returned.
    emit restoreFinished();
}

// The dialog lives on the stack and exec blocks until it is closed.
void ShowRemovalHistory(ModuleHost& host) {
    RemovalHistoryDialog dialog(host);
    dialog.exec();
}

}  // namespace tidyrex::gui
