/*
 * Shows a frameless, always-on-top 400 by 300 window that paints a bundled picture over white.
 * ShowNow centres it on the primary screen and paints it before returning.
 */
#include "gui/splash_form.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include "gui/icons.h"

namespace tidyrex::gui {

TSplashForm1::TSplashForm1(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TSplashForm1");
    setFixedSize(400, 300);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TSplashForm1::ShowNow() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
    show();
    repaint();
    // Processing events lets the window appear on screen even though the caller has not yet
    // returned to the event loop.
    QApplication::processEvents();
}

void TSplashForm1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawPixmap(0, 0, BundledPicture("splash", size()));
}

}  // namespace tidyrex::gui
