/*
 * Reads a delivery's lines joined to their variants and products, copies each row into a StockRow
 * and has labelItemFor turn that into a label.
 */
#include "core/storage/label_queries.h"

#include "core/printing/label_items.h"
#include "core/storage/database.h"

QList<LabelItem> receiptLabelItems(Database &db, qint64 receiptId)
{
    // The inner joins drop a line whose variant or product row is gone. variant_count covers all
    // variants of the product, not just those delivered.
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT v.id AS variant_id, p.title, p.author, v.name AS variant_name, "
                       "(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count, "
                       "v.barcode, v.sale_price, ri.qty FROM receipt_items ri "
                       "JOIN variants v ON v.id = ri.variant_id JOIN products p ON p.id = v.product_id "
                       "WHERE ri.receipt_id = ? ORDER BY ri.id"),
        { receiptId });
    QList<LabelItem> items;
    items.reserve(rows.size());
    for (const Row &row : rows) {
        StockRow stock;
        stock.variant_id = row.value(u"variant_id").toLongLong();
        stock.title = row.value(u"title").toString();
        // A NULL author or barcode leaves the field at its default instead of setting it to an
        // empty text.
        if (!row.value(u"author").isNull())
            stock.author = row.value(u"author").toString();
        stock.variant_name = row.value(u"variant_name").toString();
        stock.variant_count = row.value(u"variant_count").toLongLong();
        if (!row.value(u"barcode").isNull())
            stock.barcode = row.value(u"barcode").toString();
        stock.sale_price = row.value(u"sale_price").toLongLong();
        LabelItem item = labelItemFor(stock);
        // The quantity belongs to the delivery line and not to the stock row, so the count is set
        // afterwards.
        item.count = labelCountFor(row.value(u"qty").toDouble());
        items.append(item);
    }
    return items;
}
