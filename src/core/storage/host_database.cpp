#include "core/storage/host_database.h"

#include "core/base/texts.h"

#include "core/storage/document_time.h"
#include "core/storage/planner_statistics.h"
#include "core/storage/sqlite_connection.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

HostDatabase::HostDatabase(std::unique_ptr<SqliteConnection> connection, QString path)
    : m_connection(std::move(connection))
    , m_path(std::move(path))
{ }

// The engine re-analyses what this connection's statements relied on and has grown since; on opening
// it would have nothing to judge by yet.
HostDatabase::~HostDatabase()
{
    if (m_connection)
        plannerStatistics::optimize(*m_connection);
}

void HostDatabase::refreshStatistics()
{
    try {
        if (!plannerStatistics::outdated(*m_connection))
            return;
    } catch (...) {
        return; // statistics only speed reads up; the write before is committed either way
    }
    plannerStatistics::refresh(*m_connection);
}

void HostDatabase::migrate(SqliteConnection &c, const QList<Migration> &migrations)
{
    const bool unanalysed = plannerStatistics::missing(c);
    const qint64 before = plannerStatistics::recordedMigrations(c);
    if (!migrations.isEmpty())
        applyMigrations(c, migrations);
    // A file never analysed, or one whose tables and indexes a migration just changed, would leave
    // the planner guessing; this happens once per file and version.
    if (unanalysed || plannerStatistics::recordedMigrations(c) != before)
        plannerStatistics::refresh(c);
}

std::unique_ptr<HostDatabase> HostDatabase::open(const QString &path, const QList<Migration> &migrations)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw DatabaseError(texts::errors::databaseFolderNotCreated(info.absolutePath()));

    auto connection = SqliteConnection::open(info.absoluteFilePath(),
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
        SqliteConnection::ErrorStyle::WithCode, DocumentTime::vfsName());
    sqlite3 *raw = connection->handle();

    // A writer may wait briefly for a reader of another process (a backup, a second copy).
    sqlite3_busy_timeout(raw, 5000);
    // WAL with full sync: a posted sale survives a crash or a power cut, at well under a
    // millisecond per document.
    connection->execute(QStringLiteral("PRAGMA journal_mode = WAL"), {});
    connection->execute(QStringLiteral("PRAGMA synchronous = FULL"), {});
    // An empty list means the migrations were already run by an earlier load in this process.
    migrate(*connection, migrations);
    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"), {});
    return std::unique_ptr<HostDatabase>(new HostDatabase(std::move(connection), info.absoluteFilePath()));
}

QList<Row> HostDatabase::select(const QString &sql, const Params &params)
{
    return m_connection->select(sql, params);
}

ExecResult HostDatabase::execute(const QString &sql, const Params &params)
{
    return m_connection->execute(sql, params);
}

std::optional<DataState> HostDatabase::dataState()
{
    return m_connection->dataState();
}

void HostDatabase::selectEach(
    const QString &sql, const Params &params, const std::function<void(const Row &)> &each)
{
    m_connection->selectEach(sql, params, each);
}

void HostDatabase::restoreFrom(const QString &copyPath, const QList<Migration> &migrations)
{
    if (!QFileInfo(copyPath).isFile())
        throw AppError(texts::errors::copyMissing(copyPath));

    const auto opened = SqliteConnection::open(
        copyPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, SqliteConnection::ErrorStyle::WithCode);
    SqliteConnection &copy = *opened;
    sqlite3 *raw = copy.handle();
    const QString table = QString::fromLatin1(kMigrationTable);
    if (copy.select(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), { table })
            .isEmpty())
        throw AppError(texts::errors::copyDamaged(table));
    // What the migrations would refuse after the replacement is refused before it, so that a copy
    // that cannot be brought up to date never replaces anything.
    if (!migrations.isEmpty())
        checkRecordedMigrations(copy, migrations);

    sqlite3 *live = m_connection->handle();
    sqlite3_backup *backup = sqlite3_backup_init(live, "main", raw, "main");
    if (!backup)
        m_connection->fail(sqlite3_errcode(live));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        m_connection->fail(stepped);
    if (finished != SQLITE_OK)
        m_connection->fail(finished);

    migrate(*m_connection, migrations);
    m_connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"), {});
    // What this handle keeps cannot see a change made by a backup step.
    dropKept();
}

void HostDatabase::selectEachRaw(
    const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each)
{
    m_connection->selectEachRaw(sql, params, each);
}
