/*
 * Shows the sums of a sale and turns the payment choice and the typed amounts into the payments to
 * post. setCart() brings in the totals and stores the total; refreshPayment() then derives the
 * card and cash parts from it, and refreshChange() the change. cardPart() is the one place that
 * reads the choice, so the display and payments() split the total alike. Typing or switching runs
 * the same refreshes without the page's help, while the receipt discount and the complete button
 * are only passed on as signals.
 */
#include "gui/pos/cart_summary.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/key_cap.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/display/large_total.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/pos/discount_editor.h"
#include "gui/shell/shortcut_prefix.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QChar kMinus(0x2212);
// These codes are the option values of the payment switch and are compared with its value() later,
// so both uses must share them.
const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");
const QString kMixed = QStringLiteral("mixed");

// A typed amount: empty is none, anything else must read as money of 0 or more.
std::optional<qint64> typedAmount(const QString &text)
{
    const QString typed = text.trimmed();
    // Because empty counts as 0, a mixed payment with a blank card box is simply all cash.
    if (typed.isEmpty())
        return 0;
    const std::optional<qint64> amount = parseMoney(typed);
    return amount && *amount >= 0 ? amount : std::nullopt;
}
} // namespace

CartSummary::CartSummary(QWidget *parent)
    : Card(true, parent)
{
    setObjectName(QStringLiteral("cartSummary"));
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    contentLayout()->setSpacing(12);
    // The build order is the order on the card. All the widgets must exist before the connections
    // and setCart() below, because a refresh touches the fields of both buildPayment() and
    // buildCash().
    buildSums();
    buildReceiptDiscount();
    buildTotal();
    buildPayment();
    buildCash();
    buildComplete();

    connect(m_receiptLink, &QPushButton::clicked, this, &CartSummary::receiptDiscountOpened);
    connect(m_receiptEditor, &DiscountEditor::changed, this, &CartSummary::receiptDiscountChanged);
    connect(m_complete, &QPushButton::clicked, this, &CartSummary::completeRequested);
    // The sum handed over affects only the change; the choice and the card amount also move the
    // split, so they run the wider refresh.
    connect(m_received, &TextInput::textChanged, this, &CartSummary::refreshChange);
    connect(m_pay, &SegmentedControl::valueChanged, this, &CartSummary::refreshPayment);
    connect(m_cardAmount, &TextInput::textChanged, this, &CartSummary::refreshPayment);

    // Starts as an empty cart, which hides the discount sums and disables the complete button.
    setCart(0, {}, {}, false);
}

void CartSummary::buildSums()
{
    m_items = new QLabel(this);
    m_items->setObjectName(QStringLiteral("cartItems"));
    m_items->setFont(Theme::smallFont());
    m_items->setProperty("tone", QStringLiteral("muted"));
    addWidget(m_items);

    m_subtotal = new KeyValueRow(texts::pos::subtotal(), {}, this);
    m_subtotal->setObjectName(QStringLiteral("cartSubtotal"));
    addWidget(m_subtotal);
    m_discount = new KeyValueRow(texts::pos::discountTotal(), {}, this);
    m_discount->setObjectName(QStringLiteral("cartDiscountTotal"));
    m_discount->valueWidget()->setProperty("tone", QStringLiteral("danger"));
    addWidget(m_discount);
}

void CartSummary::buildReceiptDiscount()
{
    m_receiptLink = new Button(Button::Variant::Link, texts::pos::receiptDiscount(), this);
    m_receiptLink->setObjectName(QStringLiteral("receiptDiscountLink"));
    m_receiptLink->setIconName(QStringLiteral("percent"), 12);
    m_receiptLink->setFont(Theme::smallFont());
    auto *linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->addWidget(m_receiptLink);
    linkRow->addStretch(1);
    contentLayout()->addLayout(linkRow);
    m_receiptEditor = new DiscountEditor(texts::pos::receiptDiscount());
    m_receiptEditor->setObjectName(QStringLiteral("receiptDiscountEditor"));
    m_receiptField = new Field(texts::pos::receiptDiscount(), m_receiptEditor, this);
    addWidget(m_receiptField);
}

void CartSummary::buildTotal()
{
    m_total = new LargeTotal({}, false, this);
    m_total->setObjectName(QStringLiteral("cartTotal"));
    // A toast about the sale never covers the sum it is about.
    m_total->setProperty(ToastHost::kKeepClear, true);
    addWidget(m_total);
}

void CartSummary::buildCash()
{
    m_received = new NumberInput(texts::pos::amount());
    m_received->setObjectName(QStringLiteral("cashReceived"));
    m_receivedField = new Field(texts::pos::received(), m_received, this);
    addWidget(m_receivedField);
    m_change = new KeyValueRow(texts::pos::change(), {}, this);
    m_change->setObjectName(QStringLiteral("cashChange"));
    m_change->valueWidget()->setFont(Theme::numberFont(Theme::textPx, 600));
    addWidget(m_change);
}

void CartSummary::buildComplete()
{
    m_complete = new Button(Button::Variant::Primary, texts::pos::complete(), this);
    m_complete->setObjectName(QStringLiteral("completeSale"));
    m_complete->setSize(Button::Size::Lg);
    m_complete->setBlock(true);
    addWidget(m_complete);
    auto *cap = new KeyCap(shortcutPrefix() + QStringLiteral("Enter"), this);
    cap->setObjectName(QStringLiteral("completeKeyCap"));
    contentLayout()->addWidget(cap, 0, Qt::AlignHCenter);
}

void CartSummary::buildPayment()
{
    m_pay = new SegmentedControl(this);
    m_pay->setObjectName(QStringLiteral("paymentChoice"));
    m_pay->setLabel(texts::payChoice::label());
    m_pay->setOptions({ { kCash, texts::payments::cash() }, { kCard, texts::payments::card() },
        { kMixed, texts::payChoice::mixed() } });
    // Set before the constructor connects valueChanged, so no refresh can run while the cash
    // fields are not yet built.
    m_pay->setValue(kCash);
    addWidget(new Field(texts::payChoice::label(), m_pay, this));
    m_cardAmount = new NumberInput(texts::pos::amount());
    m_cardAmount->setObjectName(QStringLiteral("cardAmount"));
    m_cardField = new Field(texts::payChoice::onCard(), m_cardAmount, this);
    addWidget(m_cardField);
    m_cashPart = new KeyValueRow(texts::payChoice::inCash(), {}, this);
    m_cashPart->setObjectName(QStringLiteral("cashPart"));
    addWidget(m_cashPart);
}

void CartSummary::setCart(
    qsizetype lines, const CartTotals &totals, const ReceiptDiscount &receipt, bool posting)
{
    m_items->setText(texts::pos::items(lines));
    // Without a discount the subtotal would only repeat the total, so both rows are hidden.
    const bool sums = totals.discountTotal > 0;
    m_subtotal->setValue(formatMoney(totals.beforeDiscounts));
    m_discount->setValue(kMinus + formatMoney(totals.discountTotal));
    m_subtotal->setVisible(sums);
    m_discount->setVisible(sums);
    // The link gives way to the field once the receipt discount is shown. An empty cart hides the
    // link, but the field follows receipt.show alone.
    m_receiptLink->setVisible(!receipt.show && lines > 0);
    m_receiptEditor->setDiscount(receipt.value, receipt.mode);
    m_receiptField->setVisible(receipt.show);
    // Wrapping and the negative look are reset here because markUncounted() may have set them for
    // the previous state.
    m_total->setWordWrap(false);
    m_total->setNegative(false);
    m_total->setText(formatMoney(totals.total));
    m_complete->setEnabled(!posting && lines > 0);
    // Must be stored before the refresh, which works out the cash part and the change from it.
    m_totalAmount = totals.total;
    refreshPayment();
}

void CartSummary::setWaiting(bool waiting)
{
    // Changes only the caption; whether the button can be pressed is decided by the posting
    // argument of setCart().
    m_complete->setText(waiting ? texts::pos::waitingForDatabase() : texts::pos::complete());
}

// Has to follow setCart(), which would put the sums back. Only the display changes: the stored
// total and the state of the complete button stay as setCart() left them.
void CartSummary::markUncounted()
{
    // No sum of the receipt holds then, so none is shown; the sentence is wider than any amount.
    m_subtotal->setVisible(false);
    m_discount->setVisible(false);
    m_total->setWordWrap(true);
    m_total->setText(texts::scanGuard::totalUnknown());
    m_total->setNegative(true);
    m_change->setValue(QString());
}

void CartSummary::clearReceived()
{
    m_received->setText(QString());
    m_cardAmount->setText(QString());
    m_pay->setValue(kCash);
    // Called outright, so the fields are right even when the choice was cash already and no change
    // was signalled.
    refreshPayment();
}

std::optional<qint64> CartSummary::cardPart() const
{
    // With a total of 1000 this gives 1000 for card, 0 for cash, and 300 for mixed with 300 typed.
    // Only mixed can give nothing, when the text does not read as an amount of 0 or more. A mixed
    // amount may exceed the total; the callers check for that.
    if (m_pay->value() == kCard)
        return m_totalAmount;
    if (m_pay->value() == kCash)
        return 0;
    return typedAmount(m_cardAmount->text());
}

void CartSummary::refreshPayment()
{
    const bool mixed = m_pay->value() == kMixed;
    m_cardField->setVisible(mixed);
    const std::optional<qint64> card = cardPart();
    // The cash row needs a readable card amount within the total. Unreadable text hides the row
    // without an error on the field; payments() gives the reason when the sale is completed.
    m_cashPart->setVisible(mixed && card && *card <= m_totalAmount);
    // With a total of 1000, a card part of 300 leaves 700 in cash. A card part of 1200 would leave
    // -200, so it is held at 0 while the row is hidden and the field shows the error.
    m_cashPart->setValue(card ? formatMoney(std::max<qint64>(m_totalAmount - *card, 0)) : QString());
    m_cardField->setError(
        mixed && card && *card > m_totalAmount ? texts::payChoice::cardTooMuch() : QString());
    m_receivedField->setVisible(m_pay->value() != kCard);
    // Comes last because the change is due only if the received field was left visible just above.
    refreshChange();
}

void CartSummary::refreshChange()
{
    // Nothing typed, or not a sum of money, or not enough: no change to give.
    const std::optional<qint64> card = cardPart();
    // An unreadable card part gives 0 and one above the total gives less than 0; the cash > 0 test
    // below turns both into no change.
    const qint64 cash = card ? m_totalAmount - *card : 0;
    const QString typed = m_received->text().trimmed();
    const std::optional<qint64> received = typed.isEmpty() ? std::nullopt : parseMoney(typed);
    // isVisibleTo() asks whether the field is hidden within this card, so the answer holds even
    // while the card is not on the screen. With a total of 1000, 300 on the card and 800 handed
    // over, the cash part is 700 and the change 100; exactly 700 shows a change of zero.
    const bool due = m_receivedField->isVisibleTo(this) && received && *received >= cash && cash > 0;
    m_change->setValue(due ? formatMoney(*received - cash) : QString());
    m_change->setVisible(due);
}

PaymentChoice CartSummary::payments() const
{
    const std::optional<qint64> card = cardPart();
    if (!card)
        return { std::nullopt, texts::shift::amountNotNumber() };
    // Refused here as well as marked on the field, so the cash part below cannot be negative.
    if (*card > m_totalAmount)
        return { std::nullopt, texts::payChoice::cardTooMuch() };
    SalePayments paid { m_totalAmount - *card, *card, std::nullopt };
    // What was handed over is kept when it covers the cash part; a sum short of it is only shown.
    const std::optional<qint64> received = parseMoney(m_received->text().trimmed());
    // The received box keeps its text when the card is chosen and the field hides; cash > 0 keeps
    // that leftover out of the sale. For a cash part of 700, 800 handed over is kept, while 500 is
    // left out and the payments are still returned without an error.
    if (paid.cash > 0 && received && *received >= paid.cash)
        paid.cash_received = received;
    return { paid, QString() };
}

QString CartSummary::cashPartText() const
{
    // The row can still hold a value while hidden, so its visibility decides.
    return m_cashPart->isVisibleTo(this) ? m_cashPart->valueWidget()->text() : QString();
}

QString CartSummary::itemsText() const
{
    return m_items->text();
}

QString CartSummary::totalText() const
{
    return m_total->text();
}

QString CartSummary::changeText() const
{
    return m_change->isVisibleTo(this) ? m_change->valueWidget()->text() : QString();
}

bool CartSummary::sumsShown() const
{
    // One row answers for both, since setCart() and markUncounted() show or hide the subtotal and
    // the discount together.
    return m_subtotal->isVisibleTo(this);
}

QString CartSummary::subtotalText() const
{
    // Gives the stored text even when the row is hidden; sumsShown() tells whether it is on
    // display.
    return m_subtotal->valueWidget()->text();
}

QString CartSummary::discountText() const
{
    return m_discount->valueWidget()->text();
}
