#pragma once

#include "core/storage/stocktake_repository.h"

#include <QAbstractTableModel>
#include <QHash>

// The lines of one count: the product, its barcode, the ledger's figure when it was last counted,
// what was counted and the difference. A scan changes or adds one row, never the whole list, so a
// count of a hundred thousand lines costs the same per scan as a short one. In blind mode (a cashier
// counting) the expected figure and the difference are not given out at all.
//
// The counted cell is editable: what is typed there is handed over with qtyTyped, and the row changes
// only when the stored line comes back through applyLine.
class CountLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Product, Barcode, Expected, Counted, Difference, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole, // numbers as numbers, texts folded for comparison
        ToneRole, // -1 a shortfall, 1 a surplus, 0 none (never in blind mode)
        VariantRole,
    };

    explicit CountLinesModel(QObject *parent = nullptr);

    void setBlind(bool blind);
    bool isBlind() const { return m_blind; }
    void setEditable(bool editable) { m_editable = editable; }
    void setLines(const QList<CountLine> &lines);
    // Puts the stored line in place of its row, or appends it; returns its row.
    int applyLine(const CountLine &line);
    int rowOfVariant(qint64 variantId) const { return m_rows.value(variantId, -1); }
    const QList<CountLine> &lines() const { return m_lines; }

    static QString headerText(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void qtyTyped(qint64 variantId, const QString &text);

private:
    QVariant display(const CountLine &line, int column) const;
    QVariant sortValue(const CountLine &line, int column) const;

    QList<CountLine> m_lines;
    QHash<qint64, int> m_rows; // variant -> row
    bool m_blind = false;
    bool m_editable = true;
};
