#pragma once
// The keyboard of every list: Tab and Shift+Tab move on to the next control (never
// from cell to cell), and Space toggles the check mark of the current row whichever
// of its cells is current.

class QAbstractItemView;

namespace tidyrex::gui {

void UseListKeys(QAbstractItemView* view);

}  // namespace tidyrex::gui
