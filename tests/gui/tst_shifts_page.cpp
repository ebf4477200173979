// The owner's list of cash shifts over a real file: what each row says (an open shift, a closed one
// short in its drawer), the range of days, the workbook it exports, and its picture in both schemes.

#include "core/base/clock.h"
#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/document_time.h"
#include "core/storage/host_database.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_range_input.h"
#include "gui/kit/popups/save_file_dialog.h"
#include "gui/kit/style/theme.h"
#include "gui/reports/shifts_model.h"
#include "gui/reports/shifts_page.h"
#include "gui/reports/workbook_export.h"
#include "support/scheme_rows.h"
#include "support/workbook_reader.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Writes one closed and one open shift into a database file, then drives a live page over that
// file and checks its cells, its day filter, its exported workbook and its pictures. The shifts
// are written once, in initTestCase, and the test functions only read them, so none depends on
// another having run. Each begins with open(), which builds a new window and page over the shared
// Storage and waits for the first load. The clock stays pinned for the whole run, since the
// default range ends on its day.
class TestShiftsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listsEveryShiftWithItsFigures();
    void rangeOfDays();
    void exportWritesTheList();
    void renders();

private:
    void open();

    QTemporaryDir m_dir;
    QString m_path;
    // Shared by the pages of all the tests, which hold it as a plain pointer, so it has to outlive
    // m_window.
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through the Qt parent, so it is valid only until the next open() or the
    // reset in cleanupTestCase.
    ShiftsPage *m_page = nullptr;
};

void TestShiftsPage::initTestCase()
{
    // Today is 19 December; the first shift was opened on the 17th and closed the next morning.
    Clock::setForTesting(QDateTime(QDate(2026, 12, 19), QTime(12, 0)));
    m_path = m_dir.filePath(u"qelbo.db"_s);
    auto db = HostDatabase::open(m_path);
    ProductRecord p;
    p.title = u"Азбука"_s;
    p.variants.append({ 0, QString(), QString(), u"1"_s, 100, 25000 });
    saveProduct(*db, p);
    const qint64 variant = findByBarcode(*db, u"1"_s)->variant_id;
    postReceipt(*db, { { variant, 10, 100 } }, std::nullopt, {}, {});
    // Sets the time the documents carry while the pinned clock stays on the 19th; at.set() moves
    // it on before the closing and before the second shift.
    DocumentTime at(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    const qint64 first = openShift(*db, 100000, std::nullopt).id;
    // Two pieces at 25000 make 50000 kopecks, paid as 20000 in cash and 30000 by card. Only the
    // cash part counts towards the drawer.
    postSale(*db, { { variant, 2, 25000, 0 } }, 0, std::nullopt, SalePayments { 20000, 30000, std::nullopt });
    addCashMove(*db, CashMoveKind::Out, 5000, u"инкассация"_s, std::nullopt);
    at.set(QDateTime(QDate(2026, 12, 18), QTime(8, 30)));
    closeShift(*db, first, 114000, std::nullopt); // 1 000 + 200 − 50 = 1 150: 10 ₽ short
    at.set(QDateTime(QDate(2026, 12, 19), QTime(9, 0)));
    openShift(*db, 50000, std::nullopt);
    db.reset();
    // The path is captured by value, so the function does not depend on the test object when
    // Storage calls it.
    m_storage = std::make_unique<Storage>([path = m_path] { return HostDatabase::open(path); });
}

void TestShiftsPage::cleanupTestCase()
{
    // The window goes first because its page still points at the storage.
    m_window.reset();
    m_storage.reset();
    Clock::resetForTesting();
}

void TestShiftsPage::open()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 520);
    auto *layout = new QVBoxLayout(m_window.get());
    PageContext context;
    context.storage = m_storage.get();
    context.session.user.role = u"owner"_s;
    m_page = new ShiftsPage(context, m_window.get());
    // The spy is attached before the event loop gets a turn, so the first load is counted.
    QSignalSpy loaded(m_page, &ShiftsPage::loaded);
    layout->addWidget(m_page);
    m_window->show();
    QTRY_COMPARE(loaded.size(), 1);
}

void TestShiftsPage::listsEveryShiftWithItsFigures()
{
    open();
    ShiftsModel *model = m_page->model();
    QCOMPARE(model->rowCount(), 2);
    // Rows run from the newest shift to the oldest, so the one opened on the 19th comes first.
    // From here on the name hides the method open(), which is why the page is opened above.
    const ShiftRow &open = model->rows().at(0);
    const ShiftRow &closed = model->rows().at(1);
    QCOMPARE(ShiftsModel::cellText(open, ShiftsModel::Closed), texts::shift::stillOpen());
    QCOMPARE(ShiftsModel::cellText(open, ShiftsModel::Counted), QString());
    // Nothing was sold in this shift, so the drawer should hold just the 50000 it was opened with.
    QCOMPARE(ShiftsModel::cellText(open, ShiftsModel::Expected), formatMoney(50000));
    QCOMPARE(ShiftsModel::cellText(closed, ShiftsModel::Opened), u"17.12.2026 09:00"_s);
    QCOMPARE(ShiftsModel::cellText(closed, ShiftsModel::Closed), u"18.12.2026 08:30"_s);
    QCOMPARE(ShiftsModel::cellText(closed, ShiftsModel::Sales), formatMoney(50000));
    QCOMPARE(ShiftsModel::cellText(closed, ShiftsModel::Card), formatMoney(30000));
    QCOMPARE(ShiftsModel::cellText(closed, ShiftsModel::CashOut), formatMoney(5000));
    QCOMPARE(ShiftsModel::cellText(closed, ShiftsModel::Expected), formatMoney(115000));
    // Counted less expected: 114000 − 115000 = −1000, so a shortage is negative.
    QCOMPARE(ShiftsModel::cellText(closed, ShiftsModel::Difference), formatMoney(-1000));
}

void TestShiftsPage::rangeOfDays()
{
    open();
    // A new spy starts from zero, so the load that open() waited for is not counted here.
    QSignalSpy loaded(m_page, &ShiftsPage::loaded);
    m_page->rangeInput()->setRange(u"2026-12-17"_s, u"2026-12-17"_s);
    Q_EMIT m_page->rangeInput()->changed(u"2026-12-17"_s, u"2026-12-17"_s);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(m_page->model()->rowCount(), 1);
    // The first shift was closed on the 18th but opened on the 17th, and no row is expected: the
    // range goes by the day of opening.
    Q_EMIT m_page->rangeInput()->changed(u"2026-12-18"_s, u"2026-12-18"_s);
    QTRY_COMPARE(loaded.size(), 2);
    QVERIFY(m_page->showsEmptyState());
}

void TestShiftsPage::exportWritesTheList()
{
    open();
    QSignalSpy finished(m_page->workbookExport(), &WorkbookExport::finished);
    const QString path = m_dir.filePath(u"смены.xlsx"_s);
    // The answer has to be in place before the click, which is what asks for a file name.
    SaveFileDialog::setNextAnswerForTesting(path);
    m_page->exportButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(1).toString(), QString());
    // With no range chosen the page covers the month up to the pinned today, 19 November to 19
    // December, and the name carries both days.
    QCOMPARE(SaveFileDialog::lastSuggestedName(), u"смены_2026-11-19_2026-12-19.xlsx"_s);
    QString error;
    const QJsonObject book = readWorkbook(path, &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    const QJsonArray sheet = book.value(texts::shift::sheet()).toArray();
    // One row of headings and two shifts, in the order of the page, so the closed shift is at
    // index 2.
    QCOMPARE(sheet.size(), 3);
    QCOMPARE(sheet.at(0).toArray().at(ShiftsModel::Difference).toString(), texts::shift::difference());
    const QJsonArray closed = sheet.at(2).toArray();
    // Amounts are numbers of roubles.
    QVERIFY(closed.at(ShiftsModel::Difference).isDouble());
    // The model's −1000 kopecks become −10.0 in the sheet, and the counted 114000 become 1140.0.
    QCOMPARE(closed.at(ShiftsModel::Difference).toDouble(), -10.0);
    QCOMPARE(closed.at(ShiftsModel::Counted).toDouble(), 1140.0);
    QCOMPARE(closed.at(ShiftsModel::Closed).toString(), u"18.12.2026 08:30"_s);
}

void TestShiftsPage::renders()
{
    open();
    QVERIFY(schemeRows::shootBoth(m_window.get(), "QELBO_SHIFT_SHOTS", u"shifts_list"_s, 200));
}

QTEST_MAIN(TestShiftsPage)
#include "tst_shifts_page.moc"
