#include "core/storage/stock_query.h"

#include "core/storage/row_values.h"
#include "core/storage/search_text.h"

namespace {

const QString kVariantCount
    = QStringLiteral("(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count");
const QString kQtySubquery
    = QStringLiteral("(SELECT COALESCE(SUM(m.delta), 0) FROM stock_movements m WHERE m.variant_id = v.id)");

QString qtyExpression(StockQtySource source)
{
    return source == StockQtySource::View ? QStringLiteral("s.qty") : kQtySubquery;
}

QString lowCondition(StockQtySource source)
{
    return qtyExpression(source) + QStringLiteral(" < p.min_stock");
}

} // namespace

QString stockQuery(StockQtySource source)
{
    const bool view = source == StockQtySource::View;
    return QStringLiteral("SELECT v.id AS variant_id, p.id AS product_id, p.title, v.name AS variant_name, ")
        + kVariantCount
        + QStringLiteral(", p.author, p.publisher, c.name AS category, v.barcode, v.sku, p.unit, "
                         "v.sale_price, v.purchase_price, p.min_stock, ")
        + (view ? QStringLiteral("s.qty") : kQtySubquery + QStringLiteral(" AS qty"))
        + QStringLiteral(" FROM variants v JOIN products p ON p.id = v.product_id "
                         "LEFT JOIN categories c ON c.id = p.category_id")
        + (view ? QStringLiteral(" JOIN variant_stock s ON s.variant_id = v.id") : QString())
        + QStringLiteral(" WHERE p.archived = 0");
}

SqlStatement listStockStatement(const StockFilter &filter, StockQtySource source)
{
    SqlStatement statement { stockQuery(source), {} };
    if (filter.categoryId != 0) {
        statement.sql += QStringLiteral(" AND p.category_id = ?");
        statement.params.append(filter.categoryId);
    }
    if (!filter.author.isEmpty()) {
        statement.sql += QStringLiteral(" AND p.author = ?");
        statement.params.append(filter.author);
    }
    if (filter.lowOnly)
        statement.sql += QStringLiteral(" AND ") + lowCondition(source);
    statement.sql += QStringLiteral(" ORDER BY p.title, v.id");
    return statement;
}

SqlStatement countLowStockStatement(StockQtySource source)
{
    return { QStringLiteral("SELECT COUNT(*) AS n FROM (") + stockQuery(source) + QStringLiteral(" AND ")
            + lowCondition(source) + QStringLiteral(")"),
        {} };
}

SqlStatement findByBarcodeStatement(const QString &code, StockQtySource source)
{
    return { stockQuery(source) + QStringLiteral(" AND v.barcode = ?"), { code.trimmed() } };
}

SqlStatement lowStockOfStatement(const QList<qint64> &variantIds, StockQtySource source)
{
    QString ids = QStringLiteral("[");
    for (qsizetype i = 0; i < variantIds.size(); ++i) {
        if (i > 0)
            ids += u',';
        ids += QString::number(variantIds.at(i));
    }
    ids += u']';
    // The id filter leads: the engine then looks up just these variants by key instead of summing
    // stock for the whole catalogue, and the rest of the text is the low-stock list's own.
    return { stockQuery(source) + QStringLiteral(" AND v.id IN (SELECT value FROM json_each(?)) AND ")
            + lowCondition(source) + QStringLiteral(" ORDER BY p.title, v.id"),
        { ids } };
}

StockRow stockRowFrom(const Row &row)
{
    StockRow r;
    r.variant_id = row.at(0).toLongLong();
    r.product_id = row.at(1).toLongLong();
    r.title = row.at(2).toString();
    r.variant_name = row.at(3).toString();
    r.variant_count = row.at(4).toLongLong();
    r.author = optionalText(row.at(5));
    r.publisher = optionalText(row.at(6));
    r.category = optionalText(row.at(7));
    r.barcode = optionalText(row.at(8));
    r.sku = optionalText(row.at(9));
    r.unit = row.at(10).toString();
    r.sale_price = row.at(11).toLongLong();
    r.purchase_price = row.at(12).toLongLong();
    r.min_stock = row.at(13).toDouble();
    r.qty = row.at(14).toDouble();
    return r;
}

QList<StockRow> filterBySearch(QList<StockRow> rows, const QString &search)
{
    const QString needle = normalizeSearch(search.trimmed());
    if (needle.isEmpty())
        return rows;
    auto matches = [&needle](const std::optional<QString> &value) {
        return value && normalizeSearch(*value).contains(needle);
    };
    QList<StockRow> kept;
    for (StockRow &row : rows) {
        if (matches(row.title) || matches(row.author) || matches(row.barcode) || matches(row.sku))
            kept.append(std::move(row));
    }
    return kept;
}
