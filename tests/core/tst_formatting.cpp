/*
 * Checks how amounts, quantities, product labels and dates turn into text in the Russian style
 * and, for amounts and quantities, how typed text turns back into numbers. Most checks come in
 * pairs: a _data function fills a table, and Qt Test runs its partner once for each row, which
 * calls the global function of the same name. Two checks go round in a circle instead, one from
 * typed quantities through a double to text, the other from kopecks to field text and back. The
 * date checks depend on the process time zone, and the last one also on a replaceable clock that
 * is shared state and is put back after each row.
 */
#include "core/base/clock.h"
#include "core/base/formatting.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

// The test binary runs with TZ=Europe/Berlin (see ui_core.cmake).
class TstFormatting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each row, also when a comparison failed and left the function
    // early, so a clock set by todayAndDaysAgo cannot leak into what runs next.
    void cleanup() { Clock::resetForTesting(); }

    void formatMoney_data();
    void formatMoney();
    void formatQty_data();
    void formatQty();
    void formatQtyRoundsWhatWasTyped_data();
    void formatQtyRoundsWhatWasTyped();
    void parseMoney_data();
    void parseMoney();
    void parseQty_data();
    void parseQty();
    void moneyInputText_data();
    void moneyInputText();
    void moneyInputTextReadsBack();
    void productLabel_data();
    void productLabel();
    void isoDate_data();
    void isoDate();
    void formatStoredMoment_data();
    void formatStoredMoment();
    void todayAndDaysAgo_data();
    void todayAndDaysAgo();
};

namespace {
// Test tables write grouping spaces as '_' so that the U+00A0 in the expected text is visible.
QString nbsp(const char *text)
{
    // The text is decoded from UTF-8 first because the tables hold "₽", which takes several bytes.
    // An underscore can't be expected literally, since each one becomes U+00A0.
    return QString::fromUtf8(text).replace(u'_', QChar(0x00A0));
}
} // namespace

namespace QTest {
// Lets a failed QCOMPARE print the optional's content. Qt Test releases the text with delete[], so
// it must come from qstrdup; the copy is made before the temporary QByteArray dies at the end of
// the statement.
template <> char *toString(const std::optional<qint64> &value)
{
    return qstrdup(value ? QByteArray::number(*value).constData() : "nothing");
}
template <> char *toString(const std::optional<double> &value)
{
    // Seventeen significant digits tell any two doubles apart, so two values that differ only in
    // the last bit don't print alike in a failure message.
    return qstrdup(value ? QByteArray::number(*value, 'g', 17).constData() : "nothing");
}
} // namespace QTest

void TstFormatting::formatMoney_data()
{
    // The type given to << must match the column's type exactly, which is why plain numbers in the
    // rows are wrapped in qint64().
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << nbsp("0,00_₽");
    QTest::newRow("grouped") << qint64(123456) << nbsp("1_234,56_₽");
    // The kopecks need padding to two digits: 5 is "0,05", not "0,5".
    QTest::newRow("kopecks only") << qint64(5) << nbsp("0,05_₽");
    QTest::newRow("negative") << qint64(-1250) << nbsp("-12,50_₽");
    QTest::newRow("below a thousand") << qint64(99999) << nbsp("999,99_₽");
    QTest::newRow("exactly a thousand") << qint64(100000) << nbsp("1_000,00_₽");
    QTest::newRow("millions") << qint64(123456789012) << nbsp("1_234_567_890,12_₽");
    QTest::newRow("negative grouped") << qint64(-100000000) << nbsp("-1_000_000,00_₽");
    // The magnitude of this value, 9223372036854775808, does not fit in qint64, so a formatter
    // that simply negated the amount before splitting it would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << nbsp("-92_233_720_368_547_758,08_₽");
}

void TstFormatting::formatMoney()
{
    QFETCH(qint64, kopecks);
    QFETCH(QString, expected);
    // The leading :: is required: inside the class the plain name finds the test slot, which takes
    // no arguments.
    QCOMPARE(::formatMoney(kopecks), expected);
}

void TstFormatting::formatQty_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 3.0 << QStringLiteral("3");
    QTest::newRow("half") << 2.5 << QStringLiteral("2,5");
    QTest::newRow("grouped, rounded") << 1234.5678 << nbsp("1_234,568");
    QTest::newRow("below a thousandth") << 0.0004 << QStringLiteral("0");
    QTest::newRow("negative") << -1.5 << QStringLiteral("-1,5");
    // The sum is 0.30000000000000004 in binary; rounded to three digits it is 0,300, and the zeros
    // at the end go.
    QTest::newRow("trailing zeros dropped") << 0.1 + 0.2 << QStringLiteral("0,3");
    // 0.0625 is exact in binary, so it lies exactly between 0,062 and 0,063: away from zero.
    QTest::newRow("exact tie") << 0.0625 << QStringLiteral("0,063");
    QTest::newRow("exact negative tie") << -2.0625 << QStringLiteral("-2,063");
    // 2^48 + 1/16: its shortest decimal form is ...656,06, and that is what is rounded.
    QTest::newRow("exact tie, large") << 281474976710656.0625 << nbsp("281_474_976_710_656,06");
    // Stored as 1.000499999… and 64.33549999…: the typed text is the tie, and it goes up.
    QTest::newRow("typed tie below its double") << 1.0005 << QStringLiteral("1,001");
    QTest::newRow("typed tie, two digits") << 64.3355 << QStringLiteral("64,336");
    QTest::newRow("typed tie, negative") << -1.0005 << QStringLiteral("-1,001");
    QTest::newRow("smallest double") << std::numeric_limits<double>::denorm_min() << QStringLiteral("0");
    // Its shortest digits, then zeros: 309 digits in all, grouped.
    QString largest = QStringLiteral("17976931348623157") + QString(292, u'0');
    // Goes from right to left, so an insertion shifts only digits already grouped and the smaller
    // positions stay valid. The i > 0 bound matters here: 309 divides by three, and position 0
    // would get a leading separator.
    for (qsizetype i = largest.size() - 3; i > 0; i -= 3)
        largest.insert(i, QChar(0x00A0));
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << largest;
    // Rounding adds a digit, 999 to 1000, so grouping has to look at the rounded number, not at
    // the original one.
    QTest::newRow("carry into the integer") << 999.9996 << nbsp("1_000");
    // The sign depends on the rounded result: -0.0004 becomes 0, and "-0" must not appear. The
    // next row reaches the same text from a zero that has its sign bit set.
    QTest::newRow("negative rounding to zero") << -0.0004 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("million") << 1e6 << nbsp("1_000_000");
}

void TstFormatting::formatQty()
{
    QFETCH(double, qty);
    QFETCH(QString, expected);
    QCOMPARE(::formatQty(qty), expected);
}

// Quantities as a user types them, with a fourth fraction digit (often exactly 5, a tie): the text is
// read into a double as the input fields read it, and the expected text is rounded from the typed
// digits with integers alone. Rows are generated, so ties whose double lies below the half are hit
// without being picked.
void TstFormatting::formatQtyRoundsWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // The fixed seed gives the same rows on each run, so a failing row can be found again by its
    // name.
    QRandomGenerator random(20240601);
    // Upper bounds, exclusive: the 1 gives a whole part of 0 in every fifth row. The largest gives
    // ten digits, and with four after the point that makes 14, within the 15 a double keeps, so
    // the typed digits can be recovered from it.
    const qint64 magnitudes[] = { 1, 10, 1000, 1000000, 10000000000LL };
    // Expects a number that is not negative; the caller adds the minus afterwards, so it is never
    // counted as a digit.
    auto grouped = [](qint64 whole) {
        QString digits = QString::number(whole);
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, QChar(0x00A0));
        return digits;
    };
    // Ties alternate by row % 2 and magnitudes by row % 5. As 2 and 5 share no factor, each
    // magnitude gets both ties and random fourth digits.
    for (int row = 0; row < 600; ++row) {
        const qint64 whole = random.bounded(magnitudes[row % 5]);
        const int thousandths = int(random.bounded(1000));
        // Half of the rows are exact ties on the fourth digit.
        const int fourth = row % 2 == 0 ? 5 : int(random.bounded(10));
        const bool negative = random.bounded(4) == 0;
        const QString typed = QStringLiteral("%1%2.%3%4")
                                  .arg(negative ? QStringLiteral("-") : QString())
                                  .arg(whole)
                                  .arg(thousandths, 3, 10, QLatin1Char('0'))
                                  .arg(fourth);
        // Counts in whole thousandths of the magnitude, so a tie goes away from zero for both
        // signs. Carries need no special case: 12.9995 gives 12000 + 999 + 1 = 13000, which prints
        // as "13".
        const qint64 rounded = whole * 1000 + thousandths + (fourth >= 5 ? 1 : 0);
        QString expected = grouped(rounded / 1000);
        if (rounded % 1000 != 0) {
            // Padding must come before the zeros are cut: a remainder of 50 is "050", then "05",
            // and would wrongly read as ",5" without it. The loop stops because a remainder other
            // than zero has a digit other than zero.
            QString fraction = QStringLiteral("%1").arg(rounded % 1000, 3, 10, QLatin1Char('0'));
            while (fraction.endsWith(u'0'))
                fraction.chop(1);
            expected += u',' + fraction;
        }
        // Text such as "-0.0003" rounds to 0 and is expected without a minus.
        if (negative && rounded != 0)
            expected.prepend(u'-');
        QTest::addRow("%d: %s", row, qPrintable(typed)) << typed << expected;
    }
}

void TstFormatting::formatQtyRoundsWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const std::optional<double> qty = ::parseQty(typed);
    // Leaves the function when the text was not read, so the optional is not dereferenced while
    // empty.
    QVERIFY(qty);
    QCOMPARE(::formatQty(*qty), expected);
}

void TstFormatting::parseMoney_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");
    using K = std::optional<qint64>;
    QTest::newRow("grouped, space") << QStringLiteral("1 234,56") << K(123456);
    QTest::newRow("grouped, no-break") << nbsp("1_234,56") << K(123456);
    QTest::newRow("grouped, narrow no-break")
        << QStringLiteral("1") + QChar(0x202F) + QStringLiteral("234,56") << K(123456);
    // White space is dropped inside the number as well as around it: what remains is "12,5", that
    // is 1250 kopecks.
    QTest::newRow("tabs and line breaks") << QStringLiteral("\t12\n,5 \r") << K(1250);
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + QStringLiteral("7") << K(700);
    QTest::newRow("comma") << QStringLiteral("12,5") << K(1250);
    QTest::newRow("point") << QStringLiteral("12.5") << K(1250);
    // Blank text counts as zero, while text that is no number gives an empty optional. Callers can
    // tell an empty field from a mistyped one only by this difference.
    QTest::newRow("empty") << QString() << K(0);
    QTest::newRow("only spaces") << QStringLiteral("  ") << K(0);
    QTest::newRow("letters") << QStringLiteral("abc") << K();
    QTest::newRow("second comma") << QStringLiteral("1,2,3") << K();
    QTest::newRow("comma then point") << QStringLiteral("1,2.3") << K();
    QTest::newRow("rouble sign") << QStringLiteral("100 ₽") << K();
    QTest::newRow("negative") << QStringLiteral("-3") << K(-300);
    QTest::newRow("plus") << QStringLiteral("+3") << K(300);
    QTest::newRow("trailing point") << QStringLiteral("12.") << K(1200);
    QTest::newRow("leading comma") << QStringLiteral(",5") << K(50);
    // One side of the separator may be missing, as in the two rows above, but not both: at least
    // one digit is needed.
    QTest::newRow("bare point") << QStringLiteral(".") << K();
    QTest::newRow("bare sign") << QStringLiteral("-") << K();
    QTest::newRow("exponent") << QStringLiteral("1,5e2") << K(15000);
    QTest::newRow("negative exponent") << QStringLiteral("25E-1") << K(250);
    QTest::newRow("exponent without digits") << QStringLiteral("1e") << K();
    QTest::newRow("hexadecimal") << QStringLiteral("0x10") << K();
    QTest::newRow("infinity word") << QStringLiteral("Infinity") << K();
    QTest::newRow("not finite") << QStringLiteral("1e999") << K();
    QTest::newRow("vanishingly small") << QStringLiteral("1e-999") << K(0);
    QTest::newRow("other digits") << QStringLiteral("١٢") << K();
    // 1e17 roubles are 1e19 kopecks, above the qint64 limit of about 9.22e18, so the result is
    // nothing rather than a wrapped number.
    QTest::newRow("beyond qint64") << QStringLiteral("1e17") << K();
    QTest::newRow("half kopeck rounds up") << QStringLiteral("0,125") << K(13);
    // -0.125 × 100 is exactly -12.5 and goes up to -12. This differs from formatQty, where ties go
    // away from zero.
    QTest::newRow("negative half toward +inf") << QStringLiteral("-0,125") << K(-12);
    // Computed in double precision: 1.005 × 100 is 100.49999…
    QTest::newRow("binary fraction") << QStringLiteral("1,005") << K(100);
}

void TstFormatting::parseMoney()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(::parseMoney(text), expected);
}

void TstFormatting::parseQty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");
    using Q = std::optional<double>;
    QTest::newRow("comma") << QStringLiteral("2,5") << Q(2.5);
    QTest::newRow("three digits") << QStringLiteral("0,125") << Q(0.125);
    QTest::newRow("only spaces") << QStringLiteral("   ") << Q(0.0);
    // Reading keeps the fourth digit; rounding to three is left to formatQty, which would show
    // this value as 0.
    QTest::newRow("unrounded") << QStringLiteral("0,0001") << Q(0.0001);
    QTest::newRow("grouped negative") << nbsp("-1_234,5") << Q(-1234.5);
    QTest::newRow("exponent") << QStringLiteral("-1,5e1") << Q(-15.0);
    QTest::newRow("letters") << QStringLiteral("2 кг") << Q();
    QTest::newRow("second comma") << QStringLiteral("1,2,3") << Q();
}

void TstFormatting::parseQty()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(::parseQty(text), expected);
}

void TstFormatting::moneyInputText_data()
{
    QTest::addColumn<std::optional<qint64>>("kopecks");
    QTest::addColumn<QString>("expected");
    using K = std::optional<qint64>;
    // Zero and a missing amount both give an empty field, and parseMoney reads that as 0, so a
    // missing amount does not survive the way back.
    QTest::newRow("zero") << K(0) << QString();
    QTest::newRow("missing") << K() << QString();
    QTest::newRow("whole") << K(12300) << QStringLiteral("123");
    // Kopecks are written with two digits or not at all: 12350 keeps its last zero, 12300 loses
    // the whole fraction.
    QTest::newRow("single trailing zero stays") << K(12350) << QStringLiteral("123,50");
    QTest::newRow("two digits") << K(12345) << QStringLiteral("123,45");
    QTest::newRow("kopecks only") << K(5) << QStringLiteral("0,05");
    QTest::newRow("negative") << K(-500) << QStringLiteral("-5");
    QTest::newRow("one rouble") << K(100) << QStringLiteral("1");
    // Integer division gives -5 / 100 = 0, so the minus can't be taken from the rouble part.
    QTest::newRow("negative kopecks") << K(-5) << QStringLiteral("-0,05");
    QTest::newRow("not grouped") << K(123456789) << QStringLiteral("1234567,89");
}

void TstFormatting::moneyInputText()
{
    QFETCH(std::optional<qint64>, kopecks);
    QFETCH(QString, expected);
    QCOMPARE(::moneyInputText(kopecks), expected);
}

void TstFormatting::moneyInputTextReadsBack()
{
    // Every amount up to ten trillion roubles survives the round trip through a price field.
    QList<qint64> amounts { 0, 1, -1, 5, 10, 99, 100, 101, 12345, -12345, 999'999'999'999'99,
        -999'999'999'999'99, 1'000'000'000'000'00 };
    QRandomGenerator random(20250305);
    for (int i = 0; i < 20000; ++i) {
        // Below 10^15 kopecks, at most 15 digits, which a double still holds; parseMoney computes
        // in doubles, so the bound belongs to the promise being checked.
        const qint64 magnitude = qint64(random.bounded(quint64(1'000'000'000'000'000)));
        // Mostly everyday prices, some huge ones.
        const qint64 k = i % 4 == 0 ? magnitude : magnitude % 10'000'000;
        // Odd steps are negative. The huge amounts fall on multiples of four and so stay positive;
        // the large negative case comes from the fixed list above.
        amounts << (i % 2 ? -k : k);
    }
    // A plain loop instead of 20,000 table rows; it stops at the first mismatch and names the
    // amount and its text.
    for (qint64 k : amounts) {
        const QString text = ::moneyInputText(k);
        if (::parseMoney(text) != std::optional<qint64>(k))
            QFAIL(qPrintable(QStringLiteral("%1 → \"%2\" does not read back").arg(k).arg(text)));
    }
}

namespace {
// A row type known only to this test, so the one-argument productLabel has to accept types it was
// not written for. The order of the fields matters to the brace initialisation in productLabel().
struct TitledRow {
    QString title;
    QString variant_name;
    qint64 variant_count = 0;
};
} // namespace

void TstFormatting::productLabel_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two variants") << qint64(2) << QStringLiteral("Мастер и Маргарита · Твёрдая");
    QTest::newRow("one variant") << qint64(1) << QStringLiteral("Мастер и Маргарита");
    QTest::newRow("no count") << qint64(0) << QStringLiteral("Мастер и Маргарита");
}

void TstFormatting::productLabel()
{
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    const QString title = QStringLiteral("Мастер и Маргарита");
    const QString variant = QStringLiteral("Твёрдая");
    QCOMPARE(::productLabel(title, variant, count), expected);
    // The same three values passed as a row must give the same label as when passed one by one.
    QCOMPARE(::productLabel(TitledRow { title, variant, count }), expected);
}

void TstFormatting::isoDate_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    // 00:30 in Berlin on 5 March is 23:30 on 4 March in UTC.
    QTest::newRow("local midnight, given locally")
        << QDateTime(QDate(2025, 3, 5), QTime(0, 30)) << QStringLiteral("2025-03-05");
    QTest::newRow("local midnight, given in UTC")
        << QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC) << QStringLiteral("2025-03-05");
    // Berlin is one hour ahead of UTC in winter, so this is 23:59 on the same day; the next row,
    // one minute later, is already 1 January.
    QTest::newRow("late evening in UTC is still the day")
        << QDateTime(QDate(2025, 12, 31), QTime(22, 59), Qt::UTC) << QStringLiteral("2025-12-31");
    QTest::newRow("new year locally")
        << QDateTime(QDate(2025, 12, 31), QTime(23, 0), Qt::UTC) << QStringLiteral("2026-01-01");
    QTest::newRow("invalid") << QDateTime() << QString();
}

void TstFormatting::isoDate()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(::isoDate(moment), expected);
}

void TstFormatting::formatStoredMoment_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // The seconds are cut, not rounded: 14:05:31 stays 14:05.
    QTest::newRow("a moment") << QStringLiteral("2026-12-19 14:05:31") << QStringLiteral("19.12.2026 14:05");
    QTest::newRow("midnight") << QStringLiteral("2027-01-01 00:00:00") << QStringLiteral("01.01.2027 00:00");
    // Text that does not have the full date and time form comes back unchanged instead of being
    // blanked.
    QTest::newRow("not a moment") << QStringLiteral("2026-12-19") << QStringLiteral("2026-12-19");
    QTest::newRow("empty") << QString() << QString();
}

void TstFormatting::formatStoredMoment()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(::formatStoredMoment(stored), expected);
}

void TstFormatting::todayAndDaysAgo_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("ago");
    // 5 March less 5 days is 28 February 2025, and 25 more give the 3rd.
    QTest::newRow("thirty days back across a month")
        << QDateTime(QDate(2025, 3, 5), QTime(0, 30)) << qint64(30) << QStringLiteral("2025-03-05")
        << QStringLiteral("2025-02-03");
    QTest::newRow("zero days") << QDateTime(QDate(2024, 2, 29), QTime(12, 0)) << qint64(0)
                               << QStringLiteral("2024-02-29") << QStringLiteral("2024-02-29");
    // The clocks go forward on 30 March 2025: 24 hours before 00:30 on the 31st is 23:30 on the 29th.
    QTest::newRow("spring clock change counts hours, not days")
        << QDateTime(QDate(2025, 3, 31), QTime(0, 30)) << qint64(1) << QStringLiteral("2025-03-31")
        << QStringLiteral("2025-03-29");
}

void TstFormatting::todayAndDaysAgo()
{
    QFETCH(QDateTime, now);
    QFETCH(qint64, days);
    QFETCH(QString, today);
    QFETCH(QString, ago);
    // Must come before the calls below, which read the current moment from Clock.
    Clock::setForTesting(now);
    QCOMPARE(::today(), today);
    QCOMPARE(::daysAgo(days), ago);
    // Moves the clock on by days of 24 hours, in milliseconds. Going back the same number of days
    // must then land on the starting date, also across the clock change, because both directions
    // count hours.
    Clock::advanceForTesting(qint64(days) * 86'400'000);
    QCOMPARE(::daysAgo(days), today);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstFormatting)
#include "tst_formatting.moc"
