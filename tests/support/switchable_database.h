#pragma once

#include "core/storage/database.h"

#include <atomic>
#include <memory>

// A database file that can be made to fail every read on demand, as a locked or damaged file would:
// the screens meet the engine's own words in a DatabaseError.
class SwitchableDatabase : public Database {
public:
    SwitchableDatabase(std::unique_ptr<Database> inner, std::shared_ptr<std::atomic_bool> failing)
        : m_inner(std::move(inner))
        , m_failing(std::move(failing))
    { }

    QList<Row> select(const QString &sql, const Params &params = {}) override
    {
        if (*m_failing)
            throw DatabaseError(QStringLiteral("error returned from database: (code: 10) disk I/O error"));
        return m_inner->select(sql, params);
    }

    ExecResult execute(const QString &sql, const Params &params = {}) override
    {
        return m_inner->execute(sql, params);
    }

private:
    std::unique_ptr<Database> m_inner;
    std::shared_ptr<std::atomic_bool> m_failing;
};
