// The stock list as the user meets it, offscreen, over a real catalogue file: the page's first load
// (rows, low count, categories and authors on screen), then twenty keystrokes in its search field,
// each timed from the key until the table holds the new rows and has painted them. Each keystroke is
// split into the wait for the storage thread, the model taking and sorting the rows, and the paint.
//
// bench_stock_page [variants [folder]]   (120 000 by default; 1 000 000 has targets of its own; the
// folder keeps the database as qelbo-N.db for a look at it afterwards, and a later run reuses it: a
// file `qelbo --demo=N` made may be put there under that name, which spares the ten minutes of
// making the large shop)
#include "sample_stock.h"

#include "bench_timing.h"
#include "core/storage/storage.h"
#include "gui/catalogue/stock_page.h"
#include "gui/catalogue/stock_table_model.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/page_context.h"
#include "gui/shell/router.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchTiming::processCpuMs;

struct Split {
    double total = 0;
    double cpu = 0;
    double storage = 0; // key until the model starts taking the rows
    double model = 0; // the model's reset and sort
    double paint = 0; // the event loop's turn that lays out and paints
    int rows = 0;
    QString text;
};

// Runs the event loop until the page has applied a list, then once more for the paint.
void waitForRows(StockPage *page)
{
    QEventLoop loop;
    const auto connection = QObject::connect(page, &StockPage::rowsApplied, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
}

void press(QLineEdit *edit, const QString &key)
{
    if (key == u"\b"_s) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        return;
    }
    // This Qt's keyClick asserts on Cyrillic; a press and release carrying the character works.
    QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, key, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, key, Qt::NoModifier);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int variants = argc > 1 ? QByteArray(argv[1]).toInt() : 120000;

    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) + u"/qelbo-%1.db"_s.arg(variants)
                                  : dir.filePath(u"qelbo.db"_s);
    const bool reuse = argc > 2 && QFile::exists(path);
    QElapsedTimer built;
    built.start();
    if (!reuse) {
        QFile::remove(path);
        sample::buildStock(path, variants);
    } else {
        // A kept file an earlier build made is brought to this build's migrations (and statistics)
        // first, as the application's start does, outside the timed load.
        HostDatabase::open(path);
    }
    // The targets grow with the catalogue only at a million variants.
    const bool million = variants >= 1000000;
    if (reuse)
        std::printf("%d variants (the file kept in the folder)\n", variants);
    else
        std::printf("%d variants (built in %.1f s)\n", variants, double(built.elapsed()) / 1000.0);

    Theme::instance();
    Storage storage([path] { return HostDatabase::open(path, {}); });
    Router router;
    router.navigate(u"/stock"_s);
    PageContext context;
    context.storage = &storage;
    context.router = &router;
    context.session.user.id = 1;
    context.session.user.role = u"owner"_s;

    QWidget window;
    window.setProperty("themeRole", u"window"_s);
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(28, 24, 28, 24);
    auto *page = new StockPage(context, &window);
    layout->addWidget(page);

    // The first load: the storage thread opens the file, then the three loads run in turn; the list
    // is the last of them, so when it is applied the count and the choices are on screen too.
    QElapsedTimer timer;
    timer.start();
    double cpu = processCpuMs();
    // The first rows count as painted once the table has painted them, forced at once.
    double firstRows = -1, firstRowsCpu = -1;
    int firstRowCount = 0;
    const auto early = QObject::connect(page, &StockPage::firstRowsApplied, [&] {
        page->table()->viewport()->repaint();
        firstRows = double(timer.nsecsElapsed()) / 1e6;
        firstRowsCpu = processCpuMs() - cpu;
        firstRowCount = page->stockModel()->rowCount();
    });
    window.show();
    waitForRows(page);
    QCoreApplication::processEvents();
    QObject::disconnect(early);
    const double firstLoad = double(timer.nsecsElapsed()) / 1e6;
    const double firstLoadCpu = processCpuMs() - cpu;
    if (firstRows < 0) {
        // No first rows ahead of the list: the whole list was the first thing painted.
        firstRows = firstLoad;
        firstRowsCpu = firstLoadCpu;
        firstRowCount = page->stockModel()->rowCount();
    }
    std::printf(
        "first rows on screen %8.1f ms (cpu %.1f), %d rows\n", firstRows, firstRowsCpu, firstRowCount);
    std::printf("first load on screen (open, rows, low count, categories, authors, sort, paint) %8.1f ms "
                "(cpu %.1f), %d rows\n",
        firstLoad, firstLoadCpu, page->stockModel()->rowCount());
    benchTiming::target("first load, first rows painted", firstRows, million ? 300 : 150, "ms", firstRowsCpu);
    benchTiming::target("first load, whole list ready", firstLoad, million ? 4000 : 500, "ms", firstLoadCpu);

    QLineEdit *edit = page->searchInput()->lineEdit();
    edit->setFocus();
    QCoreApplication::processEvents();

    double resetAt = 0;
    QObject::connect(page->stockModel(), &QAbstractItemModel::modelAboutToBeReset,
        [&] { resetAt = double(timer.nsecsElapsed()) / 1e6; });
    double appliedAt = 0;
    QObject::connect(page, &StockPage::rowsApplied, [&] { appliedAt = double(timer.nsecsElapsed()) / 1e6; });

    // Typing a word, refining it, and deleting back to the whole list, twice and a half.
    const QStringList keys { u"м"_s, u"о"_s, u"р"_s, u"с"_s, u"\b"_s, u"\b"_s, u"\b"_s, u"\b"_s };
    std::vector<Split> splits;
    for (int i = 0; i < 20; ++i) {
        const QString &key = keys.at(i % keys.size());
        timer.start();
        cpu = processCpuMs();
        press(edit, key);
        waitForRows(page);
        QCoreApplication::processEvents();
        const double end = double(timer.nsecsElapsed()) / 1e6;
        splits.push_back({ end, processCpuMs() - cpu, resetAt, appliedAt - resetAt, end - appliedAt,
            page->stockModel()->rowCount(), edit->text() });
    }
    std::printf("%-4s %-8s %8s %10s %10s %10s %10s %10s\n", "key", "search", "rows", "total ms", "cpu",
        "storage", "model", "paint");
    for (size_t i = 0; i < splits.size(); ++i) {
        const Split &s = splits[i];
        std::printf("%-4zu %-8s %8d %10.1f %10.1f %10.1f %10.1f %10.1f\n", i + 1,
            qPrintable(s.text.isEmpty() ? u"(empty)"_s : s.text), s.rows, s.total, s.cpu, s.storage, s.model,
            s.paint);
    }
    std::vector<double> totals, cpus;
    for (const Split &s : splits) {
        totals.push_back(s.total);
        cpus.push_back(s.cpu);
    }
    std::sort(totals.begin(), totals.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("keystroke until the new rows are painted: median %.1f ms, worst %.1f ms (cpu median %.1f, "
                "worst %.1f)\n",
        totals[totals.size() / 2], totals.back(), cpus[cpus.size() / 2], cpus.back());
    const double keyLimit = million ? 100 : 50;
    benchTiming::target("first letter \"м\" until its rows are painted", splits.front().total, keyLimit, "ms",
        splits.front().cpu);
    benchTiming::target(
        "\"мор\" until its rows are painted", splits.at(2).total, keyLimit, "ms", splits.at(2).cpu);
    benchTiming::target(
        "any keystroke until its rows are painted, worst", totals.back(), keyLimit, "ms", cpus.back());
    delete page;
    return 0;
}
