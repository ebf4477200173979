/*
 * Runs the reports page against one seeded database and checks its figures, tables, chart,
 * turnover search and Excel export. initTestCase() stores the sales and movements once, and the
 * expected numbers below derive from them. Nearly every case opens its own page, waits for the
 * first load through a signal spy, types a range as a user would and then waits for the models to
 * follow. Loads finish asynchronously, so the order of typing, draining the storage and checking
 * matters. One case builds its own storage with a counting database to prove that ranges overtaken
 * by a later one cost no reads.
 */
#include "support/screen_fixture.h"
#include "support/workbook_reader.h"

#include "gui/kit/display/bar_chart.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/elided_label.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_input.h"
#include "gui/kit/inputs/date_range_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/save_file_dialog.h"
#include "gui/reports/report_table_model.h"
#include "gui/reports/reports_page.h"
#include "gui/reports/turnover_model.h"
#include "gui/reports/workbook_export.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <QSemaphore>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// The screen's file, counting the reads made through it.
class CountingDatabase : public Database {
public:
    // The counter is shared with the test because this object belongs to the storage, while the
    // test reads the total from its own thread; hence also the atomic. Both pointers must be
    // non-null, since they are used unchecked.
    CountingDatabase(std::unique_ptr<Database> inner, std::shared_ptr<std::atomic_int> reads)
        : m_inner(std::move(inner))
        , m_reads(std::move(reads))
    { }

    QList<Row> select(const QString &sql, const Params &params = {}) override
    {
        // Counted before the query is passed on, so a select that throws still counts as a read.
        ++*m_reads;
        return m_inner->select(sql, params);
    }

    ExecResult execute(const QString &sql, const Params &params = {}) override
    {
        // Writes pass through uncounted: the count is meant to compare loads, which are made of
        // selects.
        return m_inner->execute(sql, params);
    }

private:
    std::unique_ptr<Database> m_inner;
    std::shared_ptr<std::atomic_int> m_reads;
};

} // namespace

// Qt Test calls the private slots in the order they are declared and feeds a case from the slot of
// the same name ending in _data. The helpers under the second private section are not slots, so
// they are not run as cases.
class TestReportsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void nothingBeforeTheFirstLoad();
    void figuresAndTables();
    void rangeWithoutSales();
    void openEndsOfTheRange();
    void chartHasADayPerSlot_data();
    void chartHasADayPerSlot();
    void chartLabelsStayInside_data();
    void chartLabelsStayInside();
    void longFiguresEndInAnEllipsis();
    void latestRangeWins();
    void overtakenLoadReadsNothing();
    void failedLoadKeepsTheScreen();
    void turnoverSearchAndTotals();
    void exportWritesEveryTable();
    void screenshots();

private:
    std::unique_ptr<ReportsPage> openPage();
    static void setRange(ReportsPage *page, const QString &from, const QString &to);
    static QString figure(ReportsPage *page, int index) { return page->figure(index)->text(); }
    static QStringList column(const ReportTableModel *model, int c);

    // One fixture for the whole run. Its data is shared by the cases, so a case that stored a sale
    // or a movement would change the numbers the later ones expect.
    std::unique_ptr<ScreenFixture> f;
};

void TestReportsPage::initTestCase()
{
    // Colours depend on the scheme, and a case below compares a cell's colour with the theme's, so
    // the scheme is fixed instead of following the system.
    Theme::instance()->forceScheme(ColorScheme::Light);
    f = std::make_unique<ScreenFixture>();
    // The two amounts are cost and price in kopecks. The costs give the stock value and the
    // write-off sums; the prices give the value at sale prices.
    const qint64 primer = f->addProduct(u"Азбука"_s, { u"Основной"_s }, 10000, 15000).first();
    const qint64 sugar = f->addProduct(u"Сахар"_s, { u"Основной"_s }, 333, 12000, u"kg"_s).first();
    const qint64 minus = f->addProduct(u"Открытки"_s, { u"Основной"_s }, 500, 1000).first();
    const qint64 old = f->addProduct(u"Старый календарь"_s, { u"Основной"_s }, 2000, 7000).first();
    // Received before the default range begins on 15 November, so these quantities appear in the
    // turnover as the balance at the start: 10 + 5 + 4 = 19. The postcards get no receipt and
    // therefore start at zero.
    f->addMovement(primer, 10, u"receipt"_s, u"2026-11-01 10:00"_s);
    f->addMovement(sugar, 5, u"receipt"_s, u"2026-11-01 10:00"_s);
    f->addMovement(old, 4, u"receipt"_s, u"2026-11-01 10:00"_s);
    // The amount is the sum of the sale, not a unit price: 2.5 kg of sugar bring 30000 kopecks.
    // Together the five sales make 15000 + 5000 + 30000 + 3000 + 7000 = 60000 kopecks, the 600,00
    // ₽ expected below.
    f->addSale(primer, 1, 15000, u"2026-12-01 10:00"_s);
    f->addSale(primer, 1, 5000, u"2026-12-01 18:00"_s);
    f->addMovement(sugar, -0.5, u"writeoff"_s, u"2026-12-02 09:00"_s, u"damaged"_s);
    f->addSale(sugar, 2.5, 30000, u"2026-12-03 12:00"_s);
    // Sold without stock, which leaves -3 and lets the cases check how a negative balance is shown
    // and valued.
    f->addSale(minus, 3, 3000, u"2026-12-04 12:00"_s);
    f->addSale(old, 1, 7000, u"2026-12-05 12:00"_s);
    // No reason is given here on purpose: the write-offs table must keep a row for it with an
    // empty name.
    f->addMovement(primer, -1, u"writeoff"_s, u"2026-12-06 12:00"_s);
    // Archived only after its sale, so its revenue stays in the reports while its remaining three
    // pieces drop out of the stock value.
    f->archive(old);
    // Namesakes in a turnover are told apart by these.
    f->db->execute(u"UPDATE variants SET barcode = '4600000000011' WHERE id = ?"_s, { primer });
    f->db->execute(
        u"UPDATE products SET author = 'В. Горецкий' WHERE id = (SELECT product_id FROM variants WHERE id = ?)"_s,
        { primer });
}

void TestReportsPage::cleanupTestCase()
{
    f.reset();
}

// Returns the page already shown, with its first load still to be answered. Callers attach their
// spies afterwards, which works because the result arrives later through the event loop. The page
// must be destroyed before the fixture whose context it uses.
std::unique_ptr<ReportsPage> TestReportsPage::openPage()
{
    auto page = std::make_unique<ReportsPage>(f->context());
    page->resize(1100, 1400);
    page->show();
    return page;
}

// Types both dates through the line edits, start first, so the page sees the same run of
// intermediate ranges as with a real user. It does not wait for a load; callers must wait for the
// result themselves.
void TestReportsPage::setRange(ReportsPage *page, const QString &from, const QString &to)
{
    for (auto [input, text] : { std::pair { page->rangeInput()->fromInput(), from },
             std::pair { page->rangeInput()->toInput(), to } }) {
        // Selecting all makes the first key replace the old date. An empty date needs the
        // Backspace, because typing an empty string sends no key and would leave the old date in
        // place.
        input->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(input->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(input->lineEdit(), text);
    }
}

// Collects one column as the displayed text from top to bottom, so a comparison checks the values
// and the order of the rows at once.
QStringList TestReportsPage::column(const ReportTableModel *model, int c)
{
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values.append(model->text(r, c));
    return values;
}

void TestReportsPage::nothingBeforeTheFirstLoad()
{
    *f->failing = true;
    // The failure flag is already set here, because showing the page is enough to start its first
    // load.
    auto page = openPage();
    QSignalSpy failed(page.get(), &ReportsPage::loadFailed);
    QTRY_COMPARE(failed.size(), 1);
    // Draining and then running the event loop for a moment lets a second failure show up, if
    // there were one, before the flag is cleared and the counts are checked.
    f->storage->drain();
    QTest::qWait(50);
    *f->failing = false;
    // The load failed: one message; no title, no range, no cards.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(ScreenFixture::errorToasts(page->window()).size(), 1);
    QVERIFY(
        ScreenFixture::errorToasts(page->window()).first().startsWith(u"Не удалось загрузить отчёты: "_s));
    QVERIFY(!page->hasData());
    QVERIFY(!page->content()->isVisible());
    QVERIFY(!page->rangeInput()->isVisible());
}

void TestReportsPage::figuresAndTables()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QVERIFY(page->content()->isVisible());
    // With no range typed the page covers 15 November to 15 December 2026; the data of
    // initTestCase() is dated to fit that window.
    QCOMPARE(page->from(), u"2026-11-15"_s);
    QCOMPARE(page->to(), u"2026-12-15"_s);

    // Revenue of every sale, archived products included; five receipts.
    QCOMPARE(figure(page.get(), 0), u"600,00\u00a0₽"_s);
    QCOMPARE(figure(page.get(), 1), u"5"_s);
    // Stock value: 7 primers and 2 kg of sugar; the negative postcards and the archived calendars
    // add nothing.
    QCOMPARE(figure(page.get(), 2), u"706,66\u00a0₽"_s);
    // The same stock at sale prices: 7 × 15000 + 2 × 12000 = 129000 kopecks. At cost it was 7 ×
    // 10000 + 2 × 333 = 70666.
    QCOMPARE(figure(page.get(), 3), u"1\u00a0290,00\u00a0₽"_s);

    // Two sales on one day: one row, 2 receipts, 200,00 ₽; latest day first.
    const ReportTableModel *days = page->daysModel();
    // The write-off days, 2 and 6 December, have no row: only sales make a day appear here.
    QCOMPARE(column(days, 0),
        (QStringList { u"2026-12-05"_s, u"2026-12-04"_s, u"2026-12-03"_s, u"2026-12-01"_s }));
    QCOMPARE(days->text(3, 1), u"2"_s);
    QCOMPARE(days->text(3, 2), u"200,00\u00a0₽"_s);
    QCOMPARE(days->headers(), (QStringList { u"Дата"_s, u"Чеков"_s, u"Выручка"_s, u"Возвраты"_s }));

    const ReportTableModel *top = page->topModel();
    // Ordered by quantity sold, 3, 2.5, 2 and 1, and not by revenue, which would put the sugar
    // first.
    QCOMPARE(column(top, 0), (QStringList { u"Открытки"_s, u"Сахар"_s, u"Азбука"_s, u"Старый календарь"_s }));
    QCOMPARE(top->text(1, 1), u"2,5"_s);
    QCOMPARE(top->text(2, 2), u"200,00\u00a0₽"_s);

    // 0.5 kg at 333 kopecks is 166.5 kopecks: 1,67 ₽. The write-off without a reason has an empty cell.
    const ReportTableModel *writeoffs = page->writeoffsModel();
    QCOMPARE(column(writeoffs, 0), (QStringList { QString(), u"Повреждён"_s }));
    QCOMPARE(column(writeoffs, 1), (QStringList { u"1"_s, u"0,5"_s }));
    QCOMPARE(column(writeoffs, 2), (QStringList { u"100,00\u00a0₽"_s, u"1,67\u00a0₽"_s }));
    QCOMPARE(page->writeoffsCard()->width(), 560);

    // The chart: one slot per day of the range, bars only on days with sales.
    QCOMPARE(page->chart()->barCount(), 31);
    int bars = 0;
    for (int i = 0; i < page->chart()->barCount(); ++i)
        bars += page->chart()->barRect(i).isEmpty() ? 0 : 1;
    // The five sales fall on four days, since two of them share 1 December.
    QCOMPARE(bars, 4);
}

void TestReportsPage::rangeWithoutSales()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    setRange(page.get(), u"01.01.2020"_s, u"31.01.2020"_s);
    // The range follows the typing at once, but the tables change only when the load is answered,
    // so the two are waited for separately.
    QTRY_COMPARE(page->to(), u"2020-01-31"_s);
    QTRY_VERIFY(page->daysModel()->rowCount() == 0 && figure(page.get(), 1) == u"0"_s);
    QCOMPARE(figure(page.get(), 0), u"0,00\u00a0₽"_s);
    // The value of the stock is today's, whatever the range.
    QCOMPARE(figure(page.get(), 2), u"706,66\u00a0₽"_s);
    QCOMPARE(figure(page.get(), 3), u"1\u00a0290,00\u00a0₽"_s);
    QCOMPARE(page->topModel()->rowCount(), 0);
    QCOMPARE(page->writeoffsModel()->rowCount(), 0);
    QCOMPARE(page->chart()->barCount(), 31);
}

void TestReportsPage::openEndsOfTheRange()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);

    // No day is at or before an empty date.
    page->rangeInput()->toInput()->lineEdit()->selectAll();
    // Clears the end of the range, which must give empty tables and not an unlimited range. The
    // stock value checked below does not depend on the range and stays.
    QTest::keyClick(page->rangeInput()->toInput()->lineEdit(), Qt::Key_Backspace);
    QTRY_COMPARE(page->to(), QString());
    QTRY_COMPARE(page->daysModel()->rowCount(), 0);
    QCOMPARE(page->topModel()->rowCount(), 0);
    QCOMPARE(page->writeoffsModel()->rowCount(), 0);
    QCOMPARE(page->turnoverModel()->allRows().size(), 0);
    QCOMPARE(page->chart()->barCount(), 0);
    QCOMPARE(figure(page.get(), 2), u"706,66\u00a0₽"_s);

    // No start: every day up to the end; the chart starts at the first day with sales.
    setRange(page.get(), QString(), u"03.12.2026"_s);
    QTRY_COMPARE(page->to(), u"2026-12-03"_s);
    // Sales up to 3 December lie on the 1st and the 3rd, which makes two rows. The chart also has
    // a slot for the empty day between them, hence three.
    QTRY_COMPARE(page->daysModel()->rowCount(), 2);
    QCOMPARE(page->chart()->barCount(), 3);
}

void TestReportsPage::chartHasADayPerSlot_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("days");
    QTest::newRow("one day") << u"01.12.2026"_s << u"01.12.2026"_s << 1;
    QTest::newRow("a week") << u"01.12.2026"_s << u"07.12.2026"_s << 7;
    // 25 to 30 November is six days and 1 to 5 December five more.
    QTest::newRow("across a month end") << u"25.11.2026"_s << u"05.12.2026"_s << 11;
    QTest::newRow("a leap year") << u"01.01.2024"_s << u"31.12.2024"_s << 366;
    // A start after the end is a valid thing to type; it must leave the chart without slots
    // instead of giving a negative count.
    QTest::newRow("reversed") << u"10.12.2026"_s << u"01.12.2026"_s << 0;
}

void TestReportsPage::chartHasADayPerSlot()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, days);
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    setRange(page.get(), from, to);
    // DateInput::parse() turns the typed dd.MM.yyyy into the yyyy-MM-dd form that the page
    // reports, so both sides have the same format.
    QTRY_COMPARE(page->to(), DateInput::parse(to));
    QTRY_COMPARE(page->chart()->barCount(), days);
    if (days == 7) {
        // The pointer over the slot of 1 December shows that day's revenue.
        BarChart *chart = page->chart();
        QTest::mouseMove(chart, chart->slotRect(0).center().toPoint());
        QTRY_COMPARE(chart->hoveredBar(), 0);
        QCOMPARE(chart->bars().at(0).text, u"2026-12-01 · 200,00\u00a0₽"_s);
        // Bar values are in kopecks, 15000 + 5000 for the day, while the text beside them is
        // already formatted in roubles.
        QCOMPARE(chart->bars().at(0).value, 20000.0);
        QVERIFY(chart->barRect(1).isEmpty()); // 2 December: a write-off, no sales
        // Pictures are written only when the variable names a folder; an ordinary run skips this
        // block. The light scheme is put back at the end because the theme is shared by the whole
        // process.
        const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
                Theme::instance()->forceScheme(scheme);
                const QString name = scheme == ColorScheme::Light ? u"light"_s : u"dark"_s;
                QVERIFY(page->grab().save(u"%1/reports-chart-hover-%2.png"_s.arg(folder, name)));
            }
            Theme::instance()->forceScheme(ColorScheme::Light);
        }
    }
}

void TestReportsPage::chartLabelsStayInside_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("days");
    QTest::newRow("a week") << u"01.12.2026"_s << u"07.12.2026"_s << 7;
    // 31 days of October, 30 of November and 13 of December. Neighbouring lengths such as 30 and
    // 31 are tried because the labels that fit, and the place of the last one, change with the
    // number of slots.
    QTest::newRow("74 days") << u"01.10.2026"_s << u"13.12.2026"_s << 74;
    QTest::newRow("30 days") << u"14.11.2026"_s << u"13.12.2026"_s << 30;
    QTest::newRow("31 days") << u"15.11.2026"_s << u"15.12.2026"_s << 31;
}

// Whatever the range and the width, every label under the axis is drawn whole inside the chart, the
// last slot's end included.
void TestReportsPage::chartLabelsStayInside()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    setRange(page.get(), from, to);
    QTRY_COMPARE(page->to(), DateInput::parse(to));
    QFETCH(int, days);
    QTRY_COMPARE(page->chart()->barCount(), days);
    BarChart *chart = page->chart();
    // 91 widths in steps of ten pixels, since a label may fit at one width and stick out at the
    // next. The resize is waited for before the labels are read, as their boxes depend on the
    // chart's size.
    for (int width = 700; width <= 1600; width += 10) {
        page->resize(width, 1400);
        QTRY_COMPARE(page->width(), width);
        const QList<QPair<int, QRectF>> labels = chart->axisLabels();
        QVERIFY(!labels.isEmpty());
        const QFontMetricsF fm(Theme::numberFont(Theme::smallPx));
        for (const auto &[index, box] : labels) {
            const QString what
                = u"width %1, label %2 %3"_s.arg(width).arg(index).arg(chart->bars().at(index).label);
            QVERIFY2(QRectF(chart->rect()).contains(box), qPrintable(what));
            // Being inside the chart is not enough: a box narrower than its text would cut the
            // label, so its width is measured with the same small number font.
            QVERIFY2(box.width() >= fm.horizontalAdvance(chart->bars().at(index).label), qPrintable(what));
        }
    }
    const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
    if (!folder.isEmpty() && days == 74) {
        QDir().mkpath(folder);
        page->resize(700, 1400);
        QTRY_COMPARE(page->width(), 700);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            const QString name = scheme == ColorScheme::Light ? u"light"_s : u"dark"_s;
            QVERIFY(chart->grab().save(u"%1/reports-chart-74-days-%2.png"_s.arg(folder, name)));
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    }
}

void TestReportsPage::longFiguresEndInAnEllipsis()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    page->resize(760, 1400);
    // The cast makes the case fail clearly if the revenue is no longer an eliding label, instead
    // of crashing on a null pointer below.
    auto *revenue = qobject_cast<ElidedLabel *>(page->figure(0));
    QVERIFY(revenue);
    // The page's own figure fits; a sum of a large shop's year does not, and ends in "…".
    QCOMPARE(revenue->shownText(), revenue->text());
    const QString large = u"123\u00a0456\u00a0789\u00a0012,34\u00a0₽"_s;
    revenue->setText(large);
    QTRY_VERIFY(revenue->shownText().endsWith(u'…'));
    // Only the drawn text is shortened; text() must keep the whole sum, since the other cases read
    // the figures through it.
    QCOMPARE(revenue->text(), large);
    QVERIFY(
        revenue->fontMetrics().horizontalAdvance(revenue->shownText()) <= revenue->contentsRect().width());
    const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            const QString name = scheme == ColorScheme::Light ? u"light"_s : u"dark"_s;
            QVERIFY(page->grab().save(u"%1/reports-long-figure-%2.png"_s.arg(folder, name)));
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    }
}

void TestReportsPage::latestRangeWins()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    // Several ranges before any answer (every key typed is one): the last is applied, once.
    setRange(page.get(), u"01.12.2026"_s, u"01.12.2026"_s);
    // Draining lets the storage finish what it was given, so that the count of two below stands
    // for the first load and one more for everything typed.
    f->storage->drain();
    QTRY_COMPARE(loaded.size(), 2);
    // A late extra answer would arrive within this wait and raise the count above two.
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(page->daysModel()->rowCount(), 1);
    QCOMPARE(figure(page.get(), 0), u"200,00\u00a0₽"_s);
}

// Ranges typed while the storage thread is busy elsewhere: only the last one is read once it is free.
void TestReportsPage::overtakenLoadReadsNothing()
{
    auto reads = std::make_shared<std::atomic_int>(0);
    // A storage of its own over the fixture's file, wrapped so that its selects are counted. It is
    // declared before the page and so destroyed after it, which the page needs because it holds a
    // pointer to it.
    Storage storage([path = f->path(u"qelbo.db"_s), reads] {
        return std::make_unique<CountingDatabase>(HostDatabase::open(path), reads);
    });
    PageContext context = f->context();
    context.storage = &storage;
    ReportsPage page(context);
    page.resize(1100, 1400);
    page.show();
    QSignalSpy loaded(&page, &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    storage.drain();
    // Takes the number of selects in one full load and resets the counter in a single step. The
    // drain before it makes sure that load has ended; otherwise its last reads would be counted
    // with the next one.
    const int oneLoad = reads->exchange(0);
    QVERIFY(oneLoad > 0);

    QSemaphore busy;
    // Blocks the storage thread until the semaphore is released, so everything typed below queues
    // up behind this task. The drain after the release also guarantees that the task no longer
    // uses the local semaphore when the function ends.
    storage.post([&busy](Database *, const QString &) { busy.acquire(); });
    setRange(&page, u"01.12.2026"_s, u"03.12.2026"_s);
    setRange(&page, u"15.11.2026"_s, u"15.12.2026"_s); // back to the first load's range
    busy.release();
    storage.drain();
    QTRY_COMPARE(loaded.size(), 2);
    // Equal to one load exactly: had the first of the two ranges been read as well, the count
    // would be higher. The final range is that of the measured load, so the two counts can be
    // compared.
    QCOMPARE(reads->load(), oneLoad);
    QCOMPARE(figure(&page, 0), u"600,00\u00a0₽"_s);
}

void TestReportsPage::failedLoadKeepsTheScreen()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QSignalSpy failed(page.get(), &ReportsPage::loadFailed);
    QTRY_COMPARE(loaded.size(), 1);
    *f->failing = true;
    page->rangeInput()->fromInput()->lineEdit()->selectAll();
    // Ten keys are typed while reads fail, and still one failure and one message are expected, not
    // one for each intermediate date.
    QTest::keyClicks(page->rangeInput()->fromInput()->lineEdit(), u"02.12.2026"_s);
    QTRY_COMPARE(failed.size(), 1);
    f->storage->drain();
    QTest::qWait(50);
    *f->failing = false;
    QCOMPARE(failed.size(), 1);
    QCOMPARE(ScreenFixture::errorToasts(page->window()).size(), 1);
    QCOMPARE(loaded.size(), 1);
    QVERIFY(page->content()->isVisible());
    QCOMPARE(figure(page.get(), 0), u"600,00\u00a0₽"_s);
    // The four rows of the first load: a failed load must not empty or half replace what is shown.
    QCOMPARE(page->daysModel()->rowCount(), 4);
}

void TestReportsPage::turnoverSearchAndTotals()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    TurnoverModel *model = page->turnoverModel();
    QCOMPARE(model->allRows().size(), 4);
    QCOMPARE(model->rowCount(), 5); // the totals first
    QCOMPARE(model->index(0, TurnoverModel::Product).data().toString(), u"Итого"_s);
    // Reads the displayed text, as the table shows it. Row 0 is the totals, so products begin at
    // row 1, sorted by name.
    auto text = [model](int row, int column) { return model->index(row, column).data().toString(); };
    // Азбука: 10 at the start, 2 sold, 1 written off, 7 at the end.
    QCOMPARE(text(1, TurnoverModel::Product), u"Азбука"_s);
    QCOMPARE(text(1, TurnoverModel::Start), u"10"_s);
    QCOMPARE(text(1, TurnoverModel::Sold), u"2"_s);
    QCOMPARE(text(1, TurnoverModel::WrittenOff), u"1"_s);
    QCOMPARE(text(1, TurnoverModel::End), u"7"_s);
    QCOMPARE(text(1, TurnoverModel::Barcode), u"4600000000011"_s);
    QCOMPARE(text(1, TurnoverModel::Author), u"В. Горецкий"_s);
    QCOMPARE(text(0, TurnoverModel::Barcode), QString());
    QCOMPARE(model->headerData(TurnoverModel::Barcode, Qt::Horizontal).toString(), u"Штрихкод"_s);
    QCOMPARE(model->headerData(TurnoverModel::Author, Qt::Horizontal).toString(), u"Автор"_s);
    // A barcode is never cut; the product takes the room the figures leave.
    DataTable *table = page->turnoverTable();
    // The column is exactly as wide as its content needs, so the code can be read in full whatever
    // the width of the page.
    QCOMPARE(table->horizontalHeader()->sectionSize(TurnoverModel::Barcode),
        table->contentWidth(TurnoverModel::Barcode));
    QVERIFY(!table->isElided(model->index(1, TurnoverModel::Barcode)));
    // The archived calendar is listed, marked.
    QCOMPARE(text(4, TurnoverModel::Product), u"Старый календарь · в архиве"_s);
    // The postcards went below zero: in danger.
    QCOMPARE(text(2, TurnoverModel::End), u"-3"_s);
    QCOMPARE(model->index(2, TurnoverModel::End).data(Qt::ForegroundRole).value<QColor>(),
        Theme::color(Token::Danger));
    // Totals over all four products: 10 + 5 + 0 + 4 at the start and 7 + 2 - 3 + 3 at the end. The
    // negative and the archived rows are included, unlike in the stock value.
    QCOMPARE(text(0, TurnoverModel::Start), u"19"_s);
    QCOMPARE(text(0, TurnoverModel::End), u"9"_s);

    page->turnoverSearch()->lineEdit()->setFocus();
    // Sent as one key event carrying its text, because QTest::keyClicks() converts characters to
    // Latin-1, which has no Cyrillic. The capitals check that the search ignores case.
    QTest::sendKeyEvent(QTest::Click, page->turnoverSearch()->lineEdit(), Qt::Key_unknown, u"САХ"_s, {});
    QTRY_COMPARE(model->rowCount(), 2);
    QCOMPARE(text(1, TurnoverModel::Product), u"Сахар"_s);
    // The totals now cover only the rows found: 5 at the start less 2.5 sold and 0.5 written off
    // leaves 2.
    QCOMPARE(text(0, TurnoverModel::Start), u"5"_s);
    QCOMPARE(text(0, TurnoverModel::Sold), u"2,5"_s);
    QCOMPARE(text(0, TurnoverModel::WrittenOff), u"0,5"_s);
    QCOMPARE(text(0, TurnoverModel::End), u"2"_s);
}

void TestReportsPage::exportWritesEveryTable()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &ReportsPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QSignalSpy finished(page->workbookExport(), &WorkbookExport::finished);
    const QString path = f->path(u"отчёты.xlsx"_s);
    // Must be set before the click: it answers the file dialog, which would otherwise wait for a
    // user.
    SaveFileDialog::setNextAnswerForTesting(path);
    page->exportButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    // The second argument of the signal is the error text; empty means the file was written.
    QCOMPARE(finished.first().at(1).toString(), QString());
    QCOMPARE(SaveFileDialog::lastSuggestedName(), u"отчёты_2026-11-15_2026-12-15.xlsx"_s);

    QString error;
    const QJsonObject book = readWorkbook(path, &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    QCOMPARE(book.keys().size(), 5);

    const QJsonArray summary = book.value(u"Сводка"_s).toArray();
    QCOMPARE(summary.at(0).toArray().at(1).toString(), u"2026-11-15 — 2026-12-15"_s);
    // The workbook holds numbers in roubles, not formatted text, so they can be summed in a
    // spreadsheet: 60000 kopecks become 600.0.
    QCOMPARE(summary.at(1).toArray().at(1).toDouble(), 600.0);
    QCOMPARE(summary.at(2).toArray().at(1).toDouble(), 5.0);
    QCOMPARE(summary.at(3).toArray().at(1).toDouble(), 706.66);
    QCOMPARE(summary.at(4).toArray().at(1).toDouble(), 1290.0);

    const QJsonArray days = book.value(u"Продажи по дням"_s).toArray();
    QCOMPARE(days.size(), 5);
    QCOMPARE(days.at(0).toArray().at(2).toString(), u"Выручка"_s);
    // Row 0 is the header and the latest day comes first, so the last of the five rows is 1
    // December, with two receipts and nothing refunded.
    QCOMPARE(days.at(4).toArray(), (QJsonArray { u"2026-12-01"_s, 2, 200.0, 0.0 }));

    const QJsonArray top = book.value(u"Хиты продаж"_s).toArray();
    QCOMPARE(top.size(), 5);
    QCOMPARE(top.at(2).toArray(), (QJsonArray { u"Сахар"_s, 2.5, 300.0 }));

    const QJsonArray writeoffs = book.value(u"Списания по причинам"_s).toArray();
    QCOMPARE(writeoffs.size(), 3);
    // A missing reason may be stored as no cell or as an empty string; both read as blank.
    QVERIFY(writeoffs.at(1).toArray().at(0).isNull() || writeoffs.at(1).toArray().at(0).toString().isEmpty());
    QCOMPARE(writeoffs.at(1).toArray().at(2).toDouble(), 100.0);
    QCOMPARE(writeoffs.at(2).toArray(), (QJsonArray { u"Повреждён"_s, 0.5, 1.67 }));

    const QJsonArray turnover = book.value(u"Обороты"_s).toArray();
    QCOMPARE(turnover.size(), 6); // header, four variants, totals
    QCOMPARE(turnover.at(0).toArray().at(1).toString(), u"Штрихкод"_s);
    QCOMPARE(turnover.at(0).toArray().at(2).toString(), u"Автор"_s);
    // After the name, barcode and author come the quantities, from 10 at the start to 7 at the
    // end. In the file the totals are the last row, while the table on the screen has them first.
    QCOMPARE(turnover.at(1).toArray(),
        (QJsonArray { u"Азбука"_s, u"4600000000011"_s, u"В. Горецкий"_s, 10, 0, 0, 2, 0, 1, 7 }));
    QCOMPARE(turnover.at(5).toArray().at(0).toString(), u"Итого"_s);
    QCOMPARE(turnover.at(5).toArray().at(9).toDouble(), 9.0);
}

void TestReportsPage::screenshots()
{
    // The page may not exist yet when this is asked, so the null check comes first; hasData() then
    // holds the picture back until the figures are loaded.
    auto ready = [](QWidget *window) {
        auto *page = window->findChild<ReportsPage *>();
        return page && page->hasData();
    };
    QVERIFY(f->shoot(u"/reports"_s, u"reports"_s, ready));
    QVERIFY(f->shoot(u"/reports"_s, u"reports-whole"_s, ready, 2000));
}

// QTEST_MAIN creates the QApplication that widgets need before the test object. The .moc file is
// included below because a class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestReportsPage)
#include "tst_reports_page.moc"
