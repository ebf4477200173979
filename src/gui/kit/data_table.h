#pragma once

#include <QSet>
#include <QTableView>

// The table of the screens: full width, a line under every row but the last, header cells in small
// muted text on surface-2 that stay on top while the body scrolls, number columns right-aligned in
// equal-width digits without wrapping. A clickable table shows the row under the pointer and reports
// clicks (and Enter) on rows.
class DataTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 41; // 20 px line + 10 px above and below + the 1 px line
    static constexpr int headerHeight = 38;

    explicit DataTable(QWidget *parent = nullptr);

    void setNumberColumns(const QSet<int> &columns);
    bool isNumberColumn(int column) const { return m_numberColumns.contains(column); }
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

private:
    void setHoverRow(int row);

    QSet<int> m_numberColumns;
    bool m_clickable = false;
    int m_hoverRow = -1;
};
