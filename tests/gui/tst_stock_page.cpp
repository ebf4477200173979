// The stock list over a real catalogue file: empty states, roles, scans, keys, the address and pictures.

#include "core/base/texts.h"
#include "core/scanning/scan_burst.h"
#include "core/storage/catalogue_repository.h"
#include "gui/catalogue/product_editor.h"
#include "gui/catalogue/stock_page.h"
#include "gui/catalogue/stock_panel.h"
#include "gui/catalogue/stock_table_model.h"
#include "gui/kit/display/chip.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/receipt/receipt_drawer.h"
#include "gui/scanning/scan_input.h"
#include "support/catalogue_env.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>

namespace {

// Drives a StockPage in a window made by CatalogueEnv and checks its rows, its drawers and the
// router's address against a small catalogue. Most tests fill the catalogue first, then open the
// page, then send input to the window as key events or clicks. Loads finish on the storage side
// later than the call that asks for them, so checks on rows poll with QTRY macros. The number here
// is the fake clock that ScanBurst reads, and scanner input moves it by hand.
qint64 g_now = 1000;

// Sends the press and release to the QWindow, so they take the usual route to the focus widget.
// The window must have been shown before, because windowHandle() is null until the native window
// exists.
void scannerKey(QWidget *window, int qtKey, const QString &text)
{
    // The clock moves before the press, so two neighbouring scanner keys are 8 apart whatever the
    // real speed of the test run.
    g_now += 8;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, 0, 0, 0, text);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, 0, 0, 0, text);
    QCoreApplication::sendEvent(window->windowHandle(), &release);
}

// Plays a whole scan: a jump of 1000 parts it from earlier keys, then the characters and Return
// follow 8 apart. With the clock at 1000, a 13-digit code has its first digit at 2008 and its
// Return at 2112.
void scan(QWidget *window, const QString &code)
{
    g_now += 1000;
    // Qt::Key_0 to Qt::Key_9 have the values of the ASCII digits, so the code point can serve as
    // the key. Other characters go out as Key_unknown and are carried by the text alone.
    for (QChar c : code)
        scannerKey(window, c.isDigit() ? int(c.unicode()) : int(Qt::Key_unknown), QString(c));
    scannerKey(window, Qt::Key_Return, QStringLiteral("\r"));
}

// A key pressed by a person: unlike scannerKey it takes modifiers and leaves the fake clock alone.
// A hand-made event carries just the text it is given, so callers pass "\x0e" for Ctrl+N and "\r"
// for Enter.
void key(QWidget *window, int qtKey, Qt::KeyboardModifiers mods, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, 0, 0, 0, text);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, 0, 0, 0, text);
    QCoreApplication::sendEvent(window->windowHandle(), &release);
}

} // namespace

// Qt Test runs the private slots in order of declaration, with initTestCase once at the start and
// cleanup after each test function and each data row. A slot ending in _data supplies the rows for
// the slot of the same name.
class TestStockPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void emptyStates();
    void cashierLimits();
    void ownerScans();
    void ctrlNOverAnOpenDrawer();
    void lowAddressWhileShown();
    void keyboard();
    void failedLoadKeepsRows();
    void receivingUntilNothingIsLow();
    void lowMarkTooltip();
    void receiptFromTheList();
    void firstRowsWhileTheListLoads_data();
    void firstRowsWhileTheListLoads();
    void overtakenLoadNeverPaints();
    void pictures();

private:
    StockPage *open(bool owner, const QString &route = QStringLiteral("/stock"));
    // The page over its window, not yet shown.
    StockPage *make();
    void fill();
    // More products than the first screen holds; a tenth of them by "Морозов".
    void fillMany();

    // Null at the start of each test. open() relies on that to tell a test that filled a catalogue
    // from one that wants an empty one.
    std::unique_ptr<CatalogueEnv> m_env;
    // Borrowed: the page is a child of the window it was made in, and nothing here deletes it
    // directly.
    StockPage *m_page = nullptr;
};

void TestStockPage::initTestCase()
{
    // The lambda reads g_now at each call, so adding to the number is enough to move time. The
    // clock is not reset between tests and just runs forward.
    ScanBurst::setClockForTesting([] { return g_now; });
    Theme::instance()->forceScheme(ColorScheme::Light);
}

// Clears the borrowed page pointer, then drops the environment, so the next test starts with no
// catalogue and no address left over.
void TestStockPage::cleanup()
{
    m_page = nullptr;
    m_env.reset();
}

// Makes the page for an owner or a cashier, shows it and waits for its first load. It can be
// called twice in one test: the catalogue stays, while the window and the page are made anew.
StockPage *TestStockPage::open(bool owner, const QString &route)
{
    if (!m_env)
        m_env = std::make_unique<CatalogueEnv>();
    // The address is set before the page is built, so the page meets it at its start and not as a
    // later change.
    m_env->router.navigate(route);
    QWidget *window = m_env->makeWindow();
    m_page = new StockPage(m_env->context(owner), window);
    window->layout()->addWidget(m_page);
    m_env->show();
    // On failure QTRY_VERIFY runs a bare return, which does not compile in a function that returns
    // a pointer, so the check sits in a void lambda. After a failure open() therefore still
    // returns the page, with the failure recorded.
    [this] { QTRY_VERIFY(m_page->isLoaded()); }();
    return m_page;
}

// Unlike open(), it needs m_env to exist already and leaves showing to the caller, so signals can
// be connected before the first rows arrive.
StockPage *TestStockPage::make()
{
    QWidget *window = m_env->makeWindow();
    m_page = new StockPage(m_env->context(true), window);
    window->layout()->addWidget(m_page);
    return m_page;
}

// Makes 80 products with one minimum in four set to 5 and stock running from 1 to 9. Eight are by
// "Морозов" (7, 17, up to 77). Nine are below their minimum: number 12, for example, holds 1 + 12
// % 9 = 4 of 5.
void TestStockPage::fillMany()
{
    m_env = std::make_unique<CatalogueEnv>();
    RepositoryFixture &d = m_env->data;
    // One transaction holds the inserts, so they are committed together at the end.
    d.db->execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < 80; ++i) {
        // The number is padded to two digits, so title order equals creation order: "Книга 07"
        // comes before "Книга 10".
        const qint64 id = d.addProduct(QStringLiteral("Книга %1").arg(i, 2, 10, QChar(u'0')),
            i % 10 == 7 ? QStringLiteral("Морозов") : QStringLiteral("Иванов"), { QString() },
            i % 4 == 0 ? 5 : 0);
        d.addMovement(d.firstVariant(id), 1 + i % 9);
    }
    d.db->execute(QStringLiteral("COMMIT"));
}

namespace {

// Variant ids in the order of the model's rows, so two lists can be compared by content and order
// at once.
QList<qint64> shownVariants(const StockTableModel &model)
{
    QList<qint64> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids.append(model.rowAt(r).variant_id);
    return ids;
}

} // namespace

// Four products that give five rows, since "Мастер и Маргарита" has two variants. Two rows are
// low: "Нос" with 2 of 5, and the "Мягкая" variant with 0 of 1. The counts 5 and 2 in the tests
// come from here, so a change to this data changes them too.
void TestStockPage::fill()
{
    m_env = std::make_unique<CatalogueEnv>();
    RepositoryFixture &d = m_env->data;
    const qint64 prose = createCategory(*d.db, QStringLiteral("Проза"));
    const qint64 war = d.addProduct(QStringLiteral("Война и мир"), QStringLiteral("Л. Толстой"),
        { QStringLiteral("4006381333931") }, 2, prose);
    d.addMovement(d.firstVariant(war), 12);
    const qint64 nose = d.addProduct(
        QStringLiteral("Нос"), QStringLiteral("Н. Гоголь"), { QStringLiteral("2000000000015") }, 5);
    d.addMovement(d.firstVariant(nose), 2);
    ProductRecord master;
    master.title = QStringLiteral("Мастер и Маргарита");
    master.author = QStringLiteral("М. Булгаков");
    master.min_stock = 1;
    master.category_id = prose;
    master.variants = { { 0, QStringLiteral("Твёрдая"), {}, QStringLiteral("4600000000011"), 50000, 89000 },
        { 0, QStringLiteral("Мягкая"), {}, QStringLiteral("4600000000028"), 30000, 59000 } };
    const qint64 m = saveProduct(*d.db, master);
    // Just the first variant receives stock. The second stays at 0 against the product's minimum
    // of 1, which makes it the second low row.
    d.addMovement(d.variantIds(m).at(0), 4);
    // No author, no barcode, no stock and a minimum of 0: nothing in stock, yet not low.
    d.addProduct(QStringLiteral("Кофе молотый"), {}, { QString() }, 0);
}

// "Приход" opens the goods receipt over the list; its close clears the address, and a cashier's
// address cannot open it.
void TestStockPage::receiptFromTheList()
{
    fill();
    open(true);
    QTest::mouseClick(m_page->findChild<Button *>(QStringLiteral("receiptButton")), Qt::LeftButton);
    QTRY_COMPARE(m_env->router.route(), QStringLiteral("/stock?receipt=1"));
    // A QPointer turns null when the drawer is destroyed, so the later wait for !drawer proves
    // that it is gone and not merely hidden.
    QPointer<ReceiptDrawer> drawer;
    // The search is repeated inside the condition, because the drawer may appear some time after
    // the address changes.
    QTRY_VERIFY((drawer = m_env->window->findChild<ReceiptDrawer *>()));
    QTest::mouseClick(drawer->closeButton(), Qt::LeftButton);
    QTRY_COMPARE(m_env->router.route(), QStringLiteral("/stock"));
    QTRY_VERIFY(!drawer);

    open(false, QStringLiteral("/stock?receipt=1"));
    // A drawer that must not appear gives no signal to wait for, so the event loop runs for a
    // while before its absence is checked.
    QTest::qWait(50);
    QVERIFY(!m_env->window->findChild<ReceiptDrawer *>());
}

// Calls no fill function, so open() makes an empty catalogue. The text for an empty catalogue must
// then give way to "nothing found" once a search is set, and the low-stock chip stays hidden with
// nothing to count.
void TestStockPage::emptyStates()
{
    open(true);
    QCOMPARE(m_page->emptyState()->isVisibleTo(m_page), true);
    QCOMPARE(m_page->emptyState()->text(), texts::stock::empty());
    m_page->searchInput()->setText(QStringLiteral("что-то"));
    QTRY_COMPARE(m_page->emptyState()->text(), texts::common::nothingFound());
    QVERIFY(!m_page->lowChip()->isVisible());
}

// What a cashier can't do is tried by three ways in: the buttons, the shortcut and the address.
// The buttons must be absent from the page, not just hidden, as findChild would find a hidden one
// too.
void TestStockPage::cashierLimits()
{
    fill();
    open(false);
    QCOMPARE(m_page->stockModel()->rowCount(), 5);
    // The list scrolls inside its card, under its header; the page itself has no scroll area.
    QVERIFY(m_page->findChildren<QScrollArea *>().isEmpty());
    QCOMPARE(m_page->table()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(!m_page->findChild<Button *>(QStringLiteral("newProductButton")));
    QVERIFY(!m_page->findChild<Button *>(QStringLiteral("receiptButton")));
    key(m_env->window.get(), Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
    // Gives a wrongly accepted shortcut time to take effect before the address and the editor are
    // checked.
    QTest::qWait(50);
    QCOMPARE(m_env->router.route(), QStringLiteral("/stock"));
    QVERIFY(!m_page->editor());
    m_env->router.navigate(QStringLiteral("/stock?new=1"));
    QVERIFY(!m_page->editor());
    // Back to the plain address, so the scans below start from the list.
    m_env->router.navigate(QStringLiteral("/stock"));

    // An unknown code becomes the search text, and the list narrows to it.
    scan(m_env->window.get(), QStringLiteral("9780000000002"));
    QTRY_COMPARE(m_page->searchInput()->text(), QStringLiteral("9780000000002"));
    QTRY_COMPARE(m_page->emptyState()->text(), texts::common::nothingFound());
    QVERIFY(m_page->emptyState()->isVisibleTo(m_page));
    QVERIFY(!m_page->editor());

    // A known one opens its product, also for a cashier, and its rows are highlighted.
    scan(m_env->window.get(), QStringLiteral("4600000000028"));
    // The list was just narrowed to an unknown code and had no rows, so finding the product can't
    // depend on the rows shown.
    QTRY_VERIFY(m_page->editor());
    QVERIFY(m_env->router.route().startsWith(QStringLiteral("/stock?p=")));
    // The editor opens for a cashier without a save button: the pointer itself is null.
    QVERIFY(!m_page->editor()->saveButton());
}

// The same unknown code that becomes search text for a cashier opens a new product for an owner,
// with the barcode in the address, in the first variant and on the chip.
void TestStockPage::ownerScans()
{
    fill();
    open(true);
    scan(m_env->window.get(), QStringLiteral("9780000000002"));
    QTRY_VERIFY(m_page->editor());
    QCOMPARE(m_env->router.route(), QStringLiteral("/stock?new=1&barcode=9780000000002"));
    QVERIFY(m_page->editor()->isNew());
    QCOMPARE(m_page->editor()->entries().first().barcode, QStringLiteral("9780000000002"));
    QTRY_VERIFY(m_page->editor()->barcodeChip()->isVisible());
    QCOMPARE(m_page->editor()->barcodeChip()->text(), QStringLiteral("Штрихкод: 9780000000002"));

    // Closing clears the address; a known code opens its product with both variant rows highlighted.
    QPointer<ProductEditor> closing = m_page->editor();
    QTest::mouseClick(closing->closeButton(), Qt::LeftButton);
    // Waits for the old editor to be destroyed. Otherwise the next wait for editor() could be met
    // by the one still closing.
    QTRY_VERIFY(!closing);
    QCOMPARE(m_env->router.route(), QStringLiteral("/stock"));
    scan(m_env->window.get(), QStringLiteral("4600000000011"));
    QTRY_VERIFY(m_page->editor());
    const qint64 id = m_page->editor()->productId().value_or(0);
    QCOMPARE(m_env->router.route(), QStringLiteral("/stock?p=%1").arg(id));
    // The code belongs to one variant, but the highlight goes by product, so two of the five rows
    // must carry it.
    int highlighted = 0;
    for (int r = 0; r < m_page->stockModel()->rowCount(); ++r)
        highlighted
            += m_page->stockModel()->index(r, 0).data(StockTableModel::HighlightRole).toBool() ? 1 : 0;
    QCOMPARE(highlighted, 2);
}

// Ctrl+N must replace a stored product's drawer with a new one, even while a text field inside
// that drawer has the focus.
void TestStockPage::ctrlNOverAnOpenDrawer()
{
    fill();
    open(true);
    m_page->table()->setFocus();
    m_page->table()->setCurrentIndex(m_page->stockModel()->index(0, 0));
    key(m_env->window.get(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QTRY_VERIFY(m_page->editor());
    QVERIFY(!m_page->editor()->isNew());
    // The editor exists before its product has been read, so a filled title is the sign that the
    // stored data has arrived.
    QTRY_VERIFY(m_page->editor()->titleInput()->lineEdit()->text().size() > 0);
    m_page->editor()->titleInput()->lineEdit()->setFocus();
    key(m_env->window.get(), Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
    // Polls for both conditions: editor() is already set from before, so its presence alone would
    // not show the change to a new product.
    QTRY_VERIFY(m_page->editor() && m_page->editor()->isNew());
    QCOMPARE(m_env->router.route(), QStringLiteral("/stock?new=1"));
}

// Changing the address under a page that is already open must switch the filter. The flag and the
// chip follow at once and are checked directly, while the rows wait for a reload: 5, then 2, then
// 5 again after the click.
void TestStockPage::lowAddressWhileShown()
{
    fill();
    open(true);
    QCOMPARE(m_page->stockModel()->rowCount(), 5);
    QTRY_VERIFY(m_page->lowChip()->isVisible());
    QCOMPARE(m_page->lowChip()->text(), QStringLiteral("Заканчивается: 2"));
    QVERIFY(!m_page->lowChip()->isOn());
    m_env->router.navigate(QStringLiteral("/stock?low=1"));
    QVERIFY(m_page->lowOnly());
    QVERIFY(m_page->lowChip()->isOn());
    QTRY_COMPARE(m_page->stockModel()->rowCount(), 2);
    // The chip still flips the flag; closing a drawer later leaves it as it is.
    QTest::mouseClick(m_page->lowChip(), Qt::LeftButton);
    QVERIFY(!m_page->lowOnly());
    QTRY_COMPARE(m_page->stockModel()->rowCount(), 5);
}

void TestStockPage::keyboard()
{
    fill();
    open(true);
    QWidget *window = m_env->window.get();
    // With the focus in the table the slash works as a shortcut. It must move the focus to the
    // search field without being typed there, hence the check for empty text.
    m_page->table()->setFocus();
    key(window, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    QTRY_VERIFY(m_page->searchInput()->lineEdit()->hasFocus());
    QCOMPARE(m_page->searchInput()->text(), QString());
    // In the field the slash is typed.
    key(window, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    QCOMPARE(m_page->searchInput()->text(), QStringLiteral("/"));
    // Clears the typed slash and waits for the five rows, so the arrow keys below work on the full
    // list.
    m_page->searchInput()->setText(QString());
    QTRY_COMPARE(m_page->stockModel()->rowCount(), 5);
    // Down moves into the list, Enter opens the row.
    key(window, Qt::Key_Down, Qt::NoModifier);
    QVERIFY(m_page->table()->hasFocus());
    QCOMPARE(m_page->table()->currentIndex().row(), 0);
    // The first Down left the field and landed on row 0, this one goes on to row 1, and Enter must
    // therefore open the product of row 1.
    key(window, Qt::Key_Down, Qt::NoModifier);
    key(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QTRY_VERIFY(m_page->editor());
    QCOMPARE(m_page->editor()->productId().value_or(0),
        m_page->stockModel()->index(1, 0).data(StockTableModel::ProductIdRole).toLongLong());
    // The filters button counts set filters.
    QTest::mouseClick(m_page->editor()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_page->editor());
    QTest::mouseClick(m_page->filtersButton(), Qt::LeftButton);
    QVERIFY(m_page->filterRow()->isVisible());
    QVERIFY(m_page->filtersButton()->isPressedState());
}

void TestStockPage::failedLoadKeepsRows()
{
    fill();
    open(true);
    QCOMPARE(m_page->stockModel()->rowCount(), 5);
    // Renaming the table makes the next list query fail, although the page has loaded well once
    // before.
    m_env->data.db->execute(QStringLiteral("ALTER TABLE categories RENAME TO categories_gone"));
    m_page->searchInput()->setText(QStringLiteral("Нос"));
    QTRY_VERIFY(m_env->lastToast().startsWith(QStringLiteral("Не удалось загрузить список товаров: ")));
    // One failed load gives one message. The rows stay at five, where a successful search for
    // "Нос" would have left one, and the empty state stays hidden.
    QCOMPARE(ToastHost::forWindow(m_env->window.get())->toasts().size(), 1);
    QCOMPARE(m_page->stockModel()->rowCount(), 5);
    QVERIFY(!m_page->emptyState()->isVisibleTo(m_page));
}

// Starts with one product at 0 of 5 under the low-stock filter. Receiving 10 lifts it over the
// minimum, so the chip disappears and the filtered list runs empty while the filter itself stays
// on.
void TestStockPage::receivingUntilNothingIsLow()
{
    m_env = std::make_unique<CatalogueEnv>();
    const qint64 id
        = m_env->data.addProduct(QStringLiteral("Нос"), {}, { QStringLiteral("2000000000015") }, 5);
    open(true, QStringLiteral("/stock?low=1"));
    QTRY_VERIFY(m_page->lowChip()->isVisible());
    QVERIFY(m_page->lowChip()->isOn());
    QCOMPARE(m_page->stockModel()->rowCount(), 1);
    m_env->router.navigate(QStringLiteral("/stock?p=%1").arg(id));
    QTRY_VERIFY(m_page->editor());
    StockPanel *panel = m_page->editor()->stockPanel();
    // The first entry has a non-zero id once the stored variant has been read. Receiving needs
    // that variant, so the form is not used earlier.
    QTRY_VERIFY(m_page->editor()->entries().first().id != 0);
    panel->toggleMode(StockPanel::Mode::Receive);
    panel->qtyInput()->setText(QStringLiteral("10"));
    // Taken just before the submit, so the next check shows that one receipt causes exactly one
    // reload.
    const int generation = m_page->reloadGeneration();
    panel->submit();
    QTRY_COMPARE(m_page->reloadGeneration(), generation + 1);
    QTRY_VERIFY(!m_page->lowChip()->isVisible());
    QTRY_COMPARE(m_page->stockModel()->rowCount(), 0);
    QVERIFY(m_page->lowOnly());
    // The catalogue still has a product and the filter merely hides it, so the text is "nothing
    // found" and not the one for an empty catalogue.
    QCOMPARE(m_page->emptyState()->text(), texts::common::nothingFound());
    QTRY_COMPARE(panel->totalLabel()->text(), QStringLiteral("10 шт"));
}

// The tooltip belongs to the quantity cell and not to the row: it shows as soon as the keyboard
// reaches that cell and hides on the price cell beside it.
void TestStockPage::lowMarkTooltip()
{
    fill();
    open(true);
    QModelIndex nose;
    // Looks the row up by its title, so the test does not depend on where the sort puts it.
    for (int r = 0; r < m_page->stockModel()->rowCount(); ++r) {
        if (m_page->stockModel()->index(r, 0).data().toString() == QStringLiteral("Нос"))
            nose = m_page->stockModel()->index(r, StockTableModel::Qty);
    }
    QVERIFY(nose.isValid());
    QCOMPARE(nose.data(Qt::AccessibleTextRole).toString(), QStringLiteral("2 шт · Мало"));
    m_page->table()->setFocus();
    m_page->table()->setCurrentIndex(nose);
    // A table cell is no widget, so the tooltip hangs on a helper widget that is found by its
    // object name.
    QWidget *anchor = m_page->findChild<QWidget *>(QStringLiteral("lowMarkAnchor"));
    QVERIFY(Tooltip::of(anchor)->isShown());
    QCOMPARE(Tooltip::of(anchor)->text(), QStringLiteral("Мало · минимум 5 шт"));
    m_page->table()->setCurrentIndex(nose.siblingAtColumn(StockTableModel::Price));
    QVERIFY(!Tooltip::of(anchor)->isShown());
}

// The first load shows the list's first rows while the rest is read, as a table that does not count
// as loaded and never says "nothing found"; the whole list then grows the table around them, keeping
// the keyboard's place. A search, a sort or the low-stock switch asked for meanwhile is answered from
// the whole list, and the whole list it overtook is never painted.
void TestStockPage::firstRowsWhileTheListLoads_data()
{
    // What is asked for while the whole list is still being read. The empty string asks for
    // nothing.
    QTest::addColumn<QString>("asked");
    QTest::newRow("nothing") << QString();
    QTest::newRow("a search") << QStringLiteral("search");
    QTest::newRow("a sort") << QStringLiteral("sort");
    QTest::newRow("the low-stock switch") << QStringLiteral("low");
}

void TestStockPage::firstRowsWhileTheListLoads()
{
    QFETCH(QString, asked);
    fillMany();
    make();
    StockTableModel *model = m_page->stockModel();
    // The flags start at the opposite of what is expected, so a signal that never comes fails the
    // checks below and can't pass them by default.
    struct Seen {
        int firstRows = 0;
        int rowCount = 0;
        bool loaded = true;
        bool partial = false;
        bool emptyShown = true;
        QList<qint64> beforeSort;
        QList<qint64> afterSort;
        qint64 current = 0;
    } seen;
    int applied = 0;
    int resetsAfterFirstRows = 0;
    // Adds 0 until the first rows have been announced and 1 for each reset after that, so the
    // reset that may bring the first rows is not counted.
    connect(model, &QAbstractItemModel::modelReset, m_page, [&] { resetsAfterFirstRows += seen.firstRows; });
    connect(m_page, &StockPage::rowsApplied, m_page, [&] { ++applied; });
    connect(m_page, &StockPage::firstRowsApplied, m_page, [&] {
        ++seen.firstRows;
        seen.rowCount = model->rowCount();
        seen.loaded = m_page->isLoaded();
        seen.partial = model->isPartial();
        seen.emptyShown = m_page->emptyState()->isVisibleTo(m_page);
        // Puts the keyboard on row 3 and notes its variant, to see later whether the full list
        // keeps the place.
        m_page->table()->setCurrentIndex(model->index(3, 0));
        seen.current = model->rowAt(3).variant_id;
        if (asked == QLatin1String("search")) {
            m_page->searchInput()->setText(QStringLiteral("мороз"));
        } else if (asked == QLatin1String("sort")) {
            seen.beforeSort = shownVariants(*model);
            QHeaderView *header = m_page->table()->horizontalHeader();
            // A real click on the header section, 20 pixels inside its left edge and halfway down.
            // The order is noted before and after, because the partial rows must not be sorted in
            // place.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(StockTableModel::Qty) + 20, header->height() / 2));
            seen.afterSort = shownVariants(*model);
        } else if (asked == QLatin1String("low")) {
            m_env->router.navigate(QStringLiteral("/stock?low=1"));
        }
    });
    m_env->show();
    QTRY_VERIFY(m_page->isLoaded());
    // Lets the storage work run out and its results be delivered, so a late paint by an overtaken
    // load would still be counted.
    m_env->storage->drain();
    QCoreApplication::processEvents();

    QCOMPARE(seen.firstRows, 1);
    // 30 of the 80 rows came first, marked as partial, with the page not yet loaded and no empty
    // state shown.
    QCOMPARE(seen.rowCount, 30);
    QVERIFY(!seen.loaded);
    QVERIFY(seen.partial);
    QVERIFY(!seen.emptyShown);
    QCOMPARE(seen.afterSort, seen.beforeSort);
    QCOMPARE(applied, 1);
    QVERIFY(!model->isPartial());

    StockFilter filter;
    filter.search = asked == QLatin1String("search") ? QStringLiteral("мороз") : QString();
    filter.lowOnly = asked == QLatin1String("low");
    StockTableModel expected;
    // The sort is chosen before the rows are set, so this reference model orders the same query
    // the way the page must after the header click.
    if (asked == QLatin1String("sort"))
        expected.toggleSort(StockTableModel::Qty);
    expected.setRows(listStock(*m_env->data.db, filter));
    // Two empty lists would compare equal, so the reference must have rows.
    QVERIFY(expected.rowCount() > 0);
    QCOMPARE(shownVariants(*model), shownVariants(expected));
    // Without a request the table grows by inserting around the rows it has. A model reset would
    // drop the current index, so there must be none.
    if (asked.isEmpty()) {
        QCOMPARE(resetsAfterFirstRows, 0);
        QCOMPARE(
            m_page->table()->currentIndex().data(StockTableModel::VariantIdRole).toLongLong(), seen.current);
    }
}

// A load overtaken before it ran shows nothing of its own, not even its first rows: the page waits
// for the newer one.
void TestStockPage::overtakenLoadNeverPaints()
{
    fillMany();
    make();
    QSemaphore started;
    QSemaphore release;
    // Holds the storage thread: the job reports that it has begun, then blocks until the test lets
    // it go. Loads asked for meanwhile queue up behind it.
    m_env->storage->post([&](Database *, const QString &) {
        started.release();
        release.acquire();
    });
    // Goes on once the job is really running, so the page's first load can't slip in ahead of it.
    started.acquire();
    int firstRows = 0;
    QList<int> applied;
    connect(m_page, &StockPage::firstRowsApplied, m_page, [&] { ++firstRows; });
    connect(
        m_page, &StockPage::rowsApplied, m_page, [&] { applied.append(m_page->stockModel()->rowCount()); });
    m_env->show();
    // Asked for while the first load is still waiting, so that load is already out of date when
    // its turn comes.
    m_page->searchInput()->setText(QStringLiteral("мороз"));
    release.release();
    QTRY_VERIFY(m_page->isLoaded());
    m_env->storage->drain();
    QCoreApplication::processEvents();
    QCOMPARE(firstRows, 0);
    // One paint with 8 rows, the books by "Морозов". A second entry, or 80 rows, would mean that
    // the overtaken load was shown.
    QCOMPARE(applied, QList<int> { 8 });
}

// Saves screenshots and runs just when the environment variable names a folder. Otherwise it is
// skipped.
void TestStockPage::pictures()
{
    const QString folder = qEnvironmentVariable("QELBO_CATALOGUE_SHOTS");
    if (folder.isEmpty())
        QSKIP("QELBO_CATALOGUE_SHOTS not set");
    QDir().mkpath(folder);
    // Saves the window once in each colour scheme, as in stock-light.png and stock-dark.png, then
    // goes back to the light scheme that initTestCase sets for the other tests.
    auto shoot = [&](const QString &name) {
        for (ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            const QString suffix
                = scheme == ColorScheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
            QTest::qWait(60);
            QVERIFY(m_env->window->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, suffix)));
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    };
    fill();
    open(true);
    QTRY_VERIFY(m_page->lowChip()->isVisible());
    // The filter row open, the keyboard on a low mark with its tooltip.
    QTest::mouseClick(m_page->filtersButton(), Qt::LeftButton);
    m_page->table()->setFocus();
    // In title order row 4 is "Нос", the last of the five, which has 2 of 5 in stock and so
    // carries a low mark.
    m_page->table()->setCurrentIndex(m_page->stockModel()->index(4, StockTableModel::Qty));
    shoot(QStringLiteral("stock"));

    // A stored product with two variants, its movements and the write-off form.
    m_page->handleScannedCode(QStringLiteral("4600000000011"));
    QTRY_VERIFY(m_page->editor());
    QTRY_VERIFY(m_page->editor()->isSettled());
    QTRY_VERIFY(m_page->editor()->recentSection()->isVisible());
    m_page->editor()->recentSection()->setOpen(true);
    m_page->editor()->stockPanel()->toggleMode(StockPanel::Mode::WriteOff);
    QTest::qWait(400);
    shoot(QStringLiteral("stock-editor"));
    QScrollBar *bar = m_page->editor()->findChild<QScrollArea *>()->verticalScrollBar();
    // Scrolls to the end, so the second picture shows the part of the editor that did not fit in
    // the first.
    bar->setValue(bar->maximum());
    shoot(QStringLiteral("stock-editor-end"));

    // A new product that starts with a scanned barcode.
    m_page->handleScannedCode(QStringLiteral("9780000000002"));
    // The stored product's editor may still be there, so the wait is for one that is new.
    QTRY_VERIFY(m_page->editor() && m_page->editor()->isNew());
    QTRY_VERIFY(m_page->editor()->isSettled());
    m_page->editor()->moreSection()->setOpen(true);
    QTest::qWait(400);
    shoot(QStringLiteral("stock-new"));
}

// Supplies main() with a QApplication. The .moc file has to be included below it because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStockPage)
#include "tst_stock_page.moc"
