// The cart's arithmetic: a repeated scan, the discount reading, and every sum the cash desk shows and
// posts, in whole kopecks.

#include "core/sales/cart.h"

#include <QTest>

namespace {

// Builds the least a cart needs from a stock row. Product and variant share one id, so each
// variant stands for a product of its own, and the price is in kopecks.
StockRow row(qint64 variantId, qint64 price)
{
    StockRow r;
    r.variant_id = variantId;
    r.product_id = variantId;
    r.title = QStringLiteral("Товар %1").arg(variantId);
    r.variant_count = 1;
    r.unit = QStringLiteral("pcs");
    r.sale_price = price;
    return r;
}

// Quantity and discount are texts, as typed at the desk, so the tests can pass unreadable input
// too. Lines put together in one cart should get different variant ids.
CartLine line(qint64 price, const QString &qty, const QString &disc = {},
    DiscountMode mode = DiscountMode::Percent, qint64 variantId = 1)
{
    CartLine l;
    l.row = row(variantId, price);
    l.qty = qty;
    l.disc = disc;
    l.mode = mode;
    return l;
}

} // namespace

// All functions under test work on plain values, so no database is opened. The tests go from the
// inside out: reading a discount text, then one line's gross, discount and sum, then the totals of
// a whole cart, and last the lines handed over for sale. Amounts are qint64 kopecks throughout,
// while quantities and discounts start as text.
class TestCart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addToCartCounts();
    void discountAmount_data();
    void discountAmount();
    void lines_data();
    void lines();
    void totals_data();
    void totals();
    void linesToSellSkipsEmptyLines();
};

void TestCart::addToCartCounts()
{
    QList<CartLine> cart;
    cart = addToCart(cart, row(7, 100));
    cart = addToCart(cart, row(8, 200));
    cart = addToCart(cart, row(7, 100));
    cart = addToCart(cart, row(7, 100));
    // Four scans give two lines: a variant already in the cart raises its quantity, and lines keep
    // the order of their first scan.
    QCOMPARE(cart.size(), 2);
    QCOMPARE(cart.at(0).row.variant_id, 7);
    QCOMPARE(cart.at(0).qty, QStringLiteral("3"));
    QCOMPARE(cart.at(1).qty, QStringLiteral("1"));
    QCOMPARE(cart.at(1).disc, QString());
    QCOMPARE(cart.at(1).mode, DiscountMode::Percent);

    // The snapshot, discount and place stay; only the quantity moves on.
    StockRow later = row(7, 999);
    // The later row differs in price and in stock, so a line that took over the new row would show
    // it.
    later.qty = 42;
    cart[0].disc = QStringLiteral("10");
    cart[0].mode = DiscountMode::Amount;
    // Pairs of the quantity before a scan and after it. A comma is read as a decimal point and
    // written back as a point; an empty or unreadable text counts as 0, so one scan makes it 1.
    const QList<std::pair<QString, QString>> typed {
        { QStringLiteral("1,5"), QStringLiteral("2.5") },
        { QStringLiteral("1.5"), QStringLiteral("2.5") },
        { QString(), QStringLiteral("1") },
        { QStringLiteral("abc"), QStringLiteral("1") },
        { QStringLiteral("1,1"), QStringLiteral("2.1") },
        { QStringLiteral("-3"), QStringLiteral("-2") },
    };
    for (const auto &[before, after] : typed) {
        cart[0].qty = before;
        // The result goes into a new list, so the next case starts from the cart as set up above.
        const QList<CartLine> next = addToCart(cart, later);
        QCOMPARE(next.at(0).qty, after);
        QCOMPARE(next.at(0).row.sale_price, 100);
        QCOMPARE(next.at(0).disc, QStringLiteral("10"));
        QCOMPARE(next.at(0).mode, DiscountMode::Amount);
        QCOMPARE(next.at(1).row.variant_id, 8);
    }
}

// A discount is never negative and never above its base, and a text that is not wholly a number
// counts as no discount.
void TestCart::discountAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DiscountMode>("mode");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("expected");

    const auto P = DiscountMode::Percent;
    const auto A = DiscountMode::Amount;
    QTest::newRow("10 % of 999: 99.9 rounds to 100") << "10" << P << qint64(999) << qint64(100);
    // The percentage is capped, so the price cannot fall below zero.
    QTest::newRow("150 % counts as 100") << "150" << P << qint64(999) << qint64(999);
    QTest::newRow("100 %") << "100" << P << qint64(999) << qint64(999);
    QTest::newRow("5,5 roubles") << "5,5" << A << qint64(1000) << qint64(550);
    QTest::newRow("5.5 roubles") << "5.5" << A << qint64(1000) << qint64(550);
    // 12 roubles are 1200 kopecks, more than the base of 999, so the whole base is taken and no
    // more.
    QTest::newRow("roubles above the base") << "12" << A << qint64(999) << qint64(999);
    QTest::newRow("a half rounds upward") << "0,5" << P << qint64(100) << qint64(1);
    // 2.3 has no exact binary form, so a calculation in doubles can end just under 11.5 and round
    // to 11. The half must be seen as a true half to give 12.
    QTest::newRow("2,3 % of 500 is exactly 11.5") << "2,3" << P << qint64(500) << qint64(12);
    // The text is rounded after the change into kopecks: 0.005 * 100 = 0.5, which goes up to 1.
    QTest::newRow("0,005 roubles is half a kopeck") << "0,005" << A << qint64(100) << qint64(1);
    QTest::newRow("0,004 roubles") << "0,004" << A << qint64(100) << qint64(0);
    QTest::newRow("blanks at the ends") << "  10 " << P << qint64(1000) << qint64(100);
    QTest::newRow("tab and no-break space at the ends")
        << QStringLiteral("\t10\u00a0") << P << qint64(1000) << qint64(100);
    QTest::newRow("negative") << "-5" << P << qint64(1000) << qint64(0);
    QTest::newRow("negative roubles") << "-5" << A << qint64(1000) << qint64(0);
    QTest::newRow("letters") << "abc" << P << qint64(1000) << qint64(0);
    // A number followed by anything else is refused as a whole; the leading 10 is not used.
    QTest::newRow("letters after a number") << "10%" << P << qint64(1000) << qint64(0);
    // Blanks are accepted at the ends but not as a thousands separator.
    QTest::newRow("a blank inside") << "1 000" << A << qint64(1000000) << qint64(0);
    QTest::newRow("a no-break space inside")
        << QStringLiteral("1\u00a0000") << A << qint64(1000000) << qint64(0);
    QTest::newRow("a second comma") << "1,2,3" << P << qint64(1000) << qint64(0);
    QTest::newRow("empty") << "" << P << qint64(1000) << qint64(0);
    QTest::newRow("zero") << "0" << P << qint64(1000) << qint64(0);
    // The value overflows to infinity. It counts as unreadable and gives 0, and is not capped at
    // the base as 12 roubles are.
    QTest::newRow("infinite") << "1e999" << A << qint64(1000) << qint64(0);
    QTest::newRow("exponent") << "1e1" << P << qint64(1000) << qint64(100);
    QTest::newRow("zero base") << "10" << P << qint64(0) << qint64(0);
    // A negative base gives no discount, so a negative line is not made larger or smaller by one.
    QTest::newRow("negative base") << "10" << A << qint64(-500) << qint64(0);
    QTest::newRow("tiny") << "0,00000000000000000001" << A << qint64(1000) << qint64(0);
    QTest::newRow("receipt 10 % of 899") << "10" << P << qint64(899) << qint64(90);
    // The base is 2^53 - 1, and half of it ends in .5. Rounding up must still be exact at this
    // size.
    QTest::newRow("large base") << "50" << P << qint64(9007199254740991) << qint64(4503599627370496);
}

void TestCart::discountAmount()
{
    QFETCH(QString, text);
    QFETCH(DiscountMode, mode);
    QFETCH(qint64, base);
    QFETCH(qint64, expected);
    // The leading :: is needed, as the test method of the same name hides the function.
    QCOMPARE(::discountAmount(text, mode, base), expected);
}

void TestCart::lines_data()
{
    QTest::addColumn<CartLine>("line");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<qint64>("sum");

    // 3 * 333 = 999, 10 % is 99.9 and rounds to 100, and 899 remains. The sum is gross minus the
    // rounded discount, so the three figures always fit together.
    QTest::newRow("3 × 333 at 10 %") << line(333, QStringLiteral("3"), QStringLiteral("10")) << qint64(999)
                                     << qint64(100) << qint64(899);
    QTest::newRow("150 %") << line(333, QStringLiteral("3"), QStringLiteral("150")) << qint64(999)
                           << qint64(999) << qint64(0);
    QTest::newRow("5,5 roubles") << line(
        1000, QStringLiteral("1"), QStringLiteral("5,5"), DiscountMode::Amount)
                                 << qint64(1000) << qint64(550) << qint64(450);
    QTest::newRow("roubles above gross")
        << line(333, QStringLiteral("1"), QStringLiteral("50"), DiscountMode::Amount) << qint64(333)
        << qint64(333) << qint64(0);
    QTest::newRow("mode switch keeps 10: 1000 capped at gross")
        << line(333, QStringLiteral("3"), QStringLiteral("10"), DiscountMode::Amount) << qint64(999)
        << qint64(999) << qint64(0);
    QTest::newRow("mode switch keeps 10: 1000 below gross")
        << line(5000, QStringLiteral("1"), QStringLiteral("10"), DiscountMode::Amount) << qint64(5000)
        << qint64(1000) << qint64(4000);
    // The gross is itself rounded to a whole kopeck: 0.5 * 199 = 99.5 becomes 100.
    QTest::newRow("half a unit of 199 rounds up")
        << line(199, QStringLiteral("0,5")) << qint64(100) << qint64(0) << qint64(100);
    QTest::newRow("quantity 0") << line(500, QStringLiteral("0"), QStringLiteral("10")) << qint64(0)
                                << qint64(0) << qint64(0);
    QTest::newRow("quantity empty") << line(500, QString()) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("quantity unreadable")
        << line(500, QStringLiteral("два")) << qint64(0) << qint64(0) << qint64(0);
    // The gross keeps its sign, but the sum stops at 0, so a mistyped quantity cannot lower the
    // receipt.
    QTest::newRow("negative quantity: no discount, sum 0")
        << line(500, QStringLiteral("-2"), QStringLiteral("10")) << qint64(-1000) << qint64(0) << qint64(0);
    QTest::newRow("negative quantity, roubles")
        << line(500, QStringLiteral("-2"), QStringLiteral("3"), DiscountMode::Amount) << qint64(-1000)
        << qint64(0) << qint64(0);
}

void TestCart::lines()
{
    QFETCH(CartLine, line);
    QFETCH(qint64, gross);
    QFETCH(qint64, discount);
    QFETCH(qint64, sum);
    QCOMPARE(lineGross(line), gross);
    QCOMPARE(lineDiscount(line), discount);
    QCOMPARE(lineSum(line), sum);
    // What is posted must equal what the desk shows, so the same discount and sum are checked on
    // the converted line.
    const SaleLine sale = saleLine(line);
    QCOMPARE(sale.variant_id, line.row.variant_id);
    QCOMPARE(sale.price, line.row.sale_price);
    QCOMPARE(sale.discount, discount);
    QCOMPARE(lineTotal(sale), sum);
}

// The receipt discount is taken from the subtotal, which already has the line discounts off. The
// discount total adds both kinds, and the figure before discounts is the total plus all of them.
void TestCart::totals_data()
{
    QTest::addColumn<QList<CartLine>>("cart");
    QTest::addColumn<ReceiptDiscount>("receipt");
    QTest::addColumn<CartTotals>("expected"); // subtotal, receipt, total, discount total, before

    const auto P = DiscountMode::Percent;
    const auto A = DiscountMode::Amount;
    QTest::newRow("empty cart") << QList<CartLine> {} << ReceiptDiscount { QStringLiteral("10"), P, true }
                                << CartTotals { 0, 0, 0, 0, 0 };
    QTest::newRow("no discount anywhere") << QList<CartLine> { line(250, QStringLiteral("2"), {}, P, 1),
        line(100, QStringLiteral("1"), {}, P, 2) }
                                          << ReceiptDiscount {} << CartTotals { 600, 0, 600, 0, 600 };
    // 10 % of 899 is 89.9, rounded to 90, which leaves 809. With the line's own 100 the discounts
    // make 190, and 809 + 190 = 999.
    QTest::newRow("receipt 10 % of 899")
        << QList<CartLine> { line(333, QStringLiteral("3"), QStringLiteral("10")) }
        << ReceiptDiscount { QStringLiteral("10"), P, true } << CartTotals { 899, 90, 809, 190, 999 };
    // 100 roubles are capped at the subtotal of 899, so the total is 0 and the discounts add up to
    // the gross of 999.
    QTest::newRow("receipt amount above the subtotal")
        << QList<CartLine> { line(333, QStringLiteral("3"), QStringLiteral("10")) }
        << ReceiptDiscount { QStringLiteral("100"), A, true } << CartTotals { 899, 899, 0, 999, 999 };
    // A line discount of 100 and a receipt discount of 50: 150 off, and before discounts is the gross.
    QTest::newRow("line 100 and receipt 50")
        << QList<CartLine> { line(500, QStringLiteral("2"), QStringLiteral("1"), A, 1),
               line(300, QStringLiteral("1"), {}, P, 2) }
        << ReceiptDiscount { QStringLiteral("0,5"), A, true } << CartTotals { 1200, 50, 1150, 150, 1300 };
    QTest::newRow("a line of 0 adds nothing") << QList<CartLine> {
        line(500, QStringLiteral("0"), QStringLiteral("10"), P, 1), line(300, QStringLiteral("1"), {}, P, 2)
    } << ReceiptDiscount {} << CartTotals { 300, 0, 300, 0, 300 };
    // The first line has a gross of -500, yet it is left out of the figure before discounts as
    // well, which stays 300.
    QTest::newRow("a negative line adds nothing, not even its discount") << QList<CartLine> {
        line(500, QStringLiteral("-1"), QStringLiteral("10"), P, 1), line(300, QStringLiteral("1"), {}, P, 2)
    } << ReceiptDiscount { QStringLiteral("10"), P, true } << CartTotals { 300, 30, 270, 30, 300 };
    // The false flag does not touch the sums: 5 roubles still take 500 off 1000.
    QTest::newRow("hidden editor still counts its value")
        << QList<CartLine> { line(1000, QStringLiteral("1")) }
        << ReceiptDiscount { QStringLiteral("5"), A, false } << CartTotals { 1000, 500, 500, 500, 1000 };
}

void TestCart::totals()
{
    QFETCH(QList<CartLine>, cart);
    QFETCH(ReceiptDiscount, receipt);
    QFETCH(CartTotals, expected);
    const CartTotals t = cartTotals(cart, receipt);
    // Figures are compared one by one, so a failure names the one that is off.
    QCOMPARE(t.subtotal, expected.subtotal);
    QCOMPARE(t.receiptDiscount, expected.receiptDiscount);
    QCOMPARE(t.total, expected.total);
    QCOMPARE(t.discountTotal, expected.discountTotal);
    QCOMPARE(t.beforeDiscounts, expected.beforeDiscounts);
}

// Lines with a quantity of zero, below zero or unreadable are left out; variants 2 and 5 remain in
// cart order.
void TestCart::linesToSellSkipsEmptyLines()
{
    const QList<CartLine> cart { line(500, QStringLiteral("0"), {}, DiscountMode::Percent, 1),
        line(300, QStringLiteral("2"), QStringLiteral("10"), DiscountMode::Percent, 2),
        line(300, QStringLiteral("-1"), {}, DiscountMode::Percent, 3),
        line(300, QStringLiteral("x"), {}, DiscountMode::Percent, 4),
        line(199, QStringLiteral("0,5"), {}, DiscountMode::Percent, 5) };
    const QList<SaleLine> lines = linesToSell(cart);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).variant_id, 2);
    QCOMPARE(lines.at(0).qty, 2.0);
    // 10 % of 2 * 300 is 60: the discount is handed over in kopecks, no longer as a percentage.
    QCOMPARE(lines.at(0).discount, 60);
    QCOMPARE(lines.at(1).variant_id, 5);
    // The quantity stays an exact half; only money is rounded.
    QCOMPARE(lines.at(1).qty, 0.5);
}

// These functions need no event loop, so no application object is made.
QTEST_APPLESS_MAIN(TestCart)
#include "tst_cart.moc"
