#pragma once

#include "core/storage/database.h"

// The few statements of the catalogue exchange that the repository does not already offer.

// The id of the product's first variant (the only one of a product the import has just created).
qint64 firstVariantId(Database &db, qint64 productId);

// The engine's settings for the time of one import, the earlier ones back when it goes. A file's
// transaction writes every page of the tables and indexes it grows: with the default cache of 2 MiB
// they spill to the journal again and again. And each record's savepoint keeps the pages it changes
// in a journal of its own, on disk by default: in memory it is a few pages per record (unless the
// connection has temporary tables or triggers, which a change of where they live would drop).
class ImportSettings {
public:
    explicit ImportSettings(Database &db);
    ~ImportSettings();
    ImportSettings(const ImportSettings &) = delete;
    ImportSettings &operator=(const ImportSettings &) = delete;

private:
    Database &m_db;
    QVariant m_cacheSize;
    QVariant m_tempStore;
};
