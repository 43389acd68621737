#pragma once

class QToolButton;
class QWidget;

namespace tidyrex::gui {

// The sidebar is a list of pages, not a row of check boxes: each entry is a push
// button that shows its module, the one shown is marked "current". Assistive
// technology sees a page-tab list whose press action switches the module exactly
// as a click does (a checkable button's accessible toggle would only flip the
// check mark).
void MakeSidebarList(QWidget* list);
void MakeSidebarEntry(QToolButton* entry);
void SetSidebarEntryCurrent(QToolButton* entry, bool current);
bool IsSidebarEntryCurrent(const QToolButton* entry);

}  // namespace tidyrex::gui
