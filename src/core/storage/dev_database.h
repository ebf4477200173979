#pragma once

#include "core/storage/database.h"

#include <memory>

class QSettings;
class SqliteConnection;

// An in-memory database whose whole image is kept, Base64-encoded, in a key-value store after
// every write. Meant for development data and tests; the application uses HostDatabase.
class DevDatabase final : public Database {
public:
    static constexpr char kStoreKey[] = "qelbo-dev-db";

    // Opens the stored image, or a fresh database when there is none, and applies the migrations
    // it lacks. An entry that is not Base64 or not a database fails creation and is left as it is.
    static std::unique_ptr<DevDatabase> open(QSettings *store);
    ~DevDatabase() override;

    QList<Row> select(const QString &sql, const Params &params = {}) override;
    ExecResult execute(const QString &sql, const Params &params = {}) override;
    void selectEach(
        const QString &sql, const Params &params, const std::function<void(const Row &)> &each) override;
    void selectEachRaw(
        const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each) override;
    std::optional<DataState> dataState() override;
    std::optional<std::vector<qint64>> stockMovedSince(qint64 moves) override;
    std::optional<std::vector<qint64>> documentLinesSince(qint64 lines) override;

private:
    DevDatabase(std::unique_ptr<SqliteConnection> connection, QSettings *store);
    void save();

    std::unique_ptr<SqliteConnection> m_connection;
    QSettings *m_store;
};
