#pragma once

#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>

class CartLineRow;
class QAbstractItemView;

// Paints a cart line under the controls its CartLineRow lays over it: the label in up to two lines
// (the variant is never the part cut), the price and stock snapshot below it, the sum and the struck
// gross amount. A row is as tall as its label needs.
class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int labelGap = 2;

    explicit CartLineDelegate(QAbstractItemView *view);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The label as painted into a text column of the given width.
    QStringList labelLines(const QString &label, int width) const;

private:
    CartLineRow *rowOf(const QModelIndex &index) const;
    QRect rowRect(const QModelIndex &index, const QStyleOptionViewItem &option) const;
    int textBlockHeight(int labelLines) const;

    QAbstractItemView *m_view;
    // Wrapping a label is the dearest part of sizing a row; the lines are kept per label and width.
    mutable QHash<QString, QStringList> m_lines;
};
