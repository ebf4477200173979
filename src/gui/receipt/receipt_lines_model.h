#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/stock_documents.h"

#include <QAbstractTableModel>
#include <QHash>

// One delivered variant as the owner is entering it: the row as it was when first added, and the
// quantity and purchase price as typed (read only when the total is shown or the delivery posted).
struct ReceiptDraftLine {
    StockRow row;
    QString qty;
    QString price;
    Kopecks amount = 0; // qty × price of the texts above, rounded to the kopeck
};

// The lines of an unposted delivery: one per variant, in the order the variants were first added.
// Quantity and price cells are editable text; the total follows every edit.
class ReceiptLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TitleColumn, QtyColumn, PriceColumn, RemoveColumn, ColumnCount };

    explicit ReceiptLinesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // A variant already in the delivery gets one more (its place and price stay); a new one is
    // appended with quantity "1" and its last purchase price. Returns the line's row.
    int addRow(const StockRow &row);
    void removeLine(int line);
    void clear();

    const QList<ReceiptDraftLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    Kopecks total() const { return m_total; }
    // The lines to post: those whose quantity reads as more than 0, in their order; an unreadable
    // price posts as 0.
    QList<ReceiptLine> postingLines() const;

    // qty × price, rounded to the nearest kopeck with halves going up; 0 for texts that are no number.
    static Kopecks lineAmount(const QString &qty, const QString &price);
    // Whether lineAmount is the line's true amount: its quantity within the limit and its product a
    // sum of kopecks that can be held. A line that is not counts nothing, so the total is no total.
    static bool lineCounted(const QString &qty, const QString &price);
    // Every line counted: the total is the delivery's sum.
    bool totalCounted() const;
    // Some line's quantity is beyond the limit of a quantity field.
    bool qtyTooLarge() const;
    // The quantity after one more of the same variant: "2" -> "3", "1,5" -> "2.5", "" -> "1".
    static QString oneMore(const QString &qty);

Q_SIGNALS:
    void totalChanged(Kopecks total);

private:
    void updateAmount(int line);
    void reindexFrom(int line);

    QList<ReceiptDraftLine> m_lines;
    QHash<qint64, int> m_lineOfVariant;
    Kopecks m_total = 0;
};
