#pragma once
// The start-up picture shown while the windows are created.

#include <QWidget>

namespace tidyrex::gui {

class TSplashForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm1(QWidget* parent = nullptr);
    // Shows the window centred on the screen and paints it at once.
    void ShowNow();

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tidyrex::gui
