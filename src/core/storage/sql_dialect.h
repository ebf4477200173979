#pragma once

#include <QString>

// The repository writes each statement once, in the file engine's dialect. A server connection turns
// it into the server's with these few rules, and nothing else:
//   ?, ?NNN                    -> $1, $2, ... in order, $NNN (never inside a quoted text or name)
//   BEGIN IMMEDIATE            -> BEGIN (the server takes its write locks row by row)
//   INSERT OR IGNORE INTO ...  -> INSERT INTO ... ON CONFLICT DO NOTHING
//   datetime('now')            -> qelbo_now(), the same UTC text the file stamps
//   datetime(x, 'localtime')   -> x as local time text, in the session's time zone (the till's own)
//   date(x, 'localtime')       -> the same, the date alone; spans ('-3 days') move the time
//   CAST(x AS INTEGER)         -> qelbo_integer(x): the leading whole number, 0 for none, as the file
//   MAX(a, b), MIN(a, b)       -> GREATEST(a, b), LEAST(a, b) (two arguments: the scalar forms)
//   INTEGER, REAL (in a CAST)  -> BIGINT, DOUBLE PRECISION
//   a IS b, a IS NOT b         -> IS NOT DISTINCT FROM, IS DISTINCT FROM (b not NULL, TRUE, FALSE)
//   FROM (subquery)            -> FROM (subquery) AS qN, when it has no name (the server needs one)
//   +column                    -> column (the unary plus that keeps the file's planner off an index)
//   json_each(?)               -> qelbo_json_ids(?): the whole numbers of a JSON array, as value
//   INSERT into a table with an id column and no RETURNING gets RETURNING id, which is how the
//   server tells the id it gave (the file's last insert id).
// PRAGMAs are not statements of the server at all; the connection answers them itself.
namespace sqlDialect {

struct ServerStatement {
    QString text;
    int parameters = 0;
    bool returnsInsertedId = false; // the RETURNING id was added here: its rows are not a result
};

ServerStatement toServer(const QString &sql);

// True for a PRAGMA, which the server has no counterpart of.
bool isPragma(const QString &sql);

} // namespace sqlDialect
