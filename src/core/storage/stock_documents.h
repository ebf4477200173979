#pragma once

#include "core/base/kopecks.h"

#include "core/storage/catalogue_repository.h"
#include "core/storage/database.h"

#include <optional>

// The documents that change stock. Each appends to the ledger and is all or nothing; none checks
// whether there is enough stock (stock may go negative, the screens ask first).
// A quantity that is NaN or infinite fails with AppError before anything is written.

struct SaleLine {
    qint64 variant_id = 0;
    double qty = 0;
    Kopecks price = 0; // unit price in kopecks as the cashier saw it
    Kopecks discount = 0; // the line's own discount in kopecks
};

struct ReceiptLine {
    qint64 variant_id = 0;
    double qty = 0;
    Kopecks purchase_price = 0; // kopecks per unit
};

// grossKopecks of qty and price (halves upward), less the line discount, never below 0.
Kopecks lineTotal(const SaleLine &line);

// How a sale is paid: an amount in cash and an amount by card, adding up to the sale's total, and
// what the customer handed over for the cash part (the change is what it exceeds the cash by).
struct SalePayments {
    Kopecks cash = 0;
    Kopecks card = 0;
    std::optional<Kopecks> cash_received; // none: exactly the cash part, no change
};

// A stored sale: its id, and the number it was given on its till (formatReceiptNo shows it).
struct PostedSale {
    qint64 id = 0;
    qint64 till = 1;
    qint64 receipt_no = 0;
    Kopecks total = 0;
    // The sale id, what postSale gave before it gave the number too.
    operator qint64() const { return id; }
};

// Stores the sale with its items, one movement per line and its payments; the receipt discount is
// capped at the subtotal. The sale gets the next receipt number of this till (tillNumber) and the
// till's open shift; without one it is refused (AppError). Without payments it is paid in cash, in full.
// Payments that do not add up to the total, a negative amount, cash received below the cash part, or a
// negative discount fail with AppError before anything is written.
// postId, made by newPostId where the sale is rung up and kept until the answer is known, makes a
// retried posting safe: a sale already stored under it is answered as posted and nothing is written.
PostedSale postSale(Database &db, const QList<SaleLine> &lines, Kopecks receiptDiscount,
    std::optional<qint64> userId, const std::optional<SalePayments> &payments = std::nullopt,
    const QString &postId = {});
// A new id for a posting (a UUID).
QString newPostId();
// Stores the receipt with its items and movements, and leaves each variant at the line's purchase
// price (the later line wins when a variant comes twice). Returns the receipt id.
qint64 postReceipt(Database &db, const QList<ReceiptLine> &lines, std::optional<qint64> supplierId,
    const QString &note, std::optional<qint64> userId);
// reason: damaged, lost, count or other.
void postWriteoff(Database &db, qint64 variantId, double qty, const QString &reason, const QString &note,
    std::optional<qint64> userId);
// The stock of an imported row: a receipt movement of either sign, noted "Импорт".
void postImportStock(Database &db, qint64 variantId, double qty, std::optional<qint64> userId);
double currentQty(Database &db, qint64 variantId);
// The live stock of each variant, in the order given; an id of 0, a variant not stored yet, has none.
QList<std::optional<double>> currentQtys(Database &db, const QList<qint64> &variantIds);
// Whether some line asks for more than its variant's live stock (not the snapshot the line was made
// from): what a sale asks about before it goes below zero. Stops at the first line short.
bool anyLineShort(Database &db, const QList<SaleLine> &lines);

// saveProduct, and for a new product with an opening quantity above 0 a goods receipt of it for the
// first variant (the lowest id) at openingPrice, with no supplier, note or user; one document, so
// a crash or a failing receipt never leaves the product stored without the stock the owner typed.
// A stored product (an id) takes no opening quantity. Returns the product id.
qint64 saveProductWithOpening(
    Database &db, const ProductRecord &product, double openingQty, Kopecks openingPrice);
