/*
 * Posts sales through postSale on a fresh database and reads the tables back to check what was
 * stored. Payments must not be negative and must add up to the total to pay; otherwise the posting
 * fails and leaves no rows. A sale goes into the open shift of the current till, which init opens
 * before each test, and takes the next receipt number of that till. A post id makes a repeated
 * posting return the first sale. The last tests check how receipt numbers are written as text and
 * read back.
 */
#include "support/repository_fixture.h"

#include "core/base/app_error.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_documents.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// A sale's payments (cash, card or both, with the cash handed over and the change) and its receipt
// number per till, stored with the sale in one document, on a real file.
class TestSalePayments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so each run starts with no
    // sales and with numbering from 1.
    void init();
    void cleanup();

    void paymentsAddUpToTheTotal_data();
    void paymentsAddUpToTheTotal();
    void refusedPaymentsWriteNothing_data();
    void refusedPaymentsWriteNothing();
    void receiptNumbersRunPerTill();
    void saleTakesTheOpenShift();
    void retriedPostingCountsOnce();
    void formatReceiptNo_data();
    void formatReceiptNo();
    void parseReceiptNo_data();
    void parseReceiptNo();

private:
    std::unique_ptr<RepositoryFixture> f;
    qint64 a = 0; // sold at 1 000 kopecks a piece in these tests
};

void TestSalePayments::init()
{
    f = std::make_unique<RepositoryFixture>();
    a = f->firstVariant(f->addProduct(u"Азбука"_s, {}, { u"4600000000001"_s }));
    // Sales and returns go into the till's open shift.
    f->openShift();
}

void TestSalePayments::cleanup()
{
    f.reset();
}

Q_DECLARE_METATYPE(SalePayments)

using PaymentRows = QList<QVariantList>; // method, amount, cash received, change

void TestSalePayments::paymentsAddUpToTheTotal_data()
{
    QTest::addColumn<double>("qty");
    // When false, postSale gets no payments at all and the cash and card columns are not used.
    QTest::addColumn<bool>("given");
    QTest::addColumn<Kopecks>("cash");
    QTest::addColumn<Kopecks>("card");
    QTest::addColumn<QVariant>("received");
    QTest::addColumn<PaymentRows>("rows");
    // A null value serves twice: as cash received not being stated, and as NULL in the expected
    // row.
    const QVariant none;
    // 3 × 1 000 less a receipt discount of 100: 2 900 to pay.
    QTest::newRow("cash by default") << 3.0 << false << Kopecks(0) << Kopecks(0) << none
                                     << PaymentRows { { u"cash"_s, 2900, none, none } };
    // Change is what was handed over less the cash part: 5000 - 2900 = 2100.
    QTest::newRow("cash with change") << 3.0 << true << Kopecks(2900) << Kopecks(0) << QVariant(Kopecks(5000))
                                      << PaymentRows { { u"cash"_s, 2900, 5000, 2100 } };
    QTest::newRow("cash, exact") << 3.0 << true << Kopecks(2900) << Kopecks(0) << none
                                 << PaymentRows { { u"cash"_s, 2900, none, none } };
    QTest::newRow("card") << 3.0 << true << Kopecks(0) << Kopecks(2900) << none
                          << PaymentRows { { u"card"_s, 2900, none, none } };
    // Only the cash part has change: 1000 - 900 = 100. Card comes first because the stored rows
    // are read in order of method.
    QTest::newRow("both") << 3.0 << true << Kopecks(900) << Kopecks(2000) << QVariant(Kopecks(1000))
                          << PaymentRows { { u"card"_s, 2000, none, none }, { u"cash"_s, 900, 1000, 100 } };
    // The discount takes the whole of a sale of 0.1: it still has its payment, of 0.
    QTest::newRow("nothing to pay") << 0.1 << false << Kopecks(0) << Kopecks(0) << none
                                    << PaymentRows { { u"cash"_s, 0, none, none } };
}

void TestSalePayments::paymentsAddUpToTheTotal()
{
    QFETCH(double, qty);
    QFETCH(bool, given);
    QFETCH(Kopecks, cash);
    QFETCH(Kopecks, card);
    QFETCH(QVariant, received);
    QFETCH(PaymentRows, rows);
    const std::optional<SalePayments> payments = given
        ? std::optional(SalePayments {
            cash, card, received.isNull() ? std::nullopt : std::optional<Kopecks>(received.toLongLong()) })
        : std::nullopt;
    const PostedSale sale = postSale(*f->db, { { a, qty, 1000, 0 } }, 100, std::nullopt, payments);
    PaymentRows stored;
    for (const Row &row : f->db->select(u"SELECT method, amount_kopecks, cash_received, change_kopecks "
                                        "FROM sale_payments WHERE sale_id = ? ORDER BY method"_s,
             { sale.id }))
        stored.append(row.values());
    QCOMPARE(stored, rows);
    QCOMPARE(f->db->select(u"SELECT SUM(amount_kopecks) FROM sale_payments"_s).first().at(0).toLongLong(),
        f->db->select(u"SELECT total FROM sales"_s).first().at(0).toLongLong());
    QCOMPARE(sale.total, f->db->select(u"SELECT total FROM sales"_s).first().at(0).toLongLong());
}

void TestSalePayments::refusedPaymentsWriteNothing_data()
{
    QTest::addColumn<SalePayments>("payments");
    QTest::addColumn<QString>("message");
    const QString mismatch = texts::payments::sumMismatch(formatMoney(2900));
    QTest::newRow("short") << SalePayments { 2000, 800, {} } << mismatch;
    QTest::newRow("too much") << SalePayments { 2900, 1, {} } << mismatch;
    // The amounts do add up (-100 + 3000 = 2900), so a check of the sum alone would let this
    // through.
    QTest::newRow("card beyond the total")
        << SalePayments { -100, 3000, {} } << texts::payments::negativeAmount();
    QTest::newRow("negative received") << SalePayments { 2900, 0, -1 } << texts::payments::negativeAmount();
    // The sum is right here too (900 + 2000), but 500 handed over does not cover the 900 in cash.
    QTest::newRow("received less than the cash")
        << SalePayments { 900, 2000, 500 } << texts::payments::receivedTooLittle();
}

void TestSalePayments::refusedPaymentsWriteNothing()
{
    QFETCH(SalePayments, payments);
    QFETCH(QString, message);
    try {
        postSale(*f->db, { { a, 3, 1000, 0 } }, 100, std::nullopt, payments);
        QFAIL("the payments were taken");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), message);
    }
    // A refusal must leave no partial document: no sale, item, payment or movement.
    for (const QString &table : { u"sales"_s, u"sale_items"_s, u"sale_payments"_s, u"stock_movements"_s })
        QCOMPARE(f->count(table), 0);
}

void TestSalePayments::receiptNumbersRunPerTill()
{
    // The till is not passed in: postSale takes it from the setting, so the same call sells on
    // whichever till is set at that moment.
    const auto sell = [&] { return postSale(*f->db, { { a, 1, 1000, 0 } }, 0, std::nullopt); };
    const PostedSale first = sell();
    QCOMPARE(first.till, 1);
    QCOMPARE(first.receipt_no, 1);
    QCOMPARE(sell().receipt_no, 2);
    setSetting(*f->db, u"till"_s, u"2"_s);
    // A sale needs an open shift of its own till, and so far only till 1 has one.
    f->openShift(); // the second till's drawer
    const PostedSale other = sell();
    QCOMPARE(other.till, 2);
    QCOMPARE(other.receipt_no, 1);
    // A setting that is not a number falls back to till 1. Its shift is still open and its
    // numbering goes on after 1 and 2, so the next sale is number 3.
    setSetting(*f->db, u"till"_s, u"не число"_s);
    QCOMPARE(tillNumber(*f->db), 1);
    QCOMPARE(sell().receipt_no, 3);
    QCOMPARE(f->db->select(u"SELECT till, receipt_no FROM sales ORDER BY id"_s).size(), 4);
    // The number is the sale's own: two sales of a till never share one.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, f->db->execute(u"UPDATE sales SET receipt_no = 1 WHERE id = ?"_s, { first.id + 1 }));
    // What postSale gave before, the id, still comes from it.
    const qint64 id = sell();
    // PostedSale converts to its id. This is the fifth sale, after two on till 1, one on till 2
    // and one more on till 1, hence first.id + 4.
    QCOMPARE(id, first.id + 4);
}

// A posting whose answer was lost is sent again with its id: the sale it made is the answer, and
// nothing counts twice, whichever handle retries it; a new id is a new sale.
void TestSalePayments::retriedPostingCountsOnce()
{
    const QString id = newPostId();
    QVERIFY(id != newPostId());
    const QList<SaleLine> lines { { a, 2, 1000, 0 } };
    const SalePayments paid { 500, 1500, 500 };
    const PostedSale first = postSale(*f->db, lines, 0, std::nullopt, paid, id);
    const PostedSale again = postSale(*f->db, lines, 0, std::nullopt, paid, id);
    // A second handle on the same database shows that the id is looked up in the stored data and
    // not merely remembered by the first handle.
    const std::unique_ptr<Database> other = f->openAnother();
    const PostedSale elsewhere = postSale(*other, lines, 0, std::nullopt, paid, id);
    for (const PostedSale &answer : { again, elsewhere }) {
        QCOMPARE(answer.id, first.id);
        QCOMPARE(answer.till, first.till);
        QCOMPARE(answer.receipt_no, first.receipt_no);
        QCOMPARE(answer.total, 2000);
    }
    QCOMPARE(f->count(u"sales"_s), 1);
    QCOMPARE(f->count(u"sale_items"_s), 1);
    QCOMPARE(f->count(u"sale_payments"_s), 2);
    // No stock was received, so one sale of 2 leaves -2; a posting counted twice would leave -4.
    QCOMPARE(currentQty(*f->db, a), -2.0);
    const PostedSale next = postSale(*f->db, lines, 0, std::nullopt, paid, newPostId());
    QCOMPARE(next.receipt_no, first.receipt_no + 1);
    QCOMPARE(currentQty(*f->db, a), -4.0);
    // The id is the sale's own: a second sale never carries it.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, f->db->execute(u"UPDATE sales SET post_id = ? WHERE id = ?"_s, { id, next.id }));
}

void TestSalePayments::saleTakesTheOpenShift()
{
    // With the till's shift closed a sale is refused, and it goes into the open shift of its own
    // till once there is one again.
    f->db->execute(u"UPDATE shifts SET closed_at = datetime('now')"_s);
    QVERIFY_THROWS_EXCEPTION(AppError, postSale(*f->db, { { a, 1, 1000, 0 } }, 0, std::nullopt));
    QCOMPARE(f->count(u"sales"_s), 0);
    const qint64 open = f->db->execute(u"INSERT INTO shifts (till) VALUES (1)"_s).lastInsertId;
    // This shift is opened after the one for till 1, so simply taking the newest open shift would
    // fail the check below.
    f->db->execute(u"INSERT INTO shifts (till) VALUES (2)"_s);
    const PostedSale sale = postSale(*f->db, { { a, 1, 1000, 0 } }, 0, std::nullopt);
    QCOMPARE(
        f->db->select(u"SELECT shift_id FROM sales WHERE id = ?"_s, { sale.id }).first().at(0).toLongLong(),
        open);
}

void TestSalePayments::formatReceiptNo_data()
{
    QTest::addColumn<qint64>("till");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("text");
    // Till 1 is written without a prefix, while tills 2 and 12 put theirs before a dash.
    QTest::newRow("first till") << qint64(1) << qint64(153) << u"000153"_s;
    QTest::newRow("second till") << qint64(2) << qint64(153) << u"2-000153"_s;
    // Six digits are the least width, not a limit: a longer number is kept whole.
    QTest::newRow("beyond six digits") << qint64(1) << qint64(1234567) << u"1234567"_s;
    QTest::newRow("till 12") << qint64(12) << qint64(1) << u"12-000001"_s;
}

void TestSalePayments::formatReceiptNo()
{
    QFETCH(qint64, till);
    QFETCH(qint64, number);
    QFETCH(QString, text);
    // The leading :: is needed because the test method of the same name hides the free function.
    QCOMPARE(::formatReceiptNo(till, number), text);
    QCOMPARE(::parseReceiptNo(text), (std::optional<ReceiptNo> { ReceiptNo { till, number } }));
    QCOMPARE(texts::payments::receiptNo(text), u"Чек № "_s + text);
}

void TestSalePayments::parseReceiptNo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("defaultTill");
    QTest::addColumn<qint64>("till"); // 0: nothing read
    QTest::addColumn<qint64>("number");
    QTest::newRow("plain") << u"153"_s << qint64(1) << qint64(1) << qint64(153);
    QTest::newRow("leading zeros") << u"000153"_s << qint64(1) << qint64(1) << qint64(153);
    QTest::newRow("of this till") << u"153"_s << qint64(3) << qint64(3) << qint64(153);
    QTest::newRow("with the sign") << u"№ 153"_s << qint64(1) << qint64(1) << qint64(153);
    // A till in the text wins over the default: the default is 1, the result 2.
    QTest::newRow("with spaces") << u" 2 - 000153 "_s << qint64(1) << qint64(2) << qint64(153);
    QTest::newRow("empty") << QString() << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("zero") << u"000000"_s << qint64(1) << qint64(0) << qint64(0);
    // One character that is not a digit rejects the whole text; 15 is not read from it.
    QTest::newRow("letters") << u"15а"_s << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("two dashes") << u"1-2-3"_s << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("no till") << u"-153"_s << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("negative") << u"2--153"_s << qint64(1) << qint64(0) << qint64(0);
    // Sixteen digits still fit in qint64, so the refusal comes from a limit of the parser and not
    // from overflow.
    QTest::newRow("too long") << u"1234567890123456"_s << qint64(1) << qint64(0) << qint64(0);
}

void TestSalePayments::parseReceiptNo()
{
    QFETCH(QString, text);
    QFETCH(qint64, defaultTill);
    QFETCH(qint64, till);
    QFETCH(qint64, number);
    const std::optional<ReceiptNo> expected
        = till == 0 ? std::nullopt : std::optional(ReceiptNo { till, number });
    QCOMPARE(::parseReceiptNo(text, defaultTill), expected);
}

// No test here needs a GUI, so a core application is enough; the moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSalePayments)
#include "tst_sale_payments.moc"
