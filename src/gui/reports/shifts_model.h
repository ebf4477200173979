#pragma once

#include "core/storage/shift_repository.h"

#include <QAbstractTableModel>

// The shifts of the owner's list, the latest first: when each was opened and closed and by whom, its
// sales by payment type, returns, cash in and out, the cash expected, counted and the difference.
// Cells are formatted when the view asks.
class ShiftsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Number,
        Till,
        Opened,
        Closed,
        // What the owner looks for first comes before the figures it is found from.
        Difference,
        Expected,
        Counted,
        Receipts,
        Sales,
        Cash,
        Card,
        Returns,
        CashIn,
        CashOut,
        OpenedBy,
        ColumnCount
    };

    explicit ShiftsModel(QObject *parent = nullptr);

    void setRows(const QList<ShiftRow> &rows);
    const QList<ShiftRow> &rows() const { return m_rows; }

    static QString headerText(int column);
    static QString cellText(const ShiftRow &row, int column);
    // The cell as it goes into a workbook: amounts as numbers of roubles, the rest as shown.
    static QVariant sheetValue(const ShiftRow &row, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ShiftRow> m_rows;
};
