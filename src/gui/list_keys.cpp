/*
 * Adds to a list view an event filter that makes a plain Space flip the current row's check mark,
 * and turns off Tab moving from cell to cell. The filter is a child of the view, so it is deleted
 * with it.
 */
#include "gui/list_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace tidyrex::gui {

namespace {

class SpaceToggles : public QObject {
public:
    explicit SpaceToggles(QAbstractItemView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != view_ || e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        // Space with any modifier, such as Shift+Space, goes on to the view unchanged.
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
        QModelIndex current = view_->currentIndex();
        QAbstractItemModel* model = view_->model();
        if (!current.isValid() || !model) return false;
        // The row's check box, in whatever column the model keeps it.
        for (int c = 0; c < model->columnCount(current.parent()); ++c) {
            QModelIndex cell = current.siblingAtColumn(c);
            if (!(model->flags(cell) & Qt::ItemIsUserCheckable) || !(model->flags(cell) & Qt::ItemIsEnabled)) continue;
            // Partially checked counts as unchecked and becomes Checked.
            bool on = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(cell, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            // Returning true consumes the key; false leaves Space to the view.
            return true;
        }
        return false;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void UseListKeys(QAbstractItemView* view) {
    view->setTabKeyNavigation(false);
    view->installEventFilter(new SpaceToggles(view));
}

}  // namespace tidyrex::gui
