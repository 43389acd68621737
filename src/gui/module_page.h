#pragma once
// A page of the page area. The frame calls these steps; a module's page fills them.

#include <QWidget>

namespace tidyrex::gui {

class ModulePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The page came to the front (its show step: header, load what it needs).
    virtual void pageShown() {}
    // The page left the front.
    virtual void pageHidden() {}
    // The language changed: set every text again.
    virtual void retext() {}
    // The window closes while the page is in front: store its column widths.
    virtual void saveLayout() {}
};

}  // namespace tidyrex::gui
