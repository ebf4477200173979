#pragma once

#include "core/storage/database.h"

struct sqlite3;

// A thin owner of one sqlite3 handle that turns statements into Rows. Not thread-safe: the
// storage thread is its only user.
class SqliteConnection {
public:
    // How engine failures are worded: the file backend prefixes the extended result code.
    enum class ErrorStyle { WithCode, MessageOnly };

    SqliteConnection(sqlite3 *handle, ErrorStyle style);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    QList<Row> select(const QString &sql, const Params &params);
    ExecResult execute(const QString &sql, const Params &params);
    // Runs a script of several statements without parameters.
    void executeScript(const QString &sql);

    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(int code) const;
    QString errorText(int code) const;

    // Replaces the handle (used after restoring an image); the old one is closed.
    void reset(sqlite3 *handle);

private:
    sqlite3 *m_db = nullptr;
    ErrorStyle m_style;
};

// Formats a failure the way the file backend reports it.
QString formatEngineError(int extendedCode, const QString &message);
