/*
 * One line of a return: labels, a quantity, an optional price, a damage mark and the refund. The
 * row parses and computes nothing; it hands out its inputs as text and emits changed when they are
 * altered. Its owner then counts the line and writes the result back through setRefund or
 * setError.
 */
#include "gui/returns/return_line_row.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Fixed widths keep prices and refunds in straight columns from row to row, whatever their text.
constexpr int kPriceWidth = 104;
constexpr int kRefundWidth = 96;

} // namespace

ReturnLineRow::ReturnLineRow(const QString &label, bool withPrice, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("returnLine"));
    // The error runs under the whole line, so a long refusal stays readable beside narrow controls.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, Theme::gap / 2, 0, Theme::gap / 2);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::gap);
    column->addLayout(row);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *title = new QLabel(label, this);
    title->setObjectName(QStringLiteral("returnLineTitle"));
    title->setWordWrap(true);
    text->addWidget(title);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("returnLineInfo"));
    m_info->setProperty("tone", QStringLiteral("muted"));
    m_info->setFont(Theme::smallFont());
    text->addWidget(m_info);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("returnLineError"));
    m_error->setProperty("tone", QStringLiteral("danger"));
    m_error->setFont(Theme::smallFont());
    m_error->setWordWrap(true);
    // A hidden label takes no space in the layout, so a line without an error stays compact.
    m_error->hide();
    // Only the text column stretches, so it takes the width the controls leave over and the title
    // wraps inside it.
    row->addLayout(text, 1);

    if (withPrice) {
        // Made only for lines whose price may be set; price and setPrice test the pointer for the
        // others.
        m_price = new NumberInput(QStringLiteral("₽"), this);
        m_price->setObjectName(QStringLiteral("returnLinePrice"));
        m_price->lineEdit()->setAccessibleName(texts::returnScreen::price());
        m_price->setFixedWidth(kPriceWidth);
        connect(m_price, &NumberInput::textEdited, this, &ReturnLineRow::changed);
        row->addWidget(m_price, 0, Qt::AlignTop);
    }
    m_qty = new Stepper(this);
    m_qty->setObjectName(QStringLiteral("returnLineQty"));
    m_qty->setLabel(texts::returnScreen::qty());
    connect(m_qty, &Stepper::valueChanged, this, &ReturnLineRow::changed);
    row->addWidget(m_qty, 0, Qt::AlignTop);

    m_damaged = new Button(Button::Variant::Secondary, texts::returnScreen::damaged(), this);
    m_damaged->setObjectName(QStringLiteral("returnLineDamaged"));
    m_damaged->setIconName(QStringLiteral("triangle-alert"));
    // The mark keeps its whole word; the product's name wraps instead.
    m_damaged->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_damaged, &QPushButton::clicked, this, [this] {
        // The row holds the state itself and the button only displays it, so the flag flips first
        // and the look follows.
        m_isDamaged = !m_isDamaged;
        m_damaged->setPressed(m_isDamaged);
        Q_EMIT changed();
    });
    row->addWidget(m_damaged, 0, Qt::AlignTop);

    m_refund = new QLabel(this);
    m_refund->setObjectName(QStringLiteral("returnLineRefund"));
    m_refund->setFont(Theme::numberFont(Theme::textPx, 600));
    m_refund->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_refund->setFixedWidth(kRefundWidth);
    m_refund->setMinimumHeight(Theme::hMd);
    row->addWidget(m_refund, 0, Qt::AlignTop);
    // Created earlier with the other labels but added last, which places it below the controls.
    column->addWidget(m_error);
}

QString ReturnLineRow::qty() const
{
    return m_qty->value();
}

void ReturnLineRow::setQty(const QString &qty)
{
    m_qty->setValue(qty);
}

// Empty for a row without a price box, so a caller that expects a price must know the kind of row.
QString ReturnLineRow::price() const
{
    return m_price ? m_price->text() : QString();
}

void ReturnLineRow::setPrice(const QString &price)
{
    if (m_price)
        m_price->setText(price);
}

void ReturnLineRow::setInfo(const QString &info)
{
    m_info->setText(info);
    m_info->setVisible(!info.isEmpty());
}

void ReturnLineRow::setRefund(const QString &amount)
{
    m_refund->setText(amount);
}

// An empty text removes the error, so callers can pass the outcome of a check without a separate
// clearing call.
void ReturnLineRow::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

QString ReturnLineRow::error() const
{
    return m_error->text();
}
