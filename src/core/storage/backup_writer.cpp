#include "core/storage/backup_writer.h"

#include "core/base/private_files.h"
#include "core/base/texts.h"
#include "core/storage/backup_folder.h"
#include "core/storage/database.h"
#include "core/storage/sqlite_connection.h"
#include "core/storage/storage_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

#include <sqlite3.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A source changed by another connection makes the backup start over at its next step. After this
// many restarts the rest is copied in one step: in WAL mode that holds a read snapshot, which the
// application's connection writes past without waiting.
constexpr int kMaxRestarts = 3;
// How long a locked source is waited for (a crash recovery by another connection, say).
constexpr int kBusyMs = 5000;

// The files a copy reads and writes, opened as the live file is: extended codes, worded errors.
std::unique_ptr<SqliteConnection> openFile(const QString &path, int flags)
{
    return SqliteConnection::open(path, flags, SqliteConnection::ErrorStyle::WithCode);
}

// The new copy's file: one that cannot be made there means the folder refuses writes, which is said
// with the folder's name rather than as the engine's "unable to open database file".
std::unique_ptr<SqliteConnection> openTarget(const QString &path, const QString &folder)
{
    try {
        return openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    } catch (const DatabaseError &e) {
        switch (storageFailureOf(e)) {
        case StorageFailure::CannotOpen:
        case StorageFailure::ReadOnly:
        case StorageFailure::ReadOnlyFolder:
            qCWarning(lcBackup).noquote() << "copy" << path << "not created:" << e.what();
            throw AppError(texts::errors::backupFolderNotWritable(folder));
        default:
            throw;
        }
    }
}

void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Flushes a file or a folder to the disk, so that a power cut after the rename finds the renamed
// file whole (SQLite has synced the file itself; the folder entry is ours).
void syncPath(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

void copyPages(SqliteConnection &source, SqliteConnection &target, const BackupWriter::Options &options)
{
    sqlite3_backup *backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        target.fail(sqlite3_errcode(target.handle()));
    int restarts = 0;
    int lastRemaining = -1;
    int busyWaited = 0;
    for (;;) {
        const int rc = sqlite3_backup_step(backup, restarts >= kMaxRestarts ? -1 : options.pagesPerStep);
        const qint64 total = sqlite3_backup_pagecount(backup);
        const int remaining = sqlite3_backup_remaining(backup);
        if (rc == SQLITE_DONE) {
            if (options.progress)
                options.progress(total, total);
            break;
        }
        if (rc == SQLITE_OK) {
            if (lastRemaining >= 0 && remaining > lastRemaining)
                ++restarts;
            lastRemaining = remaining;
            if (options.progress)
                options.progress(total - remaining, total);
            if (options.pauseMs > 0)
                QThread::msleep(ulong(options.pauseMs));
            continue;
        }
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            if (busyWaited < kBusyMs) {
                busyWaited += 10;
                QThread::msleep(10);
                continue;
            }
        }
        sqlite3_backup_finish(backup);
        target.fail(rc);
    }
    const int rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK)
        target.fail(rc);
}

std::function<void(const QString &)> &beforeCheckHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

BackupCopy BackupWriter::write(const QString &source, const BackupFolder &folder, const QDateTime &moment)
{
    return write(source, folder, moment, Options {});
}

BackupCopy BackupWriter::write(
    const QString &source, const BackupFolder &folder, const QDateTime &moment, const Options &options)
{
    if (!QFileInfo(source).isFile())
        throw AppError(texts::errors::backupNotMade(texts::errors::backupNoDatabase(source)));
    if (!privateFiles::makeFolder(folder.path()))
        throw AppError(texts::errors::backupNotMade(texts::errors::backupFolderNotCreated(folder.path())));

    const QString finalPath = folder.newCopyPath(moment, options.beforeRestore);
    const QString temporary = BackupFolder::temporaryPath(finalPath);
    removeWithJournal(temporary);
    // Private before the engine writes a page into it; the rename keeps the mode.
    privateFiles::makeFile(temporary);
    try {
        // Read-write without create: a read-only connection could not clear away the WAL index it
        // may have to make, and a missing file must not be made here.
        const auto from = openFile(source, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        sqlite3_busy_timeout(from->handle(), kBusyMs);
        const auto to = openTarget(temporary, folder.path());
        to->executeScript(QStringLiteral("PRAGMA synchronous = FULL"));
        copyPages(*from, *to, options);
        // The pages came with the source's WAL mark; a copy is one file that opens on its own.
        to->executeScript(QStringLiteral("PRAGMA journal_mode = DELETE"));
    } catch (const AppError &e) {
        removeWithJournal(temporary);
        throw AppError(texts::errors::backupNotMade(storageFailureText(e)));
    }

    if (options.checking)
        options.checking();
    if (options.beforeCheck)
        options.beforeCheck(temporary);
    else if (beforeCheckHook())
        beforeCheckHook()(temporary);
    const QString problem = check(temporary);
    if (problem != QLatin1String("ok")) {
        removeWithJournal(temporary);
        qCWarning(lcBackup).noquote()
            << "copy" << finalPath << "failed integrity_check and was deleted:" << problem;
        throw AppError(texts::errors::backupFailedCheck(problem));
    }

    syncPath(temporary);
    if (!QFile::rename(temporary, finalPath)) {
        removeWithJournal(temporary);
        throw AppError(texts::errors::backupNotMade(texts::errors::backupNotRenamed(finalPath)));
    }
    syncPath(folder.path());

    BackupCopy copy;
    copy.path = finalPath;
    copy.created = moment.toUTC();
    copy.bytes = QFileInfo(finalPath).size();
    copy.products = countProducts(finalPath);
    copy.beforeRestore = options.beforeRestore;
    qCInfo(lcBackup).noquote() << "copy written:" << finalPath << copy.bytes << "bytes";
    return copy;
}

void BackupWriter::setBeforeCheckForTesting(std::function<void(const QString &)> hook)
{
    beforeCheckHook() = std::move(hook);
}

QString BackupWriter::check(const QString &file)
{
    try {
        const auto opened = openFile(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        SqliteConnection &connection = *opened;
        // The check reads every page and looks every row up in every index; read through a mapping it
        // makes no system call per page, which halves its time on a large file (measured in the bench).
        connection.execute(QStringLiteral("PRAGMA mmap_size = 268435456"), {});
        const QList<Row> rows = connection.select(QStringLiteral("PRAGMA integrity_check"), {});
        if (rows.isEmpty())
            return texts::errors::unknown();
        QStringList problems;
        for (const Row &row : rows)
            problems.append(row.at(0).toString());
        return problems.join(QStringLiteral("; "));
    } catch (const AppError &e) {
        return e.message();
    }
}

qint64 BackupWriter::countProducts(const QString &file)
{
    try {
        const auto opened = openFile(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        SqliteConnection &connection = *opened;
        const QList<Row> rows
            = connection.select(QStringLiteral("SELECT COUNT(*) FROM products WHERE archived = 0"), {});
        return rows.isEmpty() ? -1 : rows.first().at(0).toLongLong();
    } catch (const AppError &) {
        return -1;
    }
}

bool BackupWriter::sameContent(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)
        || first.size() != second.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    bool header = true;
    while (!first.atEnd()) {
        QByteArray x = first.read(kChunk);
        QByteArray y = second.read(kChunk);
        if (x.size() != y.size())
            return false;
        if (header && x.size() >= 100) {
            // The file change counter (24), the schema cookie the backup bumps (40) and the
            // version-valid-for number with the library version (92).
            for (const auto &[from, length] :
                { std::pair { 24, 4 }, std::pair { 40, 4 }, std::pair { 92, 8 } }) {
                for (int i = from; i < from + length; ++i)
                    x[i] = y[i] = 0;
            }
        }
        header = false;
        if (x != y)
            return false;
    }
    return true;
}
