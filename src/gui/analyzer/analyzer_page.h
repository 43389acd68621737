#pragma once
// AnalyzerTab: the tree of volumes and folders (TreeView), the rows of the chosen
// folder with sizes and shares (lstDirs), the toolbar tb_Analyzer, the status line
// SB_Analyzer with the current folder, and the context menu pmnuAnalyzer.

#include <memory>
#include <string>

#include "core/analyzer/folder_size.h"
#include "core/analyzer/folder_tree.h"
#include "core/analyzer/row_sort.h"
#include "gui/module_page.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace tidyrex::gui {

class AnalyzerModule;
class AnalyzerRowsModel;
class TfrmDiagram;

class AnalyzerPage : public ModulePage {
    Q_OBJECT
public:
    explicit AnalyzerPage(AnalyzerModule& module, QWidget* parent = nullptr);
    ~AnalyzerPage() override;

    void pageShown() override;
    void pageHidden() override;
    void retext() override;
    void saveLayout() override;
    QSize minimumSizeHint() const override { return {200, 200}; }

    // The commands of the toolbar and the menu.
    void TreeChoice();      // click or Enter on a tree node
    void OpenRow();         // btn_Analyzer_Open, pmnuAnalyzer_Open, double click, Enter
    void Back();            // btn_Analyzer_Back, Backspace
    void Refresh();         // btn_Analyzer_Refresh
    void ShowDiagram();     // btn_Analyzer_Diagram
    void OpenInFileManager();  // pmnuAnalyzer_OpenIn
    void AddToScan();       // pmnuAnalyzer_AddToList
    void Properties();      // pmnuAnalyzer_Properties
    // A click on a column header (ignored while busy).
    void ColumnClick(int column);

    // The folder shown (the status line's path, with a trailing separator).
    const std::string& currentFolder() const { return currentFolder_; }
    bool busy() const { return busy_; }
    AnalyzerRowsModel* model() const { return model_; }
    QTreeWidget* tree() const { return TreeView; }
    QTreeView* list() const { return lstDirs; }
    QMenu* contextMenu() const { return pmnuAnalyzer; }
    const analyzer::RowSortState& sortState() const { return sort_; }
    // Selects the tree node of a folder (expanding the way) without analysing it.
    bool selectFolder(const std::string& folder);
    // Sets the menu states as when pmnuAnalyzer opens.
    void updateMenuStates();
    // The diagram window while it is open (tests, screenshots), else null.
    TfrmDiagram* diagramWindow() const { return diagram_; }

private:
    void buildTreeRoots();
    void fillItem(QTreeWidgetItem* item, analyzer::TreeNode& node);
    void nodeExpanded(QTreeWidgetItem* item);
    QTreeWidgetItem* itemOfNode(const analyzer::TreeNode* node) const;
    void resyncReloadedRoots();
    analyzer::TreeNode* selectedNode() const;
    const analyzer::AnalyzerRow* selectedRow() const;
    void setStatus(const std::string& folder);
    void analyse(const std::string& folder);
    void setBusy(bool on);
    void updateStates();
    void rowsListed(const std::vector<analyzer::AnalyzerRow>& rows);
    void sizesArrived(const std::vector<std::pair<std::size_t, std::int64_t>>& sizes);
    void analysisEnded(const analyzer::FolderAnalysis& result);
    void showContextMenu(const QPoint& globalPos);
    void readSettings();
    void writeSettings();

    AnalyzerModule& module_;
    std::unique_ptr<analyzer::FolderTree> folders_;
    std::string currentFolder_;
    bool busy_ = false;
    // No width of the size column is stored: it is fitted to its texts after an analysis.
    bool fitSizeColumn_ = false;
    bool syncing_ = false;  // items are being built: expansions load nothing
    analyzer::RowSortState sort_;
    TfrmDiagram* diagram_ = nullptr;

    QToolBar* tb_Analyzer = nullptr;
    QToolButton* btn_Analyzer_Open = nullptr;
    QToolButton* btn_Analyzer_Back = nullptr;
    QToolButton* btn_Analyzer_Refresh = nullptr;
    QToolButton* btn_Analyzer_Diagram = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* TreeView = nullptr;
    QTreeView* lstDirs = nullptr;
    AnalyzerRowsModel* model_ = nullptr;
    QLabel* SB_Analyzer = nullptr;
    QMenu* pmnuAnalyzer = nullptr;
    QAction* pmnuAnalyzer_Open = nullptr;
    QAction* pmnuAnalyzer_OpenIn = nullptr;
    QAction* pmnuAnalyzer_AddToList = nullptr;
    QAction* pmnuAnalyzer_Properties = nullptr;
    QAction* pmnuAnalyzer_ShowHidden = nullptr;  // hidden folders one by one, or one "[HIDDEN]" row
};

}  // namespace tidyrex::gui
