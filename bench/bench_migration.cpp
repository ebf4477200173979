// The upgrade that rebuilds the ledger in place, on a file of the release before it: 120 000 variants
// and a million movements (receipts, sales with their items, write-offs). Prints the migration's own
// time as it records it, and the whole first open (the migration plus the statistics it refreshes).
// An argument sets the number of movements.

#include "bench_timing.h"

#include "core/storage/host_database.h"
#include "core/storage/migration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Filters the application's own list and keeps its order, so a file opened with it stops short of
// version 7; that version and anything later is left for the second open in main.
QList<Migration> previousRelease()
{
    QList<Migration> migrations;
    for (const Migration &m : appMigrations())
        if (m.version < 7)
            migrations.append(m);
    return migrations;
}

// A quarter of the movements are receipts, half are sales of two items each, a quarter write-offs.
void fill(Database &db, qint64 variants, qint64 movements)
{
    // The order of the statements matters: variants point at products, items at sales, and the
    // sale movements are read back out of sale_items, all before the one commit.
    Transaction tx(db);
    // Yields i = 1 to %1. The seed row carries no condition, so a bound of 0 still gives one row.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                           "WHERE i < %1) ");
    db.execute(numbers.arg(variants)
        + QStringLiteral(
            "INSERT INTO products (id, title, author) SELECT i, 'Книга ' || i, 'Автор ' || (i % 997) "
            "FROM n"));
    db.execute(numbers.arg(variants)
        + QStringLiteral("INSERT INTO variants (id, product_id, name, barcode, purchase_price, sale_price) "
                         "SELECT i, i, '', 4600000000000 + i, 100 + i % 900, 200 + i % 1800 FROM n"));
    // Rounded down, with the write-offs taking what is left over. For 10 movements quarter is 2: 2
    // receipts, 4 sale rows and 10 - 6 = 4 write-offs.
    const qint64 quarter = movements / 4;
    db.execute(numbers.arg(quarter)
        + QStringLiteral(
            "INSERT INTO stock_movements (variant_id, delta, kind, created_at) "
            "SELECT 1 + i % %1, 10, 'receipt', datetime('2025-01-01', '+' || (i % 700) || ' days') "
            "FROM n")
              .arg(variants));
    db.execute(numbers.arg(quarter)
        + QStringLiteral(
            "INSERT INTO sales (id, subtotal, discount, total, created_at) SELECT i, 500, 0, 500, "
            "datetime('2025-01-02', '+' || (i % 700) || ' days') FROM n"));
    // Integer division pairs the items: i = 1 and 2 fall to sale 1, 3 and 4 to sale 2. Two items
    // at 250 make up the sale's 500.
    db.execute(numbers.arg(2 * quarter)
        + QStringLiteral("INSERT INTO sale_items (sale_id, variant_id, qty, price, total) "
                         "SELECT (i + 1) / 2, 1 + (i * 7) % %1, 1, 250, 250 FROM n")
              .arg(variants));
    db.execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, sale_id, created_at) "
                              "SELECT i.variant_id, -i.qty, 'sale', i.sale_id, s.created_at "
                              "FROM sale_items i JOIN sales s ON s.id = i.sale_id ORDER BY i.id"));
    // The deltas 10, -1 and -0.5 are all exact in binary, so summing them brings no rounding that
    // could upset the equality test in main.
    db.execute(numbers.arg(movements - 3 * quarter)
        + QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, reason, created_at) "
                         "SELECT 1 + (i * 13) % %1, -0.5, 'writeoff', 'damaged', "
                         "datetime('2025-01-03', '+' || (i % 700) || ' days') FROM n")
              .arg(variants));
    tx.commit();
}

// Needs a query that returns a row, since first() must not be called on an empty list; an
// aggregate without GROUP BY always gives one.
double number(Database &db, const QString &sql)
{
    return db.select(sql).first().at(0).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 movements = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qint64 variants = 120000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qelbo.db"));
    double totalsBefore = 0;
    {
        // The enclosing block ends this handle's life before the timed open, which then finds a
        // filled file still lacking version 7.
        auto db = HostDatabase::open(path, previousRelease());
        fill(*db, variants, movements);
        db->refreshStatistics();
        totalsBefore = number(*db, QStringLiteral("SELECT SUM(qty) FROM stock_totals"));
    }
    QElapsedTimer wall;
    wall.start();
    const double cpu = benchTiming::processCpuMs();
    auto db = HostDatabase::open(path);
    const double openMs = double(wall.nsecsElapsed()) / 1e6;
    const double openCpu = benchTiming::processCpuMs() - cpu;
    // Dividing by 1e6 takes the recorded time as nanoseconds: 12,000,000,000 becomes 12,000 ms.
    const double migrationMs
        = number(*db, QStringLiteral("SELECT execution_time FROM schema_migrations WHERE version = 7")) / 1e6;

    std::printf("%lld movements, %lld variants, %lld sales\n",
        qlonglong(number(*db, QStringLiteral("SELECT COUNT(*) FROM stock_movements"))), qlonglong(variants),
        qlonglong(number(*db, QStringLiteral("SELECT COUNT(*) FROM sales"))));
    const bool same = number(*db, QStringLiteral("SELECT SUM(qty) FROM stock_totals")) == totalsBefore;
    std::printf("stock totals %s after the upgrade\n", same ? "unchanged" : "CHANGED");
    benchTiming::target("the ledger rebuilt by the upgrade", migrationMs, 30000);
    benchTiming::target("first open with the upgrade and its statistics", openMs, 45000, "ms", openCpu);
    // The returned status depends on the stock totals alone, not on the timings.
    return same ? 0 : 1;
}
