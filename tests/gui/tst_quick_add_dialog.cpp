// The quick-add dialog over a real catalogue file: what it stores and hands back, the title rule, the
// price check, the saving mark, a failed save, the ways to cancel, and silence of the scan listener.

#include "core/base/texts.h"
#include "core/scanning/scan_burst.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/catalogue/quick_add_dialog.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/scanning/scan_listener.h"
#include "support/key_input.h"
#include "support/window_key.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// This hand-moved clock replaces the real one for ScanBurst in scannerBurstIsTakenBack. Time
// passes just when the test adds to it, so the gap between two keys is exact on a slow machine
// too.
qint64 g_now = 1000;

// With no toast on the window this gives a null string, so a comparison with an expected text
// fails cleanly instead of calling last() on an empty list.
QString lastToast(QWidget *window)
{
    const QList<Toast *> toasts = ToastHost::forWindow(window)->toasts();
    return toasts.isEmpty() ? QString() : toasts.last()->text();
}

} // namespace

// Each case runs against its own database file: init() creates the file, the storage and a shown
// window, open() puts the dialog and its two spies on top, and cleanup() takes them down in
// reverse. The tests drive the dialog by keys and clicks, then look both at the signals it sent
// and, through a separate connection, at what reached the file. Saving is asynchronous, so an
// expected result is waited for, and an expected absence is checked after draining the storage.
class TestQuickAddDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void storesAndHandsBack_data();
    void storesAndHandsBack();
    void blankTitleStoresNothing();
    void unreadablePriceStoresNothing();
    void secondEnterWhileSaving();
    void failedSaveKeepsTheDialog();
    void cancelling_data();
    void cancelling();
    void scannerBurstIsTakenBack();

private:
    void open(const QString &barcode);
    qint64 products() const;

    QTemporaryDir m_dir;
    QString m_path;
    // The dialog holds a plain pointer to this, so it must outlive the dialog.
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    // The window is its parent and would delete it too, so cleanup() deletes it first and clears
    // the pointer.
    QuickAddDialog *m_dialog = nullptr;
    std::unique_ptr<QSignalSpy> m_done;
    std::unique_ptr<QSignalSpy> m_closed;
};

void TestQuickAddDialog::init()
{
    // A failure here makes Qt Test skip the test function, so no case runs without its file.
    QVERIFY(m_dir.isValid());
    static int n = 0;
    // init() runs before each data row as well, so a counter gives every row a new file where the
    // function's name would repeat.
    m_path = m_dir.filePath(QStringLiteral("qelbo-%1.db").arg(++n));
    // Called for its effect on the file; the returned connection is dropped at once. The fixture
    // creates no tables itself, so the queries below rely on open() to leave them in place.
    HostDatabase::open(m_path);
    // The storage gets a way to open connections, not a connection. The path is copied into the
    // lambda, which therefore does not depend on this object.
    m_storage = std::make_unique<Storage>([path = m_path] { return HostDatabase::open(path); });
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
    m_window->activateWindow();
    // Keyboard focus needs an active window; without this wait the focus check in open() could not
    // succeed.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestQuickAddDialog::cleanup()
{
    // The order matters: the spies watch the dialog, the dialog is a child of the window and uses
    // the storage. Resetting the window first would destroy the dialog and leave m_dialog to be
    // deleted twice.
    m_done.reset();
    m_closed.reset();
    delete m_dialog;
    m_dialog = nullptr;
    m_window.reset();
    m_storage.reset();
    // Done for every case, since a failed check returns early from a test and would otherwise
    // leave the fake clock in place for the next one.
    ScanBurst::setClockForTesting({});
}

void TestQuickAddDialog::open(const QString &barcode)
{
    m_dialog = new QuickAddDialog(m_storage.get(), barcode, texts::pos::quickAddSubmit(), m_window.get());
    // Both spies are attached before the dialog opens, so no signal can slip past them.
    m_done = std::make_unique<QSignalSpy>(m_dialog, &QuickAddDialog::done);
    m_closed = std::make_unique<QSignalSpy>(m_dialog, &QuickAddDialog::closed);
    m_dialog->open();
    // A failed check in a helper returns from the helper alone; the calling test goes on and
    // reports its own failures after this one.
    QTRY_VERIFY(m_dialog->titleInput()->lineEdit()->hasFocus());
}

qint64 TestQuickAddDialog::products() const
{
    // A fresh connection sees what is stored in the file, not what the dialog believes. Archived
    // products count too, which failedSaveKeepsTheDialog relies on.
    auto db = HostDatabase::open(m_path);
    return db->select(QStringLiteral("SELECT COUNT(*) AS n FROM products")).first().value(u"n").toLongLong();
}

void TestQuickAddDialog::storesAndHandsBack_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<qint64>("salePrice");

    QTest::newRow("no price, button") << ""
                                      << "" << false << qint64(0);
    // Prices are stored in kopecks and the comma separates them: 350,50 is 350 * 100 + 50 = 35050.
    // The first row shows that an empty price is accepted and becomes 0.
    QTest::newRow("price with comma, Enter") << "350,50"
                                             << "" << true << qint64(35050);
    // A space inside the price groups digits, so "1 200" is 1200 roubles or 120000 kopecks. The
    // spaces around the author are there to be trimmed.
    QTest::newRow("author under more") << "1 200"
                                       << "  Пушкин " << true << qint64(120000);
}

void TestQuickAddDialog::storesAndHandsBack()
{
    QFETCH(QString, price);
    QFETCH(QString, author);
    QFETCH(bool, enter);
    QFETCH(qint64, salePrice);

    open(QStringLiteral("4600000000011"));
    QCOMPARE(m_dialog->title(), texts::pos::quickAddTitle());
    QVERIFY(!m_dialog->moreSection()->isOpen());
    QVERIFY(!m_dialog->authorInput()->isVisible());
    auto *chip = m_dialog->findChild<QAbstractButton *>(QStringLiteral("quickAddBarcode"));
    QCOMPARE(chip->text(), QStringLiteral("Штрихкод: 4600000000011"));
    QCOMPARE(m_dialog->submitButton()->text(), texts::pos::quickAddSubmit());

    typeText(m_dialog->titleInput()->lineEdit(), QStringLiteral("Капитанская дочка"));
    typeText(m_dialog->priceInput()->lineEdit(), price);
    if (!author.isEmpty()) {
        m_dialog->moreSection()->setOpen(true);
        // The author box is hidden until the section opens, so typing waits for it to show.
        QTRY_VERIFY(m_dialog->authorInput()->isVisible());
        typeText(m_dialog->authorInput()->lineEdit(), author);
    }
    if (enter)
        QTest::keyClick(m_dialog->priceInput()->lineEdit(), Qt::Key_Return);
    else
        QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);

    // The save finishes later, on the event loop, so the signal is awaited rather than read at
    // once.
    QTRY_COMPARE(m_done->size(), 1);
    const StockRow row = m_done->first().at(0).value<StockRow>();
    QCOMPARE(row.title, QStringLiteral("Капитанская дочка"));
    QCOMPARE(row.barcode, std::optional<QString>(QStringLiteral("4600000000011")));
    QCOMPARE(row.variant_name, QStringLiteral("Основной"));
    QCOMPARE(row.variant_count, 1);
    QCOMPARE(row.unit, QStringLiteral("pcs"));
    QCOMPARE(row.qty, 0.0);
    QCOMPARE(row.min_stock, 0.0);
    QCOMPARE(row.purchase_price, 0);
    QCOMPARE(row.sale_price, salePrice);
    // An author left blank comes back as no value, not as an empty string; "  Пушкин " comes back
    // as "Пушкин".
    QCOMPARE(row.author, author.trimmed().isEmpty() ? std::nullopt : std::optional(author.trimmed()));
    QVERIFY(!row.category && !row.publisher && !row.sku);
    QVERIFY(!m_dialog->isSaving());
    // Success is told by done alone; closed belongs to the ways of cancelling.
    QCOMPARE(m_closed->size(), 0);

    auto db = HostDatabase::open(m_path);
    // A new product starts with quantity 0 and leaves no stock movement behind.
    QCOMPARE(db->select(QStringLiteral("SELECT COUNT(*) AS n FROM stock_movements")).first().value(u"n"), 0);
}

void TestQuickAddDialog::blankTitleStoresNothing()
{
    open(QStringLiteral("4600000000028"));
    typeText(m_dialog->titleInput()->lineEdit(), QStringLiteral("   "));
    QTest::keyClick(m_dialog->titleInput()->lineEdit(), Qt::Key_Return);
    // The message belongs to the Field that wraps the input as its direct parent, so it is reached
    // from the input.
    auto *field = qobject_cast<Field *>(m_dialog->titleInput()->parentWidget());
    QVERIFY(field);
    QCOMPARE(field->error(), texts::product::titleRequired());
    QVERIFY(!m_dialog->isSaving());
    // There is no signal to wait for when nothing should happen. Draining finishes queued storage
    // work and the short wait runs the event loop, so a wrongly started save would show in the
    // counts below.
    m_storage->drain();
    QTest::qWait(20);
    QCOMPARE(m_done->size(), 0);
    QCOMPARE(products(), 0);
    QVERIFY(m_dialog->isVisible());
}

void TestQuickAddDialog::unreadablePriceStoresNothing()
{
    open(QStringLiteral("4600000000035"));
    typeText(m_dialog->titleInput()->lineEdit(), QStringLiteral("Азбука"));
    // The first text is no number because of its letter, the second is a number below zero; both
    // are refused with the same message.
    for (const QString &typed : { QStringLiteral("12р"), QStringLiteral("-5") }) {
        m_dialog->priceInput()->setText(typed);
        QTest::keyClick(m_dialog->priceInput()->lineEdit(), Qt::Key_Return);
        auto *field = qobject_cast<Field *>(m_dialog->priceInput()->parentWidget());
        QCOMPARE(field->error(), texts::pos::priceInvalid());
    }
    m_storage->drain();
    QTest::qWait(20);
    QCOMPARE(products(), 0);
    QCOMPARE(m_done->size(), 0);
}

// Enter and a click while the first save is under way: one code never makes two products.
void TestQuickAddDialog::secondEnterWhileSaving()
{
    open(QStringLiteral("4600000000042"));
    typeText(m_dialog->titleInput()->lineEdit(), QStringLiteral("Букварь"));
    QTest::keyClick(m_dialog->titleInput()->lineEdit(), Qt::Key_Return);
    // Checked without a wait: the mark has to be set while the first Enter is still being handled,
    // or the second Enter would find the dialog ready to save again.
    QVERIFY(m_dialog->isSaving());
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    QTest::keyClick(m_dialog->titleInput()->lineEdit(), Qt::Key_Return);
    m_dialog->submitButton()->click();
    QTRY_COMPARE(m_done->size(), 1);
    // The first done is already in; this gives a second save, had one been started, time to finish
    // and be counted.
    m_storage->drain();
    QTest::qWait(20);
    QCOMPARE(m_done->size(), 1);
    QCOMPARE(products(), 1);
}

// An archived product still holds the barcode: the save fails, the dialog keeps what was typed and
// says in Russian what failed.
void TestQuickAddDialog::failedSaveKeepsTheDialog()
{
    {
        auto db = HostDatabase::open(m_path);
        // productFor builds the record for the older book, and archiving it leaves its barcode
        // taken. The block ends the connection before the dialog starts its own save.
        const qint64 id = saveProduct(*db,
            QuickAddDialog::productFor(
                QStringLiteral("4600000000059"), QStringLiteral("Старое издание"), 100, QString()));
        archiveProduct(*db, id);
    }
    open(QStringLiteral("4600000000059"));
    typeText(m_dialog->titleInput()->lineEdit(), QStringLiteral("Новое издание"));
    typeText(m_dialog->priceInput()->lineEdit(), QStringLiteral("99"));
    QTest::keyClick(m_dialog->titleInput()->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!m_dialog->isSaving());
    QTRY_COMPARE(
        lastToast(m_window.get()), texts::errors::productNotSaved(texts::product::duplicateBarcode()));
    QCOMPARE(ToastHost::forWindow(m_window.get())->toasts().last()->level(), NotifyLevel::Error);
    QCOMPARE(m_done->size(), 0);
    QCOMPARE(m_closed->size(), 0);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->titleInput()->text(), QStringLiteral("Новое издание"));
    QCOMPARE(m_dialog->priceInput()->text(), QStringLiteral("99"));
    QVERIFY(m_dialog->submitButton()->isEnabled());
    // The one product is the archived one stored above.
    QCOMPARE(products(), 1);
}

void TestQuickAddDialog::cancelling_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("click outside") << "outside";
}

void TestQuickAddDialog::cancelling()
{
    QFETCH(QString, how);
    open(QStringLiteral("4600000000066"));
    typeText(m_dialog->titleInput()->lineEdit(), QStringLiteral("Черновик"));
    if (how == QLatin1String("button"))
        QTest::mouseClick(m_dialog->findChild<Button *>(QStringLiteral("quickAddCancel")), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(m_dialog->titleInput()->lineEdit(), Qt::Key_Escape);
    else
        QTest::mouseClick(m_dialog, Qt::LeftButton, {}, QPoint(5, 5));
    // Read without waiting: each of the three ways closes the dialog within the event itself. The
    // click at (5, 5) lands on the dialog widget, yet counts as outside, because the widget
    // reaches beyond its visible card.
    QCOMPARE(m_closed->size(), 1);
    QCOMPARE(m_done->size(), 0);
    m_storage->drain();
    QCOMPARE(products(), 0);
}

// A scanner's burst while the dialog is open is taken back out of its focused box, its Enter submits
// nothing, and a toast says the code went nowhere; the window's listener catches nothing. A person's
// typing there stays typing, and their Enter submits.
void TestQuickAddDialog::scannerBurstIsTakenBack()
{
    ScanBurst::setClockForTesting([] { return g_now; });
    auto *listener = new ScanListener(m_window.get());
    QSignalSpy caught(listener, &ScanListener::codeScanned);
    open(QStringLiteral("4600000000073"));
    // The gap comes before each key and before the Enter, and the clock moves before the key is
    // sent because it is read during handling. Eight characters with a gap of 8 thus take 9 * 8 =
    // 72 in all.
    auto press = [&](const QString &text, qint64 gap) {
        for (QChar c : text) {
            g_now += gap;
            keys::windowKey(m_window.get(), int(c.unicode()), QString(c));
        }
        g_now += gap;
        keys::windowKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"));
    };
    // A long pause first, so the next key starts a new run instead of joining earlier ones.
    g_now += 1000;
    press(QStringLiteral("12345678"), 8);
    QCOMPARE(caught.size(), 0);
    QCOMPARE(m_dialog->titleInput()->text(), QString());
    const QList<Toast *> toasts = ToastHost::forWindow(m_window.get())->toasts();
    QVERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.last()->text(), texts::scanGuard::codeNotTaken());
    m_storage->drain();
    QTest::qWait(50);
    QCOMPARE(m_done->size(), 0);

    g_now += 1000;
    // At a gap of 120 the same kind of input counts as a person's: the digits stay as the title
    // and the Enter saves the product.
    press(QStringLiteral("1234"), 120);
    QCOMPARE(m_dialog->titleInput()->text(), QStringLiteral("1234"));
    QTRY_COMPARE(m_done->size(), 1);
}

QTEST_MAIN(TestQuickAddDialog)
#include "tst_quick_add_dialog.moc"
