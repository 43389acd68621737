/*
 * A fixed-size floating panel for long operations: a gradient caption bar holding the wait text
 * and a hidden Stop button, a title line and a progress bar with no text. The constructor builds
 * the widgets and leaves the panel hidden. Clicks on Stop are passed on as the panel's own
 * stopClicked signal. prepare resets the title and range before each operation.
 */
#include "gui/busy_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/icons.h"

namespace tidyrex::gui {

// Starts hidden; the caller shows it only when an operation begins.
BusyPanel::BusyPanel(QWidget* parent) : QFrame(parent) {
    setObjectName("pnlSplash");
    setFixedSize(300, 105);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 8);
    v->setSpacing(8);
    auto* bar = new QFrame(this);
    bar->setObjectName("pnlSplashHeader");
    bar->setFixedHeight(28);
    bar->setStyleSheet("#pnlSplashHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c5fa8, stop:1 #7fb2e5); }");
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(8, 2, 2, 2);
    Label1 = new QLabel(bar);
    Label1->setObjectName("Label1");
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 3);
    Label1->setFont(f);
    Label1->setStyleSheet("color: white; background: transparent;");
    bh->addWidget(Label1, 1);
    // The Stop button stays hidden until a caller shows it, so operations that cannot be stopped
    // never offer it.
    btnStpDel = new QToolButton(bar);
    btnStpDel->setObjectName("btnStpDel");
    btnStpDel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnStpDel->setIcon(ProgramIcon(IconId::Stop));
    btnStpDel->hide();
    connect(btnStpDel, &QToolButton::clicked, this, &BusyPanel::stopClicked);
    bh->addWidget(btnStpDel, 0, Qt::AlignVCenter);
    v->addWidget(bar);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName("lblTitle");
    v->addWidget(lblTitle);
    pbLoading = new QProgressBar(this);
    pbLoading->setObjectName("pbLoading");
    pbLoading->setTextVisible(false);
    // The progress bar sits in its own row so it gets the same 8-pixel side margins as the title.
    auto* pv = new QHBoxLayout;
    pv->setContentsMargins(8, 0, 8, 0);
    pv->addWidget(pbLoading);
    v->insertWidget(1, lblTitle);
    lblTitle->setContentsMargins(8, 0, 8, 0);
    v->addLayout(pv);
    hide();
}

void BusyPanel::setWaitText(const QString& wait) { Label1->setText(wait); }

void BusyPanel::setStopText(const QString& stop) { btnStpDel->setText(stop); }

// A max below min collapses the range to [min, min]. The value starts at 1 clamped into the range:
// prepare(t, 100, 0) gives 0..100 at 1, prepare(t, 10, 5) gives 5..10 at 5.
void BusyPanel::prepare(const QString& title, int max, int min) {
    lblTitle->setText(title + "...");
    pbLoading->setRange(min, std::max(min, max));
    pbLoading->setValue(std::clamp(1, pbLoading->minimum(), pbLoading->maximum()));
}

}  // namespace tidyrex::gui
