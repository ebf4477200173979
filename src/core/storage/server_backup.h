#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Copies of a shop's database on the server, made with the server's own dump tools (pg_dump in its
// custom format, pg_restore back), run as programs with argument lists: never through a shell, the
// password in the tools' environment and never among their arguments. A restore goes into a fresh
// database on the same server that must pass every check (the migrations recorded are this program's,
// every table readable, the kept totals equal to the ledger) before the shop's database is replaced
// by it; the replaced one stays on the server under a name of its own.
//
// Synchronous: callers run these on a worker thread. Failures throw AppError in Russian, the tools'
// own words after it.
namespace serverBackup {

// The folder holding both pg_dump and pg_restore: the newest of Debian's versioned folders, or the
// one on PATH; empty when there is none, and then the server's own backups apply.
QString toolFolder();
inline bool available()
{
    return !toolFolder().isEmpty();
}
// Test seam: the folder toolFolder() gives from now on ("" for none); nullopt looks again.
void setToolFolderForTesting(std::optional<QString> folder);

// Writes a dump of the database `connection` names (a libpq connection string) into folder, named
// by moment like the file's copies but ending in ".dump"; written under a temporary name, read back
// by pg_restore's listing and only then put in place. Returns its path.
QString writeDump(const QString &connection, const QString &folder, const QDateTime &moment);

// Restores the dump into a new database `freshName` on the server `connection` reaches (which must
// not exist yet) and checks it; throws, having dropped it again, when it fails anything. Returns
// the fresh database's connection string.
QString restoreIntoFresh(const QString &connection, const QString &dumpPath, const QString &freshName);

// Puts the checked fresh database in place of the one `connection` names: that one is renamed to
// `keptName`, the fresh one takes its name. The server refuses while a till is still connected to
// either; nothing is renamed then.
void replaceWithFresh(const QString &connection, const QString &freshName, const QString &keptName);

// The database name in a libpq connection string, and the same string naming another database.
QString databaseName(const QString &connection);
QString withDatabase(const QString &connection, const QString &name);

} // namespace serverBackup
