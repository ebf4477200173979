// The goods receipt drawer over a real catalogue file: scanning into the delivery, editing quantities
// and prices in the table, the total, choosing and creating a supplier, posting and failing to post.

#include "support/key_input.h"
#include "support/repository_fixture.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/catalogue/quick_add_dialog.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/large_total.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/receipt/receipt_drawer.h"
#include "gui/receipt/receipt_lines_delegate.h"
#include "gui/receipt/receipt_lines_model.h"
#include "gui/scanning/scan_input.h"
#include "gui/scanning/scan_listener.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kMaster = u"9785389010062"_s; // purchase price 1,00 ₽
const QString kSugar = u"4601234567893"_s; // purchase price 1,00 ₽, several variants

// A null string stands for no toast at all; allLinesAtZeroPostNothing compares against it to prove
// that the drawer stayed silent.
QString lastToast(QWidget *window)
{
    const QList<Toast *> toasts = ToastHost::forWindow(window)->toasts();
    return toasts.isEmpty() ? QString() : toasts.last()->text();
}

// The box of a cell being edited, when it has the focus.
NumberInput *focusedEditor(const QString &name)
{
    // The focus sits on the line edit inside the NumberInput, so the box is its parent. The object
    // name tells a quantity box from a price box. Null means "not yet", and callers ask again
    // until the editor has opened.
    QWidget *focus = QApplication::focusWidget();
    auto *editor = focus ? qobject_cast<NumberInput *>(focus->parentWidget()) : nullptr;
    return editor && editor->objectName() == name ? editor : nullptr;
}

} // namespace

// Two data-driven tests check the arithmetic of ReceiptLinesModel directly; the others drive a
// real drawer. For those, init() stores two products and a user, open() shows the drawer, scan()
// and typeIntoCell() act as the person at the till would, and count() reads the outcome from the
// file over its own connection. Lookups and posting are asynchronous, so the helpers wait for a
// visible sign, such as the emptied scan field, before a test reads the lines.
class TestReceiptDrawer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void repeatRule_data();
    void repeatRule();
    void lineAmount_data();
    void lineAmount();

    void threeScansMakeThree();
    void typedCommaThenScanGivesPoint();
    void totalRoundsEachLine();
    void removingTheLastLineEmptiesTheDelivery();
    // A long title takes two lines in its row and is cut in the title, so the variant stays in view.
    void longTitleKeepsTheVariant();
    void unknownCodeWithAddOnIsHandedOverWithoutIt();
    void postsReceiptWithSupplierAndNote();
    void postsWithoutPriceAsZero();
    void zeroQuantityLinesAreLeftOut();
    void allLinesAtZeroPostNothing();
    void failedPostKeepsTheLines();
    void failedPostGivesTheScanBack_data();
    void failedPostGivesTheScanBack();
    void createsSupplierInPlace();
    void quickAddedBookLandsInTheDelivery();
    void cancelledQuickAddChangesNothing();
    void scanIntoBoxesIsAScan_data();
    void scanIntoBoxesIsAScan();
    void quantityLimit_data();
    void quantityLimit();
    void render();

private:
    void open();
    void scan(const QString &code);
    // Types into the quantity or price box of a line as a person would, then leaves the box.
    void typeIntoCell(int line, int column, const QString &text);
    qint64 count(const QString &sql, const QVariantList &params = {});

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    ReceiptDrawer *m_drawer = nullptr;
    // The user the drawer posts as; receipts and stock movements are checked against this id.
    qint64 m_userId = 0;
};

void TestReceiptDrawer::init()
{
    QVERIFY(m_dir.isValid());
    // Fixes the look whatever the system's scheme is. The theme is shared by all tests, so those
    // that switch it switch it back.
    Theme::instance()->forceScheme(ColorScheme::Light);
    m_path = m_dir.filePath(u"qelbo-%1.db"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    // The file is named after the test function, which is the same for each of its data rows, so
    // the file of the previous row has to go first.
    QFile::remove(m_path);
    {
        auto db = HostDatabase::open(m_path);
        ProductRecord master;
        master.title = u"Мастер и Маргарита"_s;
        master.author = u"Булгаков"_s;
        // The fifth value is the purchase price in kopecks: 100 is shown in the delivery as 1. A
        // single unnamed variant keeps the line's title to the book's own.
        master.variants.append({ 0, QString(), QString(), kMaster, 100, 45000 });
        saveProduct(*db, master);
        ProductRecord sugar;
        sugar.title = u"Сахар"_s;
        sugar.unit = u"kg"_s;
        sugar.variants.append({ 0, u"Белый"_s, QString(), kSugar, 100, 9000 });
        // No purchase price here, so a scan of this variant brings an empty price. Being a second
        // variant, it also makes both sugar lines carry the variant's name.
        sugar.variants.append({ 0, u"Тростниковый"_s, QString(), u"4601234567800"_s, 0, 15000 });
        saveProduct(*db, sugar);
        m_userId = db->execute(u"INSERT INTO users (email, display_name, role, password_hash) "
                               "VALUES ('anna@example.ru', 'Анна', 'owner', 'x')"_s)
                       .lastInsertId;
    }
    // A local copy lets the lambda hold the path itself rather than a pointer to this object.
    const QString path = m_path;
    m_storage = std::make_unique<Storage>([path] { return HostDatabase::open(path); });
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestReceiptDrawer::cleanup()
{
    // The drawer goes before the window that is its parent and the storage it uses. The arithmetic
    // tests never open one, and deleting null does nothing.
    delete m_drawer;
    m_drawer = nullptr;
    m_window.reset();
    m_storage.reset();
}

void TestReceiptDrawer::open()
{
    m_drawer = new ReceiptDrawer(m_storage.get(), m_window.get(), m_userId);
    m_drawer->open();
    // The drawer gives the scan field the focus by itself; this waits for it and does not set it.
    QTRY_VERIFY(m_drawer->scanInput()->lineEdit()->hasFocus());
}

void TestReceiptDrawer::scan(const QString &code)
{
    QLineEdit *field = m_drawer->scanInput()->lineEdit();
    // Taking the focus first also leaves any cell box still being edited, as a click on the field
    // would.
    field->setFocus();
    typeText(field, code);
    QTest::keyClick(field, Qt::Key_Return);
    // The emptied field is the sign that the code was taken; many callers read the lines straight
    // after this returns.
    QTRY_VERIFY(field->text().isEmpty());
}

void TestReceiptDrawer::typeIntoCell(int line, int column, const QString &text)
{
    DataTable *table = m_drawer->table();
    const QModelIndex cell = m_drawer->lines()->index(line, column);
    // visualRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the table.
    const QRect rect = table->visualRect(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    // Any column other than the quantity is taken for the price, so call this with those two
    // alone.
    const QString name = column == ReceiptLinesModel::QtyColumn ? u"lineQty"_s : u"linePrice"_s;
    NumberInput *editor = nullptr;
    // The editor opens and takes the focus in its own time. The inner parentheses keep the
    // assignment a plain expression inside the macro.
    QTRY_VERIFY((editor = focusedEditor(name)));
    QCOMPARE(editor->geometry(), ReceiptLinesDelegate::inputRect(rect));
    // The old value is cleared separately from typing, so an empty text leaves an empty box;
    // postsWithoutPriceAsZero clears a price this way.
    editor->lineEdit()->selectAll();
    QTest::keyClick(editor->lineEdit(), Qt::Key_Backspace);
    // Nothing here moves the focus on afterwards: totalRoundsEachLine still finds the box focused
    // and presses Enter in it.
    typeText(editor->lineEdit(), text);
}

qint64 TestReceiptDrawer::count(const QString &sql, const QVariantList &params)
{
    // Queued storage work is finished first, so the separate connection sees it. The query must
    // yield at least one row, because first() is taken unchecked; its first column is the number
    // returned.
    m_storage->drain();
    auto db = HostDatabase::open(m_path);
    return db->select(sql, params).first().at(0).toLongLong();
}

// --- the arithmetic -------------------------------------------------------------------------------

void TestReceiptDrawer::repeatRule_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("next");
    QTest::newRow("whole") << u"2"_s << u"3"_s;
    // Either separator is read, but the result is written with a point: 1,5 + 1 gives "2.5".
    QTest::newRow("comma") << u"1,5"_s << u"2.5"_s;
    QTest::newRow("point") << u"0.1"_s << u"1.1"_s;
    // An empty or unreadable quantity counts as 0, so a repeat makes it 1 instead of being
    // refused.
    QTest::newRow("empty") << QString() << u"1"_s;
    QTest::newRow("unreadable") << u"два"_s << u"1"_s;
    // A negative quantity is counted up like any other: -3 + 1 = -2.
    QTest::newRow("negative") << u"-3"_s << u"-2"_s;
    QTest::newRow("grouped") << u"1 000"_s << u"1001"_s;
    // At this size a double cannot hold the added 1, so the value stays 1e21. It is still written
    // out in digits, never in exponent form.
    QTest::newRow("large") << u"1e21"_s << u"1000000000000000000000"_s;
}

void TestReceiptDrawer::repeatRule()
{
    QFETCH(QString, qty);
    QFETCH(QString, next);
    QCOMPARE(ReceiptLinesModel::oneMore(qty), next);
}

void TestReceiptDrawer::lineAmount_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<qint64>("amount");
    // 1,5 * 33 kopecks is 49.5, and the half goes up to 50.
    QTest::newRow("half up") << u"1,5"_s << u"0,33"_s << qint64(50);
    QTest::newRow("exact") << u"3"_s << u"33,33"_s << qint64(9999);
    // 0,5 * 199 kopecks is 99.5, which becomes 100.
    QTest::newRow("half a kopeck") << u"0,5"_s << u"1,99"_s << qint64(100);
    // Exact halves that the binary product puts a hair below.
    QTest::newRow("0,141 kg at 125 ₽") << u"0,141"_s << u"125"_s << qint64(1763);
    // 0,7 * 45 is 31.5 and must become 32. In the row above, 0,141 * 12500 is 1762.5 and must
    // become 1763. Plain rounding of the binary product would lose both kopecks.
    QTest::newRow("0,7 at 0,45 ₽") << u"0,7"_s << u"0,45"_s << qint64(32);
    // Halves go towards the larger number, not away from zero: -49.5 becomes -49, not -50.
    QTest::newRow("negative half goes up") << u"-1,5"_s << u"0,33"_s << qint64(-49);
    QTest::newRow("no price") << u"4"_s << QString() << qint64(0);
    QTest::newRow("unreadable quantity") << u"abc"_s << u"5"_s << qint64(0);
    // The price must be a bare number; a currency sign makes it unreadable, and an unreadable
    // price gives 0.
    QTest::newRow("rouble sign is no number") << u"2"_s << u"5 ₽"_s << qint64(0);
    // The product does not fit a 64-bit integer, so the answer is 0 rather than an overflowing
    // conversion.
    QTest::newRow("beyond any delivery") << u"1e300"_s << u"5"_s << qint64(0);
}

void TestReceiptDrawer::lineAmount()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(qint64, amount);
    QCOMPARE(ReceiptLinesModel::lineAmount(qty, price), amount);
}

// --- the drawer -----------------------------------------------------------------------------------

void TestReceiptDrawer::threeScansMakeThree()
{
    open();
    // An empty delivery cannot be posted; the button wakes with the first line.
    QVERIFY(!m_drawer->postButton()->isEnabled());
    scan(kMaster);
    scan(kMaster);
    scan(kMaster);
    ReceiptLinesModel *lines = m_drawer->lines();
    QCOMPARE(lines->rowCount(), 1);
    // The quantity is kept as text, the way it stands in the box, so it is compared with a string.
    QCOMPARE(lines->lines().first().qty, u"3"_s);
    QCOMPARE(lines->lines().first().price, u"1"_s); // the last purchase price, 1,00 ₽
    QCOMPARE(
        lines->data(lines->index(0, ReceiptLinesModel::TitleColumn)).toString(), u"Мастер и Маргарита"_s);
    // Three at 100 kopecks each.
    QCOMPARE(m_drawer->totalLabel()->text(), formatMoney(300));
    QVERIFY(m_drawer->postButton()->isEnabled());

    // A variant without a purchase price comes with an empty price; a product of several variants
    // is named with its variant.
    scan(u"4601234567800"_s);
    QCOMPARE(lines->rowCount(), 2);
    // An unknown price stays empty, not "0", so the line shows that nothing was entered.
    QCOMPARE(lines->lines().at(1).price, QString());
    QCOMPARE(
        lines->data(lines->index(1, ReceiptLinesModel::TitleColumn)).toString(), u"Сахар · Тростниковый"_s);
    // A repeat keeps the line's place.
    scan(kMaster);
    QCOMPARE(lines->lines().first().qty, u"4"_s);
}

void TestReceiptDrawer::typedCommaThenScanGivesPoint()
{
    open();
    scan(kSugar);
    scan(kMaster);
    typeIntoCell(0, ReceiptLinesModel::QtyColumn, u"1,5"_s);
    // Every keystroke reaches the delivery: the total already counts 1,5 kg.
    QCOMPARE(m_drawer->lines()->lines().first().qty, u"1,5"_s);
    // 1,5 * 100 for the sugar and 100 for the book, in kopecks, while the box is still open.
    QCOMPARE(m_drawer->totalLabel()->text(), formatMoney(150 + 100));
    // Back to the scan field (as a click would), and the same sugar again.
    scan(kSugar);
    // The repeat reads the typed comma, adds one and writes the sum with a point.
    QCOMPARE(m_drawer->lines()->lines().first().qty, u"2.5"_s);
    QCOMPARE(m_drawer->lines()->rowCount(), 2);
    QCOMPARE(m_drawer->totalLabel()->text(), formatMoney(250 + 100));
    QVERIFY(m_drawer->scanInput()->lineEdit()->hasFocus());
    QCOMPARE(m_drawer->lines()->data(m_drawer->lines()->index(0, ReceiptLinesModel::QtyColumn)).toString(),
        u"2.5"_s);
}

void TestReceiptDrawer::totalRoundsEachLine()
{
    open();
    scan(kSugar);
    scan(kMaster);
    typeIntoCell(0, ReceiptLinesModel::QtyColumn, u"1,5"_s);
    typeIntoCell(0, ReceiptLinesModel::PriceColumn, u"0,33"_s);
    typeIntoCell(1, ReceiptLinesModel::PriceColumn, u"0,33"_s);
    // The two lines reach the same price and quantity by opposite orders of editing, so the total
    // must not depend on which box was filled first.
    typeIntoCell(1, ReceiptLinesModel::QtyColumn, u"1,5"_s);
    // 49.5 + 49.5 kopecks: each line rounds to 50 before the sum, so 1,00 ₽, not 0,99 ₽.
    QCOMPARE(m_drawer->lines()->total(), qint64(100));
    QCOMPARE(m_drawer->totalLabel()->text(), formatMoney(100));
    typeIntoCell(1, ReceiptLinesModel::QtyColumn, u"0"_s);
    // A line at quantity 0 stays in the table and adds nothing; the other line's 50 kopecks
    // remain.
    QCOMPARE(m_drawer->totalLabel()->text(), formatMoney(50));
    // Enter in a box sends the focus back to the scan field, where the next item is scanned.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(m_drawer->scanInput()->lineEdit()->hasFocus());
    QCOMPARE(m_drawer->lines()->lines().at(1).qty, u"0"_s);
}

void TestReceiptDrawer::removingTheLastLineEmptiesTheDelivery()
{
    open();
    scan(kMaster);
    scan(kSugar);
    QVERIFY(m_drawer->table()->isVisible());
    QVERIFY(!m_drawer->emptyState()->isVisible());
    DataTable *table = m_drawer->table();
    for (int left = 2; left > 0; --left) {
        // After the first removal the remaining line moves up to index 0, so the cell is found
        // anew on each turn.
        const QRect cell = table->visualRect(m_drawer->lines()->index(0, ReceiptLinesModel::RemoveColumn));
        // The click aims at the delegate's remove mark inside the cell, not simply at the cell's
        // middle.
        QTest::mouseClick(
            table->viewport(), Qt::LeftButton, {}, ReceiptLinesDelegate::removeRect(cell).center());
        QCOMPARE(m_drawer->lines()->rowCount(), left - 1);
    }
    QVERIFY(m_drawer->emptyState()->isVisible());
    QVERIFY(!m_drawer->table()->isVisible());
    QCOMPARE(m_drawer->emptyState()->text(), u"Сканируйте книги из поставки, они появятся здесь"_s);
    QVERIFY(!m_drawer->postButton()->isEnabled());
    QCOMPARE(m_drawer->totalLabel()->text(), formatMoney(0));
    // Clicking the resting button proves that the empty delivery cannot reach the database by that
    // way either.
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts"_s), 0);
}

void TestReceiptDrawer::unknownCodeWithAddOnIsHandedOverWithoutIt()
{
    open();
    QSignalSpy codes(m_drawer->scanInput(), &ScanInput::codeEntered);
    // Eighteen digits: a 13-digit code followed by a 5-digit add-on. The signal carries the first
    // 13. Below, a 2-digit add-on is cut from a known book's code in the same way.
    scan(u"978030640615790000"_s);
    QCOMPARE(codes.size(), 1);
    QCOMPARE(codes.first().first().toString(), u"9780306406157"_s);
    // The delivery is unchanged by an unknown code.
    QCOMPARE(m_drawer->lines()->rowCount(), 0);
    // A known book scanned with its add-on is the book.
    scan(u"978538901006212"_s);
    QCOMPARE(m_drawer->lines()->rowCount(), 1);
}

void TestReceiptDrawer::postsReceiptWithSupplierAndNote()
{
    {
        // Stored before the drawer opens, so that the supplier is in the list the drawer loads.
        auto db = HostDatabase::open(m_path);
        createSupplier(*db, u"Эксмо"_s, QString(), QString());
    }
    open();
    // The list arrives later, hence the wait. Option 0 is the entry for no supplier, which is
    // chosen at first; Эксмо is option 1.
    QTRY_COMPARE(m_drawer->supplierSelect()->options().size(), 2);
    QCOMPARE(m_drawer->supplierSelect()->currentLabel(), u"Без поставщика"_s);
    scan(kMaster);
    scan(kMaster);
    scan(kSugar);
    typeIntoCell(0, ReceiptLinesModel::PriceColumn, u"250,50"_s);
    m_drawer->supplierSelect()->setValue(m_drawer->supplierSelect()->options().at(1).value);
    m_drawer->noteInput()->setText(u"накладная 17"_s);

    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    // The drawer asks to be closed once the receipt is stored, and must ask once although the
    // button is clicked twice.
    QSignalSpy close(m_drawer, &Overlay::closeRequested);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton); // busy: no second receipt
    QTRY_COMPARE(posted.size(), 1);
    QCOMPARE(close.size(), 1);
    QCOMPARE(lastToast(m_window.get()), u"Приход проведён"_s);

    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts"_s), 1);
    // The id sent with posted must lead to the very row that holds the supplier, the note and the
    // user.
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts WHERE id = ? AND supplier_id IS NOT NULL AND note = ? "
                   "AND user_id = ?"_s,
                 { posted.first().first().toLongLong(), u"накладная 17"_s, m_userId }),
        1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipt_items"_s), 2);
    // Two of the book and one of the sugar, booked through two receipt items.
    QCOMPARE(count(u"SELECT SUM(delta) FROM stock_movements WHERE kind = 'receipt' AND user_id = ?"_s,
                 { m_userId }),
        3);
    // Posting also makes the typed price the variant's purchase price: 250,50 is stored as 25050
    // kopecks.
    QCOMPARE(count(u"SELECT purchase_price FROM variants WHERE barcode = ?"_s, { kMaster }), 25050);
}

void TestReceiptDrawer::scanIntoBoxesIsAScan_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("qtys"); // the lines' quantities after the scan

    // One book is already in the delivery with quantity 1, so the same code makes it 2, while
    // another item adds a second line at 1.
    QTest::newRow("quantity box, the same book: one more") << "qty" << kMaster << QStringList { u"2"_s };
    QTest::newRow("quantity box, another item: a new line")
        << "qty" << kSugar << QStringList { u"1"_s, u"1"_s };
    QTest::newRow("price box") << "price" << kSugar << QStringList { u"1"_s, u"1"_s };
    QTest::newRow("note") << "note" << kMaster << QStringList { u"2"_s };
}

// A scanner used while a quantity, a price or the note has the focus: the box keeps what it held, the
// code counts as a scan in the scan field, and the scanner's Enter posts nothing. The window's
// listener stands for the stock list's.
void TestReceiptDrawer::scanIntoBoxesIsAScan()
{
    QFETCH(QString, box);
    QFETCH(QString, code);
    QFETCH(QStringList, qtys);

    // It hears codes that nobody else took, so its silence at the end shows that the drawer kept
    // the scan for itself.
    auto *listener = new ScanListener(m_window.get());
    QSignalSpy heard(listener, &ScanListener::codeScanned);
    open();
    scan(kMaster);
    QLineEdit *field = nullptr;
    if (box == u"note"_s) {
        m_drawer->noteInput()->setText(u"счёт 12"_s);
        field = m_drawer->noteInput()->lineEdit();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
    } else {
        const int column = box == u"qty"_s ? ReceiptLinesModel::QtyColumn : ReceiptLinesModel::PriceColumn;
        const QRect rect = m_drawer->table()->visualRect(m_drawer->lines()->index(0, column));
        QTest::mouseClick(m_drawer->table()->viewport(), Qt::LeftButton, {}, rect.center());
        NumberInput *editor = nullptr;
        QTRY_VERIFY((editor = focusedEditor(box == u"qty"_s ? u"lineQty"_s : u"linePrice"_s)));
        field = editor->lineEdit();
    }
    // Remembered before the burst: the digits arrive in this very box and have to be gone from it
    // again.
    const QString before = field->text();
    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);

    scanAtWindow(m_window.get(), code);
    // Compared at once, while the box is still there. Afterwards the focus moves to the scan field
    // and the cell's editor is not touched again.
    QCOMPARE(field->text(), before);
    QTRY_COMPARE(m_drawer->lines()->lines().size(), qtys.size());
    QTRY_VERIFY(m_drawer->scanInput()->lineEdit()->hasFocus());
    QStringList got;
    // The quantities are gathered in line order, so a new line must come after the existing one.
    for (const ReceiptDraftLine &line : m_drawer->lines()->lines())
        got << line.qty;
    QCOMPARE(got, qtys);
    QCOMPARE(m_drawer->lines()->lines().first().price, u"1"_s);
    if (box == u"note"_s)
        QCOMPARE(m_drawer->noteInput()->text(), u"счёт 12"_s);
    QCOMPARE(m_drawer->totalLabel()->text(), formatMoney(m_drawer->lines()->total()));
    // A stray post from the scanner's Enter would arrive late, so it gets time to show before the
    // counts are read.
    QTest::qWait(50);
    QCOMPARE(posted.size(), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts"_s), 0);
    QVERIFY(heard.isEmpty());
    delete listener;
}

void TestReceiptDrawer::quantityLimit_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<bool>("posts");

    // The limit itself is allowed; the next row shows that even half a unit above it is refused.
    QTest::newRow("999 999: the limit") << u"999999"_s << true;
    QTest::newRow("999 999,5: beyond") << u"999999,5"_s << false;
    QTest::newRow("a barcode typed in") << u"19785521905294"_s << false;
    // The size counts without its sign, so a large negative quantity is refused as well.
    QTest::newRow("negative beyond") << u"-1000000"_s << false;
}

// Beyond 999 999 a line has no sum: the footer says so instead of any amount, and posting is refused
// with the reason; nothing is written.
void TestReceiptDrawer::quantityLimit()
{
    QFETCH(QString, qty);
    QFETCH(bool, posts);

    open();
    scan(kMaster);
    typeIntoCell(0, ReceiptLinesModel::QtyColumn, qty);
    // The box is left before the footer is read, as it would be on the way to the button.
    m_drawer->scanInput()->lineEdit()->setFocus();
    QCOMPARE(m_drawer->totalLabel()->text(),
        posts ? formatMoney(m_drawer->lines()->total()) : texts::scanGuard::totalUnknown());
    // An amount of zero would read as a delivery that costs nothing, so it must not appear in
    // either case.
    QVERIFY(m_drawer->totalLabel()->text() != formatMoney(0));
    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    if (posts) {
        QTRY_COMPARE(posted.size(), 1);
        // Quantities can be fractions, so the sum is cast to a whole number before it is compared.
        QCOMPARE(count(u"SELECT CAST(SUM(delta) AS INTEGER) FROM stock_movements"_s), 999999);
    } else {
        // Unlike a delivery of zero lines, which posts nothing without a word, this refusal gives
        // its reason in a toast.
        QTRY_COMPARE(lastToast(m_window.get()), texts::scanGuard::qtyTooLarge());
        QCOMPARE(posted.size(), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM receipts"_s), 0);
    }
}

void TestReceiptDrawer::postsWithoutPriceAsZero()
{
    // What the quick-add dialog hands back: a new product whose one variant has no purchase price.
    qint64 variant = 0;
    {
        auto db = HostDatabase::open(m_path);
        ProductRecord book;
        book.title = u"Новая книга"_s;
        book.variants.append({ 0, u"Основной"_s, QString(), u"9780306406157"_s, 0, 50000 });
        saveProduct(*db, book);
        variant = findByBarcode(*db, u"9780306406157"_s)->variant_id;
    }
    open();
    {
        auto db = HostDatabase::open(m_path);
        // The row goes in without a scan. The result of the lookup is dereferenced unchecked,
        // which holds because the book was stored just above.
        m_drawer->addPickedRow(*findByBarcode(*db, u"9780306406157"_s));
    }
    QCOMPARE(m_drawer->lines()->lines().first().qty, u"1"_s);
    QCOMPARE(m_drawer->lines()->lines().first().price, QString());
    // A known variant whose price is cleared before posting drops to 0 as well.
    scan(kMaster);
    typeIntoCell(1, ReceiptLinesModel::PriceColumn, QString());
    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    QTRY_COMPARE(posted.size(), 1);
    QCOMPARE(count(u"SELECT purchase_price FROM receipt_items WHERE variant_id = ?"_s, { variant }), 0);
    // The empty price is stored as 0 both in the receipt's item and on the variant itself.
    QCOMPARE(count(u"SELECT purchase_price FROM variants WHERE id = ?"_s, { variant }), 0);
    QCOMPARE(count(u"SELECT purchase_price FROM variants WHERE barcode = ?"_s, { kMaster }), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipt_items WHERE purchase_price = 0"_s), 2);
    // No supplier chosen and no note typed are stored as NULL, not as an empty value.
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts WHERE supplier_id IS NULL AND note IS NULL"_s), 1);
}

void TestReceiptDrawer::zeroQuantityLinesAreLeftOut()
{
    open();
    scan(kMaster);
    scan(kSugar);
    typeIntoCell(0, ReceiptLinesModel::QtyColumn, u"0"_s);
    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    QTRY_COMPARE(posted.size(), 1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipt_items"_s), 1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipt_items i JOIN variants v ON v.id = i.variant_id "
                   "WHERE v.barcode = ?"_s,
                 { kSugar }),
        1);
}

void TestReceiptDrawer::allLinesAtZeroPostNothing()
{
    open();
    scan(kMaster);
    scan(kSugar);
    typeIntoCell(0, ReceiptLinesModel::QtyColumn, u"0"_s);
    // A negative quantity is treated like zero: it is left out of the receipt and books no
    // outgoing stock.
    typeIntoCell(1, ReceiptLinesModel::QtyColumn, u"-2"_s);
    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    QSignalSpy close(m_drawer, &Overlay::closeRequested);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    // No signal will come, so the storage is drained and the event loop run before absence is
    // checked.
    m_storage->drain();
    QTest::qWait(50);
    QCOMPARE(posted.size(), 0);
    QCOMPARE(close.size(), 0);
    QCOMPARE(lastToast(m_window.get()), QString());
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts"_s), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
    // The lines stay for correcting, since nothing was posted.
    QCOMPARE(m_drawer->lines()->rowCount(), 2);
}

void TestReceiptDrawer::failedPostKeepsTheLines()
{
    open();
    scan(kMaster);
    scan(u"4601234567800"_s);
    // The second variant disappears behind the drawer's back (another program, a restored copy):
    // its line can no longer be stored.
    {
        auto db = HostDatabase::open(m_path);
        // Deleted over a separate connection, so the drawer's line still holds the id of a variant
        // that no longer exists.
        db->execute(u"DELETE FROM variants WHERE barcode = '4601234567800'"_s);
    }
    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    QSignalSpy close(m_drawer, &Overlay::closeRequested);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    QTRY_VERIFY(lastToast(m_window.get()).startsWith(u"Не удалось провести приход: "_s));
    // The text is longer than its fixed opening, so a reason follows it.
    QVERIFY(lastToast(m_window.get()).size() > u"Не удалось провести приход: "_s.size());
    QCOMPARE(posted.size(), 0);
    QCOMPARE(close.size(), 0);
    QCOMPARE(m_drawer->lines()->rowCount(), 2);
    // The button wakes again after the failure, or the corrected delivery below could not be
    // posted.
    QVERIFY(m_drawer->postButton()->isEnabled());
    // All or nothing: not even the first line's movement stayed.
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts"_s), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
    QCOMPARE(count(u"SELECT purchase_price FROM variants WHERE barcode = ?"_s, { kMaster }), 100);

    // Without the broken line the same delivery goes through.
    const QRect cell
        = m_drawer->table()->visualRect(m_drawer->lines()->index(1, ReceiptLinesModel::RemoveColumn));
    QTest::mouseClick(
        m_drawer->table()->viewport(), Qt::LeftButton, {}, ReceiptLinesDelegate::removeRect(cell).center());
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    // The same spy as before: the failed attempt added nothing to it, so this one signal is the
    // second attempt's.
    QTRY_COMPARE(posted.size(), 1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM stock_movements"_s), 1);
}

void TestReceiptDrawer::failedPostGivesTheScanBack_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1024x640") << QSize(1024, 640);
}

// The post button rests while posting, which hands the focus on; after a failure it is back in the scan
// field for the next code, and the error toast stays clear of the total it is about.
void TestReceiptDrawer::failedPostGivesTheScanBack()
{
    QFETCH(QSize, window);
    m_window->resize(window);
    open();
    scan(kMaster);
    scan(u"4601234567800"_s);
    {
        auto db = HostDatabase::open(m_path);
        db->execute(u"DELETE FROM variants WHERE barcode = '4601234567800'"_s);
    }
    // The focus starts on the button and Space presses it, so the test covers a keyboard user
    // whose focus is displaced when the button goes to rest.
    m_drawer->postButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_drawer->postButton(), Qt::Key_Space);
    QTRY_VERIFY(lastToast(m_window.get()).startsWith(u"Не удалось провести приход: "_s));
    // Not waited for: by the time the error shows, the focus must already be back.
    QCOMPARE(QApplication::focusWidget(), m_drawer->scanInput()->lineEdit());
    QWidget *total = m_drawer->totalLabel();
    // The label and the toast have different parents, so both rectangles are mapped into window
    // coordinates before they are compared.
    const QRect totalRect(total->mapTo(m_window.get(), QPoint(0, 0)), total->size());
    Toast *toast = ToastHost::forWindow(m_window.get())->toasts().last();
    const auto cardRect = [&] {
        const QRect r(toast->mapTo(m_window.get(), QPoint(0, 0)), toast->size());
        // The toast widget is larger than its visible card by a margin on each side. The margin
        // may lie over the total, the card may not. The rectangle is worked out on each call
        // because the toast moves.
        return r.adjusted(Toast::margin, Toast::margin, -Toast::margin, -Toast::margin);
    };
    // Where the toast rests, once it has slid and grown into place.
    QTRY_VERIFY(toast->findChildren<QPropertyAnimation *>().isEmpty());
    QVERIFY2(!cardRect().intersects(totalRect),
        qPrintable(u"toast %1,%2 %3x%4 over the total at %5,%6"_s.arg(cardRect().x())
                       .arg(cardRect().y())
                       .arg(cardRect().width())
                       .arg(cardRect().height())
                       .arg(totalRect.x())
                       .arg(totalRect.y())));
}

void TestReceiptDrawer::createsSupplierInPlace()
{
    open();
    SelectInput *select = m_drawer->supplierSelect();
    // One option means that the list has loaded and holds just the entry for no supplier.
    QTRY_COMPARE(select->options().size(), 1);
    select->startCreate();
    QVERIFY(select->isCreating());
    // The outer spaces must not reach the stored name.
    typeText(select->createBox()->lineEdit(), u"  Азбука-Аттикус "_s);
    QTest::keyClick(select->createBox()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(select->options().size(), 2);
    // The new supplier is chosen as well as added, so the receipt below carries it without another
    // step.
    QTRY_COMPARE(select->currentLabel(), u"Азбука-Аттикус"_s);
    QVERIFY(!select->isCreating());
    QCOMPARE(
        count(
            u"SELECT COUNT(*) FROM suppliers WHERE name = 'Азбука-Аттикус' AND phone IS NULL AND note IS NULL"_s),
        1);

    scan(kMaster);
    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    QTRY_COMPARE(posted.size(), 1);
    // The join goes through the stored supplier id, so it fails if the select showed the name but
    // held another value.
    QCOMPARE(count(u"SELECT COUNT(*) FROM receipts r JOIN suppliers s ON s.id = r.supplier_id "
                   "WHERE s.name = 'Азбука-Аттикус'"_s),
        1);
}

void TestReceiptDrawer::quickAddedBookLandsInTheDelivery()
{
    open();
    scan(kMaster);
    // A book the catalogue does not know, scanned with its price add-on.
    scan(u"978030640615790000"_s);
    // The dialog appears after the lookup has found nothing, which takes a moment.
    QTRY_VERIFY(m_drawer->quickAddDialog());
    auto *dialog = qobject_cast<QuickAddDialog *>(m_drawer->quickAddDialog());
    QVERIFY(dialog);
    // The drawer waits on the code without its add-on and gives the dialog the same 13 digits, so
    // the book is stored under the code that later scans are reduced to.
    QCOMPARE(m_drawer->pendingCode(), u"9780306406157"_s);
    QCOMPARE(dialog->barcode(), u"9780306406157"_s);
    QCOMPARE(dialog->submitButton()->text(), u"Добавить в приход"_s);
    QTRY_VERIFY(dialog->titleInput()->lineEdit()->hasFocus());
    typeText(dialog->titleInput()->lineEdit(), u"Дюна"_s);
    QTest::keyClick(dialog->titleInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_drawer->lines()->rowCount(), 2);
    // The waiting code is cleared when the book arrives; a code left here would belong to no open
    // dialog.
    QVERIFY(m_drawer->pendingCode().isEmpty());
    QTRY_VERIFY(!m_drawer->quickAddDialog());
    // Read before the next scan, which changes the list this line belongs to.
    const ReceiptDraftLine &line = m_drawer->lines()->lines().at(1);
    QCOMPARE(line.row.title, u"Дюна"_s);
    QCOMPARE(line.qty, u"1"_s);
    QCOMPARE(line.price, QString());
    QTRY_VERIFY(m_drawer->scanInput()->lineEdit()->hasFocus());
    // The same book scanned again is one more of it, with or without the add-on.
    scan(u"9780306406157"_s);
    QCOMPARE(m_drawer->lines()->lines().at(1).qty, u"2"_s);

    QSignalSpy posted(m_drawer, &ReceiptDrawer::posted);
    QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
    QTRY_COMPARE(posted.size(), 1);
    QCOMPARE(count(u"SELECT i.purchase_price FROM receipt_items i JOIN variants v ON v.id = i.variant_id "
                   "WHERE v.barcode = '9780306406157'"_s),
        0);
    QCOMPARE(count(u"SELECT purchase_price FROM variants WHERE barcode = '9780306406157'"_s), 0);
    QCOMPARE(count(u"SELECT SUM(delta) FROM stock_movements m JOIN variants v ON v.id = m.variant_id "
                   "WHERE v.barcode = '9780306406157'"_s),
        2);
}

void TestReceiptDrawer::cancelledQuickAddChangesNothing()
{
    open();
    scan(u"9780306406157"_s);
    QTRY_VERIFY(m_drawer->quickAddDialog());
    QWidget *dialog = m_drawer->quickAddDialog();
    // Escape goes to whatever has the focus. Pressed before the dialog takes it, the key would
    // reach the drawer instead.
    QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!m_drawer->quickAddDialog());
    QVERIFY(m_drawer->pendingCode().isEmpty());
    QCOMPARE(m_drawer->lines()->rowCount(), 0);
    // Escape closes just the dialog on top; the delivery underneath stays open and ready to scan.
    QVERIFY(m_drawer->isOpen());
    QTRY_VERIFY(m_drawer->scanInput()->lineEdit()->hasFocus());
    // The two products stored by init(), and no third.
    QCOMPARE(count(u"SELECT COUNT(*) FROM products"_s), 2);
}

void TestReceiptDrawer::render()
{
    // Written into the build folder for looking at, in both schemes.
    const QString folder = qEnvironmentVariable("QELBO_RECEIPT_SHOTS");
    // Without a folder the test is skipped, so an ordinary run writes no pictures.
    if (folder.isEmpty())
        QSKIP("QELBO_RECEIPT_SHOTS names no folder");
    QDir().mkpath(folder);
    {
        auto db = HostDatabase::open(m_path);
        for (int i = 1; i <= 9; ++i) {
            ProductRecord p;
            p.title = u"Книга с довольно длинным названием, том %1"_s.arg(i);
            // Each volume gets a barcode of its own by its last digit, and purchase prices run
            // from 32000 to 40000 kopecks, which gives the table enough differing lines to fill
            // it.
            p.variants.append(
                { 0, QString(), QString(), u"20000000000%1"_s.arg(i), 31000 + i * 1000, 50000 });
            saveProduct(*db, p);
        }
    }
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        Theme::instance()->forceScheme(scheme);
        const QString suffix = scheme == ColorScheme::Light ? u"light"_s : u"dark"_s;
        open();
        // The picture is taken after the drawer has finished moving in.
        QTRY_VERIFY(m_drawer->isSettled());
        QVERIFY(m_window->grab().save(u"%1/receipt-empty-%2.png"_s.arg(folder, suffix)));
        scan(kMaster);
        scan(kMaster);
        scan(kSugar);
        scan(u"4601234567800"_s);
        for (int i = 1; i <= 9; ++i)
            scan(u"20000000000%1"_s.arg(i));
        typeIntoCell(1, ReceiptLinesModel::QtyColumn, u"1,5"_s);
        m_drawer->findChild<MoreSection *>()->setOpen(true);
        QTest::qWait(400);
        QVERIFY(m_window->grab().save(u"%1/receipt-lines-%2.png"_s.arg(folder, suffix)));
        // A quantity no line can have: the footer says the sum is not counted, and posting says why.
        typeIntoCell(0, ReceiptLinesModel::QtyColumn, u"19785521905294"_s);
        m_drawer->scanInput()->focus();
        QTest::mouseClick(m_drawer->postButton(), Qt::LeftButton);
        QTest::qWait(400);
        QVERIFY(m_window->grab().save(u"%1/receipt-uncounted-%2.png"_s.arg(folder, suffix)));
        // open() makes a new drawer on each turn, so the old one goes first. Nothing is posted
        // here, and the second scheme starts from the same catalogue.
        delete m_drawer;
        m_drawer = nullptr;
    }
    Theme::instance()->forceScheme(ColorScheme::Light);
}

void TestReceiptDrawer::longTitleKeepsTheVariant()
{
    const QString title = u"Гарри Поттер и философский камень, подарочное издание с иллюстрациями Джима Кея, "
                          "в суперобложке"_s;
    {
        auto db = HostDatabase::open(m_path);
        ProductRecord book;
        book.title = title;
        // Two variants are needed, since a title carries the variant's name just when the product
        // has several.
        book.variants.append({ 0, u"Твёрдая"_s, QString(), u"4600000000011"_s, 100, 90000 });
        book.variants.append({ 0, u"Мягкая"_s, QString(), u"4600000000028"_s, 100, 60000 });
        saveProduct(*db, book);
    }
    open();
    scan(u"4600000000011"_s);
    scan(u"4600000000028"_s);
    QTRY_COMPARE(m_drawer->lines()->rowCount(), 2);
    DataTable *table = m_drawer->table();
    const QFont font = Theme::font(Theme::textPx);
    // Measured with the same font that is passed to titleLines() below, so both speak of the same
    // widths.
    const QFontMetrics metrics(font);
    // The column less its padding, as the delegate paints into it.
    const int width = table->columnWidth(ReceiptLinesModel::TitleColumn) - 24;
    const QStringList variants { u"Твёрдая"_s, u"Мягкая"_s };
    for (int i = 0; i < 2; ++i) {
        const QString label = m_drawer->lines()->index(i, ReceiptLinesModel::TitleColumn).data().toString();
        // One line would cut the variant off.
        QVERIFY(!metrics.elidedText(label, Qt::ElideRight, width).endsWith(variants.at(i)));
        // The result must be exactly two lines, with the separator and the variant whole at the
        // end of the second; what has to be cut is cut from the title before it.
        const QStringList lines = ReceiptLinesDelegate::titleLines(label, width, font);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().endsWith(u" · "_s + variants.at(i)), qPrintable(lines.join(u'|')));
        // Both text lines have to fit into the fixed row height with a pixel to spare, or the
        // second would be clipped.
        QVERIFY(2 * metrics.lineSpacing() <= DataTable::rowHeight - 1);
    }
    const QString shots = qEnvironmentVariable("QELBO_RECEIPT_SHOTS");
    // The pictures are an extra here: the checks above run whether or not the folder is named.
    if (!shots.isEmpty()) {
        QVERIFY(QDir().mkpath(shots));
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            QTest::qWait(100);
            QVERIFY(m_window->grab().save(QDir(shots).filePath(
                u"receipt_long_%1.png"_s.arg(scheme == ColorScheme::Dark ? u"dark"_s : u"light"_s))));
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    }
}

QTEST_MAIN(TestReceiptDrawer)
#include "tst_receipt_drawer.moc"
