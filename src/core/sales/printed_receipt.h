#pragma once

#include "core/base/kopecks.h"

#include <QList>
#include <QString>

#include <optional>

// The paper a customer takes home after a sale or a return: what it holds and in which order. It is
// a shop's own sales slip, not a cash register's document, and it says nothing that would pass for one.

struct PrintedReceiptLine {
    QString label; // productLabel of the line
    double qty = 0;
    QString unit; // pcs, kg, l or m
    Kopecks price = 0;
    Kopecks discount = 0; // the line's own discount
    Kopecks amount = 0; // after the line's own discount
};

struct PrintedReceipt {
    bool is_return = false;
    QString number; // a sale: its receipt number (formatReceiptNo); a return: its own number
    QString sale_number; // a return's sale; empty for a sale and for a return without a receipt
    QString created_at; // local "YYYY-MM-DD HH:MM:SS"
    QString cashier; // empty when the document was stored without a user
    QList<PrintedReceiptLine> lines;
    Kopecks subtotal = 0; // the lines' amounts
    Kopecks discount = 0; // the receipt discount
    Kopecks total = 0;
    Kopecks cash = 0; // a sale: paid in cash; a return: given back in cash
    Kopecks card = 0; // a sale: paid by card; a return: given back to the card
    std::optional<Kopecks> cash_received; // a sale's cash handed over, when more than the cash part
    Kopecks change = 0;
};

// The shop's name, and its address and taxpayer number when the owner has set them.
struct ReceiptShop {
    QString name;
    QString address;
    QString inn;
};

// One row of the printed sheet. A pair is a text on the left and an amount on the right; a line's
// label may wrap over several printed lines, every other row stays on one.
struct ReceiptRow {
    enum class Kind { Heading, Centered, Label, Pair, Total, Rule };
    Kind kind = Kind::Pair;
    QString left;
    QString right;
    bool operator==(const ReceiptRow &) const = default;
};

// The rows of receipt in the order they are printed: the shop, the document's title with its number,
// date and time, every line (quantity × price, its discount, its amount), the receipt discount, the
// total, the payment (cash with what was handed over and the change, card) and the cashier; a sale's
// ends with a thank-you, a return's does not.
QList<ReceiptRow> receiptRows(const ReceiptShop &shop, const PrintedReceipt &receipt);

// An ИНН as the owner may set it: 10 digits (an organisation) or 12 (a person), nothing else.
bool isValidInn(const QString &inn);
