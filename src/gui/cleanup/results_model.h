#pragma once
// The rows of TempFileList: a virtual table over the shown rows of the results
// logic, reading every cell from MyTemps when it is drawn (no texts are copied).

#include <QAbstractTableModel>
#include <QIcon>

#include "core/cleanup/found_items.h"
#include "core/cleanup/results_view.h"
#include "platform/locale.h"

namespace tidyrex::gui {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kFile = 0, kPath, kDescription, kSize, kColumnCount };

    ResultsModel(cleanup::MyTemps& temps, cleanup::ResultsView& view, const platform::Locale* locale,
                 QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setTitles(const QStringList& titles);
    // The rows changed as a whole (filter, sort, removal): every row is drawn afresh.
    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }
    // The marks changed (selection menus): redraw the check column.
    void marksChanged();

signals:
    // A row's check box was toggled by the user.
    void checkToggled(int row);

private:
    QString sizeText(std::uint64_t size) const;

    cleanup::MyTemps& temps_;
    cleanup::ResultsView& view_;
    const platform::Locale* locale_;
    QStringList titles_;
    QIcon fileIcon_, folderIcon_;
};

}  // namespace tidyrex::gui
