/*
 * Reads and writes the catalogue through SQL: stock lists, products with their variants and custom
 * values, categories, suppliers and field definitions. The stock list reads ask the handle's stock
 * list cache first and go to the database only when it gives no answer. Each write opens a
 * StockListCache::Change before its first statement, names the product or category it affected, if
 * listed rows depend on it, and commits the change last. Writes of several statements also hold a
 * Savepoint, released before that commit, so the cache is told only of a document that was written
 * in full.
 */
#include "core/storage/catalogue_repository.h"

#include "core/base/texts.h"

#include "core/storage/row_values.h"
#include "core/storage/savepoint.h"
#include "core/storage/search_text.h"
#include "core/storage/stock_list_cache.h"
#include "core/storage/stock_query.h"

#include <cmath>

namespace {

QList<StockRow> stockRows(Database &db, const SqlStatement &statement)
{
    const QList<Row> rows = db.select(statement.sql, statement.params);
    QList<StockRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows)
        result.append(stockRowFrom(row));
    return result;
}

// Turns NULL into an empty string that is not null, whereas toString() on a null value would give
// a null QString. Records loaded for editing thus hold plain text for every optional column.
QString textOrEmpty(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("") : value.toString();
}

} // namespace

QList<StockRow> listStock(Database &db, const StockFilter &filter)
{
    // The test is whether the cache answered at all: a kept list with no rows is a valid answer
    // and does not lead to a query.
    if (std::optional<QList<StockRow>> kept = db.stockListCache().list(db, filter))
        return *std::move(kept);
    QList<StockRow> rows = stockRows(db, listStockStatement(filter));
    if (filter.search.isEmpty())
        return rows;
    // The search runs in memory over the rows the statement returned, so a search without the
    // cache still reads those rows first.
    return filterBySearch(std::move(rows), filter.search);
}

// Only the cache can deliver early rows through firstRows. When it gives no answer, the callback
// is not called from here and the caller gets the finished selection as the return value alone.
StockSelection selectStock(
    Database &db, const StockFilter &filter, const std::function<void(StockSelection)> &firstRows)
{
    if (std::optional<StockSelection> kept = db.stockListCache().select(db, filter, firstRows))
        return *std::move(kept);
    return StockSelection::of(listStock(db, filter));
}

QList<StockRow> suggestStock(Database &db, const QString &search, int limit)
{
    if (std::optional<QList<StockRow>> kept = db.stockListCache().suggest(db, search, limit))
        return *std::move(kept);
    StockFilter filter;
    filter.search = search;
    // The limit cuts the finished list and does not shorten the query behind it. With 3 matches
    // and a limit of 10, mid() returns the 3.
    return listStock(db, filter).mid(0, limit);
}

qint64 countLowStock(Database &db)
{
    if (const std::optional<qint64> kept = db.stockListCache().countLow(db))
        return *kept;
    const SqlStatement statement = countLowStockStatement();
    const QList<Row> rows = db.select(statement.sql, statement.params);
    return rows.isEmpty() ? 0 : rows.first().value(u"n").toLongLong();
}

// Looks the code up as given, without trimming; findByBarcodeForms trims it before calling and
// tries the other forms. If several rows match, the first in the statement's order is taken.
std::optional<StockRow> findByBarcode(Database &db, const QString &code)
{
    const QList<StockRow> rows = stockRows(db, findByBarcodeStatement(code));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<StockRow> listLowStockOf(Database &db, const QList<qint64> &variantIds)
{
    // With no ids there is nothing to ask, so no statement is built for an empty list.
    if (variantIds.isEmpty())
        return {};
    return stockRows(db, lowStockOfStatement(variantIds));
}

// Authors come from products outside the archive only, so a name disappears from this list once
// the last book carrying it is archived.
QStringList listAuthors(Database &db)
{
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT DISTINCT author FROM products WHERE archived = 0 AND author IS NOT NULL "
                       "AND author <> '' ORDER BY author"));
    QStringList authors;
    authors.reserve(rows.size());
    for (const Row &row : rows)
        authors.append(row.value(u"author").toString());
    return authors;
}

// Assembles the record from three queries, one each for the product, its variants and its custom
// values. The archived flag is not looked at, so an archived product loads like any other; an
// unknown id throws.
ProductRecord loadProduct(Database &db, qint64 productId)
{
    const QList<Row> products = db.select(
        QStringLiteral(
            "SELECT id, title, author, publisher, category_id, unit, min_stock FROM products WHERE id = ?"),
        { productId });
    // Ordering by id keeps the variants in the same sequence at every load.
    const QList<Row> variants
        = db.select(QStringLiteral("SELECT id, name, sku, barcode, purchase_price, sale_price FROM variants "
                                   "WHERE product_id = ? ORDER BY id"),
            { productId });
    const QList<Row> values
        = db.select(QStringLiteral("SELECT field_id, value FROM custom_field_values WHERE product_id = ?"),
            { productId });
    if (products.isEmpty())
        throw AppError(texts::errors::productNotFound());

    const Row &p = products.first();
    ProductRecord record;
    record.id = p.value(u"id").toLongLong();
    record.title = p.value(u"title").toString();
    record.author = textOrEmpty(p.value(u"author"));
    record.publisher = textOrEmpty(p.value(u"publisher"));
    record.category_id = optionalId(p.value(u"category_id"));
    record.unit = p.value(u"unit").toString();
    record.min_stock = p.value(u"min_stock").toDouble();
    for (const Row &v : variants) {
        VariantRecord variant;
        variant.id = v.value(u"id").toLongLong();
        variant.name = v.value(u"name").toString();
        variant.sku = textOrEmpty(v.value(u"sku"));
        variant.barcode = textOrEmpty(v.value(u"barcode"));
        variant.purchase_price = v.value(u"purchase_price").toLongLong();
        variant.sale_price = v.value(u"sale_price").toLongLong();
        record.variants.append(variant);
    }
    // Only fields with a stored value get an entry; a field never filled in for this product is
    // absent from the map rather than empty.
    for (const Row &value : values)
        record.custom.insert(value.value(u"field_id").toLongLong(), textOrEmpty(value.value(u"value")));
    return record;
}

// Tells whether a variant other than ownId has this barcode. Variants of archived products count
// too, since the query does not look at the product. If variant 12 holds the code, the answer is
// false for ownId 12 and true for ownId 15.
bool isBarcodeTaken(Database &db, const QString &barcode, qint64 ownId)
{
    const QString code = barcode.trimmed();
    if (code.isEmpty())
        return false;
    // For a variant not saved yet, ownId is 0 and -1 is bound instead, so that no real row is
    // excluded.
    const QList<Row> rows = db.select(QStringLiteral("SELECT id FROM variants WHERE barcode = ? AND id <> ?"),
        { code, ownId != 0 ? ownId : qint64(-1) });
    return !rows.isEmpty();
}

// Inserts the product when its id is 0 and updates it otherwise, then does the same for each
// variant, and returns the product's id. It only adds and overwrites: stored variants and custom
// values missing from the record stay as they are.
qint64 saveProduct(Database &db, const ProductRecord &product)
{
    // A NaN would reach the engine as NULL and an infinity as a minimum no stock ever reaches.
    if (!std::isfinite(product.min_stock))
        throw AppError(texts::errors::minStockNotFinite());

    StockListCache::Change change(db);
    // Declared after the change, so if a statement throws, the savepoint is destroyed first and
    // the change after it. Keep this order.
    Savepoint document(db);
    const QVariant title = product.title.trimmed();
    const QVariant author = nullable(emptyToNull(product.author));
    const QVariant publisher = nullable(emptyToNull(product.publisher));
    const QVariant category = nullable(product.category_id);

    qint64 productId = product.id;
    if (productId != 0) {
        db.execute(
            QStringLiteral("UPDATE products SET title = ?, author = ?, publisher = ?, category_id = ?, "
                           "unit = ?, min_stock = ? WHERE id = ?"),
            { title, author, publisher, category, product.unit, product.min_stock, productId });
    } else {
        // The new id is needed at once: the variants and custom values below are stored under it.
        productId
            = db.execute(QStringLiteral("INSERT INTO products (title, author, publisher, category_id, unit, "
                                        "min_stock) VALUES (?, ?, ?, ?, ?, ?)"),
                    { title, author, publisher, category, product.unit, product.min_stock })
                  .lastInsertId;
    }

    for (const VariantRecord &variant : product.variants) {
        QString name = variant.name.trimmed();
        if (name.isEmpty())
            name = texts::product::defaultVariant();
        // The first five parameters serve both statements; the sixth is the variant's id for the
        // update or the product's id for the insert, and each SQL text has its last placeholder
        // there.
        Params params { name, nullable(emptyToNull(variant.sku)), nullable(emptyToNull(variant.barcode)),
            variant.purchase_price, variant.sale_price };
        if (variant.id != 0) {
            params.append(variant.id);
            db.execute(
                QStringLiteral("UPDATE variants SET name = ?, sku = ?, barcode = ?, purchase_price = ?, "
                               "sale_price = ? WHERE id = ?"),
                params);
        } else {
            params.append(productId);
            db.execute(QStringLiteral("INSERT INTO variants (name, sku, barcode, purchase_price, sale_price, "
                                      "product_id) VALUES (?, ?, ?, ?, ?, ?)"),
                params);
        }
    }

    // QMap iterates in ascending field id.
    for (auto it = product.custom.cbegin(); it != product.custom.cend(); ++it) {
        // The upsert needs a unique key over product_id and field_id. Saving a field again
        // replaces its value instead of adding a second row, and a null string is stored as empty
        // text.
        db.execute(
            QStringLiteral("INSERT INTO custom_field_values (product_id, field_id, value) VALUES (?, ?, ?) "
                           "ON CONFLICT (product_id, field_id) DO UPDATE SET value = excluded.value"),
            { productId, it.key(), it.value().isNull() ? QStringLiteral("") : it.value() });
    }
    document.release();
    // Called after the insert or update because a new product has no id before that.
    change.touchProduct(productId);
    change.commit();
    return productId;
}

// Only sets the flag: the product, its variants and its stock movements stay in the database. One
// statement needs no savepoint.
void archiveProduct(Database &db, qint64 productId)
{
    StockListCache::Change change(db);
    db.execute(QStringLiteral("UPDATE products SET archived = 1 WHERE id = ?"), { productId });
    change.touchProduct(productId);
    change.commit();
}

QList<CategoryRow> listCategories(Database &db)
{
    const QList<Row> rows = db.select(QStringLiteral("SELECT id, name FROM categories ORDER BY name"));
    QList<CategoryRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows)
        result.append({ row.value(u"id").toLongLong(), row.value(u"name").toString() });
    return result;
}

qint64 createCategory(Database &db, const QString &name)
{
    // No listed row names a category that did not exist.
    StockListCache::Change change(db);
    const qint64 id
        = db.execute(QStringLiteral("INSERT INTO categories (name) VALUES (?)"), { name.trimmed() })
              .lastInsertId;
    change.commit();
    return id;
}

// Returns the id of the category with this name, creating it if there is none. Both the lookup and
// createCategory trim the name, so " Poetry " finds an existing "Poetry" instead of adding
// another.
qint64 ensureCategory(Database &db, const QString &name)
{
    const QList<Row> rows
        = db.select(QStringLiteral("SELECT id FROM categories WHERE name = ?"), { name.trimmed() });
    if (!rows.isEmpty())
        return rows.first().value(u"id").toLongLong();
    return createCategory(db, name);
}

void deleteCategory(Database &db, qint64 categoryId)
{
    StockListCache::Change change(db);
    Savepoint document(db);
    // Products lose the category before its row goes, so none is left pointing at a deleted id.
    // The products themselves remain, without a category.
    db.execute(
        QStringLiteral("UPDATE products SET category_id = NULL WHERE category_id = ?"), { categoryId });
    db.execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), { categoryId });
    document.release();
    // Listed rows can carry the category, so the cache is told which one went; createCategory has
    // nothing of the kind to report.
    change.removeCategory(categoryId);
    change.commit();
}

QList<SupplierRow> listSuppliers(Database &db)
{
    const QList<Row> rows
        = db.select(QStringLiteral("SELECT id, name, phone, note FROM suppliers ORDER BY name"));
    QList<SupplierRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows) {
        result.append({ row.value(u"id").toLongLong(), row.value(u"name").toString(),
            optionalText(row.value(u"phone")), optionalText(row.value(u"note")) });
    }
    return result;
}

qint64 createSupplier(Database &db, const QString &name, const QString &phone, const QString &note)
{
    // Suppliers are not part of a listed row.
    StockListCache::Change change(db);
    const qint64 id = db.execute(QStringLiteral("INSERT INTO suppliers (name, phone, note) VALUES (?, ?, ?)"),
                            { name.trimmed(), nullable(emptyToNull(phone)), nullable(emptyToNull(note)) })
                          .lastInsertId;
    change.commit();
    return id;
}

QList<CustomFieldRow> listCustomFields(Database &db)
{
    // Ordered by id, unlike categories and suppliers, which are ordered by name.
    const QList<Row> rows = db.select(QStringLiteral("SELECT id, name, type FROM custom_fields ORDER BY id"));
    QList<CustomFieldRow> result;
    result.reserve(rows.size());
    for (const Row &row : rows) {
        result.append(
            { row.value(u"id").toLongLong(), row.value(u"name").toString(), row.value(u"type").toString() });
    }
    return result;
}

// Custom fields and their values are not part of a listed row.
qint64 createCustomField(Database &db, const QString &name, const QString &type)
{
    StockListCache::Change change(db);
    const qint64 id = db.execute(QStringLiteral("INSERT INTO custom_fields (name, type) VALUES (?, ?)"),
                            { name.trimmed(), type })
                          .lastInsertId;
    change.commit();
    return id;
}

void deleteCustomField(Database &db, qint64 fieldId)
{
    StockListCache::Change change(db);
    Savepoint document(db);
    // The values of all products for this field go first, so none outlives its definition. The
    // savepoint joins both deletions into one step.
    db.execute(QStringLiteral("DELETE FROM custom_field_values WHERE field_id = ?"), { fieldId });
    db.execute(QStringLiteral("DELETE FROM custom_fields WHERE id = ?"), { fieldId });
    document.release();
    change.commit();
}
