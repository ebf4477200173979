#pragma once

// The stock reads as they were before the ledger kept per-variant totals: every quantity summed
// from stock_movements through the variant_stock view. Only tests run them, to hold what the
// repository runs now to the same rows.

#include "core/storage/stock_query.h"

inline QString ledgerStockQuery()
{
    return QStringLiteral("SELECT v.id AS variant_id, p.id AS product_id, p.title, v.name AS variant_name, "
                          "(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count, "
                          "p.author, p.publisher, c.name AS category, v.barcode, v.sku, p.unit, "
                          "v.sale_price, v.purchase_price, p.min_stock, s.qty "
                          "FROM variants v JOIN products p ON p.id = v.product_id "
                          "LEFT JOIN categories c ON c.id = p.category_id "
                          "JOIN variant_stock s ON s.variant_id = v.id "
                          "WHERE p.archived = 0");
}

// Without the search, which runs in memory after the statement.
inline SqlStatement ledgerListStockStatement(const StockFilter &filter)
{
    SqlStatement statement { ledgerStockQuery(), {} };
    if (filter.categoryId != 0) {
        statement.sql += QStringLiteral(" AND p.category_id = ?");
        statement.params.append(filter.categoryId);
    }
    if (!filter.author.isEmpty()) {
        statement.sql += QStringLiteral(" AND p.author = ?");
        statement.params.append(filter.author);
    }
    if (filter.lowOnly)
        statement.sql += QStringLiteral(" AND s.qty < p.min_stock");
    statement.sql += QStringLiteral(" ORDER BY p.title, v.id");
    return statement;
}

inline SqlStatement ledgerCountLowStockStatement()
{
    return { QStringLiteral("SELECT COUNT(*) AS n FROM (") + ledgerStockQuery()
            + QStringLiteral(" AND s.qty < p.min_stock)"),
        {} };
}

inline SqlStatement ledgerFindByBarcodeStatement(const QString &code)
{
    return { ledgerStockQuery() + QStringLiteral(" AND v.barcode = ?"), { code.trimmed() } };
}

inline QString ledgerStockValueQuery()
{
    return QStringLiteral(
        "SELECT COALESCE(SUM(gross_kopecks(MAX(s.qty, 0), v.purchase_price)), 0) AS at_purchase, "
        "COALESCE(SUM(gross_kopecks(MAX(s.qty, 0), v.sale_price)), 0) AS at_sale "
        "FROM variants v JOIN variant_stock s ON s.variant_id = v.id "
        "JOIN products p ON p.id = v.product_id WHERE p.archived = 0");
}

inline QString ledgerCurrentQtyQuery()
{
    return QStringLiteral("SELECT qty FROM variant_stock WHERE variant_id = ?");
}
