// Every item model of the screens, filled through the calls its screen makes, under Qt's model tester:
// a row count, an index or a signal that disagrees with the data stops the test there.

#include "core/storage/turnover_query.h"
#include "gui/kit/popups/popup_list_model.h"
#include "gui/receipt/receipt_lines_model.h"
#include "gui/reports/history_model.h"
#include "gui/reports/report_table_model.h"
#include "gui/reports/turnover_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// In this mode a failed model check ends in qFatal and aborts the whole process, so the slots
// after it do not run. Each tester is attached while its model is still empty and so sees the
// first filling too.
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

// The variant id doubles as the product id. Prices are whole hundredths: 333 stands for 3,33.
StockRow stockRow(qint64 variant, const QString &title, qint64 purchasePrice)
{
    StockRow r;
    r.variant_id = variant;
    r.product_id = variant;
    r.title = title;
    r.variant_name = u"Основной"_s;
    r.variant_count = 1;
    r.unit = u"pcs"_s;
    r.purchase_price = purchasePrice;
    return r;
}

// The id also becomes the last digit of the day in created_at, so keep it between 1 and 9; 10
// would give a three-digit day.
MovementRow movement(qint64 id, const QString &kind, double delta, std::optional<QString> reason = {})
{
    MovementRow r;
    r.id = id;
    r.created_at = u"2026-06-0%1 10:00:00"_s.arg(id);
    r.kind = kind;
    r.reason = std::move(reason);
    r.delta = delta;
    r.title = u"Азбука"_s;
    r.variant_name = u"Основной"_s;
    r.variant_count = 1;
    r.user_name = u"Анна"_s;
    return r;
}

// The stock starts at 10 and the end is derived from what was sold, so the row stays consistent: 3
// sold leaves 7.
TurnoverRow turnoverRow(qint64 variant, const QString &title, const QString &barcode, double sold)
{
    TurnoverRow r;
    r.variant_id = variant;
    r.title = title;
    r.variant_name = u"Основной"_s;
    r.variant_count = 1;
    r.barcode = barcode;
    r.start = 10;
    r.sold = sold;
    r.end = 10 - sold;
    return r;
}

} // namespace

// The slots share no state. In each one the model is declared before its tester, so the tester is
// destroyed first and never watches a dead model.
class TestItemModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void popupList();
    void reportTable();
    void history();
    void turnover();
    void receiptLines();
};

void TestItemModels::popupList()
{
    PopupListModel model;
    QAbstractItemModelTester tester(&model, kFatal);
    PopupItem checked;
    checked.text = u"Штуки"_s;
    checked.checkable = true;
    checked.checked = true;
    PopupItem disabled;
    disabled.text = u"Граммы"_s;
    disabled.secondaryText = u"вес"_s;
    disabled.detailText = u"0,5"_s;
    disabled.iconName = u"scale"_s;
    disabled.tone = Token::Muted;
    disabled.enabled = false;
    PopupItem create;
    create.text = u"Создать"_s;
    create.separatorAbove = true;
    model.setItems({ checked, disabled, create });
    QCOMPARE(model.rowCount(), 3);
    // Going to empty and back makes the tester check both the loss of all rows and a refill from
    // none.
    model.setItems({});
    model.setItems({ create });
    QCOMPARE(model.index(0, 0).data().toString(), u"Создать"_s);
}

void TestItemModels::reportTable()
{
    ReportTableModel model({ u"День"_s, u"Чеков"_s, u"Выручка"_s });
    QAbstractItemModelTester tester(&model, kFatal);
    // A cell pairs the text shown with a raw value of its own type, and each line has as many
    // cells as there are headers.
    model.setLines({ { { u"01.06"_s, u"2026-06-01"_s }, { u"3"_s, 3 }, { u"99,90\u00a0₽"_s, 99.9 } },
        { { u"02.06"_s, u"2026-06-02"_s }, { u"1"_s, 1 }, { u"−5,00\u00a0₽"_s, -5.0, true } } });
    QCOMPARE(model.rowCount(), 2);
    model.setLines({});
    QCOMPARE(model.rowCount(), 0);
}

void TestItemModels::history()
{
    HistoryModel model;
    QAbstractItemModelTester tester(&model, kFatal);
    model.setRows({ movement(1, u"receipt"_s, 5), movement(2, u"sale"_s, -1),
        movement(3, u"writeoff"_s, -2, u"damage"_s) });
    QCOMPARE(model.rowCount(), 3);
    model.setRows({ movement(4, u"adjustment"_s, 0.5) });
    // Row 0 now holds id 4, which shows that setRows replaces the earlier three rows and does not
    // append to them.
    QCOMPARE(model.index(0, 0).data(HistoryModel::IdRole).toLongLong(), 4);
    // A sale's row names its receipt; a return's row its receipt before what the cashier wrote.
    MovementRow sold = movement(5, u"sale"_s, -1);
    sold.receipt_no = u"000153"_s;
    MovementRow returned = movement(6, u"return"_s, 1);
    returned.receipt_no = u"2-000007"_s;
    returned.note = u"Брак"_s;
    model.setRows({ sold, returned, movement(7, u"return"_s, 1) });
    QCOMPARE(model.index(0, HistoryModel::Note).data().toString(), u"Чек № 000153"_s);
    QCOMPARE(model.index(1, HistoryModel::Note).data().toString(), u"Чек № 2-000007 · Брак"_s);
    // With neither a receipt number nor a note the text is empty, with no prefix or separator left
    // over.
    QCOMPARE(model.index(2, HistoryModel::Note).data().toString(), QString());
    model.setRows({});
}

void TestItemModels::turnover()
{
    TurnoverModel model;
    QAbstractItemModelTester tester(&model, kFatal);
    // The third row covers the sparse case: no barcode and nothing sold.
    const QList<TurnoverRow> rows { turnoverRow(1, u"Азбука"_s, u"4601"_s, 3),
        turnoverRow(2, u"Букварь"_s, u"4602"_s, 1), turnoverRow(3, u"Ёлка"_s, {}, 0) };
    // The search texts are built from the same list that is passed beside them, so the two
    // arguments describe the same rows.
    model.setRows(rows, turnoverSearchTexts(rows));
    QCOMPARE(model.rowCount(), 1 + 3); // the totals line first
    model.setSearch(u"букв"_s);
    // The lower-case search finds the capitalised title, and shownRows leaves out the totals line
    // that rowCount includes.
    QCOMPARE(model.shownRows().size(), 1);
    model.setSearch(u"нет такого"_s);
    QCOMPARE(model.shownRows().size(), 0);
    // Clearing the search first brings all three rows back, so the next call empties a full model,
    // not a filtered one.
    model.setSearch({});
    model.setRows({}, {});
}

// The delivery's lines change one at a time as the owner scans, types and removes.
void TestItemModels::receiptLines()
{
    ReceiptLinesModel model;
    QAbstractItemModelTester tester(&model, kFatal);
    QCOMPARE(model.addRow(stockRow(1, u"Азбука"_s, 333)), 0);
    QCOMPARE(model.addRow(stockRow(2, u"Букварь"_s, 500)), 1);
    // addRow returns the line's row, and a variant already listed gives its old row, 0, with the
    // quantity raised to 2.
    QCOMPARE(model.addRow(stockRow(1, u"Азбука"_s, 333)), 0); // one more of a line already there
    QVERIFY(model.setData(model.index(1, ReceiptLinesModel::QtyColumn), u"2,5"_s));
    QVERIFY(model.setData(model.index(1, ReceiptLinesModel::PriceColumn), u"4,00"_s));
    // The first line gives 2 × 333 = 666. The second, with both values typed over, gives 2,5 × 400
    // = 1000, so the total is 1666.
    QCOMPARE(model.total(), 2 * 333 + 1000);
    model.addRow(stockRow(3, u"Ёлка"_s, 100));
    model.removeLine(1);
    QCOMPARE(model.rowCount(), 2);
    // Removing row 1 moved variant 3 up from row 2. A remembered position of 2 would be out of
    // date here.
    QCOMPARE(model.addRow(stockRow(3, u"Ёлка"_s, 100)), 1); // its place follows the removal
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    // Nothing is compared after this call; the tester alone checks the insertion into the cleared
    // model.
    model.addRow(stockRow(2, u"Букварь"_s, 500));
}

// The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestItemModels)
#include "tst_item_models.moc"
