/*
 * Runs SQL on one SQLite handle and counts the writes made through it, so that readers can tell
 * whether what they kept still holds. Each run takes a prepared statement from statement(), holds
 * it through a Lease, binds the parameters, steps to the end and throws DatabaseError through
 * fail() on an error. Reads share stepRows(), which gives rows either as owned Row values or as
 * raw views of the statement. The update hook fills m_written, from which dataState(),
 * documentLinesSince() and stockMovedSince() answer. Both reset() and the destructor finalize the
 * kept statements before they close the handle.
 */
#include "core/storage/sqlite_connection.h"

#include "core/base/exact_amounts.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// Binds one value at a 1-based index, with the storage class chosen by the variant's type: a bool
// becomes 0 or 1, the integer types 64-bit integers, a byte array a blob. A type without a case of
// its own goes in as its UTF-8 text, so a type that QVariant cannot turn into a string would
// arrive as empty text.
void bindValue(const SqliteConnection &c, sqlite3_stmt *stmt, int index, const QVariant &v)
{
    int rc = SQLITE_OK;
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy: the byte array is a local that is
            // gone before the statement is stepped. The text below needs the same.
            rc = sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text64(
                stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        c.fail(rc);
}

// Copies a column out by the type SQLite holds for this very value, not by the declared type of
// the column, so one column may give different QVariant types from row to row. NULL becomes an
// invalid QVariant, which bindValue turns back into NULL.
QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        // The text is asked for before its length: sqlite3_column_text may convert the value, and
        // sqlite3_column_bytes then counts the bytes of the converted form. The explicit length
        // also keeps text with a zero character inside whole.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}

// gross_kopecks(qty, price): the line gross of grossKopecks, so that a statement that values a
// quantity at a price rounds exactly as the documents do. NULL when either is NULL, so sums skip it.
void grossKopecksFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(
        context, grossKopecks(sqlite3_value_double(args[0]), qint64(sqlite3_value_int64(args[1]))));
}

// The stock_totals rows remembered one by one; beyond that a reader loads afresh, which after so
// many writes (an import, the sample shop) costs less than going through them.
constexpr size_t kMostMovesKept = 1 << 16;

// Appends to a journal of ids, dropping the older half of it when full.
void journal(std::vector<qint64> &ids, qint64 &first, qint64 id)
{
    // Keeps first + ids.size() equal to the counter that the caller has just raised, which is what
    // the look-ups by position rest on. At 65536 ids the list is emptied and first moves on by
    // 65536, so a reader who asks from an earlier point is refused and loads afresh.
    if (ids.size() >= kMostMovesKept) {
        first += qint64(ids.size());
        ids.clear();
    }
    ids.push_back(id);
}

// The update hook: counts the rows written to the tables whose readers keep what they read, and
// remembers which stock totals moved (a total's rowid is its variant id) and which lines of sales and
// returns were added.
void noteWrite(void *written, int operation, const char *database, const char *table, sqlite3_int64 rowid)
{
    // Temporary and attached databases may hold tables of the same names; their rows say nothing
    // about the shop's.
    if (qstrcmp(database, "main") != 0)
        return;
    // The hook runs inside sqlite3_step, where SQLite forbids using the connection, so it only
    // counts and remembers ids. A rollback does not take the counts back: a reader may be told of
    // a row that no longer exists and has to cope with not finding it.
    auto &w = *static_cast<SqliteConnection::Written *>(written);
    if (qstrcmp(table, "stock_totals") == 0) {
        ++w.stockMoves;
        journal(w.moved, w.firstMove, rowid);
    } else if (qstrcmp(table, "products") == 0 || qstrcmp(table, "variants") == 0) {
        ++w.catalogue;
    } else if (qstrcmp(table, "sale_items") == 0 || qstrcmp(table, "return_items") == 0) {
        // Only an added line can be put on top of sums already kept. A changed or removed one
        // would need its old values, which the hook is not given, so it counts as an edit and
        // KeptSold sums the range again.
        if (operation != SQLITE_INSERT) {
            ++w.documentEdits;
            return;
        }
        ++w.documentLines;
        journal(w.lines, w.firstLine, rowid * 2 + (table[0] == 'r' ? 1 : 0));
    } else if ((qstrcmp(table, "sales") == 0 || qstrcmp(table, "returns") == 0)
        && operation != SQLITE_INSERT) {
        // A new sale or return is not counted here, since its lines are noted as they are added. A
        // change or removal of the document can move its lines into or out of a range, so it
        // counts as an edit.
        ++w.documentEdits;
    }
}

} // namespace

// Gives a handle what the statements and the error handling expect of it. A null handle is
// accepted and left alone, as an open that failed for want of memory gives none.
void prepareSqliteHandle(sqlite3 *handle)
{
    if (!handle)
        return;
    sqlite3_extended_result_codes(handle, 1);
    // SQLite itself refuses a call with any number of arguments but two, so the function reads
    // args[0] and args[1] unchecked. SQLITE_DETERMINISTIC promises the same result for the same
    // arguments; grossKopecks must not come to depend on a setting or the time.
    sqlite3_create_function_v2(handle, "gross_kopecks", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        grossKopecksFunction, nullptr, nullptr, nullptr);
}

QString formatEngineError(int extendedCode, const QString &message)
{
    // The message goes in last, so a percent sign followed by a digit inside it is not taken for a
    // placeholder.
    return QStringLiteral("error returned from database: (code: %1) %2").arg(extendedCode).arg(message);
}

SqliteConnection::SqliteConnection(sqlite3 *handle, ErrorStyle style)
    : m_db(handle)
    , m_style(style)
{
    prepareSqliteHandle(m_db);
    watchWrites();
}

// The hook holds the address of m_written, so the connection must stay where it is in memory while
// the handle is open. SQLite keeps one update hook per handle: setting another on it would
// silently stop the counting.
void SqliteConnection::watchWrites()
{
    if (m_db)
        sqlite3_update_hook(m_db, noteWrite, &m_written);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(
    const QString &path, int flags, ErrorStyle style, const char *vfs)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, vfs);
    // The handle is wrapped before the result is looked at: SQLite usually gives one even when
    // opening fails, and it holds the error text and has to be closed. When fail() throws, the
    // unique_ptr closes it.
    auto connection = std::make_unique<SqliteConnection>(raw, style);
    if (rc != SQLITE_OK)
        connection->fail(rc);
    return connection;
}

SqliteConnection::~SqliteConnection()
{
    finalizeAll();
    sqlite3_close_v2(m_db);
}

// Takes ownership of the new handle and closes the old one. It must not be called from inside a
// row callback, since the Lease of the running statement still points into the cache that
// finalizeAll() clears.
void SqliteConnection::reset(sqlite3 *handle)
{
    finalizeAll();
    sqlite3_close_v2(m_db);
    m_db = handle;
    prepareSqliteHandle(m_db);
    // Whatever was kept of the old handle's data no longer describes this one.
    ++m_written.catalogue;
    // The counters go on rather than back to zero, so no state taken earlier can equal a later
    // one. With 40 moves counted, both values become 41 and the list is empty: a reader who asks
    // for the moves since 40 is below firstMove and gets nullopt.
    m_written.firstMove = ++m_written.stockMoves;
    m_written.moved.clear();
    m_written.firstLine = ++m_written.documentLines;
    m_written.lines.clear();
    ++m_written.documentEdits;
    watchWrites();
}

QString SqliteConnection::errorText(int code) const
{
    QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (m_style == ErrorStyle::MessageOnly)
        return message;
    int extended = sqlite3_extended_errcode(m_db);
    if (extended == SQLITE_OK)
        extended = code;
    return formatEngineError(extended, message);
}

// Always throws, so callers need no return after it. The text and code are read from the handle at
// once, before unwinding resets the statement. The caller's code serves only when the handle
// itself reports no error.
void SqliteConnection::fail(int code) const
{
    int extended = sqlite3_extended_errcode(m_db);
    if (extended == SQLITE_OK)
        extended = code;
    throw DatabaseError(errorText(code), extended);
}

// Hands out a statement for one run and puts it back afterwards: a kept statement is reset, so
// that it holds no read transaction open between calls, and loses its bindings; one that was not
// kept is finalized.
class SqliteConnection::Lease {
public:
    Lease(Cached *cached, bool kept)
        : m_cached(cached)
        , m_kept(kept)
    { }
    ~Lease()
    {
        if (!m_cached || !m_cached->stmt)
            return;
        if (m_kept) {
            // Reset comes before the flag is cleared, so statement() cannot hand this entry out
            // again while it is still in the middle of a run.
            sqlite3_reset(m_cached->stmt);
            sqlite3_clear_bindings(m_cached->stmt);
            m_cached->inUse = false;
        } else {
            sqlite3_finalize(m_cached->stmt);
            m_cached->stmt = nullptr;
        }
    }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

private:
    Cached *m_cached;
    bool m_kept;
};

// Finds or prepares the statement for a text. The result points into the cache, or at scratch when
// the kept statement is already running, as when a row callback runs the same query again. The
// caller sets inUse and tells the Lease which of the two it got: a kept statement is reset, a
// scratch one finalized. Null means that there is nothing to run.
SqliteConnection::Cached *SqliteConnection::statement(const QString &sql, Cached &scratch)
{
    Cached *target = nullptr;
    auto found = m_cache.find(sql);
    if (found != m_cache.end() && !found->second.inUse) {
        target = &found->second;
    } else {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *raw = nullptr;
        // Only the first statement of the text is compiled and the rest is ignored; several
        // statements in one text belong in executeScript().
        const int rc = sqlite3_prepare_v3(
            m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            fail(rc);
        }
        if (!raw) // nothing but blanks or comments
            return nullptr;
        if (found == m_cache.end()) {
            // Makes room by dropping the statement unused for longest, the one with the smallest
            // lastUse. Statements in use are passed over because callers further up the stack hold
            // pointers to them; if all are in use, none is dropped and the cache grows past
            // kCacheSize.
            if (m_cache.size() >= kCacheSize) {
                auto oldest = m_cache.end();
                for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
                    if (!it->second.inUse
                        && (oldest == m_cache.end() || it->second.lastUse < oldest->second.lastUse))
                        oldest = it;
                }
                if (oldest != m_cache.end()) {
                    sqlite3_finalize(oldest->second.stmt);
                    m_cache.erase(oldest);
                }
            }
            target = &m_cache.emplace(sql, Cached { raw, {}, 0, false }).first->second;
        } else {
            // The same text is running further up the stack; this run gets its own statement.
            scratch.stmt = raw;
            target = &scratch;
        }
    }
    target->lastUse = ++m_useCounter;
    return target;
}

void SqliteConnection::finalizeAll()
{
    for (auto &[sql, cached] : m_cache)
        sqlite3_finalize(cached.stmt);
    m_cache.clear();
}

// A snapshot of the counters that a reader stores beside its data and compares later. data_version
// changes when another connection commits but not for this connection's own commits, which is why
// the handle's own writes are counted separately.
DataState SqliteConnection::dataState()
{
    DataState state;
    const QList<Row> version = select(QStringLiteral("PRAGMA data_version"), {});
    state.otherCommits = version.isEmpty() ? 0 : version.first().at(0).toLongLong();
    state.ownChanges = sqlite3_total_changes64(m_db);
    state.inTransaction = sqlite3_get_autocommit(m_db) == 0;
    state.catalogueChanges = m_written.catalogue;
    state.stockMoves = m_written.stockMoves;
    state.documentLines = m_written.documentLines;
    state.documentEdits = m_written.documentEdits;
    return state;
}

std::optional<std::vector<qint64>> SqliteConnection::documentLinesSince(qint64 lines) const
{
    // The argument is a documentLines value from an earlier dataState(). With firstLine 10 and
    // documentLines 13, asking since 11 skips one id and gives the last two; asking since 13 gives
    // an empty list, meaning nothing new. Outside 10 to 13 the answer is nullopt, and the reader
    // must load afresh.
    if (lines < m_written.firstLine || lines > m_written.documentLines)
        return std::nullopt;
    const auto from = m_written.lines.begin() + (lines - m_written.firstLine);
    return std::vector<qint64>(from, m_written.lines.end());
}

std::optional<std::vector<qint64>> SqliteConnection::stockMovedSince(qint64 moves) const
{
    // The same reckoning as for document lines, over the variant ids of stock_totals. An id
    // appears once for each write, so duplicates are to be expected.
    if (moves < m_written.firstMove || moves > m_written.stockMoves)
        return std::nullopt;
    const auto from = m_written.moved.begin() + (moves - m_written.firstMove);
    return std::vector<qint64>(from, m_written.moved.end());
}

QList<Row> SqliteConnection::select(const QString &sql, const Params &params)
{
    QList<Row> rows;
    selectEach(sql, params, [&rows](const Row &row) { rows.append(row); });
    return rows;
}

// The one loop behind all reads: prepared is called once, after binding and before the first step,
// even if no row follows; row is called for each row. The callback may run other statements on
// this connection, and may throw.
template <typename Prepared, typename EachRow>
void SqliteConnection::stepRows(const QString &sql, const Params &params, Prepared prepared, EachRow row)
{
    Cached scratch;
    Cached *cached = statement(sql, scratch);
    if (!cached)
        return;
    cached->inUse = true;
    // The lease is taken before binding, so that a failed bind, a failed step or a throwing
    // callback still gives the statement back.
    const Lease lease(cached, cached != &scratch);
    sqlite3_stmt *stmt = cached->stmt;
    for (int i = 0; i < params.size(); ++i)
        bindValue(*this, stmt, i + 1, params.at(i));
    prepared(*cached);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    if (rc != SQLITE_DONE)
        fail(rc);
}

void SqliteConnection::selectEach(
    const QString &sql, const Params &params, const std::function<void(const Row &)> &each)
{
    QSharedPointer<const QStringList> shared;
    int columnCount = 0;
    stepRows(
        sql, params,
        [&](Cached &cached) {
            columnCount = sqlite3_column_count(cached.stmt);
            // Names are read once per prepared statement; a schema change that re-prepares it may
            // change them, which the count catches for the statements this codebase runs.
            if (!cached.columns || cached.columns->size() != columnCount) {
                auto columns = QSharedPointer<QStringList>::create();
                columns->reserve(columnCount);
                for (int i = 0; i < columnCount; ++i)
                    columns->append(QString::fromUtf8(sqlite3_column_name(cached.stmt, i)));
                cached.columns = columns;
            }
            // The local pointer and each Row share one list of names, so rows stay usable after
            // the statement is finalized or dropped from the cache.
            shared = cached.columns;
        },
        [&](sqlite3_stmt *stmt) {
            QVariantList values;
            values.reserve(columnCount);
            for (int i = 0; i < columnCount; ++i)
                values.append(columnValue(stmt, i));
            each(Row(shared, std::move(values)));
        });
}

namespace {

// Reads straight from the current row of the statement without building QVariants. It owns
// nothing: its values belong to the row being stepped, and a view from utf8() is good only inside
// the callback and must be copied to be kept.
class StatementRow final : public RawRow {
public:
    explicit StatementRow(sqlite3_stmt *stmt)
        : m_stmt(stmt)
    { }
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    double real(int column) const override { return sqlite3_column_double(m_stmt, column); }
    QByteArrayView utf8(int column) const override
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        // A NULL column gives a null pointer, and so a view of length 0; isNull() tells it apart
        // from empty text.
        return QByteArrayView(text, text ? sqlite3_column_bytes(m_stmt, column) : 0);
    }

private:
    sqlite3_stmt *m_stmt;
};

} // namespace

void SqliteConnection::selectEachRaw(
    const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each)
{
    stepRows(
        sql, params, [](Cached &) {}, [&each](sqlite3_stmt *stmt) { each(StatementRow(stmt)); });
}

ExecResult SqliteConnection::execute(const QString &sql, const Params &params)
{
    Cached scratch;
    Cached *cached = statement(sql, scratch);
    if (!cached)
        return {};
    cached->inUse = true;
    const Lease lease(cached, cached != &scratch);
    sqlite3_stmt *stmt = cached->stmt;
    for (int i = 0; i < params.size(); ++i)
        bindValue(*this, stmt, i + 1, params.at(i));
    int rc = SQLITE_OK;
    const bool readOnly = sqlite3_stmt_readonly(stmt) != 0;
    // Steps to the end even if the statement returns rows, as one with RETURNING does; the rows
    // are thrown away.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE)
        fail(rc);
    ExecResult result;
    // For a statement that inserts nothing this is still the id of an earlier insert on the
    // handle, so it means something only after an insert that took place.
    result.lastInsertId = sqlite3_last_insert_rowid(m_db);
    // sqlite3_changes keeps the count of the last writing statement, so a read reports none.
    result.rowsAffected = readOnly ? 0 : sqlite3_changes64(m_db);
    return result;
}

// Runs every statement of the text in turn, past the cache and without parameters. It stops at the
// first that fails, and those before it stay done unless a transaction around them is rolled back.
void SqliteConnection::executeScript(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite's copy of the message is only freed, as fail() reads the same error from the
        // handle.
        sqlite3_free(error);
        fail(rc);
    }
}
