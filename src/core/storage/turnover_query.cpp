#include "core/storage/turnover_query.h"

#include "core/base/formatting.h"
#include "core/storage/local_day_bounds.h"
#include "core/storage/search_text.h"

#include <QDate>

SqlStatement stockTurnoverStatement(const QString &from, const QString &to)
{
    const QDate first = QDate::fromString(from, Qt::ISODate);
    const QDate last = QDate::fromString(to, Qt::ISODate);
    // ?1: the start (an open one takes the whole ledger); ?2: the moment after the last day.
    const QString start = first.isValid() ? utcStartOfLocalDay(first) : QString();
    const QString after = last.isValid() ? utcStartOfLocalDay(last.addDays(1)) : QString();

    // The note is the importer's own ("Импорт", see postImportStock).
    const QString sql = QStringLiteral(
        "WITH moved AS ("
        "  SELECT variant_id,"
        "    TOTAL(delta) AS since_start,"
        "    TOTAL(CASE WHEN created_at >= ?2 THEN delta END) AS after_end,"
        "    SUM(created_at < ?2) AS moves,"
        "    TOTAL(CASE WHEN created_at < ?2 AND kind = 'receipt' AND note IS NOT 'Импорт' THEN delta END)"
        "      AS received,"
        "    TOTAL(CASE WHEN created_at < ?2 AND kind = 'receipt' AND note IS 'Импорт' THEN delta END)"
        "      AS imported,"
        "    TOTAL(CASE WHEN created_at < ?2 AND kind = 'sale' THEN -delta END) AS sold,"
        "    TOTAL(CASE WHEN created_at < ?2 AND kind = 'writeoff' THEN -delta END) AS written_off"
        "  FROM stock_movements WHERE created_at >= ?1"
        // The unary plus keeps the engine from walking the whole ledger in variant order to save a
        // sort: the time index reads only the movements since the start.
        "  GROUP BY +variant_id"
        "), figures AS ("
        "  SELECT v.id AS variant_id, v.product_id, v.name AS variant_name, v.barcode, v.sku,"
        "    COALESCE(t.qty, 0) - COALESCE(mv.since_start, 0) AS start_qty,"
        "    COALESCE(t.qty, 0) - COALESCE(mv.after_end, 0) AS end_qty,"
        "    COALESCE(mv.moves, 0) AS moves, mv.received, mv.imported, mv.sold, mv.written_off"
        "  FROM variants v"
        "  LEFT JOIN stock_totals t ON t.variant_id = v.id"
        "  LEFT JOIN moved mv ON mv.variant_id = v.id"
        ")"
        "SELECT f.variant_id, p.title, f.variant_name, f.barcode, f.sku, p.archived,"
        "  (SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count,"
        "  f.start_qty, f.end_qty, f.received, f.imported, f.sold, f.written_off "
        "FROM figures f JOIN products p ON p.id = f.product_id "
        // Sums of fractions may leave a crumb such as 1e-16 where the stock is really 0.
        "WHERE f.moves > 0 OR abs(f.start_qty) > 1e-9 "
        "ORDER BY p.title, f.variant_name, f.variant_id");

    return { sql, { start, after } };
}

QList<TurnoverRow> stockTurnover(Database &db, const QString &from, const QString &to)
{
    if (to.isEmpty() || (!from.isEmpty() && from > to))
        return {};
    const SqlStatement statement = stockTurnoverStatement(from, to);
    const QList<Row> rows = db.select(statement.sql, statement.params);
    QList<TurnoverRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows) {
        TurnoverRow r;
        r.variant_id = row.at(0).toLongLong();
        r.title = row.at(1).toString();
        r.variant_name = row.at(2).toString();
        r.barcode = row.at(3).toString();
        r.sku = row.at(4).toString();
        r.archived = row.at(5).toLongLong() != 0;
        r.variant_count = row.at(6).toLongLong();
        r.start = row.at(7).toDouble();
        r.end = row.at(8).toDouble();
        r.received = row.at(9).toDouble();
        r.imported = row.at(10).toDouble();
        r.sold = row.at(11).toDouble();
        r.written_off = row.at(12).toDouble();
        result.append(r);
    }
    return result;
}

QStringList turnoverSearchTexts(const QList<TurnoverRow> &rows)
{
    QStringList result;
    result.reserve(rows.size());
    for (const TurnoverRow &row : rows) {
        result.append(normalizeSearch(
            productLabel(row) + QLatin1Char('\n') + row.barcode + QLatin1Char('\n') + row.sku));
    }
    return result;
}
