#include "core/storage/exchange_queries.h"

qint64 firstVariantId(Database &db, qint64 productId)
{
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT id FROM variants WHERE product_id = ? ORDER BY id LIMIT 1"), { productId });
    if (rows.isEmpty())
        throw DatabaseError(QStringLiteral("product %1 has no variant").arg(productId));
    return rows.first().value(u"id").toLongLong();
}

namespace {

// KiB, as the engine reads a negative size.
constexpr int kImportCacheKiB = 64 * 1024;

QVariant pragma(Database &db, const QString &name)
{
    const QList<Row> rows = db.select(QStringLiteral("PRAGMA ") + name);
    return rows.isEmpty() ? QVariant() : rows.first().at(0);
}

void setPragma(Database &db, const QString &name, const QVariant &value) noexcept
{
    if (value.isNull())
        return;
    try {
        db.execute(QStringLiteral("PRAGMA %1 = %2").arg(name).arg(value.toLongLong()));
    } catch (...) { } // settings only speed the import up
}

} // namespace

ImportSettings::ImportSettings(Database &db)
    : m_db(db)
{
    try {
        m_cacheSize = pragma(db, QStringLiteral("cache_size"));
        m_tempStore = pragma(db, QStringLiteral("temp_store"));
    } catch (...) {
        m_cacheSize = m_tempStore = QVariant();
        return;
    }
    if (m_cacheSize.isNull())
        return; // an engine without these settings
    setPragma(db, QStringLiteral("cache_size"), -kImportCacheKiB);
    // The engine drops every temporary table and trigger when the setting changes: with any there,
    // it stays as it is.
    try {
        if (db.select(QStringLiteral("SELECT 1 FROM sqlite_temp_master LIMIT 1")).isEmpty()) {
            setPragma(db, QStringLiteral("temp_store"), 2); // MEMORY
            return;
        }
    } catch (...) { }
    m_tempStore = QVariant();
}

ImportSettings::~ImportSettings()
{
    setPragma(m_db, QStringLiteral("temp_store"), m_tempStore);
    setPragma(m_db, QStringLiteral("cache_size"), m_cacheSize);
}
