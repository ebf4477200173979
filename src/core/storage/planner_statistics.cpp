#include "core/storage/planner_statistics.h"

#include "core/storage/migration.h"
#include "core/storage/sqlite_connection.h"

namespace plannerStatistics {

namespace {

bool tableExists(SqliteConnection &c, const QString &name)
{
    return !c.select(
                 QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), { name })
                .isEmpty();
}

qint64 number(SqliteConnection &c, const QString &sql, const Params &params = {})
{
    const QList<Row> rows = c.select(sql, params);
    return rows.isEmpty() ? 0 : rows.first().at(0).toLongLong();
}

// The rows the statistics give the table, -1 when they have none: each of its rows in sqlite_stat1
// starts with the entries counted, and the largest is the table's (a partial index holds fewer).
qint64 analysedRows(SqliteConnection &c, const QString &table)
{
    const QList<Row> rows = c.select(
        QStringLiteral("SELECT max(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = ?"), { table });
    const QVariant most = rows.isEmpty() ? QVariant() : rows.first().at(0);
    return most.isNull() ? -1 : most.toLongLong();
}

} // namespace

bool missing(SqliteConnection &c)
{
    // A file without tables of its own has nothing to analyse, and analysing it would give it one:
    // the start could no longer tell an emptied file from a shop.
    const bool anyTable = number(c,
                              QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite_%'"))
        > 0;
    return anyTable && !tableExists(c, QStringLiteral("sqlite_stat1"));
}

qint64 recordedMigrations(SqliteConnection &c)
{
    const QString table = QString::fromLatin1(kMigrationTable);
    if (!tableExists(c, table))
        return 0;
    return number(c, QStringLiteral("SELECT count(*) FROM %1").arg(table));
}

bool outdated(SqliteConnection &c)
{
    if (missing(c))
        return true;
    for (const QString &table : { QStringLiteral("products"), QStringLiteral("variants") }) {
        const qint64 analysed = analysedRows(c, table);
        const qint64 now = number(c, QStringLiteral("SELECT count(*) FROM %1").arg(table));
        if (analysed < 0 ? now > 0 : (now > 2 * analysed || 2 * now < analysed))
            return true;
    }
    return false;
}

void refresh(SqliteConnection &c) noexcept
{
    try {
        c.execute(QStringLiteral("ANALYZE"), {});
    } catch (...) { }
}

void optimize(SqliteConnection &c) noexcept
{
    try {
        c.execute(QStringLiteral("PRAGMA optimize"), {});
    } catch (...) { }
}

} // namespace plannerStatistics
