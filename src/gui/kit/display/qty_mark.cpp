/*
 * Turns a quantity into a level and the level into a colour and a weight, then paints the text by
 * hand with an optional dot. The caller passes both text and level to setQty; sizeHint and
 * paintEvent measure with the same font and the same dot rule, so the hint matches what is drawn.
 */
#include "gui/kit/display/qty_mark.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kDot = 6;
constexpr int kDotGap = 6;
} // namespace

QtyMark::QtyMark(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QtyMark::Level QtyMark::levelFor(double qty, double minStock)
{
    // With a minimum of 5, a quantity of 5 is Normal, 2 is Low and 0 is Out.
    if (qty >= minStock)
        return Level::Normal;
    return qty <= 0 ? Level::Out : Level::Low;
}

Token QtyMark::tokenFor(Level level)
{
    switch (level) {
    case Level::Low:
        return Token::Warn;
    case Level::Out:
        return Token::Danger;
    case Level::Normal:
        break;
    }
    return Token::Text;
}

int QtyMark::weightFor(Level level)
{
    return level == Level::Normal ? 400 : 600;
}

void QtyMark::setQty(const QString &text, Level level)
{
    m_text = text;
    m_level = level;
    // The level sets the weight and may bring in the dot, so the width can change even when the
    // text does not.
    updateGeometry();
    update();
}

void QtyMark::setDot(bool dot)
{
    m_dot = dot;
    updateGeometry();
    update();
}

void QtyMark::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize QtyMark::sizeHint() const
{
    const QFontMetrics fm(Theme::numberFont(Theme::textPx, weightFor(m_level)));
    int w = fm.horizontalAdvance(m_text);
    if (m_dot && m_level != Level::Normal)
        w += kDot + kDotGap;
    return { w, fm.height() };
}

void QtyMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = Theme::numberFont(Theme::textPx, weightFor(m_level));
    const QFontMetrics fm(f);
    const QColor c = Theme::color(tokenFor(m_level));
    const bool dot = m_dot && m_level != Level::Normal;
    const int w = fm.horizontalAdvance(m_text) + (dot ? kDot + kDotGap : 0);
    // Dot and text are placed as one block: in a width of 100, a text of 30 with a dot makes w 42,
    // so right alignment puts the dot at 58 and the text at 70.
    int x = 0;
    if (m_alignment & Qt::AlignRight)
        x = width() - w;
    else if (m_alignment & Qt::AlignHCenter)
        x = (width() - w) / 2;
    if (dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(x, height() / 2.0 - kDot / 2.0, kDot, kDot));
        x += kDot + kDotGap;
    }
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}
