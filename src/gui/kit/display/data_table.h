#pragma once

#include <QPersistentModelIndex>
#include <QSet>
#include <QTableView>
#include <QTimer>

// The table of the screens: full width, a line under every row but the last, header cells in small
// muted text on surface-2 that stay on top while the body scrolls, number columns right-aligned in
// equal-width digits without wrapping. A clickable table shows the row under the pointer and reports
// clicks (and Enter) on rows. With flexible columns set, the table sizes its columns by their
// content, and a text cut at its column's edge shows whole in a tooltip on hover and keyboard focus.
class Tooltip;

class DataTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 41; // 20 px line + 10 px above and below + the 1 px line
    static constexpr int headerHeight = 38;
    // Left and right of a cell's text: the padding the style sheet gives DataTable::item.
    static constexpr int cellPadding = 12;
    // A flexible column gives way down to this (or its header, or its content, if narrower).
    static constexpr int flexibleMinimum = 96;
    // Rows measured for a column's content: the rest of a long table is cut as much as these.
    static constexpr int measuredRows = 300;

    explicit DataTable(QWidget *parent = nullptr);

    void setNumberColumns(const QSet<int> &columns);
    bool isNumberColumn(int column) const { return m_numberColumns.contains(column); }
    // Columns of product labels ("title · variant"): a label too long for its column is cut in the
    // title, never in the variant, which is what tells two lines of one title apart.
    void setLabelColumns(const QSet<int> &columns);
    bool isLabelColumn(int column) const { return m_labelColumns.contains(column); }
    // The text painted in the cell at its column's current width.
    QString shownText(const QModelIndex &index) const;
    // Every other column is as wide as its widest text (head included) and never cut. The flexible
    // ones are as wide as theirs while there is room; the first takes the width left over and, when
    // the room is short, a double share of it; their texts are elided. Without flexible columns the
    // header's own resize modes apply.
    void setFlexibleColumns(const QList<int> &columns);
    QList<int> flexibleColumns() const { return m_flexible; }
    // The width the column's texts need, its head included.
    int contentWidth(int column) const;
    // Whether the cell's text is cut at its column's current width.
    bool isElided(const QModelIndex &index) const;
    // The cell whose full text the tooltip shows, or an invalid index.
    QModelIndex tooltipCell() const { return m_tipCell; }
    Tooltip *cellTooltip() const;
    void setModel(QAbstractItemModel *model) override;
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    int hoveredRow() const { return m_hoverRow; }
    // Fixes the height to the header plus every row, for tables inside a page that scrolls as a whole.
    void fitHeightToRows();

Q_SIGNALS:
    void rowClicked(int row);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setHoverRow(int row);
    void fitColumns();
    void hoverCell(const QModelIndex &index);
    void showKeyboardTip();
    void showTip(const QModelIndex &index);
    void hideTip();

    QSet<int> m_numberColumns;
    QSet<int> m_labelColumns;
    bool m_clickable = false;
    int m_hoverRow = -1;
    QList<int> m_flexible;
    QWidget *m_tipAnchor;
    QTimer m_tipDelay;
    QPersistentModelIndex m_tipCell;
    QPersistentModelIndex m_pendingTip;
    QList<QMetaObject::Connection> m_modelWatch;
    bool m_fitting = false;
};
