#pragma once
// The balloon that shows a module's explanatory note next to its button.

#include <QFrame>
#include <QTimer>

class QLabel;
class QToolButton;

namespace tidyrex::gui {

class NoteBalloon : public QFrame {
    Q_OBJECT
public:
    explicit NoteBalloon(QWidget* window);
    // Shows title and text pointing at the anchor (right and down from it) for timeoutMs.
    void ShowAt(QWidget* anchor, const QString& title, const QString& text, int timeoutMs);
    QString title() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* title_;
    QLabel* text_;
    QToolButton* close_;
    QTimer timer_;
};

}  // namespace tidyrex::gui
