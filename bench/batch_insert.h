#pragma once

#include "core/storage/database.h"

#include <QStringList>

// Rows per multi-row INSERT of the benchmark data builders.
inline constexpr int kBatch = 150;

// Inserts rows of `columns` values each, many per statement, so that a million ledger rows do
// not cost a million statement preparations.
class BatchInsert {
public:
    BatchInsert(Database &db, QString head, int columns, int rowsPerStatement = kBatch)
        : m_db(db)
        , m_head(std::move(head))
        , m_columns(columns)
        , m_rows(rowsPerStatement)
    {
        QStringList marks;
        for (int i = 0; i < columns; ++i)
            marks.append(QStringLiteral("?"));
        m_tuple = QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    ~BatchInsert() { flush(); }
    void add(const Params &values)
    {
        m_params.append(values);
        if (m_params.size() >= qsizetype(m_rows) * m_columns)
            flush();
    }
    void flush()
    {
        if (m_params.isEmpty())
            return;
        const qsizetype rows = m_params.size() / m_columns;
        QStringList tuples;
        for (qsizetype i = 0; i < rows; ++i)
            tuples.append(m_tuple);
        m_db.execute(m_head + QStringLiteral(" VALUES ") + tuples.join(QStringLiteral(", ")), m_params);
        m_params.clear();
    }

private:
    Database &m_db;
    QString m_head;
    QString m_tuple;
    int m_columns;
    int m_rows;
    Params m_params;
};
