// The per-variant totals and the stock list kept in memory: whatever is posted, saved or written
// behind the repository's back, every stock read gives the rows that summing the ledger gives.
#include "support/ledger_stock_query.h"
#include "support/repository_fixture.h"
#include "support/test_engine.h"

#include "core/base/formatting.h"

#include "core/storage/dev_database.h"
#include "core/storage/migration.h"
#include "core/storage/report_queries.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/stock_list_cache.h"
#include "core/storage/stock_snapshot.h"
#include "core/storage/turnover_query.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <sqlite3.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kTolerance = 1e-9;

QString describe(const StockRow &r)
{
    return u"%1/%2 «%3» qty %4"_s.arg(r.variant_id).arg(r.product_id).arg(r.title).arg(r.qty, 0, 'g', 17);
}

// Everything equal; quantities, summed in another order, within a rounding error.
bool sameRows(const QList<StockRow> &expected, const QList<StockRow> &actual, QString *why)
{
    if (expected.size() != actual.size()) {
        *why = u"%1 rows against %2"_s.arg(expected.size()).arg(actual.size());
        return false;
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        StockRow e = expected.at(i);
        StockRow a = actual.at(i);
        if (std::fabs(e.qty - a.qty) > kTolerance) {
            *why = u"row %1: %2 against %3"_s.arg(i).arg(describe(e), describe(a));
            return false;
        }
        e.qty = a.qty = 0;
        if (!(e == a)) {
            *why = u"row %1: %2 against %3"_s.arg(i).arg(describe(e), describe(a));
            return false;
        }
    }
    return true;
}

QList<StockRow> ledgerList(Database &db, const StockFilter &filter)
{
    const SqlStatement statement = ledgerListStockStatement(filter);
    QList<StockRow> rows;
    for (const Row &row : db.select(statement.sql, statement.params))
        rows.append(stockRowFrom(row));
    return filter.search.isEmpty() ? rows : filterBySearch(rows, filter.search);
}

// A handle that cannot tell whether anything changed, as a test's own backend may be.
class PlainDatabase final : public Database {
public:
    explicit PlainDatabase(Database &inner)
        : m_inner(inner)
    { }
    QList<Row> select(const QString &sql, const Params &params = {}) override
    {
        return m_inner.select(sql, params);
    }
    ExecResult execute(const QString &sql, const Params &params = {}) override
    {
        return m_inner.execute(sql, params);
    }

private:
    Database &m_inner;
};

const QStringList kWords { u"Морс"_s, u"море"_s, u"Ёлка"_s, u"елка"_s, u"Apple"_s, u"apple"_s, u"Zoo"_s,
    u"Арка"_s, u"мОрозко"_s, u"Яр"_s };
const QStringList kAuthors { QString(), u"Пушкин"_s, u"Толстой"_s, u"Chekhov"_s, u"Морозов"_s };

// "+0,1 -0,4": the movements of a ledger, in posting order.
QList<double> movementsOf(const QString &text)
{
    QList<double> deltas;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        deltas.append(parseQty(word).value());
    return deltas;
}

// A sale into the till's shift, opened by the first sale.
void postSaleInShift(Database &db, const QList<SaleLine> &lines)
{
    if (!openShiftOfTill(db))
        openShift(db, 0, std::nullopt);
    postSale(db, lines, 0, std::nullopt);
}

// Each movement as a document would post it: receipts and imports in, sales and write-offs out.
void postMovements(Database &db, qint64 variant, const QList<double> &deltas)
{
    for (qsizetype i = 0; i < deltas.size(); ++i) {
        const double d = deltas.at(i);
        if (d > 0 && i % 2 == 0)
            postReceipt(db, { { variant, d, 100 } }, std::nullopt, {}, std::nullopt);
        else if (d > 0)
            postImportStock(db, variant, d, std::nullopt);
        else if (i % 2 == 0)
            postWriteoff(db, variant, -d, u"damaged"_s, {}, std::nullopt);
        else
            postSaleInShift(db, { { variant, -d, 100, 0 } });
    }
}

QString bits(double value)
{
    return QString::number(value, 'g', 17);
}

// Every read of one variant's stock, each of which must be exactly `total`, not merely near it.
void checkExactStock(Database &db, qint64 variant, double total, const QString &when)
{
    const auto exact = [&](const char *what, double value) {
        QVERIFY2(value == total,
            qPrintable(u"%1: %2 is %3, not %4"_s.arg(when, QLatin1String(what), bits(value), bits(total))));
    };
    exact("currentQty", currentQty(db, variant));
    exact("the view",
        db.select(u"SELECT qty FROM variant_stock WHERE variant_id = ?"_s, { variant })
            .first()
            .value(u"qty")
            .toDouble());
    exact("the live table",
        db.select(u"SELECT qty FROM stock_live WHERE variant_id = ?"_s, { variant })
            .first()
            .value(u"qty")
            .toDouble());
    const QList<StockRow> list = listStock(db);
    const auto row = std::find_if(
        list.cbegin(), list.cend(), [&](const StockRow &r) { return r.variant_id == variant; });
    QVERIFY2(row != list.cend(), qPrintable(when));
    exact("the stock list", row->qty);
    const QList<TurnoverRow> turnover = stockTurnover(db, {}, u"2999-12-31"_s);
    const auto moved = std::find_if(
        turnover.cbegin(), turnover.cend(), [&](const TurnoverRow &r) { return r.variant_id == variant; });
    QVERIFY2(moved != turnover.cend(), qPrintable(when));
    exact("the turnover's end", moved->end);
    QVERIFY2(moved->start == 0, qPrintable(when + u": the turnover starts at "_s + bits(moved->start)));
}
} // namespace

class TestStockTotals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPostingKeepsReadsEqualToTheLedger();
    void writesBehindTheRepositoryAreSeen();
    void rolledBackTransactionLeavesNothingBehind();
    void suggestionsAreTheFirstRowsOfTheList_data();
    void suggestionsAreTheFirstRowsOfTheList();
    void plainHandleReadsAfreshEveryTime();
    void devDatabaseKeepsTotals();
    void keptListIsInTheStatementsOrder();
    void statementsAreKeptAndReset();
    void fractionalLedgerInAnyOrder_data();
    void fractionalLedgerInAnyOrder();
    void upgradeRecomputesKeptTotals();
    void firstRowsAreTheListsFirstRows_data();
    void firstRowsAreTheListsFirstRows();
    void firstRowsWalkTheTitleIndex();
    void saleLeavesAHeldSnapshotAlone();
    void listInPartsAnswersAsOnePass();

private:
    // Products with one to three variants, some without barcode, category or author; returns
    // the categories.
    QList<qint64> buildCatalogue(RepositoryFixture &f, QRandomGenerator &random, int products);
    void checkEverything(RepositoryFixture &f, const QList<qint64> &categories, const QString &when);
};

QList<qint64> TestStockTotals::buildCatalogue(RepositoryFixture &f, QRandomGenerator &random, int products)
{
    QList<qint64> categories;
    for (const QString &name : { u"Проза"_s, u"Поэзия"_s, u"Детям"_s })
        categories.append(createCategory(*f.db, name));
    for (int i = 0; i < products; ++i) {
        ProductRecord p;
        p.title = kWords.at(random.bounded(kWords.size())) + u" "_s + QString::number(random.bounded(7));
        p.author = kAuthors.at(random.bounded(kAuthors.size()));
        if (random.bounded(4) != 0)
            p.category_id = categories.at(random.bounded(categories.size()));
        p.unit = random.bounded(3) == 0 ? u"kg"_s : u"pcs"_s;
        p.min_stock = random.bounded(5) * 0.75;
        const int variants = 1 + random.bounded(3);
        for (int v = 0; v < variants; ++v) {
            const QString code
                = random.bounded(5) == 0 ? QString() : QString::number(4600000000000 + qint64(i) * 10 + v);
            p.variants.append(
                { 0, {}, u"SKU-%1-%2"_s.arg(i).arg(v), code, random.bounded(1000), random.bounded(2000) });
        }
        saveProduct(*f.db, p);
    }
    return categories;
}

void TestStockTotals::checkEverything(
    RepositoryFixture &f, const QList<qint64> &categories, const QString &when)
{
    Database &db = *f.db;
    // Each variant's total is its ledger sum; a variant that never moved has none.
    const QList<Row> sums = db.select(u"SELECT v.id, (SELECT SUM(delta) FROM stock_movements m "
                                      "WHERE m.variant_id = v.id) AS ledger, t.qty AS total FROM variants v "
                                      "LEFT JOIN stock_totals t ON t.variant_id = v.id"_s);
    for (const Row &row : sums) {
        const QVariant ledger = row.value(u"ledger");
        const QVariant total = row.value(u"total");
        QVERIFY2(ledger.isNull() == total.isNull(), qPrintable(when));
        if (!ledger.isNull())
            QVERIFY2(std::fabs(ledger.toDouble() - total.toDouble()) <= kTolerance, qPrintable(when));
    }
    QCOMPARE(db.select(u"SELECT COUNT(*) FROM stock_totals WHERE variant_id NOT IN "
                       "(SELECT variant_id FROM stock_movements)"_s)
                 .first()
                 .at(0)
                 .toLongLong(),
        0);

    // The live table: exactly the live variants, with their ledger sums, minimums and prices.
    const QList<Row> live = db.select(u"SELECT product_id, variant_id, qty, min_stock, purchase_price, "
                                      "sale_price FROM stock_live ORDER BY product_id, variant_id"_s);
    const QList<Row> defined
        = db.select(u"SELECT p.id, v.id, s.qty, p.min_stock, v.purchase_price, v.sale_price FROM variants v "
                    "JOIN products p ON p.id = v.product_id JOIN variant_stock s ON s.variant_id = v.id "
                    "WHERE p.archived = 0 ORDER BY p.id, v.id"_s);
    QVERIFY2(live.size() == defined.size(),
        qPrintable(u"%1: %2 live rows against %3"_s.arg(when).arg(live.size()).arg(defined.size())));
    for (qsizetype i = 0; i < live.size(); ++i) {
        const QVariantList &l = live.at(i).values();
        const QVariantList &d = defined.at(i).values();
        const bool same = l.at(0) == d.at(0) && l.at(1) == d.at(1) && l.at(3) == d.at(3) && l.at(4) == d.at(4)
            && l.at(5) == d.at(5) && std::fabs(l.at(2).toDouble() - d.at(2).toDouble()) <= kTolerance;
        QVERIFY2(
            same, qPrintable(u"%1: live row %2 of variant %3"_s.arg(when).arg(i).arg(d.at(1).toLongLong())));
    }

    QList<StockFilter> filters { {} };
    filters.append({ 0, {}, false, u"мор"_s });
    filters.append({ 0, {}, false, u"  ЁЛК "_s });
    filters.append({ 0, {}, false, u"4600000000"_s });
    filters.append({ 0, {}, false, u"sku-1"_s });
    filters.append({ 0, {}, false, u"   "_s });
    filters.append({ 0, {}, true, {} });
    filters.append({ 0, {}, true, u"а"_s });
    for (const qint64 category : categories) {
        filters.append({ category, {}, false, {} });
        filters.append({ category, {}, true, u"e"_s });
    }
    for (const QString &author : kAuthors) {
        filters.append({ 0, author, false, {} });
        filters.append({ categories.first(), author, true, {} });
    }
    for (const StockFilter &filter : filters) {
        QString why;
        const bool same = sameRows(ledgerList(db, filter), listStock(db, filter), &why);
        QVERIFY2(same,
            qPrintable(u"%1; filter %2/%3/%4/«%5»: %6"_s.arg(when)
                           .arg(filter.categoryId)
                           .arg(filter.author)
                           .arg(filter.lowOnly)
                           .arg(filter.search, why)));
    }

    const SqlStatement low = ledgerCountLowStockStatement();
    QCOMPARE(countLowStock(db), db.select(low.sql).first().value(u"n").toLongLong());

    const QList<StockRow> all = ledgerList(db, {});
    for (qsizetype i = 0; i < all.size(); i += 7) {
        const StockRow &row = all.at(i);
        QVERIFY2(std::fabs(currentQty(db, row.variant_id) - row.qty) <= kTolerance, qPrintable(when));
        if (!row.barcode)
            continue;
        const SqlStatement byCode = ledgerFindByBarcodeStatement(*row.barcode);
        const QList<Row> expected = db.select(byCode.sql, byCode.params);
        const std::optional<StockRow> found = findByBarcode(db, *row.barcode);
        QVERIFY(found);
        QString why;
        QVERIFY2(sameRows({ stockRowFrom(expected.first()) }, { *found }, &why), qPrintable(when + why));
    }

    const Row value = db.select(ledgerStockValueQuery()).first();
    const StockValue ours = stockValue(db);
    QVERIFY(std::fabs(ours.at_purchase - value.value(u"at_purchase").toDouble()) <= 1e-6);
    QVERIFY(std::fabs(ours.at_sale - value.value(u"at_sale").toDouble()) <= 1e-6);
}

namespace {

// The id the server gives its next writing transaction.
qint64 nextTransactionId(Database &db)
{
    return db.select(u"SELECT pg_snapshot_xmax(pg_current_snapshot())::text::bigint"_s)
        .first()
        .at(0)
        .toLongLong();
}

// Whether a transaction other than this test's own took an id since `first`: the ids taken since,
// against those that wrote the shop's rows (a fresh cluster's ids are below 2^32, where a row's
// xmin is the same number).
bool othersTransactedSince(Database &db, qint64 first)
{
    const qint64 taken = nextTransactionId(db) - first;
    const qint64 ours
        = db.select(u"SELECT COUNT(DISTINCT x) FROM (SELECT xmin::text::bigint AS x FROM products "
                    "UNION ALL SELECT xmin::text::bigint FROM variants UNION ALL SELECT "
                    "xmin::text::bigint FROM categories UNION ALL SELECT xmin::text::bigint "
                    "FROM stock_movements) AS written WHERE x >= ?"_s,
                { first })
              .first()
              .at(0)
              .toLongLong();
    return taken > ours;
}

} // namespace

void TestStockTotals::everyPostingKeepsReadsEqualToTheLedger()
{
    RepositoryFixture f;
    QRandomGenerator random(20261215);
    const QList<qint64> categories = buildCatalogue(f, random, 60);
    QList<qint64> variants;
    for (const Row &row : f.db->select(u"SELECT id FROM variants ORDER BY id"_s))
        variants.append(row.value(u"id").toLongLong());
    auto anyVariant = [&] { return variants.at(random.bounded(variants.size())); };
    // Quarters, thirds and tenths, as typed at the three decimals quantities carry: sums that
    // binary fractions cannot hold exactly.
    auto anyQty = [&] {
        const double exact = (1 + random.bounded(40)) / double(QList { 1, 3, 4, 10 }.at(random.bounded(4)));
        return std::round(exact * 1000) / 1000;
    };

    checkEverything(f, categories, u"before any movement"_s);
    // The first read has filled the list; from here on it is kept up to date by each write.
    QVERIFY(f.db->stockListCache().isLoaded());
    f.openShift();
    for (int step = 0; step < 120; ++step) {
        const qint64 firstXid = testEngine::onServer() ? nextTransactionId(*f.db) : 0;
        const int kind = random.bounded(10);
        QString what;
        if (kind < 4) {
            QList<SaleLine> lines;
            const int count = 1 + random.bounded(5);
            for (int l = 0; l < count; ++l)
                lines.append({ anyVariant(), anyQty(), 100 + random.bounded(900), 0 });
            postSale(*f.db, lines, 0, std::nullopt);
            what = u"sale"_s;
        } else if (kind < 7) {
            QList<ReceiptLine> lines;
            const int count = 1 + random.bounded(4);
            for (int l = 0; l < count; ++l)
                lines.append({ anyVariant(), anyQty(), random.bounded(2000) });
            postReceipt(*f.db, lines, std::nullopt, {}, std::nullopt);
            what = u"receipt"_s;
        } else if (kind < 8) {
            postWriteoff(*f.db, anyVariant(), anyQty(), u"damaged"_s, {}, std::nullopt);
            what = u"write-off"_s;
        } else if (kind < 9) {
            postImportStock(*f.db, anyVariant(), anyQty() - 5, std::nullopt);
            what = u"import"_s;
        } else {
            // The product side: renamed (its rows move), given a variant, archived, or new.
            const qint64 productId
                = f.db->select(u"SELECT product_id FROM variants WHERE id = ?"_s, { anyVariant() })
                      .first()
                      .at(0)
                      .toLongLong();
            ProductRecord p = loadProduct(*f.db, productId);
            switch (random.bounded(4)) {
            case 0:
                p.title = kWords.at(random.bounded(kWords.size())) + u" новый"_s;
                p.author = kAuthors.at(random.bounded(kAuthors.size()));
                p.min_stock = random.bounded(6) * 0.5;
                saveProduct(*f.db, p);
                what = u"rename"_s;
                break;
            case 1:
                p.variants.append({ 0, u"Ещё"_s, {}, QString::number(4700000000000 + step), 10, 20 });
                saveProduct(*f.db, p);
                what = u"new variant"_s;
                break;
            case 2:
                archiveProduct(*f.db, productId);
                what = u"archive"_s;
                break;
            default:
                p.id = 0;
                for (VariantRecord &v : p.variants) {
                    v.id = 0;
                    v.barcode.clear();
                }
                p.category_id = categories.at(random.bounded(categories.size()));
                saveProduct(*f.db, p);
                what = u"new product"_s;
                break;
            }
            variants.clear();
            for (const Row &row : f.db->select(u"SELECT id FROM variants ORDER BY id"_s))
                variants.append(row.value(u"id").toLongLong());
        }
        if (step == 60) {
            deleteCategory(*f.db, categories.at(1));
            what += u" and a category deleted"_s;
        }
        // Each write above brought the kept list up to date instead of dropping it. The tests of a run
        // share one server, whose commits in other databases a session cannot tell from its own
        // database's: there a drop is right only when a transaction not of this test ran meanwhile.
        const bool othersRan = testEngine::onServer() && othersTransactedSince(*f.db, firstXid);
        QVERIFY2(f.db->stockListCache().isLoaded() || othersRan, qPrintable(what));
        checkEverything(f, categories, u"step %1 (%2)"_s.arg(step).arg(what));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestStockTotals::writesBehindTheRepositoryAreSeen()
{
    RepositoryFixture f;
    QRandomGenerator random(7);
    const QList<qint64> categories = buildCatalogue(f, random, 20);
    const qint64 variant = f.db->select(u"SELECT MIN(id) FROM variants"_s).first().at(0).toLongLong();
    checkEverything(f, categories, u"first"_s);

    // A statement of its own on the same handle.
    f.addMovement(variant, 2.5);
    checkEverything(f, categories, u"raw movement"_s);
    f.db->execute(u"UPDATE products SET title = 'Аааа' WHERE id = (SELECT MAX(id) FROM products)"_s);
    checkEverything(f, categories, u"raw rename"_s);

    // Another connection to the same file, as a second copy of the application would be.
    {
        auto other = f.openAnother();
        postWriteoff(*other, variant, 1.25, u"lost"_s, {}, std::nullopt);
        other->execute(u"UPDATE products SET archived = 1 WHERE id = (SELECT MIN(id) FROM products)"_s);
    }
    checkEverything(f, categories, u"other connection"_s);

    // What the live table copies, changed behind the repository: a minimum, prices, an archived
    // product brought back, and a product made and deleted again with its variant.
    f.db->execute(u"UPDATE products SET min_stock = 7.5 WHERE id = (SELECT MAX(id) FROM products)"_s);
    f.db->execute(
        u"UPDATE variants SET purchase_price = 12345, sale_price = 23456 WHERE id = ?"_s, { variant });
    f.db->execute(u"UPDATE products SET archived = 0 WHERE archived = 1"_s);
    checkEverything(f, categories, u"raw minimum, prices, unarchive"_s);
    const qint64 product
        = f.db->execute(u"INSERT INTO products (title, min_stock) VALUES ('Временный', 2)"_s).lastInsertId;
    const qint64 extra
        = f.db->execute(u"INSERT INTO variants (product_id, name) VALUES (?, 'Основной')"_s, { product })
              .lastInsertId;
    checkEverything(f, categories, u"raw product"_s);
    f.db->execute(u"DELETE FROM variants WHERE id = ?"_s, { extra });
    f.db->execute(u"DELETE FROM products WHERE id = ?"_s, { product });
    checkEverything(f, categories, u"raw product deleted"_s);
}

void TestStockTotals::rolledBackTransactionLeavesNothingBehind()
{
    RepositoryFixture f;
    QRandomGenerator random(11);
    const QList<qint64> categories = buildCatalogue(f, random, 20);
    const qint64 variant = f.db->select(u"SELECT MIN(id) FROM variants"_s).first().at(0).toLongLong();
    const double before = currentQty(*f.db, variant);
    checkEverything(f, categories, u"first"_s);
    f.openShift();
    {
        Transaction tx(*f.db);
        postSale(*f.db, { { variant, 3, 100, 0 } }, 0, std::nullopt);
        QCOMPARE(listStock(*f.db, { 0, {}, false, {} }).size(), ledgerList(*f.db, {}).size());
        const QList<StockRow> inside = listStock(*f.db);
        const auto row = std::find_if(
            inside.begin(), inside.end(), [&](const StockRow &r) { return r.variant_id == variant; });
        QVERIFY(row != inside.end());
        QCOMPARE(row->qty, before - 3);
        // Rolled back here.
    }
    QCOMPARE(currentQty(*f.db, variant), before);
    checkEverything(f, categories, u"after rollback"_s);
}

void TestStockTotals::suggestionsAreTheFirstRowsOfTheList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::newRow("three letters") << u"мор"_s << 12;
    QTest::newRow("few matches") << u"zoo"_s << 12;
    QTest::newRow("yo folded") << u" ёлк"_s << 3;
    QTest::newRow("barcode digits") << u"46000000001"_s << 5;
    QTest::newRow("nothing") << u"щщщ"_s << 12;
    QTest::newRow("blank gives the list") << u"  "_s << 4;
}

void TestStockTotals::suggestionsAreTheFirstRowsOfTheList()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    RepositoryFixture f;
    QRandomGenerator random(3);
    buildCatalogue(f, random, 40);
    StockFilter filter;
    filter.search = text;
    const QList<StockRow> expected = ledgerList(*f.db, filter).mid(0, limit);
    QString why;
    // Once before the list is kept and once from it.
    QVERIFY2(sameRows(expected, suggestStock(*f.db, text, limit), &why), qPrintable(why));
    QVERIFY(f.db->stockListCache().isLoaded());
    QVERIFY2(sameRows(expected, suggestStock(*f.db, text, limit), &why), qPrintable(why));
    PlainDatabase plain(*f.db);
    QVERIFY2(sameRows(expected, suggestStock(plain, text, limit), &why), qPrintable(why));
}

void TestStockTotals::plainHandleReadsAfreshEveryTime()
{
    RepositoryFixture f;
    QRandomGenerator random(5);
    buildCatalogue(f, random, 20);
    PlainDatabase plain(*f.db);
    const qint64 variant = f.db->select(u"SELECT MIN(id) FROM variants"_s).first().at(0).toLongLong();
    QString why;
    QVERIFY2(sameRows(ledgerList(*f.db, {}), listStock(plain), &why), qPrintable(why));
    postReceipt(plain, { { variant, 1.5, 10 } }, std::nullopt, {}, std::nullopt);
    f.addMovement(variant, -0.25);
    QVERIFY(!plain.stockListCache().isLoaded());
    QVERIFY2(sameRows(ledgerList(*f.db, {}), listStock(plain), &why), qPrintable(why));
    const StockFilter low { 0, {}, true, u"о"_s };
    QVERIFY2(sameRows(ledgerList(*f.db, low), listStock(plain, low), &why), qPrintable(why));
    const SqlStatement count = ledgerCountLowStockStatement();
    QCOMPARE(countLowStock(plain), f.db->select(count.sql).first().at(0).toLongLong());
}

void TestStockTotals::keptListIsInTheStatementsOrder()
{
    // Titles the engine orders by their UTF-8 bytes: upper case before lower case, Latin before
    // Cyrillic, a title before the longer ones it begins, characters beyond the first plane after
    // those just below them (where UTF-16 units would order them the other way), and equal titles of
    // different products ordered by variant id across the products.
    RepositoryFixture f;
    const QStringList titles { u"Б"_s, u"б"_s, u"Ба"_s, u"Б"_s, u"B"_s, u"Ёж"_s, u"Еж"_s, u"ёж"_s,
        u"\U0001F600 смайл"_s, u"\uFFFD знак"_s, u"\uFB00 лигатура"_s, u"Б"_s, QString(), u" Б"_s };
    QList<qint64> products;
    for (const QString &title : titles)
        products.append(f.addProduct(title, {}, { QString() }));
    // Second variants, whose ids come after every first one.
    for (const qint64 id : { products.at(0), products.at(3), products.at(1) }) {
        ProductRecord p = loadProduct(*f.db, id);
        p.variants.append({ 0, u"Второй"_s, {}, {}, 1, 2 });
        saveProduct(*f.db, p);
    }
    QVERIFY(!f.db->stockListCache().isLoaded());
    const QList<StockRow> kept = listStock(*f.db);
    QVERIFY(f.db->stockListCache().isLoaded());
    QString why;
    QVERIFY2(sameRows(ledgerList(*f.db, {}), kept, &why), qPrintable(why));
}

void TestStockTotals::devDatabaseKeepsTotals()
{
    QTemporaryDir dir;
    // A fresh in-memory database runs every migration's text.
    {
        QSettings store(dir.filePath(u"fresh.ini"_s), QSettings::IniFormat);
        auto db = DevDatabase::open(&store);
        QCOMPARE(
            db->select(u"SELECT name FROM sqlite_schema WHERE name IN ('stock_totals', 'movements_total', "
                       "'movements_variant_delta') ORDER BY name"_s)
                .size(),
            3);
        const qint64 product = db->execute(u"INSERT INTO products (title) VALUES ('Сказки')"_s).lastInsertId;
        const qint64 variant
            = db->execute(u"INSERT INTO variants (product_id, name) VALUES (?, 'Основной')"_s, { product })
                  .lastInsertId;
        postReceipt(*db, { { variant, 2.5, 100 } }, std::nullopt, {}, std::nullopt);
        QCOMPARE(currentQty(*db, variant), 2.5);
        QCOMPARE(listStock(*db).first().qty, 2.5);
    }
    // So does a reopened one: nothing is applied twice.
    {
        QSettings store(dir.filePath(u"fresh.ini"_s), QSettings::IniFormat);
        auto db = DevDatabase::open(&store);
        QCOMPARE(listStock(*db).first().qty, 2.5);
    }
    // An image saved when only the schema was run gets the rest, with totals filled from its ledger.
    {
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &raw), SQLITE_OK);
        const QByteArray schema = schemaText()
            + "\nINSERT INTO products (id, title) VALUES (1, 'Старое');"
              "INSERT INTO variants (id, product_id, name) VALUES (1, 1, 'Основной');"
              "INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 4, 'receipt'), (1, -1.5, "
              "'sale');";
        QCOMPARE(sqlite3_exec(raw, schema.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_int64 size = 0;
        unsigned char *bytes = sqlite3_serialize(raw, "main", &size, 0);
        const QByteArray image(reinterpret_cast<const char *>(bytes), qsizetype(size));
        sqlite3_free(bytes);
        sqlite3_close(raw);

        QSettings store(dir.filePath(u"old.ini"_s), QSettings::IniFormat);
        store.setValue(QLatin1String(DevDatabase::kStoreKey), QString::fromLatin1(image.toBase64()));
        auto db = DevDatabase::open(&store);
        QCOMPARE(currentQty(*db, 1), 2.5);
        postWriteoff(*db, 1, 0.5, u"lost"_s, {}, std::nullopt);
        QCOMPARE(listStock(*db).first().qty, 2.0);
    }
}

void TestStockTotals::statementsAreKeptAndReset()
{
    RepositoryFixture f;
    f.addProduct(u"Книга"_s, {}, { u"111"_s });
    // The same text many times, with a failure in between: a kept statement neither leaks its
    // bindings into the next run nor keeps a read open that would block a checkpoint.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(findByBarcode(*f.db, u"111"_s));
        QVERIFY(!findByBarcode(*f.db, u"222"_s));
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        f.db->execute(u"INSERT INTO variants (product_id, name) VALUES (?, 'x')"_s, { qint64(999) }));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        f.db->execute(u"INSERT INTO variants (product_id, name) VALUES (?, 'x')"_s, { qint64(999) }));
    if (!testEngine::onServer()) { // the server keeps no read open between statements to check
        const Row checkpoint = f.db->select(u"PRAGMA wal_checkpoint(TRUNCATE)"_s).first();
        QCOMPARE(checkpoint.at(0).toLongLong(), 0); // not busy
    }
    // More distinct texts than are kept: the oldest go, and every one still runs.
    for (int i = 0; i < 200; ++i)
        QCOMPARE(f.db->select(u"SELECT %1 AS n"_s.arg(i)).first().value(u"n").toLongLong(), i);
    QVERIFY(findByBarcode(*f.db, u" 111 "_s));
    QCOMPARE(f.db->select(u"  -- nothing to run"_s).size(), 0);
}

void TestStockTotals::fractionalLedgerInAnyOrder_data()
{
    QTest::addColumn<QString>("movements");
    QTest::addColumn<double>("total");
    for (const QString &order : { u"+0,1 +0,3 -0,4"_s, u"+0,1 -0,4 +0,3"_s, u"+0,3 -0,4 +0,1"_s,
             u"-0,4 +0,1 +0,3"_s, u"-0,4 +0,3 +0,1"_s, u"+0,3 +0,1 -0,4"_s, u"+0,1 +0,2 -0,3"_s,
             u"+0,2 +0,1 -0,3"_s, u"-0,3 +0,2 +0,1"_s, u"+0,1 -0,3 +0,2"_s })
        QTest::newRow(qPrintable(order)) << order << 0.0;
    QTest::newRow("tenths that stay") << u"+0,1 +0,2"_s << 0.3;
    QTest::newRow("thousandths") << u"+1,001 -0,333 -0,334 -0,334"_s << 0.0;
    QTest::newRow("thousandths left over") << u"-0,007 +2,5 -0,993"_s << 1.5;
}

void TestStockTotals::fractionalLedgerInAnyOrder()
{
    QFETCH(QString, movements);
    QFETCH(double, total);
    RepositoryFixture f;
    const qint64 product = f.addProduct(u"Сыр"_s, {}, { u"4600000000001"_s }, 0);
    const qint64 variant = f.firstVariant(product);
    // Read once first, so that the kept list follows the postings too.
    QCOMPARE(listStock(*f.db).size(), 1);
    postMovements(*f.db, variant, movementsOf(movements));
    checkExactStock(*f.db, variant, total, movements);
    if (total == 0) {
        // Exactly 0 at a minimum of 0 is not running low.
        QCOMPARE(countLowStock(*f.db), 0);
        QVERIFY(listStock(*f.db, { 0, {}, true, {} }).isEmpty());
        QVERIFY(listLowStockOf(*f.db, { variant }).isEmpty());
    }
}

void TestStockTotals::upgradeRecomputesKeptTotals()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"qelbo.db"_s);
    // The release before exact totals: the migrations before it.
    QList<Migration> previous;
    for (const Migration &m : appMigrations())
        if (m.version < 6)
            previous.append(m);
    qint64 crumbed = 0;
    qint64 exact = 0;
    {
        // The previous release kept the totals as binary sums.
        auto db = HostDatabase::open(path, previous);
        ProductRecord p;
        p.title = u"Крупа"_s;
        p.variants = { { 0, u"Первая"_s, {}, {}, 100, 200 }, { 0, u"Вторая"_s, {}, {}, 100, 200 } };
        const qint64 product = saveProduct(*db, p);
        const QList<Row> ids
            = db->select(u"SELECT id FROM variants WHERE product_id = ? ORDER BY id"_s, { product });
        crumbed = ids.at(0).value(u"id").toLongLong();
        exact = ids.at(1).value(u"id").toLongLong();
        // Sales of that release had no receipt numbers yet: its ledger rows are written as they were.
        for (const double d : movementsOf(u"+0,1 -0,4 +0,3"_s))
            db->execute(u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (?, ?, ?)"_s,
                { crumbed, d, d > 0 ? u"receipt"_s : u"sale"_s });
        postMovements(*db, exact, movementsOf(u"+0,1 +0,2"_s));
        // What the fault looked like: a crumb below 0, counted as running low.
        QVERIFY(currentQty(*db, crumbed) < 0);
        QCOMPARE(countLowStock(*db), 1);
    }
    auto db = HostDatabase::open(path);
    QCOMPARE(db->select(u"SELECT COUNT(*) FROM schema_migrations"_s).first().at(0).toLongLong(),
        qint64(appMigrations().size()));
    checkExactStock(*db, crumbed, 0.0, u"after the upgrade"_s);
    checkExactStock(*db, exact, 0.3, u"after the upgrade"_s);
    QCOMPARE(countLowStock(*db), 0);
    // And the totals are kept the new way from then on.
    postMovements(*db, exact, movementsOf(u"-0,4 +0,1"_s));
    checkExactStock(*db, exact, 0.0, u"posted after the upgrade"_s);
    QCOMPARE(countLowStock(*db), 0);
}

// The first rows a load hands over ahead of the whole list are the list's own first rows, marked as
// partial; the answer after them is the whole list, and nothing is handed over ahead when the list
// is kept already or a filter narrows it.
void TestStockTotals::firstRowsAreTheListsFirstRows_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("variantsEach");
    QStringList few { u"Б"_s, u"а"_s, u"B"_s };
    // Many equal titles: the first rows run across products, ordered by variant id.
    QStringList equal;
    for (int i = 0; i < 40; ++i)
        equal << (i % 3 == 0 ? u"Ёж"_s : u"Еж"_s);
    QStringList many;
    for (int i = 0; i < 70; ++i)
        many << kWords.at((qsizetype(i) * 7) % kWords.size()) + u" "_s + QString::number(i % 5);
    QTest::newRow("fewer rows than the first screen") << few << 2;
    QTest::newRow("equal titles across products") << equal << 2;
    QTest::newRow("more products than the first screen") << many << 1;
    // Far more products than the pass over the titles holds at once, in no order, with the first
    // screen's last title shared by products before and after it.
    QStringList most;
    for (int i = 0; i < 400; ++i)
        most << kWords.at((qsizetype(i) * 3) % kWords.size()) + u" "_s + QString::number((i * 13) % 17);
    QTest::newRow("many times the first screen, ties at its end") << most << 1;
}

void TestStockTotals::firstRowsAreTheListsFirstRows()
{
    QFETCH(QStringList, titles);
    QFETCH(int, variantsEach);
    RepositoryFixture f;
    f.db->execute(u"BEGIN"_s);
    for (const QString &title : titles) {
        const qint64 id = f.addProduct(title, {}, QStringList(variantsEach, QString()));
        f.addMovement(f.firstVariant(id), 3);
    }
    f.db->execute(u"COMMIT"_s);
    const QList<StockRow> expected = ledgerList(*f.db, {});
    QList<StockSelection> early;
    auto keep = [&early](StockSelection rows) { early.append(std::move(rows)); };

    StockFilter narrowed;
    narrowed.search = u"ж"_s;
    const StockSelection found = selectStock(*f.db, narrowed, keep);
    QVERIFY(early.isEmpty());
    QVERIFY(!found.partial);
    f.db->stockListCache().clear();

    const StockSelection whole = selectStock(*f.db, {}, keep);
    QCOMPARE(early.size(), 1);
    QVERIFY(early.first().partial);
    QString why;
    QVERIFY2(
        sameRows(expected.mid(0, StockListCache::kFirstRows), early.first().toList(), &why), qPrintable(why));
    QVERIFY(!whole.partial);
    QVERIFY2(sameRows(expected, whole.toList(), &why), qPrintable(why));

    selectStock(*f.db, {}, keep);
    QCOMPARE(early.size(), 1);
}

// The first screen's rows come from a walk of the index on the live products' titles that stops
// after them, not from a pass over the whole catalogue and a sort of it.
void TestStockTotals::firstRowsWalkTheTitleIndex()
{
    if (testEngine::onServer())
        QSKIP("the server plans by its own statistics; the file's plan is the one read here");
    RepositoryFixture f;
    f.db->execute(u"BEGIN"_s);
    for (int i = 0; i < 200; ++i)
        f.addProduct(kWords.at(i % kWords.size()) + u" "_s + QString::number(i));
    f.db->execute(u"COMMIT"_s);
    const SqlStatement first = firstStockRowsStatement(StockListCache::kFirstRows);
    QString plan;
    for (const Row &row : f.db->select(u"EXPLAIN QUERY PLAN "_s + first.sql, first.params))
        plan += row.value(u"detail").toString() + u'\n';
    QVERIFY2(plan.contains(u"products_archived_title"_s), qPrintable(plan));
    // Sorting what the walk gives within one title is fine; sorting every row is not.
    QVERIFY2(!plan.contains(u"TEMP B-TREE FOR ORDER BY"_s), qPrintable(plan));
}

// A sale patches its rows in the kept list while a snapshot handed out before it, as a table holds
// one, keeps the values it had; the new snapshot shares every block but the touched ones with it.
void TestStockTotals::saleLeavesAHeldSnapshotAlone()
{
    RepositoryFixture f;
    f.db->execute(u"BEGIN"_s);
    for (int i = 0; i < 3 * int(StockSnapshot::kBlockSize); ++i)
        f.addProduct(u"Книга %1"_s.arg(i, 4, 10, QChar(u'0')));
    f.db->execute(u"COMMIT"_s);
    f.openShift();
    const StockSelection held = selectStock(*f.db, {});
    const QList<StockRow> before = held.toList();
    const StockRow &sold = before.at(StockSnapshot::kBlockSize + 5);

    postSale(*f.db, { { sold.variant_id, 2, sold.sale_price, 0 } }, 0, std::nullopt);
    QVERIFY(f.db->stockListCache().isLoaded());
    const StockSelection after = selectStock(*f.db, {});

    QCOMPARE(held.toList(), before);
    QString why;
    QVERIFY2(sameRows(ledgerList(*f.db, {}), after.toList(), &why), qPrintable(why));
    QCOMPARE(after.at(StockSnapshot::kBlockSize + 5).qty, sold.qty - 2);
    QVERIFY(after.snapshot != held.snapshot);
    QCOMPARE(after.snapshot->rowsSharedWith(*held.snapshot), after.size() - StockSnapshot::kBlockSize);
    QCOMPARE(after.snapshot->layout(), held.snapshot->layout());

    // A search's answer holds the snapshot too: the next sale leaves it alone as well.
    StockFilter filter;
    filter.search = u"Книга 02"_s;
    const StockSelection found = selectStock(*f.db, filter);
    const QList<StockRow> foundBefore = found.toList();
    QVERIFY(!foundBefore.isEmpty());
    postSale(*f.db, { { foundBefore.first().variant_id, 1, 100, 0 } }, 0, std::nullopt);
    QCOMPARE(found.toList(), foundBefore);
    QCOMPARE(selectStock(*f.db, filter).at(0).qty, foundBefore.first().qty - 1);
}

// A list given its search texts and searched in parts on pool threads, as a large one is, answers
// every filter as the one pass over it does, also once a sale has patched it.
void TestStockTotals::listInPartsAnswersAsOnePass()
{
    RepositoryFixture f;
    QRandomGenerator random(25);
    f.db->execute(u"BEGIN"_s);
    const QList<qint64> categories = buildCatalogue(f, random, 150);
    f.db->execute(u"COMMIT"_s);
    f.db->stockListCache().setParallelFrom(1);
    checkEverything(f, categories, u"read in parts"_s);
    QVERIFY(f.db->stockListCache().isLoaded());

    f.openShift();
    const StockRow sold = listStock(*f.db).at(40);
    postSale(*f.db, { { sold.variant_id, 1, sold.sale_price, 0 } }, 0, std::nullopt);
    checkEverything(f, categories, u"after a sale"_s);
    QVERIFY(f.db->stockListCache().isLoaded());
}

QTEST_GUILESS_MAIN(TestStockTotals)
#include "tst_stock_totals.moc"
