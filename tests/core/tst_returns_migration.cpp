/*
 * Checks that upgrading a shop's file to the current schema keeps its stock ledger intact. Plain
 * SQL inserts fill a file opened with the migrations below version 7, the handle is closed, and a
 * second open of the same path without a migration list brings the schema up to date. One test
 * runs the same queries before and after and compares the rows; the other writes to the upgraded
 * file to see that totals, indexes and refusals still work. The helpers write user 1 as a literal,
 * so catalogue() must run first on an empty file.
 */
#include "core/storage/host_database.h"
#include "core/storage/migration.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// A file of the release before returns and payments, filled the way that release wrote its
// documents, then opened by this one. The ledger is rebuilt in place by the upgrade: every row,
// id and per-variant total must come through unchanged, and the kept totals must follow new
// movements exactly once.
namespace {

// Cuts the list from its end and stops at the first version below 7, which is right only while the
// list is in ascending version order.
QList<Migration> previousRelease()
{
    QList<Migration> migrations = appMigrations();
    while (!migrations.isEmpty() && migrations.last().version >= 7)
        migrations.removeLast();
    return migrations;
}

// Copies the values out of each Row, so a snapshot can be kept after its handle is closed and
// compared with another as a whole.
QList<QVariantList> rows(Database &db, const QString &sql)
{
    QList<QVariantList> out;
    for (const Row &row : db.select(sql))
        out.append(row.values());
    return out;
}

// The columns are named one by one so that the text runs on both schemas and gives rows of the
// same shape; return_id is checked on its own after the upgrade.
constexpr auto kMovements = "SELECT id, variant_id, delta, kind, reason, note, receipt_id, sale_id, user_id, "
                            "created_at FROM stock_movements ORDER BY id";
constexpr auto kTotals = "SELECT variant_id, qty FROM stock_totals ORDER BY variant_id";
constexpr auto kLive = "SELECT product_id, variant_id, qty, min_stock FROM stock_live ORDER BY 1, 2";
constexpr auto kView = "SELECT variant_id, qty FROM variant_stock ORDER BY variant_id";
constexpr auto kSales = "SELECT id, user_id, subtotal, discount, total, created_at FROM sales ORDER BY id";

// What the previous release wrote for a sale: the sale, its items and one movement per item.
void oldSale(Database &db, const QList<std::pair<qint64, double>> &lines, qint64 price, qint64 discount,
    const QString &at)
{
    // Each line is rounded before it is added, so the subtotal equals the sum of the item totals
    // stored below. With 2 pieces and 0.433 kg at 251 the lines are 502 and 109 (from 108.683),
    // the subtotal 611 and, less a discount of 15, the total 596.
    qint64 subtotal = 0;
    for (const auto &line : lines)
        subtotal += qint64(std::llround(line.second * double(price)));
    const qint64 sale = db.execute(u"INSERT INTO sales (user_id, subtotal, discount, total, created_at) "
                                   "VALUES (1, ?, ?, ?, ?)"_s,
                              { subtotal, discount, subtotal - discount, at })
                            .lastInsertId;
    for (const auto &[variant, qty] : lines) {
        const qint64 total = qint64(std::llround(qty * double(price)));
        db.execute(u"INSERT INTO sale_items (sale_id, variant_id, qty, price, discount, total) "
                   "VALUES (?, ?, ?, ?, 0, ?)"_s,
            { sale, variant, qty, price, total });
        db.execute(u"INSERT INTO stock_movements (variant_id, delta, kind, sale_id, user_id, created_at) "
                   "VALUES (?, ?, 'sale', ?, 1, ?)"_s,
            { variant, -qty, sale, at });
    }
}

// The receipt row goes in first because its id links both the item and the movement.
void oldReceipt(Database &db, qint64 variant, double qty, const QString &at)
{
    const qint64 receipt
        = db.execute(u"INSERT INTO receipts (user_id, note, created_at) VALUES (1, 'Поставка', ?)"_s, { at })
              .lastInsertId;
    db.execute(
        u"INSERT INTO receipt_items (receipt_id, variant_id, qty, purchase_price) VALUES (?, ?, ?, 90)"_s,
        { receipt, variant, qty });
    db.execute(u"INSERT INTO stock_movements (variant_id, delta, kind, receipt_id, user_id, created_at) "
               "VALUES (?, ?, 'receipt', ?, 1, ?)"_s,
        { variant, qty, receipt, at });
}

void oldWriteoff(Database &db, qint64 variant, double qty, const QString &reason, const QString &at)
{
    db.execute(u"INSERT INTO stock_movements (variant_id, delta, kind, reason, note, user_id, created_at) "
               "VALUES (?, ?, 'writeoff', ?, 'Списание', 1, ?)"_s,
        { variant, -qty, reason, at });
}

// Products 1..3, one variant each; the second sold by weight.
void catalogue(Database &db)
{
    // In an empty file this user gets id 1, the id the helpers write into their rows.
    db.execute(u"INSERT INTO users (email, display_name, role) VALUES ('o@shop.ru', 'Владелец', 'owner')"_s);
    db.execute(u"INSERT INTO products (title, unit, min_stock) VALUES ('Азбука', 'pcs', 2), "
               "('Конфеты', 'kg', 1.5), ('Пустой', 'pcs', 0)"_s);
    // Variant 3 has no barcode and gets no movement in these tests, so the comparisons also cover
    // a variant without ledger rows.
    db.execute(
        u"INSERT INTO variants (product_id, name, barcode, purchase_price, sale_price) VALUES "
        "(1, '', '4600000000001', 90, 250), (2, '', '4600000000002', 300, 640), (3, '', NULL, 0, 0)"_s);
}

} // namespace

class TestReturnsMigration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upgradeKeepsLedger_data();
    void upgradeKeepsLedger();
    void newKindAndTriggersAfterUpgrade();

private:
    QTemporaryDir m_dir;
};

void TestReturnsMigration::upgradeKeepsLedger_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("salesPerDay");
    // An empty shop, one day of trade, and a month with sales by weight, receipts and write-offs.
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one day") << 1 << 3;
    QTest::newRow("a month") << 30 << 7;
}

void TestReturnsMigration::upgradeKeepsLedger()
{
    QFETCH(int, days);
    QFETCH(int, salesPerDay);
    // Each data row gets a file of its own, named after its tag ("one day" gives one_day), so no
    // row opens a file already upgraded by another.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QList<QVariantList> movements, totals, live, view, sales;
    qint64 saleCount = 0;
    {
        // The handle lives only in this block, so the file is closed before the upgrade opens it.
        auto db = HostDatabase::open(path, previousRelease());
        catalogue(*db);
        for (int day = 0; day < days; ++day) {
            // The remainder keeps the date inside November: day 27 gives the 28th, and days 28 and
            // 29 give the 1st and 2nd again. Times therefore repeat and do not follow the id
            // order.
            const QString at = u"2026-11-%1 10:00:00"_s.arg(qint64(day % 28 + 1), 2, 10, QChar(u'0'));
            oldReceipt(*db, 1, 20, at);
            oldReceipt(*db, 2, 7.125, at);
            for (int s = 0; s < salesPerDay; ++s)
                oldSale(*db, { { 1, 1.0 + s % 3 }, { 2, 0.333 + 0.1 * s } }, 250 + s, s % 2 ? 15 : 0, at);
            if (day % 3 == 0)
                oldWriteoff(*db, 2, 0.05, u"damaged"_s, at);
        }
        movements = rows(*db, QString::fromLatin1(kMovements));
        totals = rows(*db, QString::fromLatin1(kTotals));
        live = rows(*db, QString::fromLatin1(kLive));
        view = rows(*db, QString::fromLatin1(kView));
        sales = rows(*db, QString::fromLatin1(kSales));
        saleCount = sales.size();
    }
    // Two movements per day for the receipts, two per sale, and a write-off on every third day,
    // rounded up. A month gives 30 * (2 + 14) + 32 / 3 = 480 + 10 = 490; an empty shop gives 0 + 2
    // / 3 = 0. Without this count, two equally incomplete lists would still compare equal.
    QCOMPARE(movements.size(), days * (2 + 2 * salesPerDay) + (days + 2) / 3);

    auto db = HostDatabase::open(path);
    QCOMPARE(db->select(u"SELECT MAX(version) FROM schema_migrations"_s).first().at(0).toLongLong(),
        appMigrations().last().version);
    QCOMPARE(rows(*db, QString::fromLatin1(kMovements)), movements);
    QCOMPARE(rows(*db, QString::fromLatin1(kTotals)), totals);
    QCOMPARE(rows(*db, QString::fromLatin1(kLive)), live);
    QCOMPARE(rows(*db, QString::fromLatin1(kView)), view);
    QCOMPARE(rows(*db, QString::fromLatin1(kSales)), sales);
    QCOMPARE(db->select(u"SELECT COUNT(*) FROM stock_movements WHERE return_id IS NOT NULL"_s).first().at(0),
        QVariant(qint64(0)));
    // The kept totals still equal the ledger's own sums.
    QCOMPARE(rows(*db,
                 u"SELECT variant_id, round(SUM(delta), 6) FROM stock_movements GROUP BY variant_id "
                 "ORDER BY variant_id"_s),
        totals);

    // Old sales are numbered in id order on till 1 and were paid in cash, in full.
    QCOMPARE(rows(*db, u"SELECT receipt_no, till FROM sales ORDER BY id"_s).size(), saleCount);
    const QList<QVariantList> numbers
        = rows(*db, u"SELECT receipt_no, till, shift_id FROM sales ORDER BY id"_s);
    for (qsizetype i = 0; i < numbers.size(); ++i)
        QCOMPARE(numbers.at(i), (QVariantList { qint64(i + 1), qint64(1), QVariant() }));
    // The inner join gives one row per payment, so a sale with no payment or with two makes the
    // lists differ.
    QCOMPARE(rows(*db,
                 u"SELECT s.id, p.method, p.amount_kopecks FROM sales s JOIN sale_payments p "
                 "ON p.sale_id = s.id ORDER BY s.id"_s),
        rows(*db, u"SELECT id, 'cash', total FROM sales ORDER BY id"_s));
    QCOMPARE(db->select(u"PRAGMA foreign_key_check"_s).size(), 0);
    QCOMPARE(db->select(u"PRAGMA integrity_check"_s).first().at(0).toString(), u"ok"_s);
}

void TestReturnsMigration::newKindAndTriggersAfterUpgrade()
{
    const QString path = m_dir.filePath(u"triggers.db"_s);
    {
        auto db = HostDatabase::open(path, previousRelease());
        catalogue(*db);
        oldReceipt(*db, 1, 10, u"2026-11-01 10:00:00"_s);
        oldSale(*db, { { 1, 2 } }, 250, 0, u"2026-11-01 11:00:00"_s);
    }
    auto db = HostDatabase::open(path);
    // SQLite drops a table's indexes and triggers along with the table, so a ledger that is
    // rebuilt needs them created again. Comparing the exact list shows an index that is missing as
    // well as one left over.
    const QStringList indexes = [&] {
        QStringList names;
        for (const Row &r : db->select(u"SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                                       "tbl_name = 'stock_movements' ORDER BY name"_s))
            names << r.at(0).toString();
        return names;
    }();
    QCOMPARE(indexes,
        QStringList({ u"movements_count"_s, u"movements_created"_s, u"movements_created_cover"_s,
            u"movements_return"_s, u"movements_variant"_s, u"movements_variant_delta"_s,
            u"movements_writeoff_created"_s }));

    // A new movement counts once in the kept totals and the live list, whatever its kind.
    db->execute(u"INSERT INTO returns (sale_id, user_id) VALUES (1, 1)"_s);
    db->execute(
        u"INSERT INTO stock_movements (variant_id, delta, kind, return_id) VALUES (1, 1, 'return', 1)"_s);
    // Receipt 10, sale 2 and return 1 make 9. A trigger that was lost would leave 8, and one that
    // fired twice would give 10.
    QCOMPARE(
        db->select(u"SELECT qty FROM stock_totals WHERE variant_id = 1"_s).first().at(0).toDouble(), 9.0);
    QCOMPARE(db->select(u"SELECT qty FROM stock_live WHERE variant_id = 1"_s).first().at(0).toDouble(), 9.0);
    QCOMPARE(
        db->select(u"SELECT qty FROM variant_stock WHERE variant_id = 1"_s).first().at(0).toDouble(), 9.0);

    // The ledger stays append-only, and an unknown kind is still refused.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db->execute(u"UPDATE stock_movements SET delta = 5"_s));
    // By now the ledger holds a receipt, a sale and a return, so the statement has rows to delete
    // and cannot succeed by matching nothing.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db->execute(u"DELETE FROM stock_movements"_s));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        db->execute(u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 1, 'transfer')"_s));
    // A movement of a return names a return that exists.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        db->execute(
            u"INSERT INTO stock_movements (variant_id, delta, kind, return_id) VALUES (1, 1, 'return', 99)"_s));
    // Payments, returns and shifts are never deleted either.
    for (const QString &table : { u"sale_payments"_s, u"returns"_s })
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db->execute(u"DELETE FROM "_s + table));
}

QTEST_GUILESS_MAIN(TestReturnsMigration)
#include "tst_returns_migration.moc"
