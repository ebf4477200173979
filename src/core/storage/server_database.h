#pragma once

#include "core/storage/database.h"
#include "core/storage/migration.h"

#include <QHash>
#include <QSet>

#include <memory>

struct pg_conn;
struct pg_result;

// The backend for several tills: one database on a PostgreSQL server (13 or later), reached through
// libpq. The repository's statements reach it through the dialect (sql_dialect.h); the rows come
// back with the same value types as from the file: integers as qint64, fractions as double, texts
// as QString, booleans as 0/1.
class ServerDatabase final : public Database {
public:
    // Connects with a libpq connection string ("host=... port=... dbname=... user=..."), checks the
    // server's version, and applies the server's migrations the database lacks. Throws DatabaseError
    // worded for the shop: the server not answering, a wrong password, a database that is not there.
    static std::unique_ptr<ServerDatabase> open(
        const QString &connection, const QList<Migration> &migrations = serverMigrations());
    ~ServerDatabase() override;

    QList<Row> select(const QString &sql, const Params &params = {}) override;
    ExecResult execute(const QString &sql, const Params &params = {}) override;
    void selectEach(
        const QString &sql, const Params &params, const std::function<void(const Row &)> &each) override;
    void selectEachRaw(
        const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each) override;
    std::optional<DataState> dataState() override;
    void refreshStatistics() override;

    // Runs a script of several statements in the server's own dialect, without parameters.
    void executeScript(const QByteArray &sql);

    // The lowest server version this backend works with, as server_version_num counts.
    static constexpr int kOldestServer = 130000;
    // Refuses a server older than kOldestServer; `versionNum` is what server_version_num says.
    static void checkServerVersion(int versionNum);

private:
    explicit ServerDatabase(pg_conn *connection);
    void prepareSession();
    void reconnect();
    void noteOwnTransaction();
    bool endedElsewhere(qint64 xmax, const QSet<qint64> &running) const;
    void migrate(const QList<Migration> &migrations);
    void stampDocumentTime();
    // Runs one translated statement; the result is the caller's to clear.
    pg_result *run(const QString &sql, const Params &params, bool *addedReturning = nullptr);
    [[noreturn]] void fail(pg_result *result) const;
    // SAVEPOINT outside a transaction opens one, as the file engine does; the matching RELEASE commits.
    bool keepsSavepoints(const QString &sql);
    // A write outside a transaction runs in one of its own, so that its commit is known for ours.
    bool writesAlone(const QString &sql) const;
    ExecResult executeAlone(const QString &sql, const Params &params);
    ExecResult executeStatement(const QString &sql, const Params &params);

    pg_conn *m_conn = nullptr;
    struct Prepared {
        QByteArray name;
        QString text; // as the server runs it
        bool returnsInsertedId = false;
    };
    QHash<QString, Prepared> m_prepared; // statement text and parameter types -> prepared on the server
    QString m_documentTime; // the moment this session stamps, as last told to the server
    static constexpr int kPreparedLimit = 256;
    qint64 m_preparedCount = 0;
    int m_implicitSavepoints = 0; // savepoints open in a transaction a SAVEPOINT began
    bool m_implicitUndone = false; // the transaction a SAVEPOINT began was rolled back
    qint64 m_ownChanges = 0;
    // What dataState saw of the server's transactions last time, and which of them were this session's.
    qint64 m_horizon = 0;
    QSet<qint64> m_running;
    QSet<qint64> m_ownXids;
    qint64 m_otherCommits = 0;
};
