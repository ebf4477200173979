#pragma once

#include <QStyledItemDelegate>

class DataTable;

// Paints the stock list's rows: the title with its category under it, a muted dash for no author,
// prices in equal-width digits, and the quantity with its low mark (a dot and bold text in the warning
// colour, the danger colour when nothing is left). The rows of the open product are tinted with the
// accent's soft colour; the keyboard's row and the pointer's row get the quieter fills.
class StockTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int padding = 12;

    explicit StockTableDelegate(DataTable *table);

    // Where the quantity text (with its dot) is drawn inside the cell rect.
    static QRect markRect(const QRect &cell, const QModelIndex &index);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    DataTable *m_table;
};
