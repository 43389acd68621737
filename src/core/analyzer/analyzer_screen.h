#pragma once
// The analyzer screen's rules that are not drawing: which toolbar buttons and menu
// items are enabled, when a tree choice analyses again, and which folder a row's
// commands act on.

#include <optional>
#include <string>
#include <string_view>

#include "core/analyzer/analyzer_rows.h"

namespace tidyrex::analyzer {

// What the screen shows at the moment a state is computed.
struct ScreenFacts {
    bool busy = false;          // an analysis runs
    bool nodeSelected = false;  // a tree node is selected
    bool nodeIsRoot = false;    // ... and it is a root (a volume or the home folder)
    const AnalyzerRow* row = nullptr;  // the selected row, if any
    bool hasRows = false;
    bool diagramData = false;   // every row has its size and share (DiagramAvailable)
};

struct ToolbarStates {
    bool open = false, back = false, refresh = false, diagram = false;
};
// btn_Analyzer_Open: a node and a folder row are selected; Back: a node below a root;
// Refresh: a node; Diagram: rows with every cell filled. Nothing while busy.
ToolbarStates ToolbarStatesOf(const ScreenFacts& f);

struct MenuStates {
    bool open = false, openIn = false, addToScan = false, properties = false;
};
// pmnuAnalyzer as it opens: nothing while busy; with a row, Open in file manager,
// and the other three for a folder row; without a row, Open in file manager when
// there are rows.
MenuStates MenuStatesOf(const ScreenFacts& f);

// A choice in the tree analyses only when its folder is not the one already shown.
bool AnalyseOnTreeChoice(std::string_view nodePath, std::string_view shownFolder);

// The folder of a folder row: the current folder followed by the row's name, without
// a trailing separator; nullopt for no row or the "[FILES]" row.
std::optional<std::string> RowFolder(std::string_view currentFolder, const AnalyzerRow* row);

// What Open in file manager opens: the row's folder, or the current folder itself
// for "[FILES]" and for no row.
std::string OpenInFolder(std::string_view currentFolder, const AnalyzerRow* row);

}  // namespace tidyrex::analyzer
