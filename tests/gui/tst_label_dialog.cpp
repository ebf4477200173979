// "Печать ценников" and "Создать штрихкод" in the real screens over a catalogue file: the stock
// list's selected rows and a posted delivery open the dialog with the right labels, a print to a PDF
// file carries them, a code no scanner could read stops the button, the size is remembered, a
// scanner's burst into any box of the dialog stays nowhere and prints nothing, and the editor hands
// a variant the next code of the shop's own range.

#include "core/base/texts.h"
#include "core/printing/label_templates.h"
#include "core/storage/barcode_lookup.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_documents.h"
#include "gui/catalogue/product_editor.h"
#include "gui/catalogue/stock_page.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/elided_label.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/printing/label_print_dialog.h"
#include "gui/printing/printer_choice.h"
#include "gui/scanning/scan_listener.h"
#include "support/catalogue_env.h"
#include "support/key_input.h"
#include "support/scheme_rows.h"
#include "support/select_choice.h"
#include "support/storage_wait.h"
#include "support/window_key.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Line breaks and runs of spaces fold into single spaces, so a title that wraps over two lines on
// its label still matches a plain contains(). When pdftotext cannot start, the result is empty and
// the caller's search for a title fails.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

} // namespace

// A test opens the stock page first, then a dialog or an editor over the same catalogue. The
// helpers keep their results in the members below, and cleanup() drops them, so no test sees
// another's products or settings.
class TestLabelDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void stockListPrintsSelectedRows();
    void scannerBurstNeverPrints_data();
    void scannerBurstNeverPrints();
    void unreadableCodeStopsPrinting();
    void longPdfPathGivesWayInItsMiddle();
    void sizeIsRememberedPerUser();
    void postedDeliveryGivesItsLabels();
    void editorCreatesInStoreCode();
    void cashierGetsNoCreateButton();

private:
    StockPage *openPage(bool owner = true);
    LabelPrintDialog *openDialogFor(const QList<int> &rows);
    LabelPrintDialog *dialog() const;
    ProductEditor *openEditor(qint64 productId, bool owner);

    // Made by the first openPage() of a test. The page and the editor live in its window, so the
    // raw pointers below must not outlive it or that window.
    std::unique_ptr<CatalogueEnv> m_env;
    // Shared by all the tests, unlike the catalogue. Tests that check whether a PDF exists
    // therefore need file names of their own.
    QTemporaryDir m_dir;
    StockPage *m_page = nullptr;
    ProductEditor *m_editor = nullptr;
    // Product ids, valid for the current m_env and zero until openPage() has filled it.
    qint64 m_book = 0;
    qint64 m_pen = 0;
};

void TestLabelDialog::initTestCase()
{
    Theme::instance()->forceScheme(ColorScheme::Light);
}

// Qt Test runs this after each test function and each data row. The pointers are cleared before
// the window they point into goes away.
void TestLabelDialog::cleanup()
{
    m_page = nullptr;
    m_editor = nullptr;
    m_env.reset();
}

// A second call within a test keeps the catalogue and its stored settings and changes just the
// window and the user, which is what lets sizeIsRememberedPerUser() compare two users.
StockPage *TestLabelDialog::openPage(bool owner)
{
    if (!m_env) {
        m_env = std::make_unique<CatalogueEnv>();
        m_book = m_env->data.addProduct(QStringLiteral("Анна Каренина"), QStringLiteral("Лев Толстой"),
            { QStringLiteral("9785389010062") });
        // The pen's single variant has an empty barcode, which the summary and the code creation
        // tests rely on.
        m_pen = m_env->data.addProduct(QStringLiteral("Ручка шариковая"), {}, { QString() });
    }
    m_env->router.navigate(QStringLiteral("/stock"));
    QWidget *window = m_env->makeWindow();
    m_page = new StockPage(m_env->context(owner), window);
    window->layout()->addWidget(m_page);
    m_env->show();
    // QTRY_VERIFY leaves its function with a bare return, which a function returning a pointer
    // cannot have, hence the lambda. A timeout marks the test failed, but openPage() itself still
    // goes on and returns the page.
    [this] { QTRY_VERIFY(m_page->isLoaded()); }();
    return m_page;
}

// Searches the current window anew at each call, so a dialog that has closed and been destroyed
// gives null. Tests wait on that to learn that it is gone.
LabelPrintDialog *TestLabelDialog::dialog() const
{
    return m_env && m_env->window ? m_env->window->findChild<LabelPrintDialog *>() : nullptr;
}

// Needs openPage() first. The rows are positions in the stock model as it stands now, after any
// search. Null means that the click opened no dialog.
LabelPrintDialog *TestLabelDialog::openDialogFor(const QList<int> &rows)
{
    QItemSelectionModel *selection = m_page->table()->selectionModel();
    // Select adds to what is there, so rows left from an earlier call would otherwise get labels
    // too.
    selection->clearSelection();
    for (int row : rows)
        selection->select(
            m_page->stockModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(m_page->labelsButton(), Qt::LeftButton);
    LabelPrintDialog *d = dialog();
    // The dialog and its printer choice load separately; both must be ready before a test picks a
    // size or sets a target.
    if (d)
        [d] { QTRY_VERIFY(d->isLoaded() && d->printerChoice()->isLoaded()); }();
    return d;
}

// Does not create the catalogue, so openPage() must have run. Callers clear m_page first because
// the editor gets a new window.
ProductEditor *TestLabelDialog::openEditor(qint64 productId, bool owner)
{
    QWidget *window = m_env->makeWindow();
    m_editor = new ProductEditor(m_env->context(owner), productId, QString(), window);
    m_env->show();
    m_editor->open();
    // Waits for a first entry with a non-zero id, so that index 0 means the stored variant in the
    // calls that follow.
    [this] { QTRY_VERIFY(!m_editor->entries().isEmpty() && m_editor->entries().first().id != 0); }();
    return m_editor;
}

void TestLabelDialog::stockListPrintsSelectedRows()
{
    openPage();
    QCOMPARE(m_page->stockModel()->rowCount(), 2);
    LabelPrintDialog *d = openDialogFor({ 0, 1 });
    QVERIFY(d);
    QCOMPARE(d->labels().size(), 2);
    // A roll prints one label a page; the one without a code is said.
    QVERIFY(d->summaryLabel()->text().startsWith(texts::labels::summary(2, 2)));
    QVERIFY(d->summaryLabel()->text().contains(texts::labels::noBarcode(1)));
    QVERIFY(!d->previewLabel()->pixmap().isNull());

    QVERIFY(chooseOption(d->templateSelect(), QStringLiteral("a4-3x8")));
    QVERIFY(d->startInput()->isVisibleTo(d));
    // Typed as a person does, so the picture follows: four places of the sheet stay empty.
    const QImage sheetFromFirst = d->previewLabel()->pixmap().toImage();
    QLineEdit *start = d->startInput()->lineEdit();
    start->setFocus(Qt::OtherFocusReason);
    // The box holds 1. With that selected the key replaces it and gives 5, where typing beside it
    // would give 15 or 51.
    start->selectAll();
    QTest::keyClick(start, Qt::Key_5);
    QCOMPARE(d->startPosition(), 5);
    // Compared without waiting: the preview has to be redrawn by the time the key press returns.
    QVERIFY(d->previewLabel()->pixmap().toImage() != sheetFromFirst);
    QVERIFY(
        schemeRows::shootBoth(m_env->window.get(), "QELBO_LABEL_SHOTS", QStringLiteral("label_dialog"), 250));

    const QString pdf = m_dir.filePath(QStringLiteral("selected.pdf"));
    d->printerChoice()->setTarget(PrintTarget::pdfFile(pdf));
    QTest::mouseClick(d->printButton(), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Анна Каренина")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ручка шариковая")), qPrintable(text));
    // A finished print closes the dialog by itself.
    QTRY_VERIFY(!dialog());
}

void TestLabelDialog::scannerBurstNeverPrints_data()
{
    // The object name by which the test finds the widget that gets the focus.
    QTest::addColumn<QString>("box");
    // A person's Enter on the focused button is a press of it; in a box it is nothing.
    QTest::addColumn<bool>("isBox");
    QTest::newRow("copies") << QStringLiteral("labelCopies") << true;
    QTest::newRow("start") << QStringLiteral("labelStart") << true;
    QTest::newRow("size") << QStringLiteral("labelTemplate") << true;
    QTest::newRow("print button") << QStringLiteral("labelPrint") << false;
}

void TestLabelDialog::scannerBurstNeverPrints()
{
    QFETCH(QString, box);
    QFETCH(bool, isBox);
    openPage();
    // Held weakly: a dialog that printed closes itself, and the test must say so rather than crash.
    QPointer<LabelPrintDialog> d = openDialogFor({ 0 });
    QVERIFY(d);
    // A sheet size makes the start position count, and setting it here gives a known value to
    // compare after the burst.
    QVERIFY(chooseOption(d->templateSelect(), QStringLiteral("a4-4x11")));
    const QString pdf = m_dir.filePath(QStringLiteral("burst-%1.pdf").arg(box));
    d->printerChoice()->setTarget(PrintTarget::pdfFile(pdf));
    QWidget *target = d->findChild<QWidget *>(box);
    QVERIFY(target);
    auto *stepper = qobject_cast<Stepper *>(target);
    // A stepper takes its typing in an inner line edit, so the focus goes there. The other targets
    // take it themselves or pass it to a child, which the wait below accepts.
    QWidget *focus = stepper ? stepper->lineEdit() : target;
    focus->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(focus->hasFocus() || focus->isAncestorOf(QApplication::focusWidget()));

    scanAtWindow(m_env->window.get(), QStringLiteral("4600000000017"));
    // Leaves time for a wrong print or a late change to show before the checks that nothing
    // happened.
    QTest::qWait(100);
    QCOMPARE(d->copiesInput()->value(), QStringLiteral("1"));
    QCOMPARE(d->startInput()->value(), QStringLiteral("1"));
    QCOMPARE(d->templateSelect()->value(), QStringLiteral("a4-4x11"));
    QVERIFY(d);
    QCOMPARE(dialog(), d.data());
    QVERIFY(!QFile::exists(pdf));
    // A lone Enter after it, as a person would press, prints nothing either: only the button prints.
    if (!isBox)
        return;
    // A pause between the burst and the Enter, so that the key stands apart from the scan as a
    // person's would.
    QTest::qWait(100);
    keys::windowKey(m_env->window.get(), Qt::Key_Return, QStringLiteral("\r"));
    QTest::qWait(100);
    QVERIFY(d);
    QCOMPARE(dialog(), d.data());
    QVERIFY(!QFile::exists(pdf));
}

// A file deep in the folders keeps its name in sight beside "Другой файл": the folders give way.
void TestLabelDialog::longPdfPathGivesWayInItsMiddle()
{
    openPage();
    LabelPrintDialog *d = openDialogFor({ 0 });
    QVERIFY(d);
    // Nothing is printed here, so these folders need not exist.
    const QString path = QStringLiteral("/home/anna/Документы/Магазин/Ценники/Поставки/2026/декабрь/"
                                        "поставка-от-20-декабря.pdf");
    d->printerChoice()->setTarget(PrintTarget::pdfFile(path));
    auto *shown = d->printerChoice()->findChild<ElidedLabel *>();
    QVERIFY(shown);
    QTRY_VERIFY(shown->isVisible());
    // text() keeps the whole path while shownText() is the shortened form on screen; the checks
    // below want both ends of the path in it.
    QCOMPARE(shown->text(), path);
    QVERIFY(shown->shownText() != path);
    QVERIFY2(shown->shownText().startsWith(QStringLiteral("/home/")), qPrintable(shown->shownText()));
    QVERIFY2(shown->shownText().endsWith(QStringLiteral("декабря.pdf")), qPrintable(shown->shownText()));
    auto *link = d->printerChoice()->findChild<Button *>();
    QVERIFY(link);
    QVERIFY(shown->geometry().right() < link->geometry().left());
    QVERIFY(schemeRows::shootBoth(
        m_env->window.get(), "QELBO_LABEL_SHOTS", QStringLiteral("label_dialog_long_path"), 250));
}

void TestLabelDialog::unreadableCodeStopsPrinting()
{
    openPage();
    m_env->data.addProduct(QStringLiteral("Папка"), {}, { QStringLiteral("ART-KANC-000123-BLUE") });
    m_page->searchInput()->setText(QStringLiteral("Папка"));
    // The page had two rows before the search, so a count of one shows that the filtered list has
    // arrived and row 0 is the new product.
    QTRY_COMPARE(m_page->stockModel()->rowCount(), 1);
    LabelPrintDialog *d = openDialogFor({ 0 });
    QVERIFY(d);
    // Twenty characters of Code 128 fit a 70 mm label at the printer's dots, not a 30 mm one.
    QVERIFY(chooseOption(d->templateSelect(), QStringLiteral("a4-3x8")));
    QVERIFY(d->printButton()->isEnabled());
    QVERIFY(chooseOption(d->templateSelect(), QStringLiteral("roll-30x20")));
    QCOMPARE(d->errorLabel()->text(),
        texts::labels::tooWide(QStringLiteral("ART-KANC-000123-BLUE"), texts::labels::roll30x20()));
    QVERIFY(d->errorLabel()->isVisibleTo(d));
    QVERIFY(!d->printButton()->isEnabled());
    // Going back to the wide label must lift the block: the check follows the chosen size and does
    // not stick after one failure.
    QVERIFY(chooseOption(d->templateSelect(), QStringLiteral("a4-3x8")));
    QVERIFY(d->printButton()->isEnabled());
    QVERIFY(!d->errorLabel()->isVisibleTo(d));
}

void TestLabelDialog::sizeIsRememberedPerUser()
{
    openPage();
    LabelPrintDialog *d = openDialogFor({ 0 });
    QVERIFY(chooseOption(d->templateSelect(), QStringLiteral("roll-43x25")));
    // The choice reaches the database some time after the click. A setting not yet there reads as
    // an empty string, so the wait just goes on.
    QTRY_COMPARE(
        getSetting(*m_env->data.db, LabelPrintDialog::templateKey(m_env->ownerId)).value_or(QString()),
        QStringLiteral("roll-43x25"));
    Q_EMIT d->closed();
    // The old dialog has to be gone before the next opens, or dialog() could find it instead of
    // the new one.
    QTRY_VERIFY(!dialog());
    d = openDialogFor({ 0 });
    QCOMPARE(d->templateSelect()->value(), QStringLiteral("roll-43x25"));
    // Another user starts from the first size.
    Q_EMIT d->closed();
    QTRY_VERIFY(!dialog());
    // Same catalogue and same stored settings, so a different size can come only from the change
    // of user.
    openPage(false);
    d = openDialogFor({ 0 });
    QCOMPARE(d->templateSelect()->value(), labelTemplates().first().code);
}

void TestLabelDialog::postedDeliveryGivesItsLabels()
{
    openPage();
    const qint64 receipt = postReceipt(*m_env->data.db,
        { { m_env->data.firstVariant(m_book), 3, 100 }, { m_env->data.firstVariant(m_pen), 2, 100 } },
        std::nullopt, QString(), std::nullopt);
    m_page->printReceiptLabels(receipt);
    QTRY_VERIFY(dialog());
    // One label for each piece received: 3 books and 2 pens make 5, in the order of the receipt's
    // lines, so a book comes first and a pen last.
    QCOMPARE(dialog()->labels().size(), 5);
    QCOMPARE(dialog()->labels().first().title, QStringLiteral("Анна Каренина"));
    QCOMPARE(dialog()->labels().last().title, QStringLiteral("Ручка шариковая"));
}

void TestLabelDialog::editorCreatesInStoreCode()
{
    openPage();
    // The first code of the range is held by an archived product: the next one is handed out.
    const qint64 old
        = m_env->data.addProduct(QStringLiteral("Старый"), {}, { QStringLiteral("2000000000015") });
    archiveProduct(*m_env->data.db, old);
    m_page = nullptr;
    openEditor(m_pen, true);
    Button *create = m_editor->createBarcodeButton(0);
    QVERIFY(create);
    // The button sits in a section that has to be opened before it can be seen and clicked.
    m_editor->moreSection()->setOpen(true);
    QTRY_VERIFY(create->isVisible());
    QVERIFY(schemeRows::shootBoth(
        m_env->window.get(), "QELBO_LABEL_SHOTS", QStringLiteral("editor_create_barcode"), 250));
    QTest::mouseClick(create, Qt::LeftButton);
    // The archived product holds number 1 of the range, so number 2 follows. Its EAN-13 check
    // digit comes from 2×1 + 2×3 = 8, and 10 − 8 = 2, hence the ending 22.
    QTRY_COMPARE(m_editor->barcodeInput()->text(), QStringLiteral("2000000000022"));
    QVERIFY(!create->isVisible());
    m_editor->save();
    // The click fills the box; the test saves and then polls the database until the stored variant
    // carries the code.
    QTRY_VERIFY(
        loadProduct(*m_env->data.db, m_pen).variants.first().barcode == QStringLiteral("2000000000022"));
    // The cash desk's lookup finds the product by it.
    const std::optional<BarcodeMatch> match
        = findByBarcodeForms(*m_env->data.db, QStringLiteral("2000000000022"));
    QVERIFY(match);
    QCOMPARE(match->row.product_id, m_pen);
    QVERIFY(m_editor->labelsButton());
}

void TestLabelDialog::cashierGetsNoCreateButton()
{
    openPage(false);
    m_page = nullptr;
    openEditor(m_pen, false);
    // For a user who is not the owner the button is absent altogether, not merely hidden, while
    // printing labels stays available.
    QVERIFY(!m_editor->createBarcodeButton(0));
    QVERIFY(m_editor->labelsButton());
}

QTEST_MAIN(TestLabelDialog)
#include "tst_label_dialog.moc"
