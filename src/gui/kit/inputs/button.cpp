/*
 * Paints a push button by hand and keeps its size hint in step with the picture. The setters for
 * look and content store a value and end in relayout, which refreshes the size policy, ring
 * radius, geometry and painting; sizeHint and paintEvent then measure with the same font, icon and
 * key cap helpers. Enter and leave events drive one animation that moves m_hoverAmount between 0
 * and 1, and fillColor blends by it. The toggle state is kept in the checked flag of QPushButton,
 * which setPressed sets and a click leaves alone.
 */
#include "gui/kit/inputs/button.h"

#include "gui/kit/display/key_cap.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Blends each channel linearly, alpha included. Values of t outside 0..1 return an end colour, so
// nothing is extrapolated; from alpha 0 to alpha 1, t = 0.25 gives alpha 0.25.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
        lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

constexpr int kIconGap = 6;
constexpr int kKeyGap = 6;

} // namespace

Button::Button(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init();
}

Button::Button(Variant variant, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    // Set before init, so that the relayout at its end already sees the right variant.
    m_variant = variant;
    init();
}

void Button::init()
{
    // Qt makes push buttons inside a QDialog auto-default unless told otherwise, so this has to be
    // switched off explicitly.
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    // The look is the kit's own; the style sheet must not draw a second frame under it.
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    // Pressed state is kept as checked so that assistive technology reads it, but only setPressed
    // changes it.
    setCheckable(false);
    // Owned by the button through its parent. Each step stores the new amount and repaints, so
    // painting needs no timing of its own.
    m_hoverAnim = new QVariantAnimation(this);
    m_hoverAnim->setDuration(120);
    connect(m_hoverAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hoverAmount = v.toReal();
        update();
    });
    m_ring = FocusRing::attach(this, FocusRing::Kind::Outline, Theme::radiusSm);
    // Colours are looked up while painting, so a scheme change needs a repaint and no new layout.
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    relayout();
}

void Button::setVariant(Variant variant)
{
    m_variant = variant;
    relayout();
}

void Button::setSize(Size size)
{
    m_size = size;
    relayout();
}

void Button::setIconName(const QString &name, int iconPx)
{
    m_iconName = name;
    m_iconPx = iconPx;
    relayout();
}

void Button::setIconOnly(bool iconOnly)
{
    m_iconOnly = iconOnly;
    relayout();
}

void Button::setBlock(bool block)
{
    m_block = block;
    relayout();
}

void Button::setPressed(bool pressed)
{
    // Qt ignores setChecked on a button that is not checkable, so this must come first. Passing
    // false to a plain button leaves it plain, and once checkable it stays so.
    if (pressed && !isCheckable())
        setCheckable(true);
    setChecked(pressed);
    update();
}

void Button::setKeyHint(const QStringList &keys)
{
    m_keys = keys;
    relayout();
}

// Qt calls this during a click and would flip the checked state by default. The clicked signal is
// still emitted, so the caller can answer it with setPressed.
void Button::nextCheckState()
{
    // The caller decides whether the toggle is on.
}

void Button::relayout()
{
    // A link keeps its text's width even in a block row.
    const bool stretch = m_block && m_variant != Variant::Link;
    setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_ring)
        m_ring->setRadius(m_variant == Variant::Link ? 4 : Theme::radiusSm);
    // Makes the parent layout ask for the size hint again, since the stored change may have
    // altered it.
    updateGeometry();
    update();
}

int Button::controlHeight() const
{
    return Theme::controlHeight(m_size);
}

int Button::padding() const
{
    if (m_variant == Variant::Link)
        return 0;
    return m_size == Size::Lg ? 18 : 14;
}

int Button::iconPx() const
{
    if (m_iconPx > 0)
        return m_iconPx;
    switch (m_size) {
    case Size::Sm:
        return 14;
    case Size::Lg:
        return 18;
    case Size::Md:
        break;
    }
    return 16;
}

// Size is tested before variant, so a large primary button gets weight 600, not 550. Measuring and
// painting both use this font and must go on sharing it.
QFont Button::textFont() const
{
    if (m_size == Size::Lg)
        return Theme::font(16, 600);
    if (m_variant == Variant::Primary)
        return Theme::font(Theme::textPx, 550);
    return Theme::font(Theme::textPx);
}

// Adds up the row that paintEvent draws, plus padding on both sides. A medium button with a
// textWidth of 50 and a 16 px icon gives 28 + 50 + 16 + 6 = 100; one 20 px key cap adds 6 + 20,
// making 126.
QSize Button::sizeHint() const
{
    const QFontMetrics fm(textFont());
    const int textW = textWidth();
    if (m_variant == Variant::Link) {
        int w = textW;
        if (!m_iconName.isEmpty())
            w += iconPx() + (text().isEmpty() ? 0 : kIconGap);
        return { w, qMax(fm.height(), m_iconName.isEmpty() ? 0 : iconPx()) };
    }
    const int h = controlHeight();
    if (m_iconOnly)
        return { h, h };
    int w = padding() * 2 + textW;
    if (!m_iconName.isEmpty())
        w += iconPx() + (text().isEmpty() ? 0 : kIconGap);
    for (const QString &k : m_keys)
        w += kKeyGap + KeyCap::capSize(k).width();
    return { w, h };
}

// An advance of 41.2 gives 42 + 1 = 43. Empty text gives exactly 0, without the spare pixel, so it
// adds nothing to an icon standing alone.
int Button::textWidth() const
{
    if (text().isEmpty())
        return 0;
    // Rounded up, with a pixel to spare: integer advances can fall short of the shaped text.
    return int(std::ceil(QFontMetricsF(textFont()).horizontalAdvance(text()))) + 1;
}

// A block button may be squeezed below its text width, down to a square, and paintEvent then
// elides the text.
QSize Button::minimumSizeHint() const
{
    if (m_block)
        return { controlHeight(), controlHeight() };
    return sizeHint();
}

// The whole rectangle takes clicks, including the corners outside the rounded fill.
bool Button::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// For Secondary, Ghost and Danger the checked look wins over hover; Primary looks the same checked
// or not.
QColor Button::fillColor(bool) const
{
    const bool pressed = isChecked();
    switch (m_variant) {
    case Variant::Primary: {
        const QColor base = Theme::color(Token::Accent);
        return mix(base, base.lighter(110), m_hoverAmount);
    }
    case Variant::Secondary:
        if (pressed)
            return Theme::color(Token::AccentSoft);
        return mix(Theme::color(Token::Surface), Theme::color(Token::Hover), m_hoverAmount);
    case Variant::Ghost:
    case Variant::Danger: {
        if (pressed)
            return Theme::color(Token::AccentSoft);
        // Starts from the hover colour at zero alpha instead of Qt::transparent, which is
        // transparent black and would darken the blend halfway. At amount 0 the alpha is 0 and
        // paintEvent skips the fill.
        QColor none = Theme::color(Token::Hover);
        none.setAlpha(0);
        return mix(none, Theme::color(Token::Hover), m_hoverAmount);
    }
    case Variant::Link:
        break;
    }
    return Qt::transparent;
}

QColor Button::frameColor() const
{
    if (m_variant != Variant::Secondary)
        return Qt::transparent;
    return isChecked() ? Theme::color(Token::Accent) : Theme::color(Token::BorderStrong);
}

QColor Button::textColor(bool) const
{
    switch (m_variant) {
    case Variant::Primary:
        return Theme::color(Token::AccentText);
    case Variant::Secondary:
    case Variant::Ghost:
        return isChecked() ? Theme::color(Token::Accent) : Theme::color(Token::Text);
    case Variant::Danger:
        return Theme::color(Token::Danger);
    case Variant::Link:
        return Theme::color(Token::Accent);
    }
    return Theme::color(Token::Text);
}

// Draws the fill, then the frame, then icon, text and key caps from left to right, with x as the
// running left edge.
void Button::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity applies to everything drawn after it, so the colour methods need no disabled case.
    if (!isEnabled())
        p.setOpacity(0.45);

    // The half-pixel inset puts the 1 px pen on pixel centres. In a 100 px wide button the side
    // lines run at 0.5 and 99.5, filling whole pixels instead of being half cut off.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = fillColor(m_hovered);
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radiusSm, Theme::radiusSm);
        p.fillPath(path, fill);
    }
    const QColor frame = frameColor();
    if (frame.alpha() > 0) {
        p.setPen(QPen(frame, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, Theme::radiusSm, Theme::radiusSm);
    }

    const QColor fg = textColor(m_hovered);
    const QFont f = textFont();
    const QFontMetrics fm(f);
    const bool hasIcon = !m_iconName.isEmpty();
    const int ipx = iconPx();

    // This sum follows sizeHint without the padding; change the two together.
    int contentW = textWidth();
    if (hasIcon)
        contentW += ipx + (text().isEmpty() ? 0 : kIconGap);
    for (const QString &k : m_keys)
        contentW += kKeyGap + KeyCap::capSize(k).width();
    if (m_iconOnly)
        contentW = ipx;

    // Centres the row but never starts inside the left padding. With width 200, content of 80
    // starts at 60; content of 190 would start at 5 and is moved to 14 at medium size.
    qreal x = (width() - contentW) / 2.0;
    if (x < padding())
        x = padding();
    const qreal cy = height() / 2.0;
    if (hasIcon) {
        Icon::paint(p, QRectF(x, cy - ipx / 2.0, ipx, ipx), m_iconName, ipx, fg);
        x += ipx + kIconGap;
    }
    if (!m_iconOnly && !text().isEmpty()) {
        p.setFont(f);
        p.setPen(fg);
        const int available = width() - int(x) - padding();
        // Elide only when the layout really gave less room than the text needs.
        const QString shown
            = available >= textWidth() ? text() : fm.elidedText(text(), Qt::ElideRight, qMax(0, available));
        const qreal shownW = fm.horizontalAdvance(shown);
        // The box is 4 px wider than the integer advance, which can be slightly short, so the last
        // glyph keeps its room.
        p.drawText(QRectF(x, 0, shownW + 4, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (m_variant == Variant::Link && m_hovered) {
            // With a height of 20 and an ascent of 12 the underline sits at 10 + 6 + 2 = 18.
            const qreal y = cy + fm.ascent() / 2.0 + 2;
            p.setPen(QPen(fg, 1));
            p.drawLine(QPointF(x, y), QPointF(x + shownW, y));
        }
        const QRectF tr(x, 0, shownW + 1, height());
        x += tr.width();
    }
    for (const QString &k : m_keys) {
        x += kKeyGap;
        const QSize cs = KeyCap::capSize(k);
        KeyCap::paintCap(p, QRectF(x, cy - cs.height() / 2.0, cs.width(), cs.height()), k,
            m_variant == Variant::Primary, fg);
        x += cs.width();
    }
}

// Starts from the current amount, so a pointer leaving at 0.4 fades from 0.4 to 0 without a jump.
// m_hovered flips at once, which is why a link's underline appears without fading.
void Button::animateHover(bool on)
{
    m_hovered = on;
    m_hoverAnim->stop();
    m_hoverAnim->setStartValue(m_hoverAmount);
    m_hoverAnim->setEndValue(on ? 1.0 : 0.0);
    m_hoverAnim->start();
}

void Button::enterEvent(QEnterEvent *event)
{
    animateHover(true);
    QPushButton::enterEvent(event);
}

void Button::leaveEvent(QEvent *event)
{
    animateHover(false);
    QPushButton::leaveEvent(event);
}

void Button::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The hand cursor set in init would otherwise remain on a disabled button.
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!isEnabled()) {
            m_hovered = false;
            m_hoverAmount = 0;
        }
    }
    QPushButton::changeEvent(event);
}

void Button::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, as Space does (Qt leaves Enter to a dialog's default button,
    // which this kit never has). With a modifier the key belongs to window-wide shortcuts.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // The keypad's Enter carries KeypadModifier, hence the mask above. click() takes the same
        // path as a mouse click, and returning here keeps the base class from handling the key
        // again.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
