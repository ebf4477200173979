#pragma once

#include "core/storage/catalogue_repository.h"

#include <QListWidget>

// The catalogue matches under the scan field: each row shows the product's label and author at the
// start and, small and muted, its quantity with unit and its sale price at the end. The highlighted row
// is the current one (so assistive technology reads it as the selected option). The list never takes
// the focus: pointing highlights, and pressing the mouse button on a row picks it while the text cursor
// stays in the field.
class ScanSuggestions : public QListWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 42;
    static constexpr int maxHeight = 340;

    explicit ScanSuggestions(QWidget *parent = nullptr);

    void setRows(const QList<StockRow> &rows);
    const QList<StockRow> &rows() const { return m_rows; }
    int highlighted() const { return currentRow(); }
    void setHighlighted(int index);

    // The two texts of a row, as painted.
    static QString mainText(const StockRow &row);
    static QString detailText(const StockRow &row);

    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QList<StockRow> m_rows;
};
