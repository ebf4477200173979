#include "support/repository_fixture.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/report_queries.h"
#include "core/storage/returns_repository.h"
#include "core/storage/stock_documents.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Where returns show: the history, the sales by day and best sellers (against the day and item of
// the return), and the stock turnover. Each read is held to a statement written by hand on a small
// shop: sales on two days, returns of them on a later day, one without a receipt, one damaged.
class TestReturnsReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void salesByDayAreNetOfReturns();
    void bestSellersCountReturns();
    void turnoverHasItsOwnColumn();
    void historyListsReturns();

private:
    std::unique_ptr<RepositoryFixture> f;
    qint64 a = 0, b = 0;
    qint64 owner = 0;
};

namespace {

// Local noon of a day, as the stored UTC text.
QString storedNoon(const QString &day)
{
    return QDateTime(QDate::fromString(day, Qt::ISODate), QTime(12, 0))
        .toUTC()
        .toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QList<QVariantList> rows(Database &db, const QString &sql, const Params &params = {})
{
    QList<QVariantList> out;
    for (const Row &row : db.select(sql, params))
        out.append(row.values());
    return out;
}

} // namespace

void TestReturnsReports::init()
{
    f = std::make_unique<RepositoryFixture>();
    a = f->firstVariant(f->addProduct(u"Азбука"_s, {}, { u"4600000000021"_s }));
    b = f->firstVariant(f->addProduct(u"Букварь"_s, {}, { u"4600000000022"_s }));
    owner = f->db
                ->execute(
                    u"INSERT INTO users (email, display_name, role) VALUES ('o@s.ru', 'Ольга', 'owner')"_s)
                .lastInsertId;
    postReceipt(*f->db, { { a, 20, 100 }, { b, 20, 100 } }, std::nullopt, {}, std::nullopt);
    // Sales and returns go into the till's open shift.
    f->openShift();
    // 1 March: two sales; 2 March: one; 4 March: returns of the first and of the third, and one
    // without a receipt.
    const PostedSale first = postSale(*f->db, { { a, 3, 1000, 0 }, { b, 1, 500, 0 } }, 350, owner);
    const PostedSale second = postSale(*f->db, { { a, 1, 1000, 0 } }, 0, owner);
    const PostedSale third = postSale(*f->db, { { b, 4, 500, 0 } }, 0, owner, SalePayments { 0, 2000, {} });
    const auto itemOf = [&](qint64 sale, qint64 variant) {
        return f->db
            ->select(u"SELECT id FROM sale_items WHERE sale_id = ? AND variant_id = ?"_s, { sale, variant })
            .first()
            .at(0)
            .toLongLong();
    };
    postReturn(*f->db,
        { first.id, { { itemOf(first.id, a), 0, 2, 0, false } }, {}, {}, RefundMethod::AsPaid }, owner);
    postReturn(*f->db,
        { third.id, { { itemOf(third.id, b), 0, 1, 0, true } }, u"Брак"_s, {}, RefundMethod::AsPaid }, owner);
    postReturn(*f->db, { std::nullopt, { { 0, a, 1, 900, false } }, {}, u"Без чека"_s, RefundMethod::AsPaid },
        owner);
    for (const auto &[id, day] : { std::pair { first.id, u"2026-03-01"_s },
             std::pair { second.id, u"2026-03-01"_s }, std::pair { third.id, u"2026-03-02"_s } })
        f->db->execute(u"UPDATE sales SET created_at = ? WHERE id = ?"_s, { storedNoon(day), id });
    f->db->execute(u"UPDATE returns SET created_at = ?"_s, { storedNoon(u"2026-03-04"_s) });
}

void TestReturnsReports::cleanup()
{
    f.reset();
}

void TestReturnsReports::salesByDayAreNetOfReturns()
{
    const QList<SalesDayRow> days = salesByDay(*f->db, u"2026-03-01"_s, u"2026-03-31"_s);
    QList<SalesDayRow> expected;
    for (const Row &row : f->db->select(
             u"SELECT day, SUM(n), SUM(revenue), SUM(back) FROM ("
             "SELECT date(created_at, 'localtime') AS day, 1 AS n, total AS revenue, 0 AS back FROM sales "
             "UNION ALL SELECT date(r.created_at, 'localtime'), 0, -i.refund_kopecks, i.refund_kopecks "
             "FROM returns r JOIN return_items i ON i.return_id = r.id) GROUP BY day ORDER BY day DESC"_s))
        expected.append(
            { row.at(0).toString(), row.at(1).toLongLong(), row.at(2).toLongLong(), row.at(3).toLongLong() });
    QCOMPARE(days, expected);
    // By hand: 1 March 3 500 - 350 + 1 000; 2 March 2 000; 4 March back 1 800 (2 of the 3 paid 2 700
    // after their 300 of the discount), 500 and 900.
    QCOMPARE(days,
        (QList<SalesDayRow> { { u"2026-03-04"_s, 0, -3200, 3200 }, { u"2026-03-02"_s, 1, 2000, 0 },
            { u"2026-03-01"_s, 2, 4150, 0 } }));
    const SalesTotals totals = salesTotals(days);
    QCOMPARE(totals, (SalesTotals { 2950, 3, 3200 }));
    QCOMPARE(totals.sales(), Kopecks(6150));
    // A range that leaves the returns' day out has only its sales.
    QCOMPARE(salesTotals(salesByDay(*f->db, u"2026-03-01"_s, u"2026-03-03"_s)), (SalesTotals { 6150, 3, 0 }));
}

void TestReturnsReports::bestSellersCountReturns()
{
    QList<QVariantList> expected = rows(*f->db,
        u"SELECT p.title, SUM(qty), SUM(revenue) FROM ("
        "SELECT i.variant_id, i.qty, i.total AS revenue FROM sale_items i "
        "UNION ALL SELECT variant_id, -qty, -refund_kopecks FROM return_items) m "
        "JOIN variants v ON v.id = m.variant_id JOIN products p ON p.id = v.product_id "
        "GROUP BY m.variant_id, p.title ORDER BY SUM(qty) DESC"_s);
    QList<QVariantList> ours;
    for (const TopSellerRow &row : topSellers(*f->db, u"2026-03-01"_s, u"2026-03-31"_s))
        ours.append({ row.title, row.qty, row.revenue });
    QCOMPARE(ours, expected);
    // Азбука: 4 sold, 3 back (2 with the receipt, 1 without); Букварь: 5 sold, 1 back.
    QCOMPARE(ours,
        (QList<QVariantList> {
            { u"Букварь"_s, 4.0, qint64(2500 - 500) }, { u"Азбука"_s, 1.0, qint64(4000 - 1800 - 900) } }));
    // The returns' day alone: only what came back.
    QCOMPARE(topSellers(*f->db, u"2026-03-04"_s, u"2026-03-04"_s).first().qty, -1.0);
}

void TestReturnsReports::turnoverHasItsOwnColumn()
{
    const QList<TurnoverRow> turnover = stockTurnover(*f->db, ::today(), ::today());
    QCOMPARE(turnover.size(), 2);
    for (const TurnoverRow &row : turnover) {
        const QList<QVariantList> byKind = rows(*f->db,
            u"SELECT COALESCE(SUM(CASE WHEN kind = 'receipt' THEN delta END), 0), "
            "COALESCE(-SUM(CASE WHEN kind = 'sale' THEN delta END), 0), "
            "COALESCE(-SUM(CASE WHEN kind = 'writeoff' THEN delta END), 0), "
            "COALESCE(SUM(CASE WHEN kind = 'return' THEN delta END), 0) FROM stock_movements WHERE variant_id = ?"_s,
            { row.variant_id });
        QCOMPARE((QVariantList { row.received, row.sold, row.written_off, row.returned }), byKind.first());
        QCOMPARE(
            row.start + row.received + row.imported - row.sold - row.written_off + row.returned, row.end);
    }
    // Азбука: 20 in, 4 sold, 3 back; Букварь: 20 in, 5 sold, 1 back and written off as damaged.
    QCOMPARE(turnover.at(0).title, u"Азбука"_s);
    QCOMPARE((QList<double> {
                 turnover.at(0).received, turnover.at(0).sold, turnover.at(0).returned, turnover.at(0).end }),
        (QList<double> { 20, 4, 3, 19 }));
    QCOMPARE((QList<double> { turnover.at(1).received, turnover.at(1).sold, turnover.at(1).written_off,
                 turnover.at(1).returned, turnover.at(1).end }),
        (QList<double> { 20, 5, 1, 1, 15 }));
}

void TestReturnsReports::historyListsReturns()
{
    MovementFilter filter;
    filter.kind = u"return"_s;
    const QList<MovementRow> listed = listMovements(*f->db, filter);
    QCOMPARE(qint64(listed.size()),
        f->db->select(u"SELECT COUNT(*) FROM stock_movements WHERE kind = 'return'"_s)
            .first()
            .at(0)
            .toLongLong());
    QCOMPARE(listed.size(), 3);
    QCOMPARE(countMovements(*f->db, filter), 3);
    for (const MovementRow &row : listed) {
        QCOMPARE(row.kind, u"return"_s);
        QVERIFY(row.delta > 0);
        QCOMPARE(row.user_name, std::optional(u"Ольга"_s));
    }
    // Newest first: the one without a receipt carries its note, the damaged one its reason.
    QCOMPARE(listed.at(0).note, std::optional(u"Без чека"_s));
    QCOMPARE(listed.at(1).note, std::optional(u"Брак"_s));
    QCOMPARE(texts::history::kinds::label(listed.at(0).kind), u"Возврат"_s);
    // Each row names its document: a return's rows their return, a sale's rows the sale to return from.
    QList<QVariantList> documents;
    for (const MovementRow &row : listMovements(*f->db))
        documents.append({ row.id, row.sale_id ? QVariant(*row.sale_id) : QVariant(),
            row.return_id ? QVariant(*row.return_id) : QVariant() });
    QCOMPARE(
        documents, rows(*f->db, u"SELECT id, sale_id, return_id FROM stock_movements ORDER BY id DESC"_s));
    QCOMPARE(listed.at(0).return_id, std::optional<qint64>(3));
    // A sale's rows and a return's rows name the receipt (a return without one names none).
    QList<QVariantList> receipts;
    for (const MovementRow &row : listMovements(*f->db))
        receipts.append({ row.id, row.receipt_no ? QVariant(*row.receipt_no) : QVariant() });
    // The number is padded here, not by the engine: the file and the server format numbers alike
    // only in the application.
    QList<QVariantList> expected;
    for (const Row &row : f->db->select(
             u"SELECT m.id, COALESCE(s.receipt_no, rs.receipt_no) AS receipt_no FROM stock_movements m "
             "LEFT JOIN sales s ON s.id = m.sale_id LEFT JOIN returns r ON r.id = m.return_id "
             "LEFT JOIN sales rs ON rs.id = r.sale_id ORDER BY m.id DESC"_s)) {
        const QVariant number = row.value(u"receipt_no");
        expected.append({ row.value(u"id"),
            number.isNull() ? QVariant() : QVariant(u"%1"_s.arg(number.toLongLong(), 6, 10, QChar(u'0'))) });
    }
    QCOMPARE(receipts, expected);
    QVERIFY(!listed.at(0).receipt_no);
}

QTEST_GUILESS_MAIN(TestReturnsReports)
#include "tst_returns_reports.moc"
