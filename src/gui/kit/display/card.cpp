/*
 * Draws a rounded surface with its shadow and stacks the content in a vertical layout. An unpadded
 * card also masks its child widgets to the inner rounded shape: childEvent puts an event filter on
 * each added widget, and a move or resize of such a child, or a resize of the card, computes the
 * masks again.
 */
#include "gui/kit/display/card.h"

#include "gui/kit/style/shadow.h"
#include "gui/kit/style/theme.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace {
// The shadow is 1 px down and 2 px soft; it needs that room inside the widget.
constexpr int kShadowRoom = 2;
} // namespace

Card::Card(bool padded, QWidget *parent)
    : QWidget(parent)
    , m_padded(padded)
{
    m_layout = new QVBoxLayout(this);
    // The single pixel keeps edge-to-edge content off the border line.
    const int pad = padded ? 18 : 1;
    m_layout->setContentsMargins(pad, pad, pad, pad + kShadowRoom);
    m_layout->setSpacing(Theme::gap);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Card::addWidget(QWidget *widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBody(p, size());
}

void Card::paintBody(QPainter &p, const QSize &size)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0, 0, 0, -kShadowRoom);
    Shadow::paintSmall(p, body, Theme::radius);
    p.setPen(QPen(Theme::color(Token::Border), 1));
    p.setBrush(Theme::color(Token::Surface));
    // Half a pixel inwards, the 1 px border falls on whole pixels and stays within the body.
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}

void Card::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    clipChildren();
}

void Card::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // A widget may still be under construction when it is added, so the mask waits for its first
    // move or resize.
    if (!m_padded && event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool Card::eventFilter(QObject *watched, QEvent *event)
{
    // The filter stays on a widget that moves to another parent; the parent test ignores its
    // events.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->parent() == this)
        clipChildren();
    return QWidget::eventFilter(watched, event);
}

void Card::clipChildren()
{
    if (m_padded)
        return;
    // Edge-to-edge content (a table) follows the rounded corners: children are clipped to the shape.
    QPainterPath path;
    path.addRoundedRect(
        QRectF(1, 1, width() - 2, height() - 2 - kShadowRoom), Theme::radius - 1, Theme::radius - 1);
    const QRegion shape(path.toFillPolygon().toPolygon());
    for (QObject *child : children()) {
        // A mask is in the child's own coordinates: for a child at (1, 41) the shape moves by (-1,
        // -41). Child windows are not clipped.
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            w->setMask(shape.translated(-w->pos()));
    }
}
