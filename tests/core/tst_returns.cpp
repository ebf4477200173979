/*
 * Checks how returns are priced, split between cash and card, booked into stock or refused,
 * against a database that init() builds anew before a test function or data row runs. The usual
 * path: sell() posts a three-line receipt, items() reads its row ids in line order, postReturn()
 * takes goods back, and saleForReturn() or plain SQL shows what was written and what is left.
 * Amounts are whole kopecks while quantities are doubles, so many expected figures depend on
 * rounding. The fixture, variants and users are shared through members that init() fills.
 */
#include "support/repository_fixture.h"

#include "core/base/exact_amounts.h"
#include "core/base/texts.h"
#include "core/storage/returns_repository.h"
#include "core/storage/stock_documents.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The return document on a real file: the sale as the return screen loads it, returns with and
// without a receipt, refusals that write nothing, and the refund's way back.
class TestReturns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saleAsTheScreenLoadsIt();
    void repeatedReturnsUpToSold_data();
    void repeatedReturnsUpToSold();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void damagedGoodsAreWrittenOff();
    void refundGoesBackAsPaid();
    void everythingBackIsWhatWasPaid();
    void withoutReceipt();
    // Posts the one receipt most tests start from; their expected figures are worked out from it
    // by hand, so changing a price, quantity or payment here means recalculating them.
    void salesOfTheDay();

private:
    // The 7,5 % receipt: 12 990 + 2 × 2 275 + 0.75 kg at 1 160 (870), less 1 381; 10 000 by card,
    // the rest (7 029) in cash.
    PostedSale sell();
    // Stock in thousandths, so that quantities compare as integers: 9.25 kg reads as 9250.
    qint64 stock(qint64 variant) const { return qint64(currentQty(*f->db, variant) * 1000); }
    // Ids of the sale's lines in the order sell() lists them: index 0 is a, 1 is b, 2 is c. Tests
    // pick the line to return by that index.
    QList<qint64> items(qint64 saleId) const;

    std::unique_ptr<RepositoryFixture> f;
    qint64 a = 0, b = 0, c = 0;
    qint64 owner = 0, cashier = 0;
};

void TestReturns::init()
{
    f = std::make_unique<RepositoryFixture>();
    a = f->firstVariant(f->addProduct(u"Атлас"_s, {}, { u"4600000000011"_s }));
    b = f->firstVariant(f->addProduct(u"Блокнот"_s, {}, { u"4600000000012"_s }));
    c = f->firstVariant(f->addProduct(u"Конфеты"_s, {}, { u"4600000000013"_s }));
    // Puts c on sale by weight, which is why its line loads with the unit kg and can be sold as
    // 0.75.
    f->sellByWeight(c);
    owner = f->addUser(u"o@s.ru"_s, u"Ольга"_s, u"owner"_s);
    cashier = f->addUser(u"k@s.ru"_s, u"Кира"_s, u"cashier"_s);
    // Ten of each variant come in first. After sell() the stock is 9 of a, 8 of b and 9.25 of c.
    for (const qint64 v : { a, b, c })
        postReceipt(*f->db, { { v, 10, 100 } }, std::nullopt, {}, std::nullopt);
    // Sales and returns go into the till's open shift.
    f->openShift();
}

void TestReturns::cleanup()
{
    // Destroys the old fixture before init() runs again; the assignment there alone would build
    // the new one while the old was still alive.
    f.reset();
}

PostedSale TestReturns::sell()
{
    return postSale(*f->db, { { a, 1, 12990, 0 }, { b, 2, 2275, 0 }, { c, 0.75, 1160, 0 } }, 1381, cashier,
        SalePayments { 7029, 10000, 10000 });
}

QList<qint64> TestReturns::items(qint64 saleId) const
{
    QList<qint64> ids;
    for (const Row &row :
        f->db->select(u"SELECT id FROM sale_items WHERE sale_id = ? ORDER BY id"_s, { saleId }))
        ids.append(row.at(0).toLongLong());
    return ids;
}

void TestReturns::saleAsTheScreenLoadsIt()
{
    const PostedSale sale = sell();
    const QList<qint64> ids = items(sale.id);
    const auto loaded = saleForReturn(*f->db, ReceiptNo { 1, sale.receipt_no });
    QVERIFY(loaded);
    QCOMPARE(loaded->id, sale.id);
    QCOMPARE(loaded->number(), u"000001"_s);
    QCOMPARE(loaded->user_name, std::optional(u"Кира"_s));
    QCOMPARE(loaded->total, Kopecks(18410 - 1381));
    QCOMPARE(loaded->paid.cash_paid, Kopecks(7029));
    QCOMPARE(loaded->paid.card_paid, Kopecks(10000));
    QCOMPARE(loaded->items.size(), 3);
    // The receipt discount spread as worked out by hand: 975, 341 and 65.
    const QList<Kopecks> paid { 12990 - 975, 4550 - 341, 870 - 65 };
    for (qsizetype i = 0; i < 3; ++i) {
        QCOMPARE(loaded->items.at(i).sale_item_id, ids.at(i));
        QCOMPARE(loaded->items.at(i).paid, paid.at(i));
        QCOMPARE(loaded->items.at(i).refundableKopecks(), paid.at(i));
    }
    QCOMPARE(loaded->items.at(2).unit, u"kg"_s);
    QCOMPARE(loaded->items.at(2).returnableQty(), 0.75);

    // One of the two b units goes back. A line is { sale item, variant, quantity, price, damaged
    // }; with a receipt, variant and price stay 0 because the sale item determines both. The
    // request is { sale, lines, reason, note, refund method }.
    postReturn(*f->db, { sale.id, { { ids.at(1), 0, 1, 0, false } }, {}, {}, RefundMethod::AsPaid }, cashier);
    const auto after = saleForReturn(*f->db, sale.id);
    QCOMPARE(after->items.at(1).returned_qty, 1.0);
    QCOMPARE(after->items.at(1).refunded, Kopecks(2105)); // 4 209 / 2, half up
    QCOMPARE(after->items.at(1).returnableQty(), 1.0);
    QCOMPARE(after->items.at(1).refundableKopecks(), Kopecks(2104));
    QCOMPARE(after->paid.cash_refunded, Kopecks(2105));
    // The same receipt number with a different first part finds nothing, and neither does the id
    // after the database's single sale.
    QVERIFY(!saleForReturn(*f->db, ReceiptNo { 2, sale.receipt_no }));
    QVERIFY(!saleForReturn(*f->db, sale.id + 1));
}

using Quantities = QList<double>;
using Kopeckses = QList<Kopecks>;

// Rows for the test of the same name; Qt Test pairs the two by the _data suffix, so rename them
// together. The refunds of a row add up to what was paid for the line: 4 209 for b, 805 for c.
void TestReturns::repeatedReturnsUpToSold_data()
{
    QTest::addColumn<int>("line"); // of the sale
    QTest::addColumn<Quantities>("returns");
    QTest::addColumn<Kopeckses>("refunds");
    QTest::newRow("one of two, then the other") << 1 << Quantities { 1, 1 } << Kopeckses { 2105, 2104 };
    QTest::newRow("both at once") << 1 << Quantities { 2 } << Kopeckses { 4209 };
    // A quarter kilo is 805 / 3 = 268.33, so 268 twice, and the last return takes the remainder,
    // 805 − 536 = 269. Shares are taken from the full line amount: half of the 537 left after the
    // first return would be 268.5 and round to 269 too early.
    QTest::newRow("fractional kg") << 2 << Quantities { 0.25, 0.25, 0.25 } << Kopeckses { 268, 268, 269 };
    // A gram is worth 805 / 750 = 1.07, rounded to 1; the return that empties the line gets the
    // other 804.
    QTest::newRow("a gram, then the rest") << 2 << Quantities { 0.001, 0.749 } << Kopeckses { 1, 804 };
}

void TestReturns::repeatedReturnsUpToSold()
{
    QFETCH(int, line);
    QFETCH(Quantities, returns);
    QFETCH(Kopeckses, refunds);
    const PostedSale sale = sell();
    const qint64 item = items(sale.id).at(line);
    const qint64 variant = QList<qint64> { a, b, c }.at(line);
    // Taken after the sale, so the expected stock is this plus the returned quantities.
    const qint64 before = stock(variant);
    Kopeckses got;
    for (const double qty : returns) {
        const PostedReturn r = postReturn(
            *f->db, { sale.id, { { item, 0, qty, 0, false } }, {}, {}, RefundMethod::AsPaid }, cashier);
        got.append(r.refund);
        // One movement per return, linked to it by return_id. The delta is a double, hence the
        // tolerance instead of an equality test.
        QCOMPARE(f->db
                     ->select(u"SELECT COUNT(*) FROM stock_movements WHERE return_id = ? AND kind = 'return' "
                              "AND variant_id = ? AND abs(delta - ?) < 1e-9"_s,
                         { r.id, variant, qty })
                     .first()
                     .at(0)
                     .toLongLong(),
            1);
    }
    QCOMPARE(got, refunds);
    // The sum is rounded, not truncated, because adding doubles such as 0.001 and 0.749 may land a
    // hair below the whole thousandth.
    QCOMPARE(stock(variant),
        before + qint64(std::llround(std::accumulate(returns.begin(), returns.end(), 0.0) * 1000)));
    // Nothing is left to return, and a return of a gram more is refused.
    QCOMPARE(saleForReturn(*f->db, sale.id)->items.at(line).returnableQty(), 0.0);
    QVERIFY_THROWS_EXCEPTION(AppError,
        postReturn(
            *f->db, { sale.id, { { item, 0, 0.001, 0, false } }, {}, {}, RefundMethod::AsPaid }, cashier));
}

Q_DECLARE_METATYPE(QList<ReturnLine>)

void TestReturns::refusalsWriteNothing_data()
{
    QTest::addColumn<bool>("withSale");
    QTest::addColumn<int>("user"); // 0 none, 1 owner, 2 cashier
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<ReturnLine>>("lines"); // sale_item_id is the line of the sale
    const QString more = texts::returns::moreThanSold(u"2"_s);
    QTest::newRow("more than sold") << true << 2 << QString() << more
                                    << QList<ReturnLine> { { 1, 0, 3, 0, false } };
    // The same item twice in one return: the two together are more than was sold.
    QTest::newRow("the same item twice")
        << true << 2 << QString() << texts::returns::moreThanSold(u"1"_s)
        << QList<ReturnLine> { { 1, 0, 1, 0, false }, { 0, 0, 0.5, 0, false }, { 1, 0, 1.5, 0, false } };
    QTest::newRow("zero") << true << 2 << QString() << texts::returns::qtyNotPositive()
                          << QList<ReturnLine> { { 0, 0, 0, 0, false } };
    QTest::newRow("nothing") << true << 2 << QString() << texts::returns::nothingToReturn()
                             << QList<ReturnLine> {};
    // 99 is no index into the three sale lines, so the test passes it on unchanged as an id that
    // the sale does not have.
    QTest::newRow("an item of another sale") << true << 2 << QString() << texts::returns::itemNotInSale()
                                             << QList<ReturnLine> { { 99, 0, 1, 0, false } };
    QTest::newRow("no receipt, cashier") << false << 2 << u"Подарок"_s << texts::returns::ownerOnly()
                                         << QList<ReturnLine> { { 0, 1, 1, 500, false } };
    QTest::newRow("no receipt, no user") << false << 0 << u"Подарок"_s << texts::returns::ownerOnly()
                                         << QList<ReturnLine> { { 0, 1, 1, 500, false } };
    // A note of blanks counts as missing. The user here is the owner, so the request gets past the
    // owner check and is refused for the note.
    QTest::newRow("no receipt, no note") << false << 1 << u"  "_s << texts::returns::noteRequired()
                                         << QList<ReturnLine> { { 0, 1, 1, 500, false } };
    QTest::newRow("no receipt, negative price")
        << false << 1 << u"Подарок"_s << texts::returns::negativePrice()
        << QList<ReturnLine> { { 0, 1, 1, -500, false } };
}

// Posts a sale for the rows without a receipt too, then sends the request and compares both the
// message and the row counts, so a refusal that left a partial document behind would fail.
void TestReturns::refusalsWriteNothing()
{
    QFETCH(bool, withSale);
    QFETCH(int, user);
    QFETCH(QString, note);
    QFETCH(QString, message);
    QFETCH(QList<ReturnLine>, lines);
    const PostedSale sale = sell();
    const QList<qint64> ids = items(sale.id);
    for (ReturnLine &line : lines) {
        // Turns the row's line index into a real id, which is unknown until the sale is posted.
        // The range check lets the deliberately wrong 99 through.
        if (withSale && line.sale_item_id >= 0 && line.sale_item_id < ids.size())
            line.sale_item_id = ids.at(line.sale_item_id);
        if (!withSale)
            line.variant_id = a;
    }
    // The receipts and the sale have already written movements, so these are compared with a count
    // taken beforehand; the two return tables start empty and are compared with 0.
    const qint64 movements = f->count(u"stock_movements"_s);
    const std::optional<qint64> who = user == 0 ? std::nullopt : std::optional(user == 1 ? owner : cashier);
    ReturnRequest request { withSale ? std::optional(sale.id) : std::nullopt, lines, {}, note,
        RefundMethod::AsPaid };
    try {
        postReturn(*f->db, request, who);
        QFAIL("the return was taken");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(f->count(u"returns"_s), 0);
    QCOMPARE(f->count(u"return_items"_s), 0);
    QCOMPARE(f->count(u"stock_movements"_s), movements);
}

void TestReturns::damagedGoodsAreWrittenOff()
{
    const PostedSale sale = sell();
    const QList<qint64> ids = items(sale.id);
    const qint64 before = stock(b);
    const PostedReturn r = postReturn(*f->db,
        { sale.id, { { ids.at(1), 0, 2, 0, true }, { ids.at(0), 0, 1, 0, false } }, u"Брак"_s, {},
            RefundMethod::AsPaid },
        cashier);
    // Back to stock and out again in the same document: the damaged goods leave the stock as it was.
    QCOMPARE(stock(b), before);
    QCOMPARE(stock(a), 10000);
    QList<QVariantList> movements;
    for (const Row &row : f->db->select(u"SELECT variant_id, delta, kind, reason, note FROM stock_movements "
                                        "WHERE return_id = ? ORDER BY id"_s,
             { r.id }))
        movements.append(row.values());
    // Ordered by id, this also fixes the sequence: the damaged line writes its return and
    // write-off before the next line starts. The request's reason becomes the note of the return
    // movements, while the write-off carries its own reason code and note.
    QCOMPARE(movements,
        (QList<QVariantList> { { b, 2.0, u"return"_s, QVariant(), u"Брак"_s },
            { b, -2.0, u"writeoff"_s, u"damaged"_s, texts::returns::damagedNote() },
            { a, 1.0, u"return"_s, QVariant(), u"Брак"_s } }));
    QCOMPARE(
        f->db->select(u"SELECT damaged FROM return_items WHERE return_id = ? ORDER BY id"_s, { r.id }).size(),
        2);
    QCOMPARE(texts::writeoff::reasons::label(u"damaged"), u"Повреждён"_s);
    QCOMPARE(f->db->select(u"SELECT reason, user_id, sale_id FROM returns"_s).first().values(),
        (QVariantList { u"Брак"_s, cashier, sale.id }));
}

void TestReturns::refundGoesBackAsPaid()
{
    const PostedSale sale = sell();
    const QList<qint64> ids = items(sale.id);
    // Cash first, up to the 7 029 paid in cash; the rest of the atlas's 12 015 to the card.
    const PostedReturn first = postReturn(
        *f->db, { sale.id, { { ids.at(0), 0, 1, 0, false } }, {}, {}, RefundMethod::AsPaid }, cashier);
    QCOMPARE(first.refund, Kopecks(12015));
    // 12 015 − 7 029 = 4 986 goes to the card.
    QCOMPARE(first.split, (RefundSplit { 7029, 4986 }));
    // No cash left to give back: the card.
    const PostedReturn second = postReturn(
        *f->db, { sale.id, { { ids.at(1), 0, 1, 0, false } }, {}, {}, RefundMethod::AsPaid }, cashier);
    QCOMPARE(second.split, (RefundSplit { 0, 2105 }));
    // The cashier may choose otherwise.
    const PostedReturn third = postReturn(
        *f->db, { sale.id, { { ids.at(1), 0, 1, 0, false } }, {}, {}, RefundMethod::Cash }, cashier);
    // An explicit Cash is not capped by the cash paid: the 7 029 has already gone back, yet the
    // whole 2 104 is paid in cash.
    QCOMPARE(third.split, (RefundSplit { 2104, 0 }));
    QCOMPARE(f->db->select(u"SELECT refund_cash, refund_card FROM returns ORDER BY id"_s).size(), 3);
    QCOMPARE(f->db->select(u"SELECT refund_cash, refund_card FROM returns WHERE id = ?"_s, { first.id })
                 .first()
                 .values(),
        (QVariantList { qint64(7029), qint64(4986) }));
}

// Returns the receipt in two uneven parts and checks that rounding neither gains nor loses a
// kopeck. The first part is 322 + 2 105 = 2 427, all cash. The second is 12 015 + 2 104 + 483 = 14
// 602: the remaining 4 602 of cash, then 10 000 to the card.
void TestReturns::everythingBackIsWhatWasPaid()
{
    const PostedSale sale = sell();
    const QList<qint64> ids = items(sale.id);
    postReturn(*f->db,
        { sale.id, { { ids.at(2), 0, 0.3, 0, false }, { ids.at(1), 0, 1, 0, false } }, {}, {},
            RefundMethod::AsPaid },
        cashier);
    postReturn(*f->db,
        { sale.id,
            { { ids.at(0), 0, 1, 0, false }, { ids.at(1), 0, 1, 0, false },
                { ids.at(2), 0, 0.45, 0, false } },
            {}, {}, RefundMethod::AsPaid },
        cashier);
    QCOMPARE(f->db->select(u"SELECT SUM(refund_kopecks) FROM return_items"_s).first().at(0).toLongLong(),
        sale.total);
    QCOMPARE(f->db->select(u"SELECT SUM(refund_cash) + SUM(refund_card) FROM returns"_s)
                 .first()
                 .at(0)
                 .toLongLong(),
        sale.total);
    QCOMPARE(
        f->db->select(u"SELECT SUM(refund_cash) FROM returns"_s).first().at(0).toLongLong(), Kopecks(7029));
}

void TestReturns::withoutReceipt()
{
    const qint64 before = stock(c);
    // Without a sale the line names the variant and its price, and AsPaid has no payment to
    // follow, so the refund is cash.
    const PostedReturn r = postReturn(*f->db,
        { std::nullopt, { { 0, c, 0.141, 12500, false }, { 0, a, 1, 250, false } }, {},
            u" Без чека, подарок "_s, RefundMethod::AsPaid },
        owner);
    QCOMPARE(r.refund, grossKopecks(0.141, 12500) + 250);
    // 0.141 × 12 500 = 1 762.5, rounded half up to 1 763.
    QCOMPARE(r.refund, Kopecks(1763 + 250));
    QCOMPARE(r.split, (RefundSplit { 2013, 0 }));
    QCOMPARE(stock(c), before + 141);
    // The note is stored without its outer spaces, and the movements below carry the same trimmed
    // text.
    QCOMPARE(f->db->select(u"SELECT sale_id, note, user_id FROM returns"_s).first().values(),
        (QVariantList { QVariant(), u"Без чека, подарок"_s, owner }));
    QCOMPARE(f->db->select(u"SELECT COUNT(*) FROM return_items WHERE sale_item_id IS NULL"_s)
                 .first()
                 .at(0)
                 .toLongLong(),
        2);
    QCOMPARE(f->db->select(u"SELECT note FROM stock_movements WHERE return_id = ? LIMIT 1"_s, { r.id })
                 .first()
                 .at(0),
        QVariant(u"Без чека, подарок"_s));
    const PostedReturn card = postReturn(
        *f->db, { std::nullopt, { { 0, a, 1, 250, false } }, {}, u"На карту"_s, RefundMethod::Card }, owner);
    QCOMPARE(card.split, (RefundSplit { 0, 250 }));
}

void TestReturns::salesOfTheDay()
{
    const PostedSale first = sell();
    const PostedSale second = postSale(*f->db, { { a, 1, 500, 0 } }, 0, std::nullopt);
    // Moves the first sale out of today; three days is more than a time zone difference between
    // the stored time and the local date could bridge.
    f->db->execute(u"UPDATE sales SET created_at = datetime('now', '-3 days') WHERE id = ?"_s, { first.id });
    // The :: is required: the new variable today is already in scope in its own initializer and
    // would hide the function.
    const QList<SaleListRow> today = salesOfDay(*f->db, ::today());
    QCOMPARE(today.size(), 1);
    QCOMPARE(today.first().id, second.id);
    // Numbering carries on from the backdated sale, so the only receipt of the day has number 2.
    QCOMPARE(today.first().receipt_no, 2);
    QCOMPARE(today.first().items, 1);
    QCOMPARE(today.first().total, Kopecks(500));
    const PostedSale third = postSale(*f->db, { { b, 1, 700, 0 } }, 0, cashier);
    const QList<SaleListRow> again = salesOfDay(*f->db, ::today());
    QCOMPARE(again.size(), 2);
    // The newest sale comes first.
    QCOMPARE(again.first().id, third.id);
    QCOMPARE(again.first().user_name, std::optional(u"Кира"_s));
}

// Runs on QCoreApplication, with no display needed. The .moc include below has to stay, since the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReturns)
#include "tst_returns.moc"
