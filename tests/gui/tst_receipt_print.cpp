/*
 * Prints receipts to PDF files and checks the paper by reading those files back with pdfinfo and
 * pdftotext. init() gives each data row a fresh database, and sale() posts the sale the tests
 * start from, except for the long receipt, which is filled in by hand. The widget tests open the
 * preview with a PDF file as its target, so no real printer takes part and the file's existence
 * shows whether anything was printed. The files share one temporary directory that outlives the
 * single tests, so their names must differ between tests and rows.
 */
#include "support/key_input.h"
#include "support/repository_fixture.h"
#include "support/scheme_rows.h"
#include "support/storage_wait.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/receipt_print_queries.h"
#include "core/storage/returns_repository.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/printing/print_preview.h"
#include "gui/printing/printer_choice.h"
#include "gui/printing/receipt_printing.h"
#include "gui/printing/receipt_sheet.h"
#include "gui/returns/return_drawer.h"
#include "gui/scanning/scan_listener.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Receipts printed to real PDF files and read back with the system's PDF tools: the texts and
// amounts are on the paper at each width, a long receipt stays one roll, and a scanner's burst while
// the preview is open prints nothing. The pages also go to PNG files for looking at them.
class TestReceiptPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saleOnEachPaper_data();
    void saleOnEachPaper();
    void longReceiptIsOneRollOrSeveralSheets_data();
    void longReceiptIsOneRollOrSeveralSheets();
    void returnOnARoll();
    void burstInPreviewNeverPrints_data();
    void burstInPreviewNeverPrints();
    void rememberedPrinterKeepsTheFocus();
    void reprintFromTheSaleDrawer();
    void preview_data();
    void preview();

private:
    // A sale of a book at a line discount, 0,75 kg of sweets and a receipt discount, paid 700 in
    // cash from 1 000 handed over and the rest by card, by the cashier Кира.
    PrintedReceipt sale();
    // Each call posts another sale and moves m_saleId to it, so call it once per test and keep the
    // rows if they are needed twice.
    QList<ReceiptRow> saleRows() { return receiptRows(kShop, sale()); }
    QString print(ReceiptPaper paper, const QList<ReceiptRow> &rows, const QString &stem);
    static QString run(const QString &program, const QStringList &arguments);
    static QSizeF pageMm(const QString &pdf);
    static int pages(const QString &pdf);
    void picture(const QString &pdf, const QString &stem);

    // The widget tests copy only the name from here into the session's shop, so a check of their
    // printed text can rely on the name but not on the address or the INN.
    const ReceiptShop kShop { u"Книжная лавка «Буквица»"_s, u"Санкт-Петербург, Невский пр., 46"_s,
        u"7801234567"_s };
    // Replaced by init() before every test function and data row; a Storage opened on its file
    // must be gone before cleanup() drops it, which holds while it is a local of the test.
    std::unique_ptr<RepositoryFixture> f;
    QTemporaryDir m_dir;
    // The first three are set by init(). m_saleId is set by sale() alone and keeps the id from an
    // earlier test until then, so a test must call sale() before using it.
    qint64 m_book = 0, m_sweets = 0, m_cashier = 0, m_saleId = 0;
};

void TestReceiptPrint::init()
{
    f = std::make_unique<RepositoryFixture>();
    m_book = f->firstVariant(f->addProduct(u"Мастер и Маргарита"_s, {}, { u"9785170000001"_s }));
    m_sweets = f->firstVariant(f->addProduct(u"Конфеты «Белочка»"_s, {}, { u"4600000000013"_s }));
    // The sale takes 0.75 of this product, a fraction that only makes sense for goods sold by
    // weight.
    f->sellByWeight(m_sweets);
    m_cashier = f->addUser(u"k@s.ru"_s, u"Кира"_s, u"cashier"_s);
    f->openShift();
}

void TestReceiptPrint::cleanup()
{
    f.reset();
}

PrintedReceipt TestReceiptPrint::sale()
{
    // Money is in hundredths: 45000 is a price of 450 and 5000 the line's discount of 50. The 3000
    // is the discount on the whole receipt, and the payments are cash, card and the cash handed
    // over, in that order.
    const PostedSale posted = postSale(*f->db, { { m_book, 2, 45000, 5000 }, { m_sweets, 0.75, 116000, 0 } },
        3000, m_cashier, SalePayments { 70000, 99000, 100000 });
    // Kept for the tests that reach the sale by its id afterwards, through a return, a preview or
    // the sale's drawer.
    m_saleId = posted.id;
    return *saleReceipt(*f->db, posted.id);
}

QString TestReceiptPrint::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A missing or failing tool only warns here, because a helper that returns a value cannot end
    // the test with QVERIFY. The output is then usually empty, and the callers' checks fail on it:
    // pages() gives 0 and pageMm() an invalid size.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qWarning().noquote() << program << "failed:" << process.readAllStandardError();
    // The tools write U+00A0 as it is; the comparisons read every kind of space as one.
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0x00A0), u' ');
}

QSizeF TestReceiptPrint::pageMm(const QString &pdf)
{
    const QRegularExpressionMatch m
        = QRegularExpression(u"Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s).match(run(u"pdfinfo"_s, { pdf }));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72)
                        : QSizeF();
}

int TestReceiptPrint::pages(const QString &pdf)
{
    const QRegularExpressionMatch m
        = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(run(u"pdfinfo"_s, { pdf }));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString TestReceiptPrint::print(ReceiptPaper paper, const QList<ReceiptRow> &rows, const QString &stem)
{
    QString pdf = m_dir.filePath(stem + u".pdf"_s);
    QString error;
    // The path is returned even when printing failed; the caller notices by the missing file or by
    // the empty results of the tools.
    if (!printTo(PrintTarget::pdfFile(pdf), receiptJob(paper, rows), &error))
        qWarning().noquote() << error;
    return pdf;
}

// Every page at 150 dpi into the pictures' folder, when there is one.
void TestReceiptPrint::picture(const QString &pdf, const QString &stem)
{
    const QString folder = qEnvironmentVariable("QELBO_RECEIPT_PRINT_SHOTS");
    if (folder.isEmpty())
        return;
    // pdftoppm does not create the folder for its output, so it has to exist before the run.
    QDir().mkpath(folder);
    run(u"pdftoppm"_s, { u"-r"_s, u"150"_s, u"-png"_s, pdf, QDir(folder).filePath(stem) });
}

// Gives expected amounts the same plain spaces that run() gives the tools' output; without it an
// amount with a U+00A0 in it would never be found in the text.
static QString spaced(QString text)
{
    return text.replace(QChar(0x00A0), u' ');
}

void TestReceiptPrint::saleOnEachPaper_data()
{
    QTest::addColumn<ReceiptPaper>("paper");
    QTest::addColumn<double>("widthMm");
    QTest::newRow("58 mm") << ReceiptPaper::Roll58 << 58.0;
    QTest::newRow("80 mm") << ReceiptPaper::Roll80 << 80.0;
    QTest::newRow("A4") << ReceiptPaper::A4 << 210.0;
}

void TestReceiptPrint::saleOnEachPaper()
{
    QFETCH(ReceiptPaper, paper);
    QFETCH(double, widthMm);
    const PrintedReceipt receipt = sale();
    const QString stem = u"receipt-sale-"_s + receiptPaperCode(paper);
    const QString pdf = print(paper, receiptRows(kShop, receipt), stem);
    QVERIFY(QFile::exists(pdf));
    const QSizeF size = pageMm(pdf);
    // Half a millimetre is more than rounding to whole points can shift a width, at most about
    // 0.18 mm, and far less than the gap between two papers.
    QVERIFY2(qAbs(size.width() - widthMm) < 0.5, qPrintable(QString::number(size.width())));
    // A roll is cut under the receipt; a sheet is A4.
    if (paper == ReceiptPaper::A4)
        QVERIFY(qAbs(size.height() - 297) < 0.5);
    else
        QVERIFY2(size.height() > 60 && size.height() < 250, qPrintable(QString::number(size.height())));
    QCOMPARE(pages(pdf), 1);
    // Row by row as printed, a text and its amount on one line: what a customer reads top to bottom.
    const QString text = run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s }).simplified();
    // The amounts follow from sale(): 2 * 450 = 900, less 50 is 850; 0.75 * 1160 = 870; 850 + 870
    // - 30 = 1690. Cash 700 and card 990 make up that total, and 1000 handed over for 700 leaves
    // 300 in change.
    const QStringList expected { kShop.name, kShop.address, texts::slip::inn(kShop.inn),
        texts::slip::saleTitle(receipt.number), formatStoredMoment(receipt.created_at),
        u"Мастер и Маргарита"_s, texts::slip::qtyTimesPrice(u"2 шт"_s, spaced(formatMoney(45000))),
        spaced(formatMoney(90000)), spaced(formatMoney(-5000)), spaced(formatMoney(85000)),
        u"Конфеты «Белочка»"_s, texts::slip::qtyTimesPrice(u"0,75 кг"_s, spaced(formatMoney(116000))),
        spaced(formatMoney(87000)), texts::slip::receiptDiscount(), spaced(formatMoney(-3000)),
        texts::slip::total(), spaced(formatMoney(169000)), texts::slip::cash(), spaced(formatMoney(70000)),
        texts::slip::received(), spaced(formatMoney(100000)), texts::slip::change(),
        spaced(formatMoney(30000)), texts::slip::card(), spaced(formatMoney(99000)), texts::slip::cashier(),
        u"Кира"_s };
    // Each search starts where the last match ended, so the pieces must appear in this order, and
    // one printed amount cannot stand for two expected ones.
    qsizetype from = 0;
    for (const QString &piece : expected) {
        const qsizetype at = text.indexOf(piece, from);
        QVERIFY2(at >= 0, qPrintable(u"«%1» not after position %2 in: %3"_s.arg(piece).arg(from).arg(text)));
        from = at + piece.size();
    }
    // The slip must not mention anything fiscal; the word's stem in any case catches its different
    // endings and also a negated form.
    QVERIFY(!text.contains(u"фискал"_s, Qt::CaseInsensitive));
    picture(pdf, stem);
}

void TestReceiptPrint::longReceiptIsOneRollOrSeveralSheets_data()
{
    QTest::addColumn<ReceiptPaper>("paper");
    QTest::newRow("58 mm") << ReceiptPaper::Roll58;
    QTest::newRow("80 mm") << ReceiptPaper::Roll80;
    QTest::newRow("A4") << ReceiptPaper::A4;
}

void TestReceiptPrint::longReceiptIsOneRollOrSeveralSheets()
{
    QFETCH(ReceiptPaper, paper);
    PrintedReceipt receipt;
    receipt.number = u"000042"_s;
    receipt.created_at = u"2026-12-19 18:30:00"_s;
    receipt.cashier = u"Кира"_s;
    // Each price differs by one hundredth, from 100.01 to 100.80, so the total is 80 * 10000 +
    // 3240 = 803240, or 8032.40. A total that lost even one line would print another number.
    for (int i = 1; i <= 80; ++i) {
        const QString title
            = u"Книга номер %1 с довольно длинным названием, которое не помещается в строку"_s.arg(i);
        receipt.lines.append({ title, 1, u"pcs"_s, 10000 + i, 0, 10000 + i });
        receipt.subtotal += 10000 + i;
    }
    // Paid in cash to the exact amount, with no discount, so the subtotal, the total and the cash
    // must stay equal if the lines change.
    receipt.total = receipt.cash = receipt.subtotal;
    const QString stem = u"receipt-long-"_s + receiptPaperCode(paper);
    const QString pdf = print(paper, receiptRows(kShop, receipt), stem);
    if (paper == ReceiptPaper::A4) {
        QVERIFY(pages(pdf) >= 2);
        // No sheet begins with a quantity whose line's name was left on the sheet before.
        const QStringList sheets
            = run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s }).split(u'\f', Qt::SkipEmptyParts);
        for (const QString &sheet : sheets)
            QVERIFY2(!sheet.trimmed().startsWith(u"1 шт"_s), qPrintable(sheet.trimmed().left(80)));
    } else {
        QCOMPARE(pages(pdf), 1);
        // Eighty lines on 600 mm is 7.5 mm a line, so a roll kept at some fixed shorter length
        // would fail here.
        QVERIFY(pageMm(pdf).height() > 600);
    }
    // The long titles wrap on paper; simplified() turns the line breaks into single spaces, so a
    // phrase is found even where it was split between two printed lines.
    const QString text = run(u"pdftotext"_s, { pdf, u"-"_s }).simplified();
    // The last line and the total are on the paper: nothing ran off the end of the roll or the sheet.
    QVERIFY(text.contains(u"Книга номер 80 с"_s));
    QVERIFY(text.contains(spaced(formatMoney(receipt.total))));
    QVERIFY(text.contains(u"Кира"_s));
    picture(pdf, stem);
}

void TestReceiptPrint::returnOnARoll()
{
    const PrintedReceipt sold = sale();
    const std::optional<ReturnableSale> returnable = saleForReturn(*f->db, m_saleId);
    QVERIFY(returnable);
    // Only the sale's first item goes back, which is why the slip must name the book and must not
    // name the sweets.
    const PostedReturn back = postReturn(*f->db,
        { m_saleId, { { returnable->items.at(0).sale_item_id, 0, 1, 0, false } }, {}, {} }, m_cashier);
    const PrintedReceipt receipt = *returnReceipt(*f->db, back.id);
    const QString pdf = print(ReceiptPaper::Roll58, receiptRows(kShop, receipt), u"receipt-return-58"_s);
    const QString text = run(u"pdftotext"_s, { pdf, u"-"_s }).simplified();
    QVERIFY2(text.contains(texts::slip::returnTitle(receipt.number)), qPrintable(text));
    // The slip carries two numbers: its own in the title and that of the sale it refunds.
    QVERIFY(text.contains(texts::slip::ofSale(sold.number)));
    QVERIFY(text.contains(u"Мастер и Маргарита"_s));
    QVERIFY(text.contains(texts::slip::refundTotal()));
    QVERIFY(text.contains(spaced(formatMoney(back.refund))));
    QVERIFY(!text.contains(u"Конфеты"_s));
    picture(pdf, u"receipt-return-58"_s);
}

void TestReceiptPrint::burstInPreviewNeverPrints_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("as opened") << u"opened"_s;
    QTest::newRow("print button") << u"print"_s;
    QTest::newRow("printer choice") << u"choice"_s;
}

void TestReceiptPrint::burstInPreviewNeverPrints()
{
    QFETCH(QString, focus);
    QWidget window;
    window.resize(1280, 800);
    new ScanListener(&window);
    window.show();
    window.activateWindow();
    // Keyboard focus is real only in an active window, so being exposed, which is enough for the
    // tests that only click, would not do here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The row's name is part of the file name because every row ends by printing: with a shared
    // name the next row would find that file and fail its check that nothing was printed.
    const QString pdf = m_dir.filePath(u"burst-%1.pdf"_s.arg(focus));
    auto *choice = new PrinterChoice(nullptr, std::nullopt, u"receipt"_s);
    choice->setTarget(PrintTarget::pdfFile(pdf));
    auto *drawer = new PrintPreview(
        &window, texts::slip::previewTitle(), choice, receiptJob(ReceiptPaper::Roll80, saleRows()));
    QSignalSpy printed(drawer, &PrintPreview::printed);
    drawer->open();
    QTRY_VERIFY(drawer->isSettled());
    // The first row waits for the focus the preview takes by itself. The others move it by hand
    // once the preview has settled, so that opening cannot take it back.
    if (focus == u"opened")
        QTRY_VERIFY(drawer->view()->hasFocus());
    else if (focus == u"print")
        drawer->printButton()->setFocus();
    else
        choice->select()->setFocus();
    QTest::qWait(50);

    scanAtWindow(&window, u"9785170000001"_s);
    // Checking that nothing happened needs time for it to happen: the pause runs the event loop,
    // so a delayed print would show up before the checks.
    QTest::qWait(200);
    QCOMPARE(printed.size(), 0);
    QVERIFY(!QFile::exists(pdf));
    // A plain Enter where the drawer opened its focus prints nothing either: only the button does.
    if (focus == u"opened") {
        QTest::keyClick(drawer->view(), Qt::Key_Return);
        QCOMPARE(printed.size(), 0);
    }
    // The counterpart of the checks above: one click does print to the same target, so the silence
    // before it was not due to a preview that cannot print.
    QTest::mouseClick(drawer->printButton(), Qt::LeftButton);
    QCOMPARE(printed.size(), 1);
    QVERIFY(QFile::exists(pdf));
    delete drawer;
}

// The preview opens on a first guess of the printer and then reads the remembered one, which builds
// the picture again: the focus stays in the preview all along, so a scanner's burst behind the sale
// that was just printed reaches neither the cash desk's field nor the printer.
void TestReceiptPrint::rememberedPrinterKeepsTheFocus()
{
    sale();
    const QString pdf = m_dir.filePath(u"remembered.pdf"_s);
    // The key joins the purpose and the user, so both must match what the preview is opened with:
    // the cashier's id goes into the session below.
    setSetting(*f->db, printTargets::settingKey(u"receipt"_s, m_cashier), PrintTarget::pdfFile(pdf).toText());
    // SQLite lists the main database first, with the path of its file. Storage opens its own
    // connection to that file and so sees the sale and the setting written through the fixture.
    const QString file = f->db->select(u"PRAGMA database_list"_s).first().value(u"file"_s).toString();
    Storage storage([file] { return HostDatabase::open(file); });
    // Declared after the storage, so the window and its child widgets are destroyed first, while
    // the storage they use still exists.
    QWidget window;
    window.resize(1280, 800);
    auto *deskField = new QLineEdit(&window);
    auto *listener = new ScanListener(&window);
    QSignalSpy scanned(listener, &ScanListener::codeScanned);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The desk's field has the focus before the preview opens, as it would after a sale; a preview
    // that lost the focus while loading could let the burst land there.
    deskField->setFocus();
    Session session;
    session.user.id = m_cashier;
    session.user.role = u"cashier"_s;
    session.shop = QJsonObject { { u"name"_s, kShop.name } };
    PrintPreview *preview = nullptr;
    // The preview arrives through the callback, possibly later, and the callback writes to a local
    // variable by reference, so the test has to wait for it before going on.
    receiptPrinting::preview(&window, &storage, session, { ReceiptDocument::Kind::Sale, m_saleId },
        [&preview](PrintPreview *opened) { preview = opened; });
    QTRY_VERIFY(preview);
    QTRY_VERIFY(preview->choice()->isLoaded());
    QCOMPARE(preview->choice()->target(), PrintTarget::pdfFile(pdf));
    // Loading the remembered printer starts another build of the picture, so the preview is
    // settled only after isLoaded(). The focus is then checked at once, without retrying, since it
    // must not have been away.
    QTRY_VERIFY(preview->isSettled());
    QVERIFY(preview->view()->hasFocus());

    scanAtWindow(&window, u"9785170000001"_s);
    QTest::qWait(200);
    QCOMPARE(scanned.size(), 0);
    QCOMPARE(deskField->text(), QString());
    // The remembered target is this very file, so a print set off by the burst would have created
    // it.
    QVERIFY(!QFile::exists(pdf));
    storage.drain();
}

// The sale's drawer (the history opens it on a sale's row) prints the sale's receipt again: the
// preview opens on the user's remembered paper, another paper is remembered for the next time, and
// the printed file holds the sale.
void TestReceiptPrint::reprintFromTheSaleDrawer()
{
    const PrintedReceipt sold = sale();
    const QString pdf = m_dir.filePath(u"reprint.pdf"_s);
    setSetting(*f->db, printTargets::settingKey(u"receipt"_s, m_cashier), PrintTarget::pdfFile(pdf).toText());
    // Differs from the 58 chosen later, so the test can tell the remembered paper from the newly
    // chosen one both in the file's width and in the setting.
    setSetting(*f->db, receiptPaperKey(m_cashier), u"80"_s);
    const QString file = f->db->select(u"PRAGMA database_list"_s).first().value(u"file"_s).toString();
    Storage storage([file] { return HostDatabase::open(file); });
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Session session;
    session.user.id = m_cashier;
    session.user.role = u"cashier"_s;
    session.shop = QJsonObject { { u"name"_s, kShop.name } };
    auto *drawer = new ReturnDrawer(&storage, &window, session, m_saleId);
    QSignalSpy shown(drawer, &ReturnDrawer::saleShown);
    drawer->open();
    // The drawer loads the sale after it opens, so its print button is clicked only once the sale
    // is shown.
    QTRY_COMPARE(shown.size(), 1);

    QTest::mouseClick(drawer->printSaleButton(), Qt::LeftButton);
    PrintPreview *printPreview = nullptr;
    // The assignment is inside the macro on purpose: the search is repeated until the preview
    // appears as a child of the window.
    QTRY_VERIFY((printPreview = window.findChild<PrintPreview *>()));
    auto *paper = printPreview->findChild<SegmentedControl *>();
    QVERIFY(paper);
    QCOMPARE(paper->value(), u"80"_s);
    QTRY_VERIFY(printPreview->choice()->isLoaded());
    QTRY_VERIFY(printPreview->isSettled());
    const QString folder = qEnvironmentVariable("QELBO_RECEIPT_PRINT_SHOTS");
    if (!folder.isEmpty())
        QVERIFY(window.grab().save(u"%1/receipt-reprint-preview.png"_s.arg(folder)));
    paper->setValue(u"58"_s);
    // The value is set from code, so the signal is emitted by hand in place of the user's click,
    // to let the preview switch its paper.
    Q_EMIT paper->valueChanged(u"58"_s);
    QVERIFY(printPreview->print());
    // The preview closes itself after printing; printPreview and paper must not be used from here
    // on.
    QTRY_VERIFY(!window.findChild<PrintPreview *>());
    QVERIFY(qAbs(pageMm(pdf).width() - 58) < 0.5);
    const QString text = run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s }).simplified();
    QVERIFY2(text.contains(texts::slip::saleTitle(sold.number)), qPrintable(text));
    QVERIFY(text.contains(kShop.name));
    // Saving the paper may still be under way when the preview closes, so the storage is drained
    // before the setting is read back; the old value there would be 80.
    storage.drain();
    QCOMPARE(storageWait::value(
                 storage, [this](Database &db) { return getSetting(db, receiptPaperKey(m_cashier)); }),
        std::optional<QString>(u"58"_s));
    delete drawer;
}

void TestReceiptPrint::preview_data()
{
    schemeRows::add();
}

void TestReceiptPrint::preview()
{
    // The scheme is forced before any widget is built, so the window and the preview are created
    // under it.
    schemeRows::force();
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *choice = new PrinterChoice(nullptr, std::nullopt, u"receipt"_s);
    choice->setTarget(PrintTarget::pdfFile(m_dir.filePath(u"preview.pdf"_s)));
    auto *drawer = new PrintPreview(
        &window, texts::slip::previewTitle(), choice, receiptJob(ReceiptPaper::Roll58, saleRows()));
    drawer->open();
    QTRY_VERIFY(drawer->isSettled());
    // The sale fits on one roll, so the preview must show the same single page that the printed
    // file has.
    QCOMPARE(drawer->view()->pageCount(), 1);
    const QString folder = qEnvironmentVariable("QELBO_RECEIPT_PRINT_SHOTS");
    // The scheme's name goes into the file name, so the pictures of different rows do not
    // overwrite each other.
    if (!folder.isEmpty())
        QVERIFY(window.grab().save(
            u"%1/receipt-preview-%2.png"_s.arg(folder, schemeRows::name(schemeRows::force()))));
    delete drawer;
}

QTEST_MAIN(TestReceiptPrint)
#include "tst_receipt_print.moc"
