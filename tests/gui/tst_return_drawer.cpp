// The return drawer over a real database file: what it lets the cashier return, what a scanner's
// burst does in each of its boxes, who may return without a receipt, and what a confirmed return
// stores.

#include "support/key_input.h"
#include "support/scheme_rows.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/returns_repository.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "core/storage/user_repository.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/large_total.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/pos_page.h"
#include "gui/reports/history_model.h"
#include "gui/reports/history_page.h"
#include "gui/reports/reports_page.h"
#include "gui/returns/return_action.h"
#include "gui/returns/return_drawer.h"
#include "gui/returns/return_line_row.h"
#include "gui/scanning/scan_input.h"
#include "gui/scanning/scan_listener.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kMaster = u"9785389010062"_s; // 450,00 ₽
const QString kSugar = u"4601234567893"_s; // 90,00 ₽ a kilogram

// Gives the texts of the window's current toasts, so that a case can look for one message without
// depending on how many others are shown.
QStringList toastTexts(QWidget *window)
{
    QStringList texts;
    for (const Toast *toast : ToastHost::forWindow(window)->toasts())
        texts << toast->text();
    return texts;
}

} // namespace

// Each case starts from a fresh database with one sale, made in init(). A case opens the drawer
// with open(), works its boxes with real key and mouse events, and then checks both the drawer and
// the stored rows, which count() reads through a separate connection.
class TestReturnDrawer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // The stepper stops at what is left, more typed is refused on the line, and the core refuses
    // what another till returned meanwhile; in no case is more stored than was sold.
    void refusesMoreThanRefundable_data();
    void refusesMoreThanRefundable();
    // Ctrl+Enter stores the return, its lines, its movements and its split in one document.
    void confirmStoresOneDocument();
    void findsTheSaleByItsNumber();
    void burstNeverConfirms_data();
    void burstNeverConfirms();
    void withoutReceiptOnlyForTheOwner_data();
    void withoutReceiptOnlyForTheOwner();
    void withoutReceiptNeedsANote();
    // The owner goes between the sale's lines and the goods without a receipt and loses neither.
    void switchingKindsKeepsTheLines();
    // F6 at the cash desk opens the drawer once, and not from inside a dialog.
    void cashDeskKeyOpensIt();
    // Enter on a sale's row of the history opens the return of that sale; other rows open nothing.
    void historyRowOffersItsReturn();
    // The reports' revenue is net of the period's refunds, and the refunds have a figure of their own.
    void reportsShowRefunds();
    void render_data();
    void render();

private:
    void open(bool owner, std::optional<qint64> saleId);
    PageContext context(bool owner) const;
    ReturnLineRow *line(int index) const { return m_drawer->lineRows().at(index); }
    void typeQty(int index, const QString &text);
    qint64 count(const QString &sql);

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    // A child of m_window, yet deleted by hand in cleanup(); null in the cases that open a page
    // instead. A case that deletes it earlier must set it back to null.
    ReturnDrawer *m_drawer = nullptr;
    qint64 m_owner = 0;
    qint64 m_cashier = 0;
    qint64 m_sale = 0; // two of the book and 1,5 kg of sugar, 500 ₽ in cash and the rest by card
    // The sale's line for the book. Returns against a receipt refer to this line, not to the
    // variant.
    qint64 m_masterItem = 0;
};

// Runs before each case and before each data row, so nothing a row stores reaches the next one.
void TestReturnDrawer::init()
{
    QVERIFY(m_dir.isValid());
    Theme::instance()->forceScheme(ColorScheme::Light);
    // The file is named after the test function, and the data rows of one function share that
    // name. The old file is therefore removed first, or the second row would find the first row's
    // sale.
    m_path = m_dir.filePath(u"qelbo-%1.db"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    QFile::remove(m_path);
    {
        auto db = HostDatabase::open(m_path);
        ProductRecord master;
        master.title = u"Мастер и Маргарита"_s;
        // Cost and price in kopecks, 100 and 45000. No stock is received here, so the sale below
        // takes the quantities below zero.
        master.variants.append({ 0, QString(), QString(), kMaster, 100, 45000 });
        saveProduct(*db, master);
        ProductRecord sugar;
        sugar.title = u"Сахар"_s;
        sugar.unit = u"kg"_s;
        sugar.variants.append({ 0, u"Белый"_s, QString(), kSugar, 100, 9000 });
        saveProduct(*db, sugar);
        m_owner = upsertUser(*db, u"r1"_s, u"owner@example.org"_s, u"Анна"_s, u"owner"_s).id;
        m_cashier = upsertUser(*db, u"r2"_s, u"kassa@example.org"_s, u"Ира"_s, u"cashier"_s).id;
        const qint64 book = db->select(u"SELECT id FROM variants WHERE barcode = ?"_s, { kMaster })
                                .first()
                                .at(0)
                                .toLongLong();
        const qint64 white = db->select(u"SELECT id FROM variants WHERE barcode = ?"_s, { kSugar })
                                 .first()
                                 .at(0)
                                 .toLongLong();
        // Opened for the cashier before the sale is posted, and left open for the returns and the
        // cash desk of the cases.
        openShift(*db, 0, m_cashier);
        // The sale is 2 × 45000 + 1.5 × 9000 = 103500 kopecks: 50000 in cash and the remaining
        // 53500 by card. The cash part matters later, because a refund is paid in cash only up to
        // that amount.
        m_sale = postSale(*db, { { book, 2, 45000, 0 }, { white, 1.5, 9000, 0 } }, 0, m_cashier,
            SalePayments { 50000, 90000 + 13500 - 50000, std::nullopt })
                     .id;
        m_masterItem = db->select(u"SELECT id FROM sale_items WHERE variant_id = ?"_s, { book })
                           .first()
                           .at(0)
                           .toLongLong();
    }
    const QString path = m_path;
    // The factory captures a copy of the path and opens a connection of its own. The one used for
    // seeding is closed by then, at the end of the block above.
    m_storage = std::make_unique<Storage>([path] { return HostDatabase::open(path); });
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    m_window->show();
    m_window->activateWindow();
    // Focus checks need an active window: in an inactive one hasFocus() stays false and the cases
    // would time out.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestReturnDrawer::cleanup()
{
    // The prepared answer is global state, so it is cleared here in order not to reach the next
    // case.
    ConfirmQueue::setNextAnswerForTesting(std::nullopt);
    // The order matters. The drawer goes before its parent window, which would otherwise delete it
    // and leave the pointer dangling, and the storage goes last because the widgets hold a plain
    // pointer to it. Deleting a null drawer does nothing.
    delete m_drawer;
    m_drawer = nullptr;
    m_window.reset();
    m_storage.reset();
}

// Opens the drawer as the owner or the cashier and returns once it has its data. With a sale id it
// starts at that sale's lines, without one at the list of sales, and each start reports itself by
// a different signal.
void TestReturnDrawer::open(bool owner, std::optional<qint64> saleId)
{
    Session session;
    session.user.id = owner ? m_owner : m_cashier;
    session.user.role = owner ? u"owner"_s : u"cashier"_s;
    m_drawer = new ReturnDrawer(m_storage.get(), m_window.get(), session, saleId);
    // The spy is attached before open(), so the signal cannot be missed however soon it comes.
    QSignalSpy shown(m_drawer, saleId ? &ReturnDrawer::saleShown : &ReturnDrawer::salesListed);
    m_drawer->open();
    QTRY_COMPARE(shown.size(), 1);
}

// The same two sessions as in open(), for the cases that start from a whole page.
PageContext TestReturnDrawer::context(bool owner) const
{
    PageContext context;
    context.storage = m_storage.get();
    context.session.user.id = owner ? m_owner : m_cashier;
    context.session.user.role = owner ? u"owner"_s : u"cashier"_s;
    return context;
}

// Replaces the quantity by typing, as a cashier would. Setting the value directly would skip the
// handling of typed text, and with it the refusal of too large a figure.
void TestReturnDrawer::typeQty(int index, const QString &text)
{
    QLineEdit *box = line(index)->qtyStepper()->lineEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
}

// Returns the first cell of a query. The drain waits for the jobs already given to the storage, so
// a return still being written is counted and a zero really means that nothing was stored.
qint64 TestReturnDrawer::count(const QString &sql)
{
    m_storage->drain();
    auto db = HostDatabase::open(m_path);
    return db->select(sql).first().at(0).toLongLong();
}

void TestReturnDrawer::refusesMoreThanRefundable_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("plus stops at what is left") << u"plus"_s;
    QTest::newRow("typed above what is left") << u"typed"_s;
    QTest::newRow("returned meanwhile elsewhere") << u"meanwhile"_s;
}

// Starts with one of the two books already returned, so one is left. Each row then tries to return
// too many at a different place: the stepper, the line's own check, and the storage when the
// drawer's knowledge is out of date.
void TestReturnDrawer::refusesMoreThanRefundable()
{
    QFETCH(QString, how);
    {
        // One of the two books came back already.
        auto db = HostDatabase::open(m_path);
        ReturnRequest earlier;
        earlier.sale_id = m_sale;
        earlier.lines = { { m_masterItem, 0, 1, 0, false } };
        postReturn(*db, earlier, m_cashier);
    }
    open(false, m_sale);
    QCOMPARE(line(0)->infoLabel()->text(), texts::returnScreen::soldAndReturned(u"2"_s, u"1"_s));
    // 2 sold less 1 returned. The limit comes from what the database held when the drawer opened.
    QCOMPARE(line(0)->qtyStepper()->maximum(), 1.0);
    if (how == u"plus") {
        auto *plus = line(0)->qtyStepper()->findChild<Button *>(u"stepperPlus"_s);
        // Three clicks where only one can count: the quantity stays at 1 and the refund at the
        // price of one book.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(line(0)->qty(), u"1"_s);
        QCOMPARE(m_drawer->refund(), std::optional<Kopecks>(45000));
        return;
    }
    if (how == u"typed") {
        typeQty(0, u"2"_s);
        QCOMPARE(line(0)->error(), texts::returns::moreThanSold(u"1"_s));
        QCOMPARE(m_drawer->refundLabel()->text(), texts::scanGuard::totalUnknown());
        QVERIFY(!m_drawer->confirmButton()->isEnabled());
        // Called directly, past the disabled button, since the keyboard can also reach it. The one
        // return counted below is the earlier one.
        m_drawer->confirm();
        QCOMPARE(count(u"SELECT COUNT(*) FROM returns"_s), 1);
        // The typed figure stays for correcting.
        QCOMPARE(line(0)->qty(), u"2"_s);
        return;
    }
    // One is still allowed as far as the drawer knows, so the button is enabled. The return posted
    // next by the owner takes that last book without the drawer noticing.
    typeQty(0, u"1"_s);
    QVERIFY(m_drawer->confirmButton()->isEnabled());
    {
        auto db = HostDatabase::open(m_path);
        ReturnRequest other;
        other.sale_id = m_sale;
        other.lines = { { m_masterItem, 0, 1, 0, false } };
        postReturn(*db, other, m_owner);
    }
    QSignalSpy posted(m_drawer, &ReturnDrawer::posted);
    QTest::mouseClick(m_drawer->confirmButton(), Qt::LeftButton);
    // The refusal names 0 as what is left, not the 1 shown in the drawer: it is worked out from
    // the database at the moment of posting.
    QTRY_VERIFY(toastTexts(m_window.get())
                    .contains(texts::returnScreen::notPosted(texts::returns::moreThanSold(u"0"_s))));
    QVERIFY(posted.isEmpty());
    // The earlier return and the other till's. A refused return must leave neither a document nor
    // single lines behind.
    QCOMPARE(count(u"SELECT COUNT(*) FROM returns"_s), 2);
    QCOMPARE(count(u"SELECT COUNT(*) FROM return_items WHERE sale_item_id IS NOT NULL"_s), 2);
    QCOMPARE(line(0)->qty(), u"1"_s);
}

void TestReturnDrawer::confirmStoresOneDocument()
{
    open(false, m_sale);
    QCOMPARE(m_drawer->lineRows().size(), 2);
    typeQty(0, u"1"_s);
    // Marks the returned book as damaged, which later adds a write-off to its return movement.
    QTest::mouseClick(line(0)->damagedButton(), Qt::LeftButton);
    typeQty(1, u"0,5"_s);
    m_drawer->reasonInput()->setText(u"Не подошло"_s);
    // 450,00 ₽ for the book and 45,00 ₽ for half a kilogram: cash first, up to the 500 ₽ in cash.
    QCOMPARE(m_drawer->refund(), std::optional<Kopecks>(49500));
    // 45000 + 4500 = 49500 kopecks is below the 50000 paid in cash, so the card part is zero.
    QCOMPARE(m_drawer->splitLabel()->text(), texts::returnScreen::split(formatMoney(49500), formatMoney(0)));
    QSignalSpy posted(m_drawer, &ReturnDrawer::posted);
    // Enter in a box is no confirmation; Ctrl+Enter is, as at the cash desk.
    QLineEdit *box = line(1)->qtyStepper()->lineEdit();
    QTest::keyClick(box, Qt::Key_Return);
    // Gives a wrongly started posting time to finish, so that the check for no signal means
    // something.
    QTest::qWait(50);
    QVERIFY(posted.isEmpty());
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(posted.size(), 1);
    QVERIFY(toastTexts(m_window.get()).contains(texts::returnScreen::done(formatMoney(49500))));
    QCOMPARE(count(u"SELECT COUNT(*) FROM returns WHERE sale_id = %1 AND reason = 'Не подошло' "
                   "AND refund_cash = 49500 AND refund_card = 0"_s.arg(m_sale)),
        1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM return_items WHERE damaged = 1 AND qty = 1"_s), 1);
    // One movement for each returned line, the damaged book included. That book comes back into
    // stock and is then taken out again by the single write-off checked next.
    QCOMPARE(count(u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'return'"_s), 2);
    QCOMPARE(
        count(u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'writeoff' AND reason = 'damaged'"_s), 1);
}

void TestReturnDrawer::findsTheSaleByItsNumber()
{
    open(false, std::nullopt);
    QCOMPARE(m_drawer->stage(), ReturnDrawer::Stage::Pick);
    QCOMPARE(m_drawer->salesTable()->model()->rowCount(), 1);
    QTRY_VERIFY(m_drawer->numberInput()->lineEdit()->hasFocus());
    QSignalSpy shown(m_drawer, &ReturnDrawer::saleShown);
    // The number is typed with its sign and without leading zeros and must still find receipt
    // 000001.
    typeText(m_drawer->numberInput()->lineEdit(), u"№ 1"_s);
    QTest::keyClick(m_drawer->numberInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(m_drawer->stage(), ReturnDrawer::Stage::Sale);
    QCOMPARE(m_drawer->title(), texts::returnScreen::titleFor(u"000001"_s));
    // After the sale is found, typing goes straight into the first quantity without a click.
    QVERIFY(line(0)->qtyStepper()->lineEdit()->hasFocus());
}

void TestReturnDrawer::burstNeverConfirms_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("withReceipt");
    QTest::newRow("quantity") << u"qty"_s << true;
    QTest::newRow("reason") << u"reason"_s << true;
    QTest::newRow("confirm button") << u"confirm"_s << true;
    QTest::newRow("quantity without receipt") << u"qty"_s << false;
    QTest::newRow("price without receipt") << u"price"_s << false;
    QTest::newRow("note without receipt") << u"note"_s << false;
    QTest::newRow("confirm button without receipt") << u"confirm"_s << false;
}

// Puts the focus in one box after another, or on the confirm button, and lets a scanner's burst
// arrive there. The return is complete and could be confirmed, so only the handling of the burst
// keeps it from being posted.
void TestReturnDrawer::burstNeverConfirms()
{
    QFETCH(QString, box);
    QFETCH(bool, withReceipt);
    // Created before the drawer opens and removed at the end, so bursts are watched for during
    // this case only.
    auto *listener = new ScanListener(m_window.get());
    open(true, withReceipt ? std::optional<qint64>(m_sale) : std::nullopt);
    if (!withReceipt) {
        m_drawer->modeControl()->setValue(u"free"_s);
        // The signal is emitted by hand after setting the value, so that the drawer reacts as it
        // does to a choice made by the user.
        Q_EMIT m_drawer->modeControl()->valueChanged(u"free"_s);
        QCOMPARE(m_drawer->stage(), ReturnDrawer::Stage::Free);
        QLineEdit *scan = m_drawer->scanInput()->lineEdit();
        typeText(scan, kMaster);
        QTest::keyClick(scan, Qt::Key_Return);
        // The scanned code is looked up asynchronously, so the line appears only after the event
        // loop has run.
        QTRY_COMPARE(m_drawer->lineRows().size(), 1);
        m_drawer->noteInput()->setText(u"без чека"_s);
    } else {
        typeQty(0, u"1"_s);
        m_drawer->reasonInput()->setText(u"брак"_s);
    }
    QWidget *target = m_drawer->confirmButton();
    if (box == u"qty")
        target = line(0)->qtyStepper()->lineEdit();
    else if (box == u"reason")
        target = m_drawer->reasonInput()->lineEdit();
    else if (box == u"price")
        target = line(0)->priceInput()->lineEdit();
    else if (box == u"note")
        target = m_drawer->noteInput()->lineEdit();
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    // Null when the target is the confirm button, which has no text to compare.
    auto *edit = qobject_cast<QLineEdit *>(target);
    const QString before = edit ? edit->text() : QString();
    QSignalSpy posted(m_drawer, &ReturnDrawer::posted);

    scanAtWindow(m_window.get(), kMaster);
    // The digits must not stay in the box. This is checked before the wait below, because without
    // a receipt the quantity box itself soon changes from 1 to 2 as the scan is taken.
    if (edit)
        QCOMPARE(edit->text(), before);
    if (withReceipt) {
        // At a sale's lines a scanned code has no use, so the cashier is told that it was not
        // taken and the quantity stays.
        QTRY_VERIFY(toastTexts(m_window.get()).contains(texts::scanGuard::codeNotTaken()));
        QCOMPARE(line(0)->qty(), u"1"_s);
    } else {
        // Without a receipt the scan is one more of the book.
        QTRY_COMPARE(line(0)->qty(), u"2"_s);
        QCOMPARE(m_drawer->lineRows().size(), 1);
    }
    QTest::qWait(50);
    QVERIFY(posted.isEmpty());
    QVERIFY(m_drawer->isOpen());
    // Checked in the file as well as by the signal, which would say nothing about a return stored
    // silently.
    QCOMPARE(count(u"SELECT COUNT(*) FROM returns"_s), 0);
    delete listener;
}

void TestReturnDrawer::withoutReceiptOnlyForTheOwner_data()
{
    QTest::addColumn<bool>("owner");
    QTest::newRow("owner") << true;
    QTest::newRow("cashier") << false;
}

void TestReturnDrawer::withoutReceiptOnlyForTheOwner()
{
    QFETCH(bool, owner);
    open(owner, std::nullopt);
    // For a cashier the control is not built at all, so the pointer is null rather than the
    // control hidden or disabled.
    QCOMPARE(m_drawer->modeControl() != nullptr, owner);
    if (owner)
        QVERIFY(m_drawer->modeControl()->isVisible());
    // Nowhere in the drawer does a cashier meet the choice.
    bool offered = false;
    // Searches the whole drawer, so the choice would also be found if it were offered by another
    // control than modeControl().
    for (const SegmentedControl *control : m_drawer->findChildren<SegmentedControl *>())
        offered = offered || control->isVisible();
    QCOMPARE(offered, owner);
    QVERIFY(!m_drawer->scanInput()->isVisible());
}

void TestReturnDrawer::withoutReceiptNeedsANote()
{
    open(true, std::nullopt);
    m_drawer->modeControl()->setValue(u"free"_s);
    Q_EMIT m_drawer->modeControl()->valueChanged(u"free"_s);
    QLineEdit *scan = m_drawer->scanInput()->lineEdit();
    typeText(scan, kSugar);
    QTest::keyClick(scan, Qt::Key_Return);
    QTRY_COMPARE(m_drawer->lineRows().size(), 1);
    // The price is filled in from the product, 9000 kopecks shown as 90, and the owner may change
    // it.
    QCOMPARE(line(0)->price(), u"90"_s);
    line(0)->priceInput()->lineEdit()->setFocus();
    line(0)->priceInput()->lineEdit()->selectAll();
    typeText(line(0)->priceInput()->lineEdit(), u"80"_s);
    typeQty(0, u"0,5"_s);
    // Half a kilogram at the typed 80 ₽, not at the product's 90 ₽: 0.5 × 8000 = 4000 kopecks.
    QCOMPARE(m_drawer->refund(), std::optional<Kopecks>(4000));
    QTest::mouseClick(m_drawer->confirmButton(), Qt::LeftButton);
    // Without a note the click stores nothing and moves the focus to the empty box, which shows
    // what is missing.
    QTRY_VERIFY(m_drawer->noteInput()->lineEdit()->hasFocus());
    QCOMPARE(count(u"SELECT COUNT(*) FROM returns"_s), 0);
    typeText(m_drawer->noteInput()->lineEdit(), u"Принесли без чека"_s);
    QSignalSpy posted(m_drawer, &ReturnDrawer::posted);
    QTest::mouseClick(m_drawer->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(posted.size(), 1);
    // A return without a receipt has no sale to refer to, so its sale_id is NULL and the note is
    // kept in its place as the explanation.
    QCOMPARE(count(u"SELECT COUNT(*) FROM returns WHERE sale_id IS NULL AND note = 'Принесли без чека' "
                   "AND refund_cash = 4000"_s),
        1);
}

void TestReturnDrawer::switchingKindsKeepsTheLines()
{
    open(true, std::nullopt);
    QSignalSpy shown(m_drawer, &ReturnDrawer::saleShown);
    m_drawer->findNumber(u"000001"_s);
    QTRY_COMPARE(shown.size(), 1);
    typeQty(0, u"1"_s);
    auto choose = [this](const QString &kind) {
        m_drawer->modeControl()->setValue(kind);
        Q_EMIT m_drawer->modeControl()->valueChanged(kind);
    };
    choose(u"free"_s);
    // lineRows() gives only the lines of the kind now chosen, so the sale's lines are absent here
    // though they are kept.
    QCOMPARE(m_drawer->lineRows().size(), 0);
    typeText(m_drawer->scanInput()->lineEdit(), kSugar);
    QTest::keyClick(m_drawer->scanInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_drawer->lineRows().size(), 1);
    QCOMPARE(m_drawer->refund(), std::optional<Kopecks>(9000));
    choose(u"receipt"_s);
    QCOMPARE(m_drawer->stage(), ReturnDrawer::Stage::Sale);
    QCOMPARE(m_drawer->lineRows().size(), 2);
    // The typed quantity is back, not only the rows; the refund is again that of one book, without
    // the sugar scanned in the other kind.
    QCOMPARE(line(0)->qty(), u"1"_s);
    QCOMPARE(m_drawer->refund(), std::optional<Kopecks>(45000));
    choose(u"free"_s);
    QCOMPARE(m_drawer->lineRows().size(), 1);
    // The scanned kilogram was kept as well, and it was not added a second time.
    QCOMPARE(m_drawer->refund(), std::optional<Kopecks>(9000));
}

void TestReturnDrawer::cashDeskKeyOpensIt()
{
    auto *pos = new PosPage(context(false), m_window.get());
    pos->resize(m_window->size());
    pos->show();
    ReturnAction *action = pos->returnAction();
    QVERIFY(action->button()->isVisible());
    QCOMPARE(action->button()->text(), texts::returnScreen::action());
    QTRY_VERIFY(pos->scanInput()->lineEdit()->hasFocus());
    // Sent to the scan box, where the focus rests at the cash desk: the key must work from there
    // and not be swallowed by the text field.
    QTest::keyClick(pos->scanInput()->lineEdit(), Qt::Key_F6);
    QVERIFY(action->drawer());
    ReturnDrawer *drawer = action->drawer();
    QSignalSpy listed(drawer, &ReturnDrawer::salesListed);
    QTRY_COMPARE(listed.size(), 1);
    // The cashier's drawer has no way to a return without a receipt.
    QVERIFY(!drawer->modeControl());
    QTRY_VERIFY(drawer->numberInput()->lineEdit()->hasFocus());
    QTest::keyClick(drawer->numberInput()->lineEdit(), Qt::Key_F6);
    QCOMPARE(action->drawer(), drawer);
    // Looks through the whole window, so a second drawer would be found even if the action still
    // pointed to the first.
    QCOMPARE(m_window->findChildren<ReturnDrawer *>().size(), 1);
    delete pos;
}

void TestReturnDrawer::historyRowOffersItsReturn()
{
    {
        // A row of another kind beside the sale's.
        auto db = HostDatabase::open(m_path);
        const qint64 book = db->select(u"SELECT id FROM variants WHERE barcode = ?"_s, { kMaster })
                                .first()
                                .at(0)
                                .toLongLong();
        // Gives the history a row that is not a sale; without it the check that other rows open
        // nothing would have no row to try.
        postWriteoff(*db, book, 1, u"lost"_s, QString(), m_owner);
    }
    auto *history = new HistoryPage(context(false), m_window.get());
    history->resize(m_window->size());
    history->show();
    QSignalSpy loaded(history, &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    const QList<MovementRow> &rows = history->model()->rows();
    int saleRow = -1;
    int otherRow = -1;
    // Assigns to whichever of the two variables the condition picks and so keeps the last row of
    // each kind. Everything that is not a sale counts as other.
    for (int r = 0; r < rows.size(); ++r)
        (rows.at(r).kind == u"sale" ? saleRow : otherRow) = r;
    QVERIFY(saleRow >= 0 && otherRow >= 0);
    DataTable *table = history->table();
    table->setFocus();
    table->setCurrentIndex(history->model()->index(otherRow, 0));
    QTest::keyClick(table, Qt::Key_Return);
    // A drawer opened by mistake would have time to appear before the check.
    QTest::qWait(20);
    QVERIFY(!history->returnDrawer());
    table->setCurrentIndex(history->model()->index(saleRow, 0));
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_VERIFY(history->returnDrawer());
    QSignalSpy shown(history->returnDrawer(), &ReturnDrawer::saleShown);
    QTRY_COMPARE(shown.size(), 1);
    // Compares the sale's id, because a row of the history is a stock movement and the drawer has
    // to find the sale it belongs to.
    QCOMPARE(history->returnDrawer()->sale()->id, m_sale);
    delete history;
}

void TestReturnDrawer::reportsShowRefunds()
{
    open(false, m_sale);
    typeQty(0, u"1"_s);
    QSignalSpy posted(m_drawer, &ReturnDrawer::posted);
    // Refunds one book of the sale through the drawer, so that the reports are checked against a
    // return stored in the ordinary way.
    m_drawer->confirm();
    QTRY_COMPARE(posted.size(), 1);
    auto *reports = new ReportsPage(context(true), m_window.get());
    reports->resize(m_window->size());
    reports->show();
    QSignalSpy loaded(reports, &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    // 1 035,00 ₽ sold, 450,00 ₽ of it given back.
    QCOMPARE(reports->figure(0)->text(), formatMoney(103500 - 45000));
    QCOMPARE(reports->figure(4)->text(), formatMoney(45000));
    delete reports;
}

void TestReturnDrawer::render_data()
{
    schemeRows::add();
}

// Makes pictures only and is skipped unless the variable names a folder. It runs once for each
// colour scheme and goes through the drawer's states in one sitting, so the order of the steps
// decides what each picture shows.
void TestReturnDrawer::render()
{
    const QString folder = qEnvironmentVariable("QELBO_RETURN_SHOTS");
    if (folder.isEmpty())
        QSKIP("QELBO_RETURN_SHOTS names no folder");
    QDir().mkpath(folder);
    // Forces the scheme of the current row before the drawer is built and uses its name in the
    // file names, so the rows do not overwrite each other's pictures.
    const QString scheme = schemeRows::name(schemeRows::force());
    open(true, std::nullopt);
    // Waits until the drawer has settled; a picture taken earlier could show it half open.
    QTRY_VERIFY(m_drawer->isSettled());
    QVERIFY(m_window->grab().save(u"%1/return-pick-%2.png"_s.arg(folder, scheme)));
    QSignalSpy shown(m_drawer, &ReturnDrawer::saleShown);
    m_drawer->findNumber(u"1"_s);
    QTRY_COMPARE(shown.size(), 1);
    typeQty(0, u"1"_s);
    typeQty(1, u"1"_s);
    QTest::mouseClick(line(1)->damagedButton(), Qt::LeftButton);
    m_drawer->reasonInput()->setText(u"Не подошёл подарок"_s);
    QVERIFY(m_window->grab().save(u"%1/return-receipt-%2.png"_s.arg(folder, scheme)));
    // Five of a book sold twice: the line shows its refusal for this picture. The return is never
    // confirmed here.
    typeQty(0, u"5"_s);
    QVERIFY(m_window->grab().save(u"%1/return-refused-%2.png"_s.arg(folder, scheme)));
    m_drawer->modeControl()->setValue(u"free"_s);
    Q_EMIT m_drawer->modeControl()->valueChanged(u"free"_s);
    for (const QString &code : { kMaster, kSugar }) {
        // Waits for each code to become a line before the next is typed, because the lookup is
        // asynchronous.
        const qsizetype before = m_drawer->lineRows().size();
        typeText(m_drawer->scanInput()->lineEdit(), code);
        QTest::keyClick(m_drawer->scanInput()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(m_drawer->lineRows().size(), before + 1);
    }
    m_drawer->methodSelect()->setValue(u"card"_s);
    Q_EMIT m_drawer->methodSelect()->valueChanged(u"card"_s);
    m_drawer->noteInput()->setText(u"Покупатель без чека"_s);
    QVERIFY(m_window->grab().save(u"%1/return-free-%2.png"_s.arg(folder, scheme)));
    // Removed before the cash desk is shown, and set to null so that cleanup() does not delete it
    // again.
    delete m_drawer;
    m_drawer = nullptr;

    // The cash desk's head with the return's key, and the sale's toast with its receipt number; the
    // books are in stock, so that no warning covers the toast.
    {
        auto db = HostDatabase::open(m_path);
        const qint64 book = db->select(u"SELECT id FROM variants WHERE barcode = ?"_s, { kMaster })
                                .first()
                                .at(0)
                                .toLongLong();
        // The sale in init() left the book at -2; ten received make it 8, enough for the one sold
        // next.
        postReceipt(*db, { { book, 10, 100 } }, std::nullopt, QString(), m_owner);
    }
    auto *pos = new PosPage(context(false), m_window.get());
    pos->resize(m_window->size());
    pos->show();
    QLineEdit *scan = pos->scanInput()->lineEdit();
    QTRY_VERIFY(scan->hasFocus());
    typeText(scan, kMaster);
    QTest::keyClick(scan, Qt::Key_Return);
    QTRY_COMPARE(pos->cart().size(), 1);
    pos->completeSale();
    // init() stored the first receipt, so this sale gets the second.
    QTRY_VERIFY(
        toastTexts(m_window.get()).contains(texts::pos::saleDone(formatMoney(45000), formatReceiptNo(1, 2))));
    QTRY_VERIFY(!pos->isPosting());
    // Gives the toast time to be fully drawn before the picture is taken.
    QTest::qWait(300);
    QVERIFY(m_window->grab().save(u"%1/pos-sale-toast-%2.png"_s.arg(folder, scheme)));
    delete pos;
}

// Creates the QApplication and runs the slots above; the .moc file after it is needed because the
// class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestReturnDrawer)
#include "tst_return_drawer.moc"
