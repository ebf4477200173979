#include "gui/pos/cart_line_row.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/kit/button.h"
#include "gui/kit/stepper.h"
#include "gui/kit/theme.h"
#include "gui/pos/line_discount_button.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

CartLineRow::CartLineRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cartLine"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);

    auto *text = new QWidget(this);
    auto *textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    m_label = new QLabel(text);
    m_label->setObjectName(QStringLiteral("cartLineLabel"));
    m_label->setFont(Theme::font(Theme::textPx, 550));
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->installEventFilter(this);
    m_detail = new QLabel(text);
    m_detail->setObjectName(QStringLiteral("cartLineDetail"));
    m_detail->setFont(Theme::smallFont());
    m_detail->setProperty("tone", QStringLiteral("muted"));
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textLayout->addWidget(m_label);
    textLayout->addWidget(m_detail);
    grid->addWidget(text, 0, 0);
    grid->setColumnStretch(0, 1);

    m_discount = new LineDiscountButton(this);
    grid->addWidget(m_discount, 0, 1, Qt::AlignVCenter);

    m_stepper = new Stepper(this);
    m_stepper->setObjectName(QStringLiteral("cartLineQty"));
    m_stepper->setMinimum(0);
    m_stepper->setLabel(texts::common::qty());
    grid->addWidget(m_stepper, 0, 2, Qt::AlignVCenter);

    auto *sum = new QWidget(this);
    sum->setFixedWidth(sumWidth);
    auto *sumLayout = new QVBoxLayout(sum);
    sumLayout->setContentsMargins(0, 0, 0, 0);
    sumLayout->setSpacing(0);
    m_sum = new QLabel(sum);
    m_sum->setObjectName(QStringLiteral("cartLineSum"));
    m_sum->setFont(Theme::numberFont(Theme::textPx, 600));
    m_sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_gross = new QLabel(sum);
    m_gross->setObjectName(QStringLiteral("cartLineGross"));
    QFont struck = Theme::numberFont(Theme::smallPx, 400);
    struck.setStrikeOut(true);
    m_gross->setFont(struck);
    m_gross->setProperty("tone", QStringLiteral("muted"));
    m_gross->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sumLayout->addStretch(1);
    sumLayout->addWidget(m_sum);
    sumLayout->addWidget(m_gross);
    sumLayout->addStretch(1);
    grid->addWidget(sum, 0, 3);

    m_remove = new Button(Button::Variant::Ghost, QString(), this);
    m_remove->setObjectName(QStringLiteral("cartLineRemove"));
    m_remove->setIconName(QStringLiteral("x"), 16);
    m_remove->setIconOnly(true);
    m_remove->setAccessibleName(texts::common::delete_());
    grid->addWidget(m_remove, 0, 4, Qt::AlignVCenter);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_stepper, &Stepper::valueChanged, this, &CartLineRow::qtyChanged);
    connect(m_discount, &LineDiscountButton::changed, this, &CartLineRow::discountChanged);
    connect(m_remove, &QPushButton::clicked, this, &CartLineRow::removeRequested);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void CartLineRow::setLine(const CartLine &line)
{
    // The page shows every line again after each change to the cart; most of them are as they were.
    if (m_shown && *m_shown == line)
        return;
    m_shown = line;
    m_fullLabel = productLabel(line.row);
    elideLabel();
    // The stock as read when the line was added; the snapshot is never refreshed.
    m_detail->setText(formatMoney(line.row.sale_price) + QStringLiteral(" · ")
        + QLocale(QLocale::Russian).toLower(texts::product::stock()) + u' ' + formatQty(line.row.qty));
    const qint64 discount = lineDiscount(line);
    m_discount->setLine(line.disc, line.mode, discount);
    if (m_stepper->value() != line.qty)
        m_stepper->setValue(line.qty);
    m_sum->setText(formatMoney(lineSum(line)));
    m_gross->setText(discount > 0 ? formatMoney(lineGross(line)) : QString());
    m_gross->setVisible(discount > 0);
}

void CartLineRow::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    update();
}

QString CartLineRow::detailText() const
{
    return m_detail->text();
}

QString CartLineRow::sumText() const
{
    return m_sum->text();
}

QString CartLineRow::grossText() const
{
    return m_gross->text();
}

void CartLineRow::paintEvent(QPaintEvent *)
{
    if (m_first)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), Theme::color(Token::Border));
}

bool CartLineRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        elideLabel();
    return QWidget::eventFilter(watched, event);
}

void CartLineRow::elideLabel()
{
    const int room = m_label->width();
    m_label->setText(
        room > 0 ? m_label->fontMetrics().elidedText(m_fullLabel, Qt::ElideRight, room) : m_fullLabel);
}
