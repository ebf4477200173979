// A product label in two lines at most: it wraps before it is cut, the cut falls on the title and
// never on the variant, and no line is wider than the column.

#include "gui/kit/display/label_lines.h"
#include "gui/kit/style/theme.h"

#include <QFontMetrics>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLabelLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
};

void TestLabelLines::lines_data()
{
    QTest::addColumn<QString>("label");
    // The column is as wide as this text, plus two pixels.
    QTest::addColumn<QString>("room");
    QTest::addColumn<int>("count");
    // What the last line ends with.
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("cut");

    const QString notebook = u"Блокнот А5 «Хрустальное небо» для записей и эскизов"_s;
    QTest::newRow("fits") << u"Азбука · Синяя"_s << u"Азбука · Синяя"_s << 1 << u"Азбука · Синяя"_s << false;
    QTest::newRow("wraps before cutting")
        << u"Блокнот А5 «Хрустальное небо» · В линейку"_s << u"Блокнот А5 «Хрустальное"_s << 2
        << u"небо» · В линейку"_s << false;
    QTest::newRow("lined: the title is cut, not the variant")
        << notebook + u" · В линейку"_s << u"Блокнот А5 «Хрустальное"_s << 2 << u"… · В линейку"_s << true;
    QTest::newRow("squared: the title is cut, not the variant")
        << notebook + u" · В клетку"_s << u"Блокнот А5 «Хрустальное"_s << 2 << u"… · В клетку"_s << true;
    QTest::newRow("a narrow column") << u"Гарри Поттер и философский камень, подарочное издание · Твёрдая"_s
                                     << u"Гарри Поттер"_s << 2 << u" · Твёрдая"_s << true;
    QTest::newRow("no variant: the end is cut")
        << u"Очень длинное название товара без всякого варианта вообще"_s << u"Очень длинное"_s << 2 << u"…"_s
        << true;
}

void TestLabelLines::lines()
{
    QFETCH(QString, label);
    QFETCH(QString, room);
    QFETCH(int, count);
    QFETCH(QString, tail);
    QFETCH(bool, cut);
    const QFontMetrics metrics(Theme::font(Theme::textPx, 550));
    const int width = metrics.horizontalAdvance(room) + 2;

    const QStringList lines = labelLines(label, metrics, width);
    QCOMPARE(lines.size(), count);
    QVERIFY2(lines.last().endsWith(tail), qPrintable(lines.join(u" | "_s)));
    QCOMPARE(lines.join(QString()).contains(u'…'), cut);
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    if (!cut)
        QCOMPARE(lines.join(u' '), label);
}

QTEST_MAIN(TestLabelLines)
#include "tst_label_lines.moc"
