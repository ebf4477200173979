#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/stock_snapshot.h"
#include "gui/kit/display/qty_mark.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

class StockCollation;

// The loaded stock rows as a four-column table, shown in the order of one sort column and direction.
// The sort is stable: rows that compare equal keep the order listStock gave them (title, then variant
// id) in both directions, so a product's variants stay in the order of their ids. Numbers compare
// numerically, texts by Russian collation (StockCollation). A load of a whole list can be put in order
// away from the window's thread (prepare), so that taking it costs the window next to nothing. The
// rows are indices into a snapshot shared with the storage thread's kept list: a search's answer is
// the order of its rows, never a copy of them.
//
// A partial listing (the first rows of a list still being read) is shown as it is; the whole list
// that follows it grows the table around those rows instead of resetting it, so the view keeps its
// place, selection and focus. A sort asked for meanwhile waits for the whole list.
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

    // Rows in listStock's order, and the table order of one sort made from them.
    struct Listing {
        StockSelection rows;
        int sortColumn = Title;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        std::vector<int> order; // table row -> index into rows.snapshot
    };

    // Without a collation of its own to share, the model makes one.
    explicit StockTableModel(QObject *parent = nullptr, std::shared_ptr<StockCollation> collation = {});
    ~StockTableModel() override;

    // Any thread: rows put in the order of a sort, for setListing.
    static Listing prepare(StockSelection rows, int column, Qt::SortOrder order, StockCollation &collation);
    static Listing prepare(QList<StockRow> rows, int column, Qt::SortOrder order, StockCollation &collation);

    // Replaces the rows (in listStock's order) and sorts them by the current sort.
    void setRows(QList<StockRow> rows);
    // The same with the order made beforehand; a listing made for another sort is sorted again.
    void setListing(Listing listing);
    // The rows as loaded, unsorted.
    const StockSelection &rows() const { return m_rows; }
    // The first rows of a list whose whole is still on its way.
    bool isPartial() const { return m_rows.partial; }
    // The row shown at a table row.
    const StockRow &rowAt(int row) const { return m_rows.snapshot->at(m_order.at(size_t(row))); }
    bool hasCategories() const { return m_hasCategories; }
    // The table row of a variant, or -1.
    int rowOfVariant(qint64 variantId) const;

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
    static std::vector<int> sortedOrder(
        const StockSelection &rows, int column, Qt::SortOrder order, StockCollation &collation);
    // The whole list after its first rows: true when it held them in the same order and the table
    // grew around them.
    bool growInto(Listing &listing);

    std::shared_ptr<StockCollation> m_collation;
    StockSelection m_rows;
    std::vector<int> m_order; // table row -> index into m_rows.snapshot
    bool m_hasCategories = false;
    qint64 m_highlight = 0;
    int m_sortColumn = Title;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
