/*
 * Copies a shop's PostgreSQL database into a dump file and brings such a dump back, using the
 * server's own pg_dump and pg_restore. Connection strings are taken apart by parse, so that the
 * password goes to the tools by environment and the database name can be swapped. A restore has
 * two steps: restoreIntoFresh fills and checks a new database beside the current one, and
 * replaceWithFresh then exchanges the names. Until that second step the shop's own database keeps
 * its name and contents.
 */
#include "core/storage/server_backup.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"

#include "core/storage/backup_folder.h"
#include "core/storage/server_database.h"
#include "core/storage/shop_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QVersionNumber>

#include <libpq-fe.h>

namespace serverBackup {

namespace {

// A dump or a restore of a large shop takes minutes; a tool silent for this long is taken as hung.
constexpr int kToolTimeoutMs = 2 * 60 * 60 * 1000;

struct ConnectionParts {
    QList<QPair<QString, QString>> keywords; // everything but the password, in the given order
    QString password;
};

// Leaves the reading of the string to libpq, so both of its forms, keyword pairs and URIs, are
// understood. Options the string does not set have no value and are skipped, so no defaults get
// written into the strings built from the result.
ConnectionParts parse(const QString &connection)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(connection.toUtf8().constData(), &error);
    if (!options) {
        // The message belongs to libpq, so it is copied before it is freed.
        const QString detail = error ? QString::fromUtf8(error) : QString();
        PQfreemem(error);
        throw AppError(texts::server::withDetail(texts::server::notAnswering(), detail.trimmed()));
    }
    ConnectionParts parts;
    // The array has no length; an entry with a null keyword ends it.
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString keyword = QString::fromUtf8(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (keyword == u"password")
            parts.password = value;
        else
            parts.keywords.append({ keyword, value });
    }
    PQconninfoFree(options);
    return parts;
}

// A value as libpq reads it back, whatever quotes, blanks or backslashes it holds.
QString quotedValue(QString value)
{
    // Backslashes go first. The other way round, the backslash put before a quote would itself be
    // doubled, and the quote would then end the value early.
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

QString joined(const QList<QPair<QString, QString>> &keywords)
{
    QStringList items;
    for (const auto &pair : keywords)
        items.append(pair.first + u'=' + quotedValue(pair.second));
    return items.join(u' ');
}

// A double quote in the name is doubled, so a"b becomes "a""b". Quoting also keeps capitals, which
// the server would otherwise fold to lower case.
QString quotedIdentifier(QString name)
{
    name.replace(u'"', QStringLiteral("\"\""));
    return u'"' + name + u'"';
}

// The exit code stays -1 when the tool did not start, ran out of time or crashed, so callers need
// only compare it with 0.
struct ToolRun {
    int exitCode = -1;
    QString errors;
};

// Runs a tool of the server's with an argument list; the password reaches it through its
// environment only.
ToolRun runTool(const QString &tool, const QStringList &arguments, const QString &password)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited password is removed first; otherwise a connection without one would silently
    // use whatever this program was started with.
    environment.remove(QStringLiteral("PGPASSWORD"));
    if (!password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    process.setProcessEnvironment(environment);
    process.setProgram(QDir(toolFolder()).filePath(tool));
    process.setArguments(arguments);
    process.start();
    ToolRun run;
    if (!process.waitForStarted()) {
        run.errors = process.errorString();
        return run;
    }
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so that it is not still running when the QProcess
        // is destroyed.
        process.waitForFinished();
        run.errors = process.errorString();
        return run;
    }
    // After a crash the exit code has no meaning, so it is not passed on.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

// Cleans up after a failed restore. Its own errors are swallowed, so the caller can go on to
// report why the restore failed. The connection must be to another database than the one named, as
// the server does not drop the database a session is connected to.
void dropDatabase(const QString &connection, const QString &name)
{
    try {
        auto admin = ServerDatabase::open(connection, {});
        admin->executeScript(
            QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quotedIdentifier(name)).toUtf8());
    } catch (...) { }
}

// The maintenance database of the server, for what cannot be done from inside the shop's own.
QString maintenance(const QString &connection)
{
    return withDatabase(connection, QStringLiteral("postgres"));
}

} // namespace

namespace {
// A static inside a function is made at first use, so it does not depend on the order in which
// globals are initialised.
std::optional<QString> &toolFolderOverride()
{
    static std::optional<QString> folder;
    return folder;
}
} // namespace

// An empty optional brings back the normal search.
void setToolFolderForTesting(std::optional<QString> folder)
{
    toolFolderOverride() = std::move(folder);
}

QString toolFolder()
{
    // An override is returned as it is, without looking for the tools in it.
    if (toolFolderOverride())
        return *toolFolderOverride();
    // Both tools must come from one folder: writeDump checks with pg_restore what pg_dump wrote,
    // so a folder with only one of them is passed over.
    const auto hasBoth = [](const QString &folder) {
        return QFileInfo(QDir(folder).filePath(QStringLiteral("pg_dump"))).isExecutable()
            && QFileInfo(QDir(folder).filePath(QStringLiteral("pg_restore"))).isExecutable();
    };
    // The newest tools read the dumps of every older server.
    QString best;
    QVersionNumber bestVersion;
    const QDir debian(QStringLiteral("/usr/lib/postgresql"));
    for (const QString &entry : debian.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = debian.filePath(entry + QStringLiteral("/bin"));
        const QVersionNumber version = QVersionNumber::fromString(entry);
        // Versions are compared as numbers: as text "9.6" would come after "16". The first usable
        // folder is taken even if its name is no version.
        if (hasBoth(folder) && (best.isEmpty() || version > bestVersion)) {
            best = folder;
            bestVersion = version;
        }
    }
    if (!best.isEmpty())
        return best;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (!onPath.isEmpty() && hasBoth(QFileInfo(onPath).absolutePath()))
        return QFileInfo(onPath).absolutePath();
    // An empty result means that no folder holds both tools.
    return {};
}

// Empty when the string names no database; libpq's default is not filled in.
QString databaseName(const QString &connection)
{
    for (const auto &pair : parse(connection).keywords)
        if (pair.first == u"dbname")
            return pair.second;
    return {};
}

// The result carries the password again, so it is meant for opening a connection. For a tool's
// arguments it has to go through parse once more, as restoreIntoFresh does.
QString withDatabase(const QString &connection, const QString &name)
{
    ConnectionParts parts = parse(connection);
    parts.keywords.removeIf([](const auto &pair) { return pair.first == u"dbname"; });
    parts.keywords.append({ QStringLiteral("dbname"), name });
    if (!parts.password.isEmpty())
        parts.keywords.append({ QStringLiteral("password"), parts.password });
    return joined(parts.keywords);
}

QString writeDump(const QString &connection, const QString &folder, const QDateTime &moment)
{
    if (!available())
        throw AppError(texts::shopTransfer::dumpToolMissing());
    QDir().mkpath(folder);
    QString path = BackupFolder(folder).newCopyPath(moment);
    // Only the extension is exchanged, so the copy keeps the name the backup folder gives for that
    // moment.
    path = path.left(path.lastIndexOf(u'.')) + QStringLiteral(".dump");
    // The dump grows under a temporary name, so one that was cut off never looks like a finished
    // copy. A leftover of the same name is removed first.
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    const ConnectionParts parts = parse(connection);
    // The joined keywords hold no password, since arguments can be seen in the system's process
    // list. Owners and privileges are left out, so the dump can be restored where those roles do
    // not exist.
    const ToolRun dump = runTool(QStringLiteral("pg_dump"),
        { QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
            QStringLiteral("--file=") + temporary, QStringLiteral("--dbname=") + joined(parts.keywords) },
        parts.password);
    // A dump pg_restore cannot list is no copy.
    const ToolRun listing = dump.exitCode == 0
        ? runTool(QStringLiteral("pg_restore"), { QStringLiteral("--list"), temporary }, QString())
        : dump;
    // If the dump itself failed, listing is that same run, so its messages are the ones reported.
    // QFile::rename does not overwrite, so a file already at the path stays and the call fails
    // instead.
    if (listing.exitCode != 0 || !QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw AppError(texts::shopTransfer::dumpFailed(listing.errors));
    }
    return path;
}

QString restoreIntoFresh(const QString &connection, const QString &dumpPath, const QString &freshName)
{
    if (!available())
        throw AppError(texts::shopTransfer::dumpToolMissing());
    QString fresh = withDatabase(connection, freshName);
    {
        // The block closes this connection before the restore starts. If the name is already
        // taken, CREATE DATABASE throws here, before any cleanup, so the existing database is not
        // dropped.
        auto admin = ServerDatabase::open(connection, {});
        admin->executeScript(QStringLiteral("CREATE DATABASE %1").arg(quotedIdentifier(freshName)).toUtf8());
    }
    const ConnectionParts parts = parse(fresh);
    // One transaction, stopped at the first error: a dump that fails halfway leaves no half-filled
    // tables behind.
    const ToolRun restore = runTool(QStringLiteral("pg_restore"),
        { QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
            QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
            QStringLiteral("--dbname=") + joined(parts.keywords), dumpPath },
        parts.password);
    if (restore.exitCode != 0) {
        dropDatabase(connection, freshName);
        throw AppError(texts::shopTransfer::restoreFailed(restore.errors));
    }
    // The connection lives inside the try, so it is gone by the time the handler drops the
    // database; the server refuses to drop one that is in use.
    try {
        // Opening checks the migrations it records against this program's and applies any it lacks.
        auto restored = ServerDatabase::open(fresh);
        shopTransfer::checkShop(*restored);
    } catch (const AppError &e) {
        dropDatabase(connection, freshName);
        throw AppError(texts::shopTransfer::restoreNotChecked(e.message()));
    }
    return fresh;
}

// The connection must name the current database, and nobody may be connected to it or to the fresh
// one, because the server does not rename a database in use. The old data stays on the server
// under keptName.
void replaceWithFresh(const QString &connection, const QString &freshName, const QString &keptName)
{
    const QString current = databaseName(connection);
    try {
        auto admin = ServerDatabase::open(maintenance(connection), {});
        // With shop, fresh and kept, shop becomes kept and then fresh becomes shop; the first
        // rename frees the name for the second. The transaction makes it both or neither. All
        // three names go into one arg call, so a percent sign inside a name is not taken for a
        // placeholder.
        admin->executeScript(
            QStringLiteral("BEGIN; ALTER DATABASE %1 RENAME TO %2; ALTER DATABASE %3 RENAME TO %1; "
                           "COMMIT")
                .arg(quotedIdentifier(current), quotedIdentifier(keptName), quotedIdentifier(freshName))
                .toUtf8());
    } catch (const AppError &e) {
        throw AppError(texts::shopTransfer::restoreFailed(e.message()));
    }
}

} // namespace serverBackup
