/*
 * Paints the share column. A cell without a share value is painted the default way. Otherwise the
 * style draws the cell's background and selection with the text removed, then a rounded
 * translucent red gradient bar as wide as the share, and finally the text is drawn centred on top
 * of the bar.
 */
#include "gui/analyzer/share_bar_delegate.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "gui/analyzer/rows_model.h"

namespace tidyrex::gui {

void ShareBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QVariant share = index.data(AnalyzerRowsModel::kShareRole);
    if (!share.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text is kept and then cleared, so the style paints only the background and the text can
    // be drawn above the bar.
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The bar is inset by 3 px on every side.
    QRect track = option.rect.adjusted(3, 3, -3, -3);
    int percent = std::clamp(share.toInt(), 0, 100);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (percent > 0 && track.width() > 0) {
        QRect bar = track;
        // The width is at least 2 px, so a small nonzero share stays visible: a 100 px track at 1
        // % gives 1 px, raised to 2.
        bar.setWidth(std::max(2, track.width() * percent / 100));
        // The diagram's reds, lighter, so the text stays readable on top.
        QLinearGradient g(bar.topLeft(), bar.topRight());
        g.setColorAt(0, QColor(0xd9, 0x4a, 0x3d, 170));
        g.setColorAt(1, QColor(0xf2, 0x9a, 0x8c, 170));
        painter->setPen(Qt::NoPen);
        painter->setBrush(g);
        painter->drawRoundedRect(bar, 2, 2);
    }
    bool selected = option.state & QStyle::State_Selected;
    // The text colour follows the selection, so it stays readable on the highlight.
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(option.rect, Qt::AlignCenter, text);
    // Restoring drops the pen, brush, font and antialiasing set here.
    painter->restore();
}

}  // namespace tidyrex::gui
