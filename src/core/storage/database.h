#pragma once

#include "core/base/app_error.h"

#include <QByteArrayView>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A statement the engine rejected, or a database that could not be opened. code() is the engine's
// extended result code when the engine itself failed, 0 for failures worded by this codebase.
class DatabaseError : public AppError {
public:
    explicit DatabaseError(const QString &message, int code = 0)
        : AppError(message)
        , m_code(code)
    { }
    int code() const { return m_code; }

private:
    int m_code;
};

// One result row: column name (alias) -> value. Values are null, qint64, double or QString.
// Rows of one result share their column list, so a large result costs one vector per row.
class Row {
public:
    Row() = default;
    Row(QSharedPointer<const QStringList> columns, QVariantList values)
        : m_columns(std::move(columns))
        , m_values(std::move(values))
    { }

    // When two columns share a name the later one wins, as with a plain object.
    QVariant value(QStringView column) const
    {
        if (!m_columns)
            return {};
        for (qsizetype i = m_columns->size() - 1; i >= 0; --i)
            if (m_columns->at(i) == column)
                return m_values.at(i);
        return {};
    }
    QVariant operator[](QStringView column) const { return value(column); }
    bool contains(QStringView column) const { return m_columns && m_columns->contains(column); }
    QStringList keys() const { return m_columns ? *m_columns : QStringList {}; }
    const QVariantList &values() const { return m_values; }
    const QVariant &at(qsizetype index) const { return m_values.at(index); }
    qsizetype size() const { return m_values.size(); }

private:
    QSharedPointer<const QStringList> m_columns;
    QVariantList m_values;
};

struct ExecResult {
    qint64 lastInsertId = 0;
    qint64 rowsAffected = 0;
};

using Params = QVariantList;

// What a handle can tell about changes to its data. Two states compare equal when nothing was
// written in between: neither by another connection (a commit moves otherCommits) nor through this
// one (every row inserted, updated or deleted, triggers included, moves ownChanges, and a rollback
// never moves it back).
struct DataState {
    qint64 otherCommits = 0;
    qint64 ownChanges = 0;
    bool inTransaction = false; // not compared: an open transaction may still be rolled back
    // Rows of products and variants inserted, updated or deleted through this handle, triggers
    // included; a rollback never moves it back. Not compared: it lets a reader that keeps only the
    // catalogue tell a sale (which moves ownChanges) from a change of titles, names or codes. None
    // when the backend cannot tell them apart.
    std::optional<qint64> catalogueChanges;
    // Rows of stock_totals written through this handle, the same way; stockMovedSince names them.
    std::optional<qint64> stockMoves;
    // Lines of sales and returns inserted through this handle (documentLinesSince names them), and
    // rows of sales, returns and their lines updated or deleted.
    std::optional<qint64> documentLines;
    std::optional<qint64> documentEdits;

    bool operator==(const DataState &other) const
    {
        return otherCommits == other.otherCommits && ownChanges == other.ownChanges;
    }
};

class StockListCache;
class TurnoverVariants;
class KeptStockValue;
class KeptSold;

// One result row read in place, column by column, for the few reads of a whole catalogue where a
// QVariant per value would cost more than the engine's own work. Valid only inside the call that
// hands it out.
class RawRow {
public:
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // The text's UTF-8 bytes (empty for null), so that a caller can look a repeated text up before
    // making a QString of it.
    virtual QByteArrayView utf8(int column) const = 0;
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }

protected:
    ~RawRow() = default;
};

// The one storage handle. Parameters bind by type: integers as INTEGER, double as REAL,
// text as TEXT, null (or an invalid QVariant) as NULL, bool as 0/1.
// Both calls throw DatabaseError with the backend's failure text.
class Database {
public:
    virtual ~Database();
    virtual QList<Row> select(const QString &sql, const Params &params = {}) = 0;
    virtual ExecResult execute(const QString &sql, const Params &params = {}) = 0;

    // Hands every row of a select to `each` in turn, without holding the whole result: for the
    // few reads of a whole catalogue. The default goes through select().
    virtual void selectEach(
        const QString &sql, const Params &params, const std::function<void(const Row &)> &each);

    // The same rows handed out as RawRow. The default goes through selectEach().
    virtual void selectEachRaw(
        const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each);

    // None when the backend cannot tell; then nothing read is kept between calls.
    virtual std::optional<DataState> dataState() { return std::nullopt; }
    // The variants whose stock totals were written through this handle since its DataState had
    // stockMoves == moves (a variant may be named more than once), so that a reader that keeps
    // something per variant patches those alone. None when the handle no longer knows (too many
    // since) or cannot tell.
    virtual std::optional<std::vector<qint64>> stockMovedSince(qint64 moves)
    {
        Q_UNUSED(moves);
        return std::nullopt;
    }
    // The same for the lines of sales and returns inserted since DataState::documentLines was
    // `lines`: a sale line's id times 2, a return line's id times 2 plus 1.
    virtual std::optional<std::vector<qint64>> documentLinesSince(qint64 lines)
    {
        Q_UNUSED(lines);
        return std::nullopt;
    }

    // Brings the query planner's statistics up to date after a bulk write (an import, the sample
    // shop) when the catalogue has changed size since them, so that the next reads choose their
    // indexes by the data as it now is. Never throws; a backend without statistics does nothing.
    virtual void refreshStatistics() { }

    // The stock list kept for this handle's thread (see StockListCache); it lives and dies with
    // the handle, so whoever owns the handle owns the cache.
    StockListCache &stockListCache();
    // The variants the stock turnover lists, kept between turnovers while nothing is written (see
    // TurnoverVariants); owned like the stock list.
    TurnoverVariants &turnoverVariants();
    // The reports' stock value, kept per variant between sales (see KeptStockValue); owned alike.
    KeptStockValue &keptStockValue();
    // The top sellers' sums of the last range read, kept between sales (see KeptSold); owned alike.
    KeptSold &keptSold();
    // Forgets everything kept for this handle, for changes its own checks cannot see (a backup step,
    // rows written past the repository); the next reads load afresh.
    void dropKept();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

protected:
    Database();

private:
    std::unique_ptr<StockListCache> m_stockListCache;
    std::unique_ptr<TurnoverVariants> m_turnoverVariants;
    std::unique_ptr<KeptStockValue> m_keptStockValue;
    std::unique_ptr<KeptSold> m_keptSold;
};

// Runs the statements between construction and commit() as one unit; anything else rolls back.
class Transaction {
public:
    explicit Transaction(Database &db)
        : m_db(db)
    {
        m_db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.execute(QStringLiteral("ROLLBACK"));
            } catch (...) { }
        }
    }
    void commit()
    {
        m_db.execute(QStringLiteral("COMMIT"));
        m_done = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};
