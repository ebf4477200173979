#pragma once

#include "core/base/formatting.h"
#include "core/base/kopecks.h"

#include "core/sales/refunds.h"
#include "core/storage/database.h"

#include <optional>

// Returns of goods: what the return screen shows of a sale, and the return document itself.

// One line of a sale with what its returns have taken back so far.
struct ReturnableItem {
    qint64 sale_item_id = 0;
    qint64 variant_id = 0;
    QString title;
    QString variant_name;
    qint64 variant_count = 0;
    QString unit; // pcs, kg, l or m
    double sold_qty = 0;
    Kopecks price = 0;
    Kopecks total = 0; // after the line's own discount
    Kopecks paid = 0; // total less the line's share of the receipt discount (spreadDiscount)
    double returned_qty = 0;
    Kopecks refunded = 0;

    RefundableLine refundable() const { return { sold_qty, paid, returned_qty, refunded }; }
    // What is left to return, in quantity (at three decimals) and in money.
    double returnableQty() const { return ::returnableQty(refundable()); }
    Kopecks refundableKopecks() const { return paid - refunded; }
    // What returning qty of the line gives back now (refundFor; throws AppError the same way).
    Kopecks refundOf(double qty) const { return refundFor(refundable(), qty); }
};

struct ReturnableSale {
    qint64 id = 0;
    qint64 till = 1;
    qint64 receipt_no = 0;
    QString created_at; // local "YYYY-MM-DD HH:MM:SS"
    std::optional<QString> user_name;
    Kopecks subtotal = 0;
    Kopecks discount = 0;
    Kopecks total = 0;
    PaidSplit paid; // by payment type, with what earlier returns gave back in each
    QList<ReturnableItem> items; // in the order they were sold

    QString number() const { return formatReceiptNo(till, receipt_no); }
};

// The sale with every line's sold, returned and refundable amounts; none when there is no such sale.
std::optional<ReturnableSale> saleForReturn(Database &db, qint64 saleId);
// The same, found by its receipt number as parseReceiptNo reads it.
std::optional<ReturnableSale> saleForReturn(Database &db, const ReceiptNo &number);

// A sale of a day's list to pick from.
struct SaleListRow {
    qint64 id = 0;
    qint64 till = 1;
    qint64 receipt_no = 0;
    QString created_at; // local "YYYY-MM-DD HH:MM:SS"
    Kopecks total = 0;
    qint64 items = 0;
    std::optional<QString> user_name;
    bool operator==(const SaleListRow &) const = default;
};

// The sales of a local day ("YYYY-MM-DD"), the latest first.
QList<SaleListRow> salesOfDay(Database &db, const QString &day);

// One line of a return. With a sale it names the sale item (its variant is the item's); without a
// receipt it names the variant and the unit price paid back.
struct ReturnLine {
    qint64 sale_item_id = 0;
    qint64 variant_id = 0;
    double qty = 0;
    Kopecks price = 0; // without a receipt only
    bool damaged = false; // back to stock and written off as damaged in the same document
};

struct ReturnRequest {
    std::optional<qint64> sale_id; // none: a return without a receipt
    QList<ReturnLine> lines;
    QString reason; // optional
    QString note; // required without a receipt
    RefundMethod method = RefundMethod::AsPaid;
};

struct PostedReturn {
    qint64 id = 0;
    Kopecks refund = 0;
    RefundSplit split;
};

// Stores the return in one transaction: the return and its lines, a movement of kind "return" per
// line that brings the goods back to stock, and for a damaged line a write-off of the same quantity
// with the reason "damaged". With a sale each line gets refundFor of its item (the sale item may come
// more than once; never more than sold less returned in all); without a receipt each line gets
// grossKopecks of its quantity and price, only an owner may post it and a note is required. The
// refund is split by splitRefund over the sale's payments (a return without a receipt: all cash,
// unless the method says card). The return gets the till's open shift and is refused without one. Every
// refusal is an AppError in Russian, and nothing is written then.
PostedReturn postReturn(Database &db, const ReturnRequest &request, std::optional<qint64> userId);
