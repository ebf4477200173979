/*
 * Requires a non-NULL sale_id in the query itself, so a movement without a sale yields nullopt
 * rather than id 0.
 */
#include "core/storage/movement_sale.h"

std::optional<qint64> saleOfMovement(Database &db, qint64 movementId)
{
    const QList<Row> rows = db.select(
        QStringLiteral(
            "SELECT sale_id FROM stock_movements WHERE id = ? AND kind = 'sale' AND sale_id IS NOT NULL"),
        { movementId });
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().at(0).toLongLong();
}
