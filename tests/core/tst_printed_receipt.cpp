/*
 * Checks the receipt from two sides: hand-filled PrintedReceipt values go through receiptRows,
 * while posted sales and returns are read back with saleReceipt and returnReceipt. A return is
 * followed the whole way, from the posted sale to the printed rows. The rows are flattened to
 * "left|right" strings by one helper, so a test can find a known row and compare those after it.
 * Each test, and each row of a data table, gets its own database with two products, a cashier and
 * an open shift. Money is in kopecks: 100000 is 1 000 ₽.
 */
#include "support/repository_fixture.h"

#include "core/base/app_error.h"
#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/sales/printed_receipt.h"
#include "core/storage/receipt_print_queries.h"
#include "core/storage/returns_repository.h"
#include "core/storage/stock_documents.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The printed receipt's content: the rows a sale and a return print, read back from real documents
// on a real file, and the shop's details that head them.
class TestPrintedReceipt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void paymentRows_data();
    void paymentRows();
    void lineWithDiscountShowsGrossDiscountAndAmount();
    void headNamesShopAddressAndInnWhenSet();
    void saleReadBackAsPosted();
    void returnReadBackWithItsSale();
    void innIsTenOrTwelveDigits_data();
    void innIsTenOrTwelveDigits();
    void badInnStoresNothing();

private:
    // Shares its name with the namespace texts. Lookup of a name before :: ignores functions, so
    // texts::slip still reaches the namespace inside the class.
    static QStringList texts(const QList<ReceiptRow> &rows);
    std::unique_ptr<RepositoryFixture> f;
    // book and sweets hold variant ids, not product ids, since sale lines refer to variants. They
    // are valid only for the current fixture.
    qint64 book = 0, sweets = 0, cashier = 0;
};

void TestPrintedReceipt::init()
{
    f = std::make_unique<RepositoryFixture>();
    book = f->firstVariant(f->addProduct(u"Мастер и Маргарита"_s, {}, { u"9785170000001"_s }));
    sweets = f->firstVariant(f->addProduct(u"Конфеты"_s, {}, { u"4600000000013"_s }));
    // Lets the sweets be sold in fractions: the 0.75 sold below is read back with the unit kg.
    f->sellByWeight(sweets);
    cashier = f->addUser(u"k@s.ru"_s, u"Кира"_s, u"cashier"_s);
    f->openShift();
}

void TestPrintedReceipt::cleanup()
{
    // Qt Test calls cleanup after a failed test as well, so the next one does not inherit its
    // database.
    f.reset();
}

QStringList TestPrintedReceipt::texts(const QList<ReceiptRow> &rows)
{
    QStringList out;
    for (const ReceiptRow &row : rows)
        out.append(row.right.isEmpty() ? row.left : row.left + u'|' + row.right);
    return out;
}

// Qt Test's addColumn needs the type declared to the meta-object system. The macro must stand at
// global scope and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<Kopecks>)

// Which payment rows a receipt of 1 000 ₽ prints for each way of paying.
void TestPrintedReceipt::paymentRows_data()
{
    QTest::addColumn<Kopecks>("cash");
    QTest::addColumn<Kopecks>("card");
    QTest::addColumn<std::optional<Kopecks>>("received");
    QTest::addColumn<QStringList>("expected");
    const QString cash = texts::slip::cash(), card = texts::slip::card();
    QTest::newRow("cash, exact") << Kopecks(100000) << Kopecks(0) << std::optional<Kopecks>()
                                 << QStringList { cash + u'|' + formatMoney(100000) };
    // 1 500 ₽ handed over for 1 000 ₽ leaves 500 ₽ of change. The received and change rows appear
    // because a received sum is set; the exact payment above has none.
    QTest::newRow("cash with change") << Kopecks(100000) << Kopecks(0) << std::optional<Kopecks>(150000)
                                      << QStringList { cash + u'|' + formatMoney(100000),
                                             texts::slip::received() + u'|' + formatMoney(150000),
                                             texts::slip::change() + u'|' + formatMoney(50000) };
    QTest::newRow("card") << Kopecks(0) << Kopecks(100000) << std::optional<Kopecks>()
                          << QStringList { card + u'|' + formatMoney(100000) };
    // Change is counted against the cash part alone, 500 − 400 = 100 ₽, and the card row comes
    // after it.
    QTest::newRow("mixed with change")
        << Kopecks(40000) << Kopecks(60000) << std::optional<Kopecks>(50000)
        << QStringList { cash + u'|' + formatMoney(40000),
               texts::slip::received() + u'|' + formatMoney(50000),
               texts::slip::change() + u'|' + formatMoney(10000), card + u'|' + formatMoney(60000) };
}

void TestPrintedReceipt::paymentRows()
{
    QFETCH(Kopecks, cash);
    QFETCH(Kopecks, card);
    QFETCH(std::optional<Kopecks>, received);
    QFETCH(QStringList, expected);
    PrintedReceipt receipt;
    receipt.number = u"000007"_s;
    receipt.lines = { { u"Книга"_s, 1, u"pcs"_s, 100000, 0, 100000 } };
    receipt.subtotal = receipt.total = 100000;
    receipt.cash = cash;
    receipt.card = card;
    receipt.cash_received = received;
    receipt.change = received ? *received - cash : 0;
    const QStringList rows = texts(receiptRows({ u"Буквоед"_s, {}, {} }, receipt));
    // The payment rows come straight after the total and end with a blank row. A row too many
    // would take the blank's place and fail the last check.
    const qsizetype total = rows.indexOf(texts::slip::total() + u'|' + formatMoney(100000));
    QVERIFY(total >= 0);
    QCOMPARE(rows.mid(total + 1, expected.size()), expected);
    // Nothing of another way of paying is printed.
    QCOMPARE(rows.at(total + 1 + expected.size()), QString());
}

void TestPrintedReceipt::lineWithDiscountShowsGrossDiscountAndAmount()
{
    PrintedReceipt receipt;
    receipt.lines = { { u"Конфеты"_s, 0.75, u"kg"_s, 116000, 5000, 82000 } };
    receipt.subtotal = 82000;
    // The receipt's discount is separate from the line's own: 82000 is already net of the line's
    // 5000, and 82000 − 2000 leaves 80000.
    receipt.discount = 2000;
    receipt.total = receipt.cash = 80000;
    const QStringList rows = texts(receiptRows({}, receipt));
    const qsizetype at = rows.indexOf(u"Конфеты"_s);
    QVERIFY(at >= 0);
    // 0,75 × 1 160 is 870 (the one rounding of a quantity times a price), less 50 is 820.
    QCOMPARE(rows.mid(at + 1, 3),
        QStringList(
            { texts::slip::qtyTimesPrice(u"0,75\u00A0кг"_s, formatMoney(116000)) + u'|' + formatMoney(87000),
                texts::slip::lineDiscount() + u'|' + formatMoney(-5000),
                texts::slip::lineAmount() + u'|' + formatMoney(82000) }));
    QVERIFY(rows.contains(texts::slip::subtotal() + u'|' + formatMoney(82000)));
    QVERIFY(rows.contains(texts::slip::receiptDiscount() + u'|' + formatMoney(-2000)));
    QVERIFY(rows.contains(texts::slip::total() + u'|' + formatMoney(80000)));
}

void TestPrintedReceipt::headNamesShopAddressAndInnWhenSet()
{
    PrintedReceipt receipt;
    receipt.number = u"000153"_s;
    receipt.created_at = u"2026-12-19 14:05:31"_s;
    const QStringList bare = texts(receiptRows({ u"Буквоед"_s, {}, {} }, receipt));
    // Without an address and INN the blank row follows the name directly, so unset details leave
    // no empty rows. The time is printed without its seconds.
    QCOMPARE(bare.mid(0, 4),
        QStringList({ u"Буквоед"_s, QString(), texts::slip::saleTitle(u"000153"_s), u"19.12.2026 14:05"_s }));
    const QStringList full
        = texts(receiptRows({ u"Буквоед"_s, u"Невский пр., 46"_s, u"7801234567"_s }, receipt));
    QCOMPARE(full.mid(0, 3),
        QStringList({ u"Буквоед"_s, u"Невский пр., 46"_s, texts::slip::inn(u"7801234567"_s) }));
}

void TestPrintedReceipt::saleReadBackAsPosted()
{
    // The book comes to 2 × 45000 − 5000 = 85000 and the sweets to 0.75 × 116000 = 87000, together
    // 172000. Less 3000 that is 169000, paid as 70000 in cash and 99000 by card. 80000 handed over
    // for the cash part gives 10000 back.
    const PostedSale sale = postSale(*f->db, { { book, 2, 45000, 5000 }, { sweets, 0.75, 116000, 0 } }, 3000,
        cashier, SalePayments { 70000, 99000, 80000 });
    const std::optional<PrintedReceipt> r = saleReceipt(*f->db, sale.id);
    QVERIFY(r);
    QCOMPARE(r->number, formatReceiptNo(sale.till, sale.receipt_no));
    QCOMPARE(r->cashier, u"Кира"_s);
    QCOMPARE(r->lines.size(), 2);
    QCOMPARE(r->lines.at(0).label, u"Мастер и Маргарита"_s);
    QCOMPARE(r->lines.at(0).discount, 5000);
    QCOMPARE(r->lines.at(0).amount, 85000);
    QCOMPARE(r->lines.at(1).unit, u"kg"_s);
    QCOMPARE(r->lines.at(1).amount, 87000);
    QCOMPARE(r->subtotal, 172000);
    QCOMPARE(r->discount, 3000);
    QCOMPARE(r->total, 169000);
    QCOMPARE(r->cash, 70000);
    QCOMPARE(r->card, 99000);
    QCOMPARE(r->cash_received, std::optional<Kopecks>(80000));
    QCOMPARE(r->change, 10000);
    QVERIFY(!saleReceipt(*f->db, sale.id + 100));
}

void TestPrintedReceipt::returnReadBackWithItsSale()
{
    const PostedSale sale = postSale(*f->db, { { book, 2, 45000, 0 } }, 0, cashier);
    // A return refers to lines of the sale, not to variants, so the line's id has to be read from
    // the posted sale first. One of the two copies comes back, hence 45000 below.
    const std::optional<ReturnableSale> returnable = saleForReturn(*f->db, sale.id);
    QVERIFY(returnable);
    const PostedReturn back = postReturn(
        *f->db, { sale.id, { { returnable->items.at(0).sale_item_id, 0, 1, 0, false } }, {}, {} }, cashier);
    const std::optional<PrintedReceipt> r = returnReceipt(*f->db, back.id);
    QVERIFY(r);
    QVERIFY(r->is_return);
    QCOMPARE(r->sale_number, formatReceiptNo(sale.till, sale.receipt_no));
    QCOMPARE(r->lines.size(), 1);
    QCOMPARE(r->lines.at(0).qty, 1.0);
    QCOMPARE(r->lines.at(0).amount, 45000);
    QCOMPARE(r->total, 45000);
    QCOMPARE(r->cash, 45000);
    const QStringList rows = texts(receiptRows({ u"Буквоед"_s, {}, {} }, *r));
    QVERIFY(rows.contains(texts::slip::returnTitle(r->number)));
    QVERIFY(rows.contains(texts::slip::ofSale(r->sale_number)));
    QVERIFY(rows.contains(texts::slip::refundTotal() + u'|' + formatMoney(45000)));
    QVERIFY(rows.contains(texts::slip::refundCash() + u'|' + formatMoney(45000)));
    QVERIFY(!rows.contains(texts::slip::thanks()));
}

void TestPrintedReceipt::innIsTenOrTwelveDigits_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ten") << u"7801234567"_s << true;
    QTest::newRow("twelve") << u"780123456789"_s << true;
    QTest::newRow("eleven") << u"78012345678"_s << false;
    QTest::newRow("nine") << u"780123456"_s << false;
    QTest::newRow("letter") << u"78012345б7"_s << false;
    QTest::newRow("space inside") << u"7801 234567"_s << false;
    // Ten characters that Unicode also counts as digits, so a check by QChar::isDigit would let
    // them through; only 0 to 9 are accepted.
    QTest::newRow("arabic-indic digits")
        << u"\u0667\u0668\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"_s << false;
}

void TestPrintedReceipt::innIsTenOrTwelveDigits()
{
    QFETCH(QString, inn);
    QFETCH(bool, valid);
    QCOMPARE(isValidInn(inn), valid);
}

void TestPrintedReceipt::badInnStoresNothing()
{
    saveShopDetails(*f->db, { u" Невский пр., 46 "_s, u"7801234567"_s, true });
    // The address comes back without its outer blanks. The parentheses keep the macro from
    // splitting the braced list at its commas.
    QCOMPARE(shopDetails(*f->db), (ShopDetails { u"Невский пр., 46"_s, u"7801234567"_s, true }));
    // The address and the flag are good here, yet neither may be stored: a refused INN leaves all
    // three earlier values in place.
    QVERIFY_THROWS_EXCEPTION(AppError, saveShopDetails(*f->db, { u"Лиговский, 1"_s, u"12345"_s, false }));
    QCOMPARE(shopDetails(*f->db), (ShopDetails { u"Невский пр., 46"_s, u"7801234567"_s, true }));
    // An empty INN is accepted although it has neither ten nor twelve digits: it clears the
    // detail.
    saveShopDetails(*f->db, { {}, {}, false });
    QCOMPARE(shopDetails(*f->db), ShopDetails {});
}

QTEST_GUILESS_MAIN(TestPrintedReceipt)
#include "tst_printed_receipt.moc"
