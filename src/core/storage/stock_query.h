#pragma once

// The stock query. Screens go through listStock, countLowStock, findByBarcode and suggestStock;
// this header exists for them, for the stock list cache and for the benchmark's floor.
//
// The quantity comes from stock_totals, the per-variant sum the ledger keeps by trigger; a variant
// that never moved has no total and reads as the integer 0, as the ledger's own sum would.

#include "core/storage/catalogue_repository.h"

struct SqlStatement {
    QString sql;
    Params params;
};

// "SELECT … FROM … WHERE p.archived = 0"
QString stockQuery();
// The stock query's select list and the joins it needs beyond "v" (variants) and "p" (their
// products), for a read of other rows that carry a variant: its rows begin as stockRowFrom reads them.
QString stockColumns(bool countVariants = true);
QString stockJoins();
SqlStatement listStockStatement(const StockFilter &filter);
SqlStatement countLowStockStatement();
SqlStatement findByBarcodeStatement(const QString &code);
// The two reads of the stock list cache, which also needs each row's category id (or null): it
// follows the stock query's columns as a sixteenth. Every row of one live product (none when it is
// archived or unknown) in list order; and the unfiltered list in no particular order, for the
// reader to put in list order itself (sorting the whole list's rows in the engine costs more than
// reading them). The unfiltered list leaves variant_count at 0 for the reader to fill in: it holds
// every variant of every product it lists, so counting its own rows per product gives the same
// numbers without a subquery per row.
SqlStatement stockListUnorderedStatement();
SqlStatement productStockStatement(qint64 productId);
// The first `limit` rows of the unfiltered list, in its order: the engine walks the index on the
// live products' titles and stops there.
SqlStatement firstStockRowsStatement(int limit);
// The rows of listStockStatement with lowOnly, kept to the given variants (their ids as one JSON array
// parameter, so a receipt of any length is one statement).
SqlStatement lowStockOfStatement(const QList<qint64> &variantIds);
// Each given variant's id and current quantity, as the stock query reads it.
SqlStatement stockQuantitiesStatement(const QList<qint64> &variantIds);

// Reads a row of the stock query by column position (the select list is fixed above); a read that
// adds columns of its own has them from this position on.
StockRow stockRowFrom(const Row &row);
constexpr int stockColumnCount = 15;
// The in-memory search step of listStock.
QList<StockRow> filterBySearch(QList<StockRow> rows, const QString &search);
