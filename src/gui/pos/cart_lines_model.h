#pragma once

#include "core/sales/cart.h"

#include <QAbstractListModel>

// The cart's lines as the desk shows them, one row a line in the cart's order. The page owns the
// cart and mirrors each change here; a line shown as it was emits nothing, so a scan repaints only
// the row it added or changed.
class CartLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The whole productLabel is Qt::DisplayRole.
        DetailRole = Qt::UserRole + 1,
        SumRole,
        // The struck-through amount before the discount; empty without a discount.
        GrossRole,
        // The quantity as typed.
        QtyRole,
        // What the discount trigger reads (empty without a discount) and its tooltip.
        DiscountRole,
        DiscountTipRole,
    };

    explicit CartLinesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Appends, replaces or drops lines so that the rows are lines, touching only the rows that differ.
    void setLines(const QList<CartLine> &lines);
    void removeLine(int row);

    // The texts of a line as its row shows them.
    static QString labelOf(const CartLine &line);
    static QString detailOf(const CartLine &line);
    static QString sumOf(const CartLine &line);
    static QString grossOf(const CartLine &line);

private:
    // A line with its texts, made once when the line changes rather than on every paint.
    struct Shown {
        CartLine line;
        QString label;
        QString detail;
        QString sum;
        QString gross;
        QString discount;
        QString discountTip;
    };
    static Shown shown(const CartLine &line);

    QList<Shown> m_lines;
};
