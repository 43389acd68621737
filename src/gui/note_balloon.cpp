/*
 * A note balloon drawn as a child of a window: a bold title, a close button and wrapped text in a
 * frame fixed at 200 pixels wide, sized to its text and shown below an anchor's centre, clamped
 * inside the parent. A single-shot timer or the close button hides it.
 */
#include "gui/note_balloon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tidyrex::gui {
namespace {
constexpr int kStem = 10;      // height of the pointer
constexpr int kMaxWidth = 200; // balloons stay narrow
}  // namespace

NoteBalloon::NoteBalloon(QWidget* window) : QFrame(window) {
    setObjectName("JvBalloon");
    // Pixels outside the painted body and stem are left unfilled.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    // The top margin adds kStem so the stem drawn in paintEvent has free space above the rounded
    // body.
    outer->setContentsMargins(10, 8 + kStem, 8, 10);
    outer->setSpacing(4);
    auto* top = new QHBoxLayout;
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    close_ = new QToolButton(this);
    close_->setObjectName("btnBalloonClose");
    close_->setText(QStringLiteral("\u00D7"));
    close_->setAutoRaise(true);
    close_->setFixedSize(18, 18);
    top->addWidget(title_, 1);
    top->addWidget(close_, 0, Qt::AlignTop);
    outer->addLayout(top);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    outer->addWidget(text_);
    setMaximumWidth(kMaxWidth);
    setFixedWidth(kMaxWidth);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    connect(close_, &QToolButton::clicked, this, [this] {
        timer_.stop();
        hide();
    });
    hide();
}

QString NoteBalloon::title() const { return title_->text(); }
QString NoteBalloon::text() const { return text_->text(); }

void NoteBalloon::ShowAt(QWidget* anchor, const QString& title, const QString& text, int timeoutMs) {
    title_->setText(title);
    text_->setText(text);
    // An empty text hides its label, so the balloon shrinks to the title row.
    text_->setVisible(!text.isEmpty());
    // Word-wrapped text needs the height for the fixed width, which adjustSize misses.
    layout()->activate();
    // The height that wrapped text needs at 200 pixels.
    resize(kMaxWidth, layout()->totalHeightForWidth(kMaxWidth));
    QWidget* host = parentWidget();
    // parentWidget must not be null. The tip is the anchor's bottom centre less 2 pixels, in the
    // parent's coordinates; without an anchor it is (20, 20).
    QPoint tip = anchor ? anchor->mapTo(host, QPoint(anchor->width() / 2, anchor->height() - 2)) : QPoint(20, 20);
    // 18 is the stem apex's x in paintEvent: an anchor centred at x 100 puts the balloon at 82,
    // the apex at 100.
    int x = tip.x() - 18, y = tip.y();
    // In a parent 500 wide, a tip at 490 gives 472, clamped to 300; a parent narrower than 200
    // gives 0.
    x = std::clamp(x, 0, std::max(0, host->width() - width()));
    y = std::clamp(y, 0, std::max(0, host->height() - height()));
    move(x, y);
    raise();
    show();
    timer_.start(timeoutMs);
}

void NoteBalloon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel insets put the 1-pixel border on pixel centres; the body begins kStem below the
    // top.
    QRectF body = QRectF(rect()).adjusted(0.5, kStem + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath stem;
    stem.moveTo(14, kStem + 1);
    stem.lineTo(18, 0.5);
    // The base sits at kStem + 1, one pixel inside the body, so the union joins stem and body with
    // no border between them.
    stem.lineTo(30, kStem + 1);
    stem.closeSubpath();
    path = path.united(stem);
    p.setPen(QPen(QColor(0x8a, 0x8a, 0x70), 1));
    p.setBrush(QColor(0xff, 0xff, 0xe1));
    p.drawPath(path);
}

}  // namespace tidyrex::gui
