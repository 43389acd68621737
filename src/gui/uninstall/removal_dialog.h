#pragma once
// The removal of installed software as the user follows it: for each entry the
// plan (every package that would go and the space freed) with the question, then
// the package tool's output as it comes, and at the end what happened to each.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/uninstall/removal_plan.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace tidyrex::gui {

class TfrmRemoval : public QDialog {
    Q_OBJECT
public:
    using TextFn = std::function<QString(std::string_view, std::string_view, std::string_view)>;
    using SizeFn = std::function<QString(std::uint64_t)>;
    TfrmRemoval(TextFn text, SizeFn size, QWidget* parent = nullptr);

    ~TfrmRemoval() override;
    // Shows the plan with Remove and Skip enabled; the answer goes to answered once
    // (closing the window counts as Skip).
    void askPlan(const uninstall::RemovalPlan& plan, bool changed, std::function<void(bool)> answered);
    // Shows the plan with its question without waiting (screenshots).
    void showPlan(const uninstall::RemovalPlan& plan, bool changed);
    bool waitingForAnswer() const { return static_cast<bool>(answered_); }
    // The removal of a plan starts: its title line, the command in the output.
    void starting(std::size_t index, std::size_t count, const uninstall::RemovalPlan& plan);
    void appendOutput(const QString& chunk);
    // The run ended: the heading says whether all, some or nothing was removed, the
    // freed space counts what went, one line per entry, and Close becomes the way out.
    void finish(const std::vector<uninstall::RemovalResult>& results);
    // After finish: the heading and the lines, for the closing message.
    QString headingText() const;
    QString summaryText() const { return summary_; }
    bool allRemoved() const { return allRemoved_; }
    bool running() const { return running_; }

    QTreeWidget* planList() const { return lvRemovalPlan; }
    QString outputText() const;
    QString questionText() const;
    QString freedText() const;
    QString commandText() const;
    QPushButton* yesButton() const { return btnRemovalYes; }
    QPushButton* noButton() const { return btnRemovalNo; }
    QPushButton* closeButton() const { return btnRemovalClose; }
    // The line that says what happened to a result.
    QString resultLine(const uninstall::RemovalResult& r) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void answer(bool yes);
    QString t(std::string_view section, std::string_view key, std::string_view fallback) const {
        return text_(section, key, fallback);
    }

    TextFn text_;
    SizeFn size_;
    bool running_ = true;
    bool allRemoved_ = false;
    QString summary_;
    std::function<void(bool)> answered_;
    QLabel* lblRemovalTitle = nullptr;
    QLabel* lblRemovalQuestion = nullptr;
    QTreeWidget* lvRemovalPlan = nullptr;
    QLabel* lblRemovalFreed = nullptr;
    QLabel* lblRemovalCommand = nullptr;
    QPlainTextEdit* memRemovalOutput = nullptr;
    QPushButton* btnRemovalYes = nullptr;
    QPushButton* btnRemovalNo = nullptr;
    QPushButton* btnRemovalClose = nullptr;
};

}  // namespace tidyrex::gui
