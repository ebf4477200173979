#pragma once

#include "core/sales/cart.h"
#include "core/storage/stock_documents.h"
#include "gui/kit/display/card.h"

class Button;
class DiscountEditor;
class Field;
class KeyValueRow;
class LargeTotal;
class NumberInput;
class QLabel;
class SegmentedControl;

// What the cashier chose to be paid with, or why it cannot be posted.
struct PaymentChoice {
    std::optional<SalePayments> payments;
    QString error; // set when payments is empty
};

// The right-hand card of the cash desk: how many lines, the sums before and off when there are
// discounts, the receipt discount, the total, the cash handed over with the change, and the button
// that completes the sale. It shows what the page tells it; the receipt discount and the button are
// reported back, and payments() gives what the sale is paid with. The payment is cash unless the
// cashier chooses the card or both (an amount on the card, the rest in cash); what was handed over and
// the change are for the cash part, and are kept with the sale when the sum covers it.
class CartSummary : public Card {
    Q_OBJECT
public:
    static constexpr int width = 340;

    explicit CartSummary(QWidget *parent = nullptr);

    // Programmatic: no signals.
    void setCart(qsizetype lines, const CartTotals &totals, const ReceiptDiscount &receipt, bool posting);
    // The sale being posted waits for another program's lock on the file: the button says so.
    void setWaiting(bool waiting);
    // After setCart: a line cannot be counted (its quantity is beyond the limit), so no sum is shown.
    void markUncounted();
    // Back to cash, nothing handed over.
    void clearReceived();
    // The payments of the total now shown, as the choice and the amounts typed say.
    PaymentChoice payments() const;

    QString itemsText() const;
    QString totalText() const;
    // Empty while no change is due.
    QString changeText() const;
    bool sumsShown() const;
    QString subtotalText() const;
    QString discountText() const;

    Button *completeButton() const { return m_complete; }
    Button *receiptDiscountLink() const { return m_receiptLink; }
    DiscountEditor *receiptDiscountEditor() const { return m_receiptEditor; }
    Field *receiptDiscountField() const { return m_receiptField; }
    NumberInput *receivedInput() const { return m_received; }
    SegmentedControl *paymentChoice() const { return m_pay; }
    NumberInput *cardInput() const { return m_cardAmount; }
    // Empty unless both are chosen.
    QString cashPartText() const;

Q_SIGNALS:
    void receiptDiscountOpened();
    void receiptDiscountChanged(const QString &value, DiscountMode mode);
    void completeRequested();

private:
    // The parts of the card, top to bottom.
    void buildSums();
    void buildReceiptDiscount();
    void buildTotal();
    void buildPayment();
    void buildCash();
    void buildComplete();
    void refreshChange();
    void refreshPayment();
    // The card's part of the total: all of it, none of it, or what is typed; none when unreadable.
    std::optional<qint64> cardPart() const;

    QLabel *m_items;
    KeyValueRow *m_subtotal;
    KeyValueRow *m_discount;
    Button *m_receiptLink;
    Field *m_receiptField;
    DiscountEditor *m_receiptEditor;
    LargeTotal *m_total;
    SegmentedControl *m_pay;
    Field *m_cardField;
    NumberInput *m_cardAmount;
    KeyValueRow *m_cashPart;
    Field *m_receivedField;
    NumberInput *m_received;
    KeyValueRow *m_change;
    Button *m_complete;
    Kopecks m_totalAmount = 0;
};
