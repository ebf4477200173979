// Backup and restore of a 120 000-variant, 1 000 000-movement database, and what the window feels of
// them: a 10 ms timer on the main thread records its longest stall while a copy is written and while
// a restore runs, and a small write goes through the storage thread every 20 ms during the copy.
#include "bench_timing.h"
#include "core/base/clock.h"
#include "core/demo/demo_shop.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_store.h"
#include "core/storage/backup_writer.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The sample shop of this many variants after a year of trade, with about as many ledger rows as
// asked (a sample shop's ledger holds about 2.8 rows per sale), all posted through the repository.
void build(Database &db, int variantCount, int movementCount)
{
    DemoShopOptions options;
    options.variants = variantCount;
    options.days = 365;
    options.salesPerDay = DemoShop::salesPerDayFor(qint64(movementCount / 2.8), options.days);
    DemoShop(options).fill(db);
}

// The longest gap between the ticks of a 10 ms timer while the loop runs, in ms.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last > 0)
                m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = 0;
        m_clock.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // bench_backup [variants [folder]]: the folder keeps (and on a later run reuses) the database.
    const int variants = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 120000;
    const int movements = variants * 25 / 3;
    QTemporaryDir dir;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path();
    const QString path = folder + u"/qelbo-backup-%1.db"_s.arg(variants);
    const QString backups = dir.filePath(u"backups"_s);
    {
        const bool reuse = QFile::exists(path);
        auto db = HostDatabase::open(path);
        QElapsedTimer timer;
        timer.start();
        if (!reuse)
            build(*db, variants, movements);
        std::printf("== %d variants, %d movements, %.0f MiB (%s in %.1f s)\n", variants, movements,
            double(QFileInfo(path).size()) / (1 << 20), reuse ? "reused" : "built",
            double(timer.elapsed()) / 1000);
    }

    // The writer alone, on this thread, split into its parts.
    {
        QElapsedTimer timer;
        timer.start();
        const BackupCopy copy = BackupWriter::write(path, BackupFolder(backups), Clock::now());
        const double total = double(timer.elapsed()) / 1000;
        timer.restart();
        const QString ok = BackupWriter::check(copy.path);
        const double check = double(timer.elapsed()) / 1000;
        timer.restart();
        const qint64 products = BackupWriter::countProducts(copy.path);
        const double count = double(timer.elapsed()) / 1000;
        timer.restart();
        const bool same = BackupWriter::sameContent(copy.path, copy.path);
        const double compare = double(timer.elapsed()) / 1000;
        std::printf("copy written and checked   %6.2f s (%.0f MiB; integrity_check alone %.2f s: %s)\n",
            total, double(copy.bytes) / (1 << 20), check, qPrintable(ok));
        std::printf("products counted in a copy %6.3f s (%lld)\n", count, static_cast<long long>(products));
        std::printf("two copies compared        %6.2f s (%s)\n", compare, same ? "same" : "differ");
        timer.restart();
        {
            auto db = HostDatabase::open(path, {});
            db->restoreFrom(copy.path);
        }
        std::printf("restore (backup step into the live file, migrations checked) %6.2f s\n",
            double(timer.elapsed()) / 1000);
    }

    // Through the storage and the backup thread, as the settings tab runs them, with the main
    // thread's longest stall measured and a sale-sized write posted through the storage every 20 ms.
    Storage storage([path] { return HostDatabase::open(path, {}); });
    BackupStore store(&storage, backups);
    QObject receiver;
    QEventLoop loop;
    storage.run(
        &receiver, [](Database &) { return 0; }, [&](int) { loop.quit(); },
        [&](const QString &) { loop.quit(); });
    loop.exec();

    StallMeter meter;
    qint64 writes = 0;
    qint64 longestWrite = 0;
    QTimer writer;
    writer.setInterval(20);
    QObject::connect(&writer, &QTimer::timeout, &receiver, [&] {
        QElapsedTimer sent;
        sent.start();
        storage.run(
            &receiver,
            [](Database &db) {
                Transaction tx(db);
                db.execute(
                    u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, -1, 'writeoff')"_s);
                tx.commit();
                return 0;
            },
            [&, sent](int) {
                ++writes;
                longestWrite = qMax(longestWrite, sent.nsecsElapsed());
            },
            [](const QString &e) { std::fprintf(stderr, "%s\n", qPrintable(e)); });
    });

    QString restorePath;
    QObject::connect(&store, &BackupStore::created, &receiver, [&](const BackupCopy &copy) {
        restorePath = copy.path;
        loop.quit();
    });
    QObject::connect(&store, &BackupStore::restored, &receiver, [&] { loop.quit(); });
    QObject::connect(&store, &BackupStore::failed, &receiver, [&](const QString &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        loop.exit(1);
    });

    // The same for a few seconds with nothing else running: on a shared machine the timer stalls
    // now and then by itself, and this is the figure to hold the others against.
    meter.start();
    writer.start();
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    writer.stop();
    std::printf(
        "idle, 5 s                   main thread's longest stall %.1f ms; %lld writes, the slowest %.1f ms\n",
        meter.stop(), static_cast<long long>(writes), double(longestWrite) / 1e6);
    writes = 0;
    longestWrite = 0;

    QElapsedTimer timer;
    timer.start();
    meter.start();
    writer.start();
    store.create();
    loop.exec();
    writer.stop();
    const double copyStall = meter.stop();
    std::printf("copy from the settings tab %6.2f s; main thread's longest stall %.1f ms; %lld writes "
                "meanwhile, the slowest %.1f ms\n",
        double(timer.elapsed()) / 1000, copyStall, static_cast<long long>(writes),
        double(longestWrite) / 1e6);
    // The event-loop watchdog's own limit for a stall the user notices.
    benchTiming::target("main thread's longest stall during a copy", copyStall, 100);

    timer.restart();
    meter.start();
    store.restore(restorePath);
    loop.exec();
    const double restoreStall = meter.stop();
    std::printf("restore from the settings tab (safety copy, check, replace) %6.2f s; main thread's longest "
                "stall %.1f ms\n",
        double(timer.elapsed()) / 1000, restoreStall);
    benchTiming::target("main thread's longest stall during a restore", restoreStall, 100);
    BackupStore::queue()->waitForDone();
    return 0;
}
