#pragma once
// The share column: a bar as wide as the row's share behind its text, so the
// largest folders stand out at a glance.

#include <QStyledItemDelegate>

namespace tidyrex::gui {

class ShareBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tidyrex::gui
