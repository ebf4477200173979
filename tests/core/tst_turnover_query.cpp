#include "support/repository_fixture.h"
#include "support/test_engine.h"

#include "core/storage/local_day_bounds.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/turnover_query.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

// Runs east of UTC and in a zone whose clocks change inside the generated ledger (see CMakeLists.txt).
class TestTurnoverQuery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void columnsOfOneRange();
    void whoIsListed();
    void emptyAndReversedRanges();
    void agreesWithTheWholeLedger_data();
    void agreesWithTheWholeLedger();
    void rangesChain();
    void sameRowsAsOneGroupedStatement_data();
    void sameRowsAsOneGroupedStatement();
    void keptVariantsFollowEveryWrite();
    void keptMovementsFollowEveryWrite();
    void keptCatalogueFollowsItsWrites_data();
    void keptCatalogueFollowsItsWrites();
    void catalogueChangesCountOnlyTheCatalogue();
    void orderedAsTheEngineOrdersTexts();

private:
    static QString utc(const QString &local);
    void move(qint64 variant, double delta, const QString &kind, const QString &local,
        const QVariant &note = {}, const QVariant &reason = {});
    // The ledger summed the slow way: every movement of the variant on a local day in [from, to].
    double ledgerSum(qint64 variant, const QString &from, const QString &to) const;
    void generateLedger(int movements);
    static TurnoverRow rowOf(const QList<TurnoverRow> &rows, qint64 variant);

    std::unique_ptr<RepositoryFixture> f;
    QList<qint64> variants;
};

void TestTurnoverQuery::init()
{
    f = std::make_unique<RepositoryFixture>();
    variants.clear();
}

void TestTurnoverQuery::cleanup()
{
    f.reset();
}

QString TestTurnoverQuery::utc(const QString &local)
{
    const QDateTime time = QDateTime::fromString(local, u"yyyy-MM-dd HH:mm:ss"_s);
    Q_ASSERT(time.isValid());
    return time.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

void TestTurnoverQuery::move(qint64 variant, double delta, const QString &kind, const QString &local,
    const QVariant &note, const QVariant &reason)
{
    f->db->execute(u"INSERT INTO stock_movements (variant_id, delta, kind, reason, note, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?)"_s,
        { variant, delta, kind, reason, note, utc(local) });
}

double TestTurnoverQuery::ledgerSum(qint64 variant, const QString &from, const QString &to) const
{
    return f->db
        ->select(u"SELECT TOTAL(delta) AS s FROM stock_movements WHERE variant_id = ? "
                 "AND date(created_at, 'localtime') BETWEEN ? AND ?"_s,
            { variant, from, to })
        .first()
        .value(u"s")
        .toDouble();
}

TurnoverRow TestTurnoverQuery::rowOf(const QList<TurnoverRow> &rows, qint64 variant)
{
    for (const TurnoverRow &r : rows) {
        if (r.variant_id == variant)
            return r;
    }
    return {};
}

void TestTurnoverQuery::generateLedger(int movements)
{
    for (int p = 0; p < 4; ++p) {
        // Every other product with an author, the rest without.
        const QString author = p % 2 ? u"Автор %1"_s.arg(p) : QString();
        const qint64 product
            = f->addProduct(u"Товар %1"_s.arg(p), author, { u"a%1"_s.arg(p), u"b%1"_s.arg(p) });
        variants.append(f->variantIds(product));
    }
    QRandomGenerator gen(20261215);
    const QDateTime start(QDate(2026, 10, 1), QTime(0, 0));
    const QStringList kinds { u"receipt"_s, u"sale"_s, u"writeoff"_s };
    Transaction tx(*f->db); // one durable write instead of hundreds
    for (int i = 0; i < movements; ++i) {
        const qint64 variant = variants.at(gen.bounded(int(variants.size())));
        const QString &kind = kinds.at(gen.bounded(3));
        // Quarters of a unit and tenths alike: tenths are not exact in binary.
        double qty = gen.bounded(1, 40) / (gen.bounded(2) ? 4.0 : 10.0);
        QVariant note;
        if (kind == u"receipt"_s && gen.bounded(4) == 0) {
            note = u"Импорт"_s;
            if (gen.bounded(3) == 0)
                qty = -qty;
        }
        const double delta = kind == u"receipt"_s ? qty : -qty;
        // Minutes across 75 days, so local midnights and the UTC day change are crossed often.
        const QDateTime at = start.addSecs(qint64(gen.bounded(75 * 24 * 60)) * 60);
        move(variant, delta, kind, at.toString(u"yyyy-MM-dd HH:mm:ss"_s), note,
            kind == u"writeoff"_s ? QVariant(u"damaged"_s) : QVariant());
    }
    tx.commit();
}

void TestTurnoverQuery::columnsOfOneRange()
{
    const qint64 book = f->addProduct(u"Книга"_s, u"Л. Толстой"_s, { u"1"_s, u"2"_s });
    const qint64 hard = f->variantIds(book).at(0);
    const qint64 soft = f->variantIds(book).at(1);
    move(hard, 10, u"receipt"_s, u"2026-11-30 23:30:00"_s); // before the range
    move(hard, 4, u"receipt"_s, u"2026-12-01 00:10:00"_s);
    move(hard, 2.5, u"receipt"_s, u"2026-12-02 12:00:00"_s, u"Импорт"_s);
    move(hard, -3, u"sale"_s, u"2026-12-03 12:00:00"_s);
    move(hard, -1, u"writeoff"_s, u"2026-12-10 23:59:00"_s, u"порван"_s, u"damaged"_s);
    move(hard, -7, u"sale"_s, u"2026-12-11 00:01:00"_s); // after the range
    move(soft, 0.125, u"receipt"_s, u"2026-12-05 10:00:00"_s);

    const QList<TurnoverRow> rows = stockTurnover(*f->db, u"2026-12-01"_s, u"2026-12-10"_s);
    QCOMPARE(rows.size(), 2);
    const TurnoverRow h = rowOf(rows, hard);
    QCOMPARE(h.title, u"Книга"_s);
    QCOMPARE(h.variant_count, 2);
    QCOMPARE(h.barcode, u"1"_s);
    QCOMPARE(h.author, u"Л. Толстой"_s);
    QCOMPARE(h.start, 10.0);
    QCOMPARE(h.received, 4.0);
    QCOMPARE(h.imported, 2.5);
    QCOMPARE(h.sold, 3.0);
    QCOMPARE(h.written_off, 1.0);
    QCOMPARE(h.end, 12.5);
    const TurnoverRow s = rowOf(rows, soft);
    QCOMPARE(s.barcode, u"2"_s);
    QCOMPARE(s.author, u"Л. Толстой"_s);
    QCOMPARE(s.start, 0.0);
    QCOMPARE(s.received, 0.125);
    QCOMPARE(s.end, 0.125);
}

void TestTurnoverQuery::whoIsListed()
{
    const qint64 stocked = f->firstVariant(f->addProduct(u"С остатком"_s));
    const qint64 idle = f->firstVariant(f->addProduct(u"Без движения"_s));
    const qint64 later = f->firstVariant(f->addProduct(u"Позже"_s));
    const qint64 archivedProduct = f->addProduct(u"Архивный"_s);
    const qint64 archived = f->firstVariant(archivedProduct);
    const qint64 negative = f->firstVariant(f->addProduct(u"В минусе"_s));
    const qint64 zeroed = f->firstVariant(f->addProduct(u"Обнулён"_s));
    move(stocked, 5, u"receipt"_s, u"2026-11-01 10:00:00"_s);
    move(later, 5, u"receipt"_s, u"2026-12-20 10:00:00"_s);
    move(archived, 1, u"receipt"_s, u"2026-11-01 10:00:00"_s);
    move(archived, -1, u"sale"_s, u"2026-12-02 10:00:00"_s);
    move(negative, -2, u"sale"_s, u"2026-11-01 10:00:00"_s);
    move(zeroed, 0.1, u"receipt"_s, u"2026-11-01 10:00:00"_s);
    move(zeroed, 0.2, u"receipt"_s, u"2026-11-01 11:00:00"_s);
    move(zeroed, -0.3, u"sale"_s, u"2026-11-01 12:00:00"_s);
    f->db->execute(u"UPDATE products SET archived = 1 WHERE id = ?"_s, { archivedProduct });

    const QList<TurnoverRow> rows = stockTurnover(*f->db, u"2026-12-01"_s, u"2026-12-10"_s);
    QList<qint64> listed;
    for (const TurnoverRow &r : rows)
        listed.append(r.variant_id);
    // Ordered by title; the one without stock or movement, the one that moves only after the range
    // and the one whose fractions sum to a crumb of zero are left out.
    QCOMPARE(listed, (QList<qint64> { archived, negative, stocked }));
    QVERIFY(rowOf(rows, archived).archived);
    QCOMPARE(rowOf(rows, negative).start, -2.0);
    QCOMPARE(rowOf(rows, negative).end, -2.0);
    Q_UNUSED(idle);
}

void TestTurnoverQuery::emptyAndReversedRanges()
{
    const qint64 v = f->firstVariant(f->addProduct(u"Книга"_s));
    move(v, 3, u"receipt"_s, u"2026-11-01 10:00:00"_s);
    move(v, -1, u"sale"_s, u"2026-12-05 10:00:00"_s);
    QVERIFY(stockTurnover(*f->db, u"2026-12-01"_s, QString()).isEmpty());
    QVERIFY(stockTurnover(*f->db, u"2026-12-10"_s, u"2026-12-01"_s).isEmpty());
    // No start day: from the first movement on.
    const QList<TurnoverRow> all = stockTurnover(*f->db, QString(), u"2026-12-10"_s);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].start, 0.0);
    QCOMPARE(all[0].received, 3.0);
    QCOMPARE(all[0].sold, 1.0);
    QCOMPARE(all[0].end, 2.0);
}

void TestTurnoverQuery::agreesWithTheWholeLedger_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("one day") << u"2026-10-15"_s << u"2026-10-15"_s;
    QTest::newRow("thirty days") << u"2026-10-20"_s << u"2026-11-18"_s;
    QTest::newRow("to the last movement") << u"2026-11-01"_s << u"2026-12-31"_s;
    QTest::newRow("before the first") << u"2026-09-01"_s << u"2026-09-30"_s;
    QTest::newRow("from the beginning") << QString() << u"2026-11-01"_s;
    // The clocks go back on 1 November in the zones the test runs in, in Havana at local midnight.
    QTest::newRow("autumn clock change") << u"2026-11-01"_s << u"2026-11-01"_s;
    QTest::newRow("day after it") << u"2026-11-02"_s << u"2026-11-02"_s;
}

void TestTurnoverQuery::agreesWithTheWholeLedger()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    generateLedger(600);
    // Movements at the first second of the range, of the day after it, and the seconds before them.
    QList<QString> edges;
    if (!from.isEmpty())
        edges.append(utcStartOfLocalDay(QDate::fromString(from, Qt::ISODate)));
    edges.append(utcStartOfLocalDay(QDate::fromString(to, Qt::ISODate).addDays(1)));
    for (const QString &edge : std::as_const(edges)) {
        const QDateTime at(QDate::fromString(edge.left(10), Qt::ISODate),
            QTime::fromString(edge.mid(11), u"HH:mm:ss"_s), Qt::UTC);
        for (const QDateTime &t : { at.addSecs(-1), at }) {
            f->db->execute(u"INSERT INTO stock_movements (variant_id, delta, kind, created_at) "
                           "VALUES (?, 1, 'receipt', ?)"_s,
                { variants.first(), t.toString(u"yyyy-MM-dd HH:mm:ss"_s) });
        }
    }
    const QList<TurnoverRow> rows = stockTurnover(*f->db, from, to);
    const QString dayBefore = from.isEmpty()
        ? u"0000-00-00"_s
        : QDate::fromString(from, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    for (qint64 v : std::as_const(variants)) {
        const double start = ledgerSum(v, QString(), dayBefore);
        const double in = ledgerSum(v, from, to);
        const TurnoverRow r = rowOf(rows, v);
        const bool moved = f->db
                               ->select(u"SELECT COUNT(*) AS n FROM stock_movements WHERE variant_id = ? AND "
                                        "date(created_at, 'localtime') BETWEEN ? AND ?"_s,
                                   { v, from, to })
                               .first()
                               .value(u"n")
                               .toLongLong()
            > 0;
        if (!moved && std::fabs(start) < 1e-9) {
            QCOMPARE(r.variant_id, 0); // not listed
            continue;
        }
        QCOMPARE(r.variant_id, v);
        QVERIFY2(std::fabs(r.start - start) < 1e-9, qPrintable(u"start %1 vs %2"_s.arg(r.start).arg(start)));
        QVERIFY2(
            std::fabs(r.end - (start + in)) < 1e-9, qPrintable(u"end %1 vs %2"_s.arg(r.end).arg(start + in)));
        // Start and the movements give the end.
        const double sum = r.start + r.received + r.imported - r.sold - r.written_off;
        QVERIFY2(std::fabs(sum - r.end) < 1e-9,
            qPrintable(u"%1 + movements = %2, end %3"_s.arg(r.start).arg(sum).arg(r.end)));
    }
}

void TestTurnoverQuery::rangesChain()
{
    generateLedger(400);
    QDate day(2026, 9, 28);
    QList<TurnoverRow> previous;
    // Consecutive weeks: each one starts where the one before ended.
    for (int week = 0; week < 12; ++week) {
        const QDate last = day.addDays(6);
        const QList<TurnoverRow> rows
            = stockTurnover(*f->db, day.toString(Qt::ISODate), last.toString(Qt::ISODate));
        for (qint64 v : std::as_const(variants)) {
            const TurnoverRow before = rowOf(previous, v);
            const TurnoverRow now = rowOf(rows, v);
            QVERIFY2(std::fabs(before.end - now.start) < 1e-9,
                qPrintable(
                    u"week %1 variant %2: %3 then %4"_s.arg(week).arg(v).arg(before.end).arg(now.start)));
        }
        previous = rows;
        day = last.addDays(1);
    }
}

void TestTurnoverQuery::sameRowsAsOneGroupedStatement_data()
{
    agreesWithTheWholeLedger_data();
}

// The turnover as one statement that groups the movements in the engine, the way it was first
// written: the rows summed as they arrive must be the same, in the same order.
void TestTurnoverQuery::sameRowsAsOneGroupedStatement()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    generateLedger(600);
    // Stock only from before the range, none at all, and an archived product.
    const qint64 old = f->firstVariant(f->addProduct(u"Старый"_s));
    move(old, 3, u"receipt"_s, u"2026-01-10 10:00:00"_s);
    f->firstVariant(f->addProduct(u"Пустой"_s));
    const qint64 archived = f->addProduct(u"Архивный"_s, {}, { u"x1"_s, u"x2"_s });
    move(f->variantIds(archived).at(1), 2, u"receipt"_s, u"2026-10-20 10:00:00"_s, u"Импорт"_s);
    f->db->execute(u"UPDATE products SET archived = 1 WHERE id = ?"_s, { archived });

    const QString start
        = from.isEmpty() ? QString() : utcStartOfLocalDay(QDate::fromString(from, Qt::ISODate));
    const QString after = utcStartOfLocalDay(QDate::fromString(to, Qt::ISODate).addDays(1));
    const QList<Row> expected = f->db->select(
        u"WITH moved AS (SELECT variant_id, TOTAL(delta) AS since_start, "
        "TOTAL(CASE WHEN created_at >= ?2 THEN delta END) AS after_end, SUM(created_at < ?2) AS moves, "
        "TOTAL(CASE WHEN created_at < ?2 AND kind = 'receipt' AND note IS NOT 'Импорт' THEN delta END) AS "
        "received, "
        "TOTAL(CASE WHEN created_at < ?2 AND kind = 'receipt' AND note IS 'Импорт' THEN delta END) AS "
        "imported, "
        "TOTAL(CASE WHEN created_at < ?2 AND kind = 'sale' THEN -delta END) AS sold, "
        "TOTAL(CASE WHEN created_at < ?2 AND kind = 'writeoff' THEN -delta END) AS written_off "
        "FROM stock_movements WHERE created_at >= ?1 GROUP BY variant_id), "
        "figures AS (SELECT v.id AS variant_id, v.product_id, v.name AS variant_name, v.barcode, v.sku, "
        "COALESCE(t.qty, 0) - COALESCE(mv.since_start, 0) AS start_qty, "
        "COALESCE(t.qty, 0) - COALESCE(mv.after_end, 0) AS end_qty, COALESCE(mv.moves, 0) AS moves, "
        "mv.received, mv.imported, mv.sold, mv.written_off FROM variants v "
        "LEFT JOIN stock_totals t ON t.variant_id = v.id LEFT JOIN moved mv ON mv.variant_id = v.id) "
        "SELECT f.variant_id, p.title, f.variant_name, f.barcode, f.sku, p.archived, "
        "(SELECT COUNT(*) FROM variants v2 WHERE v2.product_id = p.id) AS variant_count, "
        "f.start_qty, f.end_qty, f.received, f.imported, f.sold, f.written_off, p.author "
        "FROM figures f JOIN products p ON p.id = f.product_id "
        "WHERE f.moves > 0 OR abs(f.start_qty) > 1e-9 ORDER BY p.title, f.variant_name, f.variant_id"_s,
        { start, after });
    const QList<TurnoverRow> rows = stockTurnover(*f->db, from, to);
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TurnoverRow &r = rows.at(i);
        const Row &e = expected.at(i);
        QCOMPARE(r.variant_id, e.at(0).toLongLong());
        QCOMPARE(r.title, e.at(1).toString());
        QCOMPARE(r.variant_name, e.at(2).toString());
        QCOMPARE(r.barcode, e.at(3).toString());
        QCOMPARE(r.sku, e.at(4).toString());
        QCOMPARE(r.archived, e.at(5).toLongLong() != 0);
        QCOMPARE(r.variant_count, e.at(6).toLongLong());
        QCOMPARE(r.author, e.at(13).toString());
        // Sums of fractions may differ in their last bit with the order they are added in.
        const double figures[] = { r.start, r.end, r.received, r.imported, r.sold, r.written_off };
        for (int c = 0; c < 6; ++c)
            QVERIFY2(std::fabs(figures[c] - e.at(7 + c).toDouble()) < 1e-9,
                qPrintable(u"row %1 column %2: %3 vs %4"_s.arg(i)
                               .arg(7 + c)
                               .arg(figures[c])
                               .arg(e.at(7 + c).toDouble())));
    }
}

// The variants are kept between turnovers; every kind of write must still show in the next one.
void TestTurnoverQuery::keptVariantsFollowEveryWrite()
{
    const qint64 product = f->addProduct(u"Книга"_s);
    const qint64 book = f->firstVariant(product);
    move(book, 5, u"receipt"_s, u"2026-11-20 10:00:00"_s);
    auto only = [&] {
        const QList<TurnoverRow> rows = stockTurnover(*f->db, u"2026-12-01"_s, u"2026-12-10"_s);
        return rows.size() == 1 ? rows.first() : TurnoverRow {};
    };
    QCOMPARE(only().start, 5.0);
    QCOMPARE(only().start, 5.0); // kept

    // A write through the handle: a movement before the range and a new title.
    move(book, 2, u"receipt"_s, u"2026-11-21 10:00:00"_s);
    QCOMPARE(only().start, 7.0);
    f->db->execute(u"UPDATE products SET title = 'Азбука' WHERE id = ?"_s, { product });
    QCOMPARE(only().title, u"Азбука"_s);

    // A commit by another connection.
    {
        auto other = f->openAnother();
        other->execute(u"INSERT INTO stock_movements (variant_id, delta, kind, created_at) "
                       "VALUES (?, 1, 'receipt', '2026-11-22 10:00:00')"_s,
            { book });
        other->execute(u"UPDATE variants SET name = 'Мягкая' WHERE id = ?"_s, { book });
    }
    QCOMPARE(only().start, 8.0);
    QCOMPARE(only().variant_name, u"Мягкая"_s);

    // Inside a transaction of the caller's that is then taken back: what it read is not kept.
    {
        Transaction tx(*f->db);
        move(book, 10, u"receipt"_s, u"2026-11-23 10:00:00"_s);
        QCOMPARE(only().start, 18.0);
    }
    QCOMPARE(only().start, 8.0);
    QCOMPARE(only().end, 8.0);
}

// The range's movements are summed once and only those written since are added, and the turnover
// itself is kept while nothing it reads is written: after every kind of write it must be what a fresh
// connection sums over the whole range.
void TestTurnoverQuery::keptMovementsFollowEveryWrite()
{
    generateLedger(300);
    const QString from = u"2026-11-01"_s;
    const QString to = u"2026-11-30"_s;
    const qint64 book = variants.first();
    const qint64 other = variants.last();
    const qint64 quiet = f->firstVariant(f->addProduct(u"Новинка"_s)); // no stock, never moved
    // Opened once: a connection opened and closed at every read would commit its own bookkeeping,
    // and what the handle keeps would never be used.
    const std::unique_ptr<Database> another = f->openAnother();
    auto fresh = [&] {
        another->dropKept();
        return stockTurnover(*another, from, to);
    };
    const QList<std::pair<const char *, std::function<void()>>> writes {
        { "nothing", [] {} },
        { "a sale in the range", [&] { move(book, -1.5, u"sale"_s, u"2026-11-15 12:00:00"_s); } },
        { "a receipt before it", [&] { move(book, 2, u"receipt"_s, u"2026-10-15 12:00:00"_s); } },
        { "a write-off after it",
            [&] { move(other, -0.1, u"writeoff"_s, u"2026-12-05 12:00:00"_s, {}, u"lost"_s); } },
        { "an import on its last day",
            [&] { move(other, -3, u"receipt"_s, u"2026-11-30 23:59:00"_s, u"Импорт"_s); } },
        { "a return on its first day", [&] { move(book, 1, u"return"_s, u"2026-11-01 00:00:00"_s); } },
        { "a sale today", [&] { f->addMovement(book, -1, u"sale"_s); } },
        { "a write that moves nothing", [&] { setSetting(*f->db, u"x"_s, u"y"_s); } },
        { "a variant not listed before", [&] { move(quiet, -1, u"sale"_s, u"2026-11-16 12:00:00"_s); } },
        { "a title",
            [&] {
                f->db->execute(u"UPDATE products SET title = 'Азбука' WHERE id = "
                               "(SELECT product_id FROM variants WHERE id = ?)"_s,
                    { other });
            } },
        { "taken back, then its id again",
            [&] {
                {
                    Transaction tx(*f->db);
                    move(book, 40, u"receipt"_s, u"2026-11-10 12:00:00"_s);
                    // Read inside it, with its own movement, and not kept.
                    QCOMPARE(rowOf(stockTurnover(*f->db, from, to), book).received,
                        rowOf(fresh(), book).received + 40);
                }
                move(other, 7, u"receipt"_s, u"2026-11-11 12:00:00"_s);
            } },
        { "another range in between",
            [&] {
                stockTurnover(*f->db, u"2026-11-05"_s, to);
                move(book, -2, u"sale"_s, u"2026-11-06 12:00:00"_s);
            } },
        { "another connection",
            [&] {
                f->openAnother()->execute(
                    u"INSERT INTO stock_movements (variant_id, delta, kind, created_at) "
                    "VALUES (?, 4, 'receipt', ?)"_s,
                    { other, utc(u"2026-11-20 12:00:00"_s) });
            } },
        { "after it", [&] { move(other, -1, u"sale"_s, u"2026-11-21 12:00:00"_s); } },
    };
    QCOMPARE(stockTurnover(*f->db, from, to), fresh());
    for (const auto &[what, write] : writes) {
        write();
        QVERIFY2(stockTurnover(*f->db, from, to) == fresh(), what);
        QVERIFY2(stockTurnover(*f->db, from, to) == fresh(), what); // kept
    }
}

// After a sale the catalogue read before is kept and only the totals are read again: every write of
// products or variants must still show, also one made by a trigger, one inside a transaction that is
// taken back, and one between two sales.
void TestTurnoverQuery::keptCatalogueFollowsItsWrites_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("rolledBack");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<qint64>("variantCount");
    QTest::newRow("title") << u"UPDATE products SET title = 'Азбука'"_s << false << u"Азбука"_s << u"b1"_s
                           << false << qint64(1);
    QTest::newRow("barcode") << u"UPDATE variants SET barcode = 'c2'"_s << false << u"Книга"_s << u"c2"_s
                             << false << qint64(1);
    QTest::newRow("archived") << u"UPDATE products SET archived = 1"_s << false << u"Книга"_s << u"b1"_s
                              << true << qint64(1);
    QTest::newRow("new variant")
        << u"INSERT INTO variants (product_id, name, purchase_price, sale_price) SELECT id, 'Второй', 1, 2 "
           "FROM products"_s
        << false << u"Книга"_s << u"b1"_s << false << qint64(2);
    QTest::newRow("taken back") << u"UPDATE products SET title = 'Азбука'"_s << true << u"Книга"_s << u"b1"_s
                                << false << qint64(1);
}

void TestTurnoverQuery::keptCatalogueFollowsItsWrites()
{
    QFETCH(QString, write);
    QFETCH(bool, rolledBack);
    const qint64 product = f->addProduct(u"Книга"_s, {}, { u"b1"_s });
    const qint64 book = f->firstVariant(product);
    move(book, 5, u"receipt"_s, u"2026-11-20 10:00:00"_s);
    auto row = [&] { return rowOf(stockTurnover(*f->db, u"2026-12-01"_s, u"2026-12-10"_s), book); };
    QCOMPARE(row().start, 5.0);
    move(book, -1, u"sale"_s, u"2026-11-21 10:00:00"_s);
    QCOMPARE(row().start, 4.0); // the catalogue kept, the totals read again
    {
        Transaction tx(*f->db);
        f->db->execute(write);
        if (rolledBack)
            QCOMPARE(row().title, u"Азбука"_s); // read inside the transaction: seen, not kept
        else
            tx.commit();
    }
    move(book, -1, u"sale"_s, u"2026-11-22 10:00:00"_s);
    const TurnoverRow after = row();
    QCOMPARE(after.start, 3.0);
    QTEST(after.title, "title");
    QTEST(after.barcode, "barcode");
    QTEST(after.archived, "archived");
    QTEST(after.variant_count, "variantCount");
}

// What tells a sale from a change of the catalogue: rows of products and variants written through the
// handle, by a statement or a trigger, and nothing else.
void TestTurnoverQuery::catalogueChangesCountOnlyTheCatalogue()
{
    const qint64 product = f->addProduct(u"Книга"_s);
    const qint64 book = f->firstVariant(product);
    if (testEngine::onServer()) {
        // The server does not count its writes by table; it says so, and the kept catalogue is then
        // read again by every turnover instead of being taken for unchanged.
        QVERIFY(!f->db->dataState().value().catalogueChanges);
        return;
    }
    auto changes = [&] { return f->db->dataState().value().catalogueChanges.value_or(-1); };
    const qint64 start = changes();
    QVERIFY(start >= 0);
    move(book, 5, u"receipt"_s, u"2026-11-20 10:00:00"_s); // the totals' and the live list's triggers
    f->db->execute(u"INSERT OR REPLACE INTO settings (key, value) VALUES ('x', 'y')"_s);
    QCOMPARE(changes(), start);
    f->db->execute(u"UPDATE variants SET sale_price = 300 WHERE id = ?"_s, { book });
    QCOMPARE(changes(), start + 1);
    f->db->execute(u"UPDATE products SET title = 'Азбука' WHERE id = ?"_s, { product });
    QCOMPARE(changes(), start + 2);
    {
        Transaction tx(*f->db);
        f->db->execute(u"UPDATE variants SET name = 'Твёрдая' WHERE id = ?"_s, { book });
    } // taken back, but counted: the count never moves back
    QCOMPARE(changes(), start + 3);
}

QTEST_GUILESS_MAIN(TestTurnoverQuery)

// The variants are read unordered and sorted after the read: the order must be the engine's own
// text order (title, variant name, id), also for the texts where the order of UTF-16 units is not:
// a character beyond U+FFFF against one of U+E000..U+FFFF, case and "ё", a shorter prefix.
void TestTurnoverQuery::orderedAsTheEngineOrdersTexts()
{
    const QStringList titles { u"Яблоко"_s, u"ёж"_s, u"Ёж"_s, u"еж"_s, u"Ezh"_s, u"ezh"_s, u"10 книг"_s,
        u"2 книги"_s, u"Книга"_s, u"Книга 2"_s, u"Книга"_s, u"\U0001F600 улыбка"_s, u"\uFF01 знак"_s,
        u"\uE000 свой знак"_s, u"\uFEFFметка"_s, u"Ä"_s, u"a"_s, u"Книга\U0001F4D6"_s, u"Книга\uFFFD"_s };
    for (const QString &title : titles) {
        const qint64 product = f->addProduct(title, {}, { QString(), QString() });
        for (const qint64 variant : f->variantIds(product))
            move(variant, 1, u"receipt"_s, u"2026-10-20 10:00:00"_s);
    }
    // Variant names that differ only in the same ways.
    const qint64 named = f->addProduct(u"Книга"_s, {}, { QString(), QString(), QString() });
    const QList<qint64> ids = f->variantIds(named);
    const QStringList names { u"\U0001F600"_s, u"\uFF01"_s, u"я"_s };
    for (qsizetype i = 0; i < ids.size(); ++i) {
        f->db->execute(u"UPDATE variants SET name = ? WHERE id = ?"_s, { names.at(i), ids.at(i) });
        move(ids.at(i), 1, u"receipt"_s, u"2026-10-20 10:00:00"_s);
    }
    QList<qint64> expected;
    for (const Row &row : f->db->select(u"SELECT v.id FROM variants v JOIN products p ON p.id = v.product_id "
                                        "ORDER BY p.title, v.name, v.id"_s))
        expected.append(row.at(0).toLongLong());
    QList<qint64> listed;
    for (const TurnoverRow &row : stockTurnover(*f->db, u"2026-10-01"_s, u"2026-10-31"_s))
        listed.append(row.variant_id);
    QCOMPARE(listed, expected);
}

#include "tst_turnover_query.moc"
