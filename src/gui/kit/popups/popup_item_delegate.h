#pragma once

#include <QStyledItemDelegate>

// Paints the rows of a PopupList from the PopupListModel roles: an optional icon, the text in the
// row's tone, muted secondary text after it, small muted detail text or the check mark at the end.
// The highlighted (selected) row shows accent-soft with rounded corners; a disabled row shows at 45 %
// opacity. Rows take the full width of the list, so the size hint gives only the height; the width
// the content asks for is contentWidth().
class PopupItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PopupItemDelegate(QObject *parent = nullptr);

    void setRowHeight(int px) { m_rowHeight = px; }
    int rowHeight() const { return m_rowHeight; }
    int contentWidth(const QModelIndex &index) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_rowHeight = 36;
};
