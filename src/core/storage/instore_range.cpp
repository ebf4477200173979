/*
 * Picks the codes in a single query that tests prefix and length as text; the order is whatever
 * the database returns.
 */
#include "core/storage/instore_range.h"

#include "core/storage/database.h"

QStringList inStoreRangeBarcodes(Database &db)
{
    QStringList codes;
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT barcode FROM variants WHERE barcode LIKE '20%' AND length(barcode) = 13"));
    codes.reserve(rows.size());
    for (const Row &row : rows)
        codes.append(row.at(0).toString());
    return codes;
}
