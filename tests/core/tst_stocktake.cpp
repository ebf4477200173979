/*
 * Starts counts, scans or types quantities into them, posts or cancels them, and reads the outcome
 * back through the repository functions and plain SQL. Qt Test calls init() before and cleanup()
 * after every test function and every data row, so each starts from a new fixture with its own
 * database. Quantities reach the ledger first as movements or documents, then a count is opened,
 * filled and posted, and the assertions compare the ledger and the count's status. The upgrade
 * test works on a database file of its own instead of the fixture's.
 */
#include "support/repository_fixture.h"
#include "support/test_engine.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/storage/migration.h"
#include "core/storage/report_queries.h"
#include "core/storage/stock_documents.h"
#include "core/storage/stocktake_repository.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The stocktake against the ledger: the expected figure is the ledger when a line was last counted,
// so whatever the shop sells, receives or takes back while counting is never a difference; posting
// brings the ledger to the count in one transaction; an open count lives in the file.
class TestStocktake : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void countAgainstLedgerWhileTrading_data();
    void countAgainstLedgerWhileTrading();
    void totalsInQuantityAndValue();
    void uncountedAreZeroedOnlyWhenConfirmed();
    void shelfCountLeavesUncountedAlone();
    void unknownCodesAreListedApart();
    void postingIsOneTransaction();
    void closedCountRefusesChanges();
    void openCountSurvivesReopenAndOthersCountOn();
    void upgradeKeepsTheLedger();

private:
    // Drops any fraction, so it suits the tests with whole quantities; the data-driven test
    // compares currentQty directly because of its 1.25 row.
    qint64 stockOf(qint64 variantId) const { return qint64(currentQty(*f->db, variantId)); }
    // The query must yield at least one row, as COUNT(*) does even over an empty table, because
    // first() needs an element.
    qint64 scalar(const QString &sql) const { return f->db->select(sql).first().at(0).toLongLong(); }

    // Held by pointer so that init() can build a new one for each run and a test can drop the
    // database inside it.
    std::unique_ptr<RepositoryFixture> f;
    // Ids of the two categories init() creates, valid for the current run's database.
    qint64 books = 0;
    qint64 pens = 0;
};

void TestStocktake::init()
{
    f = std::make_unique<RepositoryFixture>();
    // The sale steps of the data-driven test are posted under this shift; no test opens one
    // itself.
    f->openShift();
    books = createCategory(*f->db, u"Книги"_s);
    pens = createCategory(*f->db, u"Ручки"_s);
}

// Also runs after a failed check, so a broken test leaves no fixture to the next.
void TestStocktake::cleanup()
{
    f.reset();
}

void TestStocktake::countAgainstLedgerWhileTrading_data()
{
    // Steps on one variant, in order: "+N" a goods receipt, "-N" a sale, "rN" a return of N,
    // "s" a scan (one more counted), "=N" a typed quantity.
    QTest::addColumn<double>("stock");
    // The steps are split at single spaces, so two spaces in a row would make an empty step.
    QTest::addColumn<QString>("steps");
    // Counted minus the ledger as it stood at the line's last count: negative is short, positive
    // is surplus.
    QTest::addColumn<double>("difference");
    // The ledger once posted: what trading left plus the difference, not simply the counted
    // figure. A sale after the count therefore stays deducted.
    QTest::addColumn<double>("after");

    QTest::newRow("all there") << 5.0 << u"s s s s s"_s << 0.0 << 5.0;
    QTest::newRow("two missing") << 5.0 << u"s s s"_s << -2.0 << 3.0;
    // The fifth scan sets 5 against a ledger of 5; the later sale lowers the ledger to 4 and
    // leaves the difference at 0.
    QTest::newRow("sold after counted is not missing") << 5.0 << u"s s s s s -1"_s << 0.0 << 4.0;
    QTest::newRow("sold before counting") << 5.0 << u"-1 s s s s"_s << 0.0 << 4.0;
    // Two scans meet a ledger of 2, the delivery makes it 5, and the next scan takes the expected
    // figure anew. The last one has 5 counted against 5.
    QTest::newRow("delivered between scans") << 2.0 << u"s s +3 s s s"_s << 0.0 << 5.0;
    // 3 counted against 5 gives -2; the sale leaves 3 in the ledger and the write-off of 2 leaves
    // 1, not the 3 once seen on the shelf.
    QTest::newRow("short, then sold") << 5.0 << u"s s s -2"_s << -2.0 << 1.0;
    QTest::newRow("surplus") << 1.0 << u"s s s"_s << 2.0 << 3.0;
    // The typed 7 replaces the 2 scanned instead of adding to it: 7 - 10 = -3, then 10 - 2 - 3 =
    // 5.
    QTest::newRow("typed replaces scans") << 10.0 << u"s s =7 -2"_s << -3.0 << 5.0;
    QTest::newRow("typed then scanned on") << 4.0 << u"=2 s s"_s << 0.0 << 4.0;
    // 2 against 3 is -1; the return lifts the ledger to 4, and posting takes it to 3.
    QTest::newRow("returned after counted") << 3.0 << u"s s r1"_s << -1.0 << 3.0;
    // A negative ledger is measured like any other: 1 - (-2) = 3, and -2 + 3 = 1.
    QTest::newRow("below zero in the ledger") << -2.0 << u"s"_s << 3.0 << 1.0;
    // A typed zero makes a line with a difference, unlike a variant nobody counted.
    QTest::newRow("counted none") << 2.0 << u"=0"_s << -2.0 << 0.0;
    QTest::newRow("fractions") << 1.5 << u"=1.25"_s << -0.25 << 1.25;
}

void TestStocktake::countAgainstLedgerWhileTrading()
{
    QFETCH(double, stock);
    QFETCH(QString, steps);
    QFETCH(double, difference);
    QFETCH(double, after);

    const qint64 v = f->firstVariant(f->addProduct(u"Азбука"_s, {}, { u"4600000000017"_s }));
    f->addMovement(v, stock);
    // The two empty arguments are the category, needed for CountScope::Category, and the user who
    // starts the count.
    const qint64 count = startCount(*f->db, CountScope::Scanned, std::nullopt, std::nullopt);
    for (const QString &step : steps.split(u' ')) {
        // For "s" the rest of the step is empty and n is 0, which the scan branch does not use.
        const double n = step.mid(1).toDouble();
        // The last branch takes whatever the others leave, in this table "rN".
        if (step == u"s")
            addCountScan(*f->db, count, u"4600000000017"_s, std::nullopt);
        else if (step.startsWith(u'='))
            setCountedQty(*f->db, count, v, n, std::nullopt);
        else if (step.startsWith(u'+'))
            postReceipt(*f->db, { { v, n, 100 } }, std::nullopt, {}, std::nullopt);
        else if (step.startsWith(u'-'))
            postSale(*f->db, { { v, n, 250, 0 } }, 0, std::nullopt);
        else
            f->addMovement(v, n, u"return"_s);
    }
    const QList<CountLine> lines = listCountLines(*f->db, count);
    // However many scans, typed figures and sales there were, the variant keeps a single line.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().difference(), difference);

    // Unconfirmed posting passes because a count of scanned goods has nothing uncounted.
    const CountPosting posted = postCount(*f->db, count, false, std::nullopt);
    QCOMPARE(currentQty(*f->db, v), after);
    // Both figures count lines, not pieces: a shortage of 2 of one variant is 1 write-off.
    QCOMPARE(posted.writeoffs, difference < 0 ? 1 : 0);
    QCOMPARE(posted.receipt_lines, difference > 0 ? 1 : 0);
    // Each posted movement names the count; a write-off has the reason of a count.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM stock_movements WHERE count_id = %1"_s.arg(count)),
        difference != 0 ? 1 : 0);
    // IS NOT also finds a missing reason; with <> a NULL would drop out of the WHERE and go
    // unnoticed.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM stock_movements WHERE count_id IS NOT NULL AND kind = 'writeoff' "
                    "AND (reason IS NOT 'count')"_s),
        0);
    // A count without differences becomes Posted too, although it wrote no movement.
    QCOMPARE(countById(*f->db, count)->status, CountStatus::Posted);
}

void TestStocktake::totalsInQuantityAndValue()
{
    ProductRecord p;
    p.title = u"Тетрадь"_s;
    // The last two numbers are the purchase and the sale price in kopecks, from which the totals
    // below are worked out.
    p.variants = { { 0, u"клетка"_s, {}, u"11"_s, 1050, 2999 }, { 0, u"линия"_s, {}, u"12"_s, 333, 700 } };
    const qint64 product = saveProduct(*f->db, p);
    const QList<qint64> ids = f->variantIds(product);
    f->addMovement(ids.at(0), 10);
    f->addMovement(ids.at(1), 1);
    const qint64 count = startCount(*f->db, CountScope::Scanned, std::nullopt, std::nullopt);
    setCountedQty(*f->db, count, ids.at(0), 7, std::nullopt); // 3 short
    setCountedQty(*f->db, count, ids.at(1), 3.5, std::nullopt); // 2.5 over

    const CountTotals t = countTotals(listCountLines(*f->db, count));
    QCOMPARE(t.short_qty, 3.0);
    // Shortages are reported as positive amounts: 3 x 1050 = 3150 at purchase and 3 x 2999 = 8997
    // at sale prices.
    QCOMPARE(t.short_purchase, 3150);
    QCOMPARE(t.short_sale, 8997);
    QCOMPARE(t.surplus_qty, 2.5);
    QCOMPARE(t.surplus_purchase, 833); // 832.5 rounded half up, once
    QCOMPARE(t.surplus_sale, 1750);

    postCount(*f->db, count, false, std::nullopt);
    // The surplus comes in at the variant's purchase price as a receipt without a supplier.
    const Row receipt = f->db
                            ->select(u"SELECT r.supplier_id, r.note, i.qty, i.purchase_price FROM receipts r "
                                     "JOIN receipt_items i ON i.receipt_id = r.id"_s)
                            .first();
    QVERIFY(receipt.at(0).isNull());
    QCOMPARE(receipt.at(1).toString(), texts::stocktake::documentNote());
    QCOMPARE(receipt.at(2).toDouble(), 2.5);
    QCOMPARE(receipt.at(3).toLongLong(), 333);
    QCOMPARE(countById(*f->db, count)->status, CountStatus::Posted);

    // The history lists both movements, each noted as the stocktake's.
    QStringList shown;
    // The filter by note leaves out the two opening movements, so the list holds what posting
    // wrote.
    for (const MovementRow &m : listMovements(*f->db))
        if (m.note == texts::stocktake::documentNote())
            shown.append(m.kind + u' ' + m.reason.value_or(u"-"_s) + u' ' + QString::number(m.delta));
    // Sorting makes the comparison independent of the order in which the history lists the
    // movements.
    shown.sort();
    QCOMPARE(shown, QStringList({ u"receipt - 2.5"_s, u"writeoff count -3"_s }));
}

void TestStocktake::uncountedAreZeroedOnlyWhenConfirmed()
{
    const qint64 a = f->firstVariant(f->addProduct(u"А"_s, {}, { u"1"_s }, 0, books));
    const qint64 b = f->firstVariant(f->addProduct(u"Б"_s, {}, { u"2"_s }, 0, books));
    // Has no movement at all: it is uncounted like the second product, but zeroing it has nothing
    // to write off.
    const qint64 c = f->firstVariant(f->addProduct(u"В"_s, {}, { u"3"_s }, 0, books));
    const qint64 pen = f->firstVariant(f->addProduct(u"Ручка"_s, {}, { u"4"_s }, 0, pens));
    f->addMovement(a, 1);
    f->addMovement(b, 2);
    f->addMovement(pen, 5);
    const qint64 count = startCount(*f->db, CountScope::Category, books, std::nullopt);
    addCountScan(*f->db, count, u"1"_s, std::nullopt);
    QCOMPARE(countUncounted(*f->db, count), 2); // Б and В; the pen is another category

    // The refusal must come before anything is written; the next two checks find the count still
    // open and no movement bearing a count.
    QVERIFY_THROWS_EXCEPTION(AppError, postCount(*f->db, count, false, std::nullopt));
    QCOMPARE(countById(*f->db, count)->status, CountStatus::Open);
    QCOMPARE(f->count(u"stock_movements WHERE count_id IS NOT NULL"_s), 0);

    const CountPosting posted = postCount(*f->db, count, true, std::nullopt);
    QCOMPARE(posted.zeroed, 2);
    QCOMPARE(posted.writeoffs, 1); // Б; В had none
    // Counted 1 against a ledger of 1, so posting leaves it alone.
    QCOMPARE(stockOf(a), 1);
    QCOMPARE(stockOf(b), 0);
    QCOMPARE(stockOf(c), 0);
    QCOMPARE(stockOf(pen), 5);
    QCOMPARE(listCountLines(*f->db, count).size(), 3); // the result keeps the zeroed lines
}

void TestStocktake::shelfCountLeavesUncountedAlone()
{
    const qint64 a = f->firstVariant(f->addProduct(u"А"_s, {}, { u"1"_s }, 0, books));
    const qint64 b = f->firstVariant(f->addProduct(u"Б"_s, {}, { u"2"_s }, 0, books));
    f->addMovement(a, 3);
    f->addMovement(b, 3);
    const qint64 count = startCount(*f->db, CountScope::Scanned, std::nullopt, std::nullopt);
    addCountScan(*f->db, count, u"1"_s, std::nullopt);
    // In this scope an unscanned variant is not expected, so even the confirmed posting below has
    // nothing to zero: the first product goes from 3 to 1 and the second keeps its 3.
    QCOMPARE(countUncounted(*f->db, count), 0);
    postCount(*f->db, count, true, std::nullopt);
    QCOMPARE(stockOf(a), 1);
    QCOMPARE(stockOf(b), 3);

    // The whole shop counts every live variant, of any category or none.
    const qint64 none = f->firstVariant(f->addProduct(u"Без категории"_s, {}, { u"5"_s }));
    f->addMovement(none, 1);
    const qint64 shop = startCount(*f->db, CountScope::Shop, std::nullopt, std::nullopt);
    // A new count starts with everything uncounted, including the product the posted count had
    // already covered.
    QCOMPARE(countUncounted(*f->db, shop), 3);
}

void TestStocktake::unknownCodesAreListedApart()
{
    f->addProduct(u"А"_s, {}, { u"1"_s });
    const qint64 count = startCount(*f->db, CountScope::Scanned, std::nullopt, std::nullopt);
    QVERIFY(!addCountScan(*f->db, count, u"999"_s, std::nullopt).line);
    // The spaces around the code are trimmed, so this is the second scan of the same unknown code
    // and not a new entry.
    const CountScanResult again = addCountScan(*f->db, count, u" 999 "_s, std::nullopt);
    QCOMPARE(again.unknown->scans, 2);
    QVERIFY(addCountScan(*f->db, count, u"1"_s, std::nullopt).line);
    QCOMPARE(listCountUnknown(*f->db, count), QList<CountUnknownCode>({ { u"999"_s, 2 } }));
    // The unknown code made no count line; the single one belongs to the known barcode.
    QCOMPARE(listCountLines(*f->db, count).size(), 1);
}

void TestStocktake::postingIsOneTransaction()
{
    const qint64 a = f->firstVariant(f->addProduct(u"А"_s, {}, { u"1"_s }));
    const qint64 b = f->firstVariant(f->addProduct(u"Б"_s, {}, { u"2"_s }));
    f->addMovement(a, 5);
    const qint64 count = startCount(*f->db, CountScope::Scanned, std::nullopt, std::nullopt);
    setCountedQty(*f->db, count, a, 2, std::nullopt); // a write-off first
    setCountedQty(*f->db, count, b, 4, std::nullopt); // then the receipt, which fails
    // The first text is in SQLite's trigger syntax, the second in PostgreSQL's. Either one stops
    // posting at the first receipt item, when the write-off has already been made.
    testEngine::executeOwn(*f->db,
        u"CREATE TEMP TRIGGER fail_receipt BEFORE INSERT ON receipt_items "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s,
        u"CREATE FUNCTION fail_receipt() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'disk full'; END $$; CREATE TRIGGER fail_receipt BEFORE INSERT ON receipt_items "
        "FOR EACH ROW EXECUTE FUNCTION fail_receipt()"_s);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, postCount(*f->db, count, false, std::nullopt));
    QCOMPARE(stockOf(a), 5);
    QCOMPARE(stockOf(b), 0);
    // The receipt's own row has to vanish along with the failed item.
    QCOMPARE(f->count(u"receipts"_s), 0);
    QCOMPARE(countById(*f->db, count)->status, CountStatus::Open);

    testEngine::executeOwn(
        *f->db, u"DROP TRIGGER fail_receipt"_s, u"DROP TRIGGER fail_receipt ON receipt_items"_s);
    // The same count posts once the trigger is gone, so the failed attempt cost it neither its
    // lines nor its open status.
    postCount(*f->db, count, false, std::nullopt);
    QCOMPARE(stockOf(a), 2);
    QCOMPARE(stockOf(b), 4);
}

void TestStocktake::closedCountRefusesChanges()
{
    const qint64 a = f->firstVariant(f->addProduct(u"А"_s, {}, { u"1"_s }));
    const qint64 count = startCount(*f->db, CountScope::Scanned, std::nullopt, std::nullopt);
    // The count is still open here, so it is the negative quantity that is refused, not the state.
    QVERIFY_THROWS_EXCEPTION(AppError, setCountedQty(*f->db, count, a, -1, std::nullopt));
    QVERIFY_THROWS_EXCEPTION(AppError, startCount(*f->db, CountScope::Category, std::nullopt, std::nullopt));
    cancelCount(*f->db, count, std::nullopt);
    QCOMPARE(countById(*f->db, count)->status, CountStatus::Cancelled);
    QVERIFY_THROWS_EXCEPTION(AppError, addCountScan(*f->db, count, u"1"_s, std::nullopt));
    // An unknown code is refused as well, not just noted in the list of unknown codes.
    QVERIFY_THROWS_EXCEPTION(AppError, addCountScan(*f->db, count, u"999"_s, std::nullopt));
    QVERIFY_THROWS_EXCEPTION(AppError, postCount(*f->db, count, true, std::nullopt));
    QVERIFY_THROWS_EXCEPTION(AppError, cancelCount(*f->db, count, std::nullopt));
    // No refused call left a line behind.
    QCOMPARE(f->count(u"count_lines"_s), 0);
}

void TestStocktake::openCountSurvivesReopenAndOthersCountOn()
{
    // Started through one handle and carried on through another opened after the first has gone, as
    // the next start of the application, or another till, finds it.
    const qint64 owner = f->db
                             ->execute(u"INSERT INTO users (email, display_name, role) "
                                       "VALUES ('o@shop.ru', 'Олег', 'owner')"_s)
                             .lastInsertId;
    const qint64 variant = f->firstVariant(f->addProduct(u"Азбука"_s, {}, { u"77"_s }));
    const qint64 count = startCount(*f->db, CountScope::Scanned, std::nullopt, owner);
    addCountScan(*f->db, count, u"77"_s, owner);
    addCountScan(*f->db, count, u"77"_s, owner);
    addCountScan(*f->db, count, u"78"_s, owner);
    std::unique_ptr<Database> db = f->openAnother();
    // From here f->db is empty, so scalar() and stockOf(), which read through it, must not be
    // called; everything below uses db.
    f->db.reset();
    const qint64 cashier = db->execute(u"INSERT INTO users (email, display_name, role) "
                                       "VALUES ('k@shop.ru', 'Ира', 'cashier')"_s)
                               .lastInsertId;
    const std::optional<CountHeader> header = countById(*db, count);
    QCOMPARE(header->status, CountStatus::Open);
    // The header gives the user's display name, while startCount took an id.
    QCOMPARE(header->started_by, u"Олег"_s);
    QCOMPARE(listCounts(*db).size(), 1);
    QCOMPARE(listCountUnknown(*db, count).size(), 1);
    // Adds to the owner's two scans made through the other handle, giving 3.
    const CountScanResult next = addCountScan(*db, count, u"77"_s, cashier);
    QCOMPARE(next.line->counted, 3.0);
    // The line remembers who counted it last, so the cashier replaces the owner.
    QCOMPARE(db->select(u"SELECT counted_by FROM count_lines WHERE variant_id = ?"_s, { variant })
                 .first()
                 .at(0)
                 .toLongLong(),
        cashier);
}

void TestStocktake::upgradeKeepsTheLedger()
{
    // A file of the release before the stocktake, with stock in it, opened by this one: the ledger
    // keeps every row, the new column is empty, and a count posts against the stock it had.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"qelbo.db"_s);
    QList<Migration> before = appMigrations();
    // Leaves the versions below 9, whose ledger has no count_id column yet.
    before.removeIf([](const Migration &m) { return m.version >= 9; });
    {
        // The inner block closes this handle before the file is opened again. The inserts rely on
        // the first product and the first variant getting id 1.
        auto db = HostDatabase::open(path, before);
        db->execute(u"INSERT INTO products (title) VALUES ('Азбука')"_s);
        db->execute(u"INSERT INTO variants (product_id, name, barcode) VALUES (1, '', '77')"_s);
        db->execute(u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 6, 'receipt')"_s);
    }
    // Opened without a list of its own, the file gets the migrations it lacks.
    auto db = HostDatabase::open(path);
    QCOMPARE(db->select(u"SELECT COUNT(*) FROM stock_movements WHERE count_id IS NULL"_s)
                 .first()
                 .at(0)
                 .toLongLong(),
        1);
    const qint64 count = startCount(*db, CountScope::Shop, std::nullopt, std::nullopt);
    // Variant 1 is the whole shop, so nothing stays uncounted and posting needs no confirmation: 4
    // - 6 = -2 brings 6 down to 4.
    setCountedQty(*db, count, 1, 4, std::nullopt);
    postCount(*db, count, false, std::nullopt);
    QCOMPARE(currentQty(*db, 1), 4.0);
}

QTEST_GUILESS_MAIN(TestStocktake)
#include "tst_stocktake.moc"
