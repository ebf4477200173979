#pragma once

#include <QCache>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>

class CartLineRow;
class QAbstractItemView;
struct CartLineParts;

// Paints a whole cart line: the label in up to two lines (the variant is never the part cut), the
// price and stock snapshot below it, the discount trigger, the quantity stepper, the sum with the
// struck gross amount and the remove button, so that adding a line builds no widgets. A row is as tall
// as its label needs. The painted controls answer the mouse (hover, −/+, remove) and show the
// discount's tooltip; a click into a quantity box or on a discount asks the page to lay the one row of
// real controls over that line (the view's persistent editor, lent here and never deleted), and the
// line under it is left for those controls to draw.
class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int labelGap = 2;

    enum class Part { None, Discount, Minus, Box, Plus, Remove };
    Q_ENUM(Part)

    explicit CartLineDelegate(QAbstractItemView *view);

    // The row of real controls the view gets as the editor of whichever line it is opened on.
    void setEditorRow(CartLineRow *row);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The label as painted into a text column of the given width.
    QStringList labelLines(const QString &label, int width) const;
    // Where the parts of a line lie, in the view's viewport.
    CartLineParts partsOf(const QModelIndex &index) const;
    QRect partRect(const QModelIndex &index, Part part) const;
    Part partAt(const QModelIndex &index, const QPoint &pos) const;

Q_SIGNALS:
    // A click on a painted −/+ or remove button of a line.
    void stepRequested(int line, double delta);
    void removeRequested(int line);
    // A press into a painted quantity box or a click on a painted discount: the line wants its real
    // controls. pos is where, in the viewport.
    void editRequested(int line, CartLineDelegate::Part part, const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect rowRect(const QStyleOptionViewItem &option) const;
    int textBlockHeight(int labelLines) const;
    // Paints a block of a line's texts through a cache of drawn blocks keyed by what they show.
    void paintCached(QPainter *painter, const QRect &rect, const QString &texts,
        const std::function<void(QPainter *, const QRect &)> &paintBlock) const;
    void paintText(QPainter *painter, const QRect &text, const QModelIndex &index) const;
    void paintSum(QPainter *painter, const QRect &sum, const QModelIndex &index) const;
    void paintControls(QPainter *painter, const CartLineParts &parts, const QModelIndex &index) const;
    bool hovered(const QModelIndex &index, Part part) const;
    bool viewportEvent(QEvent *event);
    bool mouseEvent(QEvent *event);
    void setHover(const QModelIndex &index, Part part);
    void showTip();

    QAbstractItemView *m_view;
    // Kept apart from the view: while the view is being destroyed its viewport still sends events,
    // and the view can no longer be asked for it.
    QWidget *m_viewport;
    CartLineRow *m_editorRow = nullptr;
    // Wrapping a label is the dearest part of sizing a row; the lines are kept per label and width.
    mutable QHash<QString, QStringList> m_lines;
    mutable QCache<QString, QPixmap> m_blocks;
    QPersistentModelIndex m_hoverIndex;
    Part m_hoverPart = Part::None;
    QPersistentModelIndex m_pressIndex;
    Part m_pressPart = Part::None;
    // The discount's tooltip hangs on this invisible widget, laid over the painted trigger.
    QWidget *m_tipAnchor;
    QTimer m_tipDelay;
};
