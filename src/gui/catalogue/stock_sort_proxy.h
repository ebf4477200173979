#pragma once

#include <QSortFilterProxyModel>

class StockTableModel;

// Sorts the stock rows by one column in either direction. Rows that compare equal keep the order
// listStock gave them, in both directions, so a product's variants stay in the order of their ids. The
// header of the sorted column carries an arrow after its text.
class StockSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit StockSortProxy(QObject *parent = nullptr);

    void setStockModel(StockTableModel *model);
    // A click on a header: a new column sorts ascending, the current one flips.
    void toggleSort(int column);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    StockTableModel *m_model = nullptr;
};
