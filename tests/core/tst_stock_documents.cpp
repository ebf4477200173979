/*
 * Posts sales, receipts, write-offs and imported stock into a new database, then reads the tables
 * back to check what was stored. Before each test or data row, init() makes the fixture, two
 * variants, a user and an open shift that the bodies share through f, a and b. Success cases
 * compare document heads, lines and ledger rows with the stock figures. Failure cases expect an
 * exception and then count rows, since a refused document must leave nothing behind. Tables of
 * cases are built before init() runs, so they can't use the fixture or the variant ids.
 */
#include "support/repository_fixture.h"

#include "core/storage/stock_documents.h"

#include <QtTest>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

// QtTest runs each private slot as a test, apart from init(), cleanup() and the _data slots; a
// slot named X_data supplies the rows that X reads with QFETCH.
class TestStockDocuments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void lineTotal_data();
    void lineTotal();
    void saleStoresLinesAndCappedDiscount_data();
    void saleStoresLinesAndCappedDiscount();
    void sellingBelowZeroIsAllowed();
    void failingLineLeavesNoSale();
    void receiptUpdatesPurchasePrices();
    void writeoffAndImportMovements();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void productWithOpeningStock_data();
    void productWithOpeningStock();
    void failingOpeningLeavesNoProduct_data();
    void failingOpeningLeavesNoProduct();
    void liveStockOfEachVariant();
    void saleShortOfStock_data();
    void saleShortOfStock();

private:
    // Replaced before each test or data row, so row counts and ids from one never reach the next.
    std::unique_ptr<RepositoryFixture> f;
    qint64 a = 0; // variant of "А", price 3333
    qint64 b = 0; // variant of "Б", price 199
};

// QtTest calls this before each data row as well as each plain test, so a body can count rows from
// a known start.
void TestStockDocuments::init()
{
    f = std::make_unique<RepositoryFixture>();
    // "А" has to be added first: later checks load product 1 and expect to find this one. Its
    // barcode "1" is also the one reused to provoke a clash in failingOpeningLeavesNoProduct().
    a = f->firstVariant(f->addProduct(u"А"_s, {}, { u"1"_s }));
    b = f->firstVariant(f->addProduct(u"Б"_s, {}, { u"2"_s }));
    // Documents below are posted either with user id 1 or with std::nullopt; this row is the user
    // behind the former.
    f->db->execute(
        u"INSERT INTO users (email, display_name, role) VALUES ('k@shop.ru', 'Касса', 'cashier')"_s);
    f->openShift();
}

void TestStockDocuments::cleanup()
{
    // QtTest calls cleanup() after a failed body too, so the fixture is released on that path as
    // well.
    f.reset();
}

void TestStockDocuments::lineTotal_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("3 x 3333") << 3.0 << qint64(3333) << qint64(0) << qint64(9999);
    // 0.5 x 199 is 99.5, and the half goes up to 100.
    QTest::newRow("half up: 0.5 x 199") << 0.5 << qint64(199) << qint64(0) << qint64(100);
    // 0.3 x 3 is 0.9, which becomes 1: the amount is rounded to the nearest unit, not cut down to
    // 0.
    QTest::newRow("below half: 0.3 x 3") << 0.3 << qint64(3) << qint64(0) << qint64(1);
    QTest::newRow("kilograms: 1.25 x 1000") << 1.25 << qint64(1000) << qint64(0) << qint64(1250);
    // 1.1 has no exact binary form, yet the amount must still come out as 165.
    QTest::newRow("binary fraction: 1.1 x 150") << 1.1 << qint64(150) << qint64(0) << qint64(165);
    QTest::newRow("less discount") << 2.0 << qint64(500) << qint64(150) << qint64(850);
    QTest::newRow("discount equals gross") << 2.0 << qint64(500) << qint64(1000) << qint64(0);
    // 500 less 501 would be -1; the result stops at 0, so a line never pays money back.
    QTest::newRow("discount above gross") << 1.0 << qint64(500) << qint64(501) << qint64(0);
    QTest::newRow("negative quantity") << -2.0 << qint64(100) << qint64(0) << qint64(0);
    // -99.5 rounds towards plus infinity, to -99, and a negative amount pays nothing.
    QTest::newRow("negative half") << -0.5 << qint64(199) << qint64(-100) << qint64(1);
    QTest::newRow("zero quantity") << 0.0 << qint64(100) << qint64(0) << qint64(0);
    // NaN compares false with everything and converting it to an integer is undefined in C++, so
    // it has to be turned into 0 before any conversion.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(100) << qint64(0) << qint64(0);
}

void TestStockDocuments::lineTotal()
{
    QFETCH(double, qty);
    QFETCH(qint64, price);
    QFETCH(qint64, discount);
    QFETCH(qint64, expected);
    // The leading :: is required: inside this class the plain name finds the test slot, which
    // takes no arguments. The 1 fills the variant id, and no database is involved.
    QCOMPARE(::lineTotal({ 1, qty, price, discount }), expected);
}

void TestStockDocuments::saleStoresLinesAndCappedDiscount_data()
{
    QTest::addColumn<qint64>("receiptDiscount");
    QTest::addColumn<qint64>("storedDiscount");
    QTest::addColumn<qint64>("total");
    // Lines: 3 x 3333 less 999 = 9000, and 0.5 x 199 less 0 = 100; subtotal 9100.
    QTest::newRow("no receipt discount") << qint64(0) << qint64(0) << qint64(9100);
    // The receipt discount comes off the subtotal after the line discounts: 9100 - 100 = 9000.
    QTest::newRow("receipt discount") << qint64(100) << qint64(100) << qint64(9000);
    // What is stored is the discount actually applied, 9100 and not the 50000 asked for, so
    // subtotal less discount still equals total.
    QTest::newRow("capped at subtotal") << qint64(50000) << qint64(9100) << qint64(0);
}

void TestStockDocuments::saleStoresLinesAndCappedDiscount()
{
    QFETCH(qint64, receiptDiscount);
    QFETCH(qint64, storedDiscount);
    QFETCH(qint64, total);

    // A line is variant, quantity, price, line discount; after the lines come the receipt discount
    // and the user.
    const qint64 saleId = postSale(*f->db, { { a, 3, 3333, 999 }, { b, 0.5, 199, 0 } }, receiptDiscount, 1);
    const Row sale = f->db->select(u"SELECT * FROM sales WHERE id = ?"_s, { saleId }).first();
    QCOMPARE(sale.value(u"user_id").toLongLong(), 1);
    // The subtotal stays 9100 in each data row: line discounts are already inside it, the receipt
    // discount is not.
    QCOMPARE(sale.value(u"subtotal").toLongLong(), 9100);
    QCOMPARE(sale.value(u"discount").toLongLong(), storedDiscount);
    QCOMPARE(sale.value(u"total").toLongLong(), total);

    // The receipt discount is not spread over the items.
    const QList<Row> items
        = f->db->select(u"SELECT * FROM sale_items WHERE sale_id = ? ORDER BY id"_s, { saleId });
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].value(u"variant_id").toLongLong(), a);
    QCOMPARE(items[0].value(u"qty").toDouble(), 3.0);
    QCOMPARE(items[0].value(u"price").toLongLong(), 3333);
    QCOMPARE(items[0].value(u"discount").toLongLong(), 999);
    // 3 x 3333 = 9999, less the line's own 999, gives 9000 even when a receipt discount was
    // applied.
    QCOMPARE(items[0].value(u"total").toLongLong(), 9000);
    QCOMPARE(items[1].value(u"total").toLongLong(), 100);

    // No WHERE is needed: the products of init() came without stock, so the ledger holds just this
    // sale, one movement per line in line order.
    const QList<Row> moves = f->db->select(u"SELECT * FROM stock_movements ORDER BY id"_s);
    QCOMPARE(moves.size(), 2);
    // The ledger is signed: 3 sold is stored as -3.
    QCOMPARE(moves[0].value(u"delta").toDouble(), -3.0);
    QCOMPARE(moves[0].value(u"kind").toString(), u"sale"_s);
    QCOMPARE(moves[0].value(u"sale_id").toLongLong(), saleId);
    QCOMPARE(moves[0].value(u"user_id").toLongLong(), 1);
    QVERIFY(moves[0].value(u"receipt_id").isNull());
    QCOMPARE(moves[1].value(u"delta").toDouble(), -0.5);
    QCOMPARE(currentQty(*f->db, b), -0.5);
}

void TestStockDocuments::sellingBelowZeroIsAllowed()
{
    // A variant that has never moved reads as 0.
    QCOMPARE(currentQty(*f->db, a), 0.0);
    postReceipt(*f->db, { { a, 2, 100 } }, std::nullopt, {}, std::nullopt);
    postSale(*f->db, { { a, 5, 3333, 0 } }, 0, std::nullopt);
    // 0 + 2 - 5 = -3: the sale is neither refused nor cut down to the 2 in stock.
    QCOMPARE(currentQty(*f->db, a), -3.0);
    QCOMPARE(f->db->select(u"SELECT user_id FROM sales"_s).first().value(u"user_id").isNull(), true);
    // An id that belongs to no variant also reads as 0 and raises no error.
    QCOMPARE(currentQty(*f->db, 9999), 0.0);
}

// A sale is one document: a line the engine refuses takes back the head and the earlier lines.
void TestStockDocuments::failingLineLeavesNoSale()
{
    try {
        // The bad line comes second, so the first one has to be undone along with the head.
        postSale(*f->db, { { a, 1, 100, 0 }, { 9999, 1, 100, 0 } }, 0, 1);
        QFAIL("a sale of an unknown variant was posted");
    } catch (const DatabaseError &e) {
        // SQLite reports a broken foreign key without naming it, while PostgreSQL gives the
        // constraint's name, so both forms are passed in.
        QVERIFY2(testEngine::refusal(e, u"FOREIGN KEY constraint failed"_s, u"sale_items_variant_id_fkey"_s),
            qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, postReceipt(*f->db, { { a, 1, 100 }, { 9999, 1, 100 } }, std::nullopt, {}, 1));
    // Here the line is good and the supplier is the unknown one, so the document's head is what
    // gets refused.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, postReceipt(*f->db, { { a, 1, 100 } }, 9999, {}, 1));
    for (const QString &table :
        { u"sales"_s, u"sale_items"_s, u"receipts"_s, u"receipt_items"_s, u"stock_movements"_s })
        QCOMPARE(f->count(table), 0);
    QCOMPARE(loadProduct(*f->db, 1).variants[0].purchase_price, 100);

    // The handle is usable afterwards, and the next document stands on its own.
    postSale(*f->db, { { a, 1, 100, 0 } }, 0, 1);
    QCOMPARE(f->count(u"sales"_s), 1);
    // -1 is this sale alone; a movement left over from the refused sale or receipts would shift
    // it.
    QCOMPARE(currentQty(*f->db, a), -1.0);
}

void TestStockDocuments::receiptUpdatesPurchasePrices()
{
    const qint64 supplier = createSupplier(*f->db, u"Поставщик"_s, {}, {});
    // A receipt line is variant, quantity, purchase price. "А" appears twice with different prices
    // to show which one stays on the variant.
    const qint64 id = postReceipt(
        *f->db, { { a, 10, 150 }, { b, 2.5, 0 }, { a, 1, 175 } }, supplier, u"  накладная 7  "_s, 1);
    const Row receipt = f->db->select(u"SELECT * FROM receipts WHERE id = ?"_s, { id }).first();
    QCOMPARE(receipt.value(u"supplier_id").toLongLong(), supplier);
    QCOMPARE(receipt.value(u"note").toString(), u"накладная 7"_s);
    // Repeated variants are not merged: three lines in, three items stored, and three movements
    // below.
    QCOMPARE(f->count(u"receipt_items"_s), 3);
    // The later line of the same variant leaves its price; a price of 0 is a price.
    QCOMPARE(findByBarcode(*f->db, u"1"_s)->purchase_price, 175);
    QCOMPARE(findByBarcode(*f->db, u"2"_s)->purchase_price, 0);
    // Both lines of "А" count towards its stock: 10 + 1 = 11.
    QCOMPARE(currentQty(*f->db, a), 11.0);
    QCOMPARE(currentQty(*f->db, b), 2.5);
    const QList<Row> moves
        = f->db->select(u"SELECT * FROM stock_movements WHERE receipt_id = ? ORDER BY id"_s, { id });
    QCOMPARE(moves.size(), 3);
    QCOMPARE(moves[1].value(u"kind").toString(), u"receipt"_s);
    QCOMPARE(moves[1].value(u"delta").toDouble(), 2.5);

    // A note of spaces is trimmed to nothing and stored as NULL, not as an empty string; a missing
    // supplier and user are NULL too.
    const qint64 opening = postReceipt(*f->db, { { b, 1, 10 } }, std::nullopt, u"   "_s, std::nullopt);
    const Row bare = f->db->select(u"SELECT * FROM receipts WHERE id = ?"_s, { opening }).first();
    QVERIFY(bare.value(u"supplier_id").isNull());
    QVERIFY(bare.value(u"user_id").isNull());
    QVERIFY(bare.value(u"note").isNull());
}

void TestStockDocuments::writeoffAndImportMovements()
{
    // The caller gives a write-off as a positive quantity; the ledger stores it negated.
    postWriteoff(*f->db, a, 2, u"damaged"_s, u"  подмокла  "_s, 1);
    postWriteoff(*f->db, a, 0.5, u"other"_s, u" "_s, std::nullopt);
    // Import takes a signed change and stores it as given, so -2 lowers the stock.
    postImportStock(*f->db, b, -2, 1);
    postImportStock(*f->db, b, 7.25, std::nullopt);
    // An unlisted reason is refused by the engine, hence DatabaseError; the count of four below
    // shows that it left no movement.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, postWriteoff(*f->db, a, 1, u"stolen"_s, {}, 1));

    const QList<Row> moves = f->db->select(u"SELECT * FROM stock_movements ORDER BY id"_s);
    QCOMPARE(moves.size(), 4);
    QCOMPARE(moves[0].value(u"kind").toString(), u"writeoff"_s);
    QCOMPARE(moves[0].value(u"delta").toDouble(), -2.0);
    QCOMPARE(moves[0].value(u"reason").toString(), u"damaged"_s);
    QCOMPARE(moves[0].value(u"note").toString(), u"подмокла"_s);
    QVERIFY(moves[1].value(u"note").isNull());
    QVERIFY(moves[1].value(u"user_id").isNull());
    // Imported stock shares the kind "receipt" with real receipts; what tells it apart is the
    // empty receipt_id and the fixed note.
    QCOMPARE(moves[2].value(u"kind").toString(), u"receipt"_s);
    QCOMPARE(moves[2].value(u"delta").toDouble(), -2.0);
    QCOMPARE(moves[2].value(u"note").toString(), u"Импорт"_s);
    QVERIFY(moves[2].value(u"receipt_id").isNull());
    QVERIFY(moves[2].value(u"sale_id").isNull());
    QCOMPARE(currentQty(*f->db, a), -2.5);
    QCOMPARE(currentQty(*f->db, b), 5.25);
}

using Posting = std::function<void(Database &, qint64 variant)>;
// Lets a test data column hold a Posting. The database and variant are parameters because the rows
// are built before init() has created either.
Q_DECLARE_METATYPE(Posting)

void TestStockDocuments::badInputWritesNothing_data()
{
    QTest::addColumn<Posting>("posting");
    QTest::addColumn<QString>("message");
    // The lambdas below must capture these by value: they run in the test body, after this
    // function has returned.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString qty = u"Количество должно быть конечным числом"_s;
    // The bad line comes last, so a check made only after the first writes would leave rows behind.
    QTest::newRow("sale nan") << Posting([=](Database &db, qint64 v) {
        postSale(db, { { v, 1, 100, 0 }, { v, nan, 100, 0 } }, 0, 1);
    }) << qty;
    QTest::newRow("sale inf") << Posting([=](Database &db, qint64 v) {
        postSale(db, { { v, 1, 100, 0 }, { v, -inf, 100, 0 } }, 0, 1);
    }) << qty;
    // 1e300 is finite and passes the quantity check, but 1e300 x 100 cannot fit in a qint64, so
    // the amount needs a check of its own.
    QTest::newRow("sale huge amount") << Posting([=](Database &db, qint64 v) {
        postSale(db, { { v, 1, 100, 0 }, { v, 1e300, 100, 0 } }, 0, 1);
    }) << u"Сумма строки слишком велика"_s;
    // As a double the largest qint64 rounds up to 2^63, one past the range, so even a quantity of
    // 1 is too much.
    QTest::newRow("sale huge price") << Posting([=](Database &db, qint64 v) {
        postSale(db, { { v, 1, std::numeric_limits<qint64>::max(), 0 } }, 0, 1);
    }) << u"Сумма строки слишком велика"_s;
    // lineTotal() itself accepts a negative discount and would give 100 + 50 = 150, so postSale()
    // has to refuse it.
    QTest::newRow("sale negative line discount") << Posting([=](Database &db, qint64 v) {
        postSale(db, { { v, 1, 100, 0 }, { v, 1, 100, -50 } }, 0, 1);
    }) << u"Скидка не может быть отрицательной"_s;
    QTest::newRow("sale negative receipt discount") << Posting([=](Database &db, qint64 v) {
        postSale(db, { { v, 1, 100, 0 } }, -1, 1);
    }) << u"Скидка не может быть отрицательной"_s;
    QTest::newRow("receipt nan") << Posting([=](Database &db, qint64 v) {
        postReceipt(db, { { v, 1, 100 }, { v, nan, 100 } }, std::nullopt, {}, 1);
    }) << qty;
    QTest::newRow("receipt inf") << Posting([=](Database &db, qint64 v) {
        postReceipt(db, { { v, 1, 100 }, { v, inf, 100 } }, std::nullopt, {}, 1);
    }) << qty;
    QTest::newRow("writeoff nan") << Posting([=](Database &db, qint64 v) {
        postWriteoff(db, v, nan, u"lost"_s, {}, 1);
    }) << qty;
    QTest::newRow("writeoff inf") << Posting([=](Database &db, qint64 v) {
        postWriteoff(db, v, inf, u"lost"_s, {}, 1);
    }) << qty;
    QTest::newRow("import nan") << Posting([=](Database &db, qint64 v) { postImportStock(db, v, nan, 1); })
                                << qty;
    QTest::newRow("import -inf") << Posting([=](Database &db, qint64 v) { postImportStock(db, v, -inf, 1); })
                                 << qty;
}

void TestStockDocuments::badInputWritesNothing()
{
    QFETCH(Posting, posting);
    QFETCH(QString, message);
    try {
        posting(*f->db, a);
        QFAIL("bad input was posted");
    } catch (const DatabaseError &e) {
        // A DatabaseError means a statement was run before the input was checked; the refusal has
        // to be an AppError with the row's message.
        QFAIL(qPrintable(u"reached the engine: "_s + e.message()));
    } catch (const AppError &e) {
        QCOMPARE(e.message(), message);
    }
    for (const QString &table :
        { u"sales"_s, u"sale_items"_s, u"receipts"_s, u"receipt_items"_s, u"stock_movements"_s })
        QCOMPARE(f->count(table), 0);
    QCOMPARE(loadProduct(*f->db, 1).variants[0].purchase_price, 100);
}

namespace {

// Variant ids of 0 mark records not stored yet. The barcodes are built from the title, so products
// with different titles don't clash.
ProductRecord twoVariants(const QString &title)
{
    ProductRecord p;
    p.title = title;
    p.variants = { { 0, u"Твёрдая"_s, {}, title + u"-1"_s, 100, 250 },
        { 0, u"Мягкая"_s, {}, title + u"-2"_s, 80, 200 } };
    return p;
}

} // namespace

void TestStockDocuments::productWithOpeningStock_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("expected"); // the first variant's stock afterwards
    QTest::newRow("new, opening stock") << false << 2.5 << 2.5;
    QTest::newRow("new, none") << false << 0.0 << 0.0;
    // A negative opening quantity is ignored without an error, and the product is still saved.
    QTest::newRow("new, negative posts nothing") << false << -3.0 << 0.0;
    // Opening stock belongs to a product's first save; on a later save the 4 is dropped.
    QTest::newRow("stored takes none") << true << 4.0 << 0.0;
}

void TestStockDocuments::productWithOpeningStock()
{
    QFETCH(bool, stored);
    QFETCH(double, opening);
    QFETCH(double, expected);
    ProductRecord product = twoVariants(u"Атлас"_s);
    if (stored) {
        product.id = saveProduct(*f->db, product);
        // Loading it back gives the variants their stored ids; the local record still has 0 and
        // would pass them off as new.
        product = loadProduct(*f->db, product.id);
        // Still id 0, so this save adds a third variant, and even that one gets no opening stock.
        product.variants.append({ 0, u"Подарочная"_s, {}, {}, 300, 900 });
    }
    const qint64 id = saveProductWithOpening(*f->db, product, opening, 12000);
    const QList<qint64> variants = f->variantIds(id);
    QCOMPARE(variants.size(), stored ? 3 : 2);
    QCOMPARE(currentQty(*f->db, variants.first()), expected);
    QCOMPARE(currentQty(*f->db, variants.last()), 0.0);
    QCOMPARE(f->count(u"receipts"_s), expected > 0 ? 1 : 0);
    if (expected > 0) {
        // The editor's opening receipt: the first variant, at the price typed, without supplier, note
        // or user.
        const Row r
            = f->db
                  ->select(u"SELECT r.supplier_id, r.user_id, r.note, i.variant_id, i.qty, "
                           "i.purchase_price FROM receipts r JOIN receipt_items i ON i.receipt_id = r.id"_s)
                  .first();
        QVERIFY(r.value(u"supplier_id").isNull());
        QVERIFY(r.value(u"user_id").isNull());
        QVERIFY(r.value(u"note").isNull());
        QCOMPARE(r.value(u"variant_id").toLongLong(), variants.first());
        QCOMPARE(r.value(u"purchase_price").toLongLong(), 12000);
        // The opening receipt sets the variant's purchase price as other receipts do: 100 from the
        // record becomes 12000.
        QCOMPARE(loadProduct(*f->db, id).variants.first().purchase_price, 12000);
    }
}

void TestStockDocuments::failingOpeningLeavesNoProduct_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<bool>("takenBarcode");
    // The product, its variants and the receipt are one document: whichever part fails, none stays.
    QTest::newRow("opening stock refused") << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("second variant refused") << 5.0 << true;
}

void TestStockDocuments::failingOpeningLeavesNoProduct()
{
    QFETCH(double, opening);
    QFETCH(bool, takenBarcode);
    ProductRecord product = twoVariants(u"Атлас"_s);
    // Clashing on the second variant leaves the product and first variant valid, so they too have
    // to be undone.
    if (takenBarcode)
        product.variants[1].barcode = u"1"_s; // the barcode of "А"
    const qint64 products = f->count(u"products"_s);
    QVERIFY_THROWS_EXCEPTION(AppError, saveProductWithOpening(*f->db, product, opening, 12000));
    QCOMPARE(f->count(u"products"_s), products);
    // The two are "А" and "Б" from init().
    QCOMPARE(f->count(u"variants"_s), 2);
    for (const QString &table :
        { u"receipts"_s, u"receipt_items"_s, u"stock_movements"_s, u"stock_totals"_s })
        QCOMPARE(f->count(table), 0);

    // The handle is usable afterwards.
    product = twoVariants(u"Глобус"_s);
    // Another title means other barcodes, and the opening quantity of 1 is valid, so this save
    // must succeed.
    const qint64 id = saveProductWithOpening(*f->db, product, 1, 100);
    QCOMPARE(currentQty(*f->db, f->firstVariant(id)), 1.0);
}

void TestStockDocuments::liveStockOfEachVariant()
{
    postReceipt(*f->db, { { a, 2, 100 } }, std::nullopt, {}, std::nullopt);
    postSale(*f->db, { { b, 0.5, 199, 0 } }, 0, std::nullopt);
    // In the order asked, repeats included; a variant not stored yet has no stock, one that never
    // moved has 0.
    const QList<std::optional<double>> expected { 2.0, std::nullopt, -0.5, 0.0, 2.0 };
    // Id 0 is a record not saved yet and gives no value, while 9999 is merely an id without
    // movements and gives 0.
    QCOMPARE(currentQtys(*f->db, { a, 0, b, 9999, a }), expected);
    QVERIFY(currentQtys(*f->db, {}).isEmpty());
}

// Lines of a sale as (variant, quantity): 0 is "А", 1 is "Б", 2 a variant that never moved.
using Asked = QList<std::pair<int, double>>;
// The cases use positions 0 to 2 in place of ids, since the variants don't exist when the rows are
// built.
Q_DECLARE_METATYPE(Asked)

void TestStockDocuments::saleShortOfStock_data()
{
    // The shop holds 2 of "А" and -1 of "Б".
    QTest::addColumn<Asked>("asked");
    QTest::addColumn<bool>("expected");
    QTest::newRow("no lines") << Asked {} << false;
    // Asking for exactly what is there, 2 of 2, is not short; the next row shows that 0.001 more
    // is.
    QTest::newRow("all of the stock") << Asked { { 0, 2 } } << false;
    QTest::newRow("a gram above it") << Asked { { 0, 2.001 } } << true;
    QTest::newRow("below zero already") << Asked { { 1, 1 } } << true;
    QTest::newRow("never moved") << Asked { { 2, 1 } } << true;
    QTest::newRow("the second line short") << Asked { { 0, 1 }, { 2, 1 } } << true;
    // A quantity of 0 is not short even of an empty stock, and 1.5 is within 2.
    QTest::newRow("every line within its stock") << Asked { { 0, 1.5 }, { 2, 0 } } << false;
}

void TestStockDocuments::saleShortOfStock()
{
    QFETCH(Asked, asked);
    QFETCH(bool, expected);
    // The order must match the positions in Asked; "В" is added here and gets no movements.
    const qint64 variants[] = { a, b, f->firstVariant(f->addProduct(u"В"_s, {}, { u"3"_s })) };
    postReceipt(*f->db, { { a, 2, 100 } }, std::nullopt, {}, std::nullopt);
    // Selling 1 of "Б" from nothing brings it to the -1 the cases count on.
    postSale(*f->db, { { b, 1, 199, 0 } }, 0, std::nullopt);
    QList<SaleLine> lines;
    for (const auto &[variant, qty] : asked)
        lines.append({ variants[variant], qty, 100, 0 });
    QCOMPARE(anyLineShort(*f->db, lines), expected);
}

// The guiless main starts a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestStockDocuments)
#include "tst_stock_documents.moc"
