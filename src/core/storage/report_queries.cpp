#include "core/storage/report_queries.h"

#include "core/storage/local_day_bounds.h"
#include "core/storage/row_values.h"
#include "core/storage/savepoint.h"
#include "core/storage/sold_kept.h"
#include "core/storage/stock_value_kept.h"

#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString kVariantCount
    = QStringLiteral("(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count");

// The limit is part of the statement text, so it must always print as a plain integer: a NaN
// would be a syntax error and a negative one would lift the limit altogether.
qint64 movementLimit(const std::optional<double> &limit)
{
    if (!limit || std::isnan(*limit))
        return kMovementLimit;
    const double down = std::floor(*limit);
    if (down <= 0)
        return 0;
    return down >= 9.0e15 ? qint64(9.0e15) : qint64(down);
}

// The local days of a range as UTC bounds, when both ends are plain dates the bounds can be made for
// (see local_day_bounds.h) and the range is not reversed: bounds[k] is the first stored time of
// the k-th day, the last one the moment after the range. Empty otherwise: the statements then
// compare as they always did.
QStringList localDayBounds(const QString &from, const QString &to)
{
    constexpr qint64 kMostDays = qint64(40) * 366;
    const QDate first = QDate::fromString(from, Qt::ISODate);
    const QDate last = QDate::fromString(to, Qt::ISODate);
    const bool plain = from.size() == 10 && to.size() == 10 && first.isValid() && last.isValid();
    if (!plain || first > last || first.year() < 1971 || last.year() > 2036 || first.daysTo(last) > kMostDays)
        return {};
    QStringList bounds;
    for (QDate day = first; day <= last.addDays(1); day = day.addDays(1))
        bounds.append(utcStartOfLocalDay(day));
    return bounds;
}

// The sales of the range by their stored time, in its order: (created_at, total) from the time index.
const QString kSalesInRange = QStringLiteral(
    "SELECT created_at, total FROM sales WHERE created_at >= ?1 AND created_at < ?2 ORDER BY created_at");

// The returns of the range by their stored time: (created_at, refund) from their own time index.
const QString kReturnsInRange
    = QStringLiteral("SELECT created_at, refund_cash + refund_card FROM returns "
                     "WHERE created_at >= ?1 AND created_at < ?2 ORDER BY created_at");

// Each sale counted on its day as the index hands them over in time order: a pass over the index
// with no conversion of a stored time on the row (which costs the engine microseconds each). The
// returns of the range follow in a pass of their own: each refund is taken off its own day's revenue.
QList<SalesDayRow> salesByBoundedDay(Database &db, const QString &from, const QStringList &bounds)
{
    QList<QByteArray> utf8;
    for (const QString &bound : bounds)
        utf8.append(bound.toUtf8());
    std::vector<SalesDayRow> days(size_t(bounds.size() - 1));
    const auto pass = [&](const QString &sql, const auto &count) {
        qsizetype day = 0;
        db.selectEachRaw(sql, { bounds.first(), bounds.last() }, [&](const RawRow &row) {
            const QByteArrayView at = row.utf8(0);
            while (day + 2 < utf8.size() && at >= QByteArrayView(utf8.at(day + 1)))
                ++day;
            count(days[size_t(day)], row.integer(1));
        });
    };
    // The sales and the returns at one moment.
    Savepoint snapshot(db);
    pass(kSalesInRange, [](SalesDayRow &d, qint64 total) {
        ++d.receipts;
        d.revenue += total;
    });
    pass(kReturnsInRange, [](SalesDayRow &d, qint64 refund) {
        d.revenue -= refund;
        d.returns += refund;
    });
    snapshot.release();
    const QDate first = QDate::fromString(from, Qt::ISODate);
    QList<SalesDayRow> result;
    for (qsizetype k = qsizetype(days.size()) - 1; k >= 0; --k) {
        if (days[size_t(k)].receipts == 0 && days[size_t(k)].returns == 0)
            continue;
        days[size_t(k)].day = first.addDays(k).toString(Qt::ISODate);
        result.append(days[size_t(k)]);
    }
    return result;
}

using Sold = KeptSold::Sold;

// The lines of the range's sales summed per variant, without joining every sale to its lines: the
// sales of the range are taken from the time index, then their lines from one pass over the lines
// of that span of sale ids (a sale of another time inside the span is left out). The sums sit in a
// table by variant id (ids are handed out densely), which a million variants fill in a few MiB.
void addSaleLines(Database &db, const QStringList &bounds, std::vector<Sold> &sold)
{
    std::vector<qint64> ids;
    db.selectEachRaw(QStringLiteral("SELECT id FROM sales WHERE created_at >= ?1 AND created_at < ?2"),
        { bounds.first(), bounds.last() }, [&ids](const RawRow &row) { ids.push_back(row.integer(0)); });
    if (ids.empty())
        return;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const qint64 first = *low;
    std::vector<bool> inRange(size_t(*high - first + 1));
    for (const qint64 id : ids)
        inRange[size_t(id - first)] = true;
    db.selectEachRaw(QStringLiteral("SELECT sale_id, variant_id, qty, total FROM sale_items "
                                    "WHERE sale_id BETWEEN ?1 AND ?2 ORDER BY sale_id"),
        { first, *high }, [&](const RawRow &row) {
            const qint64 variant = row.integer(1);
            if (!inRange[size_t(row.integer(0) - first)] || variant < 0 || variant >= qint64(sold.size()))
                return;
            Sold &s = sold[size_t(variant)];
            s.variant = variant;
            s.qty += row.real(2);
            s.revenue += row.integer(3);
            s.any = true;
        });
}

// Returned lines count against the range of their return, whichever sale they came from.
void takeReturnedLines(Database &db, const QStringList &bounds, std::vector<Sold> &sold)
{
    db.selectEachRaw(QStringLiteral("SELECT ri.variant_id, ri.qty, ri.refund_kopecks FROM returns r "
                                    "JOIN return_items ri ON ri.return_id = r.id "
                                    "WHERE r.created_at >= ?1 AND r.created_at < ?2"),
        { bounds.first(), bounds.last() }, [&](const RawRow &row) {
            const qint64 variant = row.integer(0);
            if (variant < 0 || variant >= qint64(sold.size()))
                return;
            Sold &s = sold[size_t(variant)];
            s.variant = variant;
            s.qty -= row.real(1);
            s.revenue -= row.integer(2);
            s.any = true;
        });
}

std::vector<Sold> soldPerVariant(Database &db, const QStringList &bounds, qint64 mostVariant)
{
    std::vector<Sold> sold(size_t(std::max<qint64>(0, mostVariant) + 1));
    addSaleLines(db, bounds, sold);
    takeReturnedLines(db, bounds, sold);
    return sold;
}

QList<TopSellerRow> topOfBoundedRange(Database &db, const QStringList &bounds, qint64 limit)
{
    // Whether the sums may be kept: not inside a transaction of the caller's own.
    const std::optional<DataState> outside = db.dataState();
    const bool keep = outside && !outside->inTransaction;
    // The sales, their lines and the names at one moment.
    Savepoint snapshot(db);
    const qint64 most
        = db.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM variants")).first().at(0).toLongLong();
    // After the first read, so that a commit that came before the snapshot shows in the state.
    const std::vector<Sold> &sold
        = db.keptSold().read(db, bounds, keep, [&] { return soldPerVariant(db, bounds, most); });
    std::vector<Sold> ranked;
    for (const Sold &s : sold) {
        if (s.any)
            ranked.push_back(s);
    }
    // Equal quantities in the order of their variants, as the engine's grouping hands them over.
    const auto before
        = [](const Sold &a, const Sold &b) { return a.qty != b.qty ? a.qty > b.qty : a.variant < b.variant; };
    const size_t kept = size_t(std::clamp<qint64>(limit, 0, qint64(ranked.size())));
    std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(kept), ranked.end(), before);
    ranked.resize(kept);
    QList<TopSellerRow> top;
    for (const Sold &s : ranked) {
        const QList<Row> rows = db.select(QStringLiteral("SELECT p.title, v.name, ") + kVariantCount
                + QStringLiteral(" FROM variants v JOIN products p ON p.id = v.product_id WHERE v.id = ?"),
            { s.variant });
        if (rows.isEmpty())
            continue; // every line has its variant (foreign keys); nothing to show otherwise
        top.append({ rows.first().at(0).toString(), rows.first().at(1).toString(),
            rows.first().at(2).toLongLong(), roundStockQty(s.qty), s.revenue });
    }
    snapshot.release();
    return top;
}

} // namespace

SqlStatement listMovementsStatement(const MovementFilter &filter)
{
    QStringList conditions;
    Params params;
    if (filter.productId != 0) {
        conditions.append(QStringLiteral("p.id = ?"));
        params.append(filter.productId);
    }
    // The unary plus keeps the time index out of it: newest first is the ledger's own order, so
    // walking back from its end finds the newest rows of any range, where the index would hand over
    // the whole range to be joined and sorted first (a year of a busy ledger).
    if (!filter.from.isEmpty())
        conditions.append(onOrAfterLocalDay(QStringLiteral("+m.created_at"), filter.from, params));
    if (!filter.to.isEmpty())
        conditions.append(onOrBeforeLocalDay(QStringLiteral("+m.created_at"), filter.to, params));
    if (!filter.kind.isEmpty()) {
        conditions.append(QStringLiteral("m.kind = ?"));
        params.append(filter.kind);
    }
    QString sql
        = QStringLiteral("SELECT m.id, datetime(m.created_at, 'localtime') AS created_at, m.kind, m.reason, "
                         "m.note, m.delta, p.title, v.name AS variant_name, ")
        + kVariantCount
        + QStringLiteral(
            ", u.display_name AS user_name, m.sale_id, m.return_id, "
            "COALESCE(s.till, rs.till) AS till, COALESCE(s.receipt_no, rs.receipt_no) AS receipt_no "
            "FROM stock_movements m "
            "JOIN variants v ON v.id = m.variant_id JOIN products p ON p.id = v.product_id "
            "LEFT JOIN users u ON u.id = m.user_id LEFT JOIN sales s ON s.id = m.sale_id "
            "LEFT JOIN returns r ON r.id = m.return_id LEFT JOIN sales rs ON rs.id = r.sale_id");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY m.id DESC LIMIT ") + QString::number(movementLimit(filter.limit));
    return { sql, params };
}

SqlStatement salesByDayStatement(const QString &from, const QString &to)
{
    Params params;
    const QString after = onOrAfterLocalDay(QStringLiteral("created_at"), from, params);
    const QString before = onOrBeforeLocalDay(QStringLiteral("created_at"), to, params);
    const QString refundsAfter = onOrAfterLocalDay(QStringLiteral("created_at"), from, params);
    const QString refundsBefore = onOrBeforeLocalDay(QStringLiteral("created_at"), to, params);
    // Each side grouped by its own day first, on its own time index; the returns of a range are few.
    return { QStringLiteral(
                 "SELECT day, SUM(receipts) AS receipts, SUM(revenue) AS revenue, SUM(returns) AS "
                 "returns FROM (SELECT date(created_at, 'localtime') AS day, COUNT(*) AS receipts, "
                 "SUM(total) AS revenue, 0 AS returns FROM sales WHERE ")
            + after + QStringLiteral(" AND ") + before
            + QStringLiteral(
                " GROUP BY day UNION ALL SELECT date(created_at, 'localtime') AS day, 0, "
                "-SUM(refund_cash + refund_card), SUM(refund_cash + refund_card) FROM returns WHERE ")
            + refundsAfter + QStringLiteral(" AND ") + refundsBefore
            + QStringLiteral(" GROUP BY day) AS days GROUP BY day ORDER BY day DESC"),
        params };
}

SqlStatement topSellersStatement(const QString &from, const QString &to, qint64 limit)
{
    Params params;
    const QString after = onOrAfterLocalDay(QStringLiteral("s.created_at"), from, params);
    const QString before = onOrBeforeLocalDay(QStringLiteral("s.created_at"), to, params);
    const QString returnedAfter = onOrAfterLocalDay(QStringLiteral("r.created_at"), from, params);
    const QString returnedBefore = onOrBeforeLocalDay(QStringLiteral("r.created_at"), to, params);
    params.append(limit);
    // The lines are summed per variant first and only the best few are joined with their titles, so
    // the titles and the variant counts are looked up for 20 rows rather than for every variant sold.
    // Every line has its variant and every variant its product (foreign keys), so the join drops
    // nothing that the sums counted. Returned lines count against the day of their return. Equal
    // quantities go in the order of their variants, on either engine and as the kept sums rank them.
    return { QStringLiteral("SELECT p.title, v.name AS variant_name, ") + kVariantCount
            + QStringLiteral(", top.qty, top.revenue FROM ("
                             "SELECT variant_id, SUM(qty) AS qty, SUM(revenue) AS revenue FROM ("
                             "SELECT i.variant_id, i.qty, i.total AS revenue "
                             "FROM sales s JOIN sale_items i ON i.sale_id = s.id WHERE ")
            + after + QStringLiteral(" AND ") + before
            + QStringLiteral(" UNION ALL SELECT ri.variant_id, -ri.qty, -ri.refund_kopecks FROM returns r "
                             "JOIN return_items ri ON ri.return_id = r.id WHERE ")
            + returnedAfter + QStringLiteral(" AND ") + returnedBefore
            + QStringLiteral(
                ") AS lines GROUP BY variant_id ORDER BY qty DESC, variant_id LIMIT ?) top "
                "JOIN variants v ON v.id = top.variant_id JOIN products p ON p.id = v.product_id "
                "ORDER BY top.qty DESC, top.variant_id"),
        params };
}

SqlStatement stockValueStatement()
{
    // stock_live holds exactly the live variants with their totals and prices, in the order the
    // join of variants, totals and products gave them. Each variant is valued in whole kopecks as a
    // document line would be, then summed, so the value is the same whatever the order of the rows.
    return { QStringLiteral(
                 "SELECT COALESCE(SUM(gross_kopecks(MAX(qty, 0), purchase_price)), 0) AS at_purchase, "
                 "COALESCE(SUM(gross_kopecks(MAX(qty, 0), sale_price)), 0) AS at_sale FROM stock_live"),
        {} };
}

SqlStatement writeoffsByReasonStatement(const QString &from, const QString &to)
{
    Params params;
    const QString after = onOrAfterLocalDay(QStringLiteral("m.created_at"), from, params);
    const QString before = onOrBeforeLocalDay(QStringLiteral("m.created_at"), to, params);
    // Each write-off is valued in whole kopecks as a document line would be, then summed; the
    // quantity is a stock sum and carries no more than its 6 decimals.
    return { QStringLiteral("SELECT m.reason, round(SUM(-m.delta), 6) AS qty, "
                            "SUM(gross_kopecks(-m.delta, v.purchase_price)) AS value "
                            "FROM stock_movements m JOIN variants v ON v.id = m.variant_id "
                            "WHERE m.kind = 'writeoff' AND ")
            + after + QStringLiteral(" AND ") + before
            + QStringLiteral(" GROUP BY m.reason ORDER BY qty DESC"),
        params };
}

namespace {

MovementRow movementRow(const Row &row)
{
    MovementRow r;
    r.id = row.value(u"id").toLongLong();
    r.created_at = row.value(u"created_at").toString();
    r.kind = row.value(u"kind").toString();
    r.reason = optionalText(row.value(u"reason"));
    r.note = optionalText(row.value(u"note"));
    r.delta = row.value(u"delta").toDouble();
    r.title = row.value(u"title").toString();
    r.variant_name = row.value(u"variant_name").toString();
    r.variant_count = row.value(u"variant_count").toLongLong();
    r.user_name = optionalText(row.value(u"user_name"));
    r.sale_id = optionalId(row.value(u"sale_id"));
    r.return_id = optionalId(row.value(u"return_id"));
    if (const std::optional<qint64> number = optionalId(row.value(u"receipt_no")))
        r.receipt_no = formatReceiptNo(row.value(u"till").toLongLong(), *number);
    return r;
}

} // namespace

QList<MovementRow> listMovements(Database &db, const MovementFilter &filter)
{
    const SqlStatement statement = listMovementsStatement(filter);
    const QList<Row> rows = db.select(statement.sql, statement.params);
    QList<MovementRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows)
        result.append(movementRow(row));
    return result;
}

qint64 countMovements(Database &db, const MovementFilter &filter)
{
    // Every movement has its variant and every variant its product (foreign keys): the count needs
    // no join, and the time index serves the range.
    Params params;
    QStringList conditions;
    if (filter.productId != 0) {
        conditions.append(QStringLiteral("m.variant_id IN (SELECT id FROM variants WHERE product_id = ?)"));
        params.append(filter.productId);
    }
    if (!filter.from.isEmpty())
        conditions.append(onOrAfterLocalDay(QStringLiteral("m.created_at"), filter.from, params));
    if (!filter.to.isEmpty())
        conditions.append(onOrBeforeLocalDay(QStringLiteral("m.created_at"), filter.to, params));
    if (!filter.kind.isEmpty()) {
        conditions.append(QStringLiteral("m.kind = ?"));
        params.append(filter.kind);
    }
    QString sql = QStringLiteral("SELECT COUNT(*) FROM stock_movements m");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return db.select(sql, params).first().at(0).toLongLong();
}

void eachMovement(Database &db, MovementFilter filter, const std::function<void(const MovementRow &)> &each)
{
    filter.limit = 9.0e15;
    const SqlStatement statement = listMovementsStatement(filter);
    db.selectEach(statement.sql, statement.params, [&each](const Row &row) { each(movementRow(row)); });
}

QList<SalesDayRow> salesByDay(Database &db, const QString &from, const QString &to)
{
    if (const QStringList bounds = localDayBounds(from, to); !bounds.isEmpty())
        return salesByBoundedDay(db, from, bounds);
    const SqlStatement statement = salesByDayStatement(from, to);
    const QList<Row> rows = db.select(statement.sql, statement.params);
    QList<SalesDayRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows) {
        result.append({ row.value(u"day").toString(), row.value(u"receipts").toLongLong(),
            row.value(u"revenue").toLongLong(), row.value(u"returns").toLongLong() });
    }
    return result;
}

QList<TopSellerRow> topSellers(Database &db, const QString &from, const QString &to, qint64 limit)
{
    if (const QStringList bounds = localDayBounds(from, to); !bounds.isEmpty())
        return topOfBoundedRange(db, bounds, limit);
    const SqlStatement statement = topSellersStatement(from, to, limit);
    const QList<Row> rows = db.select(statement.sql, statement.params);
    QList<TopSellerRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows) {
        result.append({ row.value(u"title").toString(), row.value(u"variant_name").toString(),
            row.value(u"variant_count").toLongLong(), row.value(u"qty").toDouble(),
            row.value(u"revenue").toLongLong() });
    }
    return result;
}

StockValue stockValue(Database &db)
{
    if (const std::optional<KeptStockValue::Sums> kept = db.keptStockValue().read(db))
        return { double(kept->atPurchase), double(kept->atSale) };
    const SqlStatement statement = stockValueStatement();
    const QList<Row> rows = db.select(statement.sql, statement.params);
    if (rows.isEmpty())
        return {};
    return { rows.first().value(u"at_purchase").toDouble(), rows.first().value(u"at_sale").toDouble() };
}

QList<WriteoffRow> writeoffsByReason(Database &db, const QString &from, const QString &to)
{
    const SqlStatement statement = writeoffsByReasonStatement(from, to);
    const QList<Row> rows = db.select(statement.sql, statement.params);
    QList<WriteoffRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows) {
        result.append({ optionalText(row.value(u"reason")), row.value(u"qty").toDouble(),
            row.value(u"value").toDouble() });
    }
    return result;
}

SalesTotals salesTotals(const QList<SalesDayRow> &days)
{
    SalesTotals totals;
    for (const SalesDayRow &day : days) {
        totals.revenue += day.revenue;
        totals.receipts += day.receipts;
        totals.returns += day.returns;
    }
    return totals;
}

RangeReport rangeReport(Database &db, const QString &from, const QString &to)
{
    RangeReport report { from, to, salesByDay(db, from, to), topSellers(db, from, to), stockValue(db),
        writeoffsByReason(db, from, to), stockTurnover(db, from, to), {} };
    report.turnoverSearch = turnoverSearchTexts(report.turnover);
    return report;
}
