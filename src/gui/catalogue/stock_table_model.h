#pragma once

#include "core/storage/catalogue_repository.h"
#include "gui/kit/qty_mark.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QHash>

#include <vector>

// The loaded stock rows as a four-column table, shown in the order of one sort column and direction.
// The sort is stable: rows that compare equal keep the order listStock gave them (title, then variant
// id) in both directions, so a product's variants stay in the order of their ids. Numbers compare
// numerically, texts by Russian collation. Every distinct text of a text column gets its place among
// the texts of the last load that needed new places (texts that collate equal share one), worked out
// from collation keys made once per text and kept; a load whose texts all have a place, as every
// keystroke's part of the whole list does, then sorts by comparing integers.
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

    // Replaces the rows (in listStock's order) and sorts them by the current sort.
    void setRows(QList<StockRow> rows);
    // The rows as loaded, unsorted.
    const QList<StockRow> &rows() const { return m_rows; }
    // The row shown at a table row.
    const StockRow &rowAt(int row) const { return m_rows.at(m_order.at(size_t(row))); }
    bool hasCategories() const { return m_hasCategories; }

    void setHighlightedProduct(qint64 productId);
    qint64 highlightedProduct() const { return m_highlight; }

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A click on a header: a new column sorts ascending, the current one flips.
    void toggleSort(int column);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The header of the sorted column carries " ↑" or " ↓" after its text.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void order();
    // The place of each row's text in the column's collation order, in row order.
    std::vector<quint32> places(int column);

    QList<StockRow> m_rows;
    std::vector<int> m_order; // table row -> index into m_rows
    bool m_hasCategories = false;
    qint64 m_highlight = 0;
    int m_sortColumn = Title;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QHash<QString, QCollatorSortKey> m_keyCache;
    QHash<QString, quint32> m_places[2]; // Title, Author
};
