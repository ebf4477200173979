/*
 * Paints a row of labelled segments and moves one stored value between them. Painting and hit
 * testing share segmentRects, so a click lands on the segment seen under the pointer. Mouse and
 * keys both end in choose, which drops out-of-range and unchanged choices and emits valueChanged.
 */
#include "gui/kit/inputs/segmented_control.h"

#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPad = 12;
} // namespace

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::attach(this, FocusRing::Kind::Outline, Theme::radiusSm);
    // Colours are looked up while painting, so a repaint is enough to follow a theme change.
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedControl::setOptions(const QList<SegmentOption> &options)
{
    m_options = options;
    updateGeometry();
    update();
}

// A value that matches no option is kept as it is; no segment is then highlighted.
void SegmentedControl::setValue(const QString &value)
{
    m_value = value;
    update();
}

int SegmentedControl::indexOf(const QString &value) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).value == value)
            return i;
    }
    return -1;
}

QSize SegmentedControl::sizeHint() const
{
    // Measured in the heavier weight of the chosen label, so widths stay the same when the choice
    // moves. segmentRects must measure with the same font.
    const QFontMetrics fm(Theme::font(Theme::textPx, 550));
    int w = 0;
    for (const SegmentOption &o : m_options)
        w += fm.horizontalAdvance(o.label) + 2 * kPad;
    // The 2 px are the frame, one on either side.
    return { qMax(w, 40) + 2, Theme::hMd };
}

// Segments run left to right inside the 1 px frame. With natural widths 60, 80 and 40 in a 200 px
// control, extra is (200 - 2 - 180) / 3 = 6, giving widths 66, 86 and 46 that start at 1, 67 and
// 153. The division rounds down, so a pixel or two may stay free at the right end.
QList<QRect> SegmentedControl::segmentRects() const
{
    QList<QRect> rects;
    const QFontMetrics fm(Theme::font(Theme::textPx, 550));
    int natural = 0;
    for (const SegmentOption &o : m_options)
        natural += fm.horizontalAdvance(o.label) + 2 * kPad;
    // Extra width, when the layout gives some, is shared equally.
    const int extra = m_options.isEmpty() ? 0 : qMax(0, width() - 2 - natural) / int(m_options.size());
    int x = 1;
    for (const SegmentOption &o : m_options) {
        const int w = fm.horizontalAdvance(o.label) + 2 * kPad + extra;
        rects << QRect(x, 1, w, height() - 2);
        x += w;
    }
    return rects;
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px pen on whole pixels, which keeps the straight edges
    // sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, Theme::radiusSm, Theme::radiusSm);
    p.fillPath(clip, Theme::color(Token::Surface));
    const QList<QRect> rects = segmentRects();
    p.save();
    // Without the clip the square fills of the first and last segments would stick out of the
    // rounded corners.
    p.setClipPath(clip);
    for (int i = 0; i < rects.size(); ++i) {
        const bool chosen = m_options.at(i).value == m_value;
        const QRect r = rects.at(i);
        if (chosen)
            p.fillRect(r, Theme::color(Token::AccentSoft));
        if (i > 0)
            p.fillRect(QRect(r.left(), 1, 1, height() - 2), Theme::color(Token::BorderStrong));
        p.setFont(Theme::font(Theme::textPx, chosen ? 550 : 400));
        p.setPen(Theme::color(chosen ? Token::Accent : Token::Muted));
        p.drawText(r, Qt::AlignCenter, m_options.at(i).label);
    }
    p.restore();
    // The frame comes after the fills, so the chosen segment's background cannot cover it.
    p.setPen(QPen(Theme::color(Token::BorderStrong), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, Theme::radiusSm, Theme::radiusSm);
}

// The one place that emits valueChanged. The value is stored before the signal, so a listener
// calling value() already sees the new one.
void SegmentedControl::choose(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    const QString value = m_options.at(index).value;
    if (value == m_value)
        return;
    m_value = value;
    update();
    Q_EMIT valueChanged(value);
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    const QList<QRect> rects = segmentRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(event->position().toPoint())) {
            choose(i);
            break;
        }
    }
    event->accept();
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    const int i = indexOf(m_value);
    const int n = int(m_options.size());
    // Leaves early when there are no options, as the wrap-around below divides by n.
    if (n == 0)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        // Wraps at the end: with three segments, index 2 goes to (2 + 1) % 3 = 0. With nothing
        // chosen yet, forward starts at the first segment and backward at the last.
        choose(i < 0 ? 0 : (i + 1) % n);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Adding n keeps the left side of % from going negative: from index 0 of three, (0 - 1 +
        // 3) % 3 = 2.
        choose(i < 0 ? n - 1 : (i - 1 + n) % n);
        return;
    case Qt::Key_Home:
        choose(0);
        return;
    case Qt::Key_End:
        choose(n - 1);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
