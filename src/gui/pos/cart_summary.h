#pragma once

#include "core/sales/cart.h"
#include "gui/kit/display/card.h"

class Button;
class DiscountEditor;
class Field;
class KeyValueRow;
class LargeTotal;
class NumberInput;
class QLabel;

// The right-hand card of the cash desk: how many lines, the sums before and off when there are
// discounts, the receipt discount, the total, the cash handed over with the change, and the button
// that completes the sale. It shows what the page tells it; the receipt discount and the button are
// reported back. The cash handed over is the card's own: it is never stored, only shown against the
// total until the page clears it.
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
    void clearReceived();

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

Q_SIGNALS:
    void receiptDiscountOpened();
    void receiptDiscountChanged(const QString &value, DiscountMode mode);
    void completeRequested();

private:
    void refreshChange();

    QLabel *m_items;
    KeyValueRow *m_subtotal;
    KeyValueRow *m_discount;
    Button *m_receiptLink;
    Field *m_receiptField;
    DiscountEditor *m_receiptEditor;
    LargeTotal *m_total;
    NumberInput *m_received;
    KeyValueRow *m_change;
    Button *m_complete;
    Kopecks m_totalAmount = 0;
};
