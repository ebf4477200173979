#include "core/storage/start_check.h"

#include "core/base/private_files.h"
#include "core/base/texts.h"
#include "core/storage/backup_folder.h"
#include "core/storage/database.h"
#include "core/storage/sqlite_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <cstdio>

namespace {

const QString kAsidePrefix = QStringLiteral("qelbo-damaged-");
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

// Empty when the file is sound; what is wrong with it otherwise.
QString readProblem(SqliteConnection &connection)
{
    const QList<Row> rows = connection.select(QStringLiteral("PRAGMA quick_check"), {});
    if (rows.isEmpty())
        return texts::errors::unknown();
    const QString first = rows.first().at(0).toString();
    return first == QLatin1String("ok") ? QString() : first;
}

bool refusedAccess(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

bool hasTables(SqliteConnection &connection)
{
    return connection.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' LIMIT 1"), {})
               .size()
        > 0;
}

} // namespace

StartCheck StartCheck::examine(const QString &databasePath)
{
    StartCheck check;
    const QFileInfo file(databasePath);
    if (!file.exists()) {
        check.m_finding = Finding::Missing;
        return check;
    }
    if (file.size() == 0) {
        check.m_finding = Finding::Empty;
        return check;
    }
    try {
        // Read-write without create: a WAL left by a crash is read as the program itself would.
        const auto connection = SqliteConnection::open(databasePath,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, SqliteConnection::ErrorStyle::WithCode);
        check.m_problem = readProblem(*connection);
        if (!check.m_problem.isEmpty())
            check.m_finding = Finding::Damaged;
        else if (!hasTables(*connection))
            check.m_finding = Finding::Empty;
    } catch (const DatabaseError &e) {
        // A file that is busy, or that this account may not open or write (a read-only folder), says
        // nothing about its pages: the storage tells that in its own words.
        check.m_finding = refusedAccess(e.code()) ? Finding::Sound : Finding::Damaged;
        check.m_problem = e.message();
    } catch (const AppError &e) {
        check.m_finding = Finding::Damaged;
        check.m_problem = e.message();
    }
    return check;
}

bool StartCheck::needsDecision(const QList<BackupCopy> &copies) const
{
    return m_finding == Finding::Damaged || (m_finding == Finding::Empty && !copies.isEmpty());
}

std::optional<StartCheck::Offer> StartCheck::newestSoundCopy(
    const QString &databasePath, const QString &backupsFolder)
{
    for (const BackupCopy &copy : BackupFolder(backupsFolder).list()) {
        try {
            auto scratch = std::make_shared<RestoreScratch>(databasePath, copy.path);
            Offer offer { copy, scratch->contents(), scratch };
            offer.copy.products = offer.contents.products;
            return offer;
        } catch (const std::exception &e) {
            qCWarning(lcBackup).noquote() << "copy" << copy.path << "not offered:" << e.what();
        }
    }
    return std::nullopt;
}

QString StartCheck::setAside(const QString &databasePath, const QDateTime &moment)
{
    const QFileInfo file(databasePath);
    const QDir dir = file.dir();
    const QString stamp = moment.toString(kStampFormat);
    QString target = dir.filePath(kAsidePrefix + stamp + QStringLiteral(".db"));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(kAsidePrefix + stamp + QStringLiteral("-%1.db").arg(n));
    // The WAL and its index go first, so that nothing is ever left where the next file would read it;
    // if the file itself cannot follow, they go back beside it.
    QStringList moved;
    auto undo = [&] {
        for (const QString &suffix : std::as_const(moved))
            QFile::rename(target + suffix, databasePath + suffix);
    };
    for (const char *suffix : { "-wal", "-shm", "-journal" }) {
        const QString from = databasePath + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        if (!QFile::rename(from, target + QLatin1String(suffix))) {
            undo();
            throw AppError(texts::errors::damagedNotMoved(from));
        }
        moved.append(QLatin1String(suffix));
    }
    if (QFileInfo::exists(databasePath) && !QFile::rename(databasePath, target)) {
        undo();
        throw AppError(texts::errors::damagedNotMoved(databasePath));
    }
    privateFiles::tighten(target);
    qCWarning(lcBackup).noquote() << "database kept aside as" << target;
    return target;
}
