// The stock list's table model and its sort over rows from a real catalogue file.

#include "core/storage/catalogue_repository.h"
#include "core/storage/stock_snapshot.h"
#include "gui/catalogue/stock_collation.h"
#include "gui/catalogue/stock_table_model.h"
#include "support/repository_fixture.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <thread>

namespace {

// Tests StockTableModel without a window, reading its cells through the data roles and checking
// the order its sorts give. This helper makes a row that is a product of its own, with one variant
// and the same id for both, so an id is enough to tell where a row went. Rows are passed in by
// setRows, or put in order beforehand by prepare and passed in by setListing. Larger orders are
// compared with a plain stable sort worked out in the test, smaller ones with a written list.
StockRow row(qint64 id, const QString &title, std::optional<QString> author, qint64 price, double qty)
{
    StockRow r;
    r.variant_id = id;
    r.product_id = id;
    r.title = title;
    r.variant_name = QStringLiteral("Основной");
    r.variant_count = 1;
    r.author = std::move(author);
    r.unit = QStringLiteral("pcs");
    r.sale_price = price;
    r.qty = qty;
    return r;
}

// Reads the raw values from top to bottom as strings, so a price appears as "9900" without any
// formatting and the list shows the sorted order.
QStringList column(const StockTableModel &model, int col)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, col).data(StockTableModel::RawValueRole).toString();
    return out;
}

} // namespace

// The tests share no state: each one builds its own model, and variantsAreLabelledRows alone opens
// a catalogue for its rows.
class TestStockTableModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lowMark_data();
    void lowMark();
    void variantsAreLabelledRows();
    void authorSortWithNullsBothWays();
    void priceSortsAsNumbers();
    void titleSortIsRussianAndStable();
    void manyTitlesSortAsOneCollatorSortsThem();
    void headerArrows();
    void listingPreparedOnAnotherThread();
    void titleSortOfASelection_data();
    void titleSortOfASelection();
    void modelTester();
};

// The cases fit one rule: a quantity below the minimum is marked, as Out at zero or less and as
// Low otherwise. So 5 of 5 and 0 of 0 are normal, while -1 of 0 is Out although no minimum is set.
void TestStockTableModel::lowMark_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("minimum");
    // The level travels as an int, the form in which LevelRole is read back.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("accessible");
    QTest::newRow("0 of 0") << 0.0 << 0.0 << int(QtyMark::Level::Normal) << QStringLiteral("0 шт");
    QTest::newRow("0 of 1") << 0.0 << 1.0 << int(QtyMark::Level::Out) << QStringLiteral("0 шт · Мало");
    QTest::newRow("2 of 5") << 2.0 << 5.0 << int(QtyMark::Level::Low) << QStringLiteral("2 шт · Мало");
    QTest::newRow("-1 of 0") << -1.0 << 0.0 << int(QtyMark::Level::Out) << QStringLiteral("-1 шт · Мало");
    QTest::newRow("5 of 5") << 5.0 << 5.0 << int(QtyMark::Level::Normal) << QStringLiteral("5 шт");
}

void TestStockTableModel::lowMark()
{
    QFETCH(double, qty);
    QFETCH(double, minimum);
    QFETCH(int, level);
    QFETCH(QString, accessible);
    StockRow r = row(1, QStringLiteral("Нос"), std::nullopt, 100, qty);
    r.min_stock = minimum;
    StockTableModel model;
    model.setRows({ r });
    const QModelIndex cell = model.index(0, StockTableModel::Qty);
    QCOMPARE(cell.data(StockTableModel::LevelRole).toInt(), level);
    QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), accessible);
    // The hint names the minimum and not the quantity, so 2 of 5 gives "Мало · минимум 5 шт". A
    // normal cell has an empty hint.
    QCOMPARE(cell.data(StockTableModel::LowHintRole).toString(),
        level == int(QtyMark::Level::Normal)
            ? QString()
            : QStringLiteral("Мало · минимум ") + QString::number(minimum) + QStringLiteral(" шт"));
}

// Three variants of one product become three rows, each labelled with title and variant name. The
// titles are equal, so the sort leaves them in the order they were saved, which is not
// alphabetical.
void TestStockTableModel::variantsAreLabelledRows()
{
    RepositoryFixture f;
    ProductRecord p;
    p.title = QStringLiteral("Мастер и Маргарита");
    p.min_stock = 3;
    for (const char *name : { "Твёрдая", "Мягкая", "Подарочная" })
        p.variants.append({ 0, QString::fromUtf8(name), {}, {}, 0, 50000 });
    const qint64 id = saveProduct(*f.db, p);
    const QList<qint64> variants = f.variantIds(id);
    // Against the minimum of 3 the variants hold 5, 2 and nothing, which gives Normal, Low and
    // Out. The third has no movement at all and still gets its row.
    f.addMovement(variants.at(0), 5);
    f.addMovement(variants.at(1), 2);
    StockTableModel model;
    model.setRows(listStock(*f.db));
    QCOMPARE(model.rowCount(), 3);
    const QStringList labels { QStringLiteral("Мастер и Маргарита · Твёрдая"),
        QStringLiteral("Мастер и Маргарита · Мягкая"), QStringLiteral("Мастер и Маргарита · Подарочная") };
    const QList<int> levels { int(QtyMark::Level::Normal), int(QtyMark::Level::Low),
        int(QtyMark::Level::Out) };
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(model.index(r, StockTableModel::Title).data().toString(), labels.at(r));
        QCOMPARE(model.index(r, StockTableModel::Qty).data(StockTableModel::LevelRole).toInt(), levels.at(r));
    }
}

// Rows without an author come first when ascending and last when descending. The two of them, "Б"
// and "Г", keep their load order both ways, so descending is not simply the ascending list
// reversed.
void TestStockTableModel::authorSortWithNullsBothWays()
{
    StockTableModel model;
    model.setRows({ row(1, QStringLiteral("А"), QStringLiteral("Толстой"), 1, 1),
        row(2, QStringLiteral("Б"), std::nullopt, 1, 1),
        row(3, QStringLiteral("В"), QStringLiteral("Булгаков"), 1, 1),
        row(4, QStringLiteral("Г"), std::nullopt, 1, 1) });
    // The first toggle of a column sorts it ascending, the next one on the same column turns it
    // round.
    model.toggleSort(StockTableModel::Author);
    QCOMPARE(column(model, StockTableModel::Title),
        (QStringList { QStringLiteral("Б"), QStringLiteral("Г"), QStringLiteral("В"), QStringLiteral("А") }));
    model.toggleSort(StockTableModel::Author);
    // Descending keeps equal rows in load order too.
    QCOMPARE(column(model, StockTableModel::Title),
        (QStringList { QStringLiteral("А"), QStringLiteral("В"), QStringLiteral("Б"), QStringLiteral("Г") }));
}

void TestStockTableModel::priceSortsAsNumbers()
{
    StockTableModel model;
    model.setRows({ row(1, QStringLiteral("Дорогая"), std::nullopt, 10000, 1),
        row(2, QStringLiteral("Дешёвая"), std::nullopt, 9900, 1),
        row(3, QStringLiteral("Средняя"), std::nullopt, 100000, 1) });
    // Compared as text, "10000" and "100000" would come before "9900".
    model.toggleSort(StockTableModel::Price);
    QCOMPARE(column(model, StockTableModel::Price),
        (QStringList { QStringLiteral("9900"), QStringLiteral("10000"), QStringLiteral("100000") }));
}

void TestStockTableModel::titleSortIsRussianAndStable()
{
    // No sort is chosen here: a new model sorts by title, ascending.
    StockTableModel model;
    // Byte order would put "ё" after "я"; Russian collation puts it with "е", before "ж".
    model.setRows({ row(1, QStringLiteral("ёлка"), std::nullopt, 1, 1),
        row(2, QStringLiteral("яблоко"), std::nullopt, 1, 1),
        row(3, QStringLiteral("Жук"), std::nullopt, 1, 1),
        row(4, QStringLiteral("ёлка"), std::nullopt, 2, 1) });
    QCOMPARE(column(model, StockTableModel::Title),
        (QStringList { QStringLiteral("ёлка"), QStringLiteral("ёлка"), QStringLiteral("Жук"),
            QStringLiteral("яблоко") }));
    // The two equal titles are told apart by their ids: 1 was loaded before 4 and must stay ahead
    // of it.
    QCOMPARE(model.index(0, 0).data(StockTableModel::VariantIdRole).toLongLong(), 1);
    QCOMPARE(model.index(1, 0).data(StockTableModel::VariantIdRole).toLongLong(), 4);
}

// A whole catalogue's thousands of titles get their collation keys in stretches on pool threads;
// the order is still the one a single collator gives, equal titles in list order.
void TestStockTableModel::manyTitlesSortAsOneCollatorSortsThem()
{
    // The stems mix upper and lower case, "ё" with "е", Latin with Cyrillic and a leading number,
    // so comparing code points would give another order.
    const QStringList stems { QStringLiteral("ёлка"), QStringLiteral("Елка"), QStringLiteral("жук"),
        QStringLiteral("Apple"), QStringLiteral("яблоко"), QStringLiteral("10 книг"), QStringLiteral("Ёж") };
    QList<StockRow> rows;
    // Multiplying by 7919 scatters the numbers, so the rows don't arrive sorted: i = 1 gives 1919
    // and i = 2 gives 3838. The product stays near 71 million at most, well within an int.
    for (int i = 0; i < 9000; ++i)
        rows.append(
            row(i + 1, stems.at(i % stems.size()) + QString::number((i * 7919) % 6000), std::nullopt, i, 1));
    QList<StockRow> expected = rows;
    const QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    // The reference compares the titles directly with one collator on one thread, and the stable
    // sort keeps ties in list order.
    std::stable_sort(expected.begin(), expected.end(),
        [&collator](const StockRow &a, const StockRow &b) { return collator.compare(a.title, b.title) < 0; });
    QStringList expectedTitles;
    for (const StockRow &r : std::as_const(expected))
        expectedTitles << r.title;

    StockTableModel model;
    model.setRows(rows);
    QCOMPARE(column(model, StockTableModel::Title), expectedTitles);
    // Checks the row behind the first title as well, since the titles alone would not show a row
    // carrying the wrong data.
    QCOMPARE(
        model.index(0, 0).data(StockTableModel::VariantIdRole).toLongLong(), expected.first().variant_id);
}

// The arrow stands at the sorted column alone. A new model starts with the title ascending, a
// second toggle turns the arrow, and choosing another column starts ascending there and clears the
// old one.
void TestStockTableModel::headerArrows()
{
    StockTableModel model;
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название ↑"));
    model.toggleSort(0);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название ↓"));
    model.toggleSort(StockTableModel::Qty);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
    QCOMPARE(model.headerData(StockTableModel::Qty, Qt::Horizontal).toString(), QStringLiteral("Остаток ↑"));
}

void TestStockTableModel::listingPreparedOnAnotherThread()
{
    // The page puts its loads in order on the storage thread with the collation it shares with the
    // model; a listing made for the sort on screen is taken as it is, one made for another is sorted
    // again, and a load with a title never seen before gets fresh places for all.
    auto collation = std::make_shared<StockCollation>();
    // The model gets the same collation object that prepare uses below, so both work from one set
    // of title places.
    StockTableModel model(nullptr, collation);
    const QList<StockRow> first { row(1, QStringLiteral("Жук"), std::nullopt, 300, 1),
        row(2, QStringLiteral("Жук"), std::nullopt, 100, 1),
        row(3, QStringLiteral("ёлка"), std::nullopt, 200, 1) };
    // The thread is joined before the listing is returned, so the references it captures stay
    // valid and the collation is never used by two threads at once. setListing itself then runs on
    // the test's thread.
    auto prepareAside = [&collation](const QList<StockRow> &rows, int column) {
        StockTableModel::Listing listing;
        std::thread([&] {
            listing = StockTableModel::prepare(rows, column, Qt::AscendingOrder, *collation);
        }).join();
        return listing;
    };
    model.setListing(prepareAside(first, StockTableModel::Title));
    QCOMPARE(column(model, StockTableModel::Title),
        (QStringList { QStringLiteral("ёлка"), QStringLiteral("Жук"), QStringLiteral("Жук") }));
    // Variant 2 is the second "Жук" and so stands in row 2 after "ёлка" and the first "Жук". An id
    // that is not in the list gives -1.
    QCOMPARE(model.rowOfVariant(2), 2);
    QCOMPARE(model.rowOfVariant(99), -1);

    model.toggleSort(StockTableModel::Price);
    // The listing was ordered by title while the model sorts by price. The model's own sort wins,
    // giving 100, 200, 300.
    model.setListing(prepareAside(first, StockTableModel::Title));
    QCOMPARE(column(model, StockTableModel::Price),
        (QStringList { QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300") }));

    model.toggleSort(StockTableModel::Title);
    QList<StockRow> second = first;
    // "Азбука" sorts ahead of the titles already known, so places handed out earlier can't simply
    // be continued at the end.
    second.append(row(4, QStringLiteral("Азбука"), std::nullopt, 50, 1));
    model.setListing(prepareAside(second, StockTableModel::Title));
    QCOMPARE(column(model, StockTableModel::Title),
        (QStringList { QStringLiteral("Азбука"), QStringLiteral("ёлка"), QStringLiteral("Жук"),
            QStringLiteral("Жук") }));
    // After the new places the two equal titles still keep list order: variant 1 comes first, in
    // row 2.
    QCOMPARE(model.index(2, 0).data(StockTableModel::VariantIdRole).toLongLong(), 1);
}

// A search's rows are put in title order out of the whole snapshot's order: a few of them by sorting,
// many by picking them out in one pass. Either way the table shows what sorting those rows alone by
// their collation places shows, ties (equal titles, "е" against "ё" aside) in list order, both ways.
void TestStockTableModel::titleSortOfASelection_data()
{
    QTest::addColumn<int>("every"); // the selection keeps every n-th row of the list
    QTest::addColumn<int>("order");
    // Of the 240 rows these steps keep 240, 120, 80 and 6, from the whole list down to a handful.
    for (const int every : { 1, 2, 3, 40 }) {
        QTest::addRow("every %d, ascending", every) << every << int(Qt::AscendingOrder);
        QTest::addRow("every %d, descending", every) << every << int(Qt::DescendingOrder);
    }
}

void TestStockTableModel::titleSortOfASelection()
{
    QFETCH(int, every);
    QFETCH(int, order);
    const QStringList titles { QStringLiteral("Жук"), QStringLiteral("ёлка"), QStringLiteral("Ёлка"),
        QStringLiteral("елка"), QStringLiteral("Азбука"), QStringLiteral("apple"), QStringLiteral("Жук"),
        QStringLiteral("жук"), QStringLiteral("Яблоко"), QStringLiteral("10 книг") };
    QList<StockRow> list;
    // Steps of 7 over ten titles reach each of them in turn, so each entry is used 24 times and
    // there are plenty of ties. "Жук" is listed twice and so occurs 48 times.
    for (int i = 0; i < 240; ++i)
        list.append(row(i + 1, titles.at((qsizetype(i) * 7) % titles.size()), std::nullopt, i, 1));
    // The kept list's order: titles by their code points, then ids.
    std::stable_sort(
        list.begin(), list.end(), [](const StockRow &a, const StockRow &b) { return a.title < b.title; });
    // The selection refers to the snapshot by index. The indexes are added in rising order, so
    // list order and index order are the same.
    StockSelection selection = StockSelection::of(list);
    std::vector<int> kept;
    for (int i = 0; i < int(list.size()); i += every)
        kept.push_back(i);
    selection.rows = kept;

    StockCollation collation;
    const QList<StockRow> picked = selection.toList();
    // One rank for each picked row, and titles that count as equal share a rank. Comparing ranks
    // is then enough for the sort.
    const std::vector<quint32> places = collation.places(picked, StockCollation::Text::Title);
    std::vector<int> expected(picked.size());
    std::iota(expected.begin(), expected.end(), 0);
    // Descending swaps the two sides of the comparison and does not reverse the result, so the
    // stable sort still leaves ties in list order.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? places[size_t(a)] < places[size_t(b)]
                                           : places[size_t(b)] < places[size_t(a)];
    });
    QList<qint64> expectedIds;
    for (const int i : expected)
        expectedIds.append(picked.at(i).variant_id);

    const StockTableModel::Listing listing
        = StockTableModel::prepare(selection, StockTableModel::Title, Qt::SortOrder(order), collation);
    // The listing's order holds indexes into the whole snapshot, while the expected order holds
    // indexes into the picked rows. Both are turned into variant ids before they are compared.
    QList<qint64> ids;
    for (const int i : listing.order)
        ids.append(selection.snapshot->at(i).variant_id);
    QCOMPARE(ids, expectedIds);
}

void TestStockTableModel::modelTester()
{
    StockTableModel model;
    // Attached before the first change, so it watches the signals and indexes of each step below
    // and reports a broken model rule as a test failure.
    QAbstractItemModelTester sourceTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows({ row(1, QStringLiteral("А"), QStringLiteral("Я"), 3, 1),
        row(2, QStringLiteral("Б"), std::nullopt, 2, -1) });
    model.setHighlightedProduct(2);
    model.toggleSort(StockTableModel::Qty);
    // Emptying the list while a sort and a highlight are set, then filling it again, takes the
    // model through zero rows in both directions.
    model.setRows({});
    model.setRows({ row(3, QStringLiteral("В"), std::nullopt, 1, 0) });
}

QTEST_MAIN(TestStockTableModel)
#include "tst_stock_table_model.moc"
