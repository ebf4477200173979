/*
 * Runs the database in SQLite's memory and, given a settings store, keeps it there between runs as
 * one Base64 text. Opening restores that image, applies pending migrations and then turns foreign
 * keys on. Afterwards a successful execute() outside a transaction writes the whole image back, so
 * the cost of a write grows with the database. Reads and change tracking go straight to the
 * connection.
 */
#include "core/storage/dev_database.h"

#include "core/storage/document_time.h"
#include "core/storage/migration.h"
#include "core/storage/sqlite_connection.h"

#include <QSettings>

#include <sqlite3.h>

#include <cstring>

namespace {

// The in-memory database has no migration bookkeeping; it runs the same texts as the file does and
// keeps how far it got in user_version. An image saved before that was kept holds the schema of
// the first migration only.
void bringUpToDate(SqliteConnection &connection)
{
    const QList<Migration> migrations = appMigrations();
    qint64 level = connection.select(QStringLiteral("PRAGMA user_version"), {}).first().at(0).toLongLong();
    // A new database has no schema and stays at 0, so every migration runs. With migrations 1 to
    // 3, an image with tables but user_version 0 counts as 1 and gets 2 and 3.
    if (level == 0 && connection.select(QStringLiteral("SELECT 1 FROM sqlite_schema LIMIT 1"), {}).size() > 0)
        level = 1;
    // Takes the last entry as the newest, so the list must ascend by version.
    if (migrations.isEmpty() || migrations.last().version <= level)
        return;
    // Scripts and the new user_version commit together, so a failed script leaves the old level
    // and schema.
    connection.execute(QStringLiteral("BEGIN IMMEDIATE"), {});
    try {
        for (const Migration &m : migrations) {
            if (m.version > level)
                connection.executeScript(QString::fromUtf8(m.sql));
        }
        connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(migrations.last().version), {});
        connection.execute(QStringLiteral("COMMIT"), {});
    } catch (...) {
        // A failing rollback is swallowed so that the caller sees the migration's own error.
        try {
            connection.execute(QStringLiteral("ROLLBACK"), {});
        } catch (...) { }
        throw;
    }
}

} // namespace

DevDatabase::DevDatabase(std::unique_ptr<SqliteConnection> connection, QSettings *store)
    : m_connection(std::move(connection))
    , m_store(store)
{ }

DevDatabase::~DevDatabase() = default;

std::unique_ptr<DevDatabase> DevDatabase::open(QSettings *store)
{
    QVariant entry;
    if (store && store->status() == QSettings::NoError)
        entry = store->value(QLatin1String(kStoreKey));

    auto connection
        = SqliteConnection::open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
            SqliteConnection::ErrorStyle::MessageOnly, DocumentTime::vfsName());

    if (entry.isValid() && !entry.isNull()) {
        const auto decoded = QByteArray::fromBase64Encoding(
            entry.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw DatabaseError(QStringLiteral("stored database image is not valid Base64"));
        const QByteArray &image = *decoded;
        // SQLite will own this buffer and may resize or free it, so it must come from SQLite's
        // allocator. A size of 0 yields null, which is why only a non-empty image counts as out of
        // memory.
        auto *buffer = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(image.size())));
        if (!buffer && !image.isEmpty())
            throw DatabaseError(QStringLiteral("out of memory"));
        if (!image.isEmpty())
            std::memcpy(buffer, image.constData(), size_t(image.size()));
        // With FREEONCLOSE, SQLite frees the buffer even when this call fails; freeing it here as
        // well would be a double free.
        const int drc = sqlite3_deserialize(connection->handle(), "main", buffer, image.size(), image.size(),
            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
        if (drc != SQLITE_OK)
            connection->fail(drc);
        // Reading the schema proves the bytes are a database image.
        connection->select(QStringLiteral("SELECT count(*) FROM sqlite_schema"), {});
    }
    bringUpToDate(*connection);
    // The setting belongs to the connection, not the image, so each open repeats it. Inside a
    // transaction it would have no effect, hence its place after the migrations' commit.
    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"), {});
    return std::unique_ptr<DevDatabase>(new DevDatabase(std::move(connection), store));
}

QList<Row> DevDatabase::select(const QString &sql, const Params &params)
{
    return m_connection->select(sql, params);
}

ExecResult DevDatabase::execute(const QString &sql, const Params &params)
{
    // A statement that throws skips the save. BEGIN, three inserts and COMMIT make five calls
    // here, but only the COMMIT finds the transaction closed and stores the image.
    ExecResult result = m_connection->execute(sql, params);
    save();
    return result;
}

void DevDatabase::save()
{
    // Inside an open transaction the image would hold uncommitted pages; the commit saves.
    if (!m_store || sqlite3_get_autocommit(m_connection->handle()) == 0)
        return;
    sqlite3_int64 size = 0;
    // Without flags this returns a copy owned by the caller, released below once the QByteArray
    // has its own.
    unsigned char *bytes = sqlite3_serialize(m_connection->handle(), "main", &size, 0);
    if (!bytes)
        return; // a failed save leaves the previous image; the write itself has happened
    const QByteArray image(reinterpret_cast<const char *>(bytes), qsizetype(size));
    sqlite3_free(bytes);
    m_store->setValue(QLatin1String(kStoreKey), QString::fromLatin1(image.toBase64()));
    m_store->sync();
}

std::optional<DataState> DevDatabase::dataState()
{
    return m_connection->dataState();
}

std::optional<std::vector<qint64>> DevDatabase::stockMovedSince(qint64 moves)
{
    return m_connection->stockMovedSince(moves);
}

std::optional<std::vector<qint64>> DevDatabase::documentLinesSince(qint64 lines)
{
    return m_connection->documentLinesSince(lines);
}

// Replaces the base version, which would build the full result list first.
void DevDatabase::selectEach(
    const QString &sql, const Params &params, const std::function<void(const Row &)> &each)
{
    m_connection->selectEach(sql, params, each);
}

void DevDatabase::selectEachRaw(
    const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each)
{
    m_connection->selectEachRaw(sql, params, each);
}
