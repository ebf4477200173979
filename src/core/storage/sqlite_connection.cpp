#include "core/storage/sqlite_connection.h"

#include <sqlite3.h>

#include <memory>

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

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
            rc = sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        c.fail(rc);
}

QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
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

// Prepares one statement and binds its values in order; empty text gives no statement.
Statement prepare(const SqliteConnection &c, const QString &sql, const Params &params)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(c.handle(), utf8.constData(), int(utf8.size()), &raw, nullptr);
    Statement stmt(raw);
    if (rc != SQLITE_OK)
        c.fail(rc);
    for (int i = 0; stmt && i < params.size(); ++i)
        bindValue(c, stmt.get(), i + 1, params.at(i));
    return stmt;
}

} // namespace

QString formatEngineError(int extendedCode, const QString &message)
{
    return QStringLiteral("error returned from database: (code: %1) %2").arg(extendedCode).arg(message);
}

SqliteConnection::SqliteConnection(sqlite3 *handle, ErrorStyle style) : m_db(handle), m_style(style)
{
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(m_db);
}

void SqliteConnection::reset(sqlite3 *handle)
{
    sqlite3_close_v2(m_db);
    m_db = handle;
    sqlite3_extended_result_codes(m_db, 1);
}

QString SqliteConnection::errorText(int code) const
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (m_style == ErrorStyle::MessageOnly)
        return message;
    int extended = sqlite3_extended_errcode(m_db);
    if (extended == SQLITE_OK)
        extended = code;
    return formatEngineError(extended, message);
}

void SqliteConnection::fail(int code) const
{
    throw DatabaseError(errorText(code));
}

QList<Row> SqliteConnection::select(const QString &sql, const Params &params)
{
    Statement stmt = prepare(*this, sql, params);
    if (!stmt)
        return {};
    int rc = SQLITE_OK;

    const int columnCount = sqlite3_column_count(stmt.get());
    auto columns = QSharedPointer<QStringList>::create();
    columns->reserve(columnCount);
    for (int i = 0; i < columnCount; ++i)
        columns->append(QString::fromUtf8(sqlite3_column_name(stmt.get(), i)));
    QSharedPointer<const QStringList> shared = columns;

    QList<Row> rows;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            values.append(columnValue(stmt.get(), i));
        rows.append(Row(shared, std::move(values)));
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    return rows;
}

ExecResult SqliteConnection::execute(const QString &sql, const Params &params)
{
    Statement stmt = prepare(*this, sql, params);
    if (!stmt)
        return {};
    int rc = SQLITE_OK;
    const bool readOnly = sqlite3_stmt_readonly(stmt.get()) != 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    ExecResult result;
    result.lastInsertId = sqlite3_last_insert_rowid(m_db);
    // sqlite3_changes keeps the count of the last writing statement, so a read reports none.
    result.rowsAffected = readOnly ? 0 : sqlite3_changes64(m_db);
    return result;
}

void SqliteConnection::executeScript(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        sqlite3_free(error);
        fail(rc);
    }
}
