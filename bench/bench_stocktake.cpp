// The stocktake over the sample shop: a whole-shop count of every variant open in its screen
// (offscreen, over a real file), then different codes scanned as bursts of key presses and Enter sent
// through the window, each timed from the first key until the window's next paint of the rows shows
// it, stage by stage; then a count of 10 000 differences posted, timed around the one transaction.
//
// bench_stocktake [variants]   (120 000 by default, the shop `qelbo --demo=120000` makes)
#include "sample_stock.h"

#include "bench_timing.h"
#include "core/storage/savepoint.h"
#include "core/storage/stock_documents.h"
#include "core/storage/stocktake_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/style/theme.h"
#include "gui/scanning/scan_input.h"
#include "gui/shell/page_context.h"
#include "gui/stocktake/count_lines_model.h"
#include "gui/stocktake/count_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void windowKey(QWidget *window, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window->windowHandle(), &release);
}

// Tells that the table's rows were painted. A scan's time ends with the first paint of the rows after
// its row was put in place: the window's own next frame, which paints it.
class PaintWatch : public QObject {
public:
    bool painted = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Counts every variant of the file once, as a whole shop counted by hand would, in one document.
qint64 countEverything(Database &db, const QList<qint64> &variants, qint64 step)
{
    const qint64 count = startCount(db, CountScope::Shop, std::nullopt, std::nullopt);
    Savepoint document(db);
    for (qsizetype i = 0; i < variants.size(); ++i)
        setCountedQty(db, count, variants.at(i), double((i * step) % 4), std::nullopt);
    document.release();
    return count;
}

QList<qint64> variantIds(Database &db)
{
    QList<qint64> ids;
    for (const StockRow &row : listStock(db, {}))
        ids.append(row.variant_id);
    return ids;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QLoggingCategory::setFilterRules(
        u"qelbo.stocktake.info=false\nqelbo.scan.info=false\nqelbo.scan.debug=false"_s);
    const int variants = argc > 1 ? QByteArray(argv[1]).toInt() : 120000;

    QTemporaryDir dir;
    const QString path = dir.filePath(u"qelbo.db"_s);
    const QStringList barcodes = sample::buildStock(path, variants);
    std::printf("%d variants, %lld with a barcode\n", variants, qint64(barcodes.size()));

    qint64 count = 0;
    qint64 posting = 0;
    {
        const auto db = HostDatabase::open(path);
        const QList<qint64> ids = variantIds(*db);
        QElapsedTimer fill;
        fill.start();
        count = countEverything(*db, ids, 1);
        std::printf("a count of %lld lines stored in %.0f ms\n", qint64(ids.size()), double(fill.elapsed()));
        // The count to post: 10 000 lines, each one off its ledger either way.
        posting = startCount(*db, CountScope::Scanned, std::nullopt, std::nullopt);
        Savepoint document(*db);
        for (int i = 0; i < 10000 && i < ids.size(); ++i) {
            const qint64 v = ids.at(i);
            setCountedQty(
                *db, posting, v, std::max(0.0, currentQty(*db, v) + (i % 2 ? 1 : -1)), std::nullopt);
        }
        document.release();
    }

    Theme::instance();
    Storage storage([path] { return HostDatabase::open(path, {}); });
    PageContext context;
    context.storage = &storage;
    context.session.user.role = u"owner"_s;
    QWidget window;
    window.setProperty("themeRole", u"window"_s);
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    QElapsedTimer timer;
    timer.start();
    auto *view = new CountView(context, count, &window);
    layout->addWidget(view);
    window.show();
    while (view->model()->rowCount() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    std::printf(
        "the count's %d lines shown in %.0f ms\n", view->model()->rowCount(), double(timer.elapsed()));

    // Where a scan's time goes, stage by stage: the keys and Enter handled in the window, the code
    // found in the catalogue, the count stored and its row put in place, the row painted.
    struct Stage {
        const char *name;
        std::vector<double> wall;
        std::vector<double> cpu;
    };
    std::vector<Stage> stages { { "keys and Enter", {}, {} }, { "code looked up", {}, {} },
        { "count stored, row in place", {}, {} }, { "row painted", {}, {} } };
    double stageWall = 0;
    double stageCpu = 0;
    const auto stageEnd = [&stages, &stageWall, &stageCpu, &timer](size_t stage) {
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        const double cpu = benchTiming::threadCpuMs();
        stages[stage].wall.push_back(wall - stageWall);
        stages[stage].cpu.push_back(cpu - stageCpu);
        stageWall = wall;
        stageCpu = cpu;
    };
    PaintWatch rows;
    view->table()->viewport()->installEventFilter(&rows);
    int counted = 0;
    QObject::connect(view, &CountView::counted, [&counted, &stageEnd, &rows] {
        ++counted;
        rows.painted = false;
        stageEnd(2);
    });
    QObject::connect(view->scanInput(), &ScanInput::variantPicked, [&stageEnd] { stageEnd(1); });
    constexpr int kScans = 60;
    std::vector<double> shown;
    std::vector<double> shownCpu;
    for (int scan = 0; scan < kScans; ++scan) {
        {
            QEventLoop idle;
            QTimer::singleShot(120, &idle, &QEventLoop::quit);
            idle.exec();
        }
        view->scanInput()->focus();
        QCoreApplication::processEvents();
        const QString &code = barcodes.at(qsizetype(scan) * (barcodes.size() / kScans));
        const int before = counted;
        const double cpuStart = benchTiming::threadCpuMs();
        timer.start();
        stageWall = 0;
        stageCpu = cpuStart;
        for (const QChar c : code)
            windowKey(&window, int(c.unicode()), QString(c));
        windowKey(&window, Qt::Key_Return, u"\r"_s);
        stageEnd(0);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        giveUp.start(10000);
        while (counted == before || !rows.painted) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!giveUp.isActive()) {
                std::fprintf(stderr, "the scan of %s was never shown\n", qPrintable(code));
                return 1;
            }
        }
        stageEnd(3);
        shown.push_back(double(timer.nsecsElapsed()) / 1e6);
        shownCpu.push_back(benchTiming::threadCpuMs() - cpuStart);
    }
    for (const Stage &stage : stages)
        std::printf("  %-28s median %6.2f ms wall, %6.2f ms window thread\n", stage.name,
            benchTiming::median(stage.wall), benchTiming::median(stage.cpu));
    std::printf("scan to painted row over %d lines: median %.2f ms, worst %.2f ms\n",
        view->model()->rowCount(), benchTiming::median(shown), *std::max_element(shown.begin(), shown.end()));
    benchTiming::target("scan until its row is painted, median", benchTiming::median(shown), 16, "ms",
        benchTiming::median(shownCpu));
    benchTiming::target(
        "scan until its row is painted, worst", *std::max_element(shown.begin(), shown.end()), 16);
    delete view;

    const auto db = HostDatabase::open(path);
    timer.start();
    const CountPosting posted = postCount(*db, posting, false, std::nullopt);
    const double postMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("posted %lld write-offs and %lld received lines\n", posted.writeoffs, posted.receipt_lines);
    benchTiming::target("posting 10 000 differences", postMs, 2000);
    return 0;
}
