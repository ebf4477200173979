/*
 * Runs the storage layer's shift, sale, return and cash functions on a new fixture for each test,
 * then reads the tables back with separately written SQL. init() stocks two variants and adds two
 * users, and cleanup() drops the fixture, so no test inherits a shift from another.
 * tradeOneShift() supplies the trading day for the figures and the close, while handFigures() and
 * handExpectedCash() give the answers that the returned rows are compared with. Refusals come from
 * a data table whose rows carry a callable step. Amounts are whole kopecks, so 100000 stands for 1
 * 000 ₽.
 */
#include "support/repository_fixture.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/storage/document_time.h"
#include "core/storage/returns_repository.h"
#include "core/storage/settings_repository.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"

#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

// The cash shift of a till: its figures against sums written by hand over the stored documents, the
// close that records both the counted and the expected cash, the refusals, and the shift belonging to
// the till rather than to a user or a run of the program.
class TestShifts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void figuresAgreeWithHandWrittenSums();
    void closeRecordsCountedAndExpectedCash();
    void refusals_data();
    void refusals();
    void shiftBelongsToTheTill();
    void listShowsDaysAndClosingMoments();

private:
    // What the drawer should hold, summed straight from the tables.
    qint64 handExpectedCash(qint64 shiftId) const;
    // Reads each figure from its own table with one query, so a mistake in the way the storage
    // layer gathers them is not repeated here.
    ShiftFigures handFigures(qint64 shiftId) const;
    // Runs a query that takes the shift id as its one parameter and returns at least one row; the
    // first column of the first row is the result.
    qint64 scalar(const QString &sql, qint64 shiftId) const;
    // One day of a till: change of 1 000 ₽, a cash sale with change, a card sale, a mixed sale, a
    // return of the cash sale's first item, 300 ₽ in and 500 ₽ out.
    qint64 tradeOneShift();

    // Holds the open database. The ids below are valid only for the fixture made by the latest
    // init().
    std::unique_ptr<RepositoryFixture> f;
    qint64 a = 0;
    qint64 b = 0;
    qint64 cashier = 0;
    qint64 owner = 0;
};

void TestShifts::init()
{
    f = std::make_unique<RepositoryFixture>();
    a = f->firstVariant(f->addProduct(u"Азбука"_s, {}, { u"1"_s }));
    b = f->firstVariant(f->addProduct(u"Букварь"_s, {}, { u"2"_s }));
    // 50 copies of each variant are received first, so that the sales in the tests have stock to
    // draw on.
    postReceipt(*f->db, { { a, 50, 100 }, { b, 50, 100 } }, std::nullopt, {}, std::nullopt);
    f->db->execute(u"INSERT INTO users (email, display_name, role) VALUES ('k@shop.ru', 'Ира', 'cashier')"_s);
    f->db->execute(u"INSERT INTO users (email, display_name, role) VALUES ('o@shop.ru', 'Олег', 'owner')"_s);
    // The ids are looked up by email and not assumed, so the tests do not depend on which users
    // the fixture may already hold.
    cashier = f->db->select(u"SELECT id FROM users WHERE email = 'k@shop.ru'"_s).first().at(0).toLongLong();
    owner = f->db->select(u"SELECT id FROM users WHERE email = 'o@shop.ru'"_s).first().at(0).toLongLong();
}

void TestShifts::cleanup()
{
    f.reset();
}

qint64 TestShifts::scalar(const QString &sql, qint64 shiftId) const
{
    // SQLite's TOTAL() returns a floating-point number, 0.0 when no row matches, where SUM() would
    // return NULL. The conversion here makes it a whole number of kopecks again.
    return f->db->select(sql, { shiftId }).first().at(0).toLongLong();
}

ShiftFigures TestShifts::handFigures(qint64 shiftId) const
{
    ShiftFigures h;
    h.opening_cash = scalar(u"SELECT opening_cash FROM shifts WHERE id = ?"_s, shiftId);
    h.sales = scalar(u"SELECT COUNT(*) FROM sales WHERE shift_id = ?"_s, shiftId);
    h.sales_total = scalar(u"SELECT TOTAL(total) FROM sales WHERE shift_id = ?"_s, shiftId);
    // Payments carry no shift of their own and are reached through their sale. A mixed sale is
    // counted in both sums: 40000 under cash and 59000 under card.
    h.sales_cash
        = scalar(u"SELECT TOTAL(amount_kopecks) FROM sale_payments WHERE method = 'cash' AND sale_id IN "
                 "(SELECT id FROM sales WHERE shift_id = ?)"_s,
            shiftId);
    h.sales_card
        = scalar(u"SELECT TOTAL(amount_kopecks) FROM sale_payments WHERE method = 'card' AND sale_id IN "
                 "(SELECT id FROM sales WHERE shift_id = ?)"_s,
            shiftId);
    h.returns = scalar(u"SELECT COUNT(*) FROM returns WHERE shift_id = ?"_s, shiftId);
    h.returns_cash = scalar(u"SELECT TOTAL(refund_cash) FROM returns WHERE shift_id = ?"_s, shiftId);
    h.returns_card = scalar(u"SELECT TOTAL(refund_card) FROM returns WHERE shift_id = ?"_s, shiftId);
    h.cash_in = scalar(u"SELECT TOTAL(amount) FROM cash_moves WHERE kind = 'in' AND shift_id = ?"_s, shiftId);
    h.cash_out
        = scalar(u"SELECT TOTAL(amount) FROM cash_moves WHERE kind = 'out' AND shift_id = ?"_s, shiftId);
    return h;
}

// Takes another route than handFigures(), which sums amount_kopecks. The two agree only if the
// cash received less the change equals the cash part of the sale: 70000 − 7655 = 62345. Payments
// with no received amount are added separately by their amount_kopecks, because arithmetic with
// NULL would drop them from the sum. The numbered parameter ?1 lets one bound id serve all the
// subqueries.
qint64 TestShifts::handExpectedCash(qint64 shiftId) const
{
    // Cash handed over less the change given is what stayed in the drawer from each sale.
    return scalar(
        u"SELECT (SELECT opening_cash FROM shifts WHERE id = ?1)"
        " + (SELECT TOTAL(cash_received - change_kopecks) FROM sale_payments WHERE method = 'cash'"
        "    AND cash_received IS NOT NULL AND sale_id IN (SELECT id FROM sales WHERE shift_id = ?1))"
        " + (SELECT TOTAL(amount_kopecks) FROM sale_payments WHERE method = 'cash'"
        "    AND cash_received IS NULL AND sale_id IN (SELECT id FROM sales WHERE shift_id = ?1))"
        " - (SELECT TOTAL(refund_cash) FROM returns WHERE shift_id = ?1)"
        " + (SELECT TOTAL(CASE kind WHEN 'in' THEN amount ELSE -amount END) FROM cash_moves"
        "    WHERE shift_id = ?1)"_s,
        shiftId);
}

qint64 TestShifts::tradeOneShift()
{
    // Opens with 1 000 ₽ in the drawer, and has to come first because sales, returns and cash
    // moves are refused while no shift is open.
    const qint64 id = openShift(*f->db, 100000, cashier).id;
    // 2 × 25000 + 12345 = 62345, all in cash; 70000 is handed over, so 7655 goes back as change.
    const PostedSale cash = postSale(
        *f->db, { { a, 2, 25000, 0 }, { b, 1, 12345, 0 } }, 0, cashier, SalePayments { 62345, 0, 70000 });
    // The owner makes this sale in the shift the cashier opened. It is paid by card alone, 3 ×
    // 10000, so it must not affect the expected cash.
    postSale(*f->db, { { b, 3, 10000, 0 } }, 0, owner, SalePayments { 0, 30000, std::nullopt });
    // 99999 less the discount of 999 is 99000, split into 40000 cash and 59000 card. The buyer
    // hands over 50000 and gets 10000 back, so the drawer gains 40000.
    postSale(*f->db, { { a, 1, 99999, 0 } }, 999, cashier, SalePayments { 40000, 59000, 50000 });
    // The return refers to a line of the stored sale, so that line's id is read back first. One of
    // the two copies is returned, which takes 25000 out of the drawer.
    const std::optional<ReturnableSale> sold = saleForReturn(*f->db, cash.id);
    ReturnRequest back;
    back.sale_id = cash.id;
    back.lines = { ReturnLine { sold->items.first().sale_item_id, 0, 1, 0, false } };
    postReturn(*f->db, back, cashier);
    addCashMove(*f->db, CashMoveKind::In, 30000, u"размен"_s, cashier);
    addCashMove(*f->db, CashMoveKind::Out, 50000, u"инкассация"_s, owner);
    return id;
}

void TestShifts::figuresAgreeWithHandWrittenSums()
{
    const qint64 id = tradeOneShift();
    const std::optional<ShiftRow> open = openShiftOfTill(*f->db);
    QVERIFY(open);
    QCOMPARE(open->id, id);
    // Compares the whole structure at once; the single values checked further down guard against
    // both sides being wrong in the same way.
    QCOMPARE(open->figures, handFigures(id));
    QCOMPARE(open->figures.expectedCash(), handExpectedCash(id));
    // 1 000 + 623,45 + 400 − 250 (the returned copy) + 300 − 500.
    QCOMPARE(open->figures.expectedCash(), 157345);
    QCOMPARE(open->figures.sales, 3);
    QCOMPARE(open->figures.returns, 1);
    // 30000 from the card sale and 59000 from the mixed one.
    QCOMPARE(open->figures.sales_card, 89000);
    QCOMPARE(open->opened_by, u"Ира"_s);
}

void TestShifts::closeRecordsCountedAndExpectedCash()
{
    const qint64 id = tradeOneShift();
    // Computed before closing. With 157345 expected, the drawer is counted at 156345 and the
    // difference is −1000: negative means money is missing.
    const qint64 expected = handExpectedCash(id);
    const ShiftRow closed = closeShift(*f->db, id, expected - 1000, owner);
    QVERIFY(!closed.isOpen());
    QCOMPARE(closed.closed_by, u"Олег"_s);
    QCOMPARE(scalar(u"SELECT counted_cash FROM shifts WHERE id = ?"_s, id), expected - 1000);
    QCOMPARE(scalar(u"SELECT expected_cash FROM shifts WHERE id = ?"_s, id), expected);
    QCOMPARE(closed.difference(), std::optional<Kopecks>(-1000));
    QVERIFY(!openShiftOfTill(*f->db));
    // The drawer is closed: the next sale waits for a new shift, and the closed one keeps its figures.
    QVERIFY_THROWS_EXCEPTION(AppError, postSale(*f->db, { { a, 1, 100, 0 } }, 0, cashier));
    // Compared after the refused sale, so a sale that had slipped into the closed shift would show
    // in its figures.
    QCOMPARE(shiftById(*f->db, id)->figures, handFigures(id));
    // The refusal comes as DatabaseError, from the database itself, and not as an AppError.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, f->db->execute(u"DELETE FROM shifts"_s));
}

void TestShifts::refusals_data()
{
    using Step = std::function<void(Database &, qint64 variant)>;
    QTest::addColumn<bool>("withShift");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("message");
    // Whatever can follow FROM in a count: a table name or a subquery in brackets. Its number of
    // rows has to be the same before and after the step.
    QTest::addColumn<QString>("unchanged");

    QTest::newRow("sale without a shift") << false << Step([](Database &db, qint64 v) {
        postSale(db, { { v, 1, 100, 0 } }, 0, {});
    }) << texts::shift::noOpenShift() << u"sales"_s;
    QTest::newRow("return without a shift") << false << Step([](Database &db, qint64 v) {
        ReturnRequest r;
        r.lines = { ReturnLine { 0, v, 1, 100, false } };
        r.note = u"без чека"_s;
        postReturn(db, r, 2);
    }) << texts::shift::noOpenShift() << u"returns"_s;
    QTest::newRow("cash in without a shift")
        << false << Step([](Database &db, qint64) { addCashMove(db, CashMoveKind::In, 100, {}, {}); })
        << texts::shift::noOpenShift() << u"cash_moves"_s;
    QTest::newRow("second open shift") << true << Step([](Database &db, qint64) { openShift(db, 0, {}); })
                                       << texts::shift::alreadyOpen() << u"shifts"_s;
    QTest::newRow("negative change") << false << Step([](Database &db, qint64) { openShift(db, -1, {}); })
                                     << texts::shift::amountNegative() << u"shifts"_s;
    QTest::newRow("cash in of nothing")
        << true << Step([](Database &db, qint64) { addCashMove(db, CashMoveKind::In, 0, {}, {}); })
        << texts::shift::amountNotPositive() << u"cash_moves"_s;
    // withShift opens the drawer with 50000, so 50001 is the smallest amount that has to be
    // refused.
    QTest::newRow("more out than the drawer holds")
        << true << Step([](Database &db, qint64) { addCashMove(db, CashMoveKind::Out, 50001, {}, {}); })
        << texts::shift::notEnoughCash(formatMoney(50000)) << u"cash_moves"_s;
    // Only the second close is refused. It counts 0 where the first counted 50000, so the subquery
    // finds a row only if the second close overwrote the first.
    QTest::newRow("closing twice") << true << Step([](Database &db, qint64) {
        const qint64 id = openShiftOfTill(db)->id;
        closeShift(db, id, 50000, {});
        closeShift(db, id, 0, {});
    }) << texts::shift::notOpen() << u"(SELECT * FROM shifts WHERE counted_cash = 0)"_s;
}

void TestShifts::refusals()
{
    QFETCH(bool, withShift);
    using Step = std::function<void(Database &, qint64 variant)>;
    // QFETCH needs the very type the column was declared with, so the alias is spelled the same
    // way in both functions.
    QFETCH(Step, step);
    QFETCH(QString, message);
    QFETCH(QString, unchanged);
    if (withShift)
        openShift(*f->db, 50000, cashier);
    const qint64 before = f->count(unchanged);
    // Counted for each row, so a sale or return refused halfway cannot leave stock movements
    // behind.
    const qint64 movements = f->count(u"stock_movements"_s);
    try {
        step(*f->db, a);
        QFAIL("not refused");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(f->count(unchanged), before);
    QCOMPARE(f->count(u"stock_movements"_s), movements);
}

void TestShifts::shiftBelongsToTheTill()
{
    const qint64 id = openShift(*f->db, 0, cashier).id;
    // Another user sells in it, and it is still open for the next run of the program.
    postSale(*f->db, { { a, 1, 100, 0 } }, 0, owner);
    // Replaces the connection with another one from the same fixture, so the shift has to be found
    // in stored data and not in memory.
    f->db = f->openAnother();
    QCOMPARE(openShiftOfTill(*f->db)->id, id);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM sales WHERE shift_id = ? AND user_id IS NOT NULL"_s, id), 1);
    // A second till has a drawer of its own.
    setSetting(*f->db, u"till"_s, u"2"_s);
    // The first till's shift is still open at this point, but changing the setting is enough to
    // hide it.
    QVERIFY(!openShiftOfTill(*f->db));
    QVERIFY_THROWS_EXCEPTION(AppError, postSale(*f->db, { { a, 1, 100, 0 } }, 0, owner));
    const qint64 second = openShift(*f->db, 0, owner).id;
    QCOMPARE(postSale(*f->db, { { a, 1, 100, 0 } }, 0, owner).till, 2);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM sales WHERE shift_id = ?"_s, second), 1);
}

void TestShifts::listShowsDaysAndClosingMoments()
{
    const QDateTime yesterday(QDate(2026, 12, 18), QTime(9, 0));
    qint64 old = 0;
    {
        DocumentTime at(yesterday);
        old = openShift(*f->db, 0, cashier).id;
        postSale(*f->db, { { a, 1, 100, 0 } }, 0, cashier);
    }
    // Left open overnight, closed the next morning: the report keeps both moments.
    {
        DocumentTime at(QDateTime(QDate(2026, 12, 19), QTime(8, 30)));
        // The sale names no payment, yet a counted 100 gives a difference of 0 below: it is taken
        // as cash in full.
        closeShift(*f->db, old, 100, owner);
        openShift(*f->db, 0, owner);
    }
    const QList<ShiftRow> all = listShifts(*f->db);
    QCOMPARE(all.size(), 2);
    // The newest shift is listed first, so the one opened on the 19th leads and the closed one
    // comes last.
    QVERIFY(all.first().isOpen());
    QCOMPARE(all.last().id, old);
    QCOMPARE(all.last().openedDay(), u"2026-12-18"_s);
    QCOMPARE(all.last().opened_at, u"2026-12-18 09:00:00"_s);
    QCOMPARE(all.last().closed_at, u"2026-12-19 08:30:00"_s);
    QCOMPARE(all.last().difference(), std::optional<Kopecks>(0));
    QCOMPARE(listShifts(*f->db, u"2026-12-18"_s, u"2026-12-18"_s).size(), 1);
    // Days are matched by opening. The older shift was closed on the 19th but opened on the 18th,
    // so it is not found here; matching by closing would give 2.
    QCOMPARE(listShifts(*f->db, u"2026-12-19"_s, {}).size(), 1);
}

QTEST_GUILESS_MAIN(TestShifts)
#include "tst_shifts.moc"
