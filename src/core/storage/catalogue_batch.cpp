/*
 * Buffers catalogue rows in memory and writes them as multi-row INSERT statements, handing out row
 * ids from counters read once at construction. A row waits in the table it belongs to until 150
 * have gathered, or until a row that refers to it has to be written. Tables are therefore written
 * in the order products, variants, then custom values and stock movements. The caller must call
 * flush() before its commit to learn of a failed write, because the destructor swallows errors.
 */
#include "core/storage/catalogue_batch.h"

#include "core/storage/row_values.h"
#include "core/storage/search_text.h"

#include <QStringList>

namespace {

// Rows per statement: with six columns, 150 rows stay well under the engine's 32 766 parameters,
// and the few distinct statement texts stay in the connection's prepared-statement cache.
constexpr int kRowsPerStatement = 150;

// Appends one tuple of placeholders per row to head: 3 columns and 2 rows give " VALUES (?, ?, ?),
// (?, ?, ?)". The text depends only on head, columns and rows, so full batches of one table repeat
// the same statement.
QString statement(const QString &head, int columns, qsizetype rows)
{
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks.append(QStringLiteral("?"));
    const QString tuple = QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    QStringList tuples;
    tuples.reserve(rows);
    for (qsizetype i = 0; i < rows; ++i)
        tuples.append(tuple);
    return head + QStringLiteral(" VALUES ") + tuples.join(QStringLiteral(", "));
}

qint64 nextId(Database &db, const QString &table)
{
    // On an empty table MAX is NULL and the result is 1; with a highest id of 41 it is 42. An
    // aggregate without GROUP BY yields one row, so first() has a row to read.
    return db.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 AS next FROM ") + table)
        .first()
        .value(u"next")
        .toLongLong();
}

} // namespace

CatalogueBatch::CatalogueBatch(Database &db)
    : m_db(db)
    , m_nextProduct(nextId(db, QStringLiteral("products")))
    , m_nextVariant(nextId(db, QStringLiteral("variants")))
    , m_products { QStringLiteral(
                       "INSERT INTO products (id, title, author, publisher, category_id, unit, min_stock)"),
        7, {} }
    , m_variants { QStringLiteral("INSERT INTO variants (id, product_id, name, sku, barcode, purchase_price, "
                                  "sale_price)"),
        7, {} }
    , m_values { QStringLiteral("INSERT INTO custom_field_values (product_id, field_id, value)"), 3, {} }
    , m_movements { QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, note, user_id)"), 5,
        {} }
{
    // Whatever the handle keeps is stale after this; the next reads load it afresh.
    m_db.dropKept();
}

CatalogueBatch::~CatalogueBatch()
{
    try {
        flush();
    } catch (...) {
        // The caller's transaction is rolled back by its own guard when it meets the error.
    }
}

qint64 CatalogueBatch::addProduct(const QString &title, const QString &author, const QString &publisher,
    std::optional<qint64> categoryId, double minStock)
{
    const qint64 id = m_nextProduct++;
    // The values must follow the column order of the head given in the constructor, seven per row,
    // since flushTable slices the flat list by column count.
    m_products.values.append({ id, title.trimmed(), nullable(emptyToNull(author)),
        nullable(emptyToNull(publisher)), nullable(categoryId), QStringLiteral("pcs"), minStock });
    flushTable(m_products, false);
    return id;
}

qint64 CatalogueBatch::addVariant(qint64 productId, const QString &name, const QString &sku,
    const QString &barcode, qint64 purchasePrice, qint64 salePrice)
{
    const QString trimmed = name.trimmed();
    const qint64 id = m_nextVariant++;
    m_variants.values.append({ id, productId, trimmed.isEmpty() ? QStringLiteral("Основной") : trimmed,
        nullable(emptyToNull(sku)), nullable(emptyToNull(barcode)), purchasePrice, salePrice });
    // Seven columns make the threshold 150 * 7 = 1050 values, reached with the 150th waiting
    // variant.
    if (m_variants.values.size() >= qsizetype(kRowsPerStatement) * m_variants.columns) {
        // Their products go first.
        flushTable(m_products, true);
        flushTable(m_variants, false);
    }
    return id;
}

void CatalogueBatch::addCustomValue(qint64 productId, qint64 fieldId, const QString &value)
{
    m_values.values.append({ productId, fieldId, value });
    // Only products are written ahead here, since a value refers to no variant. The threshold is
    // 150 * 3 = 450 values.
    if (m_values.values.size() >= qsizetype(kRowsPerStatement) * m_values.columns) {
        flushTable(m_products, true);
        flushTable(m_values, false);
    }
}

void CatalogueBatch::addImportStock(qint64 variantId, double qty, std::optional<qint64> userId)
{
    // The note is what tells an import's receipt from a delivery (see postImportStock).
    m_movements.values.append(
        { variantId, qty, QStringLiteral("receipt"), QStringLiteral("Импорт"), nullable(userId) });
    if (m_movements.values.size() >= qsizetype(kRowsPerStatement) * m_movements.columns) {
        // A movement refers to a variant and that variant to a product, so both are written out in
        // this order, even as short batches.
        flushTable(m_products, true);
        flushTable(m_variants, true);
        flushTable(m_movements, false);
    }
}

void CatalogueBatch::flush()
{
    flushTable(m_products, true);
    flushTable(m_variants, true);
    flushTable(m_values, true);
    flushTable(m_movements, true);
}

// Writes full batches of 150 rows; whole also writes the shorter remainder, which otherwise stays
// for later.
void CatalogueBatch::flushTable(Table &table, bool whole)
{
    const qsizetype full = qsizetype(kRowsPerStatement) * table.columns;
    if (table.values.size() < full && !whole)
        return;
    qsizetype at = 0;
    while (table.values.size() - at >= full) {
        m_db.execute(statement(table.head, table.columns, kRowsPerStatement), table.values.mid(at, full));
        at += full;
    }
    if (whole && at < table.values.size()) {
        const qsizetype rest = table.values.size() - at;
        // With 40 variants waiting, rest is 280 values and 280 / 7 gives 40 tuples.
        m_db.execute(statement(table.head, table.columns, rest / table.columns), table.values.mid(at));
        at = table.values.size();
    }
    table.values.remove(0, at);
}

bool catalogueHasProducts(Database &db)
{
    return !db.select(QStringLiteral("SELECT 1 FROM products LIMIT 1")).isEmpty();
}
