#pragma once

#include "core/storage/database.h"

#include <QString>

#include <memory>

// The engine a test runs on: the file (the default) or the database server, chosen by the
// environment, so that one test code runs on both. ctest runs the server's copies of a test with
// QELBO_TEST_ENGINE=postgres and QELBO_PG_CONNINFO_FILE naming the file in which the cluster of the
// run (scripts/server) left its connection string.
namespace testEngine {

bool onServer();

// The connection string of the run's cluster, to its maintenance database; fails the test run when
// the server's copy of a test finds no cluster.
QString clusterConnection();

// A database of its own on the run's cluster, with every migration applied, dropped when this goes.
// The first one of a process is made by migrating; the others are copies of it (a template), which
// the server makes in a fraction of the time.
class ServerScratch {
public:
    ServerScratch();
    ~ServerScratch();
    QString connection() const { return m_connection; }
    ServerScratch(const ServerScratch &) = delete;
    ServerScratch &operator=(const ServerScratch &) = delete;

private:
    QString m_name;
    QString m_connection;
};

// Whether a refusal names what was refused in the engine's own words: the file's message, or the
// server's name of the constraint.
bool refusal(const DatabaseError &e, const QString &fileWords, const QString &serverWords);

// A statement of the test's own in each engine's words (a trigger of the test, say): `fileSql` on
// the file, the script `serverSql` on the server.
void executeOwn(Database &db, const QString &fileSql, const QString &serverSql);

// The database of a test: the file at filePath, or a fresh server database held by `scratch`
// (made here), when the test runs on the server.
std::unique_ptr<Database> openDatabase(const QString &filePath, std::unique_ptr<ServerScratch> &scratch);

} // namespace testEngine
