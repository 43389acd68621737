/*
 * Prefers the journal file over the in-memory records when reporting a removal run.
 */
#include "gui/journal_report.h"

#include "gui/qt_text.h"

namespace tidyrex::gui {

journal::RunRecord JournaledRun(const journal::RunRecord& inMemory) {
    // No file name means nothing was written; a failed read also falls back.
    if (inMemory.file.empty()) return inMemory;
    auto read = journal::ReadJournal(inMemory.file);
    return read ? read->run : inMemory;
}

QStringList LeftBehindLines(const journal::RunRecord& run, int max) {
    QStringList lines;
    for (const auto& [path, why] : journal::Summarize(run).leftBehind) {
        // With max 10: 12 items give 10 lines plus "...", exactly 10 give no "...".
        if (lines.size() == max) {
            lines << "...";
            break;
        }
        lines << Q(path) + (why.empty() ? QString() : " (" + Q(why) + ")");
    }
    return lines;
}

}  // namespace tidyrex::gui
