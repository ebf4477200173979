#pragma once

#include "core/storage/database.h"
#include "core/storage/stock_query.h"

// How the stock of each variant moved over a range of local days. The start is the kept current
// total less every movement since the start day, so only the movements from the start onwards are
// read, never the whole ledger. Quantities are positive for what they say (sold 2 is 2), except
// that a receipt or an import may correct downwards and a stock-count write-off may add.
struct TurnoverRow {
    qint64 variant_id = 0;
    QString title;
    QString variant_name;
    qint64 variant_count = 0;
    QString barcode; // empty when none
    QString sku; // empty when none
    QString author; // the product's, empty when none
    bool archived = false;
    double start = 0; // stock at the beginning of the first day
    double received = 0; // goods receipts
    double imported = 0; // receipt movements written by the catalogue import
    double sold = 0;
    double written_off = 0;
    double end = 0; // stock at the end of the last day
    double returned = 0; // brought back by customers' returns (a damaged one is written off too)
    bool operator==(const TurnoverRow &) const = default;
};

// Every variant (archived products included) that had stock at the start or moved in the range,
// ordered by title and variant name. An empty from reaches back to the first movement; an empty to,
// or a from after the to, gives no rows (as the other reports of a range do).
QList<TurnoverRow> stockTurnover(Database &db, const QString &from, const QString &to);
// The two statements stockTurnover runs, for the benchmark's floor (see TurnoverBuilder). The
// movements from the start on: variant_id, delta, kind (a TurnoverMoves::Kind), in_range (0 or 1), id.
// Every variant in the order of the result: id, product_id, title, name, barcode, sku, archived, qty
// (the kept total, NULL without one), author. Only for a range that gives rows (see above).
SqlStatement turnoverMovementsStatement(const QString &from, const QString &to);
// The same movements with ids in (afterId, lastId]: every one up to lastId from the time index when
// afterId is 0, else those written since a kept read, from the ids.
SqlStatement turnoverMovementsBetweenStatement(
    const QString &from, const QString &to, qint64 afterId, qint64 lastId);
SqlStatement turnoverVariantsStatement();
// The kept stock totals alone: variant_id, qty; what a turnover reads after a sale, when the
// catalogue it read before still holds (see TurnoverVariants).
SqlStatement turnoverTotalsStatement();

// What a search over the turnover looks into, one text per row: the product label, barcode and SKU in
// the search form (see normalizeSearch). Prepared with the rows, away from the interface thread.
QStringList turnoverSearchTexts(const QList<TurnoverRow> &rows);
