/*
 * Orders the stock rows through Qt's proxy sorting: setStockModel starts with ascending titles,
 * toggleSort changes the column or direction, and headerData adds the arrow to match.
 */
#include "gui/catalogue/stock_sort_proxy.h"

#include "gui/catalogue/stock_table_model.h"

StockSortProxy::StockSortProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

void StockSortProxy::setStockModel(StockTableModel *model)
{
    // Set before setSourceModel and sort, because both can lead to lessThan, which dereferences
    // this pointer; it must not be null once there are rows to compare.
    m_model = model;
    setSourceModel(model);
    sort(StockTableModel::Title, Qt::AscendingOrder);
}

void StockSortProxy::toggleSort(int column)
{
    if (column == sortColumn())
        sort(column, sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        sort(column, Qt::AscendingOrder);
    // A new sort column changes two headers, one losing its arrow and one gaining it, so the whole
    // range is announced.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, StockTableModel::ColumnCount - 1);
}

QVariant StockSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    QVariant value = QSortFilterProxyModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == sortColumn())
        return value.toString()
            + (sortOrder() == Qt::AscendingOrder ? QStringLiteral(" ↑") : QStringLiteral(" ↓"));
    return value;
}

bool StockSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The proxy sorts stably and reverses through lessThan(right, left) for descending order, which
    // is exactly "compare times direction" with ties left in load order.
    return m_model->compare(left.row(), right.row(), left.column()) < 0;
}
