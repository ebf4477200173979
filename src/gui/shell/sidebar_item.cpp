/*
 * Draws one sidebar line by hand on top of QAbstractButton, which supplies the click handling and
 * the clicked() signal. The current and hovered flags only choose colours and font weight; each
 * change asks for a repaint, and paintEvent() reads the flags and the theme afresh. The widths in
 * sizeHint() mirror the layout in paintEvent(), so the two must be changed together.
 */
#include "gui/shell/sidebar_item.h"

#include "gui/kit/display/key_cap.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIconPx = 17;
constexpr int kPadding = 10;
constexpr int kIconGap = 10;
} // namespace

SidebarItem::SidebarItem(const QString &icon, const QString &label, const QString &keyText, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_keyText(keyText)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // A mouse click leaves the keyboard focus where it was; only Tab brings it here. A policy
    // other than NoFocus also makes the macOS drag strip leave presses on the item alone.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::attach(this, FocusRing::Kind::Outline, Theme::radiusSm);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Sidebar calls this on every item at each path change, so an unchanged state returns without a
// repaint.
void SidebarItem::setCurrent(bool current)
{
    if (m_current == current)
        return;
    m_current = current;
    update();
}

QSize SidebarItem::sizeHint() const
{
    // Measured in the heavier weight, the one used for the current item, so the hint stays the
    // same when the highlight moves.
    const QFontMetrics fm(Theme::font(Theme::textPx, 550));
    int w = kPadding + kIconPx + kIconGap + fm.horizontalAdvance(text()) + kPadding;
    if (!m_keyText.isEmpty())
        w += 8 + KeyCap::capSize(m_keyText).width();
    return { w, Theme::hMd };
}

QSize SidebarItem::minimumSizeHint() const
{
    // Room for the padded icon alone, 2 * 10 + 17 = 37 px; the label may be cut away entirely.
    return { kPadding * 2 + kIconPx, Theme::hMd };
}

// Enter on the keypad arrives with KeypadModifier set, so that bit is masked out before checking
// for modifiers. Combinations such as Ctrl+Enter go on to the base class.
void SidebarItem::keyPressEvent(QKeyEvent *event)
{
    // An item reached with Tab opens its place with Enter as well as with Space, as links do.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (m_current || m_hovered) {
        QPainterPath path;
        path.addRoundedRect(r, Theme::radiusSm, Theme::radiusSm);
        // The current item keeps its own background while hovered.
        p.fillPath(path, Theme::color(m_current ? Token::AccentSoft : Token::Hover));
    }
    const QColor fg = Theme::color(m_current ? Token::Accent : Token::Text);
    Icon::paint(p, QRectF(kPadding, 0, kIconPx, height()), m_icon, kIconPx, fg);

    // The right edge of the label moves left when there is a key cap. In an item 187 px wide the
    // label starts at 37 and may run to 177, or to 145 beside a cap 24 px wide (177 - 24 - 8).
    int right = width() - kPadding;
    if (!m_keyText.isEmpty()) {
        const QSize cap = KeyCap::capSize(m_keyText);
        const QRectF capRect(right - cap.width(), (height() - cap.height()) / 2.0, cap.width(), cap.height());
        KeyCap::paintCap(p, capRect, m_keyText);
        right = int(capRect.left()) - 8;
    }
    const int textLeft = kPadding + kIconPx + kIconGap;
    const QFont font = Theme::font(Theme::textPx, m_current ? 550 : 400);
    p.setFont(font);
    p.setPen(fg);
    const QRect textRect(textLeft, 0, qMax(0, right - textLeft), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
}
