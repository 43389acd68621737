#pragma once
// What the window reports after a removal comes from the run's journal: the file is
// read back, or, when it could not be written, the same records kept in memory.

#include <QString>
#include <QStringList>

#include "core/journal/journal.h"

namespace tidyrex::gui {

// The run as journaled: read back from its file, else the records kept in memory.
journal::RunRecord JournaledRun(const journal::RunRecord& inMemory);

// "path (why)" for each item the journal says was not done, at most max lines (then "...").
QStringList LeftBehindLines(const journal::RunRecord& run, int max = 10);

}  // namespace tidyrex::gui
