#pragma once
// The rows of lstDirs: a table over the analysis rows (name, size, share), whose
// sizes are filled in batches while the analysis runs.

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/analyzer/analyzer_rows.h"
#include "core/analyzer/row_sort.h"
#include "platform/locale.h"

namespace tidyrex::gui {

class AnalyzerRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kFolder = 0, kSize, kShare, kColumnCount };
    // The share as a number (0..100) for the share bar; invalid while empty.
    static constexpr int kShareRole = Qt::UserRole + 1;

    explicit AnalyzerRowsModel(const platform::Locale* locale, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setTitles(const QStringList& titles);
    void setFolderIcon(const QIcon& icon) { folderIcon_ = icon; }

    const std::vector<analyzer::AnalyzerRow>& rows() const { return rows_; }
    const analyzer::AnalyzerRow* row(int r) const;
    // Replaces every row.
    void setRows(std::vector<analyzer::AnalyzerRow> rows);
    void clear() { setRows({}); }
    // Sizes that arrived (row index, bytes): one repaint for the whole batch.
    void setSizes(const std::vector<std::pair<std::size_t, std::int64_t>>& sizes);
    // Orders the rows; selections and the current row follow their rows.
    void sortRows(const analyzer::RowSortState& state);

private:
    std::vector<analyzer::AnalyzerRow> rows_;
    const platform::Locale* locale_;
    QStringList titles_;
    QIcon folderIcon_;
};

}  // namespace tidyrex::gui
