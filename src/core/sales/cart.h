#pragma once

#include "core/base/kopecks.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/stock_documents.h"

#include <QList>
#include <QString>

// What the cashier is about to sell: one line per variant, each with its quantity and discount as
// typed, and a discount on the whole receipt. Everything the screen shows and posts is derived from
// these texts afresh, in whole kopecks.

enum class DiscountMode { Percent, Amount };

// "percent" / "amount": the values of the segmented control that switches the mode.
QString discountModeCode(DiscountMode mode);
DiscountMode discountModeFromCode(const QString &code);

struct CartLine {
    StockRow row; // as it was when first added; never refreshed while in the cart
    QString qty = QStringLiteral("1"); // as typed
    QString disc; // as typed; empty for none
    DiscountMode mode = DiscountMode::Percent;

    bool operator==(const CartLine &) const = default;
};

struct ReceiptDiscount {
    QString value;
    DiscountMode mode = DiscountMode::Percent;
    bool show = false; // whether its editor is shown

    bool operator==(const ReceiptDiscount &) const = default;
};

// A variant already in the cart gets one more (its text read, plus 1, written back as a plain decimal
// with a point: "1,5" becomes "2.5", an unreadable text "1"); a new one is appended with "1".
QList<CartLine> addToCart(QList<CartLine> cart, const StockRow &row);

// The discount a typed text gives on base kopecks (0 or more). The text may have blanks at its ends
// only; its first comma is the decimal point. A percentage counts at most 100, roubles become kopecks,
// halves round upward, and the result is never negative nor above the base. Anything that is no
// positive number gives 0.
Kopecks discountAmount(const QString &text, DiscountMode mode, Kopecks base);

// The line's quantity as a number (0 when unreadable).
double lineQty(const CartLine &line);
// The line's grossKopecks: its quantity as shown times its price, to the kopeck, halves upward.
Kopecks lineGross(const CartLine &line);
Kopecks lineDiscount(const CartLine &line);
// What postSale gets for the line.
SaleLine saleLine(const CartLine &line);
// The gross amount less the line discount, never below 0.
Kopecks lineSum(const CartLine &line);

struct CartTotals {
    Kopecks subtotal = 0; // the line sums
    Kopecks receiptDiscount = 0;
    Kopecks total = 0; // to pay; what the sale records
    Kopecks discountTotal = 0; // line discounts plus the receipt discount
    Kopecks beforeDiscounts = 0; // subtotal plus the line discounts

    bool operator==(const CartTotals &) const = default;
};

CartTotals cartTotals(const QList<CartLine> &cart, const ReceiptDiscount &receipt);

// The lines to post: those whose quantity is above 0, in cart order.
QList<SaleLine> linesToSell(const QList<CartLine> &cart);
