#pragma once
// The duplicate finder's search page: the wait and end messages, the statistics rows
// with their status images, the two progress bars, Stop and Results. Showing it runs
// the search.

#include "gui/module_page.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tidyrex::gui {

class DupesModule;

class DupesSearchPage : public ModulePage {
    Q_OBJECT
public:
    explicit DupesSearchPage(DupesModule& module);

    void pageShown() override;
    void retext() override;

    enum Row { kProcesses = 0, kScanning, kDetecting, kBlank, kFilesFound, kDuplicatesDetected };
    enum class Mark { None, Running, Done };
    // The rows of a new search.
    void resetStats();
    void setMark(Row row, Mark mark);
    void setValue(Row row, const QString& value);
    QString value(Row row) const;
    void setBars(int current, int total);
    void setWaitText(const QString& text);

    QPushButton* stopButton() const { return btn_Dupes_Stop; }
    QPushButton* resultsButton() const { return btn_Dupes_Results; }
    QProgressBar* currentBar() const { return prgBar_Current; }
    QProgressBar* totalBar() const { return PrgBar_Total; }
    QLabel* waitLabel() const { return lbl_Dupes_Wait; }

private:
    DupesModule& module_;
    QLabel* lbl_Dupes_Wait = nullptr;
    QTreeWidget* lst_Dupes_Stats = nullptr;
    QLabel* lbl_Dupes_prgBar_CurrentProcess = nullptr;
    QProgressBar* prgBar_Current = nullptr;
    QLabel* lbl_Dupes_prgBar_Total = nullptr;
    QProgressBar* PrgBar_Total = nullptr;
    QPushButton* btn_Dupes_Stop = nullptr;
    QPushButton* btn_Dupes_Results = nullptr;
};

}  // namespace tidyrex::gui
