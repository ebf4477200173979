#pragma once

#include "core/storage/database.h"

#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A thin owner of one sqlite3 handle that turns statements into Rows. Not thread-safe: the
// storage thread is its only user.
class SqliteConnection {
public:
    // How engine failures are worded: the file backend prefixes the extended result code.
    enum class ErrorStyle { WithCode, MessageOnly };

    SqliteConnection(sqlite3 *handle, ErrorStyle style);
    // Opens the file (a name of the engine's own, such as ":memory:", too) with sqlite3_open_v2's flags
    // through the named VFS (the default when null); failing to open throws as a failed statement does.
    static std::unique_ptr<SqliteConnection> open(
        const QString &path, int flags, ErrorStyle style, const char *vfs = nullptr);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    QList<Row> select(const QString &sql, const Params &params);
    void selectEach(const QString &sql, const Params &params, const std::function<void(const Row &)> &each);
    void selectEachRaw(
        const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each);
    ExecResult execute(const QString &sql, const Params &params);
    // Runs a script of several statements without parameters.
    void executeScript(const QString &sql);

    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(int code) const;
    QString errorText(int code) const;

    // Replaces the handle (used after restoring an image); the old one is closed.
    void reset(sqlite3 *handle);

    // What the stock list cache compares: commits of other connections and rows changed here.
    DataState dataState();
    // See Database::stockMovedSince.
    std::optional<std::vector<qint64>> stockMovedSince(qint64 moves) const;
    std::optional<std::vector<qint64>> documentLinesSince(qint64 lines) const;

    // What the engine's update hook saw written through this handle (see DataState): it is told of
    // every row a statement or a trigger changes in a rowid table. Public for the hook alone.
    struct Written {
        qint64 catalogue = 0; // rows of products and variants
        qint64 stockMoves = 0; // rows of stock_totals
        // The variant ids of the last stock_totals rows written, oldest first: the one at index i
        // was write number firstMove + i + 1.
        std::vector<qint64> moved;
        qint64 firstMove = 0;
        // The same for the lines of sales and returns inserted (see DataState::documentLines).
        qint64 documentLines = 0;
        std::vector<qint64> lines;
        qint64 firstLine = 0;
        qint64 documentEdits = 0;
    };

private:
    // A prepared statement kept for reuse, with the column names its rows share.
    struct Cached {
        sqlite3_stmt *stmt = nullptr;
        QSharedPointer<const QStringList> columns;
        quint64 lastUse = 0;
        bool inUse = false;
    };
    class Lease;

    Cached *statement(const QString &sql, Cached &scratch);
    // Takes the statement (cached or not), binds the parameters, calls prepared(cached) once and
    // row(stmt) for every row; the two selects differ only in those two steps.
    template <typename Prepared, typename EachRow>
    void stepRows(const QString &sql, const Params &params, Prepared prepared, EachRow row);
    void finalizeAll();

    sqlite3 *m_db = nullptr;
    ErrorStyle m_style;
    // The repository runs a few dozen distinct texts; anything beyond is generated text (batched
    // inserts) that would only push the useful ones out. Entries keep their address while others
    // come and go, which a statement in use relies on.
    static constexpr size_t kCacheSize = 48;
    std::unordered_map<QString, Cached> m_cache;
    quint64 m_useCounter = 0;
    Written m_written;
    void watchWrites();
};

// What every connection gets before its first statement: extended result codes, and the functions
// the repository's statements call (gross_kopecks). For a handle opened without this class, such as
// a benchmark's floor.
void prepareSqliteHandle(sqlite3 *handle);

// Formats a failure the way the file backend reports it.
QString formatEngineError(int extendedCode, const QString &message);
