// The stock list's model and sort at three catalogue sizes: a load (rows replaced) followed by the
// sort the page keeps, for each sortable column, as a keystroke in the search field costs it.
#include "gui/catalogue/stock_table_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QStringList kAdjectives { u"Тихий"_s, u"Красная"_s, u"Старый"_s, u"Морская"_s, u"Зимний"_s,
    u"Весёлая"_s, u"Забытый"_s, u"Снежная"_s, u"Лесной"_s, u"Ёлочная"_s, u"Северный"_s, u"Золотая"_s };
const QStringList kNouns { u"сад"_s, u"книга"_s, u"город"_s, u"сказка"_s, u"берег"_s, u"дорога"_s, u"ветер"_s,
    u"история"_s, u"остров"_s, u"песня"_s, u"дом"_s, u"звезда"_s, u"мост"_s, u"повесть"_s };
const QStringList kAuthors { u"Пушкин"_s, u"Толстой"_s, u"Чехов"_s, u"Ахматова"_s, u"Булгаков"_s,
    u"Гоголь"_s };

QList<StockRow> makeRows(int count)
{
    QRandomGenerator rng(42);
    QList<StockRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        StockRow r;
        r.variant_id = i + 1;
        r.product_id = i + 1;
        r.title = kAdjectives.at(int(rng.bounded(kAdjectives.size()))) + u' '
            + kNouns.at(int(rng.bounded(kNouns.size()))) + u' ' + QString::number(rng.bounded(100000));
        r.variant_name = u"Основной"_s;
        r.variant_count = 1;
        if (rng.bounded(4) != 0)
            r.author = kAuthors.at(int(rng.bounded(kAuthors.size())));
        r.unit = u"pcs"_s;
        r.sale_price = rng.bounded(1, 500000);
        r.qty = rng.bounded(-5, 50);
        r.min_stock = rng.bounded(5);
        rows.append(r);
    }
    std::sort(
        rows.begin(), rows.end(), [](const StockRow &a, const StockRow &b) { return a.title < b.title; });
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%-8s %-8s %12s %12s\n", "rows", "column", "wall", "cpu");
    for (int size : { 1000, 10000, 120000 }) {
        const QList<StockRow> rows = makeRows(size);
        StockTableModel model;
        // The title twice: the first load makes the collation keys, the next one (a keystroke that
        // brings the same rows back) finds them.
        const char *names[] = { "title", "title", "author", "price", "qty" };
        const int columns[] = { StockTableModel::Title, StockTableModel::Title, StockTableModel::Author,
            StockTableModel::Price, StockTableModel::Qty };
        for (int step = 0; step < 5; ++step) {
            const int column = columns[step];
            if (column != model.sortColumn())
                model.toggleSort(column);
            QElapsedTimer t;
            t.start();
            const std::clock_t cpu = std::clock();
            model.setRows(rows);
            (void)model.index(0, 0).data();
            // A shared machine stretches the wall time; the processor time is what the sort costs.
            std::printf("%-8d %-8s %9.1f ms %9.1f ms\n", size, names[step], t.nsecsElapsed() / 1e6,
                1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC);
        }
    }
    return 0;
}
