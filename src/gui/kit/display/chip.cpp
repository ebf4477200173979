/*
 * Paints a pill whose checked state picks accent or warning colours, with an optional icon before
 * the text. A click emits clicked but leaves the state alone, since nextCheckState does nothing;
 * the owner answers by calling setOn. sizeHint and paintEvent count the same padding, icon step
 * and font, so a change to one needs the other.
 */
#include "gui/kit/display/chip.h"

#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <QPainter>
#include <cmath>

namespace {
constexpr int kHeight = 26;
constexpr int kPad = 10;
constexpr int kIconPx = 12;
} // namespace

Chip::Chip(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, FocusRing::Kind::Outline, kHeight / 2);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Chip::setOn(bool on)
{
    // Emits toggled on a change but not clicked, so an owner may call this from its click handler.
    setChecked(on);
    update();
}

void Chip::setIconName(const QString &name)
{
    m_iconName = name;
    // The icon adds 16 px to sizeHint, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void Chip::setStatic(bool isStatic)
{
    m_static = isStatic;
    setFocusPolicy(isStatic ? Qt::NoFocus : Qt::StrongFocus);
    // Mouse events go to the widget beneath instead.
    setAttribute(Qt::WA_TransparentForMouseEvents, isStatic);
    setCursor(isStatic ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void Chip::nextCheckState()
{
    // The owner of the flag flips it in its click handler.
}

QSize Chip::sizeHint() const
{
    const QFontMetricsF fm(Theme::font(Theme::smallPx, 500));
    // The extra pixel matters because paintEvent wants the text strictly narrower than its room:
    // 40.3 px gives a width of 62 and a room of 42.
    int w = kPad * 2 + int(std::ceil(fm.horizontalAdvance(text()))) + 1;
    if (!m_iconName.isEmpty())
        w += kIconPx + 4;
    return { w, kHeight };
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const bool on = isChecked();
    const QColor fill = Theme::color(on ? Token::AccentSoft : Token::WarnSoft);
    const QColor fg = Theme::color(on ? Token::Accent : Token::Warn);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Keeps the pill at its own height, centred, when the widget is given more.
    const QRectF r(0, (height() - kHeight) / 2.0, width(), kHeight);
    p.drawRoundedRect(r, kHeight / 2.0, kHeight / 2.0);
    qreal x = kPad;
    if (!m_iconName.isEmpty()) {
        Icon::paint(p, QRectF(x, r.top(), kIconPx, kHeight), m_iconName, kIconPx, fg);
        x += kIconPx + 4;
    }
    const QFont f = Theme::font(Theme::smallPx, 500);
    p.setFont(f);
    p.setPen(fg);
    const QFontMetrics fm(f);
    const int room = int(width() - x - kPad);
    // Elides only when the widget is narrower than its hint.
    const QString shown
        = fm.horizontalAdvance(text()) < room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
    // The 2 px borrowed from the right padding keep rounding from clipping the last letter.
    p.drawText(QRectF(x, r.top(), width() - x - kPad + 2, kHeight), Qt::AlignVCenter | Qt::AlignLeft, shown);
}
