/*
 * Turns a snapshot of the screen (ScreenFacts) into the enabled states of the toolbar and the
 * context menu, and maps a selected row to the folder its commands act on. Every state starts
 * false and stays false while an analysis runs.
 */
#include "core/analyzer/analyzer_screen.h"

#include "core/analyzer/path_text.h"

namespace tidyrex::analyzer {

ToolbarStates ToolbarStatesOf(const ScreenFacts& f) {
    ToolbarStates s;
    if (f.busy) return s;
    s.open = f.nodeSelected && f.row && !f.row->isFiles;
    s.back = f.nodeSelected && !f.nodeIsRoot;
    s.refresh = f.nodeSelected;
    s.diagram = f.hasRows && f.diagramData;
    return s;
}

MenuStates MenuStatesOf(const ScreenFacts& f) {
    MenuStates m;
    if (f.busy) return m;
    if (f.row) {
        m.openIn = true;
        m.open = m.addToScan = m.properties = !f.row->isFiles;
    } else {
        m.openIn = f.hasRows;
    }
    return m;
}

bool AnalyseOnTreeChoice(std::string_view nodePath, std::string_view shownFolder) { return nodePath != shownFolder; }

std::optional<std::string> RowFolder(std::string_view currentFolder, const AnalyzerRow* row) {
    // Pseudo-rows and an empty current folder give no folder, so OpenInFolder falls back to the
    // current folder itself.
    if (!row || row->isFiles || currentFolder.empty()) return std::nullopt;
    return WithSeparator(std::string(currentFolder)) + row->name;
}

std::string OpenInFolder(std::string_view currentFolder, const AnalyzerRow* row) {
    if (auto folder = RowFolder(currentFolder, row)) return *folder;
    return std::string(currentFolder);
}

}  // namespace tidyrex::analyzer
