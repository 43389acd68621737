#pragma once
// The result list as a virtual table over the module's DupResults: headers and members
// are rows, texts are made when asked for, nothing is copied.

#include <QAbstractTableModel>

#include "core/duplicates/dup_results.h"

namespace tidyrex::platform {
class Locale;
}

namespace tidyrex::gui {

class DupesModule;

class DupesListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DupesListModel(DupesModule& module, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The rows changed wholesale (build, regroup, removal).
    void reload();
    // While another thread works on the rows the list shows none.
    void freeze(bool on);
    // Check marks changed everywhere.
    void checksChanged();

signals:
    void checkToggled();

private:
    const duplicates::DupResults& results() const;
    DupesModule& module_;
    bool frozen_ = false;
    int columns_ = 7;
};

}  // namespace tidyrex::gui
