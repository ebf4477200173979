/*
 * Runs stocktakes from start to close: a count is started, quantities are recorded by scan or by
 * hand, and the count is then posted or cancelled. Each line keeps the counted figure beside the
 * ledger quantity read when it was last written. Posting turns the differences into stock
 * movements, shortages as write-offs and surpluses as one receipt, and tells the stock list cache
 * which variants moved. Every change to a started count runs in a savepoint and calls requireOpen
 * before it writes, so a posted or cancelled count stays as it is.
 */
#include "core/storage/stocktake_repository.h"

#include "core/base/exact_amounts.h"
#include "core/base/texts.h"

#include "core/storage/barcode_lookup.h"
#include "core/storage/row_values.h"
#include "core/storage/savepoint.h"
#include "core/storage/stock_list_cache.h"
#include "core/storage/stock_query.h"

#include <cmath>

namespace {

// Quantities carry at most 3 places and the ledger keeps 6: a difference below that is a crumb of
// binary arithmetic, not a book.
constexpr double kCrumb = 5e-7;

// The difference as the ledger will store it.
const QString kDifference = QStringLiteral("round(l.counted - l.expected, 6)");

// A line's variant as the stock query reads it, then what was counted of it.
QString lineColumns()
{
    // The stock columns have to come first, because lineOf hands the same row to stockRowFrom.
    // There is no condition on archived products, so a line stays visible when its product is
    // archived during the count. The closing space lets callers append their WHERE directly.
    return QStringLiteral("SELECT ") + stockColumns()
        + QStringLiteral(", l.counted, l.expected, datetime(l.counted_at, 'localtime') AS counted_at "
                         "FROM count_lines l JOIN variants v ON v.id = l.variant_id "
                         "JOIN products p ON p.id = v.product_id ")
        + stockJoins() + u' ';
}

CountScope scopeOf(const QString &key)
{
    if (key == u"shop")
        return CountScope::Shop;
    // Any key other than "shop" and "category" reads as Scanned.
    return key == u"category" ? CountScope::Category : CountScope::Scanned;
}

CountStatus statusOf(const QString &key)
{
    if (key == u"posted")
        return CountStatus::Posted;
    // Any other key reads as Open here, but requireOpen does not depend on this: it compares the
    // stored text itself.
    return key == u"cancelled" ? CountStatus::Cancelled : CountStatus::Open;
}

CountLine lineOf(const Row &row)
{
    const StockRow variant = stockRowFrom(row);
    CountLine line;
    line.variant_id = variant.variant_id;
    line.title = variant.title;
    line.variant_name = variant.variant_name;
    line.variant_count = variant.variant_count;
    line.barcode = variant.barcode;
    line.purchase_price = variant.purchase_price;
    line.sale_price = variant.sale_price;
    // The line's own columns follow the 15 stock columns: counted at 15, expected at 16, the time
    // at 17.
    const int counted = stockColumnCount;
    line.counted = row.at(counted).toDouble();
    line.expected = row.at(counted + 1).toDouble();
    line.counted_at = row.at(counted + 2).toString();
    return line;
}

CountLine readLine(Database &db, qint64 countId, qint64 variantId)
{
    // The line must exist, since first() needs a row; countVariant calls this right after writing
    // it.
    return lineOf(db.select(lineColumns() + QStringLiteral("WHERE l.count_id = ? AND l.variant_id = ?"),
                        { countId, variantId })
                      .first());
}

// Every change of a count first makes sure it is still open: someone may have posted it meanwhile.
CountScope requireOpen(Database &db, qint64 countId)
{
    const QList<Row> rows
        = db.select(QStringLiteral("SELECT scope, status FROM counts WHERE id = ?"), { countId });
    // An unknown count id gives the same error as a closed count.
    if (rows.isEmpty() || rows.first().at(1).toString() != u"open")
        throw AppError(texts::stocktake::notOpen());
    return scopeOf(rows.first().at(0).toString());
}

// The live variants of a count's scope that have no line yet: "v" is the variant, "p" its product.
QString uncountedWhere()
{
    // Takes one parameter, the count id, which narrows the joined "c" to a single row. A count of
    // scope 'scanned' has no list of what should have been found, so it gives no rows.
    return QStringLiteral(
        "FROM variants v JOIN products p ON p.id = v.product_id, counts c "
        "WHERE c.id = ? AND c.scope <> 'scanned' AND p.archived = 0 "
        "AND (c.scope = 'shop' OR p.category_id = c.category_id) "
        "AND NOT EXISTS (SELECT 1 FROM count_lines l WHERE l.count_id = c.id AND l.variant_id = v.id)");
}

// Writes the counted quantity against the ledger of this moment; `add` counts on from the line's
// own figure, otherwise the figure is replaced.
CountLine countVariant(
    Database &db, qint64 countId, qint64 variantId, double qty, bool add, std::optional<qint64> userId)
{
    // The finite check is needed beside the comparison, because NaN < 0 is false and NaN would
    // pass.
    if (!std::isfinite(qty) || qty < 0)
        throw AppError(texts::stocktake::badQty());
    // The upsert relies on one line per count and variant. With 2 already counted, a quantity of 1
    // makes 3 when `add` is set and 1 when it is not. Either way expected is read from
    // stock_totals again, so a sale made since the previous scan is taken into account, and the
    // time and user become those of the latest write.
    Savepoint document(db);
    requireOpen(db, countId);
    // The line's own column named by its table: the server would not tell it from excluded's.
    db.execute(QStringLiteral("INSERT INTO count_lines (count_id, variant_id, counted, expected, counted_by) "
                              "VALUES (?, ?, round(?, 3), "
                              "COALESCE((SELECT qty FROM stock_totals WHERE variant_id = ?), 0), ?) "
                              "ON CONFLICT (count_id, variant_id) DO UPDATE SET counted = round(%1, 3), "
                              "expected = excluded.expected, counted_at = datetime('now'), "
                              "counted_by = excluded.counted_by")
                   .arg(add ? QStringLiteral("count_lines.counted + excluded.counted")
                            : QStringLiteral("excluded.counted")),
        { countId, variantId, qty, variantId, nullable(userId) });
    // Read back because the database does the rounding, the adding and the time stamp; the line
    // returned is the one stored.
    CountLine line = readLine(db, countId, variantId);
    document.release();
    return line;
}

CountHeader headerOf(const Row &row)
{
    // The positions follow kHeaderSelect, so a column added there in the middle shifts everything
    // read after it.
    CountHeader h;
    h.id = row.at(0).toLongLong();
    h.scope = scopeOf(row.at(1).toString());
    h.category_id = optionalId(row.at(2));
    h.category_name = optionalText(row.at(3));
    h.status = statusOf(row.at(4).toString());
    h.started_at = row.at(5).toString();
    h.started_by = optionalText(row.at(6));
    h.closed_at = optionalText(row.at(7));
    h.closed_by = optionalText(row.at(8));
    h.lines = row.at(9).toLongLong();
    return h;
}

// Left joins keep a count that has no category, no known user or, while open, nobody who closed
// it. The users table is joined twice, once for who started the count and once for who closed it.
// The 'localtime' modifier takes the stored times as UTC, which is what datetime('now') writes.
const QString kHeaderSelect = QStringLiteral(
    "SELECT c.id, c.scope, c.category_id, g.name, c.status, datetime(c.started_at, 'localtime'), "
    "su.display_name, datetime(c.closed_at, 'localtime'), cu.display_name, "
    "(SELECT COUNT(*) FROM count_lines l WHERE l.count_id = c.id) FROM counts c "
    "LEFT JOIN categories g ON g.id = c.category_id LEFT JOIN users su ON su.id = c.started_by "
    "LEFT JOIN users cu ON cu.id = c.closed_by ");

void closeCount(Database &db, qint64 countId, const QString &status, std::optional<qint64> receiptId,
    std::optional<qint64> userId)
{
    // Does not look at the current status; callers have to run requireOpen first.
    db.execute(QStringLiteral("UPDATE counts SET status = ?, closed_by = ?, closed_at = datetime('now'), "
                              "receipt_id = ? WHERE id = ?"),
        { status, nullable(userId), nullable(receiptId), countId });
}

// The surpluses as one goods receipt without a supplier, at each variant's purchase price, which
// therefore stays as it is.
std::optional<qint64> postSurpluses(Database &db, qint64 countId, std::optional<qint64> userId, qint64 &lines)
{
    // The probe, the receipt items and the movements all use this one tail, so they cover exactly
    // the same lines in the same order. Its "?" stands at the end of each statement, which is why
    // the count id is bound last.
    const QString where = QStringLiteral(" FROM count_lines l JOIN variants v ON v.id = l.variant_id "
                                         "WHERE l.count_id = ? AND %1 > 0 ORDER BY l.variant_id")
                              .arg(kDifference);
    // Checked first so that a count without surpluses leaves no empty receipt behind; `lines` then
    // keeps the caller's value.
    if (db.select(QStringLiteral("SELECT 1") + where + QStringLiteral(" LIMIT 1"), { countId }).isEmpty())
        return std::nullopt;
    // The receipt goes in first because the items and movements below refer to its id.
    const qint64 receiptId
        = db.execute(QStringLiteral("INSERT INTO receipts (supplier_id, user_id, note) VALUES (NULL, ?, ?)"),
                { nullable(userId), texts::stocktake::documentNote() })
              .lastInsertId;
    lines
        = db.execute(QStringLiteral("INSERT INTO receipt_items (receipt_id, variant_id, qty, purchase_price) "
                                    "SELECT ?, l.variant_id, %1, v.purchase_price")
                         .arg(kDifference)
                    + where,
                { receiptId, countId })
              .rowsAffected;
    // The count id is bound twice: once as the value stored in each movement, once to choose the
    // lines.
    db.execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, note, receipt_id, "
                              "user_id, count_id) SELECT l.variant_id, %1, 'receipt', ?, ?, ?, ?")
                   .arg(kDifference)
            + where,
        { texts::stocktake::documentNote(), receiptId, nullable(userId), countId, countId });
    return receiptId;
}

} // namespace

double CountLine::difference() const
{
    // Half a unit of the sixth decimal place is the limit, so a difference that kDifference would
    // round to 0 in SQL is 0 here too. Counting 0.3 against a stored 0.1 + 0.2 leaves about
    // -5.6e-17, which is reported as no difference.
    const double d = counted - expected;
    return std::fabs(d) < kCrumb ? 0.0 : d;
}

QString countScopeKey(CountScope scope)
{
    // These keys are stored in the database and read back by scopeOf, so the two must agree.
    switch (scope) {
    case CountScope::Shop:
        return QStringLiteral("shop");
    case CountScope::Category:
        return QStringLiteral("category");
    case CountScope::Scanned:
        break;
    }
    return QStringLiteral("scanned");
}

QString countStatusKey(CountStatus status)
{
    switch (status) {
    case CountStatus::Posted:
        return QStringLiteral("posted");
    case CountStatus::Cancelled:
        return QStringLiteral("cancelled");
    case CountStatus::Open:
        break;
    }
    return QStringLiteral("open");
}

qint64 startCount(
    Database &db, CountScope scope, std::optional<qint64> categoryId, std::optional<qint64> userId)
{
    // Throws in both mismatched cases: a category count without a category, and a category given
    // for another scope.
    if ((scope == CountScope::Category) != categoryId.has_value())
        throw AppError(texts::stocktake::categoryNeeded());
    // Status and start time are not listed, so the table's defaults supply them.
    return db
        .execute(QStringLiteral("INSERT INTO counts (scope, category_id, started_by) VALUES (?, ?, ?)"),
            { countScopeKey(scope), nullable(categoryId), nullable(userId) })
        .lastInsertId;
}

QList<CountHeader> listCounts(Database &db)
{
    QList<CountHeader> counts;
    for (const Row &row : db.select(kHeaderSelect + QStringLiteral("ORDER BY c.id DESC")))
        counts.append(headerOf(row));
    return counts;
}

std::optional<CountHeader> countById(Database &db, qint64 countId)
{
    const QList<Row> rows = db.select(kHeaderSelect + QStringLiteral("WHERE c.id = ?"), { countId });
    if (rows.isEmpty())
        return std::nullopt;
    return headerOf(rows.first());
}

CountScanResult addCountScan(Database &db, qint64 countId, const QString &code, std::optional<qint64> userId)
{
    const QString trimmed = code.trimmed();
    // A known code adds one unit to its variant's line, and countVariant makes the open check on
    // that path. An unknown code is kept with its number of scans, to be assigned later through
    // countUnknownAs.
    if (const auto match = findByBarcodeForms(db, trimmed))
        return { addCountUnit(db, countId, match->row.variant_id, userId), std::nullopt };
    // An empty scan gives a result with neither a line nor a code and writes nothing.
    if (trimmed.isEmpty())
        return {};
    Savepoint document(db);
    requireOpen(db, countId);
    db.execute(QStringLiteral("INSERT INTO count_unknown (count_id, code) VALUES (?, ?) "
                              "ON CONFLICT (count_id, code) DO UPDATE SET scans = count_unknown.scans + 1"),
        { countId, trimmed });
    const qint64 scans
        = db.select(QStringLiteral("SELECT scans FROM count_unknown WHERE count_id = ? AND code = ?"),
                { countId, trimmed })
              .first()
              .at(0)
              .toLongLong();
    document.release();
    return { std::nullopt, CountUnknownCode { trimmed, scans } };
}

CountLine addCountUnit(Database &db, qint64 countId, qint64 variantId, std::optional<qint64> userId)
{
    return countVariant(db, countId, variantId, 1, true, userId);
}

CountLine countUnknownAs(
    Database &db, qint64 countId, const QString &code, qint64 variantId, std::optional<qint64> userId)
{
    // Spans both the removal of the code and the counting of its units, so its scans cannot be
    // dropped without being counted, or counted and still listed. countVariant opens its own
    // savepoint inside this one.
    Savepoint document(db);
    requireOpen(db, countId);
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT scans FROM count_unknown WHERE count_id = ? AND code = ?"), { countId, code });
    // A code scanned 4 times adds 4 units to the variant; with no record of the code, 1 is added.
    // The code is compared as given, without trimming, so it should be passed as listCountUnknown
    // returned it.
    const double scans = rows.isEmpty() ? 1.0 : rows.first().at(0).toDouble();
    db.execute(
        QStringLiteral("DELETE FROM count_unknown WHERE count_id = ? AND code = ?"), { countId, code });
    CountLine line = countVariant(db, countId, variantId, scans, true, userId);
    document.release();
    return line;
}

CountLine setCountedQty(
    Database &db, qint64 countId, qint64 variantId, double qty, std::optional<qint64> userId)
{
    // Replaces the figure instead of adding to it, so setting the same quantity twice leaves the
    // same count.
    return countVariant(db, countId, variantId, qty, false, userId);
}

QList<CountLine> listCountLines(Database &db, qint64 countId)
{
    QList<CountLine> lines;
    db.selectEach(lineColumns() + QStringLiteral("WHERE l.count_id = ? ORDER BY p.title, v.name, v.id"),
        { countId }, [&lines](const Row &row) { lines.append(lineOf(row)); });
    return lines;
}

QList<CountUnknownCode> listCountUnknown(Database &db, qint64 countId)
{
    QList<CountUnknownCode> codes;
    for (const Row &row :
        db.select(QStringLiteral("SELECT code, scans FROM count_unknown WHERE count_id = ? ORDER BY code"),
            { countId }))
        codes.append({ row.at(0).toString(), row.at(1).toLongLong() });
    return codes;
}

void addToTotals(CountTotals &t, const CountLine &line, int sign)
{
    // A sign of 1 adds the line and -1 takes it out again, so a changed line can be swapped in a
    // running total without summing the whole list. The line taken out must carry the same figures
    // and prices it was added with. Shortages are summed as positive amounts: counted 7 against 10
    // adds 3 to short_qty. A line without a difference changes nothing.
    const double d = line.difference();
    const double q = std::fabs(d);
    // Quantities carry at most 3 places: rounded at every step, a running total never drifts from
    // the sum of its lines.
    const auto step = [sign, q](double &qty) { qty = std::round((qty + sign * q) * 1000) / 1000; };
    if (d < 0) {
        step(t.short_qty);
        t.short_purchase += sign * grossKopecks(q, line.purchase_price);
        t.short_sale += sign * grossKopecks(q, line.sale_price);
    } else if (d > 0) {
        step(t.surplus_qty);
        t.surplus_purchase += sign * grossKopecks(q, line.purchase_price);
        t.surplus_sale += sign * grossKopecks(q, line.sale_price);
    }
}

CountTotals countTotals(const QList<CountLine> &lines)
{
    CountTotals t;
    for (const CountLine &line : lines)
        addToTotals(t, line, 1);
    return t;
}

qint64 countUncounted(Database &db, qint64 countId)
{
    return db.select(QStringLiteral("SELECT COUNT(*) ") + uncountedWhere(), { countId })
        .first()
        .at(0)
        .toLongLong();
}

CountPosting postCount(Database &db, qint64 countId, bool zeroUncounted, std::optional<qint64> userId)
{
    // Created before the savepoint opens and committed after its release, so that the cache
    // compares the handle's state on either side of the whole posting.
    StockListCache::Change change(db);
    Savepoint document(db);
    requireOpen(db, countId);
    CountPosting posted;
    // Has to run before the movements are written, because the lines added here feed them: a
    // variant with 4 in the ledger gets a line of 0 against 4 and is written off below. A variant
    // with nothing in stock gets a line too and is included in `zeroed`, but produces no movement.
    if (countUncounted(db, countId) > 0) {
        if (!zeroUncounted)
            throw AppError(texts::stocktake::uncountedNotConfirmed());
        // Counted 0 against the ledger of now: nobody found them.
        posted.zeroed
            = db.execute(QStringLiteral("INSERT INTO count_lines (count_id, variant_id, counted, "
                                        "expected, counted_by) SELECT c.id, v.id, 0, "
                                        "COALESCE((SELECT qty FROM stock_totals t WHERE t.variant_id "
                                        "= v.id), 0), ? ")
                        + uncountedWhere(),
                    { nullable(userId), countId })
                  .rowsAffected;
    }
    // The delta keeps its sign, so counted 7 against 10 writes -3. arg() fills both places of %1,
    // and the count id is bound twice, for the stored column and for the filter.
    posted.writeoffs
        = db.execute(
                QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, reason, note, "
                               "user_id, count_id) SELECT l.variant_id, %1, 'writeoff', 'count', ?, ?, ? "
                               "FROM count_lines l WHERE l.count_id = ? AND %1 < 0 ORDER BY l.variant_id")
                    .arg(kDifference),
                { texts::stocktake::documentNote(), nullable(userId), countId, countId })
              .rowsAffected;
    // Fills receipt_lines through the reference and gives no id when nothing was in surplus;
    // closeCount then stores a null receipt.
    posted.receipt_id = postSurpluses(db, countId, userId, posted.receipt_lines);
    closeCount(db, countId, QStringLiteral("posted"), posted.receipt_id, userId);
    // Shortages and surpluses both moved stock, so both are reported, including the lines zeroed
    // above. moveStock is enough because the receipt uses each variant's present purchase price,
    // so only quantities change.
    db.selectEach(QStringLiteral("SELECT l.variant_id FROM count_lines l WHERE l.count_id = ? AND %1 <> 0")
                      .arg(kDifference),
        { countId }, [&change](const Row &row) { change.moveStock(row.at(0).toLongLong()); });
    document.release();
    change.commit();
    return posted;
}

void cancelCount(Database &db, qint64 countId, std::optional<qint64> userId)
{
    // Only the count's own row changes: its lines remain, and no movement or receipt is written.
    Savepoint document(db);
    requireOpen(db, countId);
    closeCount(db, countId, QStringLiteral("cancelled"), std::nullopt, userId);
    document.release();
}
