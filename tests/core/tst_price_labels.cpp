// The shop's own barcodes and the label rules without a window: the next code of the 20 range and what
// it never hands out, a product given one that then sells by scan at the cash desk, where the labels
// of a sheet go, and the codes a label refuses because no scanner would read them.

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/printing/barcode_symbol.h"
#include "core/printing/instore_barcode.h"
#include "core/printing/label_layout.h"
#include "core/printing/label_templates.h"
#include "core/scanning/barcode_forms.h"
#include "core/storage/barcode_lookup.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/label_queries.h"
#include "core/storage/stock_documents.h"
#include "support/repository_fixture.h"

#include <QTest>

// The rule functions are fed plain values, mostly from data tables. The tests that need storage
// each build their own RepositoryFixture, so a code taken in one does not shift the numbering in
// another. An in-store code is 20, a ten-digit serial and the EAN-13 check digit.
class TstPriceLabels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextCode_data();
    void nextCode();
    void everySerialHasAValidCheckDigit_data();
    void everySerialHasAValidCheckDigit();
    void catalogueCodesAreTaken();
    void createdCodeScansAtTheCashDesk();
    void sheetPositions_data();
    void sheetPositions();
    void expandsCopiesAndCounts();
    void receiptLabelsAsReceived();
    void symbolKinds_data();
    void symbolKinds();
    void refusesUnreadableCodes_data();
    void refusesUnreadableCodes();
    void smallLabelDropsAuthorAndVariant();
};

void TstPriceLabels::nextCode_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty catalogue") << QStringList {} << QStringLiteral("2000000000015");
    // Serials 1 and 3 are taken, so serial 4 comes next. Its check digit: 2 × 1 + 4 × 3 = 14, and
    // 6 brings the sum to 20.
    QTest::newRow("after the highest")
        << QStringList { QStringLiteral("2000000000015"), QStringLiteral("2000000000039") }
        << QStringLiteral("2000000000046");
    // Serials 1 and 2 are free, but numbering goes on from the highest, so a freed number does not
    // come back while a higher one is held.
    QTest::newRow("a gap is not refilled")
        << QStringList { QStringLiteral("2000000000039") } << QStringLiteral("2000000000046");
    // A 20-code with a wrong check digit still holds its serial, so the next one never clashes with
    // a code typed by hand.
    QTest::newRow("wrong check digit counts")
        << QStringList { QStringLiteral("2000000000040") } << QStringLiteral("2000000000053");
    QTest::newRow("scale codes left alone") << QStringList { QStringLiteral("2100000000098"),
        QStringLiteral("2999999999993") } << QStringLiteral("2000000000015");
    // The last of the three has the prefix and the full thirteen characters but letters for a
    // serial, so prefix and length alone do not make a code count.
    QTest::newRow("books and short codes ignored") << QStringList { QStringLiteral("9785389010062"),
        QStringLiteral("20123"), QStringLiteral("20ABCDEFGHIJK") }
                                                   << QStringLiteral("2000000000015");
    // The blanks must not hide serial 1: if they did, the same code would be handed out a second
    // time.
    QTest::newRow("blanks around a stored code")
        << QStringList { QStringLiteral(" 2000000000015 ") } << QStringLiteral("2000000000022");
    // Above 9 999 999 999 there is no ten-digit serial left, so the search turns to the gaps: 1 is
    // taken, 2 is free.
    QTest::newRow("last serial used: lowest free") << QStringList { *inStoreBarcode(9'999'999'999),
        QStringLiteral("2000000000015") } << QStringLiteral("2000000000022");
}

void TstPriceLabels::nextCode()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    const std::optional<QString> code = nextInStoreBarcode(taken);
    QVERIFY(code);
    QCOMPARE(*code, expected);
    QVERIFY(isValidEan13(*code));
    QVERIFY(!taken.contains(*code));
}

void TstPriceLabels::everySerialHasAValidCheckDigit_data()
{
    QTest::addColumn<qint64>("serial");
    for (qint64 serial :
        { qint64(1), qint64(9), qint64(10), qint64(12345), qint64(999'999'999), qint64(9'999'999'999) })
        QTest::newRow(qPrintable(QString::number(serial))) << serial;
}

void TstPriceLabels::everySerialHasAValidCheckDigit()
{
    QFETCH(qint64, serial);
    const std::optional<QString> code = inStoreBarcode(serial);
    QVERIFY(code);
    QCOMPARE(code->size(), 13);
    QVERIFY(code->startsWith(QLatin1String("20")));
    QVERIFY(isValidEan13(*code));
    // The ten digits after the prefix give the serial back, zero padding included: 12345 is
    // written 0000012345, and the whole code is 2000000123455.
    QCOMPARE(code->mid(2, 10).toLongLong(), serial);
    // Serials start at 1, and 10 000 000 000 needs eleven digits, one more than the code has room
    // for. Both give no code rather than a wrapped or shortened one.
    QVERIFY(!inStoreBarcode(0));
    QVERIFY(!inStoreBarcode(10'000'000'000));
}

void TstPriceLabels::catalogueCodesAreTaken()
{
    RepositoryFixture f;
    QCOMPARE(createInStoreBarcode(*f.db), QStringLiteral("2000000000015"));
    f.addProduct(QStringLiteral("Тетрадь"), {}, { QStringLiteral("2000000000015") });
    const qint64 archived
        = f.addProduct(QStringLiteral("Старый блокнот"), {}, { QStringLiteral("2000000000022") });
    archiveProduct(*f.db, archived);
    // Read as a 20 code this would be serial 9 and push the next answer to serial 10; its 21
    // prefix keeps it out of the count.
    f.addProduct(QStringLiteral("Весовой товар"), {}, { QStringLiteral("2100000000098") });
    // The archived product's code is still held by the unique column.
    QCOMPARE(createInStoreBarcode(*f.db), QStringLiteral("2000000000039"));
    // A code handed to a form that is not saved yet is taken as well.
    QCOMPARE(
        createInStoreBarcode(*f.db, { QStringLiteral("2000000000039") }), QStringLiteral("2000000000046"));
}

void TstPriceLabels::createdCodeScansAtTheCashDesk()
{
    RepositoryFixture f;
    const qint64 product
        = f.addProduct(QStringLiteral("Б/у: Мастер и Маргарита"), QStringLiteral("Булгаков"));
    ProductRecord record = loadProduct(*f.db, product);
    QVERIFY(record.variants.first().barcode.isEmpty());
    record.variants[0].barcode = createInStoreBarcode(*f.db);
    // Both checks that follow depend on this save: the lookup reads the database, and the next
    // code moves on to serial 2 because serial 1 is now stored.
    saveProduct(*f.db, record);

    const std::optional<BarcodeMatch> match = findByBarcodeForms(*f.db, record.variants.first().barcode);
    QVERIFY(match);
    QCOMPARE(match->row.product_id, product);
    QCOMPARE(match->form, BarcodeForm::Exact);
    QCOMPARE(createInStoreBarcode(*f.db), *inStoreBarcode(2));
}

void TstPriceLabels::sheetPositions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QRectF>("first");
    QTest::addColumn<QRectF>("last");
    // A roll has one label to a page, so three labels make three pages, each label at the page's
    // origin, and there is no position to start from.
    QTest::newRow("roll, start ignored")
        << QStringLiteral("roll-30x20") << 3 << 5 << 3 << QRectF(0, 0, 30, 20) << QRectF(0, 0, 30, 20);
    // Columns are 70 mm wide and rows 37 mm high under a 0.5 mm top margin, so label 24 is at x =
    // 2 × 70 = 140, y = 0.5 + 7 × 37 = 259.5.
    QTest::newRow("3x8 whole sheet") << QStringLiteral("a4-3x8") << 24 << 1 << 1 << QRectF(0, 0.5, 70, 37)
                                     << QRectF(140, 259.5, 70, 37);
    // Positions count from 1 along the rows, so 5 is the second column of the second row: x = 70,
    // y = 0.5 + 37 = 37.5. Twenty labels fill positions 5 to 24, and the twenty-first opens the
    // second page at its first position.
    QTest::newRow("3x8 from the fifth")
        << QStringLiteral("a4-3x8") << 21 << 5 << 2 << QRectF(70, 37.5, 70, 37) << QRectF(0, 0.5, 70, 37);
    // Position 44 is the fourth column of the eleventh row: x = 8 + 3 × 48.5 = 153.5, y = 8.8 + 10
    // × 25.4 = 262.8. The second label starts a new page.
    QTest::newRow("4x11 last position") << QStringLiteral("a4-4x11") << 2 << 44 << 2
                                        << QRectF(153.5, 262.8, 48.5, 25.4) << QRectF(8, 8.8, 48.5, 25.4);
    // A start beyond the sheet is held to the last position, 44; it does not skip a whole sheet.
    QTest::newRow("4x11 start past the sheet")
        << QStringLiteral("a4-4x11") << 1 << 99 << 1 << QRectF(153.5, 262.8, 48.5, 25.4)
        << QRectF(153.5, 262.8, 48.5, 25.4);
}

void TstPriceLabels::sheetPositions()
{
    QFETCH(QString, code);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, pages);
    QFETCH(QRectF, first);
    QFETCH(QRectF, last);
    const LabelTemplate t = labelTemplate(code);
    QCOMPARE(t.code, code);
    const QList<LabelSlot> placed = labelSlots(t, count, start);
    QCOMPARE(placed.size(), count);
    // Pages count from 0 and the last label lies on the last page, hence the plus one.
    QCOMPARE(placed.last().page + 1, pages);
    QCOMPARE(placed.first().mm, first);
    QCOMPARE(placed.last().mm, last);
    for (const LabelSlot &slot : placed)
        QVERIFY(QRectF(QPointF(0, 0), t.pageMm).contains(slot.mm));
}

void TstPriceLabels::expandsCopiesAndCounts()
{
    LabelItem a;
    a.title = QStringLiteral("A");
    a.count = 3;
    LabelItem b;
    b.title = QStringLiteral("B");
    b.count = 0; // a fraction received rounds to no label, yet the owner asked for one
    // Each count is multiplied by the two copies, and zero is raised to one first: 3 × 2 + 1 × 2 =
    // 8. Copies of one item stay together, so A ends at index 5.
    const QList<LabelItem> labels = expandLabels({ a, b }, 2);
    QCOMPARE(labels.size(), 8);
    QCOMPARE(labels.at(5).title, QStringLiteral("A"));
    QCOMPARE(labels.at(6).title, QStringLiteral("B"));
}

void TstPriceLabels::receiptLabelsAsReceived()
{
    RepositoryFixture f;
    const qint64 book = f.addProduct(
        QStringLiteral("Идиот"), QStringLiteral("Достоевский"), { QStringLiteral("9785389010062") });
    const qint64 tea
        = f.addProduct(QStringLiteral("Чай развесной"), {}, { QStringLiteral("2000000000015"), QString() });
    const QList<qint64> teaVariants = f.variantIds(tea);
    const qint64 receipt = postReceipt(*f.db,
        { { f.firstVariant(book), 3, 100 }, { teaVariants.at(0), 2.5, 100 }, { teaVariants.at(1), 1, 100 } },
        std::nullopt, QString(), std::nullopt);
    const QList<LabelItem> items = receiptLabelItems(*f.db, receipt);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).title, QStringLiteral("Идиот"));
    QCOMPARE(items.at(0).author, QStringLiteral("Достоевский"));
    QCOMPARE(items.at(0).variant, QString()); // one variant: no name on the label
    QCOMPARE(items.at(0).count, 3);
    QCOMPARE(items.at(0).price, Kopecks(250));
    QCOMPARE(items.at(0).barcode, QStringLiteral("9785389010062"));
    QCOMPARE(items.at(1).count, 1); // a weighed quantity is labelled once
    QCOMPARE(items.at(1).variant, QStringLiteral("Основной"));
    QCOMPARE(items.at(2).barcode, QString());
    QCOMPARE(expandLabels(items, 1).size(), 5);
}

void TstPriceLabels::symbolKinds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("ean");
    QTest::newRow("ISBN-13") << QStringLiteral("9785389010062") << true;
    QTest::newRow("in-store") << QStringLiteral("2000000000015") << true;
    // Thirteen digits that fail the check are not refused: they get the other kind of symbol, and
    // the text stays as typed.
    QTest::newRow("EAN with a wrong check digit") << QStringLiteral("9785389010065") << false;
    QTest::newRow("SKU") << QStringLiteral("QLB-77") << false;
    QTest::newRow("short digits") << QStringLiteral("12345") << false;
}

void TstPriceLabels::symbolKinds()
{
    QFETCH(QString, code);
    QFETCH(bool, ean);
    const std::optional<BarcodeSymbol> symbol = barcodeSymbol(code);
    QVERIFY(symbol);
    QCOMPARE(symbol->kind == BarcodeSymbol::Kind::Ean13, ean);
    QCOMPARE(symbol->text, code);
    if (ean) {
        // An EAN-13 symbol is 95 modules wide: guard bars of 3 + 5 + 3 and twelve digits of 7
        // each.
        QCOMPARE(symbol->modules.size(), 95);
        QCOMPARE(symbol->quietLeft, 11);
    }
    // Every symbol starts and ends on a bar: the quiet zones are the layout's.
    QVERIFY(symbol->modules.first());
    QVERIFY(symbol->modules.last());
}

void TstPriceLabels::refusesUnreadableCodes_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("refusal"); // empty: printed
    const QString small = texts::labels::roll30x20();
    // Two dots at 203 dpi are 0.25 mm. With quiet zones of 11 and 7 the symbol takes 113 modules,
    // about 28.3 mm, which fits into 30 mm.
    QTest::newRow("EAN on 30x20 at 203 dpi")
        << QStringLiteral("roll-30x20") << QStringLiteral("9785389010062") << 203 << QString();
    // Here two dots are 0.34 mm, and 113 modules would need about 38 mm. Only one dot per module
    // would fit, below the minimum, so the refusal is about fineness.
    QTest::newRow("EAN on 30x20 at 150 dpi")
        << QStringLiteral("roll-30x20") << QStringLiteral("9785389010062") << 150
        << texts::labels::tooFine(QStringLiteral("9785389010062"), small);
    // At 1200 dpi two dots are just 0.04 mm, so the printer is not the limit. Twenty characters
    // are too many for 30 mm, and the refusal is about width.
    QTest::newRow("long Code 128 on 30x20")
        << QStringLiteral("roll-30x20") << QStringLiteral("ART-KANC-000123-BLUE") << 1200
        << texts::labels::tooWide(QStringLiteral("ART-KANC-000123-BLUE"), small);
    QTest::newRow("long Code 128 on a 70 mm sheet label")
        << QStringLiteral("a4-3x8") << QStringLiteral("ART-KANC-000123-BLUE") << 203 << QString();
    QTest::newRow("Cyrillic code") << QStringLiteral("roll-58x40") << QStringLiteral("КОД-1") << 300
                                   << texts::labels::notEncodable(QStringLiteral("КОД-1"));
}

void TstPriceLabels::refusesUnreadableCodes()
{
    QFETCH(QString, tmpl);
    QFETCH(QString, code);
    QFETCH(int, dpi);
    QFETCH(QString, refusal);
    LabelItem item;
    item.title = QStringLiteral("Товар");
    item.barcode = code;
    const LabelTemplate t = labelTemplate(tmpl);
    // Both outcomes are checked: a returned plan is right only where the refusal is empty, and a
    // thrown AppError must carry the expected text. A printable row that is refused fails too, as
    // its message is compared with an empty string.
    try {
        const LabelPlan plan = planLabel(t, item, dpi);
        QVERIFY2(refusal.isEmpty(), "printed a code that should have been refused");
        QVERIFY(plan.symbol);
        // Whole printer dots, at least two of them, and the quiet zones on the label.
        const qreal dots = plan.moduleMm * dpi / 25.4;
        QVERIFY(qAbs(dots - qRound(dots)) < 1e-6);
        QVERIFY(qRound(dots) >= minModuleDots);
        QVERIFY(plan.bars.left() - plan.symbol->quietLeft * plan.moduleMm >= 0);
        QVERIFY(plan.bars.right() + plan.symbol->quietRight * plan.moduleMm <= t.labelMm.width());
    } catch (const AppError &e) {
        QCOMPARE(e.message(), refusal);
    }
}

// The item has every field filled, so a part missing from a plan was dropped by the layout and not
// by the data.
void TstPriceLabels::smallLabelDropsAuthorAndVariant()
{
    LabelItem item;
    item.title = QStringLiteral("Мастер и Маргарита");
    item.author = QStringLiteral("Булгаков");
    item.variant = QStringLiteral("Твёрдая обложка");
    item.barcode = QStringLiteral("9785389010062");
    const LabelPlan small = planLabel(labelTemplate(QStringLiteral("roll-30x20")), item, 203);
    QCOMPARE(small.titleLines.size(), 1);
    QVERIFY(small.author.isEmpty());
    QVERIFY(small.variant.isEmpty());
    const LabelPlan large = planLabel(labelTemplate(QStringLiteral("roll-58x40")), item, 203);
    QCOMPARE(large.titleLines.size(), 2);
    QVERIFY(!large.author.isEmpty());
    QVERIFY(!large.variant.isEmpty());
    // On every template the parts stay apart and on the label.
    for (const LabelTemplate &t : labelTemplates()) {
        const LabelPlan plan = planLabel(t, item, 203);
        const QRectF label(QPointF(0, 0), t.labelMm);
        // The lowest text on the label: the variant if it is placed, else the author, else the
        // last title line. On the 30x20 roll that is the title, so the price has something to be
        // measured against there too.
        const QRectF texts = plan.variant.isEmpty()
            ? (plan.author.isEmpty() ? plan.titleLines.last() : plan.author)
            : plan.variant;
        QVERIFY2(texts.bottom() <= plan.price.top(), qPrintable(t.code));
        QVERIFY2(plan.price.bottom() <= plan.bars.top(), qPrintable(t.code));
        QVERIFY2(label.contains(plan.digits), qPrintable(t.code));
    }
}

QTEST_GUILESS_MAIN(TstPriceLabels)
#include "tst_price_labels.moc"
