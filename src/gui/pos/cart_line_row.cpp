/*
 * Wires one set of live controls to a cart line and keeps them where the line's parts are
 * computed. setLine() passes a line down into the discount button and the stepper and then places
 * the controls; what the user does goes up again as the row's own signals, and the cart itself is
 * not touched here.
 */
#include "gui/pos/cart_line_row.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/pos/cart_line_parts.h"
#include "gui/pos/line_discount_button.h"

#include <QAbstractButton>

CartLineRow::CartLineRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cartLine"));
    m_discount = new LineDiscountButton(this);

    m_stepper = new Stepper(this);
    m_stepper->setObjectName(QStringLiteral("cartLineQty"));
    m_stepper->setMinimum(0);
    m_stepper->setLabel(texts::common::qty());

    m_remove = new Button(Button::Variant::Ghost, QString(), this);
    m_remove->setObjectName(QStringLiteral("cartLineRemove"));
    m_remove->setIconName(QStringLiteral("x"), 16);
    m_remove->setIconOnly(true);
    m_remove->setAccessibleName(texts::common::delete_());

    connect(m_stepper, &Stepper::valueChanged, this, &CartLineRow::qtyChanged);
    connect(m_discount, &LineDiscountButton::changed, this, &CartLineRow::discountChanged);
    connect(m_remove, &QPushButton::clicked, this, &CartLineRow::removeRequested);
}

void CartLineRow::setLine(const CartLine &line)
{
    // The page shows the line again after each change to the cart; most often it is as it was.
    if (m_shown && *m_shown == line)
        return;
    // What is remembered is the line last given, not what the controls hold after the user has
    // changed them.
    m_shown = line;
    // Must come before placeControls(), which takes the trigger's width from the text set here.
    m_discount->setLine(line.disc, line.mode, lineDiscount(line));
    if (m_stepper->value() != line.qty)
        m_stepper->setValue(line.qty);
    // A discount's pill is wider than the bare icon.
    placeControls();
}

QWidget *CartLineRow::firstControl() const
{
    return m_discount->trigger();
}

QWidget *CartLineRow::lastControl() const
{
    return m_remove;
}

void CartLineRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void CartLineRow::placeControls()
{
    // rect() starts at 0,0, so the parts come out in the coordinates the children need.
    const CartLineParts parts(rect(), m_discount->triggerText());
    m_discount->setGeometry(parts.discount);
    m_stepper->setGeometry(parts.stepper);
    m_remove->setGeometry(parts.remove);
}
