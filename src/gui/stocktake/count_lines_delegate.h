#pragma once

#include <QStyledItemDelegate>

class DataTable;

// Paints a count's rows: the product elided, the barcode muted, the figures right-aligned in
// equal-width digits, a shortfall in the danger colour and a surplus in the accent, the row last
// counted tinted. The counted cell edits in a plain line box; what is typed goes to the model as
// text, which the screen parses, and a box closed unchanged gives nothing.
class CountLinesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int padding = 12;

    explicit CountLinesDelegate(DataTable *table);

    // The variant whose row is tinted as the one just counted; 0 for none. A variant, not a row:
    // rows move as the sorted table takes new lines.
    void setRecentVariant(qint64 variantId) { m_recentVariant = variantId; }
    qint64 recentVariant() const { return m_recentVariant; }

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    DataTable *m_table;
    qint64 m_recentVariant = 0;
};
