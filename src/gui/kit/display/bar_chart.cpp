/*
 * Paints the chart from geometry that is worked out anew on each request, so no cached layout can
 * go stale after a resize or new bars. scaleTop picks the scale, plotRect takes its margins from
 * the scale's top label and the font, and slots, bars, labels and pointer hits all derive from
 * that rectangle, which keeps what is drawn and what is hit in step. m_hover carries the pointer's
 * slot from the mouse handlers to paintEvent.
 */
#include "gui/kit/display/bar_chart.h"

#include "gui/kit/style/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kTicks = 4; // lines of the scale above the axis
constexpr int kAxisLabelRoom = 22; // under the plot, for the slot labels
constexpr int kBubblePad = 8;

// 1, 2 or 5 times a power of ten, at or above value: the scale reads in round numbers.
double niceCeil(double value)
{
    // log10 needs a positive value; with no bars, or only zeros, the step is 1 and the scale runs
    // from 0 to 4.
    if (value <= 0)
        return 1;
    // For 37 the power is 10, and the steps 10 and 20 are too small, so the result is 50.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : { 1.0, 2.0, 5.0, 10.0 }) {
        if (step * power >= value)
            return step * power;
    }
    return 10 * power;
}

} // namespace

BarChart::BarChart(QWidget *parent)
    : QWidget(parent)
    , m_format([](double v) { return QString::number(v); })
{
    // Without this, move events arrive only while a button is held and hovering would not work.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void BarChart::setBars(const QList<Bar> &bars)
{
    m_bars = bars;
    // The old index could lie past the end of the new list, and paintEvent uses it unchecked.
    m_hover = -1;
    update();
}

// The formatter must be callable: layout and painting both call it without a test, and an empty
// std::function throws.
void BarChart::setValueFormatter(std::function<QString(double)> formatter)
{
    m_format = std::move(formatter);
    update();
}

QSize BarChart::sizeHint() const
{
    return { 600, 220 };
}

QSize BarChart::minimumSizeHint() const
{
    return { 200, 220 };
}

double BarChart::scaleTop() const
{
    double top = 0;
    // With 130 as the largest value, a quarter is 32.5, the step becomes 50 and the scale ends at
    // 200.
    for (const Bar &bar : m_bars)
        top = std::max(top, bar.value);
    // The scale is split into kTicks equal steps, each a round number.
    return niceCeil(top / kTicks) * kTicks;
}

QRectF BarChart::plotRect() const
{
    // Half a text line stays free above the plot, because the top scale value is centred on the
    // plot's upper edge.
    const QFontMetrics fm(Theme::numberFont(Theme::smallPx));
    const int labelWidth = fm.horizontalAdvance(m_format(scaleTop())) + 10;
    return QRectF(
        labelWidth, fm.height() / 2.0, width() - labelWidth, height() - kAxisLabelRoom - fm.height() / 2.0);
}

QRectF BarChart::slotRect(int index) const
{
    if (index < 0 || index >= m_bars.size())
        return {};
    const QRectF plot = plotRect();
    const double slot = plot.width() / m_bars.size();
    return QRectF(plot.left() + index * slot, plot.top(), slot, plot.height());
}

QRectF BarChart::barRect(int index) const
{
    if (index < 0 || index >= m_bars.size() || m_bars.at(index).value <= 0)
        return {};
    // A slot 50 px wide leaves 9 px on either side and a bar of 32 px; under 5 px the bar fills
    // its slot.
    const QRectF slot = slotRect(index);
    // A fifth of the slot stays free on either side while there is room for it.
    const double inset = slot.width() >= 5 ? slot.width() * 0.18 : 0;
    // At least 1 px high, so a tiny value still differs from zero. A value of 130 on a scale to
    // 200 takes 65 % of the plot's height.
    const double h = std::max(1.0, slot.height() * m_bars.at(index).value / scaleTop());
    return QRectF(slot.left() + inset, slot.bottom() - h, slot.width() - 2 * inset, h);
}

int BarChart::slotAt(const QPointF &pos) const
{
    const QRectF plot = plotRect();
    // The strip of labels under the axis counts as part of the slots, so pointing at a label works
    // too.
    if (m_bars.isEmpty() || !plot.adjusted(0, 0, 0, kAxisLabelRoom).contains(pos))
        return -1;
    const int index = int((pos.x() - plot.left()) / (plot.width() / m_bars.size()));
    // contains() accepts the right edge itself, where the division yields the number of bars, one
    // past the last index.
    return index >= 0 && index < m_bars.size() ? index : -1;
}

QList<QPair<int, QRectF>> BarChart::axisLabels() const
{
    QList<QPair<int, QRectF>> labels;
    if (m_bars.isEmpty())
        return labels;
    const QFontMetricsF fm(Theme::numberFont(Theme::smallPx));
    const QRectF plot = plotRect();
    const double slot = plot.width() / m_bars.size();
    double widest = 0;
    for (const Bar &bar : m_bars)
        widest = std::max(widest, fm.horizontalAdvance(bar.label));
    // The 12 px are the gap between labels. With the widest at 40 px and slots of 20 px, 52 / 20
    // rounds up to 3, so every third slot is labelled.
    const int every = std::max(1, int(std::ceil((widest + 12) / slot)));
    for (int i = 0; i < m_bars.size(); i += every) {
        // Centred under its slot, but a label at either end is pushed back in rather than clipped.
        const double w = std::ceil(fm.horizontalAdvance(m_bars.at(i).label)) + 1;
        // The inner max keeps the upper bound from falling below 0 when a label is wider than the
        // chart; clamp is undefined for reversed bounds.
        const double left = std::clamp(slotRect(i).center().x() - w / 2, 0.0, std::max(0.0, width() - w));
        labels.append({ i, QRectF(left, plot.bottom() + 4, w, fm.height()) });
    }
    return labels;
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const QFont small = Theme::numberFont(Theme::smallPx);
    p.setFont(small);
    const QFontMetrics fm(small);

    // The scale: thin lines and their values at the left.
    const double top = scaleTop();
    for (int i = 0; i <= kTicks; ++i) {
        // The half pixel puts the 1 px pen on a pixel row; on a whole coordinate antialiasing
        // would smear it over two.
        const double y = std::round(plot.bottom() - plot.height() * i / kTicks) + 0.5;
        p.setPen(QPen(Theme::color(i == 0 ? Token::BorderStrong : Token::Border), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Theme::color(Token::Muted));
        p.drawText(QRectF(0, y - fm.height() / 2.0, plot.left() - 8, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, m_format(top * i / kTicks));
    }

    if (m_bars.isEmpty())
        return;

    p.setPen(Theme::color(Token::Muted));
    for (const auto &[index, box] : axisLabels())
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, m_bars.at(index).label);

    // Filled before the bars so that they stay on top; it does cover the scale lines within the
    // slot.
    if (m_hover >= 0)
        p.fillRect(slotRect(m_hover), Theme::color(Token::Surface2));
    for (int i = 0; i < m_bars.size(); ++i) {
        const QRectF bar = barRect(i);
        if (bar.isEmpty())
            continue;
        QColor fill = Theme::color(Token::Accent);
        if (m_hover >= 0 && i != m_hover)
            fill.setAlphaF(0.55);
        QPainterPath path;
        const double r = std::min(3.0, bar.width() / 2);
        // The shape reaches r below the bar and the clip cuts that part off, which leaves the top
        // corners round and the foot square on the axis.
        path.addRoundedRect(bar.adjusted(0, 0, 0, r), r, r);
        p.save();
        p.setClipRect(bar);
        p.fillPath(path, fill);
        p.restore();
    }

    // The bubble of the slot under the pointer, in the tooltip's colours.
    if (m_hover >= 0 && !m_bars.at(m_hover).text.isEmpty()) {
        const QString text = m_bars.at(m_hover).text;
        const QFontMetrics tm(Theme::font(Theme::smallPx));
        const QSizeF size(tm.horizontalAdvance(text) + 2 * kBubblePad, tm.height() + kBubblePad);
        // A slot without a bar has an empty barRect, so its bubble is centred on the slot and
        // stands just above the axis.
        const QRectF anchor = barRect(m_hover).isEmpty() ? slotRect(m_hover) : barRect(m_hover);
        double x = anchor.center().x() - size.width() / 2;
        x = std::clamp(x, 0.0, std::max(0.0, width() - size.width()));
        // Held at the top edge when there is no room above a tall bar; the bubble then overlaps
        // it.
        const double y
            = std::max(0.0, (barRect(m_hover).isEmpty() ? plot.bottom() : anchor.top()) - size.height() - 6);
        const QRectF bubble(QPointF(x, y), size);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Token::Text));
        p.drawRoundedRect(bubble, 6, 6);
        p.setPen(Theme::color(Token::Surface));
        p.setFont(Theme::font(Theme::smallPx));
        p.drawText(bubble, Qt::AlignCenter, text);
    }
}

void BarChart::mouseMoveEvent(QMouseEvent *event)
{
    const int index = slotAt(event->position());
    // Repaints only when the pointer enters another slot, not on each move.
    if (index != m_hover) {
        m_hover = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void BarChart::leaveEvent(QEvent *event)
{
    if (m_hover != -1) {
        m_hover = -1;
        update();
    }
    QWidget::leaveEvent(event);
}
