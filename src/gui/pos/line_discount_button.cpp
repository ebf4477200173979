/*
 * Puts a line's discount behind a small trigger that opens a popover with the editor and a remove
 * link. setLine() stores the typed text, the mode and the counted discount, and refresh() derives
 * the trigger's text, the tooltip and the link from them. Edits leave through changed() and do not
 * alter the stored state; the trigger follows only when setLine() is called again. The static
 * functions make the text, size and picture from their arguments alone, so a view can paint the
 * same trigger without having a widget.
 */
#include "gui/pos/line_discount_button.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/popover_button.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/discount_editor.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPillHeight = 26;
constexpr int kPillPad = 9;
constexpr int kIconPx = 15;
const QChar kMinus(0x2212);

// Used both to measure and to draw the pill; with two different fonts the text would not fit its
// width.
QFont pillFont()
{
    return Theme::numberFont(13, 600);
}

// The trigger in its two looks: a square ghost icon button while the line has no discount, an accent
// pill reading the discount while it has one.
class DiscountTrigger : public QAbstractButton {
public:
    explicit DiscountTrigger(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("lineDiscountTrigger"));
        setAccessibleName(texts::pos::addDiscount());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_ring = FocusRing::attach(this, FocusRing::Kind::Outline, Theme::radiusSm);
        // The colours are read at paint time, so a repaint is enough to take on a new theme.
        connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    void setOpen(bool open)
    {
        m_open = open;
        update();
    }
    void setPill(const QString &text)
    {
        setText(text);
        // The focus ring follows the look: small corners for the icon, half of the pill's height
        // (13 of 26) for its round ends.
        m_ring->setRadius(text.isEmpty() ? Theme::radiusSm : kPillHeight / 2);
        // The size hint comes from the text, so the layout has to ask for it again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override { return LineDiscountButton::triggerSize(text()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        LineDiscountButton::paintTrigger(p, rect(), text(), underMouse(), m_open);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    FocusRing *m_ring;
    bool m_open = false;
};

} // namespace

LineDiscountButton::LineDiscountButton(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *trigger = new DiscountTrigger(this);
    m_popover = new PopoverButton(trigger, this);
    m_popover->setLabel(texts::pos::lineDiscount());
    m_popover->setTooltip(texts::pos::lineDiscountHint());
    layout->addWidget(m_popover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_editor = new DiscountEditor(texts::pos::lineDiscount());
    m_popover->panelLayout()->addWidget(m_editor);
    m_remove = new Button(Button::Variant::Link, texts::pos::removeDiscount());
    m_remove->setObjectName(QStringLiteral("removeLineDiscount"));
    m_remove->setFont(Theme::smallFont());
    auto *removeRow = new QHBoxLayout;
    removeRow->setContentsMargins(0, 0, 0, 0);
    removeRow->addWidget(m_remove);
    removeRow->addStretch(1);
    m_popover->panelLayout()->addLayout(removeRow);
    // Hidden until there is a discount to remove; refresh() decides from then on.
    m_remove->hide();

    connect(m_editor, &DiscountEditor::changed, this, &LineDiscountButton::changed);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // setDiscount() reports nothing, so the change is emitted by hand below. The mode stays,
        // and the next number typed keeps the same unit.
        m_editor->setDiscount(QString(), m_mode);
        Q_EMIT changed(QString(), m_mode);
        // The link hides once the line comes back without a discount, so the focus is moved to the
        // box first.
        m_editor->input()->setFocus(Qt::OtherFocusReason);
    });
    connect(m_popover, &PopoverButton::openChanged, this, [trigger](bool open) { trigger->setOpen(open); });
    refresh();
}

void LineDiscountButton::setLine(const QString &disc, DiscountMode mode, qint64 discount)
{
    m_disc = disc;
    m_mode = mode;
    m_discount = discount;
    // The editor gets the text as typed, while the trigger goes by the counted sum.
    m_editor->setDiscount(disc, mode);
    refresh();
}

QString LineDiscountButton::triggerText() const
{
    return triggerTextOf(m_disc, m_mode, m_discount);
}

QString LineDiscountButton::tooltipText() const
{
    return tooltipTextOf(m_discount);
}

QString LineDiscountButton::triggerTextOf(const QString &disc, DiscountMode mode, Kopecks discount)
{
    // Tests the counted sum, not the text: a typed discount that comes to nothing leaves the bare
    // icon.
    if (discount <= 0)
        return QString();
    // A percentage is shown as typed, so " 10 " reads "−10 %"; an amount is shown as the sum
    // counted for the line.
    if (mode == DiscountMode::Percent)
        return kMinus + disc.trimmed() + QStringLiteral(" %");
    return kMinus + formatMoney(discount);
}

QString LineDiscountButton::tooltipTextOf(Kopecks discount)
{
    if (discount <= 0)
        return texts::pos::lineDiscountHint();
    return texts::pos::lineDiscount() + QStringLiteral(": ") + kMinus + formatMoney(discount);
}

QSize LineDiscountButton::triggerSize(const QString &triggerText)
{
    if (triggerText.isEmpty())
        return { Theme::hSm, Theme::hSm };
    const QFontMetricsF fm(pillFont());
    // Rounded up so the text is not cut: an advance of 34.2 gives 35 + 2 * 9 = 53. The height is
    // the same as the icon's, so a line's controls do not change height when a discount appears.
    return { int(std::ceil(fm.horizontalAdvance(triggerText))) + 2 * kPillPad, Theme::hSm };
}

void LineDiscountButton::paintTrigger(
    QPainter &p, const QRect &rect, const QString &triggerText, bool hovered, bool open)
{
    // The painter belongs to the caller, so its pen, brush, font and hints are put back on both
    // ways out.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (triggerText.isEmpty()) {
        if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Token::Hover));
            p.drawRoundedRect(QRectF(rect), Theme::radiusSm, Theme::radiusSm);
        }
        // An open popover keeps the icon accented after the mouse has left; the background is for
        // hovering only.
        Icon::paint(p, QRectF(rect), QStringLiteral("percent"), kIconPx,
            Theme::color(hovered || open ? Token::Accent : Token::Muted));
        p.restore();
        return;
    }
    // The pill is lower than the trigger and centred in it. Dividing by 2.0 keeps the half pixel:
    // a rect of 31 leaves 2.5 above the pill.
    const QRectF pill(
        rect.left(), rect.top() + (rect.height() - kPillHeight) / 2.0, rect.width(), kPillHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(Token::AccentSoft));
    p.drawRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
    p.setFont(pillFont());
    p.setPen(Theme::color(Token::Accent));
    p.drawText(pill, Qt::AlignCenter, triggerText);
    p.restore();
}

bool LineDiscountButton::isOpen() const
{
    return m_popover->isOpen();
}

void LineDiscountButton::setOpen(bool open)
{
    m_popover->setOpen(open);
}

QAbstractButton *LineDiscountButton::trigger() const
{
    return m_popover->trigger();
}

void LineDiscountButton::refresh()
{
    // The cast holds because the constructor gave the popover a DiscountTrigger; another kind of
    // trigger there would break it.
    static_cast<DiscountTrigger *>(m_popover->trigger())->setPill(triggerText());
    // The trigger may have no tooltip, in which case there is nothing to update.
    if (Tooltip *tip = Tooltip::of(m_popover->trigger()))
        tip->setText(tooltipText());
    m_remove->setVisible(m_discount > 0);
    // The trigger's width may have changed, so the popover button and this widget both announce a
    // new size to their layouts.
    m_popover->updateGeometry();
    updateGeometry();
}
