// Price labels printed to real PDF files at every size and read back the way a shop would check them:
// the pages rasterised by pdftoppm, every label cut out and its barcode read by our own decoder as the
// variant's code, and the texts found by pdftotext. The pictures stay in the build folder to look at.

#include "core/base/formatting.h"
#include "core/printing/label_layout.h"
#include "core/printing/label_templates.h"
#include "gui/printing/label_sheet.h"
#include "gui/printing/printer_choice.h"
#include "support/label_reading.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int rasterDpi = 300;

QList<LabelItem> shopItems()
{
    LabelItem book;
    book.variantId = 1;
    book.title = QStringLiteral("Мастер и Маргарита: роман в двух частях с эпилогом");
    book.author = QStringLiteral("Михаил Булгаков");
    book.variant = QStringLiteral("Твёрдая обложка");
    book.price = 89900;
    book.barcode = QStringLiteral("9785389010062");
    LabelItem used;
    used.variantId = 2;
    used.title = QStringLiteral("Б/у Собачье сердце");
    used.price = 15000;
    used.barcode = QStringLiteral("2000000000015");
    LabelItem pen;
    pen.variantId = 3;
    pen.title = QStringLiteral("Ручка гелевая");
    pen.price = 4550;
    pen.barcode = QStringLiteral("QLB-77");
    return { book, used, pen };
}

QString shotsDir()
{
    QString dir = qEnvironmentVariable("QELBO_LABEL_SHOTS");
    if (dir.isEmpty())
        dir = QDir::currentPath();
    QDir().mkpath(dir);
    return dir;
}

// The printer the dialog prints a PDF file with.
std::unique_ptr<QPrinter> pdfPrinter(const LabelTemplate &t, const QString &path)
{
    return makePrinter(PrintTarget::pdfFile(path), t.pageMm);
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A picture of each page, in order.
QList<QImage> rasterise(const QString &pdf, const QString &stem)
{
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(rasterDpi), QStringLiteral("-png"), pdf, stem });
    QList<QImage> pages;
    const QFileInfo info(stem);
    const QStringList files
        = QDir(info.path())
              .entryList({ info.fileName() + QStringLiteral("-*.png") }, QDir::Files, QDir::Name);
    for (const QString &file : files)
        pages.append(QImage(QDir(info.path()).filePath(file)));
    return pages;
}

// The decoder's reading of one label cut out of its page; empty when it reads nothing.
QString readLabel(const QImage &page, const QRectF &mm, const QString &path)
{
    return readLabelCut(page, mm, rasterDpi, path);
}

} // namespace

class TstLabelPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyLabelReadsBack_data();
    void everyLabelReadsBack();
};

void TstLabelPrint::everyLabelReadsBack_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("start");
    QTest::newRow("roll 58x40") << QStringLiteral("roll-58x40") << 1 << 1;
    QTest::newRow("roll 43x25") << QStringLiteral("roll-43x25") << 1 << 1;
    QTest::newRow("roll 30x20") << QStringLiteral("roll-30x20") << 2 << 1;
    // Six labels from the 23rd position: two on the first sheet, four on a second.
    QTest::newRow("A4 3x8 partly used") << QStringLiteral("a4-3x8") << 2 << 23;
    QTest::newRow("A4 4x11 from the 6th") << QStringLiteral("a4-4x11") << 3 << 6;
}

void TstLabelPrint::everyLabelReadsBack()
{
    QFETCH(QString, tmpl);
    QFETCH(int, copies);
    QFETCH(int, start);
    const LabelTemplate t = labelTemplate(tmpl);
    const QList<LabelItem> labels = expandLabels(shopItems(), copies);
    const QString stem = QDir(shotsDir()).filePath(QStringLiteral("labels_") + tmpl);
    const QString pdf = stem + QStringLiteral(".pdf");
    const std::unique_ptr<QPrinter> printer = pdfPrinter(t, pdf);
    QVERIFY(printer);
    // The PDF's own resolution is what the bars are measured against, as a printer's would be.
    const LabelSheet sheet(t, labels, start, printerDpi(*printer));
    QVERIFY(sheet.paint(*printer));

    const QList<QImage> pages = rasterise(pdf, stem);
    QCOMPARE(pages.size(), sheet.pageCount());
    for (int i = 0; i < labels.size(); ++i) {
        const LabelSlot &slot = sheet.placement().at(i);
        const QString cut = stem + QStringLiteral("_label%1.png").arg(i);
        QCOMPARE(readLabel(pages.at(slot.page), slot.mm, cut), labels.at(i).barcode);
    }
    // The position before the first label of a partly used sheet stays blank.
    if (t.isSheet() && start > 1) {
        const QList<LabelSlot> before = labelSlots(t, start - 1, 1);
        QCOMPARE(readLabel(pages.first(), before.last().mm, stem + QStringLiteral("_blank.png")), QString());
    }

    const QString text = run(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }).simplified();
    for (const LabelItem &item : shopItems()) {
        QVERIFY2(text.contains(formatMoney(item.price).simplified()), qPrintable(text));
        QVERIFY2(text.contains(item.title.left(10)), qPrintable(text));
        if (t.author)
            QVERIFY2(item.author.isEmpty() || text.contains(item.author), qPrintable(text));
        else
            QVERIFY(!text.contains(QStringLiteral("Булгаков")));
        if (t.variant)
            QVERIFY2(item.variant.isEmpty() || text.contains(item.variant), qPrintable(text));
    }
}

QTEST_MAIN(TstLabelPrint)
#include "tst_label_print.moc"
