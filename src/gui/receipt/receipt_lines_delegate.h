#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws the quantity and price cells of a delivery as the kit's number inputs and the last cell as
// a cross button, and edits a cell with a real NumberInput only while it has the focus, so a
// delivery of hundreds of lines keeps no widget per row. Every keystroke reaches the model at once
// (the total follows the typing).
class ReceiptLinesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int inputInsetX = 6;

    explicit ReceiptLinesDelegate(QAbstractItemView *view);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The frame of the input inside a cell, and the cross button's square.
    static QRect inputRect(const QRect &cell);
    static QRect removeRect(const QRect &cell);
    // A title as painted into a column of the given width: up to two lines, the variant kept.
    static QStringList titleLines(const QString &title, int width, const QFont &font);

Q_SIGNALS:
    void removeRequested(int line);
    // Enter in a cell's box: the owner may send the focus back to where scanning goes on.
    void entered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QStaticText &titleText(const QString &title, int width, const QFont &font) const;

    QAbstractItemView *m_view;
    mutable QHash<QString, QStaticText> m_titles;
    mutable int m_titleWidth = -1;
};
