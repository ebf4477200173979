#include "core/storage/report_queries.h"

#include "core/storage/local_day_bounds.h"
#include "core/storage/row_values.h"

#include <cmath>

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
        + QStringLiteral(", u.display_name AS user_name, m.sale_id, m.return_id FROM stock_movements m "
                         "JOIN variants v ON v.id = m.variant_id JOIN products p ON p.id = v.product_id "
                         "LEFT JOIN users u ON u.id = m.user_id");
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
            + QStringLiteral(" GROUP BY day) GROUP BY day ORDER BY day DESC"),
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
    // nothing that the sums counted. Returned lines count against the day of their return.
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
                ") GROUP BY variant_id ORDER BY qty DESC LIMIT ?) top "
                "JOIN variants v ON v.id = top.variant_id JOIN products p ON p.id = v.product_id "
                "ORDER BY top.qty DESC"),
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
