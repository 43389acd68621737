#pragma once
// pnlStats: the floating panel over the window while the cleanup scan runs — the
// mode and folder lines, the statistics rows with one row per kind found, the
// overall progress, Stop and Results/Close.

#include <QFrame>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tidyrex::gui {

class CleanupModule;

class StatsPanel : public QFrame {
    Q_OBJECT
public:
    // Fixed rows of lstStatTypes.
    enum Row {
        kTitleRow = 0,
        kFilesAnalysed, kFoldersAnalysed, kFilesIgnored, kFoldersIgnored,
        kFilesFound, kFoldersFound, kFilesSpeed, kFoldersSpeed, kTimeRow, kTotalSizeRow,
        kBlankRow, kFoundRow, kFirstGroupRow
    };

    StatsPanel(CleanupModule& module, QWidget* parent);

    void retext();
    // The scan starts: rows 1 to 8 "0", the time "00:00:00", group rows gone.
    void resetForScan();
    void setValue(int row, const QString& value);
    QString value(int row) const;
    // One row per kind found, in order of first find, with its count.
    void setGroups(const std::vector<std::pair<std::string, std::uint64_t>>& groups);
    void setModeLine(const QString& text);
    void setFolderLine(const QString& text);
    void setBusyPicture(bool on);
    void setProgress(std::uint64_t position, std::uint64_t maximum);
    void toMaximum();

    QPushButton* stopButton() const { return btnStop; }
    QPushButton* nextButton() const { return btnNext_Result; }
    QTableWidget* list() const { return lstStatTypes; }
    QLabel* modeLine() const { return lblMode; }
    QLabel* folderLine() const { return lblScan; }
    // Which rows are drawn bold red right now (for tests of the drawing rules).
    bool rowHighlighted(int row) const;

private:
    void restyle(int row);
    void setCaption(int row, const QString& caption);

    CleanupModule& module_;
    QLabel* lblStatsHeader = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblScan = nullptr;
    QTableWidget* lstStatTypes = nullptr;
    QProgressBar* pb_Total = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnNext_Result = nullptr;
    QString zeroBytes_;
    bool introShown_ = false;  // lblScan holds the invitation, not a folder
};

}  // namespace tidyrex::gui
