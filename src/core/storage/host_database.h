#pragma once

#include "core/storage/database.h"
#include "core/storage/migration.h"

#include <memory>

class SqliteConnection;

// The application's backend: the file qelbo.db in the per-user configuration folder.
class HostDatabase final : public Database {
public:
    // Creates the folder and the file when missing, applies the pending migrations and switches
    // foreign keys on. Never overwrites or deletes an existing file; throws DatabaseError.
    static std::unique_ptr<HostDatabase> open(
        const QString &path, const QList<Migration> &migrations = appMigrations());
    // Closing lets the engine refresh the statistics of tables that grew (see refreshStatistics).
    ~HostDatabase() override;

    QList<Row> select(const QString &sql, const Params &params = {}) override;
    ExecResult execute(const QString &sql, const Params &params = {}) override;
    void selectEach(
        const QString &sql, const Params &params, const std::function<void(const Row &)> &each) override;
    void selectEachRaw(
        const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each) override;
    std::optional<DataState> dataState() override;
    std::optional<std::vector<qint64>> stockMovedSince(qint64 moves) override;
    std::optional<std::vector<qint64>> documentLinesSince(qint64 lines) override;
    void refreshStatistics() override;

    const QString &path() const { return m_path; }

    // Replaces the whole content of this file with the copy at copyPath, once the copy has passed
    // every check and taken the migrations it lacks in a scratch file (RestoreScratch); a copy that
    // fails any of that changes nothing here. Whoever keeps anything read from this handle must drop
    // it (Storage::reopen).
    void restoreFrom(const QString &copyPath, const QList<Migration> &migrations = appMigrations());
    // Replaces the whole content of this file with a prepared scratch file: one backup step into this
    // connection, which is one write transaction, so the file holds all of the new data or none.
    void replaceWith(const QString &preparedPath);

private:
    // Applies the pending migrations and keeps the planner's statistics: analysed when the file has
    // none or a migration ran.
    static void migrate(SqliteConnection &c, const QList<Migration> &migrations);
    HostDatabase(std::unique_ptr<SqliteConnection> connection, QString path);
    std::unique_ptr<SqliteConnection> m_connection;
    QString m_path;
};
