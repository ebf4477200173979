#include "core/base/app_error.h"
#include "core/sales/refunds.h"

#include <QtTest>

#include <limits>

// The money of a return, worked out by hand: the receipt discount spread over the lines, each
// line's paid amount shared out over its returns, and the refund split between cash and card.
class TestRefunds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void spreadDiscount_data();
    void spreadDiscount();
    void repeatedReturnsAddUpToPaid_data();
    void repeatedReturnsAddUpToPaid();
    void refusedQuantities_data();
    void refusedQuantities();
    void splitRefund_data();
    void splitRefund();
};

using Kopeckses = QList<Kopecks>;
using Ids = QList<qint64>;
using Quantities = QList<double>;

void TestRefunds::spreadDiscount_data()
{
    QTest::addColumn<Ids>("ids");
    QTest::addColumn<Kopeckses>("totals");
    QTest::addColumn<Kopecks>("discount");
    QTest::addColumn<Kopeckses>("shares");
    // 7.5 % of 184.10 ₽ is 13.81 ₽: 974, 341 and 65 whole kopecks, and the one left over goes to the
    // largest remainder (7 850 of 18 410, the first line).
    QTest::newRow("7,5 % over three lines")
        << Ids { 1, 2, 3 } << Kopeckses { 12990, 4550, 870 } << Kopecks(1381) << Kopeckses { 975, 341, 65 };
    // 24.975, 24.975 and 25.05: the two kopecks left go to the two equal remainders.
    QTest::newRow("two equal remainders")
        << Ids { 1, 2, 3 } << Kopeckses { 333, 333, 334 } << Kopecks(75) << Kopeckses { 25, 25, 25 };
    // Three equal remainders and two kopecks: the lower sale item ids win, wherever they stand.
    QTest::newRow("ties to the lower item id")
        << Ids { 30, 10, 20 } << Kopeckses { 100, 100, 100 } << Kopecks(2) << Kopeckses { 0, 1, 1 };
    // The line's own discount is already out of its total; only the rest is in proportion.
    QTest::newRow("a line with its own discount")
        << Ids { 1, 2 } << Kopeckses { 9000, 1000 } << Kopecks(1000) << Kopeckses { 900, 100 };
    QTest::newRow("no discount") << Ids { 1, 2 } << Kopeckses { 500, 700 } << Kopecks(0)
                                 << Kopeckses { 0, 0 };
    QTest::newRow("the whole subtotal")
        << Ids { 1, 2 } << Kopeckses { 1, 2 } << Kopecks(3) << Kopeckses { 1, 2 };
    QTest::newRow("held to the subtotal")
        << Ids { 1, 2 } << Kopeckses { 1, 2 } << Kopecks(50) << Kopeckses { 1, 2 };
    QTest::newRow("a line of 0 gets nothing")
        << Ids { 1, 2, 3 } << Kopeckses { 0, 10, 0 } << Kopecks(7) << Kopeckses { 0, 7, 0 };
    QTest::newRow("no lines") << Ids {} << Kopeckses {} << Kopecks(10) << Kopeckses {};
    // Products beyond 64 bits: a discount of 2^52 over lines of 2^52 each.
    QTest::newRow("large amounts") << Ids { 1, 2 } << Kopeckses { Kopecks(1) << 52, Kopecks(1) << 52 }
                                   << Kopecks(Kopecks(1) << 52)
                                   << Kopeckses { Kopecks(1) << 51, Kopecks(1) << 51 };
}

void TestRefunds::spreadDiscount()
{
    QFETCH(Ids, ids);
    QFETCH(Kopeckses, totals);
    QFETCH(Kopecks, discount);
    QFETCH(Kopeckses, shares);
    QList<DiscountedLine> lines;
    for (qsizetype i = 0; i < ids.size(); ++i)
        lines.append({ ids.at(i), totals.at(i) });
    QCOMPARE(::spreadDiscount(lines, discount), shares);
}

void TestRefunds::repeatedReturnsAddUpToPaid_data()
{
    QTest::addColumn<double>("sold");
    QTest::addColumn<Kopecks>("paid");
    QTest::addColumn<Quantities>("returns");
    QTest::addColumn<Kopeckses>("refunds");
    // 1 000 kopecks for 3: 333.33 each, and the last gets what is left.
    QTest::newRow("one by one") << 3.0 << Kopecks(1000) << Quantities { 1, 1, 1 }
                                << Kopeckses { 333, 333, 334 };
    QTest::newRow("partial then the rest")
        << 3.0 << Kopecks(1000) << Quantities { 2, 1 } << Kopeckses { 667, 333 };
    // 1 001 for 2: 500.5 rounds up; the second gets the 500 that remain.
    QTest::newRow("half up") << 2.0 << Kopecks(1001) << Quantities { 1, 1 } << Kopeckses { 501, 500 };
    // The line of the 7,5 % receipt above: 12 015 paid for 3.
    QTest::newRow("after the receipt discount")
        << 3.0 << Kopecks(12015) << Quantities { 1, 2 } << Kopeckses { 4005, 8010 };
    // 1.25 kg paid 1 563: 0.5 kg is 625.2, then 0.75 kg gets the 938 left.
    QTest::newRow("fractional kg") << 1.25 << Kopecks(1563) << Quantities { 0.5, 0.75 }
                                   << Kopeckses { 625, 938 };
    QTest::newRow("grams") << 0.333 << Kopecks(100) << Quantities { 0.111, 0.111, 0.111 }
                           << Kopeckses { 33, 33, 34 };
    // 0.1 + 0.2 is not 0.3 in binary; at three decimals it is, so the second return is the last.
    QTest::newRow("last return at three decimals")
        << 0.3 << Kopecks(999) << Quantities { 0.1, 0.2 } << Kopeckses { 333, 666 };
    QTest::newRow("sold 0.1 + 0.2") << (0.1 + 0.2) << Kopecks(999) << Quantities { 0.3 } << Kopeckses { 999 };
    QTest::newRow("all at once") << 5.0 << Kopecks(4999) << Quantities { 5 } << Kopeckses { 4999 };
    QTest::newRow("paid nothing") << 2.0 << Kopecks(0) << Quantities { 1, 1 } << Kopeckses { 0, 0 };
}

void TestRefunds::repeatedReturnsAddUpToPaid()
{
    QFETCH(double, sold);
    QFETCH(Kopecks, paid);
    QFETCH(Quantities, returns);
    QFETCH(Kopeckses, refunds);
    RefundableLine line { sold, paid, 0, 0 };
    Kopeckses got;
    for (const double qty : returns) {
        got.append(refundFor(line, qty));
        line.returned_qty += qty;
        line.refunded += got.last();
    }
    QCOMPARE(got, refunds);
    QCOMPARE(line.refunded, paid);
    QCOMPARE(returnableQty(line), 0.0);
}

void TestRefunds::refusedQuantities_data()
{
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("returned");
    QTest::addColumn<double>("qty");
    QTest::newRow("more than sold") << 2.0 << 0.0 << 3.0;
    QTest::newRow("more than left") << 3.0 << 2.0 << 1.5;
    QTest::newRow("a gram beyond") << 1.25 << 0.5 << 0.751;
    QTest::newRow("all returned already") << 1.0 << 1.0 << 1.0;
    QTest::newRow("zero") << 2.0 << 0.0 << 0.0;
    QTest::newRow("below a gram") << 2.0 << 0.0 << 0.0004;
    QTest::newRow("negative") << 2.0 << 0.0 << -1.0;
    QTest::newRow("nan") << 2.0 << 0.0 << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << 2.0 << 0.0 << std::numeric_limits<double>::infinity();
}

void TestRefunds::refusedQuantities()
{
    QFETCH(double, sold);
    QFETCH(double, returned);
    QFETCH(double, qty);
    QVERIFY_THROWS_EXCEPTION(AppError, refundFor(RefundableLine { sold, 1000, returned, 0 }, qty));
}

void TestRefunds::splitRefund_data()
{
    QTest::addColumn<Kopecks>("refund");
    QTest::addColumn<Kopeckses>("paid"); // cash paid, card paid, cash refunded, card refunded
    QTest::addColumn<int>("method");
    QTest::addColumn<Kopecks>("cash");
    QTest::addColumn<Kopecks>("card");
    const int asPaid = int(RefundMethod::AsPaid);
    QTest::newRow("cash sale") << Kopecks(500) << Kopeckses { 1000, 0, 0, 0 } << asPaid << Kopecks(500)
                               << Kopecks(0);
    QTest::newRow("card sale") << Kopecks(500) << Kopeckses { 0, 1000, 0, 0 } << asPaid << Kopecks(0)
                               << Kopecks(500);
    QTest::newRow("mixed, within the cash")
        << Kopecks(300) << Kopeckses { 400, 600, 0, 0 } << asPaid << Kopecks(300) << Kopecks(0);
    QTest::newRow("mixed, beyond the cash")
        << Kopecks(700) << Kopeckses { 400, 600, 0, 0 } << asPaid << Kopecks(400) << Kopecks(300);
    QTest::newRow("mixed, cash given back before")
        << Kopecks(300) << Kopeckses { 400, 600, 300, 0 } << asPaid << Kopecks(100) << Kopecks(200);
    QTest::newRow("mixed, cash all given back")
        << Kopecks(300) << Kopeckses { 400, 600, 400, 100 } << asPaid << Kopecks(0) << Kopecks(300);
    QTest::newRow("cashier chose cash") << Kopecks(700) << Kopeckses { 400, 600, 0, 0 }
                                        << int(RefundMethod::Cash) << Kopecks(700) << Kopecks(0);
    QTest::newRow("cashier chose card") << Kopecks(700) << Kopeckses { 400, 600, 0, 0 }
                                        << int(RefundMethod::Card) << Kopecks(0) << Kopecks(700);
}

void TestRefunds::splitRefund()
{
    QFETCH(Kopecks, refund);
    QFETCH(Kopeckses, paid);
    QFETCH(int, method);
    QFETCH(Kopecks, cash);
    QFETCH(Kopecks, card);
    const PaidSplit split { paid.at(0), paid.at(1), paid.at(2), paid.at(3) };
    QCOMPARE(::splitRefund(refund, split, RefundMethod(method)), (RefundSplit { cash, card }));
}

QTEST_GUILESS_MAIN(TestRefunds)
#include "tst_refunds.moc"
