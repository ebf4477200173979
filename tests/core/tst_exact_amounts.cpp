// A quantity times a price is the same kopecks everywhere: in the cart, in a stored sale, and in a
// statement that values stock or write-offs. All of them are held to exact rational arithmetic on
// the quantity as it is shown, with every exact half going up.
#include "support/repository_fixture.h"

#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"
#include "core/sales/cart.h"
#include "core/storage/report_queries.h"
#include "core/storage/stock_documents.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// k thousandths written as a user types them: "0,141", "9,999".
QString typedQty(int thousandths)
{
    return u"%1,%2"_s.arg(thousandths / 1000).arg(thousandths % 1000, 3, 10, QLatin1Char('0'));
}

// k/1000 × price, halves up, in integers: the reference every path is held to.
qint64 exactGross(qint64 thousandths, qint64 price)
{
    const qint64 product = thousandths * price;
    const qint64 down = product >= 0 ? product / 1000 : -((-product + 999) / 1000);
    return 2 * (product - down * 1000) >= 1000 ? down + 1 : down;
}

// Every price of 1 kopeck to 10 ₽ (each remainder modulo 1 000, so every exact half of every
// quantity), each also lifted by a multiple of 10 ₽ up to 500 ₽, where the product has more digits.
QList<qint64> sweptPrices()
{
    QList<qint64> prices;
    for (qint64 p = 1; p <= 1000; ++p)
        prices.append(p);
    for (qint64 p = 1; p <= 1000; p += 7)
        prices.append(p + 1000 * (1 + p % 49));
    prices.append(50000);
    return prices;
}

CartLine cartLine(const QString &qty, qint64 price)
{
    CartLine line;
    line.row.variant_id = 1;
    line.row.sale_price = price;
    line.qty = qty;
    return line;
}

} // namespace

class TstExactAmounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thousandthsAreWhatIsShown();
    void grossOfALine_data();
    void grossOfALine();
    void sweepMatchesExactArithmetic();
    void everyPriceForSomeQuantities();
    void statementsRoundAsTheDocumentsDo();
    void reportsValuePerMovement();
    void stockTotalsAtSixDecimals_data();
    void stockTotalsAtSixDecimals();
    void stockRoundingIsTheEngines();
};

void TstExactAmounts::thousandthsAreWhatIsShown()
{
    // The gross takes the quantity as formatQty shows it: held to the shown text itself over
    // quantities near every kind of half and over random doubles of every size.
    QList<double> samples;
    for (int k = -20000; k <= 20000; ++k) {
        samples.append(k / 10000.0);
        samples.append(k / 1000.0 + 0.0005);
        samples.append((k * 7919) / 1e7);
    }
    QRandomGenerator random(22);
    for (int i = 0; i < 40000; ++i) {
        const double magnitude = std::pow(10.0, random.generateDouble() * 21 - 6);
        samples.append((random.bounded(2) ? 1 : -1) * random.generateDouble() * magnitude);
    }
    samples.append({ 0.0, -0.0, 1.0005, 2.0005, 4.0005, 999999999999.9995, 0.0004999999999, 0.00049999 });
    for (const double qty : std::as_const(samples)) {
        QString shown = formatQty(qty).remove(QChar(0x00A0));
        const bool negative = shown.startsWith(u'-');
        if (negative)
            shown.remove(0, 1);
        const QStringList parts = shown.split(u',');
        const QString fraction = parts.value(1).leftJustified(3, u'0');
        const qint64 magnitude = parts.at(0).toLongLong() * 1000 + fraction.toLongLong();
        const std::optional<qint64> thousandths = qtyThousandths(qty);
        QVERIFY2(thousandths && *thousandths == (negative ? -magnitude : magnitude),
            qPrintable(u"%1 shows %2, thousandths %3"_s.arg(qty, 0, 'g', 17)
                           .arg(formatQty(qty))
                           .arg(thousandths ? QString::number(*thousandths) : u"none"_s)));
    }
    QVERIFY(!qtyThousandths(1e15));
    QVERIFY(!qtyThousandths(std::numeric_limits<double>::quiet_NaN()));
}

void TstExactAmounts::grossOfALine_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("gross");
    QTest::newRow("0,141 kg at 125 ₽ is 17,63") << 0.141 << qint64(12500) << qint64(1763);
    QTest::newRow("0,7 at 0,45 ₽ is 32 kopecks") << 0.7 << qint64(45) << qint64(32);
    QTest::newRow("half below a whole kopeck") << 0.5 << qint64(1) << qint64(1);
    QTest::newRow("just below the half") << 0.499 << qint64(1) << qint64(0);
    QTest::newRow("whole pieces") << 3.0 << qint64(25050) << qint64(75150);
    QTest::newRow("as shown: 0,1415 is 0,142") << 0.1415 << qint64(1000) << qint64(142);
    QTest::newRow("as shown: 1,0005 is 1,001") << 1.0005 << qint64(100000) << qint64(100100);
    QTest::newRow("four decimals below the half") << 0.1414 << qint64(1000) << qint64(141);
    QTest::newRow("negative half goes up") << -0.5 << qint64(1) << qint64(0);
    QTest::newRow("negative beyond the half") << -0.7 << qint64(45) << qint64(-31);
    QTest::newRow("negative price") << 0.7 << qint64(-45) << qint64(-31);
    QTest::newRow("zero") << 0.0 << qint64(12500) << qint64(0);
    QTest::newRow("no price") << 1e300 << qint64(0) << qint64(0);
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(100) << qint64(0);
    QTest::newRow("infinity is held")
        << std::numeric_limits<double>::infinity() << qint64(100) << kMaxGrossKopecks;
    QTest::newRow("minus infinity is held")
        << -std::numeric_limits<double>::infinity() << qint64(100) << -kMaxGrossKopecks;
    QTest::newRow("huge quantity is held") << 1e18 << qint64(-1) << -kMaxGrossKopecks;
    QTest::newRow("large but exact") << 999999.999 << qint64(50000) << qint64(49999999950);
    QTest::newRow("largest price") << 1.0 << std::numeric_limits<qint64>::max() << kMaxGrossKopecks;
}

void TstExactAmounts::grossOfALine()
{
    QFETCH(double, qty);
    QFETCH(qint64, price);
    QFETCH(qint64, gross);
    QCOMPARE(grossKopecks(qty, price), gross);
    // The cart and a stored line take it from the one function.
    QCOMPARE(lineTotal({ 1, qty, price, 0 }), std::max<qint64>(gross, 0));
    if (std::isfinite(qty))
        QCOMPARE(lineGross(cartLine(QString::number(qty, 'g', 17), price)), gross);
}

void TstExactAmounts::sweepMatchesExactArithmetic()
{
    // Every quantity of 0,001 to 9,999 as typed, against the swept prices.
    const QList<qint64> prices = sweptPrices();
    qint64 mismatches = 0;
    qint64 halves = 0;
    QString first;
    for (int k = 1; k <= 9999; ++k) {
        const QString typed = typedQty(k);
        const double qty = parseQty(typed).value_or(0);
        for (const qint64 price : prices) {
            const qint64 expected = exactGross(k, price);
            halves += (k * price) % 1000 == 500;
            const qint64 gross = grossKopecks(qty, price);
            const qint64 stored = lineTotal({ 1, qty, price, 0 });
            if ((gross != expected || stored != expected) && mismatches++ == 0) {
                first = u"%1 × %2: %3, stored %4, exactly %5"_s.arg(typed)
                            .arg(price)
                            .arg(gross)
                            .arg(stored)
                            .arg(expected);
            }
        }
    }
    QVERIFY2(mismatches == 0, qPrintable(u"%1 mismatches, the first %2"_s.arg(mismatches).arg(first)));
    // The sweep did meet the halves it is about.
    QVERIFY(halves > 50000);
}

void TstExactAmounts::everyPriceForSomeQuantities()
{
    // Every price of 0,01 to 500,00 ₽, for quantities whose products often end in a half.
    qint64 mismatches = 0;
    QString first;
    for (const int k : { 1, 2, 5, 8, 125, 141, 375, 500, 700, 875, 1005, 2500, 4125, 9999 }) {
        const QString typed = typedQty(k);
        const CartLine line = cartLine(typed, 0);
        for (qint64 price = 1; price <= 50000; ++price) {
            CartLine priced = line;
            priced.row.sale_price = price;
            const qint64 expected = exactGross(k, price);
            if (lineGross(priced) != expected && mismatches++ == 0)
                first
                    = u"%1 × %2: %3, exactly %4"_s.arg(typed).arg(price).arg(lineGross(priced)).arg(expected);
        }
    }
    QVERIFY2(mismatches == 0, qPrintable(u"%1 mismatches, the first %2"_s.arg(mismatches).arg(first)));
}

void TstExactAmounts::statementsRoundAsTheDocumentsDo()
{
    // The function the connection registers, over the same sweep, counted by the engine itself.
    RepositoryFixture f;
    const QString sweep = u"WITH RECURSIVE q(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM q WHERE k < 9999), "
                          "p(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM p WHERE c < 1000) "
                          "SELECT COUNT(*) AS n, SUM(gross_kopecks(k / 1000.0, c) <> "
                          "(k * c + 500) / 1000) AS wrong FROM q, p"_s;
    const Row counted = f.db->select(sweep).first();
    QCOMPARE(counted.value(u"n").toLongLong(), qint64(9999) * 1000);
    QCOMPARE(counted.value(u"wrong").toLongLong(), 0);
    // NULL stays NULL, so that a sum skips it.
    QVERIFY(f.db->select(u"SELECT gross_kopecks(NULL, 100) AS g"_s).first().value(u"g").isNull());
    QCOMPARE(f.db->select(u"SELECT gross_kopecks(-0.7, 45) AS g"_s).first().value(u"g").toLongLong(), -31);
}

void TstExactAmounts::reportsValuePerMovement()
{
    // Two write-offs of 0,141 kg at 125 ₽: each is 17,63 ₽, so 35,26 ₽, where the binary product of
    // their sum gave 35,25.
    RepositoryFixture f;
    const qint64 product = f.addProduct(u"Сыр"_s);
    const qint64 variant = f.firstVariant(product);
    f.db->execute(
        u"UPDATE variants SET purchase_price = 12500, sale_price = 12500 WHERE id = ?"_s, { variant });
    postReceipt(*f.db, { { variant, 0.423, 12500 } }, std::nullopt, {}, std::nullopt);
    postWriteoff(*f.db, variant, 0.141, u"damaged"_s, {}, std::nullopt);
    postWriteoff(*f.db, variant, 0.141, u"damaged"_s, {}, std::nullopt);
    const QList<WriteoffRow> rows = writeoffsByReason(*f.db, {}, u"2999-12-31"_s);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().qty, 0.282);
    QCOMPARE(rows.first().value, 3526.0);
    // What is left, 0,141 kg, is valued as a line of it would be.
    const StockValue value = stockValue(*f.db);
    QCOMPARE(value.at_purchase, 1763.0);
    QCOMPARE(value.at_sale, 1763.0);
}

void TstExactAmounts::stockTotalsAtSixDecimals_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("rounded");
    QTest::newRow("crumb below zero") << (-0.4 + 0.3) + 0.1 << 0.0;
    QTest::newRow("crumb above zero") << 0.1 + 0.2 - 0.3 << 0.0;
    QTest::newRow("crumb below zero, other order") << (0.1 - 0.4) + 0.3 << 0.0;
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << 0.3;
    QTest::newRow("kept decimals") << 12.345678 << 12.345678;
    QTest::newRow("seventh decimal") << 1.0000004 << 1.0;
    QTest::newRow("negative") << -2.5 - 1e-12 << -2.5;
    QTest::newRow("large") << 1e12 + 0.25 << 1e12 + 0.25;
}

void TstExactAmounts::stockTotalsAtSixDecimals()
{
    QFETCH(double, total);
    QFETCH(double, rounded);
    const double ours = roundStockQty(total);
    QCOMPARE(ours, rounded);
    // Never -0: it would show no differently, but it is not the 0 the same movements give in
    // another order.
    QVERIFY(!std::signbit(ours) || ours < 0);
}

void TstExactAmounts::stockRoundingIsTheEngines()
{
    // The totals the engine keeps and the sums made in memory must agree to the bit, so the two
    // roundings are held to each other over running sums of thousandths.
    RepositoryFixture f;
    double sum = 0;
    int differences = 0;
    QString first;
    for (int i = 1; i <= 20000; ++i) {
        sum += (i % 2 == 0 ? 1 : -1) * (i % 997) / 1000.0 + (i % 3) * 0.1;
        const double engine
            = f.db->select(u"SELECT round(?, 6) AS r"_s, { sum }).first().value(u"r").toDouble();
        if (engine != roundStockQty(sum) && differences++ == 0)
            first = QString::number(sum, 'g', 17);
    }
    QVERIFY2(differences == 0, qPrintable(u"%1 differences, the first at %2"_s.arg(differences).arg(first)));
}

QTEST_GUILESS_MAIN(TstExactAmounts)
#include "tst_exact_amounts.moc"
