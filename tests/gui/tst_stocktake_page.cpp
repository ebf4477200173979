// The stocktake screen over a real file: the owner starts a count of one category, the scanner counts
// wherever the focus is (a burst into the typed-quantity box stays out of it and its Enter posts
// nothing), unknown codes are listed apart, the confirmation names the uncounted and the posting moves
// the stock; a cashier counts blind. Pictures of both roles in both schemes.

#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/stock_documents.h"
#include "core/storage/stocktake_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/scanning/scan_input.h"
#include "gui/stocktake/count_lines_model.h"
#include "gui/stocktake/count_view.h"
#include "gui/stocktake/counts_model.h"
#include "gui/stocktake/stocktake_page.h"
#include "support/key_input.h"
#include "support/scheme_rows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// init() stores kAlphabet with a stock of 3 and kPrimer with 2, both in the category that the
// owner's tests count. The stock and difference checks below rest on these figures.
const QString kAlphabet = u"4600000000017"_s;
const QString kPrimer = u"4600000000024"_s;
// No product gets this code in init(), so a scan of it must land in the list of unknown codes and
// not on a line.
const QString kUnknown = u"4600000000999"_s;

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
    int paints = 0;

    // Passes each event on to the base class, which lets it through, so the watched widget still
    // paints as usual. Paints of its child widgets are not counted, since a filter sees only the
    // object it is installed on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

class TestStocktakePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test function, so every test starts from
    // a fresh file with the same stock.
    void init();
    void cleanup();
    void ownerCountsCategoryAndPosts();
    void burstIntoTypedQuantityCountsAndPostsNothing();
    void typedQuantityReplacesTheCount();
    void cashierCountsBlind();
    void scanRepaintsRowsNotTheCardBehind();
    void renders();

private:
    void open(const QString &role);
    CountView *startCategoryCount();
    double stockOf(const QString &code) const;
    // The row of the table (as sorted) that shows the variant.
    int shownRow(qint64 variantId) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    qint64 m_books = 0;
    qint64 m_alphabet = 0;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so it is valid only from open() until that window is
    // replaced or reset.
    StocktakePage *m_page = nullptr;
};

void TestStocktakePage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"qelbo.db"_s);
    auto db = HostDatabase::open(m_path);
    m_books = createCategory(*db, u"Книги"_s);
    const qint64 pens = createCategory(*db, u"Ручки"_s);
    const auto add
        = [&db](const QString &title, const QString &code, std::optional<qint64> category, double qty) {
              ProductRecord p;
              p.title = title;
              p.category_id = category;
              p.variants.append({ 0, QString(), QString(), code, 12000, 30000 });
              saveProduct(*db, p);
              // The receipt needs the variant's id, which is read back by barcode, so the product
              // has to be saved first.
              const qint64 v = findByBarcode(*db, code)->variant_id;
              postReceipt(*db, { { v, qty, 12000 } }, std::nullopt, {}, std::nullopt);
              return v;
          };
    m_alphabet = add(u"Азбука"_s, kAlphabet, m_books, 3);
    add(u"Букварь"_s, kPrimer, m_books, 2);
    add(u"Ручка синяя"_s, u"4600000000031"_s, pens, 10);
    // The handle that filled the file is closed before Storage is given a way to open it. The path
    // is captured by value, so the function does not depend on this object's members.
    db.reset();
    m_storage = std::make_unique<Storage>([path = m_path] { return HostDatabase::open(path); });
}

void TestStocktakePage::cleanup()
{
    // The order matters: the page in the window was given a pointer to the storage, and the
    // storage works on a file inside the temporary folder.
    m_window.reset();
    m_storage.reset();
    m_dir.reset();
}

void TestStocktakePage::open(const QString &role)
{
    // A second call in the same test replaces the earlier window, and the page inside it is
    // destroyed too; renders() uses this to change roles over the same file.
    m_window = std::make_unique<QWidget>();
    m_window->resize(1180, 640);
    auto *layout = new QVBoxLayout(m_window.get());
    PageContext context;
    context.storage = m_storage.get();
    context.session.user.role = role;
    m_page = new StocktakePage(context, m_window.get());
    // Watching starts before the window is shown, and the test goes on only after the page has
    // reported exactly one load.
    QSignalSpy loaded(m_page, &StocktakePage::loaded);
    layout->addWidget(m_page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE(loaded.size(), 1);
}

// Needs open() with the owner role first, because the start button is hidden from a cashier. The
// returned view is reached through the page and must not be used after the window is gone.
CountView *TestStocktakePage::startCategoryCount()
{
    m_page->scopeChoice()->setValue(countScopeKey(CountScope::Category));
    m_page->categoryChoice()->setValue(QString::number(m_books));
    QSignalSpy opened(m_page, &StocktakePage::countOpened);
    m_page->startButton()->click();
    // On failure the QTRY macros execute a bare return, which would not compile in a function that
    // returns a pointer. The lambda takes that return; the failure is still recorded, but this
    // function runs on.
    [&] { QTRY_COMPARE(opened.size(), 1); }();
    CountView *view = m_page->countView();
    [&] { QTRY_VERIFY(view->isOpen()); }();
    return view;
}

// Reads through a handle of its own, so it checks what has reached the file and not what the page
// shows. The code must belong to a product, as the result is dereferenced.
double TestStocktakePage::stockOf(const QString &code) const
{
    auto db = HostDatabase::open(m_path);
    return findByBarcode(*db, code)->qty;
}

// The model's row and the table's row differ once the table is sorted, so the variant is found in
// the source model and then mapped through the proxy.
int TestStocktakePage::shownRow(qint64 variantId) const
{
    CountView *view = m_page->countView();
    const int source = view->model()->rowOfVariant(variantId);
    return view->proxy()->mapFromSource(view->model()->index(source, 0)).row();
}

void TestStocktakePage::ownerCountsCategoryAndPosts()
{
    open(u"owner"_s);
    CountView *view = startCategoryCount();
    QVERIFY(view->isOpen());
    QSignalSpy counted(view, &CountView::counted);
    QSignalSpy unknown(view, &CountView::unknownListed);
    // A scanner's codes come a moment apart: each is counted before the next.
    scanAtWindow(m_window.get(), kAlphabet);
    QTRY_COMPARE(counted.size(), 1);
    scanAtWindow(m_window.get(), kAlphabet);
    QTRY_COMPARE(counted.size(), 2);
    scanAtWindow(m_window.get(), kUnknown);
    QTRY_COMPARE(unknown.size(), 1);
    // Nothing of a burst stays in the scan field.
    QVERIFY(view->scanInput()->lineEdit()->text().isEmpty());

    const CountLine &line = view->model()->lines().at(view->model()->rowOfVariant(m_alphabet));
    // Two scans make 2 against the 3 received in init(), so the difference is 2 - 3 = -1 and the
    // tone is -1 as well.
    QCOMPARE(line.counted, 2.0);
    QCOMPARE(line.expected, 3.0);
    const QModelIndex diff = view->proxy()->index(shownRow(m_alphabet), CountLinesModel::Difference);
    QCOMPARE(diff.data().toString(), u"-1"_s);
    QCOMPARE(diff.data(CountLinesModel::ToneRole).toInt(), -1);
    QVERIFY(view->unknownBox()->isVisible());
    QCOMPARE(view->unknownCodes(), QList<CountUnknownCode>({ { kUnknown, 1 } }));
    // Only the counted line adds to the shortfall here: 3 - 2 = 1. The 2 primers nobody has
    // scanned are not in it until the count is posted.
    QVERIFY(view->shortRow()->valueWidget()->text().startsWith(u"1 шт."_s));

    // Sorted by difference, the shortfall comes first.
    view->table()->sortByColumn(CountLinesModel::Difference, Qt::AscendingOrder);
    QCOMPARE(shownRow(m_alphabet), 0);

    QSignalSpy closed(view, &CountView::closed);
    // The answer must be set before the click, because posting asks for confirmation and no user
    // is there to give it.
    ConfirmQueue::setNextAnswerForTesting(true);
    view->postButton()->click();
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(stockOf(kAlphabet), 2.0);
    QCOMPARE(stockOf(kPrimer), 0.0); // uncounted in the category: counted 0 once confirmed
    // The pens belong to the other category, so posting leaves their 10 alone although they were
    // never scanned.
    QCOMPARE(stockOf(u"4600000000031"_s), 10.0);
    QTRY_VERIFY(!view->isOpen());
    QVERIFY(!view->postButton()->isVisible());
}

void TestStocktakePage::burstIntoTypedQuantityCountsAndPostsNothing()
{
    open(u"owner"_s);
    CountView *view = startCategoryCount();
    QSignalSpy counted(view, &CountView::counted);
    scanAtWindow(m_window.get(), kAlphabet);
    QTRY_COMPARE(counted.size(), 1);
    view->setQtyButton()->click();
    // The box is created by the click and may be deleted when it closes, so a QPointer is held and
    // checked before the later read.
    QPointer<QLineEdit> editor = view->table()->findChild<QLineEdit *>(u"countQtyEditor"_s);
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    QCOMPARE(editor->text(), u"1"_s);

    // The scanner's keys arrive in the open quantity box: the code counts, the box keeps its text,
    // and the Enter that ends the burst neither commits the box nor posts.
    scanAtWindow(m_window.get(), kAlphabet);
    QTRY_COMPARE(counted.size(), 2);
    QVERIFY(!editor || editor->text() == u"1"_s);
    // The box closes unchanged and leaves the scan's figure alone.
    QTest::qWait(200);
    QCOMPARE(counted.size(), 2);
    QCOMPARE(view->model()->lines().at(view->model()->rowOfVariant(m_alphabet)).counted, 2.0);
    QVERIFY(view->isOpen());
    auto db = HostDatabase::open(m_path);
    // The status comes from the file, which has just this one count; "open" shows that the burst's
    // Enter posted nothing.
    QCOMPARE(db->select(u"SELECT status FROM counts"_s).first().at(0).toString(), u"open"_s);
}

void TestStocktakePage::typedQuantityReplacesTheCount()
{
    open(u"owner"_s);
    CountView *view = startCategoryCount();
    QSignalSpy counted(view, &CountView::counted);
    scanAtWindow(m_window.get(), kAlphabet);
    QTRY_COMPARE(counted.size(), 1);
    view->setQtyButton()->click();
    auto *editor = view->table()->findChild<QLineEdit *>(u"countQtyEditor"_s);
    QVERIFY(editor);
    editor->setText(u"7"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // A typed quantity is reported by the same signal as a scan. It replaces the figure, giving 7
    // and not 1 + 7 = 8, so the surplus is 7 - 3 = 4.
    QTRY_COMPARE(counted.size(), 2);
    QCOMPARE(view->model()->lines().at(view->model()->rowOfVariant(m_alphabet)).counted, 7.0);
    QVERIFY(view->surplusRow()->valueWidget()->text().startsWith(u"4 шт."_s));
}

void TestStocktakePage::scanRepaintsRowsNotTheCardBehind()
{
    // The card under the table paints a rounded body and a shadow over the whole table: a scan
    // that moves the tint and the current row, counts on and adds a line repaints the rows only.
    open(u"owner"_s);
    CountView *view = startCategoryCount();
    QSignalSpy counted(view, &CountView::counted);
    scanAtWindow(m_window.get(), kAlphabet);
    QTRY_COMPARE(counted.size(), 1);
    // Lets the repaints caused by the first scan finish before the counters are installed, so they
    // are not charged to the scans below.
    QTest::qWait(50);
    PaintCount card;
    PaintCount rows;
    view->table()->parentWidget()->installEventFilter(&card);
    // A scroll area paints its contents on the viewport, so the rows are watched there and not on
    // the table itself.
    view->table()->viewport()->installEventFilter(&rows);
    // The primer adds a line, then the alphabet goes back to an existing one and raises it, which
    // covers both kinds of change.
    for (const QString &code : { kPrimer, kAlphabet }) {
        scanAtWindow(m_window.get(), code);
        QTRY_COMPARE(counted.size(), code == kPrimer ? 2 : 3);
        QTRY_VERIFY(rows.paints > 0);
        // Reset so that each scan has to cause a repaint of its own; the card's counter is left to
        // add up over both scans.
        rows.paints = 0;
    }
    QCOMPARE(card.paints, 0);
}

void TestStocktakePage::cashierCountsBlind()
{
    // The owner starts the count; the cashier finds it open and counts without the ledger's figures.
    {
        auto db = HostDatabase::open(m_path);
        startCount(*db, CountScope::Scanned, std::nullopt, std::nullopt);
        // Two counts are made and just the second is posted, so the cashier's list has one to show
        // and one to leave out.
        const qint64 posted = startCount(*db, CountScope::Scanned, std::nullopt, std::nullopt);
        postCount(*db, posted, false, std::nullopt);
    }
    open(u"cashier"_s);
    QVERIFY(!m_page->startButton()->isVisible());
    QCOMPARE(m_page->model()->rowCount(), 1); // the posted count is not the cashier's to read
    QSignalSpy opened(m_page, &StocktakePage::countOpened);
    m_page->openCount(m_page->model()->rows().first().id);
    CountView *view = m_page->countView();
    QSignalSpy loaded(view, &CountView::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QSignalSpy counted(view, &CountView::counted);
    scanAtWindow(m_window.get(), kAlphabet);
    QTRY_COMPARE(counted.size(), 1);
    QVERIFY(view->table()->isColumnHidden(CountLinesModel::Expected));
    QVERIFY(view->table()->isColumnHidden(CountLinesModel::Difference));
    const QModelIndex expected = view->proxy()->index(0, CountLinesModel::Expected);
    // Hiding the columns is not enough: the model itself must give the cashier no figure, not even
    // for sorting, where the order of the rows could reveal it.
    QVERIFY(!expected.data().isValid());
    QVERIFY(!expected.data(CountLinesModel::SortRole).isValid());
    QVERIFY(!view->totalsBox()->isVisible());
    QVERIFY(!view->postButton()->isVisible());
    QVERIFY(!view->exportButton()->isVisible());
}

void TestStocktakePage::renders()
{
    open(u"owner"_s);
    QVERIFY(schemeRows::shootBoth(m_window.get(), "QELBO_SCREENSHOTS", u"stocktake_list_empty"_s, 200));
    CountView *view = startCategoryCount();
    QSignalSpy counted(view, &CountView::counted);
    int n = 0;
    // One alphabet of 3 and three primers against 2 put a shortfall of 2 and a surplus of 1 in the
    // same picture.
    for (const QString &code : { kAlphabet, kPrimer, kPrimer, kPrimer }) {
        scanAtWindow(m_window.get(), code);
        ++n;
        QTRY_COMPARE(counted.size(), n);
    }
    scanAtWindow(m_window.get(), kUnknown);
    QTRY_VERIFY(view->unknownBox()->isVisible());
    QVERIFY(schemeRows::shootBoth(m_window.get(), "QELBO_SCREENSHOTS", u"stocktake_count_owner"_s, 200));
    view->backButton()->click();
    QSignalSpy loaded(m_page, &StocktakePage::loaded);
    QTRY_VERIFY(loaded.size() >= 1);
    QVERIFY(schemeRows::shootBoth(m_window.get(), "QELBO_SCREENSHOTS", u"stocktake_list"_s, 200));

    // The owner went back without posting, so the count is still open and is the one the cashier
    // finds in the first row.
    open(u"cashier"_s);
    m_page->openCount(m_page->model()->rows().first().id);
    QSignalSpy cashierLoaded(m_page->countView(), &CountView::loaded);
    QTRY_COMPARE(cashierLoaded.size(), 1);
    QVERIFY(schemeRows::shootBoth(m_window.get(), "QELBO_SCREENSHOTS", u"stocktake_count_cashier"_s, 200));
}

// Supplies a main() with the application object that widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStocktakePage)
#include "tst_stocktake_page.moc"
