#include "core/storage/turnover_query.h"

#include "core/base/formatting.h"
#include "core/storage/local_day_bounds.h"
#include "core/storage/savepoint.h"
#include "core/storage/search_text.h"
#include "core/storage/turnover_builder.h"
#include "core/storage/turnover_variants.h"

#include <QDate>

SqlStatement turnoverMovementsStatement(const QString &from, const QString &to)
{
    const QDate first = QDate::fromString(from, Qt::ISODate);
    const QDate last = QDate::fromString(to, Qt::ISODate);
    // ?1: the start (an open one takes the whole ledger); ?2: the moment after the last day.
    const QString start = first.isValid() ? utcStartOfLocalDay(first) : QString();
    const QString after = last.isValid() ? utcStartOfLocalDay(last.addDays(1)) : QString();
    // The note is the importer's own ("Импорт", see postImportStock). Kinds are numbers here, so
    // that no text is made for every movement read.
    return { QStringLiteral("SELECT variant_id, delta, "
                            "CASE kind WHEN 'sale' THEN 2 WHEN 'writeoff' THEN 3 WHEN 'return' THEN 4 "
                            "ELSE CASE WHEN note = 'Импорт' THEN 1 ELSE 0 END END AS kind, "
                            "created_at < ?2 AS in_range, id FROM stock_movements WHERE created_at >= ?1"),
        { start, after } };
}

SqlStatement turnoverMovementsBetweenStatement(
    const QString &from, const QString &to, qint64 afterId, qint64 lastId)
{
    SqlStatement s = turnoverMovementsStatement(from, to);
    // The unary plus keeps the planner off the other index: a whole range is a stretch of the time
    // index, the few movements since a kept read the end of the ledger.
    if (afterId == 0) {
        s.sql += QStringLiteral(" AND +id > ?3 AND +id <= ?4");
    } else {
        s.sql.replace(QStringLiteral("WHERE created_at >= ?1"), QStringLiteral("WHERE +created_at >= ?1"));
        s.sql += QStringLiteral(" AND id > ?3 AND id <= ?4");
    }
    s.params.append(afterId);
    s.params.append(lastId);
    return s;
}

SqlStatement turnoverVariantsStatement()
{
    return { QStringLiteral("SELECT v.id, v.product_id, p.title, v.name, v.barcode, v.sku, p.archived, t.qty"
                            ", p.author "
                            "FROM variants v JOIN products p ON p.id = v.product_id "
                            "LEFT JOIN stock_totals t ON t.variant_id = v.id "
                            "ORDER BY p.title, v.name, v.id"),
        {} };
}

SqlStatement turnoverTotalsStatement()
{
    return { QStringLiteral("SELECT variant_id, qty FROM stock_totals"), {} };
}

QList<TurnoverRow> stockTurnover(Database &db, const QString &from, const QString &to)
{
    if (to.isEmpty() || (!from.isEmpty() && from > to))
        return {};
    TurnoverBuilder builder;
    // Whether the variants read may be kept: not inside a transaction of the caller's own.
    const std::optional<DataState> before = db.dataState();
    const bool keep = before && !before->inTransaction;
    // Both reads in one transaction, so they see the ledger and the kept totals at one moment: a
    // sale committed in between by another connection would otherwise count in the totals but not
    // in the movements, and shift the start.
    Savepoint snapshot(db);
    TurnoverVariants &kept = db.turnoverVariants();
    builder.useMoves(kept.moves(db, from, to, keep));
    // After the first read, so that a commit that came before the snapshot shows in the state.
    if (const QList<TurnoverRow> *same = keep ? kept.keptResult(db, from, to) : nullptr) {
        snapshot.release();
        return *same;
    }
    const QList<TurnoverVariants::Variant> &variants = kept.read(db, keep);
    if (const QList<TurnoverRow> *patched = keep ? kept.patchedResult(db, from, to) : nullptr) {
        snapshot.release();
        return *patched;
    }
    builder.expectVariants(variants.size());
    for (const TurnoverVariants::Variant &v : variants)
        builder.addVariant(
            v.id, v.productId, v.title, v.name, v.barcode, v.sku, v.archived, v.total, v.author);
    snapshot.release();
    QList<TurnoverRow> rows = builder.take();
    if (keep)
        kept.keepResult(from, to, rows);
    return rows;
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
