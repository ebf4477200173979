#pragma once

#include "core/storage/catalogue_repository.h"
#include "gui/kit/qty_mark.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>

#include <optional>
#include <vector>

// The loaded stock rows as a four-column table. The rows stay in the order listStock gave them; the
// sort lives in StockSortProxy, which asks compare() so that collation keys are made once per load.
class StockTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Title, Author, Price, Qty, ColumnCount };
    enum Role {
        // The value the column sorts by: title or author text (null author as ""), kopecks, quantity.
        RawValueRole = Qt::UserRole + 1,
        ProductIdRole,
        VariantIdRole,
        CategoryRole, // the category name, or an invalid variant
        LevelRole, // QtyMark::Level of the quantity against the minimum, as int
        LowHintRole, // "Мало · минимум …" for a low row, else empty
        HighlightRole, // the row's product is the one open in the editor
        MutedRole, // the cell shows the "no value" dash
    };

    explicit StockTableModel(QObject *parent = nullptr);

    // The mark a stock list draws: nothing while the quantity reaches the minimum, else low, or out
    // when nothing (or less) is left. Unlike QtyMark::levelFor, 0 of a minimum 0 is not marked.
    static QtyMark::Level levelFor(double qty, double minStock);

    void setRows(QList<StockRow> rows);
    const QList<StockRow> &rows() const { return m_rows; }
    const StockRow &row(int sourceRow) const { return m_rows.at(sourceRow); }
    bool hasCategories() const { return m_hasCategories; }

    void setHighlightedProduct(qint64 productId);
    qint64 highlightedProduct() const { return m_highlight; }

    // <0, 0, >0 for rows a and b on the column's raw values: numbers numerically, texts by Russian
    // collation.
    int compare(int a, int b, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<QCollatorSortKey> &keys(int column) const;

    QList<StockRow> m_rows;
    bool m_hasCategories = false;
    qint64 m_highlight = 0;
    // Made on the first sort by a text column after each load; a comparison only compares keys.
    mutable std::optional<std::vector<QCollatorSortKey>> m_titleKeys;
    mutable std::optional<std::vector<QCollatorSortKey>> m_authorKeys;
};
