// The cash shift at the cash desk over a real file: the first sale asks to open a shift, a shift left
// from an earlier day is closed first, the payment choice reaches the stored payments, the shift's
// actions by their keys, and scanner bursts into every amount field.

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/scanning/scan_burst.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "core/storage/user_repository.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/cart_summary.h"
#include "gui/pos/pos_page.h"
#include "gui/pos/shift_desk.h"
#include "gui/scanning/scan_input.h"
#include "support/scheme_rows.h"
#include "support/screen_reading.h"
#include "support/window_key.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The clock ScanBurst reads in these tests. It stands at namespace scope so that the capture-free
// lambda in initTestCase can read it, and it moves only where burst() and type() move it, so key
// spacing does not depend on how fast the machine runs.
qint64 g_now = 1000;
const QString kWar = u"10000003"_s; // 10,00 ₽, stock 10
const QString kAbc = u"10000001"_s; // 3,33 ₽, stock 20

} // namespace

// Drives a real PosPage with window key events and mouse clicks, then checks the outcome by
// reading the database file through a connection of its own. A test first writes any shift or sale
// it needs straight into the file, then calls build(), then acts on the page.
class TestShiftDesk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstSaleOpensTheShift();
    void shiftOfAnEarlierDayIsClosedFirst();
    void paymentReachesTheSale_data();
    void paymentReachesTheSale();
    void shiftActionsByTheirKeys();
    void renders();

private:
    void build();
    void addCode(const QString &code);
    // A scanner's burst: fast keys, then Return, through the window.
    void burst(const QString &code);
    void type(QLineEdit *edit, const QString &text);
    // The shift desk's dialog if it is open under this object name, otherwise null.
    Modal *dialogNamed(const QString &name) const;
    // The first column of the query's first row, or -1 when the query gives no rows.
    qint64 number(const QString &sql) const;
    bool shoot(const QString &stem);

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    PosPage *m_page = nullptr;
    // Belongs to the current test's file: init() adds the user again and takes the new id.
    qint64 m_cashier = 0;
};

void TestShiftDesk::initTestCase()
{
    ScanBurst::setClockForTesting([] { return g_now; });
}

void TestShiftDesk::init()
{
    // The counter gives each call a new file. QTest runs init() before every data row as well, so
    // a row of paymentReachesTheSale starts with no sales, and queries such as SELECT total FROM
    // sales need no condition.
    static int n = 0;
    m_path = m_dir.filePath(u"qelbo-%1.db"_s.arg(++n));
    auto db = HostDatabase::open(m_path);
    for (const auto &[title, code, price, stock] :
        { std::tuple { u"Азбука"_s, kAbc, 333, 20 }, std::tuple { u"Война и мир"_s, kWar, 1000, 10 } }) {
        ProductRecord p;
        p.title = title;
        p.variants.append({ 0, QString(), QString(), code, 100, price });
        saveProduct(*db, p);
        // The stock is posted against the variant's id, which p does not hold (it was filled in
        // with 0), so the saved variant is looked up by its barcode.
        postReceipt(
            *db, { { findByBarcode(*db, code)->variant_id, double(stock), 100 } }, std::nullopt, {}, {});
    }
    m_cashier = upsertUser(*db, u"r1"_s, u"kassa@example.org"_s, u"Ира"_s, u"cashier"_s).id;
    db.reset();
    // Storage is given a way to open the file, not the connection used above. The path is captured
    // by value, so the function does not depend on m_path staying as it is.
    m_storage = std::make_unique<Storage>([path = m_path] { return HostDatabase::open(path); });
}

void TestShiftDesk::cleanup()
{
    // The window goes first: it owns the page, and the page was built with a plain pointer to the
    // storage. Resetting the storage earlier would leave that pointer dangling while the page is
    // destroyed.
    m_window.reset();
    m_page = nullptr;
    m_storage.reset();
}

void TestShiftDesk::build()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1100, 760);
    auto *layout = new QVBoxLayout(m_window.get());
    PageContext context;
    context.storage = m_storage.get();
    context.session.user.id = m_cashier;
    context.session.user.role = u"cashier"_s;
    m_page = new PosPage(context, m_window.get());
    layout->addWidget(m_page);
    m_window->show();
    m_window->activateWindow();
    // A widget gets keyboard focus only in an active window, and the tests send their keys through
    // the window. Waiting for the scan line to take focus also fixes the starting point from which
    // type() moves it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
}

void TestShiftDesk::addCode(const QString &code)
{
    // Each code is scanned once per test, so its line coming is the sign.
    m_page->scanInput()->resolveCode(code);
    QTRY_VERIFY(std::any_of(m_page->cart().cbegin(), m_page->cart().cend(),
        [&](const CartLine &line) { return line.row.barcode == code; }));
}

void TestShiftDesk::burst(const QString &code)
{
    // The long gap parts the burst from whatever was typed before it. The keys then come 8 apart,
    // Return included, against 200 apart in type(); this spacing is what tells a scan from a
    // person's typing.
    g_now += 1000;
    for (QChar c : code) {
        g_now += 8;
        keys::windowKey(m_window.get(), int(c.unicode()), QString(c));
    }
    g_now += 8;
    keys::windowKey(m_window.get(), Qt::Key_Return, u"\r"_s);
}

void TestShiftDesk::type(QLineEdit *edit, const QString &text)
{
    // Nothing is cleared first, so the text is added to what the field already holds.
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // A person types slowly: every key well apart, so no burst is seen.
    for (QChar c : text) {
        g_now += 200;
        keys::windowKey(m_window.get(), int(c.unicode()), QString(c));
    }
}

Modal *TestShiftDesk::dialogNamed(const QString &name) const
{
    Modal *dialog = m_page->shiftDesk()->dialog();
    // A dialog of another name or one already closing counts as none, so a test can wait for one
    // dialog to give way to the next with a single condition.
    return dialog && dialog->objectName() == name && dialog->isOpen() ? dialog : nullptr;
}

qint64 TestShiftDesk::number(const QString &sql) const
{
    // A fresh connection for each query reads what has been written to the file, not what the page
    // holds in memory.
    auto db = HostDatabase::open(m_path);
    const QList<Row> rows = db->select(sql);
    return rows.isEmpty() ? -1 : rows.first().at(0).toLongLong();
}

bool TestShiftDesk::shoot(const QString &stem)
{
    return schemeRows::shootBoth(m_window.get(), "QELBO_SHIFT_SHOTS", stem, 250);
}

void TestShiftDesk::firstSaleOpensTheShift()
{
    build();
    addCode(kWar);
    m_page->completeSale();
    QTRY_VERIFY(dialogNamed(u"openShiftDialog"_s));
    // Asking for the shift must come before anything is stored: the sale waits in the cart.
    QCOMPARE(number(u"SELECT COUNT(*) FROM sales"_s), 0);
    auto *cash = m_page->shiftDesk()->dialog()->findChild<NumberInput *>(u"openingCash"_s);
    QVERIFY(cash);
    // A scan into the amount is taken back and its Enter opens nothing.
    type(cash->lineEdit(), u"1500"_s);
    burst(u"4600000000017"_s);
    QCOMPARE(cash->text(), u"1500"_s);
    // A Return with no code before it must not press the button either. The dialog staying open
    // and the shifts table staying empty show that.
    keys::windowKey(m_window.get(), Qt::Key_Return, u"\r"_s);
    QTest::qWait(100);
    QVERIFY(dialogNamed(u"openShiftDialog"_s));
    QCOMPARE(number(u"SELECT COUNT(*) FROM shifts"_s), 0);
    // The button opens the shift, and the sale that asked goes through into it.
    QTest::mouseClick(
        m_page->shiftDesk()->dialog()->findChild<Button *>(u"openShiftButton"_s), Qt::LeftButton);
    QTRY_VERIFY(m_page->cart().isEmpty());
    // Amounts are typed in roubles and stored in kopecks, so 1500 becomes 150000.
    QCOMPARE(number(u"SELECT opening_cash FROM shifts WHERE closed_at IS NULL"_s), 150000);
    QCOMPARE(number(u"SELECT opened_by FROM shifts"_s), m_cashier);
    QCOMPARE(number(u"SELECT COUNT(*) FROM sales WHERE shift_id = (SELECT id FROM shifts)"_s), 1);
    // The next sale needs no question.
    addCode(kAbc);
    m_page->completeSale();
    QTRY_VERIFY(m_page->cart().isEmpty());
    QVERIFY(!dialogNamed(u"openShiftDialog"_s));
    QCOMPARE(number(u"SELECT COUNT(*) FROM sales"_s), 2);
}

void TestShiftDesk::shiftOfAnEarlierDayIsClosedFirst()
{
    {
        auto db = HostDatabase::open(m_path);
        // Written as plain SQL so that the opening time can be set a day back. The drawer starts
        // with 5000 kopecks, which is 50 ₽.
        db->execute(
            u"INSERT INTO shifts (opened_at, opening_cash) VALUES (datetime('now', '-1 day'), 5000)"_s);
    }
    build();
    addCode(kWar);
    m_page->completeSale();
    QTRY_VERIFY(dialogNamed(u"shiftDialog"_s));
    QTest::mouseClick(
        m_page->shiftDesk()->dialog()->findChild<Button *>(u"closeStaleButton"_s), Qt::LeftButton);
    QTRY_VERIFY(dialogNamed(u"closeShiftDialog"_s));
    auto *counted = m_page->shiftDesk()->dialog()->findChild<NumberInput *>(u"countedCash"_s);
    type(counted->lineEdit(), u"40"_s);
    QTest::mouseClick(
        m_page->shiftDesk()->dialog()->findChild<Button *>(u"closeShiftButton"_s), Qt::LeftButton);
    // Closed with the drawer counted; the new shift is asked for next, then the sale goes through.
    QTRY_VERIFY(dialogNamed(u"openShiftDialog"_s));
    // Nothing was sold in this shift, so 5000 is expected; 40 ₽ counted is 4000, and 4000 − 5000 =
    // −1000.
    QCOMPARE(number(u"SELECT counted_cash - expected_cash FROM shifts WHERE id = 1"_s), -1000);
    QTest::mouseClick(
        m_page->shiftDesk()->dialog()->findChild<Button *>(u"openShiftButton"_s), Qt::LeftButton);
    QTRY_VERIFY(m_page->cart().isEmpty());
    // Shift 1 is the stale one, so 2 shows that the waiting sale went into the newly opened shift.
    QCOMPARE(number(u"SELECT shift_id FROM sales"_s), 2);
}

void TestShiftDesk::paymentReachesTheSale_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("received");
    // Stored: cash, card, cash received (-1: none), change (-1: none); or no sale at all.
    QTest::addColumn<QList<qint64>>("stored");

    QTest::newRow("cash, exact") << u"cash"_s << QString() << QString() << QList<qint64> { 1333, 0, -1, -1 };
    // 20 ₽ received is 2000, and 2000 − 1333 leaves 667 to give back.
    QTest::newRow("cash with change")
        << u"cash"_s << QString() << u"20"_s << QList<qint64> { 1333, 0, 2000, 667 };
    // The received amount is filled in on purpose: with a card payment it must not reach the
    // stored row.
    QTest::newRow("card") << u"card"_s << QString() << u"20"_s << QList<qint64> { 0, 1333, -1, -1 };
    // The card takes 1000 of the 1333, cash takes the remaining 333, and the change is counted
    // from that cash part: 500 − 333 = 167.
    QTest::newRow("both") << u"mixed"_s << u"10"_s << u"5"_s << QList<qint64> { 333, 1000, 500, 167 };
    QTest::newRow("both, nothing on the card")
        << u"mixed"_s << QString() << QString() << QList<qint64> { 1333, 0, -1, -1 };
    // 14 ₽ is 1400, more than the 1333 due.
    QTest::newRow("card above the total") << u"mixed"_s << u"14"_s << QString() << QList<qint64> {};
    QTest::newRow("card not a number") << u"mixed"_s << u"десять"_s << QString() << QList<qint64> {};
}

void TestShiftDesk::paymentReachesTheSale()
{
    QFETCH(QString, choice);
    QFETCH(QString, card);
    QFETCH(QString, received);
    QFETCH(QList<qint64>, stored);
    {
        auto db = HostDatabase::open(m_path);
        // With a shift already open, completeSale() has no question to ask and the test meets only
        // the payment.
        openShift(*db, 0, std::nullopt);
    }
    build();
    addCode(kWar);
    addCode(kAbc); // 13,33 ₽
    CartSummary *summary = m_page->summary();
    summary->paymentChoice()->setValue(choice);
    // The signal is emitted by hand after the value is set, so that whatever listens for a change
    // of choice runs here too. The next check relies on it: the card field shows for the mixed
    // choice alone.
    Q_EMIT summary->paymentChoice()->valueChanged(choice);
    QCOMPARE(summary->cardInput()->isVisibleTo(summary), choice == u"mixed"_s);
    if (!card.isEmpty()) {
        type(summary->cardInput()->lineEdit(), card);
        // A scan into the card's amount (a code the shop does not have): the amount stays as typed
        // and its Enter posts nothing.
        burst(u"4600000000017"_s);
        QTest::qWait(100);
        QCOMPARE(summary->cardInput()->text(), card);
        QCOMPARE(m_page->cart().size(), 2);
        QCOMPARE(number(u"SELECT COUNT(*) FROM sales"_s), 0);
    }
    summary->receivedInput()->setText(received);
    // Read before the sale is completed, because a completed sale empties the cart.
    const qint64 total = m_page->totals().total;
    m_page->completeSale();
    if (stored.isEmpty()) {
        // There is no event to wait for when nothing should happen, so the test gives the page a
        // moment and then checks that the cart and the sales table are unchanged.
        QTest::qWait(100);
        QVERIFY(!m_page->cart().isEmpty());
        QCOMPARE(number(u"SELECT COUNT(*) FROM sales"_s), 0);
        return;
    }
    QTRY_VERIFY(m_page->cart().isEmpty());
    QCOMPARE(number(u"SELECT total FROM sales"_s), total);
    // The payments add up to the sale's total, whatever was chosen.
    QCOMPARE(number(u"SELECT SUM(amount_kopecks) FROM sale_payments"_s), total);
    QCOMPARE(total, 1333);
    // TOTAL gives 0 when no row matches, so a method that was not used compares equal to the 0 in
    // the table.
    QCOMPARE(
        number(u"SELECT TOTAL(amount_kopecks) FROM sale_payments WHERE method = 'cash'"_s), stored.at(0));
    QCOMPARE(
        number(u"SELECT TOTAL(amount_kopecks) FROM sale_payments WHERE method = 'card'"_s), stored.at(1));
    // Two cases end in -1: a cash row whose received amount is NULL, through COALESCE, and no cash
    // row at all, through number(). The second is the card payment.
    QCOMPARE(number(u"SELECT COALESCE(cash_received, -1) FROM sale_payments WHERE method = 'cash'"_s),
        stored.at(0) > 0 ? stored.at(2) : -1);
    QCOMPARE(number(u"SELECT COALESCE(change_kopecks, -1) FROM sale_payments WHERE method = 'cash'"_s),
        stored.at(0) > 0 ? stored.at(3) : -1);
    // Back to cash for the next customer.
    QCOMPARE(summary->paymentChoice()->value(), u"cash"_s);
}

void TestShiftDesk::shiftActionsByTheirKeys()
{
    {
        auto db = HostDatabase::open(m_path);
        openShift(*db, 100000, std::nullopt);
        // Three at 1000 make 3000, of which 1000 is cash and 2000 card. Only the cash part counts
        // towards the drawer, which now holds 101000.
        postSale(*db, { { findByBarcode(*db, kWar)->variant_id, 3, 1000, 0 } }, 0, std::nullopt,
            SalePayments { 1000, 2000, std::nullopt });
    }
    build();
    // F7: cash in, by its button only; its Enter saves nothing.
    keys::windowKey(m_window.get(), Qt::Key_F7);
    QTRY_VERIFY(dialogNamed(u"shiftDialog"_s));
    auto *amount = m_page->shiftDesk()->dialog()->findChild<NumberInput *>(u"cashMoveAmount"_s);
    type(amount->lineEdit(), u"300"_s);
    // This code belongs to a product in the shop, unlike the one scanned in the other tests, and
    // the amount must still stay as typed.
    burst(kWar);
    QCOMPARE(amount->text(), u"300"_s);
    QCOMPARE(number(u"SELECT COUNT(*) FROM cash_moves"_s), 0);
    type(m_page->shiftDesk()->dialog()->findChild<TextInput *>(u"cashMoveNote"_s)->lineEdit(), u"размен"_s);
    QTest::mouseClick(m_page->shiftDesk()->dialog()->findChild<Button *>(u"cashMoveSave"_s), Qt::LeftButton);
    QTRY_VERIFY(!m_page->shiftDesk()->dialog());
    QCOMPARE(number(u"SELECT amount FROM cash_moves WHERE kind = 'in' AND note = 'размен'"_s), 30000);
    // F8: more out than the drawer holds is refused beside the amount.
    keys::windowKey(m_window.get(), Qt::Key_F8);
    QTRY_VERIFY(dialogNamed(u"shiftDialog"_s));
    // Looked up again, since the earlier pointer belongs to the F7 dialog, which has closed.
    amount = m_page->shiftDesk()->dialog()->findChild<NumberInput *>(u"cashMoveAmount"_s);
    type(amount->lineEdit(), u"5000"_s);
    QTest::mouseClick(m_page->shiftDesk()->dialog()->findChild<Button *>(u"cashMoveSave"_s), Qt::LeftButton);
    // The drawer holds 100000 + 1000 + 30000 = 131000, and 5000 ₽ asked for is 500000.
    QTRY_COMPARE(m_page->shiftDesk()->dialog()->findChild<Field *>()->error(),
        texts::shift::notEnoughCash(formatMoney(131000)));
    // setText replaces the refused amount, where type() would add to it. 500 ₽ fits, so the same
    // button now saves.
    amount->setText(u"500"_s);
    QTest::mouseClick(m_page->shiftDesk()->dialog()->findChild<Button *>(u"cashMoveSave"_s), Qt::LeftButton);
    QTRY_VERIFY(!m_page->shiftDesk()->dialog());
    // F9: the X-report says what should be in the drawer: 1 000 + 10 + 300 − 500.
    keys::windowKey(m_window.get(), Qt::Key_F9);
    QTRY_VERIFY(dialogNamed(u"shiftReportDialog"_s));
    QCOMPARE(
        m_page->shiftDesk()->dialog()->findChild<QLabel *>(u"shiftExpected"_s)->text(), formatMoney(81000));
    keys::windowKey(m_window.get(), Qt::Key_Escape);
    QTRY_VERIFY(!m_page->shiftDesk()->dialog());
    // Closing the report must hand the focus back to the scan line, ready for the next code.
    QTRY_VERIFY(m_page->scanInput()->lineEdit()->hasFocus());
    // F10: counted 10 ₽ short; the difference shows as it is typed and is stored with the close.
    keys::windowKey(m_window.get(), Qt::Key_F10);
    QTRY_VERIFY(dialogNamed(u"closeShiftDialog"_s));
    auto *counted = m_page->shiftDesk()->dialog()->findChild<NumberInput *>(u"countedCash"_s);
    type(counted->lineEdit(), u"800"_s);
    auto *difference = m_page->shiftDesk()->dialog()->findChild<KeyValueRow *>(u"closeDifference"_s);
    // 800 ₽ counted is 80000 against 81000 expected, so the row says 1000 short before anything is
    // saved.
    QCOMPARE(difference->valueWidget()->text(), texts::shift::shortBy(formatMoney(1000)));
    // Return in the counted field must leave the shift open; only the button closes it.
    keys::windowKey(m_window.get(), Qt::Key_Return, u"\r"_s);
    QTest::qWait(100);
    QCOMPARE(number(u"SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"_s), 0);
    QTest::mouseClick(
        m_page->shiftDesk()->dialog()->findChild<Button *>(u"closeShiftButton"_s), Qt::LeftButton);
    QTRY_VERIFY(dialogNamed(u"closedShiftDialog"_s));
    QCOMPARE(number(u"SELECT counted_cash FROM shifts"_s), 80000);
    QCOMPARE(number(u"SELECT expected_cash FROM shifts"_s), 81000);
    QCOMPARE(m_page->shiftDesk()->dialog()->findChild<QLabel *>(u"shiftDifference"_s)->text(),
        texts::shift::shortBy(formatMoney(1000)));
}

// Fills a shift with a cash sale, a card sale and a cash withdrawal, then takes pictures of the
// payment choice, the report and the closing dialog. Apart from the dialogs opening, it checks
// only that each picture was taken.
void TestShiftDesk::renders()
{
    {
        auto db = HostDatabase::open(m_path);
        openShift(*db, 100000, m_cashier);
        const qint64 war = findByBarcode(*db, kWar)->variant_id;
        postSale(*db, { { war, 2, 1000, 0 } }, 0, m_cashier, SalePayments { 2000, 0, 5000 });
        postSale(*db, { { war, 1, 1000, 0 } }, 0, m_cashier, SalePayments { 0, 1000, std::nullopt });
        addCashMove(*db, CashMoveKind::Out, 500, u"инкассация"_s, m_cashier);
    }
    build();
    addCode(kWar);
    addCode(kAbc);
    m_page->summary()->paymentChoice()->setValue(u"mixed"_s);
    Q_EMIT m_page->summary()->paymentChoice()->valueChanged(u"mixed"_s);
    m_page->summary()->cardInput()->setText(u"10"_s);
    m_page->summary()->receivedInput()->setText(u"5"_s);
    QVERIFY(shoot(u"shift_payment"_s));
    m_page->shiftDesk()->showReport();
    // Waits until the dialog is settled as well as open, so the picture is not taken too early.
    QTRY_VERIFY(dialogNamed(u"shiftReportDialog"_s) && m_page->shiftDesk()->dialog()->isSettled());
    QVERIFY(shoot(u"shift_x_report"_s));
    m_page->shiftDesk()->askClose();
    QTRY_VERIFY(dialogNamed(u"closeShiftDialog"_s) && m_page->shiftDesk()->dialog()->isSettled());
    // The drawer should hold 100000 + 2000 − 500 = 101500, so 1000 ₽ counted puts a shortage of
    // 1500 in the picture.
    m_page->shiftDesk()->dialog()->findChild<NumberInput *>(u"countedCash"_s)->setText(u"1000"_s);
    QVERIFY(shoot(u"shift_close"_s));
}

QTEST_MAIN(TestShiftDesk)
#include "tst_shift_desk.moc"
