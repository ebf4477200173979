/*
 * Reads and upserts text settings by key, and derives the till's number from one of them as
 * embeddable SQL or as a value.
 */
#include "core/storage/settings_repository.h"

#include "core/storage/stock_list_cache.h"

std::optional<QString> getSetting(Database &db, const QString &key)
{
    const auto rows = db.select(QStringLiteral("SELECT value FROM settings WHERE key = ?"), { key });
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(u"value").toString();
}

void setSetting(Database &db, const QString &key, const QString &value)
{
    // Settings are not part of a listed row.
    StockListCache::Change change(db);
    db.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
        { key, value });
    change.commit();
}

QString tillNumberSql()
{
    // A missing row, or a value filtered out by > 0, leaves the subquery NULL: '3' gives 3, '0'
    // gives 1.
    return QStringLiteral("COALESCE((SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'till' "
                          "AND CAST(value AS INTEGER) > 0), 1)");
}

qint64 tillNumber(Database &db)
{
    // With no FROM the select yields exactly one row, so first() needs no check.
    return db.select(QStringLiteral("SELECT ") + tillNumberSql()).first().at(0).toLongLong();
}
