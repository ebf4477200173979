/*
 * Rebuilds a printed receipt from stored rows and keeps the shop's details in the settings. Sales
 * and returns each read a head row first, then their lines through the shared kItemFrom fragment
 * and lineOf, so both line queries must deliver the same column names. A sale takes its totals
 * from the head row and its payment from a separate table, while a return adds its total up from
 * its lines.
 */
#include "core/storage/receipt_print_queries.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/row_values.h"
#include "core/storage/savepoint.h"
#include "core/storage/settings_repository.h"

namespace {

const QString kAddressKey = QStringLiteral("shop_address");
const QString kInnKey = QStringLiteral("shop_inn");
const QString kPrintAfterSaleKey = QStringLiteral("receipt_print_after_sale");

// The tail of a SELECT list plus its joins: the text before it must end with a comma, and the text
// after it starts at WHERE. %1 is the item table, known as i, which needs a variant_id column.
const QString kItemFrom = QStringLiteral(
    "p.title, v.name AS variant_name, p.unit, "
    "(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count "
    "FROM %1 i JOIN variants v ON v.id = i.variant_id JOIN products p ON p.id = v.product_id ");

// Expects qty, price, discount and total next to the kItemFrom columns; a query whose table names
// them differently has to alias them.
PrintedReceiptLine lineOf(const Row &row)
{
    PrintedReceiptLine line;
    line.label = productLabel(row.value(u"title").toString(), row.value(u"variant_name").toString(),
        row.value(u"variant_count").toLongLong());
    line.qty = row.value(u"qty").toDouble();
    line.unit = row.value(u"unit").toString();
    line.price = row.value(u"price").toLongLong();
    line.discount = row.value(u"discount").toLongLong();
    line.amount = row.value(u"total").toLongLong();
    return line;
}

// Call it after receipt.total is set, because a sale without payment rows takes its cash amount
// from there.
void readSalePayments(Database &db, qint64 saleId, PrintedReceipt &receipt)
{
    const QList<Row> rows = db.select(QStringLiteral("SELECT method, amount_kopecks, cash_received, "
                                                     "change_kopecks FROM sale_payments WHERE sale_id = ?"),
        { saleId });
    // A sale stored before payments were recorded was paid in cash.
    if (rows.isEmpty())
        receipt.cash = receipt.total;
    for (const Row &row : rows) {
        // A method other than "card" counts as cash. Amounts are assigned and not added up, so
        // with two rows of one method the later one read would replace the earlier.
        if (row.value(u"method").toString() == u"card") {
            receipt.card = row.value(u"amount_kopecks").toLongLong();
            continue;
        }
        receipt.cash = row.value(u"amount_kopecks").toLongLong();
        // NULL means no amount handed over was stored, which is kept apart from a stored zero by
        // leaving the field untouched.
        if (!row.value(u"cash_received").isNull())
            receipt.cash_received = row.value(u"cash_received").toLongLong();
        receipt.change = row.value(u"change_kopecks").toLongLong();
    }
}

} // namespace

std::optional<PrintedReceipt> saleReceipt(Database &db, qint64 saleId)
{
    // The LEFT JOIN keeps a sale whose user is not found; its cashier is then an empty text. The
    // engine converts the time to local, so the receipt shows it as returned.
    const QList<Row> heads = db.select(
        QStringLiteral("SELECT s.till, s.receipt_no, datetime(s.created_at, 'localtime') AS created_at, "
                       "u.display_name AS user_name, s.subtotal, s.discount, s.total "
                       "FROM sales s LEFT JOIN users u ON u.id = s.user_id WHERE s.id = ?"),
        { saleId });
    if (heads.isEmpty())
        return std::nullopt;
    const Row &head = heads.first();
    PrintedReceipt receipt;
    receipt.number
        = formatReceiptNo(head.value(u"till").toLongLong(), head.value(u"receipt_no").toLongLong());
    receipt.created_at = head.value(u"created_at").toString();
    receipt.cashier = head.value(u"user_name").toString();
    receipt.subtotal = head.value(u"subtotal").toLongLong();
    receipt.discount = head.value(u"discount").toLongLong();
    receipt.total = head.value(u"total").toLongLong();
    for (const Row &row : db.select(QStringLiteral("SELECT i.qty, i.price, i.discount, i.total, ")
                 + kItemFrom.arg(QStringLiteral("sale_items"))
                 + QStringLiteral("WHERE i.sale_id = ? ORDER BY i.id"),
             { saleId }))
        receipt.lines.append(lineOf(row));
    readSalePayments(db, saleId, receipt);
    return receipt;
}

std::optional<PrintedReceipt> returnReceipt(Database &db, qint64 returnId)
{
    const QList<Row> heads = db.select(
        QStringLiteral("SELECT r.id, datetime(r.created_at, 'localtime') AS created_at, "
                       "u.display_name AS user_name, r.refund_cash, r.refund_card, s.till, s.receipt_no "
                       "FROM returns r LEFT JOIN users u ON u.id = r.user_id "
                       "LEFT JOIN sales s ON s.id = r.sale_id WHERE r.id = ?"),
        { returnId });
    if (heads.isEmpty())
        return std::nullopt;
    const Row &head = heads.first();
    PrintedReceipt receipt;
    receipt.is_return = true;
    // A return is numbered by its row id alone, without the till that formatReceiptNo puts into a
    // sale's number.
    receipt.number = QString::number(head.value(u"id").toLongLong());
    // The sale is joined with LEFT JOIN, so a return with no matching sale still prints and
    // sale_number is left unset.
    if (!head.value(u"receipt_no").isNull())
        receipt.sale_number
            = formatReceiptNo(head.value(u"till").toLongLong(), head.value(u"receipt_no").toLongLong());
    receipt.created_at = head.value(u"created_at").toString();
    receipt.cashier = head.value(u"user_name").toString();
    receipt.cash = head.value(u"refund_cash").toLongLong();
    receipt.card = head.value(u"refund_card").toLongLong();
    // A line gives back its refund; the price shown is that refund per unit, so that quantity times
    // price reads as the amount even where the sale's discounts were shared out over the lines.
    for (const Row &row :
        db.select(QStringLiteral("SELECT i.qty, i.refund_kopecks AS total, 0 AS discount, "
                                 "CAST(round(i.refund_kopecks / i.qty) AS INTEGER) AS price, ")
                + kItemFrom.arg(QStringLiteral("return_items"))
                + QStringLiteral("WHERE i.return_id = ? ORDER BY i.id"),
            { returnId })) {
        // The price is rounded to whole kopecks but the amount is the stored refund: 1000 kopecks
        // for 3 units shows a price of 333 and an amount of 1000.
        receipt.lines.append(lineOf(row));
        // Summing the unrounded amounts keeps the total equal to the refunds of the lines; price
        // times quantity would give 999 in that example.
        receipt.subtotal += receipt.lines.last().amount;
    }
    receipt.total = receipt.subtotal;
    return receipt;
}

ShopDetails shopDetails(Database &db)
{
    ShopDetails details;
    details.address = getSetting(db, kAddressKey).value_or(QString());
    details.inn = getSetting(db, kInnKey).value_or(QString());
    // A setting that was never stored compares unequal to "1", so printing after a sale is off
    // until it is switched on.
    details.print_after_sale = getSetting(db, kPrintAfterSaleKey) == QStringLiteral("1");
    return details;
}

void saveShopDetails(Database &db, const ShopDetails &details)
{
    // The check sees the same trimmed text that is stored. Blanks alone count as empty, pass
    // without validation and clear the number.
    const QString inn = details.inn.trimmed();
    if (!inn.isEmpty() && !isValidInn(inn))
        throw AppError(texts::slip::innInvalid());
    // Opened only after the check, so a refused number writes nothing. The three settings form one
    // record, and release() comes after the last of them.
    Savepoint document(db);
    setSetting(db, kAddressKey, details.address.trimmed());
    setSetting(db, kInnKey, inn);
    setSetting(db, kPrintAfterSaleKey, details.print_after_sale ? QStringLiteral("1") : QStringLiteral("0"));
    document.release();
}
