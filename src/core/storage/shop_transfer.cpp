#include "core/storage/shop_transfer.h"

#include "core/base/texts.h"

#include "core/storage/host_database.h"
#include "core/storage/server_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace shopTransfer {

namespace {

// Made by the receiving side's triggers from the copied rows, then checked.
const QStringList &derivedTables()
{
    static const QStringList tables { QStringLiteral("stock_totals"), QStringLiteral("stock_live") };
    return tables;
}

QStringList knownTables()
{
    QStringList known = copiedTables() + derivedTables();
    known.append(QString::fromLatin1(kMigrationTable));
    return known;
}

// Quantities carry at most 3 decimals and totals are kept at 6: anything closer is the same total.
constexpr double kSameQty = 0.0000005;

// Bound parameters per statement stay well under both engines' limits.
constexpr int kParametersPerBatch = 30000;
constexpr int kRowsPerBatch = 500;

bool isServer(Database &db)
{
    return dynamic_cast<ServerDatabase *>(&db) != nullptr;
}

qint64 scalar(Database &db, const QString &sql)
{
    const QList<Row> rows = db.select(sql);
    return rows.isEmpty() ? 0 : rows.first().at(0).toLongLong();
}

QStringList tablesOf(Database &db)
{
    const QString sql = isServer(db)
        ? QStringLiteral("SELECT table_name AS name FROM information_schema.tables "
                         "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'")
        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    QStringList names;
    for (const Row &row : db.select(sql))
        names.append(row.at(0).toString());
    return names;
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList columns;
    if (isServer(db)) {
        for (const Row &row :
            db.select(QStringLiteral("SELECT column_name AS name FROM information_schema.columns "
                                     "WHERE table_schema = current_schema() AND table_name = ? "
                                     "ORDER BY ordinal_position"),
                { table }))
            columns.append(row.at(0).toString());
    } else {
        for (const Row &row : db.select(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            columns.append(row.value(u"name").toString());
    }
    return columns;
}

QList<qint64> versionsOf(Database &db)
{
    QList<qint64> versions;
    for (const Row &row : db.select(
             QStringLiteral("SELECT version FROM %1 ORDER BY version").arg(QLatin1String(kMigrationTable))))
        versions.append(row.at(0).toLongLong());
    return versions;
}

// Both sides know the same tables, and the same migrations made them.
void checkSameSchema(Database &from, Database &to)
{
    const QStringList known = knownTables();
    for (Database *db : { &from, &to })
        for (const QString &table : tablesOf(*db))
            if (!known.contains(table))
                throw AppError(texts::shopTransfer::unknownTable(table));
    if (versionsOf(from) != versionsOf(to))
        throw AppError(texts::shopTransfer::versionsDiffer());
}

// A fresh migration makes no rows but settings; anything else is a shop.
void checkHoldsNoShop(Database &to)
{
    for (const QString &table : copiedTables() + derivedTables()) {
        if (table == u"settings")
            continue;
        if (!to.select(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).isEmpty())
            throw AppError(texts::shopTransfer::serverHoldsShop());
    }
}

// The source is read as of one moment, whatever its other connections write meanwhile.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database &db)
        : m_db(db)
    {
        if (auto *server = dynamic_cast<ServerDatabase *>(&db))
            server->executeScript("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        else
            m_db.execute(QStringLiteral("BEGIN"));
    }
    ~ReadSnapshot()
    {
        try {
            if (auto *server = dynamic_cast<ServerDatabase *>(&m_db))
                server->executeScript("ROLLBACK");
            else
                m_db.execute(QStringLiteral("ROLLBACK"));
        } catch (...) { }
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Database &m_db;
};

// Rows gathered into batches. The file takes multi-row inserts. The server takes each batch as one
// JSON text that it turns into rows of the table itself (json_populate_recordset): one parameter
// instead of one per value, read by the server's own parser, several times faster than binding
// each value. Fractions are written with their shortest exact digits, so nothing is lost.
class BatchInsert {
public:
    BatchInsert(Database &to, const QString &table, const QStringList &columns)
        : m_to(to)
        , m_table(table)
        , m_columns(columns)
        , m_json(isServer(to))
        , m_batchRows(m_json
                  ? kJsonRowsPerBatch
                  : std::max(1, std::min<int>(kRowsPerBatch, kParametersPerBatch / int(columns.size()))))
    {
        for (const QString &column : columns)
            m_keys.append(QStringLiteral("\"") + column + QStringLiteral("\":"));
    }

    // Whether the row completed a batch, which was written.
    bool add(const Row &row)
    {
        if (m_json)
            addJson(row);
        else
            for (const QVariant &v : row.values())
                m_values.append(v);
        if (++m_rows < m_batchRows)
            return false;
        flush();
        return true;
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        if (m_json) {
            m_text += u']';
            m_to.execute(
                QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM json_populate_recordset(NULL::%1, ?)")
                    .arg(m_table, m_columns.join(u',')),
                { m_text });
            m_text.clear();
        } else {
            m_to.execute(statement(m_rows), m_values);
            m_values.clear();
        }
        m_written += m_rows;
        m_rows = 0;
    }
    qint64 written() const { return m_written; }

private:
    static constexpr int kJsonRowsPerBatch = 2000;

    void addJson(const Row &row)
    {
        m_text += m_rows == 0 ? u'[' : u',';
        m_text += u'{';
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                m_text += u',';
            m_text += m_keys.at(i);
            appendJson(row.at(i));
        }
        m_text += u'}';
    }

    void appendJson(const QVariant &v)
    {
        if (v.isNull() || !v.isValid()) {
            m_text += QLatin1String("null");
        } else if (v.typeId() == QMetaType::Double) {
            m_text += QString::number(v.toDouble(), 'g', 17);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            m_text += QString::number(v.toLongLong());
        } else {
            appendJsonText(v.toString());
        }
    }

    // A text as a JSON string. U+0000 stays as it is: the server's connection sends it as the
    // character it keeps in its place.
    void appendJsonText(const QString &text)
    {
        m_text += u'"';
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\') {
                m_text += u'\\';
                m_text += c;
            } else if (c.unicode() < 0x20 && c.unicode() != 0) {
                m_text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                m_text += c;
            }
        }
        m_text += u'"';
    }

    const QString &statement(int rows)
    {
        auto found = m_statements.find(rows);
        if (found != m_statements.end())
            return *found;
        const QString one = QStringLiteral("(")
            + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + QStringLiteral(")");
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_columns.join(u','));
        sql += QStringList(rows, one).join(u',');
        return *m_statements.insert(rows, sql);
    }

    Database &m_to;
    QString m_table;
    QStringList m_columns;
    QStringList m_keys; // "column": for each column
    bool m_json;
    int m_batchRows;
    QVariantList m_values;
    QString m_text;
    int m_rows = 0;
    qint64 m_written = 0;
    QHash<int, QString> m_statements;
};

struct CopyState {
    qint64 done = 0;
    qint64 total = 0;
    const Progress *progress = nullptr;
    void tell(const QString &table, qint64 ofTable = 0) const
    {
        if (*progress)
            (*progress)(done + ofTable, total, table);
    }
};

void copyTable(Database &from, Database &to, const QString &table, CopyState &state)
{
    const QStringList columns = columnsOf(from, table);
    // The ledger in the order it was written, so the receiving side keeps its totals step by step
    // exactly as the source did.
    const QString order = columns.contains(u"id") ? QStringLiteral(" ORDER BY id") : QString();
    // Settings may be there already (written by the program on connecting): the source's win.
    const bool settings = table == u"settings";
    BatchInsert batch(to, table, columns);
    state.tell(table);
    from.selectEach(
        QStringLiteral("SELECT %1 FROM %2%3").arg(columns.join(u','), table, order), {}, [&](const Row &row) {
            if (settings)
                to.execute(QStringLiteral("DELETE FROM settings WHERE key = ?"), { row.at(0) });
            if (batch.add(row))
                state.tell(table, batch.written());
        });
    batch.flush();
    state.done += batch.written();
    state.tell(table);
}

// The tables whose own triggers keep the totals and the live stock rows, one statement per copied
// row; ids are moved on by the copy itself.
const QStringList &keepingTables()
{
    static const QStringList tables { QStringLiteral("products"), QStringLiteral("variants"),
        QStringLiteral("stock_movements"), QStringLiteral("stock_totals") };
    return tables;
}

// Whether this session may set the keeping triggers aside for the copy: it owns their tables. Then
// the totals and the live rows are copied like the rest and checked against the ledger the same
// way, which is many times faster than a trigger's statements for every row of the ledger.
bool mayCopyKept(Database &to)
{
    if (!isServer(to))
        return false;
    return scalar(to,
               QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() "
                              "AND tablename IN ('%1') AND pg_has_role(tableowner, 'USAGE')")
                   .arg(keepingTables().join(QStringLiteral("', '"))))
        == keepingTables().size();
}

// In the receiving transaction only: a rollback sets them back as well.
void setKeepingTriggers(Database &to, bool enabled)
{
    auto &server = dynamic_cast<ServerDatabase &>(to);
    for (const QString &table : keepingTables())
        server.executeScript(QStringLiteral("ALTER TABLE %1 %2 TRIGGER USER")
                                 .arg(table, enabled ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"))
                                 .toUtf8());
}

struct ForeignKey {
    QString table;
    QString name;
    QString definition;
};

// The server checks a reference row by row as each row comes; the owner's copy drops the references
// for the copy and adds them back before the commit, which checks every row of a table in one pass
// (and refuses the commit if any row points nowhere).
QList<ForeignKey> foreignKeys(Database &to)
{
    QList<ForeignKey> keys;
    for (const Row &row : to.select(QStringLiteral(
             "SELECT r.relname AS tbl, c.conname AS name, pg_get_constraintdef(c.oid) AS definition "
             "FROM pg_constraint c JOIN pg_class r ON r.oid = c.conrelid "
             "JOIN pg_namespace n ON n.oid = r.relnamespace "
             "WHERE c.contype = 'f' AND n.nspname = current_schema() ORDER BY r.relname, c.conname")))
        keys.append({ row.at(0).toString(), row.at(1).toString(), row.at(2).toString() });
    return keys;
}

void dropForeignKeys(Database &to, const QList<ForeignKey> &keys)
{
    auto &server = dynamic_cast<ServerDatabase &>(to);
    for (const ForeignKey &key : keys)
        server.executeScript(
            QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT \"%2\"").arg(key.table, key.name).toUtf8());
}

void addForeignKeys(Database &to, const QList<ForeignKey> &keys)
{
    auto &server = dynamic_cast<ServerDatabase &>(to);
    for (const ForeignKey &key : keys)
        server.executeScript(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT \"%2\" %3")
                                 .arg(key.table, key.name, key.definition)
                                 .toUtf8());
}

// The next id each server table gives is past the ids copied into it.
void moveSequencesPastIds(Database &to)
{
    if (!isServer(to))
        return;
    for (const QString &table : copiedTables()) {
        if (!columnsOf(to, table).contains(u"id"))
            continue;
        to.select(QStringLiteral(
            "SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE(MAX(id), 0) + 1, false) "
            "FROM %1")
                      .arg(table));
    }
}

QHash<QString, qint64> rowCounts(Database &db)
{
    QHash<QString, qint64> counts;
    for (const QString &table : copiedTables() + derivedTables())
        counts.insert(table, scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
    return counts;
}

// Variants whose kept total is not the ledger's sum, or whose live stock row is not their total.
qint64 totalsOffLedger(Database &db)
{
    const QString limit = QString::number(kSameQty, 'f', 7);
    return scalar(db,
               QStringLiteral("SELECT COUNT(*) FROM variants v "
                              "LEFT JOIN stock_totals t ON t.variant_id = v.id "
                              "LEFT JOIN (SELECT variant_id, SUM(delta) AS qty FROM stock_movements "
                              "GROUP BY variant_id) m ON m.variant_id = v.id "
                              "WHERE ABS(COALESCE(t.qty, 0) - COALESCE(m.qty, 0)) > %1")
                   .arg(limit))
        + scalar(db,
            QStringLiteral(
                "SELECT COUNT(*) FROM stock_live l LEFT JOIN stock_totals t ON t.variant_id = l.variant_id "
                "WHERE ABS(l.qty - COALESCE(t.qty, 0)) > %1")
                .arg(limit));
}

QHash<qint64, double> keptTotals(Database &db)
{
    QHash<qint64, double> totals;
    db.selectEachRaw(QStringLiteral("SELECT variant_id, qty FROM stock_totals"), {},
        [&totals](const RawRow &row) { totals.insert(row.integer(0), row.real(1)); });
    return totals;
}

qint64 totalsApart(const QHash<qint64, double> &a, const QHash<qint64, double> &b)
{
    qint64 apart = std::abs(qint64(a.size()) - qint64(b.size()));
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other != b.cend() && std::abs(*other - *it) > kSameQty)
            ++apart;
    }
    return apart;
}

// The money of the documents, summed on each side: a value changed on the way shows here.
QList<qint64> moneySums(Database &db)
{
    return { scalar(db, QStringLiteral("SELECT COALESCE(SUM(total), 0) FROM sales")),
        scalar(db, QStringLiteral("SELECT COALESCE(SUM(total), 0) FROM sale_items")),
        scalar(db, QStringLiteral("SELECT COALESCE(SUM(amount_kopecks), 0) FROM sale_payments")),
        scalar(db, QStringLiteral("SELECT COALESCE(SUM(sale_price), 0) FROM variants")) };
}

void checkCopy(Database &from, Database &to, const QHash<QString, qint64> &sourceCounts)
{
    const QHash<QString, qint64> copied = rowCounts(to);
    for (const QString &table : copiedTables() + derivedTables())
        if (copied.value(table) != sourceCounts.value(table))
            throw AppError(texts::shopTransfer::countsDiffer(
                texts::shopTransfer::tableTitle(table), sourceCounts.value(table), copied.value(table)));
    for (Database *db : { &from, &to })
        if (const qint64 off = totalsOffLedger(*db))
            throw AppError(texts::shopTransfer::totalsDiffer(off));
    if (const qint64 apart = totalsApart(keptTotals(from), keptTotals(to)))
        throw AppError(texts::shopTransfer::totalsDiffer(apart));
    if (moneySums(from) != moneySums(to))
        throw AppError(texts::shopTransfer::moneyDiffers());
}

} // namespace

const QStringList &copiedTables()
{
    static const QStringList tables { QStringLiteral("settings"), QStringLiteral("users"),
        QStringLiteral("categories"), QStringLiteral("suppliers"), QStringLiteral("custom_fields"),
        QStringLiteral("products"), QStringLiteral("variants"), QStringLiteral("custom_field_values"),
        QStringLiteral("receipts"), QStringLiteral("receipt_items"), QStringLiteral("shifts"),
        QStringLiteral("cash_moves"), QStringLiteral("sales"), QStringLiteral("sale_items"),
        QStringLiteral("sale_payments"), QStringLiteral("returns"), QStringLiteral("return_items"),
        QStringLiteral("counts"), QStringLiteral("count_lines"), QStringLiteral("count_unknown"),
        QStringLiteral("stock_movements") };
    return tables;
}

void checkShop(Database &db)
{
    const QStringList known = knownTables();
    for (const QString &table : tablesOf(db))
        if (!known.contains(table))
            throw AppError(texts::shopTransfer::unknownTable(table));
    QList<qint64> expected;
    for (const Migration &m : isServer(db) ? serverMigrations() : appMigrations())
        expected.append(m.version);
    std::sort(expected.begin(), expected.end());
    if (versionsOf(db) != expected)
        throw AppError(texts::shopTransfer::versionsDiffer());
    rowCounts(db);
    if (const qint64 off = totalsOffLedger(db))
        throw AppError(texts::shopTransfer::totalsDiffer(off));
}

Summary copyShop(Database &from, Database &to, const Progress &progress)
{
    QElapsedTimer timer;
    timer.start();
    checkSameSchema(from, to);
    checkHoldsNoShop(to);
    ReadSnapshot snapshot(from);
    const QHash<QString, qint64> sourceCounts = rowCounts(from);
    CopyState state;
    state.progress = &progress;
    for (const QString &table : copiedTables())
        state.total += sourceCounts.value(table);
    const bool copyKept = mayCopyKept(to);
    const QStringList tables = copyKept ? copiedTables() + derivedTables() : copiedTables();
    if (copyKept)
        for (const QString &table : derivedTables())
            state.total += sourceCounts.value(table);
    Transaction transaction(to);
    const QList<ForeignKey> keys = copyKept ? foreignKeys(to) : QList<ForeignKey>();
    if (copyKept) {
        setKeepingTriggers(to, false);
        dropForeignKeys(to, keys);
    }
    for (const QString &table : tables)
        copyTable(from, to, table, state);
    if (copyKept) {
        setKeepingTriggers(to, true);
        addForeignKeys(to, keys);
    }
    moveSequencesPastIds(to);
    state.tell(QString());
    checkCopy(from, to, sourceCounts);
    transaction.commit();
    to.dropKept();
    Summary summary;
    summary.rows = state.done;
    summary.keptCopied = copyKept;
    summary.variants = sourceCounts.value(QStringLiteral("variants"));
    summary.milliseconds = timer.elapsed();
    return summary;
}

Summary moveShopToServer(Database &fileDb, Database &serverDb, const Progress &progress)
{
    try {
        return copyShop(fileDb, serverDb, progress);
    } catch (const AppError &e) {
        if (e.message() == texts::shopTransfer::serverHoldsShop())
            throw;
        throw AppError(texts::shopTransfer::moveFailed(e.message()));
    }
}

Summary exportServerToFile(Database &serverDb, const QString &path, const Progress &progress)
{
    if (QFile::exists(path))
        throw AppError(texts::shopTransfer::fileExists(path));
    // Made in a folder of its own beside the target: opening a file makes its folder private, which
    // the folder the owner chose (a desktop, a shared drive) must not become. The file is moved out
    // when whole and checked.
    const QFileInfo target(path);
    QTemporaryDir scratchDir(target.absoluteDir().filePath(QStringLiteral(".qelbo-export-XXXXXX")));
    if (!scratchDir.isValid())
        throw AppError(texts::shopTransfer::exportFailed(scratchDir.errorString()));
    const QString scratch = scratchDir.filePath(QStringLiteral("qelbo.db"));
    try {
        Summary summary;
        {
            auto file = HostDatabase::open(scratch);
            summary = copyShop(serverDb, *file, progress);
        }
        if (!QFile::rename(scratch, path))
            throw AppError(texts::shopTransfer::fileExists(path));
        return summary;
    } catch (const AppError &e) {
        throw AppError(texts::shopTransfer::exportFailed(e.message()));
    }
}

} // namespace shopTransfer
