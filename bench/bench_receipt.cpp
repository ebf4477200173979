// The goods receipt drawer with a long delivery: how long one more scanned line takes, in the model
// alone and with the table laid out and painted again, and a repeat scan of a line in the middle.
#include "bench_timing.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/receipt/receipt_drawer.h"
#include "gui/receipt/receipt_lines_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchTiming::threadCpuMs;

StockRow bookRow(int i)
{
    StockRow row;
    row.variant_id = i + 1;
    row.product_id = i + 1;
    row.title = u"Книга номер %1 с названием средней длины"_s.arg(i);
    row.variant_name = u"Основной"_s;
    row.variant_count = 1;
    row.barcode = u"2000000%1"_s.arg(i, 6, 10, QLatin1Char('0'));
    row.unit = u"pcs"_s;
    row.purchase_price = 25000 + i;
    row.sale_price = 45000;
    return row;
}

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back() };
}

void print(const char *what, const Figures &f)
{
    std::printf("%-58s median %7.3f ms  p95 %7.3f ms  max %7.3f ms\n", what, f.median, f.p95, f.max);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"qelbo.db"_s);
    HostDatabase::open(path);
    Storage storage([path] { return HostDatabase::open(path); });

    constexpr int kLines = 300;
    const int kRounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto *drawer = new ReceiptDrawer(&storage, &window, std::nullopt);
    drawer->open();
    QCoreApplication::processEvents();
    for (int i = 0; i < kLines; ++i)
        drawer->addPickedRow(bookRow(i));
    QCoreApplication::processEvents();
    DataTable *table = drawer->table();
    ReceiptLinesModel *lines = drawer->lines();

    std::vector<double> modelOnly, withView, repeat, withViewCpu;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        // The 301st line, model alone.
        timer.start();
        lines->addRow(bookRow(kLines + round));
        modelOnly.push_back(timer.nsecsElapsed() / 1e6);
        lines->removeLine(kLines);
        QCoreApplication::processEvents();

        // The 301st line as a scan brings it: the model, scrolling to it, and the event loop's turn
        // that lays the table out and paints it.
        timer.start();
        const double cpu = threadCpuMs();
        drawer->addPickedRow(bookRow(kLines + round));
        QCoreApplication::processEvents();
        withView.push_back(timer.nsecsElapsed() / 1e6);
        withViewCpu.push_back(threadCpuMs() - cpu);
        lines->removeLine(kLines);
        QCoreApplication::processEvents();

        // One more of a line in the middle: scrolled back to it and painted.
        timer.start();
        drawer->addPickedRow(bookRow(kLines / 2));
        QCoreApplication::processEvents();
        repeat.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("delivery of %d lines, %d rounds; table viewport %dx%d\n", kLines, kRounds,
        table->viewport()->width(), table->viewport()->height());
    print("new line, model update", summarise(modelOnly));
    print("new line, model + scroll + layout + paint", summarise(withView));
    print("  the same, processor time", summarise(withViewCpu));
    print("repeat scan of line 150, model + scroll + paint", summarise(repeat));
    // A scanned line is painted as fast as the cash desk's, however long the delivery.
    benchTiming::target("new line of a 300-line delivery until painted", summarise(withView).median, 5, "ms",
        summarise(withViewCpu).median);
    delete drawer;
    return 0;
}
