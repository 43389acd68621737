#pragma once
// Menu > Removal history: the journaled removal runs (date, module, method, counts,
// size, how many came back) and, for the chosen run, what each item can become again.
// Restores the whole run or the checked items on a worker thread with progress and
// Stop; asks, per item, what to do when its place is taken.

#include <QDialog>

#include <memory>
#include <string_view>
#include <vector>

#include "core/journal/undo_plan.h"
#include "core/journal/undo_run.h"
#include "gui/job_runner.h"
#include "gui/module_host.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tidyrex::gui {

class RemovalHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit RemovalHistoryDialog(ModuleHost& host);
    ~RemovalHistoryDialog() override;

    // Reads the journal folder again and keeps the chosen run when it is still there.
    void reload();
    // The runs list (one row per journal but restore runs) and the items of the chosen one.
    QTreeWidget* runs() const { return runs_; }
    QTreeWidget* items() const { return items_; }
    // Restores the checked items (or every restorable item of the run); false when nothing was started.
    bool restore(bool wholeRun);
    bool busy() const { return jobs_.busy(); }
    JobRunner& jobs() { return jobs_; }

signals:
    void restoreFinished();

private:
    QString T(std::string_view key, std::string_view def) const;
    void showRun();
    void updateButtons();
    void restoreEnded();
    QString stateText(journal::UndoState state) const;
    QString kindText(journal::RunKind kind) const;

    ModuleHost& host_;
    QTreeWidget* runs_ = nullptr;
    QTreeWidget* items_ = nullptr;
    QLabel* summary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* btnRestoreItems_ = nullptr;
    QPushButton* btnRestoreRun_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    std::vector<journal::RunRecord> records_;  // rows of runs_, in order
    std::unique_ptr<journal::UndoPlan> plan_;  // of the chosen run
    std::shared_ptr<journal::UndoReport> report_;
    JobRunner jobs_;
};

// Shows the dialog modally over the main window.
void ShowRemovalHistory(ModuleHost& host);

}  // namespace tidyrex::gui
