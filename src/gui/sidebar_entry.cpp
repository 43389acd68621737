/*
 * Gives sidebar buttons and their container a page-tab accessibility role by marking them with
 * dynamic properties that a process-wide accessible factory recognises. MakeSidebarList and
 * MakeSidebarEntry install the factory on first use and set the marker. SetSidebarEntryCurrent
 * stores the current flag in a third property, repolishes the button so style rules keyed on it
 * apply, and announces a selected-state change. The accessible wrapper reads that same property to
 * report selection.
 */
#include "gui/sidebar_entry.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyle>
#include <QToolButton>

namespace tidyrex::gui {
namespace {

// The factory keys on the first two names; the third holds the flag read by both the style sheet
// and the accessible state.
constexpr const char* kEntryProperty = "sidebarEntry";
constexpr const char* kListProperty = "sidebarList";
constexpr const char* kCurrentProperty = "current";

class SidebarEntryAccessible : public QAccessibleWidget {
public:
    explicit SidebarEntryAccessible(QToolButton* b) : QAccessibleWidget(b, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override {
        // The button's caption is used only when no accessible name was set explicitly.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return entry()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = IsSidebarEntryCurrent(entry());
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        // The press action is listed first, and only while the button is enabled.
        if (widget()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            entry()->click();  // disabled buttons ignore it, as they ignore the mouse
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QToolButton* entry() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* SidebarFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (object->property(kEntryProperty).toBool()) {
        // An entry marker on a widget that is not a QToolButton falls through to the list check.
        if (auto* b = qobject_cast<QToolButton*>(object)) return new SidebarEntryAccessible(b);
    }
    if (object->property(kListProperty).toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
    return nullptr;
}

void InstallFactoryOnce() {
    // A function-local static initialiser runs once, so the factory is registered a single time
    // however many lists and entries are made.
    static const bool installed = [] {
        QAccessible::installFactory(SidebarFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

void MakeSidebarList(QWidget* list) {
    InstallFactoryOnce();
    list->setProperty(kListProperty, true);
}

void MakeSidebarEntry(QToolButton* entry) {
    InstallFactoryOnce();
    entry->setProperty(kEntryProperty, true);
    entry->setCheckable(false);
}

void SetSidebarEntryCurrent(QToolButton* entry, bool current) {
    // Unchanged values return early, so no repolish or accessibility event fires.
    if (IsSidebarEntryCurrent(entry) == current) return;
    entry->setProperty(kCurrentProperty, current);
    // The style sheet keys on the property: polish again so the look follows.
    entry->style()->unpolish(entry);
    entry->style()->polish(entry);
    entry->update();
    // Only the selected bit is set in the change mask, telling assistive technology which state
    // flipped.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(entry, changed);
    QAccessible::updateAccessibility(&event);
}

bool IsSidebarEntryCurrent(const QToolButton* entry) { return entry->property(kCurrentProperty).toBool(); }

}  // namespace tidyrex::gui
