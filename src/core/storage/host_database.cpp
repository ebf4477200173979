#include "core/storage/host_database.h"

#include "core/base/private_files.h"
#include "core/base/texts.h"

#include "core/storage/document_time.h"
#include "core/storage/lock_wait.h"
#include "core/storage/planner_statistics.h"
#include "core/storage/restore_scratch.h"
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
    if (!privateFiles::makeFolder(info.absolutePath()))
        throw DatabaseError(texts::errors::databaseFolderNotCreated(info.absolutePath()));
    // Made private before the engine opens it: the journal, the WAL and its index take its mode.
    // Those an earlier release left readable by all are narrowed too.
    privateFiles::makeFile(info.absoluteFilePath());
    for (const char *suffix : { "-wal", "-shm", "-journal" })
        privateFiles::tighten(info.absoluteFilePath() + QLatin1String(suffix));

    auto connection = SqliteConnection::open(info.absoluteFilePath(),
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
        SqliteConnection::ErrorStyle::WithCode, DocumentTime::vfsName());
    sqlite3 *raw = connection->handle();

    // A writer may wait briefly for a reader of another process (a backup, a second copy), and says
    // that it waits.
    LockWait::waitForLocks(raw);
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

std::optional<std::vector<qint64>> HostDatabase::stockMovedSince(qint64 moves)
{
    return m_connection->stockMovedSince(moves);
}

std::optional<std::vector<qint64>> HostDatabase::documentLinesSince(qint64 lines)
{
    return m_connection->documentLinesSince(lines);
}

void HostDatabase::selectEach(
    const QString &sql, const Params &params, const std::function<void(const Row &)> &each)
{
    m_connection->selectEach(sql, params, each);
}

void HostDatabase::restoreFrom(const QString &copyPath, const QList<Migration> &migrations)
{
    const RestoreScratch scratch(m_path, copyPath, migrations);
    replaceWith(scratch.path());
}

void HostDatabase::replaceWith(const QString &preparedPath)
{
    const auto opened = SqliteConnection::open(
        preparedPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, SqliteConnection::ErrorStyle::WithCode);
    sqlite3 *raw = opened->handle();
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

    // A copy never analysed would leave the planner guessing on the restored file.
    if (plannerStatistics::missing(*m_connection))
        plannerStatistics::refresh(*m_connection);
    m_connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"), {});
    // What this handle keeps cannot see a change made by a backup step.
    dropKept();
}

void HostDatabase::selectEachRaw(
    const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each)
{
    m_connection->selectEachRaw(sql, params, each);
}
