/*
 * Reads past sales back with what can still be returned, and posts the return documents. Both
 * saleForReturn lookups go through firstSale to returnableSale, which joins the sale's head row
 * with its lines, earlier returns and share of the receipt discount. postReturn inserts the
 * return's row, reads the sale again through the same path, plans every line before storing one,
 * then writes lines and stock movements and finally the refund split. A refusal anywhere is a
 * throw, and the savepoint's destructor takes back whatever was already inserted.
 */
#include "core/storage/returns_repository.h"

#include "core/base/exact_amounts.h"
#include "core/base/texts.h"

#include "core/storage/local_day_bounds.h"
#include "core/storage/row_values.h"
#include "core/storage/savepoint.h"
#include "core/storage/search_text.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_list_cache.h"

#include <QHash>

#include <cmath>

namespace {

// The counts and sums are subqueries, not joins: joining lines, payments and returns together
// would multiply the rows and inflate the sums. A SUM over no rows is null, which returnableSale
// relies on to tell "no payments" from a payment of 0. The LEFT JOIN keeps a sale that has no
// user. The text ends in a blank because callers append their WHERE to it.
const QString kSaleHead = QStringLiteral(
    "SELECT s.id, s.till, s.receipt_no, datetime(s.created_at, 'localtime') AS created_at, "
    "u.display_name AS user_name, s.subtotal, s.discount, s.total, "
    "(SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id) AS items, "
    "(SELECT SUM(amount_kopecks) FROM sale_payments p WHERE p.sale_id = s.id AND p.method = 'cash') AS cash, "
    "(SELECT SUM(amount_kopecks) FROM sale_payments p WHERE p.sale_id = s.id AND p.method = 'card') AS card, "
    "(SELECT SUM(refund_cash) FROM returns r WHERE r.sale_id = s.id) AS cash_back, "
    "(SELECT SUM(refund_card) FROM returns r WHERE r.sale_id = s.id) AS card_back "
    "FROM sales s LEFT JOIN users u ON u.id = s.user_id ");

// Unlike the sums of the head, these are coalesced to 0, so a line never returned reads as 0
// returned and 0 refunded. The order by id fixes the order in which the discount is spread and the
// lines are shown.
const QString kSaleItems = QStringLiteral(
    "SELECT i.id, i.variant_id, i.qty, i.price, i.total, p.title, v.name AS variant_name, p.unit, "
    "(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count, "
    "(SELECT COALESCE(SUM(r.qty), 0) FROM return_items r WHERE r.sale_item_id = i.id) AS returned, "
    "(SELECT COALESCE(SUM(r.refund_kopecks), 0) FROM return_items r WHERE r.sale_item_id = i.id) AS refunded "
    "FROM sale_items i JOIN variants v ON v.id = i.variant_id JOIN products p ON p.id = v.product_id "
    "WHERE i.sale_id = ? ORDER BY i.id");

// Leaves paid at 0: a line's share of the receipt discount depends on all the lines, so
// returnableSale fills it in once they have been read. Until then the item's refund amounts mean
// nothing.
ReturnableItem returnableItem(const Row &row)
{
    ReturnableItem item;
    item.sale_item_id = row.value(u"id").toLongLong();
    item.variant_id = row.value(u"variant_id").toLongLong();
    item.title = row.value(u"title").toString();
    item.variant_name = row.value(u"variant_name").toString();
    item.variant_count = row.value(u"variant_count").toLongLong();
    item.unit = row.value(u"unit").toString();
    item.sold_qty = row.value(u"qty").toDouble();
    item.price = row.value(u"price").toLongLong();
    item.total = row.value(u"total").toLongLong();
    // Quantities are doubles, and a sum such as 0.1 + 0.2 comes back slightly off; rounding keeps
    // that residue out of the comparison with the sold quantity.
    item.returned_qty = roundStockQty(row.value(u"returned").toDouble());
    item.refunded = row.value(u"refunded").toLongLong();
    return item;
}

// The head must be a row of kSaleHead, as the columns are read by its aliases. The lines take a
// second query.
ReturnableSale returnableSale(Database &db, const Row &head)
{
    ReturnableSale sale;
    sale.id = head.value(u"id").toLongLong();
    sale.till = head.value(u"till").toLongLong();
    sale.receipt_no = head.value(u"receipt_no").toLongLong();
    sale.created_at = head.value(u"created_at").toString();
    sale.user_name = optionalText(head.value(u"user_name"));
    sale.subtotal = head.value(u"subtotal").toLongLong();
    sale.discount = head.value(u"discount").toLongLong();
    sale.total = head.value(u"total").toLongLong();
    // A sale without payment rows was paid in cash.
    const bool anyPayment = !head.value(u"cash").isNull() || !head.value(u"card").isNull();
    // With no payment rows both sums are null, so a sale of 50000 counts as 50000 in cash and 0 by
    // card. If only card rows exist, the cash sum is null but anyPayment is true, and the null
    // reads as 0 rather than as the total.
    sale.paid.cash_paid = anyPayment ? head.value(u"cash").toLongLong() : sale.total;
    sale.paid.card_paid = head.value(u"card").toLongLong();
    sale.paid.cash_refunded = head.value(u"cash_back").toLongLong();
    sale.paid.card_refunded = head.value(u"card_back").toLongLong();

    // Built in step with sale.items, so that index i means the same line in both lists and in the
    // shares that come back.
    QList<DiscountedLine> lines;
    for (const Row &row : db.select(kSaleItems, { sale.id })) {
        sale.items.append(returnableItem(row));
        lines.append({ sale.items.last().sale_item_id, sale.items.last().total });
    }
    const QList<Kopecks> shares = spreadDiscount(lines, sale.discount);
    // A line with a total of 60000 and a share of 6000 was really paid 54000, and refunds are
    // worked out from that, not from the shelf price.
    for (qsizetype i = 0; i < sale.items.size(); ++i)
        sale.items[i].paid = sale.items.at(i).total - shares.at(i);
    return sale;
}

// The params must follow the order of the question marks in the WHERE text, as the head query has
// none of its own. No match is an empty optional, not an error.
std::optional<ReturnableSale> firstSale(Database &db, const QString &where, const Params &params)
{
    const QList<Row> rows = db.select(kSaleHead + where, params);
    if (rows.isEmpty())
        return std::nullopt;
    return returnableSale(db, rows.first());
}

struct PlannedLine {
    ReturnLine line;
    Kopecks refund = 0;
};

// The finite check comes first, so that NaN and infinity get their own message and never reach the
// conversion. A quantity that has no value in thousandths counts as 0 and is refused like a
// negative one.
void requireQty(double qty)
{
    if (!std::isfinite(qty))
        throw AppError(texts::errors::qtyNotFinite());
    if (qtyThousandths(qty).value_or(0) <= 0)
        throw AppError(texts::returns::qtyNotPositive());
}

// Each line against its item, in order: a sale item named twice is returned from what the first
// left, so the document as a whole never goes beyond what was sold.
QList<PlannedLine> planWithSale(const ReturnableSale &sale, const QList<ReturnLine> &lines)
{
    // A working copy of the items, updated as lines are planned, while the sale itself stays as it
    // was read.
    QHash<qint64, ReturnableItem> items;
    for (const ReturnableItem &item : sale.items)
        items.insert(item.sale_item_id, item);
    QList<PlannedLine> planned;
    for (const ReturnLine &line : lines) {
        requireQty(line.qty);
        auto found = items.find(line.sale_item_id);
        if (found == items.end())
            throw AppError(texts::returns::itemNotInSale());
        PlannedLine p { line, found->refundOf(line.qty) };
        // The variant is taken from the sale item, whatever the request said, so stock comes back
        // to the goods that were sold.
        p.line.variant_id = found->variant_id;
        // Must follow refundOf and change both figures. With 3 sold and two request lines of 2
        // each, the first leaves returned_qty at 2, so the second is judged against the 1 that
        // remains.
        found->returned_qty = roundStockQty(found->returned_qty + line.qty);
        found->refunded += p.refund;
        planned.append(p);
    }
    return planned;
}

// Who may take goods back without a receipt, and what they must say about it.
void requireOwnerAndNote(Database &db, const ReturnRequest &request, std::optional<qint64> userId)
{
    // Without a user id there is no row, and the return is refused just as for an unknown user or
    // another role.
    const QList<Row> role = userId
        ? db.select(QStringLiteral("SELECT role FROM users WHERE id = ?"), { *userId })
        : QList<Row> {};
    if (role.isEmpty() || role.first().at(0).toString() != u"owner")
        throw AppError(texts::returns::ownerOnly());
    if (request.note.trimmed().isEmpty())
        throw AppError(texts::returns::noteRequired());
}

// No sale limits the quantity or price here, so the lines are bounded only by these checks. A
// price of 0 is accepted: the goods come back and no money is paid.
QList<PlannedLine> planWithoutReceipt(const QList<ReturnLine> &lines)
{
    QList<PlannedLine> planned;
    for (const ReturnLine &line : lines) {
        requireQty(line.qty);
        if (line.price < 0)
            throw AppError(texts::returns::negativePrice());
        // Tried in floating point before grossKopecks turns the product into whole kopecks, so an
        // oversized line is refused before that conversion.
        if (std::fabs(line.qty * double(line.price)) >= double(kMaxGrossKopecks))
            throw AppError(texts::errors::lineTooLarge());
        // The sale item is set to 0 even if the request named one; storeLine writes that 0 as
        // null.
        planned.append({ ReturnLine { 0, line.variant_id, line.qty, line.price, line.damaged },
            grossKopecks(line.qty, line.price) });
    }
    return planned;
}

// Undamaged goods make one movement, damaged ones two: for a quantity of 2, +2 as a return and -2
// as a write-off. Stock ends where it was, but the history shows both steps, tied together by the
// return's id.
void storeLine(
    Database &db, qint64 returnId, const PlannedLine &p, std::optional<qint64> userId, const QVariant &note)
{
    const ReturnLine &line = p.line;
    db.execute(QStringLiteral("INSERT INTO return_items (return_id, sale_item_id, variant_id, qty, "
                              "refund_kopecks, damaged) VALUES (?, ?, ?, ?, ?, ?)"),
        { returnId, line.sale_item_id ? QVariant(line.sale_item_id) : QVariant(), line.variant_id, line.qty,
            p.refund, line.damaged ? 1 : 0 });
    db.execute(
        QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, note, return_id, user_id) "
                       "VALUES (?, ?, 'return', ?, ?, ?)"),
        { line.variant_id, line.qty, note, returnId, nullable(userId) });
    if (line.damaged) {
        db.execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, reason, note, "
                                  "return_id, user_id) VALUES (?, ?, 'writeoff', 'damaged', ?, ?, ?)"),
            { line.variant_id, -line.qty, texts::returns::damagedNote(), returnId, nullable(userId) });
    }
}

} // namespace

std::optional<ReturnableSale> saleForReturn(Database &db, qint64 saleId)
{
    return firstSale(db, QStringLiteral("WHERE s.id = ?"), { saleId });
}

std::optional<ReturnableSale> saleForReturn(Database &db, const ReceiptNo &number)
{
    return firstSale(
        db, QStringLiteral("WHERE s.till = ? AND s.receipt_no = ?"), { number.till, number.number });
}

QList<SaleListRow> salesOfDay(Database &db, const QString &day)
{
    Params params;
    // Each call adds its value to params, so the two stand as separate statements in the order
    // their conditions appear in the query. Inside one concatenation the order of the calls would
    // not be guaranteed.
    const QString after = onOrAfterLocalDay(QStringLiteral("s.created_at"), day, params);
    const QString before = onOrBeforeLocalDay(QStringLiteral("s.created_at"), day, params);
    QList<SaleListRow> result;
    for (const Row &row : db.select(kSaleHead + QStringLiteral("WHERE ") + after + QStringLiteral(" AND ")
                 + before + QStringLiteral(" ORDER BY s.created_at DESC, s.id DESC"),
             params)) {
        result.append({ row.value(u"id").toLongLong(), row.value(u"till").toLongLong(),
            row.value(u"receipt_no").toLongLong(), row.value(u"created_at").toString(),
            row.value(u"total").toLongLong(), row.value(u"items").toLongLong(),
            optionalText(row.value(u"user_name")) });
    }
    return result;
}

PostedReturn postReturn(Database &db, const ReturnRequest &request, std::optional<qint64> userId)
{
    if (request.lines.isEmpty())
        throw AppError(texts::returns::nothingToReturn());
    // These refusals come before the savepoint is opened. A return against a sale needs neither
    // the owner nor a note.
    if (!request.sale_id)
        requireOwnerAndNote(db, request, userId);
    else if (db.select(QStringLiteral("SELECT 1 FROM sales WHERE id = ?"), { *request.sale_id }).isEmpty())
        throw AppError(texts::returns::saleNotFound());

    // Declared before the savepoint, so on a throw it is destroyed after it, when the rows have
    // already been rolled back.
    StockListCache::Change change(db);
    Savepoint document(db);
    // The return's row comes first, so the write lock is asked for (and waited for) before the sale
    // is read again; within the document no other return of the sale can come in between.
    const QString reason = request.reason.trimmed();
    const QString note = request.note.trimmed();
    PostedReturn posted;
    // The shift is looked up inside the insert itself. With no open shift the subquery gives null
    // and the row still goes in; the check that follows then throws, and the rollback removes it.
    posted.id = db.execute(QStringLiteral("INSERT INTO returns (sale_id, user_id, reason, note, shift_id) "
                                          "SELECT ?, ?, ?, ?, (SELECT id FROM shifts WHERE till = %1 "
                                          "AND closed_at IS NULL)")
                               .arg(tillNumberSql()),
                      { nullable(request.sale_id), nullable(userId), nullable(emptyToNull(reason)),
                          nullable(emptyToNull(note)) })
                    .lastInsertId;
    // The money goes back out of a drawer, so a return needs the till's open shift as a sale does.
    if (db.select(QStringLiteral("SELECT shift_id FROM returns WHERE id = ?"), { posted.id })
            .first()
            .at(0)
            .isNull())
        throw AppError(texts::shift::noOpenShift());
    // The new return has no lines yet, so the returned quantities read here are those of earlier
    // returns only.
    const std::optional<ReturnableSale> sale
        = request.sale_id ? saleForReturn(db, *request.sale_id) : std::nullopt;
    const QList<PlannedLine> planned
        = sale ? planWithSale(*sale, request.lines) : planWithoutReceipt(request.lines);

    // The whole refund has to be known before it is split, because the split is made once over the
    // sale's payments and not line by line.
    for (const PlannedLine &p : planned)
        posted.refund += p.refund;
    const PaidSplit paid = sale ? sale->paid : paidWithoutReceipt(posted.refund);
    posted.split = splitRefund(posted.refund, paid, request.method);
    // The history shows a return's movements with what the cashier wrote about it.
    const QVariant movementNote = !reason.isEmpty() ? QVariant(reason) : nullable(emptyToNull(note));
    // Storing starts only when every line has been planned, so a bad last line is refused before
    // the first movement is written.
    for (const PlannedLine &p : planned) {
        storeLine(db, posted.id, p, userId, movementNote);
        change.moveStock(p.line.variant_id);
    }
    // The row was inserted before the amounts could be known, so they are filled in now. The next
    // return of this sale reads them as cash_back and card_back.
    db.execute(QStringLiteral("UPDATE returns SET refund_cash = ?, refund_card = ? WHERE id = ?"),
        { posted.split.cash, posted.split.card, posted.id });
    // The order matters: the stock list change is committed only once the savepoint has been
    // released without an error.
    document.release();
    change.commit();
    return posted;
}
