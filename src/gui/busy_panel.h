#pragma once
// The busy panel of long operations: a caption bar with "Please wait" and a Stop
// button, the operation's title and a progress bar. It floats over the window's
// centre; the frame shows and hides it.

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;
class QToolButton;

namespace tidyrex::gui {

class BusyPanel : public QFrame {
    Q_OBJECT
public:
    explicit BusyPanel(QWidget* parent);

    QLabel* title() const { return lblTitle; }
    QProgressBar* progress() const { return pbLoading; }
    QToolButton* stopButton() const { return btnStpDel; }
    // The caption bar's text ("Please wait") and the Stop button's.
    void setWaitText(const QString& wait);
    void setStopText(const QString& stop);
    // Title with "...", range [min, max] at its first step.
    void prepare(const QString& title, int max, int min);

signals:
    void stopClicked();

private:
    QLabel* Label1 = nullptr;
    QToolButton* btnStpDel = nullptr;
    QLabel* lblTitle = nullptr;
    QProgressBar* pbLoading = nullptr;
};

}  // namespace tidyrex::gui
