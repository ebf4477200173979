#pragma once

#include "core/storage/report_queries.h"

#include <QAbstractTableModel>

// The movements of the history table: date, kind (with the write-off reason), product, change, note
// and user. Cells are formatted when the view asks, so a thousand rows cost nothing up front.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Kind, Product, Change, Note, User, ColumnCount };
    // The movement's id, for finding a row.
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit HistoryModel(QObject *parent = nullptr);

    void setRows(const QList<MovementRow> &rows);
    const QList<MovementRow> &rows() const { return m_rows; }

    static QString headerText(int column);
    static QString cellText(const MovementRow &row, int column);
    // The cell as it goes into a workbook: the change as a number, everything else as shown.
    static QVariant sheetValue(const MovementRow &row, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<MovementRow> m_rows;
};
