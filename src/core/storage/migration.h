#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Database;
class SqliteConnection;

struct Migration {
    qint64 version = 0;
    QString description;
    QByteArray sql; // the exact bytes; their SHA-384 is the recorded checksum
};

// The application's migrations in ascending version order, read from the compiled-in resources.
QList<Migration> appMigrations();
// The same migrations in the database server's dialect: the same versions and descriptions, each
// with its own text, so each engine records the checksum of what it ran.
QList<Migration> serverMigrations();
// The schema text that the first migration applies.
QByteArray schemaText();

inline constexpr char kMigrationTable[] = "schema_migrations";

// What the table of an existing database records, held against the list: a migration left unfinished,
// one the list does not know (a newer program's) or one whose text changed is refused with
// DatabaseError. Returns the recorded versions.
QList<qint64> checkRecordedMigrations(SqliteConnection &connection, const QList<Migration> &migrations);

QList<qint64> checkRecordedMigrations(Database &db, const QList<Migration> &migrations);
// The migrations of the list that are not recorded, in the order of their versions.
QList<Migration> pendingMigrations(const QList<Migration> &migrations, const QList<qint64> &recorded);
// What the table records for a migration's text.
QByteArray migrationChecksum(const QByteArray &sql);

// Brings the database up to the list: verifies what is recorded, then applies what is missing,
// each migration in its own transaction. Throws DatabaseError and changes nothing on failure.
void applyMigrations(SqliteConnection &connection, const QList<Migration> &migrations);
