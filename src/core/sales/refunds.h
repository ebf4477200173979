#pragma once

// What a customer gets back: the receipt discount spread over a sale's lines, each line's paid
// amount shared out over its returns, and the refund split between cash and card. Pure arithmetic
// in whole kopecks; the stored sale is never rewritten, its shares are computed when a return
// needs them.

#include "core/base/kopecks.h"

#include <QList>
#include <QtGlobal>

// One line of a sale as the spreading of its receipt discount sees it.
struct DiscountedLine {
    qint64 sale_item_id = 0;
    Kopecks total = 0; // the line's total after its own discount
};

// The receipt discount spread over the lines in proportion to their totals: each line gets the
// whole kopecks of its exact share, and the kopecks left over go one each to the lines with the
// largest remainders (ties to the lower sale item id), so that the shares add up exactly to the
// discount. The discount is held within 0 and the sum of the totals; lines of total 0 (or below)
// get nothing. The shares come in the order of the lines.
QList<Kopecks> spreadDiscount(const QList<DiscountedLine> &lines, Kopecks discount);

// One line of a sale as its returns see it: what was sold and paid for it, and what its earlier
// returns took back.
struct RefundableLine {
    double sold_qty = 0;
    Kopecks paid = 0; // the line's total less its share of the receipt discount
    double returned_qty = 0; // by earlier returns
    Kopecks refunded = 0; // by earlier returns
};

// The quantity still to be returned, at the quantities' three decimals (never below 0).
double returnableQty(const RefundableLine &line);

// What returning qty of the line gives back: its share of the paid amount, paid × qty / sold, to
// the nearest kopeck with halves upward; the return that brings the returned quantity to the sold
// one (compared at three decimals) gets exactly what remains, so a line's refunds add up to what
// was paid for it and never to more. Throws AppError when qty is not above 0, not finite, or more
// than returnableQty.
Kopecks refundFor(const RefundableLine &line, double qty);

// How a refund goes back to the customer.
enum class RefundMethod {
    AsPaid, // cash first, up to the cash paid less cash refunded before; the rest to the card
    Cash,
    Card,
};

struct RefundSplit {
    Kopecks cash = 0;
    Kopecks card = 0;
    bool operator==(const RefundSplit &) const = default;
};

// What a sale was paid with, and what its earlier returns gave back in each way.
struct PaidSplit {
    Kopecks cash_paid = 0;
    Kopecks card_paid = 0;
    Kopecks cash_refunded = 0;
    Kopecks card_refunded = 0;
};

// What a return without a receipt is split against: as if all of its refund had been paid in cash, so
// "as paid" gives cash unless the cashier says card.
inline PaidSplit paidWithoutReceipt(Kopecks refund)
{
    return { refund, 0, 0, 0 };
}

// The refund split by method: AsPaid gives cash up to the cash still unrefunded and the rest to the
// card; Cash and Card give all of it one way.
RefundSplit splitRefund(Kopecks refund, const PaidSplit &paid, RefundMethod method = RefundMethod::AsPaid);
