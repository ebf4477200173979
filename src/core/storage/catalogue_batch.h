#pragma once

#include "core/base/kopecks.h"
#include "core/storage/database.h"

#include <optional>

// Writes a whole catalogue at once: many rows per statement, inside the caller's transaction. For
// a sample shop of 120 000 variants, where one saveProduct per book would cost minutes. The rows are
// those saveProduct would write for the same records (trimmed texts, blanks as NULL), with the ids
// the engine itself would hand out next, so the caller can refer to them before they are flushed.
//
// It must run inside a transaction (the caller's BEGIN IMMEDIATE): nobody else can take an id in
// between. Anything not flushed when it goes is flushed by the destructor; flush() reports errors.
class CatalogueBatch {
public:
    explicit CatalogueBatch(Database &db);
    ~CatalogueBatch();

    qint64 addProduct(const QString &title, const QString &author, const QString &publisher,
        std::optional<qint64> categoryId, double minStock);
    qint64 addVariant(qint64 productId, const QString &name, const QString &sku, const QString &barcode,
        Kopecks purchasePrice, Kopecks salePrice);
    void addCustomValue(qint64 productId, qint64 fieldId, const QString &value);
    // The stock an import brings with a variant, as postImportStock writes it.
    void addImportStock(qint64 variantId, double qty, std::optional<qint64> userId);

    // Products first, then their variants, values and stock, so every reference finds its row.
    void flush();

    CatalogueBatch(const CatalogueBatch &) = delete;
    CatalogueBatch &operator=(const CatalogueBatch &) = delete;

private:
    struct Table {
        QString head;
        int columns = 0;
        Params values;
    };
    void flushTable(Table &table, bool whole);

    Database &m_db;
    qint64 m_nextProduct = 1;
    qint64 m_nextVariant = 1;
    Table m_products;
    Table m_variants;
    Table m_values;
    Table m_movements;
};

// Whether any product exists, archived ones included: a sample shop goes only into an empty one.
bool catalogueHasProducts(Database &db);
