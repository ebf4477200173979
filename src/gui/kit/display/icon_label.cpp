/*
 * Paints one named icon at a fixed size and lets mouse events through to the widget beneath.
 */
#include "gui/kit/display/icon_label.h"

#include "gui/kit/style/icon.h"

#include <QPainter>

IconLabel::IconLabel(const QString &name, int px, Token color, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_px(px)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void IconLabel::setIconName(const QString &name)
{
    m_name = name;
    update();
}

void IconLabel::setColorToken(Token color)
{
    m_color = color;
    update();
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The token is turned into a colour at each paint, so a theme change needs no more than the
    // repaint connected in the constructor.
    Icon::paint(p, QRectF(rect()), m_name, m_px, Theme::color(m_color));
}
