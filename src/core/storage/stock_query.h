#pragma once

// The stock query in its two forms. Screens go through listStock, countLowStock and
// findByBarcode; this header exists for them and for the proof (test and benchmark) that the
// form we run returns exactly the rows of the view-based one.

#include "core/storage/catalogue_repository.h"

enum class StockQtySource {
    // qty summed per row from the ledger's (variant_id, delta) index: what the repository runs.
    Subquery,
    // qty joined from the variant_stock view, which the engine aggregates whole before the
    // join; seconds per lookup on a large catalogue.
    View,
};

struct SqlStatement {
    QString sql;
    Params params;
};

// "SELECT … FROM … WHERE p.archived = 0"
QString stockQuery(StockQtySource source);
SqlStatement listStockStatement(const StockFilter &filter, StockQtySource source);
SqlStatement countLowStockStatement(StockQtySource source);
SqlStatement findByBarcodeStatement(const QString &code, StockQtySource source);
// The rows of listStockStatement with lowOnly, kept to the given variants (their ids as one JSON array
// parameter, so a receipt of any length is one statement).
SqlStatement lowStockOfStatement(const QList<qint64> &variantIds, StockQtySource source);

// Reads a row of the stock query by column position (the select list is fixed above).
StockRow stockRowFrom(const Row &row);
// The in-memory search step of listStock.
QList<StockRow> filterBySearch(QList<StockRow> rows, const QString &search);
