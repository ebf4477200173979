#pragma once

#include <QList>
#include <QWidget>

#include <functional>

// A column chart of one series, painted here in the theme's colours. Qt Charts would do it too, but it
// is licensed under the GPL 3 only and brings the whole graphics view along for a row of rectangles.
// A slot whose value is 0 stays empty. The pointer over a slot shows its text in a small bubble.
class BarChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label; // under the axis, where there is room
        double value = 0;
        QString text; // shown while the pointer is over the slot
    };

    explicit BarChart(QWidget *parent = nullptr);

    void setBars(const QList<Bar> &bars);
    const QList<Bar> &bars() const { return m_bars; }
    int barCount() const { return int(m_bars.size()); }
    // Writes the values of the scale at the left edge.
    void setValueFormatter(std::function<QString(double)> formatter);
    int hoveredBar() const { return m_hover; }
    // The slot of bar index in widget coordinates (the whole column, bar or not).
    QRectF slotRect(int index) const;
    // The slot labels drawn under the axis, each with the box its text takes: every n-th slot, so
    // that they never run into each other, and each kept inside the chart at its ends.
    QList<QPair<int, QRectF>> axisLabels() const;
    // The painted bar itself; empty for a zero value.
    QRectF barRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF plotRect() const;
    double scaleTop() const;
    int slotAt(const QPointF &pos) const;

    QList<Bar> m_bars;
    std::function<QString(double)> m_format;
    int m_hover = -1;
};
