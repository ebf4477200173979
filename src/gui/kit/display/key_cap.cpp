#include "gui/kit/display/key_cap.h"

#include "gui/kit/style/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

KeyCap::KeyCap(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void KeyCap::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize KeyCap::sizeHint() const
{
    return capSize(m_text);
}

QSize KeyCap::capSize(const QString &text)
{
    const QFontMetrics fm(Theme::monoFont(11));
    // 5 px at the sides, and a 2 px bottom edge under the 1 px frame.
    const int w = fm.horizontalAdvance(text) + 10 + 2;
    return { qMax(w, 20), 20 };
}

void KeyCap::paintCap(
    QPainter &p, const QRectF &rect, const QString &text, bool onFilled, const QColor &textColor)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor edge = onFilled ? Theme::color(Token::KeyCapOnPrimaryEdge) : Theme::color(Token::Border);
    // The deeper bottom edge: the frame colour fills the whole cap, the face sits 1 px in at the top
    // and the sides and 2 px in at the bottom.
    QPainterPath outer;
    outer.addRoundedRect(r, 4, 4);
    QPainterPath face;
    face.addRoundedRect(r.adjusted(1, 1, -1, -2), 3, 3);
    p.fillPath(outer.subtracted(face), edge);
    if (!onFilled)
        p.fillPath(face, Theme::color(Token::Surface));
    p.setFont(Theme::monoFont(11));
    p.setPen(onFilled ? textColor : Theme::color(Token::Muted));
    p.drawText(r.adjusted(1, 1, -1, -2), Qt::AlignCenter, text);
    p.restore();
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QSize s = capSize(m_text);
    const QRectF r(0, (height() - s.height()) / 2.0, s.width(), s.height());
    paintCap(p, r, m_text);
}
