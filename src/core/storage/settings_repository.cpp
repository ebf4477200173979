#include "core/storage/settings_repository.h"

std::optional<QString> getSetting(Database &db, const QString &key)
{
    const auto rows = db.select(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(u"value").toString();
}

void setSetting(Database &db, const QString &key, const QString &value)
{
    db.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
               {key, value});
}
