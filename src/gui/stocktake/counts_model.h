#pragma once

#include "core/storage/stocktake_repository.h"

#include <QAbstractTableModel>

// The counts of the stocktake list, the latest first: number, when and by whom it was started, what
// it covers, where it stands and how many lines it has.
class CountsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Started, Scope, Status, Lines, StartedBy, Closed, ColumnCount };

    explicit CountsModel(QObject *parent = nullptr);

    void setRows(const QList<CountHeader> &rows);
    const QList<CountHeader> &rows() const { return m_rows; }

    static QString scopeText(const CountHeader &count);
    static QString statusText(CountStatus status);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CountHeader> m_rows;
};
