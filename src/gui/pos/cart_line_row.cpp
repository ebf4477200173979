#include "gui/pos/cart_line_row.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/pos/cart_lines_model.h"
#include "gui/pos/line_discount_button.h"

#include <QGridLayout>

CartLineRow::CartLineRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cartLine"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(0);
    // The label's column and the sum's are painted by the view; the row only keeps their room.
    grid->setColumnStretch(0, 1);

    m_discount = new LineDiscountButton(this);
    grid->addWidget(m_discount, 0, 1, Qt::AlignVCenter);

    m_stepper = new Stepper(this);
    m_stepper->setObjectName(QStringLiteral("cartLineQty"));
    m_stepper->setMinimum(0);
    m_stepper->setLabel(texts::common::qty());
    grid->addWidget(m_stepper, 0, 2, Qt::AlignVCenter);
    // A widget rather than a spacer: the grid leaves out the spacing around a column of spacers.
    auto *sumRoom = new QWidget(this);
    sumRoom->setFixedWidth(sumWidth);
    sumRoom->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(sumRoom, 0, 3);

    m_remove = new Button(Button::Variant::Ghost, QString(), this);
    m_remove->setObjectName(QStringLiteral("cartLineRemove"));
    m_remove->setIconName(QStringLiteral("x"), 16);
    m_remove->setIconOnly(true);
    m_remove->setAccessibleName(texts::common::delete_());
    grid->addWidget(m_remove, 0, 4, Qt::AlignVCenter);

    connect(m_stepper, &Stepper::valueChanged, this, &CartLineRow::qtyChanged);
    connect(m_discount, &LineDiscountButton::changed, this, &CartLineRow::discountChanged);
    connect(m_remove, &QPushButton::clicked, this, &CartLineRow::removeRequested);
}

void CartLineRow::setLine(const CartLine &line)
{
    // The page shows every line again after each change to the cart; most of them are as they were.
    if (m_shown && *m_shown == line)
        return;
    m_shown = line;
    m_discount->setLine(line.disc, line.mode, lineDiscount(line));
    if (m_stepper->value() != line.qty)
        m_stepper->setValue(line.qty);
}

QString CartLineRow::labelText() const
{
    return m_shown ? CartLinesModel::labelOf(*m_shown) : QString();
}

QString CartLineRow::detailText() const
{
    return m_shown ? CartLinesModel::detailOf(*m_shown) : QString();
}

QString CartLineRow::sumText() const
{
    return m_shown ? CartLinesModel::sumOf(*m_shown) : QString();
}

QString CartLineRow::grossText() const
{
    return m_shown ? CartLinesModel::grossOf(*m_shown) : QString();
}

QRect CartLineRow::textRect(const QRect &row) const
{
    // As the grid gives it out: the controls at their size hints, the first column the rest.
    const int controls = m_discount->sizeHint().width() + m_stepper->sizeHint().width() + sumWidth
        + m_remove->sizeHint().width() + 4 * spacing;
    const QRect content = row.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    return QRect(content.left(), content.top(), std::max(0, content.width() - controls), content.height());
}

QRect CartLineRow::sumRect(const QRect &row) const
{
    const int right = row.right() - paddingX - m_remove->sizeHint().width() - spacing;
    return QRect(right - sumWidth + 1, row.top() + paddingY, sumWidth, row.height() - 2 * paddingY);
}

int CartLineRow::controlsHeight() const
{
    const int tallest = std::max(
        { m_discount->sizeHint().height(), m_stepper->sizeHint().height(), m_remove->sizeHint().height() });
    return tallest + 2 * paddingY;
}
