#pragma once

#include "core/base/kopecks.h"
#include "core/storage/database.h"

#include <QMap>

#include <functional>
#include <optional>

// The catalogue: products, variants, categories, suppliers, custom fields and the stock query.
// Every function runs its statements on the given handle and lets the engine's error through.
//
// Nullable texts: a column that may hold NULL is a std::optional<QString> in the records read
// from the database (no value = NULL). The editable records (ProductRecord, VariantRecord) use
// plain texts where the editor shows "" for NULL, and saving turns blanks back into NULL.

// One variant of a live product with its product, category and current quantity. A snapshot:
// holders keep the values they were given.
struct StockRow {
    qint64 variant_id = 0;
    qint64 product_id = 0;
    QString title;
    QString variant_name;
    qint64 variant_count = 0;
    std::optional<QString> author;
    std::optional<QString> publisher;
    std::optional<QString> category;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    QString unit;
    Kopecks sale_price = 0;
    Kopecks purchase_price = 0;
    double min_stock = 0;
    double qty = 0;

    bool operator==(const StockRow &) const = default;
};

// Empty, 0 and false leave a key out.
struct StockFilter {
    qint64 categoryId = 0;
    QString author; // exact match
    bool lowOnly = false; // quantity below the product's minimum
    QString search; // substring of title, author, barcode or SKU, compared normalised
};

struct VariantRecord {
    qint64 id = 0; // 0 for a variant not stored yet
    QString name;
    QString sku; // "" for NULL
    QString barcode; // "" for NULL
    Kopecks purchase_price = 0;
    Kopecks sale_price = 0;

    bool operator==(const VariantRecord &) const = default;
};

struct ProductRecord {
    qint64 id = 0; // 0 for a new product
    QString title;
    QString author; // "" for NULL
    QString publisher; // "" for NULL
    std::optional<qint64> category_id;
    QString unit = QStringLiteral("pcs");
    double min_stock = 0;
    QList<VariantRecord> variants; // ascending id when loaded
    QMap<qint64, QString> custom; // field id -> value; "" for a stored NULL

    bool operator==(const ProductRecord &) const = default;
};

struct CategoryRow {
    qint64 id = 0;
    QString name;
    bool operator==(const CategoryRow &) const = default;
};

struct SupplierRow {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> note;
    bool operator==(const SupplierRow &) const = default;
};

struct CustomFieldRow {
    qint64 id = 0;
    QString name;
    QString type; // text, number, date or bool
    bool operator==(const CustomFieldRow &) const = default;
};

struct StockSelection; // stock_snapshot.h

// Stock queries: rows ordered by title (byte order of the text), then variant id. The handle keeps
// the last unfiltered list and serves the next calls from it until something is written (see
// StockListCache); the rows are always those the statement would give.
QList<StockRow> listStock(Database &db, const StockFilter &filter = {});
// The same rows as indices into a snapshot shared with the kept list, so that a large answer costs
// no copy of its rows. When the whole list has to be read first and no filter narrows it, firstRows
// (if given) is called with the list's first rows (a partial selection) before the rest is read.
StockSelection selectStock(
    Database &db, const StockFilter &filter, const std::function<void(StockSelection)> &firstRows = {});
// The first `limit` rows of listStock with this search, for suggestions under a scan field.
QList<StockRow> suggestStock(Database &db, const QString &search, int limit);
qint64 countLowStock(Database &db);
// The live variant with this barcode (trimmed); none for an unknown, blank or archived one.
std::optional<StockRow> findByBarcode(Database &db, const QString &code);
// The rows listStock gives with lowOnly, in its order, kept to these variants: what a sale just left
// below its minimum. Reads only the given variants, so it stays fast on a large catalogue.
QList<StockRow> listLowStockOf(Database &db, const QList<qint64> &variantIds);
QStringList listAuthors(Database &db);

// Throws AppError when the product does not exist. Archived products load like any other.
ProductRecord loadProduct(Database &db, qint64 productId);
// ownId is the variant's own id, 0 for a variant not stored yet. Archived products' barcodes count.
bool isBarcodeTaken(Database &db, const QString &barcode, qint64 ownId = 0);
// Writes the product, then its variants in list order, then its custom values, all or nothing.
// Never deletes a variant or a custom value. Returns the product id.
qint64 saveProduct(Database &db, const ProductRecord &product);
void archiveProduct(Database &db, qint64 productId);

QList<CategoryRow> listCategories(Database &db);
qint64 createCategory(Database &db, const QString &name);
// Exact, case-sensitive match of the trimmed name; creates the category when there is none.
qint64 ensureCategory(Database &db, const QString &name);
// Detaches the category's products (archived ones too), then deletes it.
void deleteCategory(Database &db, qint64 categoryId);

QList<SupplierRow> listSuppliers(Database &db);
qint64 createSupplier(Database &db, const QString &name, const QString &phone, const QString &note);

QList<CustomFieldRow> listCustomFields(Database &db);
qint64 createCustomField(Database &db, const QString &name, const QString &type);
// Removes the field's values, then the field.
void deleteCustomField(Database &db, qint64 fieldId);
