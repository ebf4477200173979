// The stock list's model and sort at three catalogue sizes: a load (rows replaced) followed by the
// sort the page keeps, for each sortable column, as a keystroke in the search field costs it.
#include "core/demo/demo_shop.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "gui/catalogue/stock_table_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The stock list of the sample shop of this size, as the page receives it.
QList<StockRow> makeRows(int count)
{
    QTemporaryDir dir;
    auto db = HostDatabase::open(dir.filePath(u"qelbo.db"_s));
    DemoShopOptions options;
    options.variants = count;
    options.days = 7;
    DemoShop(options).fill(*db);
    return listStock(*db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%-8s %-8s %12s %12s\n", "rows", "column", "wall", "cpu");
    for (int size : { 1200, 12000, 120000 }) {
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
