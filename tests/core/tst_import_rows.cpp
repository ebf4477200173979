// The rows of an import file as one buffer: every cell back as it went in (empty ones, long ones
// whose length takes several bytes, a leading U+FEFF, characters beyond U+FFFF), short and empty rows;
// and the preview's facts over a small table of files read into it, CSV and XLSX alike.
#include "support/repository_fixture.h"

#include "core/base/formatting.h"
#include "core/exchange/catalogue_exchange.h"
#include "core/exchange/csv_writer.h"
#include "core/exchange/import_table.h"
#include "core/exchange/xlsx_writer.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Lengths on both sides of one, two and three bytes of length.
QStringList awkwardCells()
{
    return { QString(), u"a"_s, QString(127, u'x'), QString(128, u'x'), QString(8192, u'ж'),
        QString(16384, u'y'), u"\uFEFFметка"_s, u"книга \U0001F4D6"_s, u" пробелы "_s, u"a\r\nb;\"c\""_s };
}

} // namespace

class TestImportRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsComeBackAsTheyWent();
    void shortAndEmptyRows();
    void previewFacts_data();
    void previewFacts();
};

void TestImportRows::cellsComeBackAsTheyWent()
{
    const QStringList cells = awkwardCells();
    ImportRows rows;
    rows.append(cells);
    rows.append({ cells.last(), cells.first() });
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0), cells);
    QCOMPARE(rows.cellCount(0), cells.size());
    for (qsizetype c = 0; c < cells.size(); ++c)
        QCOMPARE(rows.value(0, c), cells.at(c));
    QCOMPARE(rows.last(), (QStringList { cells.last(), cells.first() }));
    QVERIFY(rows == (QList<QStringList> { cells, { cells.last(), cells.first() } }));
    QVERIFY(!(rows == (QList<QStringList> { cells })));
}

void TestImportRows::shortAndEmptyRows()
{
    const ImportRows rows { { u"1"_s, u"2"_s, u"3"_s }, {}, { u"4"_s } };
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.cellCount(1), 0);
    QCOMPARE(rows.at(1), QStringList());
    QCOMPARE(rows.value(1, 0), QString());
    QCOMPARE(rows.value(2, 0), u"4"_s);
    QCOMPARE(rows.value(2, 1), QString()); // past a short row's end
    ImportTable table;
    table.columns = { u"a"_s, u"b"_s, u"c"_s };
    table.rows = rows;
    QCOMPARE(table.value(0, 2), u"3"_s);
    QCOMPARE(table.value(0, -1), QString());
    QCOMPARE(table.record(2), (QMap<QString, QString> { { u"a"_s, u"4"_s } }));
}

void TestImportRows::previewFacts_data()
{
    QTest::addColumn<QString>("suffix");
    // A workbook's cell holds no longer text: the writer cuts it, and the record is created.
    QTest::addColumn<bool>("cutsLongTexts");
    QTest::newRow("CSV") << u".csv"_s << false;
    QTest::newRow("XLSX") << u".xlsx"_s << true;
}

// One file of every kind of record the preview tells about, read into the buffer and previewed:
// the counts and the records listed are those the rows say, whatever the format.
void TestImportRows::previewFacts()
{
    QFETCH(QString, suffix);
    QFETCH(bool, cutsLongTexts);
    RepositoryFixture f;
    f.addProduct(u"Уже есть"_s, {}, { u"4600000000099"_s });
    const QList<QVariantList> rows {
        { u"Книга 1"_s, u"4600000000001"_s, u"100"_s, u"1"_s },
        { QString(), u"4600000000002"_s, u"100"_s, u"1"_s }, // no title
        { u"Книга 3"_s, u"4600000000001"_s, u"100"_s, u"1"_s }, // repeated barcode
        { u"Книга 4"_s, u"4600000000004"_s, u"дорого"_s, u"1"_s }, // price no number
        { u"Книга 5"_s, u"4600000000005"_s, u"100"_s, u"много"_s }, // stock no number
        { u"Книга 6"_s, u"4600000000099"_s, u"100"_s, u"1"_s }, // barcode stored
        { QString(kMaxTextLength + 1, u'ж'), QString(), u"1"_s, u"1"_s }, // text too long
        { u"Книга 8"_s, QString(), u"1"_s, u"5000000"_s }, // stock too large
        { u"\uFEFFКнига 9 \U0001F4D6"_s, QString(), u"1"_s, u"2"_s },
    };
    const QStringList header { u"Название"_s, u"Штрихкод"_s, u"Цена продажи"_s, u"Остаток"_s };
    const QString path = f.folder() + u"/facts"_s + suffix;
    if (suffix == u".csv"_s) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(writeCsv(header, rows));
    } else {
        XlsxSheet sheet { u"Товары"_s, {}, {} };
        sheet.rows.append({ header.at(0), header.at(1), header.at(2), header.at(3) });
        sheet.rows.append(rows);
        writeXlsx(path, { sheet });
    }
    const ImportTable table = readImportFile(path);
    QCOMPARE(table.rows.size(), rows.size());
    QCOMPARE(table.value(8, 0), u"\uFEFFКнига 9 \U0001F4D6"_s);
    QCOMPARE(table.value(6, 0).size(), cutsLongTexts ? kMaxTextLength : kMaxTextLength + 1);
    const ImportPreview p = previewImport(*f.db, table);
    QCOMPARE(p.rows, 9);
    QCOMPARE(p.noTitle, 1);
    QCOMPARE(p.barcodeRepeated, 1);
    QCOMPARE(p.barcodeStored, 1);
    QCOMPARE(p.textTooLong, cutsLongTexts ? 0 : 1);
    QCOMPARE(p.textTooLongRecords, cutsLongTexts ? QList<qsizetype> {} : QList<qsizetype> { 7 });
    QCOMPARE(p.qtyTooLarge, 1);
    QCOMPARE(p.qtyTooLargeRecords, QList<qsizetype> { 8 });
    QCOMPARE(p.priceNotNumber, 1);
    QCOMPARE(p.priceNotNumberRecords, QList<qsizetype> { 4 });
    QCOMPARE(p.qtyNotNumber, 1);
    QCOMPARE(p.qtyNotNumberRecords, QList<qsizetype> { 5 });
    QCOMPARE(p.toCreate, cutsLongTexts ? 5 : 4); // 1, 4, 5 and 9 (and 7 cut)
}

QTEST_GUILESS_MAIN(TestImportRows)
#include "tst_import_rows.moc"
