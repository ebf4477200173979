#pragma once

#include "core/storage/database.h"

// Makes one document (a sale, a receipt, a saved product) all-or-nothing. A savepoint rather
// than BEGIN: on its own it opens and commits a transaction, and inside a caller's transaction
// (the import keeps one per file) it nests, so a failing record takes back only its own rows.
class Savepoint {
public:
    explicit Savepoint(Database &db)
        : m_db(db)
    {
        m_db.execute(QStringLiteral("SAVEPOINT qelbo_document"));
    }
    ~Savepoint()
    {
        if (m_released)
            return;
        // After an error that already ended the transaction there is nothing left to undo.
        try {
            m_db.execute(QStringLiteral("ROLLBACK TO qelbo_document"));
            m_db.execute(QStringLiteral("RELEASE qelbo_document"));
        } catch (...) { }
    }
    void release()
    {
        m_db.execute(QStringLiteral("RELEASE qelbo_document"));
        m_released = true;
    }

    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

private:
    Database &m_db;
    bool m_released = false;
};
