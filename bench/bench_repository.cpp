// The repository at three catalogue sizes, as the screens meet it: through the storage thread,
// from the call until the rows are back on the calling thread. A search keystroke and its
// refinement, the scan field's suggestions, the first load of the stock page beside the floor of
// its statements on the sqlite3 C API, the low-stock count and the stock value, the first
// keystroke after a document, barcode lookups, and the memory the kept list costs.
#include "bench_timing.h"
#include "core/demo/demo_shop.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/report_queries.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/stock_list_cache.h"
#include "core/storage/stock_query.h"
#include "core/storage/stock_snapshot.h"
#include "core/storage/storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchTiming::median;
using benchTiming::threadCpuMs;

struct Catalogue {
    QStringList barcodes;
    QList<qint64> variants;
};

// The sample shop of this size after a year of trade: Cyrillic titles and authors, book barcodes, and
// about 5/3 sales per variant (200 000 at 120 000 variants) with the deliveries and write-offs that
// keep them in stock, all posted through the repository.
Catalogue build(Database &db, int variantCount)
{
    DemoShopOptions options;
    options.variants = variantCount;
    options.days = 365;
    options.salesPerDay = DemoShop::salesPerDayFor(qint64(variantCount) * 5 / 3, options.days);
    DemoShop(options).fill(db);
    Catalogue c;
    for (const Row &row : db.select(u"SELECT id, barcode FROM variants ORDER BY id"_s)) {
        c.variants.append(row.at(0).toLongLong());
        c.barcodes.append(row.at(1).toString());
    }
    return c;
}

// The floor: the statements the page's first load runs, on the C API, rows read straight into
// StockRow: the whole list as the kept list reads it (the low count is then counted from its rows),
// the categories and the authors.
std::optional<QString> columnText(sqlite3_stmt *stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return QString::fromUtf8(
        reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
}

template <typename Each> void floorSelect(sqlite3 *raw, const QString &sql, Each each)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(raw, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        each(stmt);
    sqlite3_finalize(stmt);
}

qsizetype floorFirstLoad(sqlite3 *raw)
{
    QList<StockRow> rows;
    floorSelect(raw, stockListUnorderedStatement().sql, [&rows](sqlite3_stmt *stmt) {
        StockRow r;
        r.variant_id = sqlite3_column_int64(stmt, 0);
        r.product_id = sqlite3_column_int64(stmt, 1);
        r.title = *columnText(stmt, 2);
        r.variant_name = *columnText(stmt, 3);
        r.variant_count = sqlite3_column_int64(stmt, 4);
        r.author = columnText(stmt, 5);
        r.publisher = columnText(stmt, 6);
        r.category = columnText(stmt, 7);
        r.barcode = columnText(stmt, 8);
        r.sku = columnText(stmt, 9);
        r.unit = *columnText(stmt, 10);
        r.sale_price = sqlite3_column_int64(stmt, 11);
        r.purchase_price = sqlite3_column_int64(stmt, 12);
        r.min_stock = sqlite3_column_double(stmt, 13);
        r.qty = sqlite3_column_double(stmt, 14);
        rows.append(std::move(r));
    });
    const qint64 low
        = std::count_if(rows.cbegin(), rows.cend(), [](const StockRow &r) { return r.qty < r.min_stock; });
    QList<CategoryRow> categories;
    floorSelect(raw, u"SELECT id, name FROM categories ORDER BY name"_s, [&categories](sqlite3_stmt *stmt) {
        categories.append({ sqlite3_column_int64(stmt, 0), *columnText(stmt, 1) });
    });
    QStringList authors;
    floorSelect(raw,
        u"SELECT DISTINCT author FROM products WHERE archived = 0 AND author IS NOT NULL AND author <> '' "
        "ORDER BY author"_s,
        [&authors](sqlite3_stmt *stmt) { authors.append(*columnText(stmt, 0)); });
    return rows.size() + low + categories.size() + authors.size();
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

std::atomic<double> g_storageCpuMs { 0 };

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Medians of several runs, in milliseconds.
Timing measure(int runs, const std::function<void()> &work)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        const double cpu = g_storageCpuMs;
        QElapsedTimer t;
        t.start();
        work();
        walls.push_back(msSince(t));
        cpus.push_back(g_storageCpuMs - cpu);
    }
    return { median(walls), median(cpus) };
}

long residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs one job on the storage thread, as a screen does, and waits on this thread until its
// result has come back here.
template <typename Fn> auto ask(Storage &storage, QObject &receiver, Fn fn)
{
    using R = std::invoke_result_t<Fn &, Database &>;
    R result {};
    QEventLoop loop;
    auto timed = [fn = std::move(fn)](Database &db) mutable {
        const double start = threadCpuMs();
        R value = fn(db);
        g_storageCpuMs = g_storageCpuMs + (threadCpuMs() - start);
        return value;
    };
    storage.run(
        &receiver, std::move(timed),
        [&](R value) {
            result = std::move(value);
            loop.quit();
        },
        [&](const QString &error) {
            std::fprintf(stderr, "storage job failed: %s\n", qPrintable(error));
            loop.quit();
        });
    loop.exec();
    return result;
}

// A figure with its target (at most limit ms) and what else it comes with, on the next line.
void line(const char *what, Timing t, double limit, const QString &extra = {})
{
    benchTiming::target(what, t.wall, limit, "ms", t.cpu);
    if (!extra.isEmpty())
        std::printf("          %s\n", qPrintable(extra));
}

void runSize(int variantCount, const QString &keepIn)
{
    QTemporaryDir dir;
    const QString path
        = keepIn.isEmpty() ? dir.filePath(u"qelbo.db"_s) : keepIn + u"/qelbo-%1.db"_s.arg(variantCount);
    Catalogue c;
    {
        auto db = HostDatabase::open(path);
        QElapsedTimer buildTimer;
        buildTimer.start();
        c = build(*db, variantCount);
        const qint64 movements
            = db->select(u"SELECT COUNT(*) AS n FROM stock_movements"_s).first().value(u"n").toLongLong();
        std::printf("\n== %d variants, %lld movements, %d sales (built in %.1f s)\n", variantCount,
            static_cast<long long>(movements), variantCount * 5 / 3, double(buildTimer.elapsed()) / 1000.0);
    }
    const bool large = variantCount >= 100000;
    const int runs = large ? 5 : 9;
    qsizetype sink = 0;
    QObject receiver;
    QRandomGenerator random(7);

    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sink += floorFirstLoad(raw); // warms the file's pages for both sides

    // First load of the stock page: a fresh storage thread and handle each time, so nothing is
    // kept yet, but the file's pages are in the system's cache, as on any start but the first.
    std::vector<double> loadRuns, loadCpu, floorRuns, floorCpu;
    for (int i = 0; i < runs; ++i) {
        Storage storage([path] { return HostDatabase::open(path, {}); });
        ask(storage, receiver, [](Database &db) { return db.select(u"SELECT 1"_s).size(); }); // opened
        const Timing load = measure(1, [&] {
            const StockSelection rows
                = ask(storage, receiver, [](Database &db) { return selectStock(db, {}); });
            sink += rows.size() + ask(storage, receiver, [](Database &db) { return countLowStock(db); })
                + ask(storage, receiver, [](Database &db) { return listCategories(db); }).size()
                + ask(storage, receiver, [](Database &db) { return listAuthors(db); }).size();
        });
        loadRuns.push_back(load.wall);
        loadCpu.push_back(load.cpu);
        const double cpu = threadCpuMs();
        floorRuns.push_back(measure(1, [&] { sink += floorFirstLoad(raw); }).wall);
        floorCpu.push_back(threadCpuMs() - cpu);
    }
    const Timing load { median(loadRuns), median(loadCpu) };
    const Timing floor { median(floorRuns), median(floorCpu) };
    line("first load (rows + low + categories + authors)", load, 400,
        u"C-API floor %1 ms (cpu %2), ratio %3"_s.arg(floor.wall, 0, 'f', 1)
            .arg(floor.cpu, 0, 'f', 1)
            .arg(load.wall / floor.wall, 0, 'f', 2));

    const qint64 heapBefore = qint64(mallinfo2().uordblks + mallinfo2().hblkhd);
    Storage storage([path] { return HostDatabase::open(path, {}); });
    // Held as the page's table holds it: a snapshot the kept list shares, which a sale must not change.
    StockSelection shown = ask(storage, receiver, [](Database &db) { return selectStock(db, {}); });
    auto keystroke = [&](const QString &text) {
        StockFilter filter;
        filter.search = text;
        return ask(storage, receiver, [filter](Database &db) { return selectStock(db, filter); });
    };
    const qint64 heapHeld = qint64(mallinfo2().uordblks + mallinfo2().hblkhd) - heapBefore;
    qsizetype found = 0, refined = 0;
    const Timing first = measure(runs, [&] { found = keystroke(u"мор"_s).size(); });
    const Timing second = measure(runs, [&] { refined = keystroke(u"морс"_s).size(); });
    line("search keystroke \"мор\"", first, 50, u"%1 rows"_s.arg(found));
    line("search keystroke \"морс\"", second, 50, u"%1 rows"_s.arg(refined));

    qsizetype suggested = 0;
    const Timing suggest = measure(runs, [&] {
        suggested
            = ask(storage, receiver, [](Database &db) { return suggestStock(db, u"сад"_s, 12); }).size();
    });
    line("scan suggestions, 12 rows for \"сад\"", suggest, 10, u"%1 rows"_s.arg(suggested));

    line("countLowStock (from the kept list)",
        measure(
            runs, [&] { sink += ask(storage, receiver, [](Database &db) { return countLowStock(db); }); }),
        50);
    line("countLowStock (statement)",
        measure(runs,
            [&] {
                sink += ask(storage, receiver, [](Database &db) {
                    db.stockListCache().clear();
                    return countLowStock(db);
                });
            }),
        50);
    shown = ask(storage, receiver, [](Database &db) { return selectStock(db, {}); }); // kept again
    line("stockValue",
        measure(runs,
            [&] {
                sink
                    += qsizetype(ask(storage, receiver, [](Database &db) { return stockValue(db); }).at_sale);
            }),
        50);

    std::vector<double> afterSale, afterSaleCpu, afterReceipt, afterReceiptCpu, saleMs, saleCpu;
    sink += ask(storage, receiver, [](Database &db) { return openShift(db, 0, std::nullopt).id; });
    for (int i = 0; i < runs; ++i) {
        QList<SaleLine> sale;
        QList<ReceiptLine> receipt;
        for (int l = 0; l < 5; ++l) {
            sale.append({ c.variants.at(random.bounded(c.variants.size())), 1, 500, 0 });
            receipt.append({ c.variants.at(random.bounded(c.variants.size())), 2.5, 300 });
        }
        Timing t = measure(1, [&] {
            sink += ask(
                storage, receiver, [sale](Database &db) { return postSale(db, sale, 0, std::nullopt); });
        });
        saleMs.push_back(t.wall);
        saleCpu.push_back(t.cpu);
        t = measure(1, [&] { sink += keystroke(u"мор"_s).size(); });
        afterSale.push_back(t.wall);
        afterSaleCpu.push_back(t.cpu);
        ask(storage, receiver,
            [receipt](Database &db) { return postReceipt(db, receipt, std::nullopt, {}, std::nullopt); });
        t = measure(1, [&] { sink += keystroke(u"мор"_s).size(); });
        afterReceipt.push_back(t.wall);
        afterReceiptCpu.push_back(t.cpu);
    }
    line("keystroke after a 5-line sale", { median(afterSale), median(afterSaleCpu) }, 50);
    line("keystroke after a 5-line receipt", { median(afterReceipt), median(afterReceiptCpu) }, 50);
    // Each sale after a search whose answer is still held, as the stock page holds the rows it shows:
    // the sale's rows are patched in blocks copied from that snapshot, the worst a posting meets.
    saleMs.clear();
    saleCpu.clear();
    for (int i = 0; i < 40; ++i) {
        QList<SaleLine> sale;
        for (int l = 0; l < 5; ++l)
            sale.append({ c.variants.at(random.bounded(c.variants.size())), 1, 500, 0 });
        const StockSelection held = keystroke(u"мор"_s);
        const Timing t = measure(1, [&] {
            sink += ask(
                storage, receiver, [sale](Database &db) { return postSale(db, sale, 0, std::nullopt); });
        });
        saleMs.push_back(t.wall);
        saleCpu.push_back(t.cpu);
        sink += held.size();
    }
    line("postSale, 5 lines, with the list kept", { median(saleMs), median(saleCpu) }, 1,
        u"(file database, WAL, synchronous=FULL; median of 40, a search's answer held meanwhile)"_s);

    const int lookups = 2000;
    const double lookupMs = ask(storage, receiver, [&c](Database &db) {
        QRandomGenerator pick(11);
        qsizetype hits = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < lookups; ++i)
            hits += findByBarcode(db, c.barcodes.at(pick.bounded(c.barcodes.size()))).has_value();
        return hits == lookups ? msSince(t) : -1.0;
    });
    line("findByBarcode, per lookup", { lookupMs / lookups, lookupMs / lookups }, 0.1);

    shown = ask(storage, receiver, [](Database &db) { return selectStock(db, {}); });
    sink += shown.size();
    benchTiming::target("resident memory, list loaded and shown", double(residentKb()) / 1024.0, 300, "MiB");
    std::printf("          peak %.1f MiB, of it the kept list and the shown copy %.1f MiB of heap\n",
        double(peakKb()) / 1024.0, double(heapHeld) / 1048576.0);
    {
        // The same postings on a handle that keeps no list, each after the same search on the other
        // handle (which leaves the processor's caches as it leaves them above): what keeping the list
        // adds is the difference.
        Storage plain([path] { return HostDatabase::open(path, {}); });
        ask(plain, receiver, [](Database &db) { return db.select(u"SELECT 1"_s).size(); });
        std::vector<double> plainMs, plainCpu;
        for (int i = 0; i < 40; ++i) {
            QList<SaleLine> sale;
            for (int l = 0; l < 5; ++l)
                sale.append({ c.variants.at(random.bounded(c.variants.size())), 1, 500, 0 });
            sink += keystroke(u"мор"_s).size();
            const Timing t = measure(1, [&] {
                sink += ask(
                    plain, receiver, [sale](Database &db) { return postSale(db, sale, 0, std::nullopt); });
            });
            plainMs.push_back(t.wall);
            plainCpu.push_back(t.cpu);
        }
        std::printf("          postSale, 5 lines, the same without a kept list: %.2f ms (cpu %.2f)\n",
            median(plainMs), median(plainCpu));
    }
    std::printf("(load average while this size ran: %s)\n", qPrintable(loadAverage()));
    sqlite3_close(raw);
    if (sink == -1)
        std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("SQLite %s\n", sqlite3_libversion());
    // bench_repository [variants [folder]]: one size only, and keep its database for EXPLAIN.
    QList<int> sizes { 1200, 12000, 120000 };
    if (argc > 1)
        sizes = { QString::fromLocal8Bit(argv[1]).toInt() };
    const QString keepIn = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const int size : sizes)
        runSize(size, keepIn);
    return 0;
}
