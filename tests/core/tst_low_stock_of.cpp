// The low-stock read after a sale: the same rows, in the same order, as the whole low-stock list kept
// to the sold variants, on a generated catalogue.

#include "support/repository_fixture.h"

#include "core/storage/stock_documents.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

class TestLowStockOf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameRowsAsTheWholeList();
    void nothingAsked();
};

void TestLowStockOf::sameRowsAsTheWholeList()
{
    RepositoryFixture f;
    QRandomGenerator random(20261215);
    QList<qint64> all;
    QList<qint64> archivedIds;
    // Titles repeat and differ only in case, so the order by title, then id, is tested too.
    const QStringList titles { QStringLiteral("азбука"), QStringLiteral("Азбука"), QStringLiteral("Book"),
        QStringLiteral("book"), QStringLiteral("Ёлка"), QStringLiteral("Елка") };
    for (int i = 0; i < 120; ++i) {
        QStringList codes;
        const int variants = 1 + int(random.bounded(3));
        for (int v = 0; v < variants; ++v)
            codes << QStringLiteral("%1-%2").arg(i).arg(v);
        const qint64 product
            = f.addProduct(titles.at(i % titles.size()), {}, codes, double(random.bounded(4)));
        for (qint64 id : f.variantIds(product)) {
            all << id;
            const int moves = int(random.bounded(3));
            for (int m = 0; m < moves; ++m)
                f.addMovement(id, double(int(random.bounded(7)) - 2) / 2.0);
        }
        if (i % 17 == 0) {
            archiveProduct(*f.db, product);
            archivedIds << f.variantIds(product);
        }
    }
    StockFilter low;
    low.lowOnly = true;
    const QList<StockRow> whole = listStock(*f.db, low);
    QVERIFY(whole.size() > 20);
    QVERIFY(whole.size() < all.size() - archivedIds.size());

    for (int round = 0; round < 30; ++round) {
        QList<qint64> asked;
        const int n = 1 + int(random.bounded(12));
        for (int k = 0; k < n; ++k)
            asked << all.at(int(random.bounded(all.size())));
        asked << archivedIds.value(round % archivedIds.size()) << 999999; // gone and never there
        if (round % 3 == 0)
            asked << asked.first(); // a variant asked twice comes once
        const QSet<qint64> set(asked.cbegin(), asked.cend());
        QList<StockRow> expected;
        for (const StockRow &row : whole) {
            if (set.contains(row.variant_id))
                expected << row;
        }
        QCOMPARE(listLowStockOf(*f.db, asked), expected);
    }
    QCOMPARE(listLowStockOf(*f.db, all), whole);
}

void TestLowStockOf::nothingAsked()
{
    RepositoryFixture f;
    const qint64 product = f.addProduct(QStringLiteral("Мало"), {}, { QStringLiteral("1") }, 5);
    QCOMPARE(listLowStockOf(*f.db, {}).size(), 0);
    QCOMPARE(listLowStockOf(*f.db, { f.firstVariant(product) }).size(), 1);
}

QTEST_APPLESS_MAIN(TestLowStockOf)
#include "tst_low_stock_of.moc"
