/*
 * Builds the SQL text and bound parameters of the stock reads and turns result rows into StockRow
 * values. The statements that return whole stock rows share one select list from stockColumns, and
 * stockRowFrom reads it back by position, so the two must change together. A text search is not
 * part of any statement here: filterBySearch applies it afterwards to the rows in memory.
 */
#include "core/storage/stock_query.h"

#include "core/storage/row_values.h"
#include "core/storage/search_text.h"

#include <algorithm>

namespace {

// The joined total is null for a variant without a ledger sum. A statement using this must join
// stock_totals as "t".
const QString kQty = QStringLiteral("COALESCE(t.qty, 0)");
// The variant id breaks ties between equal titles, so two reads of the same data give the same
// order.
const QString kOrder = QStringLiteral(" ORDER BY p.title, v.id");

// The text ends inside its WHERE clause, so callers can append only " AND …" conditions and then
// an order. The category id comes last, at position 15, which leaves positions 0 to 14 as
// stockRowFrom expects them.
QString query(bool withCategoryId, bool countVariants = true)
{
    return QStringLiteral("SELECT ") + stockColumns(countVariants)
        + (withCategoryId ? QStringLiteral(", p.category_id") : QString())
        + QStringLiteral(" FROM variants v JOIN products p ON p.id = v.product_id ") + stockJoins()
        + QStringLiteral(" WHERE p.archived = 0");
}

// Strictly below: with a minimum of 5, a quantity of 4 is low and 5 is not.
QString lowCondition()
{
    return kQty + QStringLiteral(" < p.min_stock");
}

// Ids as one JSON array parameter, so that any number of them is one statement.
QString idsJson(const QList<qint64> &variantIds)
{
    // Ids 3 and 17 become "[3,17]". No ids become "[]", which json_each expands to no rows, so the
    // IN filter matches nothing.
    QString ids = QStringLiteral("[");
    for (qsizetype i = 0; i < variantIds.size(); ++i) {
        if (i > 0)
            ids += u',';
        ids += QString::number(variantIds.at(i));
    }
    ids += u']';
    return ids;
}

} // namespace

QString stockColumns(bool countVariants)
{
    // Without counting, a literal 0 holds the place of variant_count, so the columns after it keep
    // their positions.
    return QStringLiteral("v.id AS variant_id, p.id AS product_id, p.title, v.name AS variant_name, ")
        + (countVariants ? QStringLiteral(
               "(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count")
                         : QStringLiteral("0 AS variant_count"))
        + QStringLiteral(", p.author, p.publisher, c.name AS category, v.barcode, v.sku, p.unit, "
                         "v.sale_price, v.purchase_price, p.min_stock, ")
        + kQty + QStringLiteral(" AS qty");
}

QString stockJoins()
{
    // Left joins, because a product may have no category and a variant no total; inner joins would
    // drop such rows from the list.
    return QStringLiteral("LEFT JOIN categories c ON c.id = p.category_id "
                          "LEFT JOIN stock_totals t ON t.variant_id = v.id");
}

QString stockQuery()
{
    return query(false);
}

SqlStatement listStockStatement(const StockFilter &filter)
{
    // Each condition appends its "?" and its parameter together, which keeps the two in the same
    // order. Category 0 and an empty author mean no filter on that column.
    SqlStatement statement { stockQuery(), {} };
    if (filter.categoryId != 0) {
        statement.sql += QStringLiteral(" AND p.category_id = ?");
        statement.params.append(filter.categoryId);
    }
    if (!filter.author.isEmpty()) {
        statement.sql += QStringLiteral(" AND p.author = ?");
        statement.params.append(filter.author);
    }
    if (filter.lowOnly)
        statement.sql += QStringLiteral(" AND ") + lowCondition();
    statement.sql += kOrder;
    return statement;
}

SqlStatement countLowStockStatement()
{
    // stock_live holds exactly the live variants with their totals and their products' minimums.
    return { QStringLiteral("SELECT COUNT(*) AS n FROM stock_live WHERE qty < min_stock"), {} };
}

SqlStatement findByBarcodeStatement(const QString &code)
{
    return { stockQuery() + QStringLiteral(" AND v.barcode = ?"), { code.trimmed() } };
}

SqlStatement productStockStatement(qint64 productId)
{
    return { query(true) + QStringLiteral(" AND p.id = ?") + kOrder, { productId } };
}

SqlStatement firstStockRowsStatement(int limit)
{
    return { stockQuery() + kOrder + QStringLiteral(" LIMIT ?"), { limit } };
}

SqlStatement stockListUnorderedStatement()
{
    return { query(true, false), {} };
}

SqlStatement stockQuantitiesStatement(const QList<qint64> &variantIds)
{
    // Archived products are not excluded here, and an unknown id gives no row, so the reader must
    // match results by the id column and not by place.
    return { QStringLiteral("SELECT v.id, ") + kQty
            + QStringLiteral(" AS qty FROM variants v LEFT JOIN stock_totals t ON t.variant_id = v.id "
                             "WHERE v.id IN (SELECT value FROM json_each(?))"),
        { idsJson(variantIds) } };
}

SqlStatement lowStockOfStatement(const QList<qint64> &variantIds)
{
    const QString ids = idsJson(variantIds);
    // The id filter leads: the engine then looks up just these variants by key instead of summing
    // stock for the whole catalogue, and the rest of the text is the low-stock list's own.
    return { stockQuery() + QStringLiteral(" AND v.id IN (SELECT value FROM json_each(?)) AND ")
            + lowCondition() + QStringLiteral(" ORDER BY p.title, v.id"),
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
    // Both sides are normalised the same way, and the needle has to lie within a single field. A
    // search of spaces alone keeps every row.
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
