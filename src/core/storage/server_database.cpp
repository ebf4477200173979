#include "core/storage/server_database.h"

#include "core/base/texts.h"

#include "core/storage/document_time.h"
#include "core/storage/sql_dialect.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimeZone>

#include <libpq-fe.h>

Q_LOGGING_CATEGORY(lcServer, "qelbo.storage.server")

namespace {

// The type ids of the server's catalogue that the rows are read by (pg_type.oid, fixed since ever).
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// The file engine's result codes for the same refusals, so that a caller tells them apart alike.
int engineCode(const char *sqlState)
{
    const QByteArray state(sqlState ? sqlState : "");
    if (state == "23505")
        return 2067; // a unique key
    if (state == "23503")
        return 787; // a foreign key
    if (state == "23514")
        return 275; // a check
    if (state == "23502")
        return 1299; // not null
    if (state == "23001")
        return 1811; // refused by a trigger: the documents kept for good
    return 1;
}

// What a failed connection says to the shop; the server's words stay as the detail.
QString connectionFailure(const QString &detail)
{
    const auto says = [&detail](const char *words) { return detail.contains(QLatin1String(words)); };
    QString message = texts::server::notAnswering();
    if (says("password authentication failed") || says("no password supplied"))
        message = texts::server::wrongPassword();
    else if (says("does not exist"))
        message = texts::server::notPrepared();
    return texts::server::withDetail(message, detail.trimmed());
}

// The server's texts cannot hold U+0000, which the file's can; it travels as the noncharacter
// U+FFFF, never found in text a person or a scanner gives, and comes back as itself.
constexpr char16_t kServerNul = 0xFFFF;

QByteArray serverText(QString text)
{
    if (text.contains(QChar(0)))
        text.replace(QChar(0), QChar(kServerNul));
    return text.toUtf8();
}

QString clientText(const char *utf8, int length)
{
    QString text = QString::fromUtf8(utf8, length);
    if (text.contains(QChar(kServerNul)))
        text.replace(QChar(kServerNul), QChar(0));
    return text;
}

Oid parameterType(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return kInt8;
    case QMetaType::Double:
    case QMetaType::Float:
        return kFloat8;
    case QMetaType::QByteArray:
        return kBytea;
    default:
        return 0; // a text: the server takes it as the column's own type
    }
}

// The parameters as the server reads them: integers and fractions as their shortest exact text,
// bytes in binary, null as no value.
struct BoundParams {
    explicit BoundParams(const Params &params)
    {
        for (const QVariant &v : params) {
            types.push_back(parameterType(v));
            const bool isNull = v.isNull() || !v.isValid();
            QByteArray bytes;
            if (!isNull) {
                if (v.typeId() == QMetaType::Bool)
                    bytes = v.toBool() ? "1" : "0";
                else if (types.back() == kFloat8)
                    bytes = QByteArray::number(v.toDouble(), 'g', 17);
                else if (types.back() == kInt8)
                    bytes = QByteArray::number(v.toLongLong());
                else if (types.back() == kBytea)
                    bytes = v.toByteArray();
                else
                    bytes = serverText(v.toString());
            }
            storage.push_back(bytes);
            nulls.push_back(isNull);
            formats.push_back(types.back() == kBytea ? 1 : 0);
        }
        for (size_t i = 0; i < storage.size(); ++i) {
            values.push_back(nulls[i] ? nullptr : storage[i].constData());
            lengths.push_back(int(storage[i].size()));
        }
    }
    QByteArray signature() const
    {
        QByteArray s;
        for (Oid t : types)
            s += QByteArray::number(t) + ',';
        return s;
    }
    std::vector<Oid> types;
    std::vector<QByteArray> storage;
    std::vector<bool> nulls;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

QVariant cellValue(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char *text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case kInt8:
    case kInt4:
    case kInt2:
        return QVariant(qint64(QByteArray::fromRawData(text, length).toLongLong()));
    case kFloat8:
    case kFloat4:
        return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case kNumeric: {
        // A sum of bigints is numeric on the server; a whole one reads as the file's integer.
        const QByteArray digits = QByteArray::fromRawData(text, length);
        bool whole = false;
        const qint64 n = digits.toLongLong(&whole);
        return whole ? QVariant(n) : QVariant(digits.toDouble());
    }
    case kBool:
        return QVariant(qint64(text[0] == 't' ? 1 : 0));
    case kBytea: {
        size_t size = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray bytes(reinterpret_cast<const char *>(raw), qsizetype(size));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    default:
        return QVariant(clientText(text, length));
    }
}

class ResultRow final : public RawRow {
public:
    ResultRow(const PGresult *result, int row)
        : m_result(result)
        , m_row(row)
    { }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    qint64 integer(int column) const override { return cellValue(m_result, m_row, column).toLongLong(); }
    double real(int column) const override { return cellValue(m_result, m_row, column).toDouble(); }
    QByteArrayView utf8(int column) const override
    {
        return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }

private:
    const PGresult *m_result;
    int m_row;
};

struct ResultHolder {
    PGresult *result;
    ~ResultHolder() { PQclear(result); }
};

} // namespace

ServerDatabase::ServerDatabase(pg_conn *connection)
    : m_conn(connection)
{ }

ServerDatabase::~ServerDatabase()
{
    PQfinish(m_conn);
}

void ServerDatabase::checkServerVersion(int versionNum)
{
    if (versionNum < kOldestServer)
        throw DatabaseError(
            texts::server::tooOld(QStringLiteral("%1.%2").arg(versionNum / 10000).arg(versionNum % 10000)));
}

std::unique_ptr<ServerDatabase> ServerDatabase::open(
    const QString &connection, const QList<Migration> &migrations)
{
    pg_conn *raw = PQconnectdb(connection.toUtf8().constData());
    if (!raw)
        throw DatabaseError(texts::server::notAnswering());
    if (PQstatus(raw) != CONNECTION_OK) {
        const QString detail = QString::fromUtf8(PQerrorMessage(raw));
        PQfinish(raw);
        throw DatabaseError(connectionFailure(detail));
    }
    std::unique_ptr<ServerDatabase> db(new ServerDatabase(raw));
    checkServerVersion(PQserverVersion(raw));
    db->prepareSession();
    // No list means the migrations were run by an earlier open (a second handle, a maintenance one).
    if (!migrations.isEmpty())
        db->migrate(migrations);
    return db;
}

// The server's clock zone is not the till's: the local times the screens show are turned in the
// till's own zone. Local day bounds are computed by the client, as for the file.
void ServerDatabase::prepareSession()
{
    executeScript("SET client_min_messages = warning; SET standard_conforming_strings = on");
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty())
        select(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), { QString::fromUtf8(zone) });
}

void ServerDatabase::migrate(const QList<Migration> &migrations)
{
    const QString table = QString::fromLatin1(kMigrationTable);
    executeScript(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version bigint PRIMARY KEY, "
                                 "description text NOT NULL, installed_on text NOT NULL DEFAULT "
                                 "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), "
                                 "success boolean NOT NULL, checksum bytea NOT NULL, "
                                 "execution_time bigint NOT NULL)")
                      .arg(table)
                      .toUtf8());
    const QList<Migration> pending
        = pendingMigrations(migrations, checkRecordedMigrations(*this, migrations));
    for (const Migration &m : pending) {
        QElapsedTimer timer;
        timer.start();
        Transaction transaction(*this);
        executeScript(m.sql);
        execute(QStringLiteral("INSERT INTO %1 (version, description, success, checksum, execution_time) "
                               "VALUES (?, ?, TRUE, ?, ?)")
                    .arg(table),
            { m.version, m.description, migrationChecksum(m.sql), qint64(0) });
        execute(QStringLiteral("UPDATE %1 SET execution_time = ? WHERE version = ?").arg(table),
            { qMax<qint64>(1, timer.nsecsElapsed()), m.version });
        transaction.commit();
    }
}

void ServerDatabase::fail(pg_result *result) const
{
    const QString detail = QString::fromUtf8(
        result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : PQerrorMessage(m_conn));
    const int code = result ? engineCode(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : 1;
    const bool gone = PQstatus(m_conn) != CONNECTION_OK;
    PQclear(result);
    throw DatabaseError(texts::server::withDetail(
                            gone ? texts::server::notAnswering() : texts::server::statementFailed(), detail),
        code);
}

void ServerDatabase::executeScript(const QByteArray &sql)
{
    PGresult *result = PQexec(m_conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result);
    PQclear(result);
}

// The moment DocumentTime sets for this thread reaches the server's "now" (qelbo_now) before the
// statement that stamps with it.
void ServerDatabase::stampDocumentTime()
{
    const QString moment = DocumentTime::currentUtcText();
    if (moment == m_documentTime)
        return;
    const QByteArray utf8 = moment.toUtf8();
    const char *values[] = { utf8.constData() };
    PGresult *result = PQexecParams(m_conn, "SELECT set_config('qelbo.document_time', $1, false)", 1, nullptr,
        values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    PQclear(result);
    m_documentTime = moment;
}

// A dropped connection is tried again once, by the next statement; what the old session held (its
// prepared statements, its settings, an open transaction) went with it.
void ServerDatabase::reconnect()
{
    PQreset(m_conn);
    m_prepared.clear();
    m_documentTime.clear();
    m_implicitSavepoints = 0;
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DatabaseError(connectionFailure(QString::fromUtf8(PQerrorMessage(m_conn))));
    prepareSession();
}

// The outermost savepoint that opened the transaction is the transaction itself, not a savepoint
// of the server's: a subtransaction would take an id of its own, which dataState could not tell from
// another session's. Undoing it ends the transaction; its RELEASE after that has nothing to do.
bool ServerDatabase::keepsSavepoints(const QString &sql)
{
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    const bool rollbackTo = head == u"ROLLBACK" && sql.contains(QLatin1String(" TO "), Qt::CaseInsensitive);
    if (head == u"SAVEPOINT") {
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
            executeScript("BEGIN");
            m_implicitSavepoints = 1;
            m_implicitUndone = false;
            return true;
        }
        if (m_implicitSavepoints > 0)
            ++m_implicitSavepoints;
    } else if (rollbackTo && m_implicitSavepoints == 1) {
        executeScript("ROLLBACK");
        m_implicitSavepoints = 0;
        m_implicitUndone = true;
        return true;
    } else if (head == u"RELEASE" && m_implicitUndone) {
        m_implicitUndone = false;
        return true;
    } else if (head == u"RELEASE" && m_implicitSavepoints > 0) {
        if (--m_implicitSavepoints == 0) {
            noteOwnTransaction();
            executeScript("COMMIT");
            return true;
        }
    } else if ((head == u"COMMIT" || head == u"ROLLBACK" || head == u"END") && !rollbackTo) {
        m_implicitSavepoints = 0;
        m_implicitUndone = false;
        if (head != u"ROLLBACK")
            noteOwnTransaction();
    }
    return false;
}

pg_result *ServerDatabase::run(const QString &sql, const Params &params, bool *addedReturning)
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        reconnect();
    stampDocumentTime();
    const BoundParams bound(params);
    const QString key = sql + QChar(0) + QString::fromLatin1(bound.signature());
    Prepared prepared = m_prepared.value(key);
    if (prepared.name.isEmpty()) {
        const sqlDialect::ServerStatement statement = sqlDialect::toServer(sql);
        // Generated texts (batches of every size) would pile up on the server: past a bound the
        // kept ones are dropped and prepared again as they come.
        if (m_prepared.size() >= kPreparedLimit) {
            executeScript("DEALLOCATE ALL");
            m_prepared.clear();
        }
        prepared = { QByteArray("q") + QByteArray::number(++m_preparedCount), statement.text,
            statement.returnsInsertedId };
        PGresult *made = PQprepare(m_conn, prepared.name.constData(), statement.text.toUtf8().constData(),
            int(bound.types.size()), bound.types.data());
        if (PQresultStatus(made) != PGRES_COMMAND_OK) {
            qCWarning(lcServer).noquote() << "statement not prepared:" << statement.text;
            fail(made);
        }
        PQclear(made);
        m_prepared.insert(key, prepared);
    }
    if (addedReturning)
        *addedReturning = prepared.returnsInsertedId;
    PGresult *result = PQexecPrepared(m_conn, prepared.name.constData(), int(bound.values.size()),
        bound.values.data(), bound.lengths.data(), bound.formats.data(), 0);
    // A text of blanks and comments runs as nothing, as in the file engine.
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        qCWarning(lcServer).noquote() << "statement refused:" << prepared.text;
        fail(result);
    }
    return result;
}

QList<Row> ServerDatabase::select(const QString &sql, const Params &params)
{
    QList<Row> rows;
    selectEach(sql, params, [&rows](const Row &row) { rows.append(row); });
    return rows;
}

void ServerDatabase::selectEach(
    const QString &sql, const Params &params, const std::function<void(const Row &)> &each)
{
    if (sqlDialect::isPragma(sql))
        return;
    const ResultHolder held { run(sql, params) };
    const int columns = PQnfields(held.result);
    auto names = QSharedPointer<QStringList>::create();
    for (int c = 0; c < columns; ++c)
        names->append(QString::fromUtf8(PQfname(held.result, c)));
    const int rows = PQntuples(held.result);
    for (int r = 0; r < rows; ++r) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.append(cellValue(held.result, r, c));
        each(Row(names, std::move(values)));
    }
}

void ServerDatabase::selectEachRaw(
    const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each)
{
    if (sqlDialect::isPragma(sql))
        return;
    const ResultHolder held { run(sql, params) };
    const int rows = PQntuples(held.result);
    for (int r = 0; r < rows; ++r)
        each(ResultRow(held.result, r));
}

ExecResult ServerDatabase::execute(const QString &sql, const Params &params)
{
    if (sqlDialect::isPragma(sql))
        return {};
    if (keepsSavepoints(sql))
        return {};
    if (writesAlone(sql))
        return executeAlone(sql, params);
    return executeStatement(sql, params);
}

// A write outside a transaction commits at once, and its transaction id, which dataState must know
// for this session's own, cannot be asked for after that: it runs in a transaction of its own,
// whose id is noted before the commit.
bool ServerDatabase::writesAlone(const QString &sql) const
{
    if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return false;
    const QString text = sql.trimmed();
    qsizetype letters = 0;
    while (letters < text.size() && text.at(letters).isLetter())
        ++letters;
    const QString head = text.left(letters).toUpper();
    return head == u"INSERT" || head == u"UPDATE" || head == u"DELETE" || head == u"REPLACE"
        || head == u"WITH";
}

ExecResult ServerDatabase::executeAlone(const QString &sql, const Params &params)
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        reconnect();
    executeScript("BEGIN");
    try {
        const ExecResult result = executeStatement(sql, params);
        noteOwnTransaction();
        executeScript("COMMIT");
        return result;
    } catch (...) {
        if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
}

ExecResult ServerDatabase::executeStatement(const QString &sql, const Params &params)
{
    bool addedReturning = false;
    const ResultHolder held { run(sql, params, &addedReturning) };
    ExecResult result;
    // A read run through here changes nothing, as the file engine counts it.
    const char *tuples = PQcmdTuples(held.result);
    const bool read = QByteArrayView(PQcmdStatus(held.result)).startsWith("SELECT");
    result.rowsAffected = !read && tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
    if (addedReturning && PQntuples(held.result) > 0)
        result.lastInsertId = QByteArray(PQgetvalue(held.result, PQntuples(held.result) - 1, 0)).toLongLong();
    if (result.rowsAffected > 0)
        ++m_ownChanges;
    return result;
}

// Others' commits are read from the server's snapshot: every transaction that ended since the last
// look (below the new horizon and no longer running) that was not one of this session's counts as a
// change. Aborted ones and those of other databases on the server count too, which only costs a
// reload; a commit is never missed.
std::optional<DataState> ServerDatabase::dataState()
{
    const QList<Row> rows = select(QStringLiteral("SELECT pg_current_snapshot()::text"));
    const QStringList parts = rows.isEmpty() ? QStringList() : rows.first().at(0).toString().split(u':');
    if (parts.size() == 3) {
        const qint64 xmax = parts[1].toLongLong();
        QSet<qint64> running;
        for (const QString &xid : parts[2].split(u',', Qt::SkipEmptyParts))
            running.insert(xid.toLongLong());
        if (m_horizon > 0 && endedElsewhere(xmax, running))
            ++m_otherCommits;
        m_horizon = xmax;
        m_running = running;
        const qint64 oldest = parts[0].toLongLong();
        m_ownXids.removeIf([oldest](qint64 xid) { return xid < oldest; });
    }
    DataState state;
    state.otherCommits = m_otherCommits;
    state.ownChanges = m_ownChanges;
    state.inTransaction = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    return state;
}

bool ServerDatabase::endedElsewhere(qint64 xmax, const QSet<qint64> &running) const
{
    const auto ended = [&](qint64 xid) { return !running.contains(xid) && !m_ownXids.contains(xid); };
    for (qint64 xid : m_running)
        if (xid < xmax && ended(xid))
            return true;
    if (xmax - m_horizon > 4096)
        return true; // too many to look at one by one: some were surely not ours
    for (qint64 xid = m_horizon; xid < xmax; ++xid)
        if (ended(xid))
            return true;
    return false;
}

// Before this session's transaction ends, its id (if it wrote anything) is noted, so that its
// commit is not taken for another's.
void ServerDatabase::noteOwnTransaction()
{
    const ResultHolder held { PQexec(m_conn, "SELECT pg_current_xact_id_if_assigned()::text") };
    if (PQresultStatus(held.result) == PGRES_TUPLES_OK && PQntuples(held.result) == 1
        && !PQgetisnull(held.result, 0, 0))
        m_ownXids.insert(QByteArray(PQgetvalue(held.result, 0, 0)).toLongLong());
}

// The server's autovacuum analyses what grew on its own; after a bulk write the tables it touched
// are analysed at once, so the next reads need not wait for it.
void ServerDatabase::refreshStatistics()
{
    try {
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            executeScript("ANALYZE products, variants, stock_movements, stock_totals, stock_live");
    } catch (...) { }
}
