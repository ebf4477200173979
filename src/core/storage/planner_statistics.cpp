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

} // namespace

void limitAnalysis(SqliteConnection &c)
{
    c.execute(QStringLiteral("PRAGMA analysis_limit = %1").arg(kAnalysisLimit), {});
}

bool missing(SqliteConnection &c)
{
    return !tableExists(c, QStringLiteral("sqlite_stat1"));
}

qint64 recordedMigrations(SqliteConnection &c)
{
    const QString table = QString::fromLatin1(kMigrationTable);
    if (!tableExists(c, table))
        return 0;
    return c.select(QStringLiteral("SELECT count(*) AS n FROM %1").arg(table), {})
        .first()
        .value(u"n")
        .toLongLong();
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
