/*
 * Builds the two lists of schema scripts, compares them with what a database has recorded, and
 * runs the scripts not yet recorded. The comparison is one template for both engines and goes by
 * version number and by the SHA-384 of the script's bytes. applyMigrations works on the SQLite
 * connection: it creates the record table, checks it, works out what is pending, and runs each
 * script together with its record row in one transaction. The check has to come first, since
 * pendingMigrations looks at version numbers alone.
 */
#include "core/storage/migration.h"

#include "core/base/texts.h"

#include "core/storage/sqlite_connection.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

namespace {

QByteArray readResource(const QString &path)
{
    QFile file(path);
    // Empty bytes would run as an empty script and be recorded as applied, so a resource that
    // cannot be opened throws instead.
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("missing built-in resource %1").arg(path));
    return file.readAll();
}

QByteArray checksum(const QByteArray &sql)
{
    return QCryptographicHash::hash(sql, QCryptographicHash::Sha384);
}

} // namespace

QByteArray schemaText()
{
    return readResource(QStringLiteral(":/storage/schema.sql"));
}

QList<Migration> appMigrations()
{
    // The checksum is taken from these bytes, so editing a script that databases have already
    // recorded makes checkRecorded refuse them; a schema change goes in as a new entry with the
    // next version.
    return {
        { 1, QStringLiteral("init"), schemaText() },
        { 2, QStringLiteral("stock_lookup"), readResource(QStringLiteral(":/storage/stock_lookup.sql")) },
        { 3, QStringLiteral("stock_totals"), readResource(QStringLiteral(":/storage/stock_totals.sql")) },
        { 4, QStringLiteral("stock_live"), readResource(QStringLiteral(":/storage/stock_live.sql")) },
        { 5, QStringLiteral("report_speed"), readResource(QStringLiteral(":/storage/report_speed.sql")) },
        { 6, QStringLiteral("stock_exact"), readResource(QStringLiteral(":/storage/stock_exact.sql")) },
        { 7, QStringLiteral("shop_day"), readResource(QStringLiteral(":/storage/shop_day.sql")) },
        { 8, QStringLiteral("writeoff_range"), readResource(QStringLiteral(":/storage/writeoff_range.sql")) },
        { 9, QStringLiteral("stocktake"), readResource(QStringLiteral(":/storage/stocktake.sql")) },
        { 10, QStringLiteral("stock_list_order"),
            readResource(QStringLiteral(":/storage/stock_list_order.sql")) },
        { 11, QStringLiteral("posting_id"), readResource(QStringLiteral(":/storage/posting_id.sql")) },
    };
}

QList<Migration> serverMigrations()
{
    const auto server = [](const char *name) {
        return readResource(QStringLiteral(":/storage/server/%1.sql").arg(QLatin1String(name)));
    };
    return {
        { 1, QStringLiteral("init"), server("schema") },
        { 2, QStringLiteral("stock_lookup"), server("stock_lookup") },
        { 3, QStringLiteral("stock_totals"), server("stock_totals") },
        { 4, QStringLiteral("stock_live"), server("stock_live") },
        { 5, QStringLiteral("report_speed"), server("report_speed") },
        { 6, QStringLiteral("stock_exact"), server("stock_exact") },
        { 7, QStringLiteral("shop_day"), server("shop_day") },
        { 8, QStringLiteral("writeoff_range"), server("writeoff_range") },
        { 9, QStringLiteral("stocktake"), server("stocktake") },
        { 10, QStringLiteral("stock_list_order"), server("stock_list_order") },
        { 11, QStringLiteral("posting_id"), server("posting_id") },
    };
}

namespace {

// Both engines keep the same table and read it with the same statements.
template <typename Connection> QList<qint64> checkRecorded(Connection &c, const QList<Migration> &migrations)
{
    const QString table = QString::fromLatin1(kMigrationTable);
    // Looked for before versions and checksums are compared, and the lowest such version is the
    // one reported.
    const auto dirty = c.select(
        QStringLiteral("SELECT version FROM %1 WHERE success = false ORDER BY version LIMIT 1").arg(table),
        {});
    if (!dirty.isEmpty())
        throw DatabaseError(texts::errors::migrationUnfinished(dirty.first().value(u"version").toLongLong()));

    const auto applied
        = c.select(QStringLiteral("SELECT version, checksum FROM %1 ORDER BY version").arg(table), {});
    QList<qint64> recorded;
    for (const Row &row : applied) {
        const qint64 version = row.value(u"version").toLongLong();
        recorded.append(version);
        const Migration *listed = nullptr;
        // The pointer refers into the caller's list, which outlives the loop. It stays null when
        // no entry matches: with a list ending at 11, a recorded 12 is refused.
        for (const Migration &m : migrations)
            if (m.version == version)
                listed = &m;
        if (!listed)
            throw DatabaseError(texts::errors::databaseFromNewerVersion(version));
        if (row.value(u"checksum").toByteArray() != checksum(listed->sql))
            throw DatabaseError(texts::errors::migrationChanged(version));
    }
    return recorded;
}

} // namespace

QList<Migration> pendingMigrations(const QList<Migration> &migrations, const QList<qint64> &recorded)
{
    QList<Migration> pending;
    for (const Migration &m : migrations)
        if (!recorded.contains(m.version))
            pending.append(m);
    // Scripts build on earlier ones, so the order must not depend on the caller's list. With 1 to
    // 9 recorded and a list up to 11, the result is 10, then 11.
    std::sort(pending.begin(), pending.end(),
        [](const Migration &a, const Migration &b) { return a.version < b.version; });
    return pending;
}

QByteArray migrationChecksum(const QByteArray &sql)
{
    return checksum(sql);
}

QList<qint64> checkRecordedMigrations(SqliteConnection &c, const QList<Migration> &migrations)
{
    return checkRecorded(c, migrations);
}

QList<qint64> checkRecordedMigrations(Database &db, const QList<Migration> &migrations)
{
    return checkRecorded(db, migrations);
}

void applyMigrations(SqliteConnection &c, const QList<Migration> &migrations)
{
    const QString table = QString::fromLatin1(kMigrationTable);
    // Has to exist before checkRecorded selects from it; in a new database it is empty and the
    // whole list is pending.
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                             "version BIGINT PRIMARY KEY, "
                             "description TEXT NOT NULL, "
                             "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                             "success BOOLEAN NOT NULL, "
                             "checksum BLOB NOT NULL, "
                             "execution_time BIGINT NOT NULL)")
                  .arg(table),
        {});

    const QList<Migration> pending = pendingMigrations(migrations, checkRecordedMigrations(c, migrations));

    for (const Migration &m : pending) {
        QElapsedTimer timer;
        timer.start();
        // Takes the write lock before the script starts. Each migration commits on its own, so if
        // the second of three pending ones fails, the first stays applied and recorded.
        c.execute(QStringLiteral("BEGIN IMMEDIATE"), {});
        try {
            c.executeScript(QString::fromUtf8(m.sql));
            // Inserted inside the script's transaction, so the script's changes and its record are
            // committed together. The -1 stands until the time is known after the commit.
            c.execute(
                QStringLiteral("INSERT INTO %1 (version, description, success, checksum, execution_time) "
                               "VALUES (?, ?, TRUE, ?, -1)")
                    .arg(table),
                { m.version, m.description, checksum(m.sql) });
            c.execute(QStringLiteral("COMMIT"), {});
        } catch (...) {
            // A failing rollback is swallowed so that the rethrow below still carries the error
            // that stopped the migration.
            try {
                c.execute(QStringLiteral("ROLLBACK"), {});
            } catch (...) { }
            throw;
        }
        // Nanoseconds counted from before BEGIN, so waiting for the lock and committing are
        // included.
        c.execute(QStringLiteral("UPDATE %1 SET execution_time = ? WHERE version = ?").arg(table),
            { qint64(timer.nsecsElapsed()), m.version });
    }
}
