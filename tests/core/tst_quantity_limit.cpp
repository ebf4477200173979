// The one limit of every quantity field, read from typed text as the fields read it.

#include "core/base/quantity_limit.h"
#include "core/base/texts.h"

#include <QTest>

class TestQuantityLimit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedText_data();
    void typedText();
};

void TestQuantityLimit::typedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exceeded");

    QTest::newRow("the limit") << "999999" << false;
    QTest::newRow("the limit with a comma") << "999999,000" << false;
    QTest::newRow("a fraction above") << "999999,001" << true;
    QTest::newRow("a million") << "1000000" << true;
    QTest::newRow("a barcode typed into the box") << "19785521905294" << true;
    QTest::newRow("the limit below zero") << "-999999" << false;
    QTest::newRow("below zero beyond") << "-1000000" << true;
    QTest::newRow("an ordinary weight") << "0,125" << false;
    QTest::newRow("no number: the field's own checks") << "abc" << false;
    QTest::newRow("empty") << "" << false;
}

// The text a quantity field shows: beyond 999 999 either way it is refused with one message.
void TestQuantityLimit::typedText()
{
    QFETCH(QString, text);
    QFETCH(bool, exceeded);
    QCOMPARE(quantityLimit::exceeded(text), exceeded);
    QCOMPARE(quantityLimit::check(text), exceeded ? texts::scanGuard::qtyTooLarge() : QString());
}

QTEST_APPLESS_MAIN(TestQuantityLimit)
#include "tst_quantity_limit.moc"
