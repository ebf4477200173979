/*
 * Writes sales, movements and stock documents into a fresh database and compares what the report
 * queries return with figures worked out by hand, with plain reference SQL, or with a second
 * connection that has kept nothing. A fixture is built before every test case and dropped after
 * it, so ids and stock start from the same state each time. Local wall-clock times are turned into
 * stored UTC text on the way in, and the reports take and return local days. Some tests run a list
 * of writes in order and compare the answers after each one, so every step there builds on the
 * stock and ids the earlier steps left.
 */
#include "support/repository_fixture.h"

#include "core/storage/local_day_bounds.h"
#include "core/storage/migration.h"
#include "core/storage/report_queries.h"
#include "core/storage/row_values.h"
#include "core/storage/stock_documents.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

#include <limits>

using namespace Qt::StringLiterals;

// Runs under several TZ settings (see tests/repository.cmake): the date filters must count a
// document on the local day it was made, whatever the UTC date of its stored time.
class TestReportQueries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void localDayBoundaries();
    void emptyAndReversedRanges();
    void movementLimits_data();
    void movementLimits();
    void movementFiltersAndColumns();
    void topSellersGroupsPerVariant();
    void salesStoredOutOfTimeOrder();
    void stockValueCountsLiveNonNegativeStock();
    void keptStockValueFollowsEveryWrite();
    void keptStockValueAfterAnUpgrade();
    void keptTopSellersFollowEveryWrite();
    void writeoffsValuedAtCurrentPrices();
    void dayStartsAgreeWithTheEngine();
    void agreesWithThePerRowConversion_data();
    void agreesWithThePerRowConversion();
    void salesTotals_data();
    void salesTotals();
    void rangeReportHoldsEveryReport_data();
    void rangeReportHoldsEveryReport();

private:
    // The stored UTC text of a local wall-clock time "YYYY-MM-DD HH:MM:SS".
    static QString utc(const QString &local);
    qint64 addSale(const QString &createdAtUtc, qint64 variant, double qty, qint64 total);
    // Sales and write-offs over the days around this year's clock changes, minute by minute and at
    // the first second of every local day and the one before it.
    void generateAroundClockChanges();

    // Qt Test calls init() before each data row as well as each plain test, so no row sees
    // another's data. Everything below goes through this one fixture, and the ids beside it hold
    // only for its current database.
    std::unique_ptr<RepositoryFixture> f;
    qint64 product = 0;
    qint64 a = 0;
    qint64 b = 0;
};

void TestReportQueries::init()
{
    f = std::make_unique<RepositoryFixture>();
    // One product with two variants, both under the default name, so reports that group by variant
    // show two rows with the same texts. Tests tell them apart by the ids taken here.
    product = f->addProduct(u"Книга"_s, {}, { u"1"_s, u"2"_s });
    a = f->variantIds(product).at(0);
    b = f->variantIds(product).at(1);
}

void TestReportQueries::cleanup()
{
    f.reset();
}

QString TestReportQueries::utc(const QString &local)
{
    // The parsed value has local time as its spec, so toUTC() applies the offset in force on that
    // date. The assertion guards against a mistyped literal: an invalid time would turn into an
    // empty string and be stored as such.
    const QDateTime time = QDateTime::fromString(local, u"yyyy-MM-dd HH:mm:ss"_s);
    Q_ASSERT(time.isValid());
    return time.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

qint64 TestReportQueries::addSale(const QString &createdAtUtc, qint64 variant, double qty, qint64 total)
{
    // The rows are inserted directly because a posted sale takes no time of its own, while these
    // tests need to choose it. No transaction is opened here: the writes join the caller's one,
    // which lets a test roll a whole sale back.
    const qint64 sale = f->db
                            ->execute(u"INSERT INTO sales (subtotal, total, created_at) VALUES (?, ?, ?)"_s,
                                { total, total, createdAtUtc })
                            .lastInsertId;
    // The line total also goes in as the price, whatever the quantity. Reports built on this data
    // must therefore sum the totals; multiplying price by quantity would give 400 instead of 200
    // for a line of 2 at a total of 200.
    f->db->execute(
        u"INSERT INTO sale_items (sale_id, variant_id, qty, price, total) VALUES (?, ?, ?, ?, ?)"_s,
        { sale, variant, qty, total, total });
    // The movement carries the negated quantity and the sale's own time, so stock, history and
    // sales agree on the day. Nothing checks the stock first, so it may go below zero.
    f->addMovement(variant, -qty, u"sale"_s, createdAtUtc);
    return sale;
}

void TestReportQueries::localDayBoundaries()
{
    const QString lateOn5th = utc(u"2025-03-05 23:30:00"_s);
    const QString earlyOn6th = utc(u"2025-03-06 00:30:00"_s);
    // One hour of offset is enough to carry 00:30 back over midnight: at UTC+3 the two times are
    // stored as 20:30 and 21:30 of 5 March. In zones west of that the stored dates differ from
    // this, so the check is left out, but the report results below must hold in every zone.
    if (QDateTime(QDate(2025, 3, 5), QTime(23, 30)).offsetFromUtc() >= 3600) {
        // East of UTC both times fall on 5 March in UTC, yet belong to different local days.
        QCOMPARE(lateOn5th.left(10), u"2025-03-05"_s);
        QCOMPARE(earlyOn6th.left(10), u"2025-03-05"_s);
    }
    addSale(utc(u"2025-03-04 00:00:00"_s), a, 1, 100);
    addSale(lateOn5th, a, 2, 200);
    addSale(earlyOn6th, b, 3, 400);
    addSale(utc(u"2025-03-06 23:59:59"_s), b, 4, 800);
    f->addMovement(a, -1, u"writeoff"_s, lateOn5th, u"lost"_s);
    f->addMovement(b, -5, u"writeoff"_s, earlyOn6th, u"lost"_s);

    QCOMPARE(salesByDay(*f->db, u"2025-03-05"_s, u"2025-03-05"_s),
        (QList<SalesDayRow> { { u"2025-03-05"_s, 1, 200 } }));
    // Days come newest first. The 6th adds its half past midnight sale to the one in its last
    // second, 400 + 800 = 1200, and the first second of the 4th still counts as the 4th.
    QCOMPARE(salesByDay(*f->db, u"2025-03-04"_s, u"2025-03-06"_s),
        (QList<SalesDayRow> {
            { u"2025-03-06"_s, 2, 1200 }, { u"2025-03-05"_s, 1, 200 }, { u"2025-03-04"_s, 1, 100 } }));

    const QList<TopSellerRow> sixth = topSellers(*f->db, u"2025-03-06"_s, u"2025-03-06"_s);
    QCOMPARE(sixth.size(), 1);
    QCOMPARE(sixth[0].qty, 7.0);
    QCOMPARE(sixth[0].revenue, 1200);

    const QList<WriteoffRow> fifth = writeoffsByReason(*f->db, u"2025-03-05"_s, u"2025-03-05"_s);
    QCOMPARE(fifth.size(), 1);
    QCOMPARE(fifth[0].qty, 1.0);

    MovementFilter day;
    day.from = u"2025-03-05"_s;
    day.to = u"2025-03-05"_s;
    const QList<MovementRow> moves = listMovements(*f->db, day);
    QCOMPARE(moves.size(), 2); // the sale and the write-off at 23:30
    // The rows give the local time back, not the stored UTC text, so both must read 23:30 in any
    // zone.
    for (const MovementRow &m : moves)
        QCOMPARE(m.created_at, u"2025-03-05 23:30:00"_s);
    day.from = u"2025-03-06"_s;
    day.to.clear();
    // An empty bound in the movement filter means no bound at all. From the 6th on there are two
    // sales and one write-off, and up to the 4th a single sale. The sales reports treat an empty
    // end differently, as the next test shows.
    QCOMPARE(listMovements(*f->db, day).size(), 3);
    day.from.clear();
    day.to = u"2025-03-04"_s;
    QCOMPARE(listMovements(*f->db, day).size(), 1);
}

void TestReportQueries::emptyAndReversedRanges()
{
    addSale(utc(u"2025-03-04 12:00:00"_s), a, 1, 100);
    addSale(utc(u"2025-03-05 12:00:00"_s), a, 1, 100);
    f->addMovement(a, -1, u"writeoff"_s, utc(u"2025-03-05 12:00:00"_s), u"count"_s);

    QVERIFY(salesByDay(*f->db, u"2025-03-06"_s, u"2025-03-04"_s).isEmpty());
    QVERIFY(topSellers(*f->db, u"2025-03-06"_s, u"2025-03-04"_s).isEmpty());
    QVERIFY(writeoffsByReason(*f->db, u"2025-03-06"_s, u"2025-03-04"_s).isEmpty());
    // An empty start means "from the beginning", an empty end matches nothing.
    QCOMPARE(salesByDay(*f->db, {}, u"2025-03-04"_s).size(), 1);
    // The end is compared as text, and no date is less than or equal to an empty string. That is
    // why the sales of the 4th and 5th are left out here, although the start alone would admit
    // them.
    QVERIFY(salesByDay(*f->db, u"2025-03-04"_s, {}).isEmpty());
    QCOMPARE(writeoffsByReason(*f->db, {}, u"2025-03-05"_s).size(), 1);
    QVERIFY(topSellers(*f->db, u"2025-03-04"_s, {}).isEmpty());
    // Text that is no date is only compared, never executed.
    QVERIFY(salesByDay(*f->db, u"' OR 1=1 --"_s, u"%"_s).isEmpty());
}

void TestReportQueries::movementLimits_data()
{
    QTest::addColumn<std::optional<double>>("limit");
    QTest::addColumn<int>("expected");
    QTest::newRow("default") << std::optional<double>() << 1000;
    QTest::newRow("8.9 rounds down") << std::optional<double>(8.9) << 8;
    QTest::newRow("zero") << std::optional<double>(0) << 0;
    QTest::newRow("above the count") << std::optional<double>(5000) << 1005;
    // SQLite takes a negative LIMIT to mean no limit, so a -1 handed straight through would return
    // all 1005 rows. The expected answer is none.
    QTest::newRow("negative lifts nothing") << std::optional<double>(-1) << 0;
    QTest::newRow("nan as absent") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << 1000;
    // Infinity asks for everything, past the default of 1000. It cannot simply be cast to an
    // integer, as that conversion is undefined in C++, so it has to be told apart before the limit
    // is rounded down.
    QTest::newRow("infinite") << std::optional<double>(std::numeric_limits<double>::infinity()) << 1005;
}

void TestReportQueries::movementLimits()
{
    QFETCH(std::optional<double>, limit);
    QFETCH(int, expected);
    {
        // One transaction spares a commit for each of the 1005 inserts. The count is just above
        // the default limit, so a default that failed to apply would show up as five extra rows.
        Transaction tx(*f->db);
        for (int i = 0; i < 1005; ++i)
            f->addMovement(i % 2 ? a : b, 1);
        tx.commit();
    }
    MovementFilter filter;
    filter.limit = limit;
    const QList<MovementRow> rows = listMovements(*f->db, filter);
    QCOMPARE(rows.size(), expected);
    if (!rows.isEmpty()) {
        // The table was empty before the loop, so the ids run from 1 to 1005 and the newest row
        // has the last one. All rows may share one second of created_at, which is why the order is
        // checked by id.
        QCOMPARE(rows.first().id, 1005); // newest first
        QVERIFY(std::is_sorted(rows.begin(), rows.end(),
            [](const MovementRow &x, const MovementRow &y) { return x.id > y.id; }));
    }
}

void TestReportQueries::movementFiltersAndColumns()
{
    const qint64 other = f->addProduct(u"Другая"_s, {}, { u"3"_s });
    archiveProduct(*f->db, product); // history keeps archived products
    f->db->execute(u"INSERT INTO users (email, display_name, role) VALUES ('o@shop.ru', 'Анна', 'owner')"_s);
    // The trailing 1 is the id of the user just inserted, the first in a fresh table; the
    // write-off below passes none, so its row must come back without a name. Each receipt line
    // makes its own movement, which gives four in all with the write-off and the sale.
    postReceipt(*f->db, { { a, 5, 100 }, { b, 2, 100 } }, std::nullopt, {}, 1);
    postWriteoff(*f->db, b, 1, u"damaged"_s, u"подмокла"_s, std::nullopt);
    f->openShift();
    postSale(*f->db, { { f->firstVariant(other), 1, 100, 0 } }, 0, 1);

    const QList<MovementRow> all = listMovements(*f->db);
    QCOMPARE(all.size(), 4);
    // Newest first, index 0 is the sale, 1 the write-off, and 2 and 3 the two receipt lines.
    const MovementRow &writeoff = all[1];
    QCOMPARE(writeoff.kind, u"writeoff"_s);
    QCOMPARE(writeoff.reason, std::optional<QString>(u"damaged"_s));
    QCOMPARE(writeoff.note, std::optional<QString>(u"подмокла"_s));
    QCOMPARE(writeoff.delta, -1.0);
    QCOMPARE(writeoff.title, u"Книга"_s);
    QCOMPARE(writeoff.variant_name, u"Основной"_s);
    QCOMPARE(writeoff.variant_count, 2);
    QCOMPARE(writeoff.user_name, std::nullopt);
    QCOMPARE(all[0].user_name, std::optional<QString>(u"Анна"_s));
    QCOMPARE(all[3].reason, std::nullopt);
    QVERIFY(QDateTime::fromString(all[0].created_at, u"yyyy-MM-dd HH:mm:ss"_s).isValid());

    MovementFilter ofProduct;
    ofProduct.productId = product;
    QCOMPARE(listMovements(*f->db, ofProduct).size(), 3); // both variants
    ofProduct.kind = u"receipt"_s;
    QCOMPARE(listMovements(*f->db, ofProduct).size(), 2);
    // The limit must apply after the filters. The newest movement of all is the sale of the other
    // product, so cutting to one row first and filtering afterwards would leave nothing.
    ofProduct.limit = 1;
    QCOMPARE(listMovements(*f->db, ofProduct).size(), 1);
    MovementFilter sales;
    sales.kind = u"sale"_s;
    QCOMPARE(listMovements(*f->db, sales).size(), 1);
    sales.kind = u"' OR 1=1 --"_s;
    QVERIFY(listMovements(*f->db, sales).isEmpty());
}

void TestReportQueries::topSellersGroupsPerVariant()
{
    const QString day = utc(u"2025-03-05 12:00:00"_s);
    addSale(day, a, 2, 200);
    addSale(day, a, 1.5, 150);
    addSale(day, b, 1, 1000);
    archiveProduct(*f->db, product);
    QList<qint64> many;
    // Twenty-five more products of one variant each, all selling less than the two variants above.
    // Together they make 27 groups, enough to go past the default limit of 20.
    for (int i = 0; i < 25; ++i)
        addSale(day, f->firstVariant(f->addProduct(u"Товар %1"_s.arg(i))), 0.1, 10);

    const QList<TopSellerRow> top = topSellers(*f->db, u"2025-03-05"_s, u"2025-03-05"_s);
    QCOMPARE(top.size(), 20);
    // Two sales of the variant fold into one row: 2 + 1.5 = 3.5 pieces for 200 + 150 = 350. It
    // ranks above the other variant's single piece for 1000, so the order goes by quantity and not
    // by revenue. Archiving the product does not take it out of the list.
    QCOMPARE(top[0], (TopSellerRow { u"Книга"_s, u"Основной"_s, 2, 3.5, 350 }));
    QCOMPARE(top[1].qty, 1.0);
    QCOMPARE(top[1].revenue, 1000);
    QCOMPARE(topSellers(*f->db, u"2025-03-05"_s, u"2025-03-05"_s, 100).size(), 27);
    QCOMPARE(topSellers(*f->db, u"2025-03-05"_s, u"2025-03-05"_s, 1).size(), 1);
}

// Sale ids usually follow time, but a clock set back gives a later id an earlier time: a sale of
// another day between the range's first and last ids must not count in it, nor one of the range
// with an id outside the others'.
void TestReportQueries::salesStoredOutOfTimeOrder()
{
    addSale(utc(u"2025-03-05 10:00:00"_s), a, 1, 100);
    addSale(utc(u"2025-03-03 10:00:00"_s), a, 7, 700); // between the 5th's ids, of another day
    addSale(utc(u"2025-03-05 11:00:00"_s), b, 2, 400);
    addSale(utc(u"2025-03-06 09:00:00"_s), b, 5, 500);
    addSale(utc(u"2025-03-04 23:59:59"_s), a, 3, 300); // the last id, a day early
    QCOMPARE(salesByDay(*f->db, u"2025-03-04"_s, u"2025-03-05"_s),
        (QList<SalesDayRow> { { u"2025-03-05"_s, 2, 500 }, { u"2025-03-04"_s, 1, 300 } }));
    QCOMPARE(topSellers(*f->db, u"2025-03-05"_s, u"2025-03-05"_s),
        (QList<TopSellerRow> {
            { u"Книга"_s, u"Основной"_s, 2, 2, 400 }, { u"Книга"_s, u"Основной"_s, 2, 1, 100 } }));
    // The two matching sales have ids 2 and 5, with sales of the 5th and 6th between them. Only
    // their quantities, 7 + 3, and their totals, 700 + 300, may be summed.
    QCOMPARE(topSellers(*f->db, u"2025-03-03"_s, u"2025-03-04"_s),
        (QList<TopSellerRow> { { u"Книга"_s, u"Основной"_s, 2, 10, 1000 } }));
}

void TestReportQueries::stockValueCountsLiveNonNegativeStock()
{
    QCOMPARE(stockValue(*f->db), (StockValue { 0, 0 }));

    ProductRecord kg;
    kg.title = u"Сыр"_s;
    kg.unit = u"kg"_s;
    kg.variants = { { 0, {}, {}, {}, 10000, 15000 } };
    // 2.5 kg at 10000 and 15000 kopecks gives the 25000 and 37500 expected below. The archived
    // product's 100 pieces and the variant at -3 must add nothing to either sum.
    const qint64 cheese = f->firstVariant(saveProduct(*f->db, kg));
    f->addMovement(cheese, 2.5);
    f->addMovement(a, -3, u"sale"_s); // negative stock is worth nothing, not less than nothing
    const qint64 archived = f->addProduct(u"Архив"_s);
    f->addMovement(f->firstVariant(archived), 100);
    archiveProduct(*f->db, archived);

    QCOMPARE(stockValue(*f->db), (StockValue { 25000, 37500 }));
    f->addMovement(b, 2);
    // Two pieces add 200 at purchase and 500 at sale, from the fixture's default prices of 100 and
    // 250 kopecks. The other variant still stands at -3 and still counts as zero.
    QCOMPARE(stockValue(*f->db), (StockValue { 25200, 38000 }));
}

// The value is kept by the live table's triggers: after every kind of write, and inside a
// transaction, it must be what the statement gives over the whole live stock and what the ledger
// itself gives, summed afresh.
void TestReportQueries::keptStockValueFollowsEveryWrite()
{
    // Still live at this point, despite its title. It is archived halfway through the list,
    // receives 5 more pieces while archived, and must come back worth all 12 when it is made live
    // again; a value that ignored movements of archived stock would return with only 7.
    const qint64 archived = f->addProduct(u"Архив"_s);
    const qint64 old = f->firstVariant(archived);
    f->addMovement(old, 7);
    f->addMovement(a, 4);
    f->openShift();
    // Runs the full statement on the same connection, so it sees uncommitted writes too and can be
    // compared with the kept value inside a transaction.
    auto statement = [&] {
        const SqlStatement s = stockValueStatement();
        const Row row = f->db->select(s.sql, s.params).first();
        return StockValue { row.at(0).toDouble(), row.at(1).toDouble() };
    };
    // Every live variant's ledger sum at its prices, with none of the kept tables.
    auto ledger = [&] {
        const Row row
            = f->db
                  ->select(u"SELECT COALESCE(SUM(gross_kopecks(MAX(s.qty, 0), v.purchase_price)), 0), "
                           "COALESCE(SUM(gross_kopecks(MAX(s.qty, 0), v.sale_price)), 0) "
                           "FROM variants v JOIN products p ON p.id = v.product_id "
                           "JOIN variant_stock s ON s.variant_id = v.id WHERE p.archived = 0"_s)
                  .first();
        return StockValue { row.at(0).toDouble(), row.at(1).toDouble() };
    };
    // Set by one of the writes and read by later ones, so the lambdas capture it by reference and
    // the list must run in its order.
    qint64 added = 0;
    // The first three steps take the stock from 4 to 3, then to -7, then to 5. It crosses zero
    // both ways, where a value adjusted by the movement alone would go wrong: going from -7 to 5
    // adds the worth of 5 pieces, not of 12.
    const QList<std::pair<const char *, std::function<void()>>> writes {
        { "a sale", [&] { f->addMovement(a, -1, u"sale"_s); } },
        { "below zero", [&] { f->addMovement(a, -10, u"sale"_s); } },
        { "back above zero", [&] { f->addMovement(a, 12); } },
        { "a sale posted, a fraction at an odd price",
            [&] {
                postSale(*f->db, { { a, 0.333, 35001, 0 }, { b, 1, 1, 0 } }, 0, std::nullopt);
            } },
        { "a receipt posted at a new purchase price",
            [&] {
                // The sale before this took the variant from 0 to -1, so 2.5 received leaves 1.5.
                // The later sale price of -1001 then gives -1501.5 kopecks, a half below zero that
                // the kept value and the fresh sums must round alike.
                postReceipt(*f->db, { { b, 2.5, 4321 } }, std::nullopt, {}, std::nullopt);
            } },
        { "a write-off posted", [&] { postWriteoff(*f->db, a, 0.5, u"damaged"_s, {}, std::nullopt); } },
        { "a price",
            [&] { f->db->execute(u"UPDATE variants SET purchase_price = 333 WHERE id = ?"_s, { a }); } },
        { "a sale price",
            [&] { f->db->execute(u"UPDATE variants SET sale_price = 777 WHERE id = ?"_s, { a }); } },
        { "a price below zero, at a half",
            [&] { f->db->execute(u"UPDATE variants SET sale_price = -1001 WHERE id = ?"_s, { b }); } },
        { "a minimum",
            [&] { f->db->execute(u"UPDATE products SET min_stock = 5 WHERE id = ?"_s, { product }); } },
        { "a new product in stock",
            [&] {
                added = f->addProduct(u"Новый"_s, {}, { u"31"_s, u"32"_s });
                f->addMovement(f->firstVariant(added), 9);
            } },
        { "a variant moved to another product",
            [&] {
                // The moved variant takes its 9 pieces along. The total should not change, since
                // both products are live and the variant keeps its prices, but the stock now
                // belongs to a different product.
                f->db->execute(u"UPDATE variants SET product_id = ? WHERE id = ?"_s,
                    { product, f->firstVariant(added) });
            } },
        { "a variant without stock removed",
            [&] {
                // The variant with stock has been moved away, so the first one left is the second
                // barcode's, which never had a movement. It can go without taking any value with
                // it.
                f->db->execute(u"DELETE FROM variants WHERE id = ?"_s, { f->variantIds(added).value(0) });
            } },
        { "a product saved with a new variant",
            [&] {
                // One save both inserts a variant, marked by id 0, and changes the price of an
                // existing one. Stock arrives for the new variant only afterwards, so it has to be
                // followed from its first movement on.
                ProductRecord p = loadProduct(*f->db, product);
                p.variants.append({ 0, u"3"_s, {}, {}, 120, 180 });
                p.variants[0].sale_price = 901;
                saveProduct(*f->db, p);
                f->addMovement(f->variantIds(product).last(), 3);
            } },
        { "archived", [&] { archiveProduct(*f->db, archived); } },
        { "archived, moved", [&] { f->addMovement(old, 5); } },
        { "live again",
            [&] { f->db->execute(u"UPDATE products SET archived = 0 WHERE id = ?"_s, { archived }); } },
        { "taken back",
            [&] {
                // The transaction is left without a commit, so the 50 pieces are rolled back at
                // the end of the scope. The checks after the step then require the value to have
                // returned to what it was.
                Transaction tx(*f->db);
                f->addMovement(b, 50);
                QCOMPARE(stockValue(*f->db), statement()); // inside it, its own write counted
                QCOMPARE(stockValue(*f->db), ledger());
            } },
        { "another connection",
            [&] {
                // The write does not pass through the first connection, so a value that connection
                // merely remembered would now be stale.
                f->openAnother()->execute(
                    u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (?, 3, 'receipt')"_s,
                    { b });
            } },
        { "another connection's price",
            [&] {
                f->openAnother()->execute(u"UPDATE variants SET sale_price = 1234 WHERE id = ?"_s, { b });
            } },
        { "after it", [&] { f->addMovement(b, -1, u"sale"_s); } },
    };
    QCOMPARE(stockValue(*f->db), statement());
    for (const auto &[what, write] : writes) {
        write();
        QVERIFY2(stockValue(*f->db) == statement(), what);
        QVERIFY2(stockValue(*f->db) == ledger(), what);
        // The third reading comes from a connection opened just now, which shows that the kept
        // value lives in the database and not in the memory of the one that wrote it.
        QVERIFY2(stockValue(*f->openAnother()) == ledger(), what); // and as another connection reads it
    }
    // Every comparison above would also hold if all sides were zero, so the last state must be
    // worth something.
    QVERIFY(stockValue(*f->db).at_sale > 0);
}

// A shop's file of the release before: after the upgrade the stock it already has is valued, and the
// value follows the writes after it.
void TestReportQueries::keptStockValueAfterAnUpgrade()
{
    if (testEngine::onServer())
        QSKIP("the file's own upgrade");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"qelbo.db"_s);
    QList<Migration> previous;
    // Opening with only the migrations below 11 leaves the file at the older schema. The second
    // open further down passes no list, so it applies the rest to a file that already holds stock.
    // The inner scope closes the first connection before that.
    for (const Migration &m : appMigrations())
        if (m.version < 11)
            previous.append(m);
    qint64 variant = 0;
    {
        auto db = HostDatabase::open(path, previous);
        ProductRecord p;
        p.title = u"Крупа"_s;
        p.variants = { { 0, u"Первая"_s, {}, {}, 101, 203 }, { 0, u"Вторая"_s, {}, {}, 100, 200 } };
        variant = db->select(u"SELECT id FROM variants WHERE product_id = ? ORDER BY id"_s,
                        { saveProduct(*db, p) })
                      .first()
                      .at(0)
                      .toLongLong();
        db->execute(u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (?, 2.5, 'receipt')"_s,
            { variant });
    }
    auto db = HostDatabase::open(path);
    // 2.5 at 101 is 252.5 and at 203 is 507.5, both rounded up at the half. The second variant has
    // no stock and adds nothing.
    QCOMPARE(stockValue(*db), (StockValue { 253, 508 }));
    db->execute(
        u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (?, -1, 'sale')"_s, { variant });
    // 1.5 pieces are left: 151.5 and 304.5 kopecks, again rounded up at the half.
    QCOMPARE(stockValue(*db), (StockValue { 152, 305 }));
}

// The best sellers' sums are kept between reads of one range and patched with the lines added since:
// after every kind of write they must be what a fresh connection sums over the whole range.
void TestReportQueries::keptTopSellersFollowEveryWrite()
{
    const QString from = u"2025-03-04"_s;
    const QString to = u"2025-03-06"_s;
    const QString inside = utc(u"2025-03-05 12:00:00"_s);
    addSale(inside, a, 2, 200);
    // Each call opens a new connection, which has no sums from an earlier read and has to work
    // them out from the stored lines. Its answer is the reference for the long-lived connection.
    auto fresh = [&] { return topSellers(*f->openAnother(), from, to); };
    // The steps cover the ways in which adding only new lines could go wrong: lines outside the
    // range, lines rolled back, and writes of another connection. The changed line is the hardest
    // of them, because it alters the sums without any new id appearing.
    const QList<std::pair<const char *, std::function<void()>>> writes {
        { "a sale", [&] { addSale(inside, b, 3, 300); } },
        { "a sale of another day", [&] { addSale(utc(u"2025-03-09 12:00:00"_s), b, 5, 500); } },
        { "taken back",
            [&] {
                // In SQLite a rollback frees the ids it used, so the next sale gets the same ones.
                // Had the sums read inside the transaction been kept, with 2 + 7 = 9 pieces, that
                // next sale would look already counted and the 7 would stay in.
                Transaction tx(*f->db);
                addSale(inside, a, 7, 700);
                QCOMPARE(topSellers(*f->db, from, to).first().qty, 9.0); // seen inside it, not kept
            } },
        { "its ids again", [&] { addSale(inside, a, 1, 100); } },
        { "a line changed",
            [&] { f->db->execute(u"UPDATE sale_items SET qty = 4 WHERE variant_id = ?"_s, { b }); } },
        { "another connection",
            [&] {
                auto other = f->openAnother();
                const qint64 sale
                    = other
                          ->execute(u"INSERT INTO sales (subtotal, total, created_at) VALUES (1, 1, ?)"_s,
                              { inside })
                          .lastInsertId;
                other->execute(
                    u"INSERT INTO sale_items (sale_id, variant_id, qty, price, total) VALUES (?, ?, 6, 1, 1)"_s,
                    { sale, b });
            } },
        { "after it", [&] { addSale(inside, a, 1, 100); } },
    };
    // This first read fills the kept sums before any write, so that the steps below have something
    // to patch.
    QCOMPARE(topSellers(*f->db, from, to), fresh());
    for (const auto &[what, write] : writes) {
        write();
        // The first read after a write has to bring the sums up to date; the second finds no
        // change and must give the same answer again.
        QVERIFY2(topSellers(*f->db, from, to) == fresh(), what);
        QVERIFY2(topSellers(*f->db, from, to) == fresh(), what); // kept
    }
}

void TestReportQueries::writeoffsValuedAtCurrentPrices()
{
    const QString day = utc(u"2025-03-05 12:00:00"_s);
    f->addMovement(a, -2, u"writeoff"_s, day, u"damaged"_s);
    f->addMovement(b, -1, u"writeoff"_s, day, u"damaged"_s);
    f->addMovement(a, -0.5, u"writeoff"_s, day, QVariant());
    // A sale on the same day, which must not be counted among the write-offs although its movement
    // is negative too.
    f->addMovement(a, -7, u"sale"_s, day);
    // The value follows today's purchase price, not the one at the time of the write-off.
    postReceipt(*f->db, { { a, 1, 300 } }, std::nullopt, {}, std::nullopt);

    const QList<WriteoffRow> rows = writeoffsByReason(*f->db, u"2025-03-05"_s, u"2025-03-05"_s);
    QCOMPARE(rows.size(), 2);
    // The receipt raised the first variant's purchase price to 300, while the other stays at 100,
    // so three pieces are worth 700. The half piece without a reason forms a row of its own at 0.5
    // * 300 = 150.
    QCOMPARE(rows[0], (WriteoffRow { u"damaged"_s, 3, 2 * 300 + 1 * 100 }));
    QCOMPARE(rows[1], (WriteoffRow { std::nullopt, 0.5, 150 }));
}

namespace {

// The stored form of a number of UTC seconds.
QString stored(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// The inverse of stored(). Date and time are put together as UTC directly; parsed as local time,
// the value would shift with the zone the test runs in.
qint64 secondsOf(const QString &storedUtc)
{
    return QDateTime(QDate::fromString(storedUtc.left(10), Qt::ISODate),
        QTime::fromString(storedUtc.mid(11), u"HH:mm:ss"_s), Qt::UTC)
        .toSecsSinceEpoch();
}

} // namespace

void TestReportQueries::generateAroundClockChanges()
{
    // Titles of their own, so that best sellers of equal quantity still sort one way below.
    QList<qint64> variants;
    for (int i = 0; i < 6; ++i)
        variants.append(f->firstVariant(f->addProduct(u"Товар %1"_s.arg(i))));
    QList<qint64> times;
    // One sale long before, for the ranges open at the start.
    times.append(secondsOf(u"2025-06-01 12:00:00"_s));
    // A fixed seed gives the same sales on every run, so a failure can be repeated.
    QRandomGenerator gen(5032026);
    // Two days on either side of each change are covered. In a zone whose clocks do not change on
    // these dates the days are ordinary ones, and the comparisons must hold all the same.
    for (const QDate &change : { QDate(2026, 3, 8), QDate(2026, 11, 1) }) {
        for (QDate day = change.addDays(-2); day <= change.addDays(2); day = day.addDays(1)) {
            const qint64 start = secondsOf(utcStartOfLocalDay(day));
            times.append({ start - 1, start, start + 1 });
        }
        const qint64 first = secondsOf(change.addDays(-2).toString(Qt::ISODate) + u" 00:00:00"_s);
        // Five days from midnight UTC, in steps of 5 to 39 minutes as the upper bound is excluded,
        // each time with a random second added. The hour that is skipped or repeated thus gets
        // sales on both sides of the change.
        for (qint64 t = first; t < first + qint64(5) * 86400; t += qint64(60) * gen.bounded(5, 40))
            times.append(t + gen.bounded(60));
    }
    // Sorted so that ids rise with time, as they usually do in a shop; the opposite case has its
    // own test above.
    std::sort(times.begin(), times.end());
    const QVariantList reasons { u"damaged"_s, u"lost"_s, QVariant() };
    Transaction tx(*f->db);
    for (qsizetype i = 0; i < times.size(); ++i) {
        const QString at = stored(times.at(i));
        const qint64 variant = variants.at(gen.bounded(int(variants.size())));
        const int qty = gen.bounded(1, 6);
        addSale(at, variant, qty, qint64(qty) * 150);
        // Here i is a multiple of 3, so i % 9 is 0, 3 or 6 and the index is 0, 1 or 2. The
        // write-offs go through damaged, lost and no reason in turn.
        if (i % 3 == 0)
            f->addMovement(variant, -gen.bounded(1, 4), u"writeoff"_s, at, reasons.at(i % 9 / 3));
    }
    tx.commit();
}

void TestReportQueries::dayStartsAgreeWithTheEngine()
{
    // Every day of a year: the engine's own conversion puts the first second on the day and the one
    // before it on an earlier day, whatever the clocks do at midnight in this zone.
    for (QDate day(2025, 12, 28); day <= QDate(2027, 1, 3); day = day.addDays(1)) {
        const QString start = utcStartOfLocalDay(day);
        // ?1 stands twice in the statement but is bound once, so both conversions start from the
        // same second.
        const Row row = f->db
                            ->select(u"SELECT date(?1, 'localtime') AS day, "
                                     "date(datetime(?1, '-1 seconds'), 'localtime') AS before"_s,
                                { start })
                            .first();
        QCOMPARE(row.value(u"day").toString(), day.toString(Qt::ISODate));
        // ISO dates sort as text in the order of time, so a plain string comparison is enough. The
        // day before is not required to be exactly yesterday, only earlier.
        QVERIFY2(row.value(u"before").toString() < day.toString(Qt::ISODate), qPrintable(start));
    }
}

void TestReportQueries::agreesWithThePerRowConversion_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("spring clock change") << u"2026-03-08"_s << u"2026-03-08"_s;
    QTest::newRow("day before it") << u"2026-03-07"_s << u"2026-03-07"_s;
    QTest::newRow("autumn clock change") << u"2026-11-01"_s << u"2026-11-01"_s;
    QTest::newRow("day after it") << u"2026-11-02"_s << u"2026-11-02"_s;
    QTest::newRow("both changes") << u"2026-03-07"_s << u"2026-11-01"_s;
    QTest::newRow("open start") << QString() << u"2026-03-07"_s;
    QTest::newRow("open end") << u"2026-10-31"_s << QString();
    QTest::newRow("reversed") << u"2026-11-02"_s << u"2026-11-01"_s;
    // Such text has no day to convert and is compared character by character. "2026-03-08" sorts
    // below "2026-3-8" because 0 comes before 3, and so does the given end, so this range holds no
    // sale.
    QTest::newRow("no plain dates") << u"2026-3-8"_s << u"2026-11-1"_s;
    // An end of "2026-11-01 12" sorts after "2026-11-01" and before "2026-11-02", so 1 November is
    // inside the range although the bound is not a date.
    QTest::newRow("text") << u"' OR 1=1 --"_s << u"2026-11-01 12"_s;
    QTest::newRow("before the local clock") << u"1969-12-31"_s << u"2026-03-08"_s;
}

void TestReportQueries::agreesWithThePerRowConversion()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    generateAroundClockChanges();
    Database &db = *f->db;
    const Params range { from, to };

    // The statements as first written, every stored time turned into local time on the row.
    QList<SalesDayRow> days;
    for (const Row &row :
        db.select(
            u"SELECT date(created_at, 'localtime') AS day, COUNT(*) AS receipts, SUM(total) AS revenue "
            "FROM sales WHERE date(created_at, 'localtime') BETWEEN ? AND ? GROUP BY day ORDER BY day DESC"_s,
            range))
        days.append({ row.value(u"day").toString(), row.value(u"receipts").toLongLong(),
            row.value(u"revenue").toLongLong() });
    QCOMPARE(salesByDay(db, from, to), days);

    QList<TopSellerRow> top;
    for (const Row &row :
        db.select(
            u"SELECT p.title, v.name AS variant_name, 1 AS variant_count, SUM(i.qty) AS qty, "
            "SUM(i.total) AS revenue FROM sale_items i JOIN sales s ON s.id = i.sale_id "
            "JOIN variants v ON v.id = i.variant_id JOIN products p ON p.id = v.product_id "
            "WHERE date(s.created_at, 'localtime') BETWEEN ? AND ? GROUP BY v.id, p.title, v.name ORDER BY qty DESC, p.title"_s,
            range))
        top.append({ row.value(u"title").toString(), row.value(u"variant_name").toString(), 1,
            row.value(u"qty").toDouble(), row.value(u"revenue").toLongLong() });
    // Only six products were sold, so a limit of 100 cuts nothing and the whole list can be
    // compared. Each has a single variant, which is why the reference can write the variant count
    // as a constant 1.
    QList<TopSellerRow> ours = topSellers(db, from, to, 100);
    // Equal quantities have no order of their own.
    std::stable_sort(ours.begin(), ours.end(), [](const TopSellerRow &x, const TopSellerRow &y) {
        return x.qty != y.qty ? x.qty > y.qty : x.title < y.title;
    });
    QCOMPARE(ours, top);

    QList<WriteoffRow> writeoffs;
    for (const Row &row :
        db.select(u"SELECT m.reason, round(SUM(-m.delta), 6) AS qty, "
                  "SUM(gross_kopecks(-m.delta, v.purchase_price)) AS value "
                  "FROM stock_movements m JOIN variants v ON v.id = m.variant_id WHERE m.kind = 'writeoff' "
                  "AND date(m.created_at, 'localtime') BETWEEN ? AND ? GROUP BY m.reason "
                  "ORDER BY qty DESC, m.reason"_s,
            range))
        writeoffs.append({ optionalText(row.value(u"reason")), row.value(u"qty").toDouble(),
            row.value(u"value").toDouble() });
    QList<WriteoffRow> oursWrittenOff = writeoffsByReason(db, from, to);
    // Equal quantities have no order of their own, and the engines put a missing reason at opposite
    // ends of an order: both lists are put in one order here.
    const auto byQtyThenReason = [](const WriteoffRow &x, const WriteoffRow &y) {
        return x.qty != y.qty ? x.qty > y.qty : x.reason < y.reason;
    };
    std::stable_sort(oursWrittenOff.begin(), oursWrittenOff.end(), byQtyThenReason);
    std::stable_sort(writeoffs.begin(), writeoffs.end(), byQtyThenReason);
    QCOMPARE(oursWrittenOff, writeoffs);

    // The history leaves an empty bound out instead; each bound alone, then both.
    for (const auto &[start, end] :
        { std::pair { from, QString() }, std::pair { QString(), to }, std::pair { from, to } }) {
        QStringList conditions;
        Params params;
        if (!start.isEmpty()) {
            conditions.append(u"date(created_at, 'localtime') >= ?"_s);
            params.append(start);
        }
        if (!end.isEmpty()) {
            conditions.append(u"date(created_at, 'localtime') <= ?"_s);
            params.append(end);
        }
        QString sql = u"SELECT id, datetime(created_at, 'localtime') AS created_at FROM stock_movements"_s;
        // On the row with an open start the first pass has neither bound, and a WHERE with nothing
        // after it would not parse.
        if (!conditions.isEmpty())
            sql += u" WHERE "_s + conditions.join(u" AND "_s);
        QList<std::pair<qint64, QString>> expected;
        // The same 1000 as the default limit of listMovements, which the filter below leaves
        // unset, so both lists would be cut at the same place.
        for (const Row &row : db.select(sql + u" ORDER BY id DESC LIMIT 1000"_s, params))
            expected.append({ row.value(u"id").toLongLong(), row.value(u"created_at").toString() });
        MovementFilter filter;
        filter.from = start;
        filter.to = end;
        QList<std::pair<qint64, QString>> listed;
        for (const MovementRow &row : listMovements(db, filter))
            listed.append({ row.id, row.created_at });
        QCOMPARE(listed, expected);
    }
}

// addColumn and QFETCH accept only types declared to Qt's meta-type system. The macro has to stand
// at global scope, ahead of the first function that uses these types.
Q_DECLARE_METATYPE(QList<SalesDayRow>)
Q_DECLARE_METATYPE(SalesTotals)

void TestReportQueries::salesTotals_data()
{
    QTest::addColumn<QList<SalesDayRow>>("days");
    // The two structs order their numbers differently: a day row has the receipts before the
    // revenue, the totals the revenue first. Three receipts for 45050 therefore become { 45050, 3
    // }.
    QTest::addColumn<SalesTotals>("expected");
    QTest::newRow("no sales") << QList<SalesDayRow> {} << SalesTotals {};
    QTest::newRow("one day") << QList<SalesDayRow> { { u"2025-03-05"_s, 3, 45050 } }
                             << SalesTotals { 45050, 3 };
    // 1200 + 200 + 100 = 1500 kopecks over 2 + 1 + 1 = 4 receipts.
    QTest::newRow("several days") << QList<SalesDayRow> { { u"2025-03-06"_s, 2, 1200 },
        { u"2025-03-05"_s, 1, 200 }, { u"2025-03-04"_s, 1, 100 } }
                                  << SalesTotals { 1500, 4 };
    // A busy year of a large shop: more kopecks than an int holds.
    QTest::newRow("beyond 32 bits") << QList<SalesDayRow> { { u"2025-03-06"_s, 2000000000, 3000000000 },
        { u"2025-03-05"_s, 2000000000, 3000000000 } }
                                    << SalesTotals { 6000000000, 4000000000 };
}

void TestReportQueries::salesTotals()
{
    QFETCH(QList<SalesDayRow>, days);
    QFETCH(SalesTotals, expected);
    // The leading :: reaches the free function; without it the name would find this test's own
    // slot of the same name, which takes no arguments.
    QCOMPARE(::salesTotals(days), expected);
}

void TestReportQueries::rangeReportHoldsEveryReport_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>(
        "holdsEach"); // a sale, a best seller, a write-off and a turnover row of each variant
    // Only this range takes in a sale and a write-off of both variants. The others leave some
    // report short or empty, so for them only the agreement with the single reports is checked.
    QTest::newRow("two days") << u"2025-03-05"_s << u"2025-03-06"_s << true;
    QTest::newRow("one day") << u"2025-03-04"_s << u"2025-03-04"_s << false;
    QTest::newRow("open start") << QString() << u"2025-03-05"_s << false;
    QTest::newRow("open end") << u"2025-03-05"_s << QString() << false;
    QTest::newRow("reversed") << u"2025-03-06"_s << u"2025-03-04"_s << false;
}

// The screen's one job gives what the reports give one by one, each for the range it was asked.
void TestReportQueries::rangeReportHoldsEveryReport()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, holdsEach);
    // The receipt sets the purchase prices to 150 and 300 and is stamped with the present time, so
    // it lies outside the closed March ranges. The sales and write-offs below carry chosen times
    // instead.
    postReceipt(*f->db, { { a, 10, 150 }, { b, 4, 300 } }, std::nullopt, {}, std::nullopt);
    addSale(utc(u"2025-03-04 12:00:00"_s), a, 1, 100);
    addSale(utc(u"2025-03-05 12:00:00"_s), a, 2, 200);
    addSale(utc(u"2025-03-06 12:00:00"_s), b, 3, 900);
    f->addMovement(a, -1, u"writeoff"_s, utc(u"2025-03-05 18:00:00"_s), u"lost"_s);
    f->addMovement(b, -0.5, u"writeoff"_s, utc(u"2025-03-06 18:00:00"_s), u"damaged"_s);

    const RangeReport report = rangeReport(*f->db, from, to);
    // The range comes back as it was given, empty or reversed too, so the receiver can tell which
    // request an answer belongs to.
    QCOMPARE(report.from, from);
    QCOMPARE(report.to, to);
    QCOMPARE(report.days, salesByDay(*f->db, from, to));
    QCOMPARE(report.top, topSellers(*f->db, from, to));
    QCOMPARE(report.value, stockValue(*f->db));
    QCOMPARE(report.writeoffs, writeoffsByReason(*f->db, from, to));
    QCOMPARE(report.turnover, stockTurnover(*f->db, from, to));
    QCOMPARE(report.turnoverSearch, turnoverSearchTexts(report.turnover));
    // Stock value does not depend on the range, so it must be there even when the range is
    // reversed. The stock left is 6 pieces at 150 and 0.5 at 300, which makes 1050 kopecks.
    QVERIFY(report.value.at_purchase > 0);
    if (holdsEach) {
        // Not empty answers that any mix-up would match.
        QCOMPARE(report.days.size(), 2);
        QCOMPARE(report.top.size(), 2);
        QCOMPARE(report.writeoffs.size(), 2);
        QCOMPARE(report.turnover.size(), 2);
        QCOMPARE(report.turnoverSearch.size(), 2);
    }
}

QTEST_GUILESS_MAIN(TestReportQueries)
#include "tst_report_queries.moc"
