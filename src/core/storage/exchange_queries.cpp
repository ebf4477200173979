#include "core/storage/exchange_queries.h"

qint64 firstVariantId(Database &db, qint64 productId)
{
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT id FROM variants WHERE product_id = ? ORDER BY id LIMIT 1"), { productId });
    if (rows.isEmpty())
        throw DatabaseError(QStringLiteral("product %1 has no variant").arg(productId));
    return rows.first().value(u"id").toLongLong();
}
