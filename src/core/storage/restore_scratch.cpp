#include "core/storage/restore_scratch.h"

#include "core/base/private_files.h"
#include "core/base/texts.h"
#include "core/storage/backup_writer.h"
#include "core/storage/database.h"
#include "core/storage/sqlite_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<SqliteConnection> openFile(const QString &path, int flags)
{
    return SqliteConnection::open(path, flags | SQLITE_OPEN_NOMUTEX, SqliteConnection::ErrorStyle::WithCode);
}

void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// This program's data record at least its first migration as done; a file of another program (a
// bookkeeping table of the same shape but empty, with tables of its own) does not.
void requireOurs(SqliteConnection &copy, const QList<Migration> &migrations)
{
    const QString table = QString::fromLatin1(kMigrationTable);
    if (copy.select(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), { table })
            .isEmpty())
        throw AppError(texts::errors::copyNotOurs());
    if (migrations.isEmpty())
        return;
    qint64 first = migrations.first().version;
    for (const Migration &m : migrations)
        first = qMin(first, m.version);
    // Recorded at all: one left unfinished is this program's too, and refused below in its own words.
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE version = ?").arg(table);
    if (copy.select(sql, { first }).isEmpty())
        throw AppError(texts::errors::copyNotOurs());
    // A newer program's copy, or one whose migrations were changed, is refused in its own words.
    checkRecordedMigrations(copy, migrations);
}

void copyInto(SqliteConnection &from, SqliteConnection &to)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        to.fail(sqlite3_errcode(to.handle()));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        to.fail(stepped);
    if (finished != SQLITE_OK)
        to.fail(finished);
}

// What the migrations produced must be as sound as what they started from.
void checkResult(SqliteConnection &scratch)
{
    const QList<Row> pages = scratch.select(QStringLiteral("PRAGMA quick_check"), {});
    if (pages.isEmpty() || pages.first().at(0).toString() != QLatin1String("ok"))
        throw AppError(texts::errors::copyDamaged(
            pages.isEmpty() ? texts::errors::unknown() : pages.first().at(0).toString()));
    const QList<Row> orphans = scratch.select(QStringLiteral("PRAGMA foreign_key_check"), {});
    if (!orphans.isEmpty())
        throw AppError(texts::errors::copyDamaged(
            texts::errors::copyBrokenReferences(orphans.first().value(u"table").toString())));
}

void prepare(const QString &scratchPath, const QString &copyPath, const QList<Migration> &migrations)
{
    if (!QFileInfo(copyPath).isFile())
        throw AppError(texts::errors::copyMissing(copyPath));
    const QString problem = BackupWriter::check(copyPath);
    if (problem != QLatin1String("ok"))
        throw AppError(texts::errors::copyDamaged(problem));

    const auto copy = openFile(copyPath, SQLITE_OPEN_READONLY);
    requireOurs(*copy, migrations);
    privateFiles::makeFile(scratchPath);
    const auto scratch = openFile(scratchPath, SQLITE_OPEN_READWRITE);
    copyInto(*copy, *scratch);
    // One file that stands alone, whatever journal the copy was made with.
    scratch->executeScript(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!migrations.isEmpty()) {
        try {
            applyMigrations(*scratch, migrations);
        } catch (const AppError &e) {
            throw AppError(texts::errors::copyNotUpgraded(e.message()));
        }
    }
    checkResult(*scratch);
}

} // namespace

RestoreScratch::RestoreScratch(
    const QString &livePath, const QString &copyPath, const QList<Migration> &migrations)
    : m_path(pathFor(livePath))
{
    // Left by a crash in the middle of an earlier restore, or by nothing.
    removeWithJournal(m_path);
    try {
        prepare(m_path, copyPath, migrations);
    } catch (...) {
        removeWithJournal(m_path);
        throw;
    }
}

RestoreScratch::~RestoreScratch()
{
    if (!m_installed)
        removeWithJournal(m_path);
}

QString RestoreScratch::pathFor(const QString &livePath)
{
    const QFileInfo live(livePath);
    return live.dir().filePath(QStringLiteral(".restore-") + live.fileName());
}

void RestoreScratch::removeLeftOver(const QString &livePath)
{
    removeWithJournal(pathFor(livePath));
}

RestoreScratch::Contents RestoreScratch::contents() const
{
    const auto scratch = openFile(m_path, SQLITE_OPEN_READONLY);
    Contents contents;
    contents.products
        = scratch->select(QStringLiteral("SELECT COUNT(*) FROM products WHERE archived = 0"), {})
              .first()
              .at(0)
              .toLongLong();
    contents.sales
        = scratch->select(QStringLiteral("SELECT COUNT(*) FROM sales"), {}).first().at(0).toLongLong();
    return contents;
}

void RestoreScratch::forgetSession()
{
    const auto scratch = openFile(m_path, SQLITE_OPEN_READWRITE);
    scratch->execute(QStringLiteral("DELETE FROM settings WHERE key = 'session'"), {});
}

void RestoreScratch::installAs(const QString &target)
{
    // The rename replaces the file in one step. A WAL or index still beside the target belongs to
    // what it replaced (the caller has kept that aside) and must never be read into the new file.
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
        throw AppError(texts::errors::backupNotRenamed(target));
    m_installed = true;
    for (const char *suffix : { "-wal", "-shm", "-journal" })
        QFile::remove(target + QLatin1String(suffix));
}
