// The sample shop offered under the empty stock list: to the owner only, once, gone for good after
// filling or dismissing, filled on the storage thread with the list loading afterwards. Pictures of
// the offer and of the sample shop's stock list and reports (both schemes) go to QELBO_SCREENSHOTS.
#include "support/screen_fixture.h"

#include "core/base/texts.h"
#include "core/demo/demo_shop.h"
#include "core/storage/catalogue_repository.h"
#include "gui/catalogue/demo_offer.h"
#include "gui/catalogue/stock_page.h"
#include "gui/catalogue/stock_table_model.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/reports/reports_page.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Checks when a stock page with no rows shows its DemoOffer, and what filling or dismissing leaves
// in the page and the database. Each test starts from a new ScreenFixture and router, and openPage
// puts a StockPage using them into m_window. The tests then click or search and read the result
// from the page, its model and the settings, with settle waiting for outstanding storage work. The
// screenshots test bypasses openPage: it hands routes to the fixture's shoot and fills the
// database itself. The 300 variants set here are the row count that ownerFillsTheEmptyShop waits
// for.
DemoShopOptions smallShop()
{
    DemoShopOptions o;
    o.variants = 300;
    o.days = 14;
    return o;
}

} // namespace

class TestDemoOffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void ownerFillsTheEmptyShop();
    void dismissedOfferStaysAway();
    void notOfferedToACashierOrOverProducts_data();
    void notOfferedToACashierOrOverProducts();
    void searchHidesTheOffer();
    void screenshots();

private:
    StockPage *openPage(const QString &role = u"owner"_s);
    void settle();

    // Owns the database and storage the page works with, so it has to outlive m_window; cleanup
    // keeps that order.
    std::unique_ptr<ScreenFixture> f;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<Router> m_router;
};

// Qt Test runs this before every test and every data row, so a setting stored by one test is not
// there for the next.
void TestDemoOffer::init()
{
    f = std::make_unique<ScreenFixture>();
    // Id 1 is relied on later: the sales check compares user_id with it, and screenshots passes it
    // as the sample shop's user.
    QCOMPARE(f->addUser(u"Анна"_s, u"owner"_s), 1); // the context's user
    m_router = std::make_unique<Router>();
    m_router->navigate(u"/stock"_s);
}

void TestDemoOffer::cleanup()
{
    // The window goes first because the page in it was built on the fixture's context.
    m_window.reset();
    f.reset();
}

// Builds a shown, loaded page for the given role. A second call replaces m_window and deletes the
// earlier page with it, so callers must take the new pointer and drop the old one.
StockPage *TestDemoOffer::openPage(const QString &role)
{
    m_window = std::make_unique<QWidget>();
    m_window->setProperty("themeRole", u"window"_s);
    m_window->resize(1280, 800);
    auto *layout = new QVBoxLayout(m_window.get());
    PageContext context = f->context(role);
    context.router = m_router.get();
    auto *page = new StockPage(context, m_window.get());
    layout->addWidget(page);
    m_window->show();
    // QVERIFY and QTRY_VERIFY return without a value when they fail, which a function returning a
    // pointer cannot do, hence the lambdas. A failure ends only the lambda.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(m_window.get())); }();
    [&] { QTRY_VERIFY(page->isLoaded()); }();
    settle();
    return page;
}

// Every storage answer asked for so far has arrived.
void TestDemoOffer::settle()
{
    f->storage->drain();
    QCoreApplication::processEvents();
    // The second pass picks up events posted by handlers that ran in the first.
    QCoreApplication::processEvents();
}

void TestDemoOffer::ownerFillsTheEmptyShop()
{
    StockPage *page = openPage();
    DemoOffer *offer = page->demoOffer();
    QVERIFY(offer);
    QTRY_VERIFY(offer->isVisible());
    QCOMPARE(page->emptyState()->text(), texts::stock::empty());
    QCOMPARE(offer->fillButton()->text(), texts::demo::offer());

    // Has to come before the click, which starts the filling at once.
    offer->setShopOptions(smallShop());
    // Keeps the highest value the bar reported, so the later check does not depend on what the bar
    // shows once the run is over.
    int maximum = 0;
    connect(offer->progressBar(), &QProgressBar::valueChanged, this,
        [&](int value) { maximum = std::max(maximum, value); });
    QTest::mouseClick(offer->fillButton(), Qt::LeftButton);
    // Checked without returning to the event loop: the click itself must switch the offer from
    // button to progress bar.
    QVERIFY(offer->isRunning());
    QVERIFY(offer->progressBar()->isVisible());
    QVERIFY(!offer->fillButton()->isVisible());
    if (const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        QVERIFY(m_window->grab().save(folder + u"/demo-filling-light.png"_s));
    }
    // Waiting here runs the event loop, which lets progress and the reloaded list reach the page.
    // The limit is 20 seconds, as the default of five may be short for a whole shop.
    QTRY_VERIFY_WITH_TIMEOUT(page->stockModel()->rowCount() == 300, 20000);
    QVERIFY(!offer->isRunning());
    QVERIFY(!offer->isAvailable());
    QVERIFY(maximum > 0);
    QVERIFY(ScreenFixture::errorToasts(m_window.get()).isEmpty());
    QCOMPARE(getSetting(*f->db, QLatin1String(kDemoOfferKey)), std::optional<QString>(u"used"_s));
    // The documents carry the owner who filled them in.
    QCOMPARE(
        f->db->select(u"SELECT COUNT(*) FROM sales WHERE user_id IS NOT 1"_s).first().at(0).toLongLong(), 0);
}

void TestDemoOffer::dismissedOfferStaysAway()
{
    StockPage *page = openPage();
    QTRY_VERIFY(page->demoOffer()->isVisible());
    QTest::mouseClick(page->demoOffer()->dismissButton(), Qt::LeftButton);
    // The offer hides within the click, while the setting is read only after settle has let
    // storage finish.
    QVERIFY(!page->demoOffer()->isVisible());
    settle();
    QCOMPARE(getSetting(*f->db, QLatin1String(kDemoOfferKey)), std::optional<QString>(u"dismissed"_s));
    QCOMPARE(page->emptyState()->text(), texts::stock::empty());

    // Coming back to the list later: still empty, no offer.
    page = openPage();
    // An owner's page still has the offer object after a dismissal; it is just unavailable and
    // hidden. A cashier's page has none at all.
    QVERIFY(page->demoOffer());
    QVERIFY(!page->demoOffer()->isAvailable());
    QVERIFY(!page->demoOffer()->isVisible());
}

void TestDemoOffer::notOfferedToACashierOrOverProducts_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("archivedProduct");
    QTest::newRow("cashier") << u"cashier"_s << false;
    // The list is empty, but the catalogue is someone's: a sample would be refused.
    QTest::newRow("owner, archived product") << u"owner"_s << true;
}

void TestDemoOffer::notOfferedToACashierOrOverProducts()
{
    QFETCH(QString, role);
    QFETCH(bool, archivedProduct);
    if (archivedProduct)
        f->archive(f->addProduct(u"Старая книга"_s).first());
    StockPage *page = openPage(role);
    // Both rows start from zero visible rows, so an empty list alone is not enough for the offer
    // to appear.
    QCOMPARE(page->stockModel()->rowCount(), 0);
    QCOMPARE(page->emptyState()->text(), texts::stock::empty());
    if (role == u"cashier"_s) {
        QVERIFY(!page->demoOffer());
        QVERIFY(!page->findChild<DemoOffer *>());
    } else {
        QVERIFY(!page->demoOffer()->isAvailable());
        QVERIFY(!page->demoOffer()->isVisible());
    }
}

// Hiding for a search is temporary, unlike dismissing: once the search text is cleared, the same
// page shows the offer again.
void TestDemoOffer::searchHidesTheOffer()
{
    StockPage *page = openPage();
    QTRY_VERIFY(page->demoOffer()->isVisible());
    page->searchInput()->setText(u"книга"_s);
    // The search result arrives later, so the changed text is awaited first; the offer's state is
    // checked against that finished search.
    QTRY_COMPARE(page->emptyState()->text(), texts::common::nothingFound());
    QVERIFY(!page->demoOffer()->isVisible());
    page->searchInput()->setText(QString());
    QTRY_VERIFY(page->demoOffer()->isVisible());
}

void TestDemoOffer::screenshots()
{
    if (qEnvironmentVariableIsEmpty("QELBO_SCREENSHOTS"))
        QSKIP("QELBO_SCREENSHOTS names no folder");
    // Tells shoot when the screen is ready. The null check covers a window that holds no offer
    // yet.
    auto offerShown = [](QWidget *window) {
        auto *offer = window->findChild<DemoOffer *>();
        return offer && offer->isVisible();
    };
    // Taken before the shop is filled below, since the offer needs an empty catalogue.
    QVERIFY(f->shoot(u"/stock"_s, u"demo-offer"_s, offerShown));

    // The default sample shop, as "scripts/run --demo" makes it, trading until the fixture's noon.
    DemoShopOptions options;
    options.userId = 1;
    // Fills the fixture's database directly on the test's thread, so the data is complete before
    // the next picture is asked for.
    DemoShop(options).fill(*f->db);
    auto listShown = [](QWidget *window) {
        auto *page = window->findChild<StockPage *>();
        return page && page->stockModel()->rowCount() > 0;
    };
    QVERIFY(f->shoot(u"/stock"_s, u"demo-stock"_s, listShown));
    QVERIFY(f->shoot(u"/stock?low=1"_s, u"demo-stock-low"_s, listShown));
    auto reportsShown = [](QWidget *window) {
        auto *page = window->findChild<ReportsPage *>();
        return page && page->hasData();
    };
    QVERIFY(f->shoot(u"/reports"_s, u"demo-reports"_s, reportsShown, 1400));
    // This picture has no readiness condition of its own: the predicate accepts the window as it
    // is.
    QVERIFY(f->shoot(u"/history"_s, u"demo-history"_s, [](QWidget *) { return true; }));
}

QTEST_MAIN(TestDemoOffer)
#include "tst_demo_offer.moc"
