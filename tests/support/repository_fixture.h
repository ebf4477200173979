#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/server_database.h"
#include "core/storage/shift_repository.h"

#include "support/test_engine.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A fresh qelbo.db file (all migrations applied) for every test function, or a fresh server
// database when the test runs on the server (see testEngine).
class RepositoryFixture {
    // Declared first so that the folder and the server's database outlive the open handle.
    QTemporaryDir m_dir;
    std::unique_ptr<testEngine::ServerScratch> m_scratch;

public:
    RepositoryFixture()
    {
        if (!m_dir.isValid())
            qFatal("no temporary folder");
        db = testEngine::openDatabase(m_dir.filePath(QStringLiteral("qelbo.db")), m_scratch);
    }

    // A folder of the test's own, on either engine.
    QString folder() const { return m_dir.path(); }

    // The database's file; empty on the server.
    QString path() const
    {
        const auto *file = dynamic_cast<const HostDatabase *>(db.get());
        return file ? file->path() : QString();
    }

    // A second handle on the same database, as a second copy of the application, or the next run of
    // it, would have; it applies no migrations.
    std::unique_ptr<Database> openAnother() const
    {
        if (m_scratch)
            return ServerDatabase::open(m_scratch->connection(), {});
        return HostDatabase::open(path(), {});
    }

    qint64 count(const QString &table) const
    {
        return db->select(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
            .first()
            .value(u"n")
            .toLongLong();
    }

    // A product with one variant per barcode ("" for a variant without one); returns the product id.
    qint64 addProduct(const QString &title, const QString &author = {},
        const QStringList &barcodes = { QString() }, double minStock = 0,
        std::optional<qint64> categoryId = std::nullopt)
    {
        ProductRecord p;
        p.title = title;
        p.author = author;
        p.min_stock = minStock;
        p.category_id = categoryId;
        for (const QString &code : barcodes)
            p.variants.append({ 0, QString(), QString(), code, 100, 250 });
        return saveProduct(*db, p);
    }

    QList<qint64> variantIds(qint64 productId) const
    {
        QList<qint64> ids;
        for (const Row &row : db->select(
                 QStringLiteral("SELECT id FROM variants WHERE product_id = ? ORDER BY id"), { productId }))
            ids.append(row.value(u"id").toLongLong());
        return ids;
    }

    qint64 firstVariant(qint64 productId) const { return variantIds(productId).value(0); }

    // A product sold by weight: the variant's product counted in kilograms.
    void sellByWeight(qint64 variantId)
    {
        db->execute(QStringLiteral("UPDATE products SET unit = 'kg' WHERE id = "
                                   "(SELECT product_id FROM variants WHERE id = ?)"),
            { variantId });
    }

    // A user of the shop with a role ("owner", "cashier"); returns the id.
    qint64 addUser(const QString &email, const QString &name, const QString &role)
    {
        return db
            ->execute(QStringLiteral("INSERT INTO users (email, display_name, role) VALUES (?, ?, ?)"),
                { email, name, role })
            .lastInsertId;
    }

    // A sale needs an open shift on the till; tests that sell open one with an empty drawer.
    void openShift() { ::openShift(*db, 0, std::nullopt); }

    // A ledger row at a pinned UTC time ("YYYY-MM-DD HH:MM:SS").
    void addMovement(qint64 variantId, double delta, const QString &kind = QStringLiteral("receipt"),
        const QString &createdAtUtc = {}, const QVariant &reason = {})
    {
        if (createdAtUtc.isEmpty()) {
            db->execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, reason) "
                                       "VALUES (?, ?, ?, ?)"),
                { variantId, delta, kind, reason });
        } else {
            db->execute(
                QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, reason, created_at) "
                               "VALUES (?, ?, ?, ?, ?)"),
                { variantId, delta, kind, reason, createdAtUtc });
        }
    }

    std::unique_ptr<Database> db;
};
