// The cash desk over a real catalogue file: adding, the sums on screen, completing a sale with its one
// question, the posting mark, the shortcut's limits, scanning while a quantity box has the focus, the
// low-stock warnings, the reset, quick-add for an owner, cash and change.

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/scanning/scan_burst.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/receipt_print_queries.h"
#include "core/storage/settings_repository.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "core/storage/user_repository.h"
#include "gui/catalogue/quick_add_dialog.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/cart_line_delegate.h"
#include "gui/pos/cart_line_parts.h"
#include "gui/pos/cart_line_row.h"
#include "gui/pos/cart_lines_model.h"
#include "gui/pos/cart_summary.h"
#include "gui/pos/discount_editor.h"
#include "gui/pos/line_discount_button.h"
#include "gui/pos/pos_page.h"
#include "gui/printing/print_preview.h"
#include "gui/printing/printer_choice.h"
#include "gui/scanning/scan_input.h"
#include "support/key_input.h"
#include "support/mouse_input.h"
#include "support/scheme_rows.h"
#include "support/screen_reading.h"
#include "support/storage_wait.h"
#include "support/window_key.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

qint64 g_now = 1000;

// Barcodes of the test catalogue.
const QString kAbc = QStringLiteral("10000001"); // 3,33 ₽, stock 2
const QString kPrimer = QStringLiteral("10000002"); // 5,00 ₽, stock 1
const QString kWar = QStringLiteral("10000003"); // 10,00 ₽, stock 10, minimum 9
const QString kLowAlready = QStringLiteral("10000004"); // stock 0, minimum 5

using screenReading::toastTexts;
using namespace Qt::StringLiterals;

} // namespace

class TestPosPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void quantityLimit_data();
    void quantityLimit();
    void receiptAfterSale_data();
    void receiptAfterSale();
    void cleanup();

    void addsLinesAndShowsSums();
    void oneQuestionForTwoShortLines_data();
    void oneQuestionForTwoShortLines();
    void zeroQuantityLinesAreSkipped();
    void shortcutStopsAtDialogsAndPopovers();
    void twoFastActivationsPostOneSale();
    void doubleClickLeavesTheQuestionOpen();
    void scanDuringPostingWaitsForTheNextCustomer();
    void scanLeavesTheQuantityBoxAlone();
    void resetAfterCompletion();
    void lowStockWarningsOnlyForSoldVariants();
    void failedPostingKeepsTheCart();
    void unknownCode_data();
    void unknownCode();
    void cashAndChange();
    void renders_data();
    void renders();
    // A disk with no room left: the cart stays, the toast says why, and the sale goes through once
    // there is room.
    void fullDiskKeepsTheCart();
    // Another program holds the file: the button says that the sale waits; the sale goes through when
    // the file is let go, and fails in a Russian sentence when it is not.
    void heldFileSaleSaysItWaits();
    // A long label wraps to two lines and is cut in its title; the variant stays in view, and the
    // controls keep their widths.
    void longLabelKeepsTheVariant();
    void narrowPageStacksTheLine();
    // The newest line of a long cart is scrolled into view.
    void newestLineInView();
    // The lines' model keeps its rows consistent through adding, changing and removing.
    void linesModelIsConsistent();
    // A click on a line's painted control does what the real control does; a press into a painted
    // quantity box or a click on a painted discount brings the real controls to that line.
    void paintedControls_data();
    void paintedControls();
    // The painted controls light up under the pointer, and the discount's tooltip shows on them.
    void paintedHoverAndTooltip();
    // A scanner burst while a later line's quantity is being typed: the code goes to the cart, the
    // box keeps its text.
    void burstWhileALaterLineIsTyped();
    // A 200-line cart has the widgets of a 1-line cart.
    void longCartBuildsNoWidgets();

private:
    // Products with one variant each, or one product with the given variants; codes from first on.
    void addProducts(const QString &title, const QStringList &variants, qint64 firstCode);
    void build(bool owner);
    // The window in both schemes as <stem>_light.png and <stem>_dark.png (QELBO_POS_SHOTS, else the
    // working folder), each after settleMs; false when a picture was not written.
    bool shootBothSchemes(const QString &stem, int settleMs);
    void scan(const QString &code);
    // Adds by resolving the code as the scanner would, and waits for the line.
    void addCode(const QString &code);
    // Clicks a part of a line where the cashier sees it: on the real control when the row of controls
    // lies over that line, else on what the view painted.
    void clickPart(int row, CartLineDelegate::Part part);
    void typeQty(int row, const QString &qty);
    void typeLineDiscount(int row, const QString &text, DiscountMode mode);
    void typeReceiptDiscount(const QString &text);
    qint64 sales() const;
    double stockOf(const QString &barcode) const;

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    PosPage *m_page = nullptr;
    qint64 m_cashier = 0;
    qint64 m_owner = 0;
};

void TestPosPage::initTestCase()
{
    ScanBurst::setClockForTesting([] { return g_now; });
}

void TestPosPage::init()
{
    QVERIFY(m_dir.isValid());
    static int n = 0;
    m_path = m_dir.filePath(QStringLiteral("qelbo-%1.db").arg(++n));
    auto db = HostDatabase::open(m_path);
    auto product = [&](const QString &title, const QString &code, qint64 price, double stock,
                       double minimum) {
        ProductRecord p;
        p.title = title;
        p.min_stock = minimum;
        p.variants.append({ 0, QStringLiteral("Основной"), QString(), code, 100, price });
        saveProduct(*db, p);
        if (stock != 0)
            postReceipt(*db, { { findByBarcode(*db, code)->variant_id, stock, 100 } }, std::nullopt, {}, {});
    };
    product(QStringLiteral("Азбука"), kAbc, 333, 2, 0);
    product(QStringLiteral("Букварь"), kPrimer, 500, 1, 0);
    product(QStringLiteral("Война и мир"), kWar, 1000, 10, 9);
    product(QStringLiteral("Дубль"), kLowAlready, 700, 0, 5);
    m_cashier = upsertUser(*db, QStringLiteral("r1"), QStringLiteral("kassa@example.org"),
        QStringLiteral("Ира"), QStringLiteral("cashier"))
                    .id;
    m_owner = upsertUser(*db, QStringLiteral("r2"), QStringLiteral("owner@example.org"),
        QStringLiteral("Олег"), QStringLiteral("owner"))
                  .id;
    // The desk sells into the till's open shift; the tests of opening one start without it.
    if (!QByteArray(QTest::currentTestFunction()).startsWith("shift"))
        openShift(*db, 0, std::nullopt);
    db.reset();
    m_storage = std::make_unique<Storage>([path = m_path] { return HostDatabase::open(path); });
}

void TestPosPage::cleanup()
{
    ConfirmQueue::setNextAnswerForTesting(std::nullopt);
    m_window.reset();
    m_page = nullptr;
    m_storage.reset();
}

bool TestPosPage::shootBothSchemes(const QString &stem, int settleMs)
{
    return schemeRows::shootBoth(m_window.get(), "QELBO_POS_SHOTS", stem, settleMs);
}

void TestPosPage::build(bool owner)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1100, 720);
    auto *layout = new QVBoxLayout(m_window.get());
    PageContext context;
    context.storage = m_storage.get();
    context.session.user.id = owner ? m_owner : m_cashier;
    context.session.user.role = owner ? QStringLiteral("owner") : QStringLiteral("cashier");
    m_page = new PosPage(context, m_window.get());
    layout->addWidget(m_page);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
}

void TestPosPage::scan(const QString &code)
{
    g_now += 1000;
    for (QChar c : code) {
        g_now += 8;
        keys::windowKey(m_window.get(), int(c.unicode()), QString(c));
    }
    g_now += 8;
    keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"));
}

void TestPosPage::addCode(const QString &code)
{
    const qsizetype before = m_page->cart().size();
    double qtyBefore = 0;
    for (const CartLine &line : m_page->cart()) {
        if (line.row.barcode == code)
            qtyBefore = lineQty(line);
    }
    m_page->scanInput()->resolveCode(code);
    QTRY_VERIFY(m_page->cart().size() > before
        || std::any_of(m_page->cart().cbegin(), m_page->cart().cend(),
            [&](const CartLine &l) { return l.row.barcode == code && lineQty(l) > qtyBefore; }));
}

void TestPosPage::clickPart(int row, CartLineDelegate::Part part)
{
    QTableView *view = m_page->linesView();
    auto *delegate = qobject_cast<CartLineDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    const QPoint at = delegate->partRect(m_page->linesModel()->index(row), part).center();
    QVERIFY(view->viewport()->rect().contains(at));
    QWidget *target = view->viewport()->childAt(at);
    if (!target)
        target = view->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view->viewport(), at));
}

// Types qty over line row's quantity as the cashier does: a click into the box, everything in it
// selected, then the keys.
void TestPosPage::typeQty(int row, const QString &qty)
{
    clickPart(row, CartLineDelegate::Part::Box);
    QCOMPARE(m_page->editedLine(), row);
    QLineEdit *edit = m_page->lineEditor()->stepper()->lineEdit();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, qty);
    QCOMPARE(edit->text(), qty);
}

// Gives line row its discount through its popover: a click on the trigger, the number typed, and in
// roubles a click on the switch's second half.
void TestPosPage::typeLineDiscount(int row, const QString &text, DiscountMode mode)
{
    clickPart(row, CartLineDelegate::Part::Discount);
    QCOMPARE(m_page->editedLine(), row);
    LineDiscountButton *button = m_page->lineEditor()->discountButton();
    QVERIFY(button->isOpen());
    QLineEdit *edit = button->editor()->input()->lineEdit();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    typeText(edit, text);
    if (mode == DiscountMode::Amount) {
        QWidget *unit = button->editor()->unitSwitch();
        QTest::mouseClick(unit, Qt::LeftButton, {}, QPoint(unit->width() * 3 / 4, unit->height() / 2));
    }
    QCOMPARE(button->editor()->mode(), mode);
    button->setOpen(false);
}

// The receipt's discount in per cent, typed into its editor after a click on the link shows it.
void TestPosPage::typeReceiptDiscount(const QString &text)
{
    if (!m_page->summary()->receiptDiscountField()->isVisible())
        QTest::mouseClick(m_page->summary()->receiptDiscountLink(), Qt::LeftButton);
    QLineEdit *edit = m_page->summary()->receiptDiscountEditor()->input()->lineEdit();
    QTRY_VERIFY(edit->hasFocus());
    typeText(edit, text);
}

void TestPosPage::quantityLimit_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<bool>("sells");
    QTest::newRow("999 999") << QStringLiteral("999999") << true;
    QTest::newRow("1 000 000") << QStringLiteral("1000000") << false;
    QTest::newRow("a barcode") << QStringLiteral("19785521905294") << false;
}

// Beyond 999 999 a cart line has no sum: the total says so instead of an amount, and the sale is
// refused with the reason; nothing is written.
void TestPosPage::quantityLimit()
{
    QFETCH(QString, qty);
    QFETCH(bool, sells);
    build(false);
    addCode(kAbc);
    typeQty(0, qty);
    QCOMPARE(m_page->summary()->totalText() == texts::scanGuard::totalUnknown(), !sells);
    if (sells) {
        ConfirmQueue::setNextAnswerForTesting(true); // more than the stock: asked, and yes
        m_page->completeSale();
        QTRY_COMPARE(sales(), 1);
        return;
    }
    m_page->completeSale();
    QVERIFY(!m_page->isPosting());
    QVERIFY(toastTexts(m_window.get()).contains(texts::scanGuard::qtyTooLarge()));
    m_storage->drain();
    QCOMPARE(sales(), 0);
}

void TestPosPage::receiptAfterSale_data()
{
    QTest::addColumn<bool>("afterEverySale");
    QTest::addColumn<QString>("target");
    QTest::newRow("asked for") << false << u"pdf"_s;
    QTest::newRow("after every sale") << true << u"pdf"_s;
    QTest::newRow("after every sale, printer gone") << true << u"printer:Касса-58 (нет такого)"_s;
}

// The sale is stored before anything is printed: "Печать чека" then offers its receipt, the owner's
// switch prints it at once to the remembered printer, and a printer that is not there is a toast
// while the sale stays.
void TestPosPage::receiptAfterSale()
{
    QFETCH(bool, afterEverySale);
    QFETCH(QString, target);
    const QString pdf = m_dir.filePath(
        u"receipt-%1.pdf"_s.arg(QString::fromUtf8(QTest::currentDataTag())).replace(u' ', u'-'));
    {
        auto db = HostDatabase::open(m_path);
        saveShopDetails(*db, { u"Невский пр., 46"_s, u"7801234567"_s, afterEverySale });
        setSetting(*db, printTargets::settingKey(u"receipt"_s, m_cashier),
            target == u"pdf" ? PrintTarget::pdfFile(pdf).toText() : target);
    }
    build(false);
    QVERIFY(!m_page->printReceiptButton()->isEnabled());
    addCode(kAbc);
    m_page->completeSale();
    QTRY_COMPARE(sales(), 1);
    QTRY_VERIFY(m_page->printReceiptButton()->isEnabled());
    QCOMPARE(m_page->lastDocument()->kind, ReceiptDocument::Kind::Sale);
    m_storage->drain();
    QCoreApplication::processEvents();
    if (!afterEverySale) {
        QVERIFY(!QFile::exists(pdf));
        QTest::mouseClick(m_page->printReceiptButton(), Qt::LeftButton);
        PrintPreview *preview = nullptr;
        QTRY_VERIFY((preview = m_window->findChild<PrintPreview *>()));
        QTRY_VERIFY(preview->choice()->isLoaded());
        QCOMPARE(preview->choice()->target().toText(), PrintTarget::pdfFile(pdf).toText());
        QVERIFY(preview->print());
    }
    if (target == u"pdf") {
        QTRY_VERIFY(QFile::exists(pdf));
        QVERIFY(QFileInfo(pdf).size() > 0);
    } else {
        QTRY_VERIFY(toastTexts(m_window.get())
                        .contains(texts::printing::notPrinted(
                            texts::printing::printerGone(u"Касса-58 (нет такого)"_s))));
    }
    QCOMPARE(sales(), 1);
    // The desk goes on: the scan field has the focus for the next customer.
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus() || m_window->findChild<PrintPreview *>());
}

void TestPosPage::addProducts(const QString &title, const QStringList &variants, qint64 firstCode)
{
    auto db = HostDatabase::open(m_path);
    ProductRecord p;
    p.title = title;
    for (qsizetype i = 0; i < variants.size(); ++i)
        p.variants.append({ 0, variants.at(i), QString(), QString::number(firstCode + i), 100, 1000 });
    saveProduct(*db, p);
}

qint64 TestPosPage::sales() const
{
    auto db = HostDatabase::open(m_path);
    return db->select(QStringLiteral("SELECT COUNT(*) AS n FROM sales")).first().value(u"n").toLongLong();
}

double TestPosPage::stockOf(const QString &barcode) const
{
    auto db = HostDatabase::open(m_path);
    return currentQty(*db, findByBarcode(*db, barcode)->variant_id);
}

void TestPosPage::addsLinesAndShowsSums()
{
    build(false);
    QVERIFY(m_page->showsEmptyCart());
    QVERIFY(!m_page->summary()->completeButton()->isEnabled());
    QVERIFY(!m_page->summary()->receiptDiscountLink()->isVisible());
    QCOMPARE(m_page->summary()->itemsText(), QStringLiteral("Позиций: 0"));
    QCOMPARE(m_page->scanInput()->mode(), ScanInput::Mode::Pick);

    addCode(kAbc);
    addCode(kAbc);
    addCode(kAbc);
    addCode(kPrimer);
    QCOMPARE(m_page->cart().size(), 2);
    QCOMPARE(m_page->cart().at(0).qty, QStringLiteral("3"));
    QVERIFY(!m_page->showsEmptyCart());
    const QModelIndex abc = m_page->linesModel()->index(0);
    QCOMPARE(abc.data().toString(), QStringLiteral("Азбука"));
    QCOMPARE(
        abc.data(CartLinesModel::DetailRole).toString(), QStringLiteral("3,33\u00a0₽ · остаток 2"));
    QCOMPARE(abc.data(CartLinesModel::QtyRole).toString(), QStringLiteral("3"));
    QCOMPARE(m_page->editedLine(), 0);
    QCOMPARE(m_page->lineEditor()->stepper()->value(), QStringLiteral("3"));
    QCOMPARE(abc.data(CartLinesModel::SumRole).toString(), QStringLiteral("9,99\u00a0₽"));
    QVERIFY(abc.data(CartLinesModel::GrossRole).toString().isEmpty());
    QCOMPARE(m_page->summary()->itemsText(), QStringLiteral("Позиций: 2"));
    QCOMPARE(m_page->summary()->totalText(), QStringLiteral("14,99\u00a0₽"));
    QVERIFY(!m_page->summary()->sumsShown());
    QVERIFY(m_page->summary()->completeButton()->isEnabled());

    // 10 % on 9,99: the line shows 8,99 with 9,99 struck through, the summary the sums.
    LineDiscountButton *discount = m_page->lineEditor()->discountButton();
    discount->setOpen(true);
    QTRY_VERIFY(discount->editor()->input()->lineEdit()->hasFocus());
    typeText(discount->editor()->input()->lineEdit(), QStringLiteral("10"));
    QCOMPARE(m_page->cart().at(0).disc, QStringLiteral("10"));
    QCOMPARE(abc.data(CartLinesModel::SumRole).toString(), QStringLiteral("8,99\u00a0₽"));
    QCOMPARE(abc.data(CartLinesModel::GrossRole).toString(), QStringLiteral("9,99\u00a0₽"));
    QCOMPARE(discount->triggerText(), QString(QChar(0x2212)) + QStringLiteral("10 %"));
    QCOMPARE(abc.data(CartLinesModel::DiscountRole).toString(), discount->triggerText());
    QVERIFY(m_page->summary()->sumsShown());
    QCOMPARE(m_page->summary()->subtotalText(), QStringLiteral("14,99\u00a0₽"));
    QCOMPARE(m_page->summary()->discountText(), QString(QChar(0x2212)) + QStringLiteral("1,00\u00a0₽"));
    QCOMPARE(m_page->summary()->totalText(), QStringLiteral("13,99\u00a0₽"));
    discount->setOpen(false);

    // Tab walks from the scan field through the lines to the summary: the one row of controls
    // moves on to the next line after a line's last control, and back with Shift+Tab.
    CartLineRow *controls = m_page->lineEditor();
    m_page->scanInput()->focus();
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), controls->discountButton()->trigger());
    QCOMPARE(m_page->editedLine(), 0);
    for (int i = 0; i < 8 && m_page->editedLine() == 0; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(controls->isAncestorOf(QApplication::focusWidget()));
    }
    QCOMPARE(m_page->editedLine(), 1);
    QCOMPARE(QApplication::focusWidget(), controls->discountButton()->trigger());
    QCOMPARE(controls->geometry(), m_page->linesView()->visualRect(m_page->linesModel()->index(1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(m_page->editedLine(), 0);
    QCOMPARE(QApplication::focusWidget(), controls->removeButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(m_page->editedLine(), 1);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), controls->removeButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(m_page->summary()->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(m_page->editedLine(), 1);

    // The receipt discount: the link shows the editor, which keeps showing.
    QVERIFY(m_page->summary()->receiptDiscountLink()->isVisible());
    QTest::mouseClick(m_page->summary()->receiptDiscountLink(), Qt::LeftButton);
    QVERIFY(m_page->receiptDiscount().show);
    QVERIFY(m_page->summary()->receiptDiscountField()->isVisible());
    QTRY_VERIFY(m_page->summary()->receiptDiscountEditor()->input()->lineEdit()->hasFocus());
    typeText(m_page->summary()->receiptDiscountEditor()->input()->lineEdit(), QStringLiteral("10"));
    QCOMPARE(m_page->totals().receiptDiscount, 140); // 10 % of 13,99, half upward
    QCOMPARE(m_page->summary()->totalText(), QStringLiteral("12,59\u00a0₽"));

    // Removing lines: the editor stays, the scan field takes the focus back.
    clickPart(0, CartLineDelegate::Part::Remove);
    QCOMPARE(m_page->cart().size(), 1);
    QCOMPARE(m_page->cart().at(0).row.barcode, std::optional(kPrimer));
    clickPart(0, CartLineDelegate::Part::Remove);
    QVERIFY(m_page->cart().isEmpty());
    QTRY_VERIFY(m_page->showsEmptyCart());
    QVERIFY(m_page->summary()->receiptDiscountField()->isVisible());
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
}

void TestPosPage::oneQuestionForTwoShortLines_data()
{
    QTest::addColumn<bool>("proceed");
    QTest::newRow("cancel keeps everything") << false;
    QTest::newRow("continue posts and leaves -1") << true;
}

// Both lines are short of stock; the question comes once.
void TestPosPage::oneQuestionForTwoShortLines()
{
    QFETCH(bool, proceed);
    build(false);
    addCode(kAbc);
    addCode(kPrimer);
    typeQty(0, QStringLiteral("3"));
    typeQty(1, QStringLiteral("2"));
    typeLineDiscount(1, QStringLiteral("1"), DiscountMode::Amount);
    const QList<CartLine> before = m_page->cart();

    ConfirmQueue::setNextAnswerForTesting(proceed);
    m_page->completeSale();
    QVERIFY(m_page->isPosting());
    QTRY_VERIFY(!m_page->isPosting());
    // A second question would have shown a real dialog: none is open.
    QVERIFY(!ConfirmQueue::forWindow(m_page)->openDialog());

    if (!proceed) {
        QCOMPARE(m_page->cart(), before);
        QCOMPARE(sales(), 0);
        QCOMPARE(stockOf(kAbc), 2.0);
        QVERIFY(m_page->summary()->completeButton()->isEnabled());
        return;
    }
    QCOMPARE(sales(), 1);
    QCOMPARE(stockOf(kAbc), -1.0);
    QCOMPARE(stockOf(kPrimer), -1.0);
    auto db = HostDatabase::open(m_path);
    const Row sale
        = db->select(QStringLiteral("SELECT user_id, subtotal, discount, total FROM sales")).first();
    QCOMPARE(sale.value(u"user_id").toLongLong(), m_cashier);
    QCOMPARE(sale.value(u"subtotal").toLongLong(), 999 + 900);
    QCOMPARE(sale.value(u"total").toLongLong(), 1899);
    QVERIFY(toastTexts(m_window.get())
                .contains(texts::pos::saleDone(QStringLiteral("18,99\u00a0₽"), QStringLiteral("000001"))));
    QVERIFY(m_page->cart().isEmpty());
}

void TestPosPage::zeroQuantityLinesAreSkipped()
{
    build(false);
    addCode(kAbc);
    addCode(kPrimer);
    typeQty(0, QStringLiteral("0"));
    QCOMPARE(m_page->cart().at(0).qty, QStringLiteral("0"));

    // Only zero lines: the button works but nothing happens.
    {
        const QList<CartLine> onlyZero { m_page->cart().at(0) };
        QVERIFY(linesToSell(onlyZero).isEmpty());
    }
    m_page->completeSale();
    QTRY_VERIFY(!m_page->isPosting());
    QCOMPARE(sales(), 1); // the Букварь line alone
    auto db = HostDatabase::open(m_path);
    const QList<Row> items = db->select(QStringLiteral("SELECT variant_id, qty FROM sale_items"));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().value(u"variant_id").toLongLong(), findByBarcode(*db, kPrimer)->variant_id);
    QCOMPARE(stockOf(kAbc), 2.0);

    // A cart whose lines are all 0: the button is enabled, completing does nothing.
    addCode(kAbc);
    typeQty(0, QStringLiteral("0"));
    QVERIFY(m_page->summary()->completeButton()->isEnabled());
    QTest::mouseClick(m_page->summary()->completeButton(), Qt::LeftButton);
    QVERIFY(!m_page->isPosting());
    m_storage->drain();
    QTest::qWait(20);
    QCOMPARE(sales(), 1);
    QCOMPARE(m_page->cart().size(), 1);
}

void TestPosPage::shortcutStopsAtDialogsAndPopovers()
{
    build(false);
    addCode(kAbc);
    addCode(kAbc);
    addCode(kAbc); // 3 of a stock of 2: completing asks

    // In the discount popover.
    LineDiscountButton *discount = m_page->lineEditor()->discountButton();
    discount->setOpen(true);
    QTRY_VERIFY(discount->editor()->input()->lineEdit()->hasFocus());
    keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier);
    QVERIFY(!m_page->isPosting());
    QVERIFY(discount->isOpen());
    discount->setOpen(false);

    // In the question: the shortcut does not answer it and starts nothing.
    m_page->lineEditor()->stepper()->lineEdit()->setFocus();
    keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier);
    QVERIFY(m_page->isPosting());
    QTRY_VERIFY(ConfirmQueue::forWindow(m_page)->openDialog());
    Modal *question = ConfirmQueue::forWindow(m_page)->openDialog();
    QTRY_VERIFY(question->isAncestorOf(QApplication::focusWidget()));
    keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier);
    keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::MetaModifier);
    QCOMPARE(ConfirmQueue::forWindow(m_page)->openDialog(), question);
    m_storage->drain();
    QTest::qWait(20);
    QCOMPARE(sales(), 0);
    QTest::mouseClick(question->findChild<Button *>(QStringLiteral("confirmCancel")), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isPosting());
    QCOMPARE(sales(), 0);
    QCOMPARE(m_page->cart().size(), 1);

    // Outside any dialog, with the focus in a quantity box, the shortcut completes (after the answer).
    m_page->lineEditor()->stepper()->lineEdit()->setFocus();
    ConfirmQueue::setNextAnswerForTesting(true);
    keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier);
    QTRY_COMPARE(sales(), 1);
    QTRY_VERIFY(m_page->cart().isEmpty());
}

void TestPosPage::twoFastActivationsPostOneSale()
{
    build(false);
    addCode(kWar);
    QTest::mouseClick(m_page->summary()->completeButton(), Qt::LeftButton);
    QTest::mouseClick(m_page->summary()->completeButton(), Qt::LeftButton);
    keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier);
    m_page->completeSale();
    QTRY_VERIFY(m_page->cart().isEmpty());
    QTRY_VERIFY(!m_page->isPosting());
    m_storage->drain();
    QTest::qWait(20);
    QCOMPARE(sales(), 1);
    QCOMPARE(stockOf(kWar), 9.0);
}

// A double click on "Провести продажу" with stock short: the second press lands beside the question
// that the first click has just opened. The question stays open until the cashier answers it.
void TestPosPage::doubleClickLeavesTheQuestionOpen()
{
    build(false);
    addCode(kAbc);
    addCode(kAbc);
    addCode(kAbc); // 3 of a stock of 2
    const QPoint at = mouse::centreInWindow(m_page->summary()->completeButton());
    mouse::click(m_window.get(), at);
    QTRY_VERIFY(ConfirmQueue::forWindow(m_page)->openDialog());
    QPointer<Modal> question = ConfirmQueue::forWindow(m_page)->openDialog();
    mouse::secondClick(m_window.get(), at);
    m_storage->drain();
    QTest::qWait(20);
    QVERIFY(question);
    QCOMPARE(ConfirmQueue::forWindow(m_page)->openDialog(), question.data());
    QVERIFY(m_page->isPosting());
    QCOMPARE(sales(), 0);

    QTRY_VERIFY(question->isSettled());
    QTest::mouseClick(question->findChild<Button *>(QStringLiteral("confirmContinue")), Qt::LeftButton);
    QTRY_COMPARE(sales(), 1);
    QTRY_VERIFY(m_page->cart().isEmpty());
    QCOMPARE(stockOf(kAbc), -1.0);
}

// The next customer's first item, scanned while the sale is being posted, is not lost in the reset.
void TestPosPage::scanDuringPostingWaitsForTheNextCustomer()
{
    build(false);
    addCode(kWar);
    m_page->completeSale();
    QVERIFY(m_page->isPosting());
    m_page->scanInput()->resolveCode(kAbc);
    QTRY_VERIFY(!m_page->isPosting());
    QTRY_COMPARE(m_page->cart().size(), 1);
    QCOMPARE(m_page->cart().first().row.barcode, std::optional(kAbc));
    QCOMPARE(m_page->linesModel()->rowCount(), 1);
    QCOMPARE(m_page->editedLine(), 0);
    auto db = HostDatabase::open(m_path);
    const QList<Row> items = db->select(QStringLiteral("SELECT variant_id FROM sale_items"));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().value(u"variant_id").toLongLong(), findByBarcode(*db, kWar)->variant_id);
}

// A hardware scan while a line's quantity box has the focus: the box keeps its text, the code is added.
void TestPosPage::scanLeavesTheQuantityBoxAlone()
{
    build(false);
    addCode(kAbc);
    QLineEdit *box = m_page->lineEditor()->stepper()->lineEdit();
    box->setFocus();
    box->selectAll();
    typeText(box, QStringLiteral("2"));
    QCOMPARE(m_page->cart().at(0).qty, QStringLiteral("2"));
    QTRY_VERIFY(box->hasFocus());
    scan(kPrimer);
    QTRY_COMPARE(m_page->cart().size(), 2);
    QCOMPARE(box->text(), QStringLiteral("2"));
    QCOMPARE(m_page->cart().at(0).qty, QStringLiteral("2"));
    QCOMPARE(m_page->cart().at(1).row.barcode, std::optional(kPrimer));

    // With the focus on a button, which takes no digits, each key climbs through the button's parents;
    // it still counts once.
    QAbstractButton *minus = m_page->lineEditor()->stepper()->findChild<QAbstractButton *>();
    minus->setFocus();
    QTRY_VERIFY(minus->hasFocus());
    scan(kWar);
    QTRY_COMPARE(m_page->cart().size(), 3);
    QCOMPARE(m_page->cart().at(2).row.barcode, std::optional(kWar));
    QCOMPARE(m_page->cart().at(0).qty, QStringLiteral("2"));
}

void TestPosPage::resetAfterCompletion()
{
    build(false);
    addCode(kWar);
    addCode(kWar);
    QTest::mouseClick(m_page->summary()->receiptDiscountLink(), Qt::LeftButton);
    typeText(m_page->summary()->receiptDiscountEditor()->input()->lineEdit(), QStringLiteral("5"));
    m_page->summary()->receivedInput()->setText(QStringLiteral("50"));
    QVERIFY(!m_page->summary()->changeText().isEmpty());
    m_page->lineEditor()->stepper()->lineEdit()->setFocus();

    m_page->completeSale();
    QTRY_VERIFY(m_page->cart().isEmpty());
    QTRY_VERIFY(!m_page->isPosting());
    QCOMPARE(m_page->summary()->totalText(), QStringLiteral("0,00\u00a0₽"));
    QCOMPARE(m_page->summary()->itemsText(), QStringLiteral("Позиций: 0"));
    QVERIFY(m_page->showsEmptyCart());
    QCOMPARE(m_page->linesModel()->rowCount(), 0);
    QCOMPARE(m_page->editedLine(), -1);
    QVERIFY(!m_page->lineEditor()->isVisible());
    QCOMPARE(m_page->receiptDiscount(), ReceiptDiscount {});
    QVERIFY(!m_page->summary()->receiptDiscountField()->isVisible());
    QVERIFY(!m_page->summary()->receiptDiscountLink()->isVisible());
    QVERIFY(m_page->summary()->receivedInput()->text().isEmpty());
    QVERIFY(m_page->summary()->changeText().isEmpty());
    QVERIFY(!m_page->summary()->completeButton()->isEnabled());
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
    auto db = HostDatabase::open(m_path);
    QCOMPARE(db->select(QStringLiteral("SELECT discount FROM sales")).first().value(u"discount").toLongLong(),
        100);
}

void TestPosPage::lowStockWarningsOnlyForSoldVariants()
{
    build(false);
    addCode(kWar);
    addCode(kWar);
    addCode(kPrimer);
    m_page->completeSale();
    QTRY_VERIFY(!m_page->isPosting());
    QTRY_COMPARE(toastTexts(m_window.get()).size(), 2);
    const QStringList toasts = toastTexts(m_window.get());
    QCOMPARE(toasts.at(0), texts::pos::saleDone(QStringLiteral("25,00\u00a0₽"), QStringLiteral("000001")));
    // Война и мир is at 8 of a minimum of 9; Букварь at 0 of 0 is not low; Дубль is low but not sold.
    QCOMPARE(toasts.at(1), QStringLiteral("Мало: Война и мир (8)"));
    QCOMPARE(ToastHost::forWindow(m_window.get())->toasts().at(1)->level(), NotifyLevel::Warn);
}

void TestPosPage::failedPostingKeepsTheCart()
{
    {
        auto db = HostDatabase::open(m_path);
        db->execute(QStringLiteral("CREATE TRIGGER refuse_sales BEFORE INSERT ON sales BEGIN SELECT "
                                   "RAISE(ABORT, 'disk full'); END"));
    }
    build(false);
    addCode(kWar);
    const QList<CartLine> before = m_page->cart();
    m_page->completeSale();
    QTRY_VERIFY(!m_page->isPosting());
    QCOMPARE(m_page->cart(), before);
    QVERIFY(m_page->summary()->completeButton()->isEnabled());
    const QStringList toasts = toastTexts(m_window.get());
    QCOMPARE(toasts.size(), 1);
    QVERIFY2(toasts.first().startsWith(QStringLiteral("Продажа не проведена: ")), qPrintable(toasts.first()));
    QVERIFY(toasts.first().contains(QStringLiteral("disk full")));
    QCOMPARE(stockOf(kWar), 10.0);
}

void TestPosPage::unknownCode_data()
{
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("save");
    QTest::newRow("cashier: toast") << false << false;
    QTest::newRow("owner: quick-add saved") << true << true;
    QTest::newRow("owner: quick-add cancelled") << true << false;
}

void TestPosPage::unknownCode()
{
    QFETCH(bool, owner);
    QFETCH(bool, save);
    build(owner);
    QCOMPARE(m_page->scanInput()->mode(), owner ? ScanInput::Mode::PickOrCode : ScanInput::Mode::Pick);
    addCode(kAbc);
    scan(QStringLiteral("4601234567890"));
    if (!owner) {
        QTRY_VERIFY(
            toastTexts(m_window.get()).contains(texts::pos::notFound() + QStringLiteral(": 4601234567890")));
        QCOMPARE(m_page->cart().size(), 1);
        QVERIFY(!m_page->quickAddDialog());
        return;
    }
    QTRY_VERIFY(m_page->quickAddDialog());
    QuickAddDialog *dialog = m_page->quickAddDialog();
    QCOMPARE(m_page->pendingQuickAddCode(), QStringLiteral("4601234567890"));
    QCOMPARE(dialog->barcode(), QStringLiteral("4601234567890"));
    QCOMPARE(dialog->submitButton()->text(), texts::pos::quickAddSubmit());
    QTRY_VERIFY(dialog->titleInput()->lineEdit()->hasFocus());
    if (!save) {
        QTest::keyClick(dialog->titleInput()->lineEdit(), Qt::Key_Escape);
        QVERIFY(!m_page->quickAddDialog());
        QVERIFY(m_page->pendingQuickAddCode().isEmpty());
        QCOMPARE(m_page->cart().size(), 1);
        QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
        return;
    }
    typeText(dialog->titleInput()->lineEdit(), QStringLiteral("Новинка"));
    typeText(dialog->priceInput()->lineEdit(), QStringLiteral("250"));
    // A person's Enter comes well after the last key; at once, it would close a scanner's burst.
    g_now += 1000;
    QTest::keyClick(dialog->priceInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_page->cart().size(), 2);
    QCOMPARE(m_page->cart().at(1).row.title, QStringLiteral("Новинка"));
    QCOMPARE(m_page->cart().at(1).qty, QStringLiteral("1"));
    QCOMPARE(m_page->cart().at(1).row.sale_price, 25000);
    QTRY_VERIFY(!m_page->quickAddDialog());
    QVERIFY(m_page->pendingQuickAddCode().isEmpty());
    QVERIFY(toastTexts(m_window.get()).contains(texts::pos::quickAdded()));
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
}

void TestPosPage::cashAndChange()
{
    build(false);
    addCode(kWar);
    addCode(kAbc); // 13,33 ₽
    NumberInput *received = m_page->summary()->receivedInput();
    const QList<std::pair<QString, QString>> cases {
        { QString(), QString() },
        { QStringLiteral("10"), QString() },
        { QStringLiteral("13,33"), QStringLiteral("0,00\u00a0₽") },
        { QStringLiteral("20"), QStringLiteral("6,67\u00a0₽") },
        { QStringLiteral("1 000"), QStringLiteral("986,67\u00a0₽") },
        { QStringLiteral("двадцать"), QString() },
    };
    for (const auto &[typed, change] : cases) {
        received->setText(typed);
        QCOMPARE(m_page->summary()->changeText(), change);
    }
    // The change follows the total.
    received->setText(QStringLiteral("20"));
    clickPart(1, CartLineDelegate::Part::Remove);
    QCOMPARE(m_page->summary()->changeText(), QStringLiteral("10,00\u00a0₽"));
    // The sale keeps its total, whatever was handed over.
    m_page->completeSale();
    QTRY_VERIFY(m_page->cart().isEmpty());
    auto db = HostDatabase::open(m_path);
    QCOMPARE(
        db->select(QStringLiteral("SELECT total FROM sales")).first().value(u"total").toLongLong(), 1000);
}

void TestPosPage::renders_data()
{
    schemeRows::add();
}

// The desk with line and receipt discounts, cash and change, then with a line's discount panel open
// and with the quick-add dialog, as PNG files (QELBO_POS_SHOTS, else the working folder) to look at.
void TestPosPage::renders()
{
    const ColorScheme colorScheme = schemeRows::force();
    const QString name = schemeRows::name(colorScheme);
    QString dir = qEnvironmentVariable("QELBO_POS_SHOTS");
    if (dir.isEmpty())
        dir = QDir::currentPath();
    QVERIFY(QDir().mkpath(dir));

    build(true);
    // The page area of the 1280 × 800 window: the sidebar's 208 px off, 28 px at the sides, 24 px
    // above and below.
    m_window->layout()->setContentsMargins(28, 24, 28, 24);
    m_window->resize(1280 - 208, 800);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Theme::color(Token::Bg));
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    QStringList failed;
    auto shoot = [&](const QString &suffix) {
        QTest::qWait(400);
        QImage image = m_window->grab().toImage();
        const QString path = QDir(dir).filePath(QStringLiteral("pos_%1%2.png").arg(name, suffix));
        if (!image.save(path))
            failed << path;
        return image;
    };
    shoot(QStringLiteral("_empty"));
    addCode(kWar);
    addCode(kWar);
    addCode(kAbc);
    addCode(kPrimer);
    typeLineDiscount(0, QStringLiteral("10"), DiscountMode::Percent);
    typeLineDiscount(1, QStringLiteral("1"), DiscountMode::Amount);
    typeReceiptDiscount(QStringLiteral("5"));
    m_page->summary()->receivedInput()->setText(QStringLiteral("30"));
    m_page->scanInput()->focus();

    const QImage page = shoot(QString());
    QCOMPARE(page.pixelColor(4, 4).rgb(), Theme::tokenColor(Token::Bg, colorScheme).rgb());
    QCOMPARE(m_page->summary()->changeText(), QStringLiteral("5,94\u00a0₽"));

    clickPart(0, CartLineDelegate::Part::Discount);
    QVERIFY(m_page->lineEditor()->discountButton()->isOpen());
    shoot(QStringLiteral("_discount"));
    m_page->lineEditor()->discountButton()->setOpen(false);

    scan(QStringLiteral("4601234567890"));
    QTRY_VERIFY(m_page->quickAddDialog());
    QCOMPARE(m_page->pendingQuickAddCode(), QStringLiteral("4601234567890"));
    QTRY_VERIFY(m_page->quickAddDialog()->isSettled());
    typeText(m_page->quickAddDialog()->titleInput()->lineEdit(), QStringLiteral("Новинка"));
    m_page->quickAddDialog()->moreSection()->setOpen(true);
    shoot(QStringLiteral("_quick_add"));
    QTest::keyClick(m_page->quickAddDialog()->titleInput()->lineEdit(), Qt::Key_Escape);
    QTRY_VERIFY(!m_page->quickAddDialog());
    // A quantity no line can have: no sum is shown, and the sale is refused with the reason.
    typeQty(0, QStringLiteral("1000000"));
    m_page->completeSale();
    shoot(QStringLiteral("_uncounted"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u' ')));
    Theme::instance()->forceScheme(std::nullopt);
}

void TestPosPage::fullDiskKeepsTheCart()
{
    // The page's own connection may not grow the file past its size; sales like the one the page
    // will post fill the room left in its pages until one needs a new page.
    const qint64 war = [&] {
        auto db = HostDatabase::open(m_path);
        return findByBarcode(*db, kWar)->variant_id;
    }();
    QString error = storageWait::error(*m_storage, [](Database &db) {
        const qint64 pages = db.select(QStringLiteral("PRAGMA page_count")).first().at(0).toLongLong();
        db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (int i = 0; i < 5000 && error.isEmpty(); ++i) {
        error = storageWait::error(*m_storage, [war](Database &db) {
            postSale(db, { { war, 1, 1000, 0 } }, 0, std::nullopt);
        });
    }
    QCOMPARE(error, texts::errors::diskFull());
    const qint64 salesBefore = sales();
    const double stockBefore = stockOf(kWar);

    build(false);
    addCode(kWar);
    const QList<CartLine> before = m_page->cart();
    // The stock went below zero while filling; the page asks once, and the answer is yes.
    ConfirmQueue::setNextAnswerForTesting(true);
    m_page->completeSale();
    QTRY_VERIFY(!toastTexts(m_window.get()).isEmpty());
    QTRY_VERIFY(!m_page->isPosting());
    QCOMPARE(
        toastTexts(m_window.get()), QStringList { texts::errors::saleNotPosted(texts::errors::diskFull()) });
    QCOMPARE(ToastHost::forWindow(m_window.get())->toasts().first()->level(), NotifyLevel::Error);
    QCOMPARE(m_page->cart(), before);
    QVERIFY(m_page->summary()->completeButton()->isEnabled());
    QCOMPARE(sales(), salesBefore);
    QCOMPARE(stockOf(kWar), stockBefore);
    // The toast as the cashier sees it, in both schemes (pos_full_disk_{light,dark}.png).
    QVERIFY(shootBothSchemes(QStringLiteral("pos_full_disk"), 300));

    // Room again: the same cart is sold, and the page starts afresh.
    error = storageWait::error(
        *m_storage, [](Database &db) { db.execute(QStringLiteral("PRAGMA max_page_count = 1073741823")); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ConfirmQueue::setNextAnswerForTesting(true);
    m_page->completeSale();
    QTRY_VERIFY(m_page->cart().isEmpty());
    QCOMPARE(sales(), salesBefore + 1);
    QCOMPARE(stockOf(kWar), stockBefore - 1);
    QVERIFY(toastTexts(m_window.get())
                .contains(texts::pos::saleDone(formatMoney(1000), formatReceiptNo(1, sales()))));
}

void TestPosPage::heldFileSaleSaysItWaits()
{
    build(false);
    Button *button = m_page->summary()->completeButton();
    const qint64 salesBefore = sales();
    // The other program's connection: it takes the write lock and keeps it until it lets go.
    auto hold = [this] {
        auto other = HostDatabase::open(m_path);
        other->execute(QStringLiteral("BEGIN IMMEDIATE"));
        return other;
    };

    addCode(kWar);
    auto other = hold();
    m_page->completeSale();
    QTRY_COMPARE(button->text(), texts::pos::waitingForDatabase());
    QVERIFY(!button->isEnabled());
    // The waiting button as the cashier sees it (pos_waiting_{light,dark}.png).
    QVERIFY(shootBothSchemes(QStringLiteral("pos_waiting"), 100));
    other->execute(QStringLiteral("ROLLBACK"));
    other.reset();
    QTRY_VERIFY(m_page->cart().isEmpty());
    QCOMPARE(sales(), salesBefore + 1);
    QTRY_VERIFY(!m_page->isPosting());
    QCOMPARE(button->text(), texts::pos::complete());

    // Held for longer than the sale waits: nothing is sold, the cart stays, and the toast says why
    // in its own words.
    addCode(kWar);
    const QList<CartLine> cart = m_page->cart();
    other = hold();
    m_page->completeSale();
    QTRY_COMPARE(button->text(), texts::pos::waitingForDatabase());
    const QString failed = texts::errors::saleNotPosted(texts::errors::databaseBusy());
    QTRY_VERIFY_WITH_TIMEOUT(toastTexts(m_window.get()).contains(failed), 15000);
    QTRY_VERIFY(!m_page->isPosting());
    other.reset();
    QCOMPARE(button->text(), texts::pos::complete());
    QVERIFY(button->isEnabled());
    QCOMPARE(m_page->cart(), cart);
    QCOMPARE(sales(), salesBefore + 1);
    for (const QString &toast : toastTexts(m_window.get()))
        QVERIFY2(!toast.contains(QLatin1String("code")) && !toast.contains(QLatin1String("locked")),
            qPrintable(toast));
}

void TestPosPage::longLabelKeepsTheVariant()
{
    const QString title = QStringLiteral("Блокнот А5 «Хрустальное небо» для записей, эскизов и заметок в "
                                         "твёрдой обложке с резинкой и закладкой, сто листов");
    addProducts(title, { QStringLiteral("В линейку"), QStringLiteral("В клетку") }, 20000001);
    build(false);
    addCode(QStringLiteral("20000001"));
    addCode(QStringLiteral("20000002"));
    addCode(kAbc);
    QTableView *view = m_page->linesView();
    auto *delegate = qobject_cast<CartLineDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    const QStringList variants { QStringLiteral("В линейку"), QStringLiteral("В клетку") };
    const QRect shortRow = view->visualRect(m_page->linesModel()->index(2));
    for (int i = 0; i < 2; ++i) {
        const QRect rect = view->visualRect(m_page->linesModel()->index(i));
        const QModelIndex index = m_page->linesModel()->index(i);
        const CartLineParts parts = delegate->partsOf(index);
        const QRect text = parts.text;
        const QStringList lines = delegate->labelLines(index.data().toString(), text.width());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().endsWith(QStringLiteral(" · ") + variants.at(i)), qPrintable(lines.join(u'|')));
        QVERIFY(lines.join(QString()).contains(u'…'));
        // The name takes what the controls leave, and the controls keep their own widths.
        QVERIFY(text.width() > rect.width() / 3);
        QVERIFY(text.right() < parts.discount.left());
        QCOMPARE(parts.stepper.size(), m_page->lineEditor()->stepper()->sizeHint());
        QVERIFY(parts.stepper.right() < parts.sum.left());
        QCOMPARE(parts.sum.width(), CartLineParts::sumWidth);
        QVERIFY(parts.sum.right() < parts.remove.left());
        QVERIFY(parts.remove.right() <= rect.width());
        // The real controls, laid over the line, land on what was painted.
        clickPart(i, CartLineDelegate::Part::Box);
        CartLineRow *row = m_page->lineEditor();
        QCOMPARE(m_page->editedLine(), i);
        QCOMPARE(row->geometry(), rect);
        QCOMPARE(row->discountButton()->geometry().translated(row->pos()), parts.discount);
        QCOMPARE(row->stepper()->geometry().translated(row->pos()), parts.stepper);
        QCOMPARE(row->removeButton()->geometry().translated(row->pos()), parts.remove);
        // Two lines of label make the row taller than a short one.
        QVERIFY(rect.height() > shortRow.height());
    }
    // As PNG files to look at (QELBO_POS_SHOTS): the long lines in both schemes, the focus back in
    // the scan field.
    m_page->scanInput()->focus();
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
    const QString dir = qEnvironmentVariable("QELBO_POS_SHOTS");
    if (dir.isEmpty())
        return;
    QVERIFY(QDir().mkpath(dir));
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        Theme::instance()->forceScheme(scheme);
        QTest::qWait(100);
        const QString name = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(m_window->grab().save(QDir(dir).filePath(QStringLiteral("pos_long_%1.png").arg(name))));
    }
    Theme::instance()->forceScheme(std::nullopt);
}

// At the least window the page has some 780 px: the controls would leave the name a few letters, so
// the line is stacked, the name across the whole line above the controls, the variant whole.
void TestPosPage::narrowPageStacksTheLine()
{
    const QString title = QStringLiteral("Гарри Поттер и философский камень");
    addProducts(title, { QStringLiteral("Твёрдая обложка"), QStringLiteral("Мягкая обложка") }, 20000001);
    build(false);
    m_window->resize(780, 640);
    addCode(QStringLiteral("20000001"));
    addCode(QStringLiteral("20000002"));
    QTableView *view = m_page->linesView();
    auto *delegate = qobject_cast<CartLineDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    const QStringList variants { QStringLiteral("Твёрдая обложка"), QStringLiteral("Мягкая обложка") };
    for (int i = 0; i < 2; ++i) {
        const QModelIndex index = m_page->linesModel()->index(i);
        QTRY_VERIFY(delegate->partsOf(index).stacked);
        const QRect rect = view->visualRect(index);
        const CartLineParts parts = delegate->partsOf(index);
        QVERIFY2(parts.text.width() > rect.width() - 2 * CartLineParts::paddingX - 1,
            qPrintable(QString::number(parts.text.width())));
        const QStringList lines = delegate->labelLines(index.data().toString(), parts.text.width());
        QVERIFY2(
            lines.join(u' ').endsWith(QStringLiteral(" · ") + variants.at(i)), qPrintable(lines.join(u'|')));
        QVERIFY(!lines.join(QString()).contains(u'…'));
        // The controls sit below the name, inside the line, and the real ones land on the painted.
        QVERIFY(parts.text.bottom() < parts.stepper.top());
        QVERIFY(parts.remove.bottom() <= rect.bottom());
        QVERIFY(parts.remove.right() <= rect.right());
        clickPart(i, CartLineDelegate::Part::Box);
        CartLineRow *row = m_page->lineEditor();
        QCOMPARE(row->geometry(), view->visualRect(index));
        QCOMPARE(row->stepper()->geometry().translated(row->pos()), parts.stepper);
        QCOMPARE(row->removeButton()->geometry().translated(row->pos()), parts.remove);
    }
    const QString dir = qEnvironmentVariable("QELBO_POS_SHOTS");
    if (dir.isEmpty())
        return;
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        Theme::instance()->forceScheme(scheme);
        QTest::qWait(100);
        const QString name = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(m_window->grab().save(QDir(dir).filePath(QStringLiteral("pos_narrow_%1.png").arg(name))));
    }
    Theme::instance()->forceScheme(std::nullopt);
}

void TestPosPage::newestLineInView()
{
    for (int i = 0; i < 20; ++i)
        addProducts(QStringLiteral("Товар %1").arg(i + 1), { QStringLiteral("Основной") }, 30000001 + i);
    build(false);
    QTableView *view = m_page->linesView();
    for (int i = 0; i < 20; ++i) {
        addCode(QString::number(30000001 + i));
        const QRect newest = view->visualRect(m_page->linesModel()->index(i));
        QVERIFY2(view->viewport()->rect().contains(newest), qPrintable(QString::number(i + 1)));
        // The controls stay where they were: a scan builds no widgets.
        QCOMPARE(m_page->editedLine(), 0);
    }
    // A line added again is scrolled back to.
    addCode(QStringLiteral("30000001"));
    QVERIFY(view->viewport()->rect().contains(view->visualRect(m_page->linesModel()->index(0))));
}

void TestPosPage::linesModelIsConsistent()
{
    CartLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto line = [](qint64 id, const QString &title, const QString &qty) {
        CartLine l;
        l.row.variant_id = id;
        l.row.title = title;
        l.row.sale_price = 250;
        l.row.variant_count = 1;
        l.qty = qty;
        return l;
    };
    QList<CartLine> cart { line(1, QStringLiteral("Азбука"), QStringLiteral("1")) };
    model.setLines(cart);
    cart.append(line(2, QStringLiteral("Букварь"), QStringLiteral("2")));
    cart.append(line(3, QStringLiteral("Война и мир"), QStringLiteral("1")));
    model.setLines(cart);
    QCOMPARE(model.rowCount(), 3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    cart[1].qty = QStringLiteral("3");
    model.setLines(cart);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(model.index(1).data(CartLinesModel::SumRole).toString(), QStringLiteral("7,50\u00a0₽"));
    model.removeLine(0);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("Букварь"));
    cart.removeFirst();
    cart.removeLast();
    model.setLines(cart);
    QCOMPARE(model.rowCount(), 1);
    model.setLines({});
    QCOMPARE(model.rowCount(), 0);
}

void TestPosPage::paintedControls_data()
{
    using Part = CartLineDelegate::Part;
    QTest::addColumn<Part>("part");
    QTest::addColumn<int>("line");
    // The cart's codes and quantities afterwards, and the line the real controls lie over.
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("qtys");
    QTest::addColumn<int>("edited");
    const QStringList all { kAbc, kPrimer, kWar };
    QTest::newRow("+ on a painted line") << Part::Plus << 1 << all << QStringLiteral("1 2 2") << 0;
    QTest::newRow("- on a painted line") << Part::Minus << 2 << all << QStringLiteral("1 1 1") << 0;
    QTest::newRow("remove a painted line")
        << Part::Remove << 1 << QStringList { kAbc, kWar } << QStringLiteral("1 2") << 0;
    QTest::newRow("remove the line under the controls")
        << Part::Remove << 0 << QStringList { kPrimer, kWar } << QStringLiteral("1 2") << 0;
    QTest::newRow("remove the last line under the controls")
        << Part::Remove << 2 << QStringList { kAbc, kPrimer } << QStringLiteral("1 1") << 1;
    QTest::newRow("discount on a painted line") << Part::Discount << 2 << all << QStringLiteral("1 1 2") << 2;
    QTest::newRow("quantity box of a painted line") << Part::Box << 1 << all << QStringLiteral("1 1 2") << 1;
}

void TestPosPage::paintedControls()
{
    using Part = CartLineDelegate::Part;
    QFETCH(Part, part);
    QFETCH(int, line);
    QFETCH(QStringList, codes);
    QFETCH(QString, qtys);
    QFETCH(int, edited);
    build(false);
    addCode(kAbc);
    addCode(kPrimer);
    addCode(kWar);
    addCode(kWar);
    if (line == 2 && part == Part::Remove) {
        // The controls go to the last line first, by Tab from the scan field's side.
        clickPart(2, Part::Box);
        m_page->scanInput()->focus();
    }
    const int before = m_page->editedLine();
    QCOMPARE(before, line == 2 && part == Part::Remove ? 2 : 0);
    clickPart(line, part);

    QStringList gotCodes;
    QStringList gotQtys;
    for (const CartLine &l : m_page->cart()) {
        gotCodes << l.row.barcode.value_or(QString());
        gotQtys << l.qty;
    }
    QCOMPARE(gotCodes, codes);
    QCOMPARE(gotQtys.join(u' '), qtys);
    QCOMPARE(m_page->editedLine(), edited);
    CartLineRow *controls = m_page->lineEditor();
    QVERIFY(controls->isVisible());
    QCOMPARE(controls->geometry(), m_page->linesView()->visualRect(m_page->linesModel()->index(edited)));
    QCOMPARE(controls->stepper()->value(), m_page->cart().at(edited).qty);
    switch (part) {
    case Part::Discount:
        QVERIFY(controls->discountButton()->isOpen());
        QTRY_VERIFY(controls->discountButton()->editor()->input()->lineEdit()->hasFocus());
        controls->discountButton()->setOpen(false);
        break;
    case Part::Box:
        QTRY_VERIFY(controls->stepper()->lineEdit()->hasFocus());
        break;
    default:
        // A button leaves the focus where scanning goes on.
        QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
        break;
    }
}

void TestPosPage::paintedHoverAndTooltip()
{
    using Part = CartLineDelegate::Part;
    build(false);
    addCode(kAbc);
    addCode(kPrimer);
    QTableView *view = m_page->linesView();
    auto *delegate = qobject_cast<CartLineDelegate *>(view->itemDelegate());
    const QModelIndex painted = m_page->linesModel()->index(1);
    const QRect plus = delegate->partRect(painted, Part::Plus);
    // Beside the icon, inside the rounded corners: the button's own fill.
    const QPoint probe(plus.left() + 4, plus.center().y());
    const QColor bare = view->viewport()->grab().toImage().pixelColor(probe);
    QTest::mouseMove(view->viewport(), plus.center());
    QTRY_COMPARE(
        view->viewport()->grab().toImage().pixelColor(probe).rgb(), Theme::color(Token::Hover).rgb());
    QVERIFY(bare.rgb() != Theme::color(Token::Hover).rgb());

    auto *anchor = view->viewport()->findChild<QWidget *>(QStringLiteral("cartLineTipAnchor"));
    QVERIFY(anchor);
    Tooltip *tip = Tooltip::of(anchor);
    QVERIFY(tip && !tip->isShown());
    QTest::mouseMove(view->viewport(), delegate->partRect(painted, Part::Discount).center());
    QTRY_VERIFY(tip->isShown());
    QCOMPARE(tip->text(), texts::pos::lineDiscountHint());
    QCOMPARE(anchor->geometry(), delegate->partRect(painted, Part::Discount));
    QTest::mouseMove(view->viewport(), plus.center());
    QTRY_VERIFY(!tip->isShown());
}

void TestPosPage::burstWhileALaterLineIsTyped()
{
    build(false);
    addCode(kAbc);
    addCode(kPrimer);
    typeQty(1, QStringLiteral("4"));
    QLineEdit *box = m_page->lineEditor()->stepper()->lineEdit();
    QVERIFY(box->hasFocus());
    scan(kWar);
    QTRY_COMPARE(m_page->cart().size(), 3);
    QCOMPARE(m_page->cart().at(2).row.barcode, std::optional(kWar));
    QCOMPARE(m_page->cart().at(1).qty, QStringLiteral("4"));
    QCOMPARE(m_page->cart().at(2).qty, QStringLiteral("1"));
    QCOMPARE(box->text(), QStringLiteral("4"));
    QCOMPARE(m_page->editedLine(), 1);
}

void TestPosPage::longCartBuildsNoWidgets()
{
    constexpr int kLines = 200;
    QStringList variants;
    for (int i = 0; i < kLines; ++i)
        variants << QStringLiteral("Вариант %1").arg(i + 1);
    addProducts(QStringLiteral("Открытка"), variants, 40000001);
    build(false);
    QTableView *view = m_page->linesView();
    addCode(QStringLiteral("40000001"));
    const qsizetype widgets = view->viewport()->findChildren<QWidget *>().size();
    for (int i = 1; i < kLines; ++i)
        m_page->scanInput()->resolveCode(QString::number(40000001 + i));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->cart().size(), kLines, 60000);
    QCOMPARE(view->viewport()->findChildren<QWidget *>().size(), widgets);
    QCOMPARE(m_page->editedLine(), 0);
    // The newest line is in view and painted, controls and all.
    const QRect last = view->visualRect(m_page->linesModel()->index(kLines - 1));
    QVERIFY(view->viewport()->rect().contains(last));
    QCOMPARE(m_page->linesModel()->index(kLines - 1).data(CartLinesModel::QtyRole).toString(),
        QStringLiteral("1"));
}

QTEST_MAIN(TestPosPage)
#include "tst_pos_page.moc"
