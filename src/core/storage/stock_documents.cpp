#include "core/storage/stock_documents.h"

#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"
#include "core/base/texts.h"

#include "core/storage/exchange_queries.h"
#include "core/storage/row_values.h"
#include "core/storage/savepoint.h"
#include "core/storage/search_text.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_list_cache.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Above 2^53 kopecks a double no longer holds every whole kopeck, and sums could overflow qint64;
// no shop reaches it, so a line or a sale beyond it is bad input, not money.
constexpr double kMaxAmount = 9007199254740992.0;

void requireFinite(double qty)
{
    // NaN would bind as NULL and fail on a NOT NULL column with an engine text the cashier cannot
    // read; an infinity would be stored and poison every later sum of the ledger.
    if (!std::isfinite(qty))
        throw AppError(texts::errors::qtyNotFinite());
}

} // namespace

qint64 lineTotal(const SaleLine &line)
{
    // Held within range rather than converted out of it; postSale refuses such lines anyway.
    const qint64 amount = grossKopecks(line.qty, line.price);
    qint64 total = 0;
    if (__builtin_sub_overflow(amount, line.discount, &total))
        return line.discount < 0 ? std::numeric_limits<qint64>::max() : 0;
    return std::max<qint64>(total, 0);
}

namespace {

// Sums the lines as the sale stores them; refuses what cannot be money.
Kopecks saleSubtotal(const QList<SaleLine> &lines, QList<Kopecks> &totals)
{
    Kopecks subtotal = 0;
    totals.reserve(lines.size());
    for (const SaleLine &line : lines) {
        requireFinite(line.qty);
        if (line.discount < 0)
            throw AppError(texts::errors::negativeDiscount());
        if (std::fabs(line.qty * double(line.price)) >= kMaxAmount)
            throw AppError(texts::errors::lineTooLarge());
        totals.append(lineTotal(line));
        subtotal += totals.last();
        if (double(subtotal) >= kMaxAmount)
            throw AppError(texts::errors::saleTooLarge());
    }
    return subtotal;
}

SalePayments checkedPayments(const std::optional<SalePayments> &given, Kopecks total)
{
    if (!given)
        return { total, 0, std::nullopt };
    const SalePayments &p = *given;
    if (p.cash < 0 || p.card < 0 || p.cash_received.value_or(0) < 0)
        throw AppError(texts::payments::negativeAmount());
    if (p.cash > kMaxGrossKopecks || p.card > kMaxGrossKopecks || p.cash + p.card != total)
        throw AppError(texts::payments::sumMismatch(formatMoney(total)));
    if (p.cash_received && *p.cash_received < p.cash)
        throw AppError(texts::payments::receivedTooLittle());
    return p;
}

// A row per way of paying that took a part; a sale of 0 keeps one cash row of 0, so that every
// sale has its payments and they always add up to its total.
void storePayments(Database &db, qint64 saleId, const SalePayments &p)
{
    const QString sql = QStringLiteral("INSERT INTO sale_payments (sale_id, method, amount_kopecks, "
                                       "cash_received, change_kopecks) VALUES (?, ?, ?, ?, ?)");
    if (p.cash > 0 || p.card == 0) {
        const QVariant received = p.cash_received ? QVariant(*p.cash_received) : QVariant();
        const QVariant change = p.cash_received ? QVariant(*p.cash_received - p.cash) : QVariant();
        db.execute(sql, { saleId, QStringLiteral("cash"), p.cash, received, change });
    }
    if (p.card > 0)
        db.execute(sql, { saleId, QStringLiteral("card"), p.card, QVariant(), QVariant() });
}

} // namespace

namespace {

// The sale stored under a posting's id, if any.
std::optional<PostedSale> postedUnder(Database &db, const QString &postId)
{
    if (postId.isEmpty())
        return std::nullopt;
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT id, till, receipt_no, total FROM sales WHERE post_id = ?"), { postId });
    if (rows.isEmpty())
        return std::nullopt;
    const Row &row = rows.first();
    return PostedSale { row.at(0).toLongLong(), row.at(1).toLongLong(), row.at(2).toLongLong(),
        row.at(3).toLongLong() };
}

} // namespace

QString newPostId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

PostedSale postNewSale(Database &db, const QList<SaleLine> &lines, Kopecks receiptDiscount,
    std::optional<qint64> userId, const std::optional<SalePayments> &payments, const QString &postId)
{
    if (receiptDiscount < 0)
        throw AppError(texts::errors::negativeDiscount());
    QList<Kopecks> totals;
    const Kopecks subtotal = saleSubtotal(lines, totals);
    const Kopecks discount = std::min(receiptDiscount, subtotal);
    const SalePayments paid = checkedPayments(payments, subtotal - discount);

    StockListCache::Change change(db);
    Savepoint document(db);
    // The sale's row is the document's first statement: its number and shift are found by the
    // insert itself, so the write lock is asked for before anything is read.
    PostedSale sale { 0, 1, 0, subtotal - discount };
    sale.id = db.execute(QStringLiteral(
                             "INSERT INTO sales (user_id, subtotal, discount, total, till, receipt_no, "
                             "shift_id, post_id) SELECT ?, ?, ?, ?, t.till, "
                             "(SELECT COALESCE(MAX(receipt_no), 0) + 1 FROM sales WHERE till = t.till), "
                             "(SELECT id FROM shifts WHERE till = t.till AND closed_at IS NULL), ? "
                             "FROM (SELECT %1 AS till) t")
                             .arg(tillNumberSql()),
                    { nullable(userId), subtotal, discount, sale.total, nullable(emptyToNull(postId)) })
                  .lastInsertId;
    const Row numbered
        = db.select(QStringLiteral("SELECT till, receipt_no, shift_id FROM sales WHERE id = ?"), { sale.id })
              .first();
    // A sale is money in a drawer: without an open shift there is no drawer to count it in.
    if (numbered.at(2).isNull())
        throw AppError(texts::shift::noOpenShift());
    sale.till = numbered.at(0).toLongLong();
    sale.receipt_no = numbered.at(1).toLongLong();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const SaleLine &line = lines.at(i);
        db.execute(QStringLiteral("INSERT INTO sale_items (sale_id, variant_id, qty, price, discount, total) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
            { sale.id, line.variant_id, line.qty, line.price, line.discount, totals.at(i) });
        db.execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, sale_id, user_id) "
                                  "VALUES (?, ?, 'sale', ?, ?)"),
            { line.variant_id, -line.qty, sale.id, nullable(userId) });
        change.moveStock(line.variant_id);
    }
    storePayments(db, sale.id, paid);
    document.release();
    change.commit();
    return sale;
}

} // namespace

PostedSale postSale(Database &db, const QList<SaleLine> &lines, Kopecks receiptDiscount,
    std::optional<qint64> userId, const std::optional<SalePayments> &payments, const QString &postId)
{
    if (const std::optional<PostedSale> posted = postedUnder(db, postId))
        return *posted;
    try {
        return postNewSale(db, lines, receiptDiscount, userId, payments, postId);
    } catch (const DatabaseError &) {
        // Another till's retry of the same posting may have stored it in between; a lookup that fails
        // too leaves the first failure to tell.
        std::optional<PostedSale> posted;
        try {
            posted = postedUnder(db, postId);
        } catch (const DatabaseError &) { }
        if (posted)
            return *posted;
        throw;
    }
}

qint64 postReceipt(Database &db, const QList<ReceiptLine> &lines, std::optional<qint64> supplierId,
    const QString &note, std::optional<qint64> userId)
{
    for (const ReceiptLine &line : lines)
        requireFinite(line.qty);

    StockListCache::Change change(db);
    Savepoint document(db);
    const qint64 receiptId
        = db.execute(QStringLiteral("INSERT INTO receipts (supplier_id, user_id, note) VALUES (?, ?, ?)"),
                { nullable(supplierId), nullable(userId), nullable(emptyToNull(note)) })
              .lastInsertId;
    for (const ReceiptLine &line : lines) {
        db.execute(QStringLiteral("INSERT INTO receipt_items (receipt_id, variant_id, qty, purchase_price) "
                                  "VALUES (?, ?, ?, ?)"),
            { receiptId, line.variant_id, line.qty, line.purchase_price });
        db.execute(
            QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, receipt_id, user_id) "
                           "VALUES (?, ?, 'receipt', ?, ?)"),
            { line.variant_id, line.qty, receiptId, nullable(userId) });
        db.execute(QStringLiteral("UPDATE variants SET purchase_price = ? WHERE id = ?"),
            { line.purchase_price, line.variant_id });
        change.touchVariant(line.variant_id);
    }
    document.release();
    change.commit();
    return receiptId;
}

void postWriteoff(Database &db, qint64 variantId, double qty, const QString &reason, const QString &note,
    std::optional<qint64> userId)
{
    requireFinite(qty);
    StockListCache::Change change(db);
    db.execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, reason, note, user_id) "
                              "VALUES (?, ?, 'writeoff', ?, ?, ?)"),
        { variantId, -qty, reason, nullable(emptyToNull(note)), nullable(userId) });
    change.moveStock(variantId);
    change.commit();
}

void postImportStock(Database &db, qint64 variantId, double qty, std::optional<qint64> userId)
{
    requireFinite(qty);
    StockListCache::Change change(db);
    db.execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, note, user_id) "
                              "VALUES (?, ?, 'receipt', 'Импорт', ?)"),
        { variantId, qty, nullable(userId) });
    change.moveStock(variantId);
    change.commit();
}

double currentQty(Database &db, qint64 variantId)
{
    // The ledger's sum as its trigger keeps it; a variant that never moved has no row, and 0 stock.
    const QList<Row> rows
        = db.select(QStringLiteral("SELECT qty FROM stock_totals WHERE variant_id = ?"), { variantId });
    return rows.isEmpty() ? 0.0 : rows.first().value(u"qty").toDouble();
}

QList<std::optional<double>> currentQtys(Database &db, const QList<qint64> &variantIds)
{
    QList<std::optional<double>> quantities;
    quantities.reserve(variantIds.size());
    for (const qint64 id : variantIds)
        quantities.append(id ? std::optional(currentQty(db, id)) : std::nullopt);
    return quantities;
}

bool anyLineShort(Database &db, const QList<SaleLine> &lines)
{
    return std::any_of(lines.cbegin(), lines.cend(),
        [&db](const SaleLine &line) { return line.qty > currentQty(db, line.variant_id); });
}

qint64 saveProductWithOpening(
    Database &db, const ProductRecord &product, double openingQty, qint64 openingPrice)
{
    // Both writes nest their savepoints in this one; their cache changes then find a transaction open
    // and leave the stock list to be read afresh.
    Savepoint document(db);
    const qint64 productId = saveProduct(db, product);
    if (product.id == 0 && openingQty > 0) {
        postReceipt(db, { ReceiptLine { firstVariantId(db, productId), openingQty, openingPrice } },
            std::nullopt, QString(), std::nullopt);
    }
    document.release();
    return productId;
}
