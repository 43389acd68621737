/*
 * Drives a modal dialog through a removal run: askPlan fills the labels and package list from a
 * plan and stores a one-shot callback, and the Remove and Do not remove buttons pass the user's
 * answer to that callback through answer. During the run, starting and appendOutput stream each
 * plan's command and the tool's output into the log, and finish writes one result line per entry
 * and enables Close. answer is the one place where the stored callback is fired and cleared. A new
 * question, a close, Escape, finish or destruction therefore each resolve an open question as no,
 * at most once. running_ starts true and only finish clears it, so closing is refused until then.
 */
#include "gui/uninstall/removal_dialog.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/uninstall/dpkg_status.h"
#include "gui/list_keys.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

namespace {

// Replaces only the first "%s" in text with value, and a text without "%s" comes back unchanged;
// for example, fill("Removing %s", "vim") gives "Removing vim".
QString fill(QString text, const QString& value) {
    int at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0) text.replace(at, 2, value);
    return text;
}

}  // namespace

// text_ and size_ are stored before any widget is made, because t() already reads text_ for the
// title, headers and button captions below.
TfrmRemoval::TfrmRemoval(TextFn text, SizeFn size, QWidget* parent)
    : QDialog(parent), text_(std::move(text)), size_(std::move(size)) {
    setObjectName("frmRemoval");
    setWindowTitle(t("Uninstall", "RemovalTitle", "Uninstall"));
    setModal(true);
    resize(560, 460);
    auto* v = new QVBoxLayout(this);
    lblRemovalTitle = new QLabel(this);
    lblRemovalTitle->setObjectName("lblRemovalTitle");
    QFont bold = lblRemovalTitle->font();
    bold.setBold(true);
    lblRemovalTitle->setFont(bold);
    v->addWidget(lblRemovalTitle);
    lblRemovalQuestion = new QLabel(this);
    lblRemovalQuestion->setObjectName("lblRemovalQuestion");
    lblRemovalQuestion->setWordWrap(true);
    // Plain text, so a display name with markup characters is shown literally.
    lblRemovalQuestion->setTextFormat(Qt::PlainText);
    v->addWidget(lblRemovalQuestion);
    lvRemovalPlan = new QTreeWidget(this);
    lvRemovalPlan->setObjectName("lvRemovalPlan");
    UseListKeys(lvRemovalPlan);
    lvRemovalPlan->setRootIsDecorated(false);
    lvRemovalPlan->setColumnCount(3);
    lvRemovalPlan->setHeaderLabels({t("Uninstall", "colPackage", "Package"), t("Uninstall", "Version", "Version"),
                                    t("Uninstall", "colSize", "Size")});
    lvRemovalPlan->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvRemovalPlan->header()->setStretchLastSection(false);
    lvRemovalPlan->setAccessibleName(t("Uninstall", "PlanList", "Packages that would be removed"));
    lvRemovalPlan->setMinimumHeight(90);
    // The stretch factors 3 here and 2 for the output log split any extra height 3:2 between the
    // plan list and the log; the labels and buttons keep their natural height.
    v->addWidget(lvRemovalPlan, 3);
    lblRemovalFreed = new QLabel(this);
    lblRemovalFreed->setObjectName("lblRemovalFreed");
    v->addWidget(lblRemovalFreed);
    // The exact command, wrapped: a long list of packages never widens the window.
    lblRemovalCommand = new QLabel(this);
    lblRemovalCommand->setObjectName("lblRemovalCommand");
    lblRemovalCommand->setWordWrap(true);
    lblRemovalCommand->setTextFormat(Qt::PlainText);
    lblRemovalCommand->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRemovalCommand->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(lblRemovalCommand);
    memRemovalOutput = new QPlainTextEdit(this);
    memRemovalOutput->setObjectName("memRemovalOutput");
    memRemovalOutput->setReadOnly(true);
    memRemovalOutput->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A fixed-width font keeps column-aligned output from the package tool aligned.
    memRemovalOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memRemovalOutput->setAccessibleName(t("Uninstall", "OutputLog", "Output of the package tool"));
    v->addWidget(memRemovalOutput, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRemovalYes = new QPushButton(t("Uninstall", "btnRemove", "Remove"), this);
    btnRemovalYes->setObjectName("btnRemovalYes");
    btnRemovalNo = new QPushButton(t("Uninstall", "btnSkip", "Do not remove"), this);
    btnRemovalNo->setObjectName("btnRemovalNo");
    btnRemovalClose = new QPushButton(t("Main", "Close", "Close"), this);
    btnRemovalClose->setObjectName("btnRemovalClose");
    // With auto-default off, focusing a button does not make it the Enter target; showPlan and
    // finish pick the default button explicitly.
    for (QPushButton* b : {btnRemovalYes, btnRemovalNo, btnRemovalClose}) {
        b->setAccessibleName(b->text());
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    // All three buttons start disabled: showPlan enables Remove and Do not remove, and finish
    // enables Close.
    btnRemovalYes->setEnabled(false);
    btnRemovalNo->setEnabled(false);
    btnRemovalClose->setEnabled(false);
    connect(btnRemovalYes, &QPushButton::clicked, this, [this] { answer(true); });
    connect(btnRemovalNo, &QPushButton::clicked, this, [this] { answer(false); });
    // Close goes straight to accept, bypassing reject and its running_ check; this is fine because
    // only finish ever enables Close.
    connect(btnRemovalClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Fills every field from plan but leaves the stored callback alone, so it can show a plan when no
// question is pending. changed picks the wording that says the plan differs from the one agreed
// to.
void TfrmRemoval::showPlan(const uninstall::RemovalPlan& plan, bool changed) {
    QString name = Q(plan.entry.DisplayName);
    lblRemovalTitle->setText(name);
    lblRemovalQuestion->setText(
        changed ? fill(t("Uninstall", "PlanChanged",
                         "What would be removed has changed since you agreed. Removing %s now removes:"),
                       name)
                : fill(t("Uninstall", "PlanQuestion", "Removing %s removes:"), name));
    // Clearing first makes a second plan replace the rows of the first rather than add to them.
    lvRemovalPlan->clear();
    for (const auto& p : plan.packages) {
        // A package with zero bytes gets an empty size cell rather than a formatted zero.
        auto* item = new QTreeWidgetItem(lvRemovalPlan, {Q(p.name), Q(p.version), p.bytes ? size_(p.bytes) : QString()});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Only the version and size columns are fitted to their contents; column 0 stretches over what
    // remains.
    lvRemovalPlan->resizeColumnToContents(1);
    lvRemovalPlan->resizeColumnToContents(2);
    QString freed = t("Uninstall", "PlanFreed", "Space freed") + ": " + size_(plan.bytesFreed);
    QString command = t("Uninstall", "PlanCommand", "Command") + ": " + Q(uninstall::QuoteCommand(plan.command));
    lblRemovalFreed->setText(freed);
    lblRemovalCommand->setText(command);
    btnRemovalYes->setEnabled(true);
    btnRemovalNo->setEnabled(true);
    // Enter now answers Remove.
    btnRemovalYes->setDefault(true);
    btnRemovalYes->setFocus();
}

// A question still pending when the dialog is destroyed is answered no, so a stored callback is
// never dropped without an answer.
TfrmRemoval::~TfrmRemoval() { answer(false); }

void TfrmRemoval::askPlan(const uninstall::RemovalPlan& plan, bool changed, std::function<void(bool)> answered) {
    // The order matters: resolving the old callback before storing the new one keeps answer from
    // firing the new question's callback with no at once.
    answer(false);  // a question still open is a no
    showPlan(plan, changed);
    answered_ = std::move(answered);
    // Every new question brings the window forward, including when it was already visible.
    if (!isVisible()) show();
    raise();
    activateWindow();
}

// The callback is moved out and answered_ is reset explicitly, since a moved-from std::function
// has an unspecified state. It then runs with answered_ already empty, so each callback fires at
// most once even if it leads back here. The buttons are disabled on every call, including when
// nothing was pending.
void TfrmRemoval::answer(bool yes) {
    btnRemovalYes->setEnabled(false);
    btnRemovalNo->setEnabled(false);
    auto answered = std::move(answered_);
    answered_ = nullptr;
    if (answered) answered(yes);
}

void TfrmRemoval::starting(std::size_t index, std::size_t count, const uninstall::RemovalPlan& plan) {
    // index is zero-based and the counter is added only for runs of more than one plan; for
    // example, index 1 of count 3 reads "Removing X (2/3)".
    QString line = fill(t("Uninstall", "Removing", "Removing %s"), Q(plan.entry.DisplayName));
    if (count > 1) line += QStringLiteral(" (%1/%2)").arg(index + 1).arg(count);
    lblRemovalTitle->setText(line);
    // The command is logged with a "$ " prefix, like a shell prompt, before the tool's output that
    // follows it.
    appendOutput("$ " + Q(uninstall::QuoteCommand(plan.command)) + "\n");
}

void TfrmRemoval::appendOutput(const QString& chunk) {
    QScrollBar* bar = memRemovalOutput->verticalScrollBar();
    // The position is sampled before inserting: the view follows new output only if it was already
    // at the bottom, so a user who scrolled up to read keeps their place.
    bool atEnd = bar->value() == bar->maximum();
    // Moving the cursor to the end first appends the chunk there even if the user clicked or
    // selected elsewhere in the log.
    memRemovalOutput->moveCursor(QTextCursor::End);
    QString text = chunk;
    // Carriage returns are removed so CR LF line ends and in-place progress redraws do not leave
    // \r characters in the log.
    text.remove(QChar('\r'));
    memRemovalOutput->insertPlainText(text);
    if (atEnd) bar->setValue(bar->maximum());
}

// Gives a translated sentence naming the entry for each status. The failure cases add detail on
// further lines after a newline.
QString TfrmRemoval::resultLine(const uninstall::RemovalResult& r) const {
    using uninstall::RemovalStatus;
    QString name = Q(r.entry.DisplayName);
    switch (r.status) {
        case RemovalStatus::Removed: return fill(t("Uninstall", "mess_Removed", "%s was removed."), name);
        case RemovalStatus::Declined: return fill(t("Uninstall", "mess_Declined", "%s was not removed."), name);
        case RemovalStatus::Cancelled:
            return fill(t("Uninstall", "mess_Cancelled", "%s was not removed: the administrator password was not given."),
                        name);
        // Adds the quoted command the user can run in a terminal instead and, when non-empty, the
        // tool's message.
        case RemovalStatus::NotAuthorised: {
            QString line = fill(t("Uninstall", "mess_NotAuthorised",
                                  "%s was not removed: the administrator password could not be asked for (no "
                                  "authentication agent is running, or this user may not administer the system). "
                                  "Log in to a desktop session that asks for passwords, or run in a terminal:"),
                                name) +
                           "\n" + Q(uninstall::QuoteCommand(r.terminalCommand));
            if (!r.message.empty()) line += "\n" + Q(r.message);
            return line;
        }
        // Adds the tool's message and, if any packages remain, a "Still installed" line with their
        // names joined by commas.
        case RemovalStatus::Failed: {
            QString line = fill(t("Uninstall", "mess_Failed", "%s was not removed:"), name) + "\n" + Q(r.message);
            if (!r.remaining.empty()) {
                QStringList rest;
                for (const auto& p : r.remaining) rest << Q(p);
                line += "\n" + t("Uninstall", "mess_StillInstalled", "Still installed") + ": " + rest.join(", ");
            }
            return line;
        }
        case RemovalStatus::NotStarted:
            // NotStarted covers two cases: an entry that turned out to be already gone
            // (plan.notInstalled) gets a short notice, and any other entry gets the reason the
            // removal could not begin.
            if (r.plan.notInstalled) return fill(t("Uninstall", "mess_NotInstalled", "%s is no longer installed."), name);
            return fill(t("Uninstall", "mess_CannotStart", "The removal of %s could not start:"), name) + "\n" +
                   Q(r.message);
    }
    // Reached only for a status value outside the cases above, which gives an empty line.
    return {};
}

void TfrmRemoval::finish(const std::vector<uninstall::RemovalResult>& results) {
    // Clearing running_ first lets closing and Escape work again; answer(false) then resolves a
    // question left open.
    running_ = false;
    answer(false);
    QStringList lines;
    std::size_t removed = 0;
    std::uint64_t freed = 0;
    for (const auto& r : results) {
        lines << resultLine(r);
        // Only Removed results count toward the heading and the freed total.
        if (r.status != uninstall::RemovalStatus::Removed) continue;
        ++removed;
        freed += r.plan.bytesFreed;
    }
    // An empty results vector gives removed = 0, so allRemoved_ stays false and the heading reads
    // Nothing removed. For example, 3 results with 2 removed, freeing 10 MB and 5 MB, give "Done
    // in part" and 15 MB freed.
    allRemoved_ = removed > 0 && removed == results.size();
    lblRemovalTitle->setText(allRemoved_ ? t("Uninstall", "RemovalDone", "Done")
                             : removed > 0 ? t("Uninstall", "RemovalPartly", "Done in part")
                                           : t("Uninstall", "RemovalNothing", "Nothing removed"));
    // What the run freed, not what the last plan would have.
    lblRemovalFreed->setText(t("Uninstall", "PlanFreed", "Space freed") + ": " + size_(freed));
    // The joined lines are kept for summaryText and also appended to the log after a blank line.
    summary_ = lines.join("\n");
    appendOutput("\n" + summary_ + "\n");
    btnRemovalYes->setEnabled(false);
    btnRemovalNo->setEnabled(false);
    btnRemovalClose->setEnabled(true);
    // Close becomes the Enter target and takes the focus from the now disabled Remove button.
    btnRemovalClose->setDefault(true);
    btnRemovalClose->setFocus();
}

// The accessors return what the widgets currently show, so they reflect whichever of showPlan,
// starting or finish ran last.
QString TfrmRemoval::headingText() const { return lblRemovalTitle->text(); }
QString TfrmRemoval::outputText() const { return memRemovalOutput->toPlainText(); }
QString TfrmRemoval::questionText() const { return lblRemovalQuestion->text(); }
QString TfrmRemoval::freedText() const { return lblRemovalFreed->text(); }
QString TfrmRemoval::commandText() const { return lblRemovalCommand->text(); }

void TfrmRemoval::closeEvent(QCloseEvent* e) {
    // A package tool is never cut short: the window stays until the run has ended;
    // a question left open counts as no.
    answer(false);
    // Because the question is answered before this check, even a refused close releases a waiting
    // callback.
    if (running_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape and other rejects answer an open question as no, but they close the dialog only once the
// run has ended.
void TfrmRemoval::reject() {
    answer(false);
    if (!running_) QDialog::reject();
}

}  // namespace tidyrex::gui
