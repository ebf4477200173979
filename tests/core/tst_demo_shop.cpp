// The sample shop on a real database file: a sound file whose ledger, totals and documents agree,
// valid barcodes, the trade spread over its days, the same shop for the same seed, and no shop at
// all over a catalogue that has products. And the moment documents are stamped with.
#include "support/repository_fixture.h"
#include "support/test_engine.h"

#include "core/base/texts.h"
#include "core/demo/demo_shop.h"
#include "core/scanning/barcode_forms.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/document_time.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_documents.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QtTest>

#include <cmath>
#include <limits>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A Wednesday evening, so the last day's trade is complete.
const QDateTime kEnd(QDate(2025, 3, 12), QTime(22, 0));

DemoShopOptions smallShop(quint32 seed = 7)
{
    DemoShopOptions o;
    o.variants = 500;
    o.seed = seed;
    o.end = kEnd;
    return o;
}

// Everything the shop consists of, except the moments of the catalogue's own rows (they are
// written at the real "now"): the same text means the same shop.
QByteArray dumpHash(Database &db)
{
    const QStringList queries {
        u"SELECT p.id, p.title, p.author, p.publisher, c.name, p.unit, p.min_stock, p.archived FROM products "
        u"p "
        "LEFT JOIN categories c ON c.id = p.category_id ORDER BY p.id"_s,
        u"SELECT id, product_id, name, sku, barcode, purchase_price, sale_price FROM variants ORDER BY id"_s,
        u"SELECT product_id, field_id, value FROM custom_field_values ORDER BY product_id, field_id"_s,
        u"SELECT id, name, phone, note FROM suppliers ORDER BY id"_s,
        u"SELECT id, subtotal, discount, total, created_at FROM sales ORDER BY id"_s,
        u"SELECT sale_id, variant_id, qty, price, discount, total FROM sale_items ORDER BY id"_s,
        u"SELECT id, supplier_id, note, created_at FROM receipts ORDER BY id"_s,
        u"SELECT variant_id, delta, kind, reason, note, receipt_id, sale_id, created_at FROM stock_movements "
        "ORDER BY id"_s,
    };
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &sql : queries) {
        for (const Row &row : db.select(sql)) {
            for (const QVariant &value : row.values())
                hash.addData((value.isNull() ? u"∅"_s : value.toString()).toUtf8() + '\x1f');
            hash.addData("\x1e");
        }
        hash.addData("\x1d");
    }
    return hash.result().toHex();
}

qint64 scalar(Database &db, const QString &sql)
{
    return db.select(sql).first().at(0).toLongLong();
}

// The largest the write-ahead log grew: the engine reuses it from its start after a checkpoint and
// never shrinks it, so with checkpoints after every few pages its size is the largest transaction's.
// The file's own check of its pages and keys; the server checks keys at every write and keeps its
// pages itself.
bool engineSound(Database &db)
{
    if (testEngine::onServer())
        return true;
    return db.select(u"PRAGMA integrity_check"_s).first().at(0).toString() == u"ok"_s
        && db.select(u"PRAGMA foreign_key_check"_s).isEmpty();
}

qint64 journalBytes(const RepositoryFixture &f)
{
    return QFileInfo(f.path() + u"-wal"_s).size();
}

} // namespace

class TestDemoShop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultShopIsABookshopOfTwoThousandBooks();
    void ledgerTotalsAndDocumentsAgree();
    void everyBarcodeHasItsCheckDigit();
    void tradeSpreadsOverTheDays_data();
    void tradeSpreadsOverTheDays();
    void sameSeedSameShop();
    void sameShopInOneTransactionOrMany();
    void journalHoldsOneBatch();
    void stoppedFillKeepsWholeDocuments();
    void refusesACatalogueWithProducts();
    void documentTimeStampsThisThreadOnly();
};

void TestDemoShop::defaultShopIsABookshopOfTwoThousandBooks()
{
    RepositoryFixture f;
    DemoShopOptions options;
    options.end = kEnd;
    const DemoShopSummary s = DemoShop(options).fill(*f.db);

    QCOMPARE(s.variants, 2400);
    QCOMPARE(f.count(u"variants"_s), 2400);
    QCOMPARE(f.count(u"products"_s), s.products);
    QVERIFY2(s.products > 1800 && s.products < 2300, qPrintable(QString::number(s.products)));
    QCOMPARE(f.count(u"sales"_s), s.sales);
    QCOMPARE(f.count(u"stock_movements"_s), s.movements);
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'writeoff'"_s), s.writeoffs);
    QVERIFY(s.sales > qint64(60) * 30);
    QVERIFY(s.writeoffs > 10);
    QVERIFY(f.count(u"suppliers"_s) >= 2);
    QVERIFY(f.count(u"categories"_s) >= 8);

    // Books in two covers, books with an author and a publisher, the custom fields filled.
    QVERIFY(scalar(*f.db, u"SELECT COUNT(*) FROM variants WHERE name = 'Твёрдая обложка'"_s) > 100);
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM variants WHERE name = 'Твёрдая обложка'"_s),
        scalar(*f.db, u"SELECT COUNT(*) FROM variants WHERE name = 'Мягкая обложка'"_s));
    QVERIFY(
        scalar(*f.db, u"SELECT COUNT(*) FROM products WHERE author IS NOT NULL AND publisher IS NOT NULL"_s)
        > s.products * 9 / 10);
    QVERIFY(scalar(*f.db, u"SELECT COUNT(DISTINCT author) FROM products"_s) > 50);
    QVERIFY(scalar(*f.db, u"SELECT COUNT(*) FROM custom_field_values"_s) > s.products);
    // Sale above purchase, everything with a price.
    QCOMPARE(
        scalar(*f.db,
            u"SELECT COUNT(*) FROM variants WHERE sale_price <= purchase_price OR purchase_price <= 0"_s),
        0);

    // Some books are below their minimum, not most of them; none is below zero.
    const qint64 low = countLowStock(*f.db);
    QCOMPARE(low, s.lowVariants);
    QVERIFY2(low > 40 && low < s.variants / 5, qPrintable(QString::number(low)));
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM stock_totals WHERE qty < 0"_s), 0);
    QCOMPARE(getSetting(*f.db, QLatin1String(kDemoOfferKey)), std::optional<QString>(u"used"_s));
}

void TestDemoShop::ledgerTotalsAndDocumentsAgree()
{
    RepositoryFixture f;
    DemoShop(smallShop()).fill(*f.db);

    QVERIFY(engineSound(*f.db));

    // The kept totals are the ledger's sums, variant by variant.
    const QList<Row> mismatched = f.db->select(
        u"SELECT v.id, COALESCE(t.qty, 0) AS kept, (SELECT COALESCE(SUM(delta), 0) FROM stock_movements m "
        "WHERE m.variant_id = v.id) AS summed FROM variants v LEFT JOIN stock_totals t ON t.variant_id = "
        "v.id "
        "WHERE abs(COALESCE(t.qty, 0) - (SELECT COALESCE(SUM(delta), 0) FROM stock_movements m "
        "WHERE m.variant_id = v.id)) > 1e-9"_s);
    QVERIFY2(mismatched.isEmpty(), qPrintable(u"%1 variants differ"_s.arg(mismatched.size())));
    for (const StockRow &row : listStock(*f.db))
        QCOMPARE(row.qty, currentQty(*f.db, row.variant_id));

    // Every document is whole: items add up to their sale, one movement per line with the line's
    // quantity, receipts' lines all in the ledger, each variant at its latest delivered price.
    QCOMPARE(scalar(*f.db,
                 u"SELECT COUNT(*) FROM sales s WHERE subtotal <> (SELECT SUM(total) FROM sale_items i WHERE "
                 "i.sale_id = s.id) OR total <> subtotal - discount OR discount < 0"_s),
        0);
    QCOMPARE(scalar(*f.db,
                 u"SELECT COUNT(*) FROM sale_items i WHERE NOT EXISTS (SELECT 1 FROM stock_movements m WHERE "
                 "m.sale_id = i.sale_id AND m.variant_id = i.variant_id AND m.delta = -i.qty)"_s),
        0);
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM sale_items"_s),
        scalar(*f.db, u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'sale'"_s));
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM receipt_items"_s),
        scalar(*f.db, u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'receipt'"_s));
    QCOMPARE(scalar(*f.db,
                 u"SELECT COUNT(*) FROM variants v WHERE purchase_price <> (SELECT purchase_price FROM "
                 "receipt_items i WHERE i.variant_id = v.id ORDER BY i.id DESC LIMIT 1)"_s),
        0);
    QCOMPARE(scalar(*f.db,
                 u"SELECT COUNT(*) FROM sale_items WHERE price <> (SELECT sale_price FROM variants v "
                 "WHERE v.id = variant_id)"_s),
        0);
    // Write-offs carry a known reason, and "other" always says why.
    QCOMPARE(scalar(*f.db,
                 u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'writeoff' AND (reason IS NULL OR "
                 "(reason = 'other' AND note IS NULL))"_s),
        0);
}

void TestDemoShop::everyBarcodeHasItsCheckDigit()
{
    RepositoryFixture f;
    DemoShop(smallShop(11)).fill(*f.db);
    const QList<Row> rows = f.db->select(
        u"SELECT v.barcode, c.name FROM variants v JOIN products p ON p.id = v.product_id JOIN categories c "
        "ON c.id = p.category_id"_s);
    QCOMPARE(rows.size(), 500);
    int books = 0;
    for (const Row &row : rows) {
        const QString code = row.at(0).toString();
        QVERIFY2(isValidEan13(code), qPrintable(code));
        if (row.at(1).toString() != u"Канцелярия"_s) {
            QVERIFY2(code.startsWith(u"9785"_s), qPrintable(code));
            // A book is found by its old ten-character ISBN as well.
            QVERIFY(ean13ToIsbn10(code).has_value());
            ++books;
        }
    }
    QVERIFY(books > 400);
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(DISTINCT barcode) FROM variants"_s), 500);
}

void TestDemoShop::tradeSpreadsOverTheDays_data()
{
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("lastDayComplete");
    QTest::newRow("60 days to an evening") << kEnd << 60 << true;
    // Stopped at noon: the morning's sales are there, nothing after noon.
    QTest::newRow("7 days to a noon") << QDateTime(QDate(2025, 3, 12), QTime(12, 0)) << 7 << false;
}

void TestDemoShop::tradeSpreadsOverTheDays()
{
    QFETCH(QDateTime, end);
    QFETCH(int, days);
    QFETCH(bool, lastDayComplete);
    RepositoryFixture f;
    DemoShopOptions options = smallShop();
    options.end = end;
    options.days = days;
    options.salesPerDay = 40;
    DemoShop(options).fill(*f.db);

    const QString first = end.date().addDays(-(days - 1)).toString(Qt::ISODate);
    const QString last = end.date().toString(Qt::ISODate);
    const Row range
        = f.db->select(
                  u"SELECT MIN(date(created_at, 'localtime')), MAX(date(created_at, 'localtime')), "
                  "COUNT(DISTINCT date(created_at, 'localtime')), MAX(datetime(created_at, 'localtime')) FROM sales"_s)
              .first();
    QCOMPARE(range.at(0).toString(), first);
    QCOMPARE(range.at(1).toString(), last);
    QCOMPARE(range.at(2).toInt(), days);
    QVERIFY(range.at(3).toString() <= end.toString(u"yyyy-MM-dd HH:mm:ss"_s));
    if (!lastDayComplete)
        QVERIFY(range.at(3).toString() >= last + u" 10:00:00"_s);
    // The opening delivery comes before the first sale, and every movement lies in the span.
    QCOMPARE(
        scalar(*f.db,
            u"SELECT COUNT(*) FROM stock_movements WHERE datetime(created_at, 'localtime') < '%1 09:00:00' "
            "OR datetime(created_at, 'localtime') > '%2'"_s.arg(
                first, end.toString(u"yyyy-MM-dd HH:mm:ss"_s))),
        0);
    QVERIFY(f.db->select(u"SELECT MIN(id) AS id FROM stock_movements WHERE kind = 'sale'"_s)
                .first()
                .at(0)
                .toLongLong()
        > f.db->select(u"SELECT MAX(id) FROM stock_movements WHERE receipt_id = 1"_s)
              .first()
              .at(0)
              .toLongLong());
}

void TestDemoShop::sameSeedSameShop()
{
    RepositoryFixture a;
    RepositoryFixture b;
    RepositoryFixture c;
    DemoShop(smallShop(3)).fill(*a.db);
    DemoShop(smallShop(3)).fill(*b.db);
    DemoShop(smallShop(4)).fill(*c.db);
    const QByteArray first = dumpHash(*a.db);
    QCOMPARE(dumpHash(*b.db), first);
    QVERIFY(dumpHash(*c.db) != first);
}

void TestDemoShop::sameShopInOneTransactionOrMany()
{
    RepositoryFixture whole;
    RepositoryFixture perDocument;
    RepositoryFixture batched;
    DemoShopOptions options = smallShop(3);
    options.rowsPerTransaction = std::numeric_limits<int>::max();
    DemoShop(options).fill(*whole.db);
    options.rowsPerTransaction = 1;
    DemoShop(options).fill(*perDocument.db);
    options.rowsPerTransaction = 700;
    DemoShop(options).fill(*batched.db);
    const QByteArray shop = dumpHash(*whole.db);
    QCOMPARE(dumpHash(*perDocument.db), shop);
    QCOMPARE(dumpHash(*batched.db), shop);
}

void TestDemoShop::journalHoldsOneBatch()
{
    RepositoryFixture whole;
    RepositoryFixture batched;
    DemoShopOptions options = smallShop();
    options.variants = 3000;
    for (const RepositoryFixture *f : { &whole, &batched })
        f->db->execute(u"PRAGMA wal_autocheckpoint = 16"_s);
    options.rowsPerTransaction = std::numeric_limits<int>::max();
    DemoShop(options).fill(*whole.db);
    options.rowsPerTransaction = 300;
    DemoShop(options).fill(*batched.db);
    const qint64 file = QFileInfo(whole.path()).size();
    // In one transaction the journal holds the whole shop; in batches a small part of it.
    QVERIFY2(journalBytes(whole) > file / 2, qPrintable(u"%1 of %2"_s.arg(journalBytes(whole)).arg(file)));
    QVERIFY2(
        journalBytes(batched) < file / 4, qPrintable(u"%1 of %2"_s.arg(journalBytes(batched)).arg(file)));
}

void TestDemoShop::stoppedFillKeepsWholeDocuments()
{
    RepositoryFixture f;
    DemoShopOptions options = smallShop();
    options.rowsPerTransaction = 50;
    struct Stop { };
    try {
        DemoShop(options).fill(*f.db, [](int done, int) {
            if (done == 20)
                throw Stop {}; // as a process killed on the twentieth day
        });
        QFAIL("the fill did not stop");
    } catch (const Stop &) { }
    // What was committed is a shop of whole documents up to a point, and the file is sound.
    QCOMPARE(f.count(u"variants"_s), 500);
    QVERIFY(f.count(u"sales"_s) > 0);
    QVERIFY(engineSound(*f.db));
    QCOMPARE(scalar(*f.db,
                 u"SELECT COUNT(*) FROM sales s WHERE subtotal <> (SELECT SUM(total) FROM sale_items i WHERE "
                 "i.sale_id = s.id)"_s),
        0);
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM sale_items"_s),
        scalar(*f.db, u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'sale'"_s));
    QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM receipt_items"_s),
        scalar(*f.db, u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'receipt'"_s));
    QCOMPARE(scalar(*f.db,
                 u"SELECT COUNT(*) FROM variants v LEFT JOIN stock_totals t ON t.variant_id = v.id WHERE "
                 "abs(COALESCE(t.qty, 0) - (SELECT COALESCE(SUM(delta), 0) FROM stock_movements m "
                 "WHERE m.variant_id = v.id)) > 1e-9"_s),
        0);
    QCOMPARE(getSetting(*f.db, QLatin1String(kDemoOfferKey)), std::nullopt);
}

void TestDemoShop::refusesACatalogueWithProducts()
{
    RepositoryFixture f;
    const qint64 product = f.addProduct(u"Своя книга"_s);
    archiveProduct(*f.db, product); // an archived product still makes the catalogue someone's
    try {
        DemoShop(smallShop()).fill(*f.db);
        QFAIL("filled a catalogue that has a product");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), texts::errors::demoCatalogueNotEmpty());
    }
    QCOMPARE(f.count(u"products"_s), 1);
    QCOMPARE(f.count(u"suppliers"_s), 0);
    QCOMPARE(f.count(u"categories"_s), 0);
    QCOMPARE(getSetting(*f.db, QLatin1String(kDemoOfferKey)), std::nullopt);
}

void TestDemoShop::documentTimeStampsThisThreadOnly()
{
    RepositoryFixture f;
    const qint64 variant = f.firstVariant(f.addProduct(u"Книга"_s));
    const QDateTime moment(QDate(2024, 2, 29), QTime(13, 45, 10), Qt::UTC);
    QString otherThread;
    {
        DocumentTime stamp(moment);
        postReceipt(*f.db, { { variant, 3, 100 } }, std::nullopt, {}, std::nullopt);
        // Another thread's statements read the real time meanwhile.
        std::thread other(
            [&] { otherThread = f.db->select(u"SELECT datetime('now')"_s).first().at(0).toString(); });
        other.join();
    }
    postWriteoff(*f.db, variant, 1, u"lost"_s, {}, std::nullopt);
    const QList<Row> stamps = f.db->select(u"SELECT created_at FROM stock_movements ORDER BY id"_s);
    QCOMPARE(stamps.at(0).at(0).toString(), u"2024-02-29 13:45:10"_s);
    QCOMPARE(f.db->select(u"SELECT created_at FROM receipts"_s).first().at(0).toString(),
        u"2024-02-29 13:45:10"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &real : { stamps.at(1).at(0).toString(), otherThread }) {
        const QDateTime stamped = QDateTime::fromString(real, u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY2(
            std::abs(QDateTime(stamped.date(), stamped.time(), Qt::UTC).secsTo(now)) < 600, qPrintable(real));
    }
}

QTEST_GUILESS_MAIN(TestDemoShop)
#include "tst_demo_shop.moc"
