// Cost of one select through the storage thread and back to the UI thread, against the same
// statement run directly on the sqlite3 C API, and what the storage thread adds beside a bare queued
// round trip between two Qt threads measured in the same run.
#include "bench_timing.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

namespace {

// A call queued to an object of another thread that queues one back, awaited each time: the least a
// job on another thread and its answer can cost with Qt's event loops; in microseconds per call.
double bareRoundTripUs(int rounds)
{
    QThread thread;
    QObject there;
    there.moveToThread(&thread);
    thread.start();
    QObject here;
    QEventLoop loop;
    int done = 0;
    std::function<void()> next = [&] {
        QMetaObject::invokeMethod(
            &there,
            [&] {
                QMetaObject::invokeMethod(
                    &here,
                    [&] {
                        if (++done == rounds)
                            loop.quit();
                        else
                            next();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    };
    QElapsedTimer timer;
    timer.start();
    next();
    loop.exec();
    const double us = double(timer.nsecsElapsed()) / rounds / 1000.0;
    thread.quit();
    thread.wait();
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qelbo.db"));
    {
        auto db = HostDatabase::open(path);
        db->execute(QStringLiteral(
            "INSERT INTO settings (key, value) VALUES ('shop', '{\"name\":\"Книжная лавка\"}')"));
    }
    const QString sql = QStringLiteral("SELECT value FROM settings WHERE key = ?");
    const int rounds = 20000;

    // Direct: prepare, bind, step, read, finalize — what one select costs at the engine.
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    QElapsedTimer timer;
    timer.start();
    qint64 sink = 0;
    for (int i = 0; i < rounds; ++i) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(raw, "SELECT value FROM settings WHERE key = ?", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, "shop", 4, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sink += sqlite3_column_bytes(stmt, 0);
        sqlite3_finalize(stmt);
    }
    const double directUs = double(timer.nsecsElapsed()) / rounds / 1000.0;
    sqlite3_close(raw);

    // Through the storage thread, one call at a time, each answer awaited on the UI thread.
    Storage storage([path] { return HostDatabase::open(path); });
    QObject receiver;
    QEventLoop loop;
    int done = 0;
    std::function<void()> next = [&] {
        storage.run(
            &receiver, [sql](Database &db) { return db.select(sql, { QStringLiteral("shop") }); },
            [&](const QList<Row> &rows) {
                sink += rows.size();
                if (++done == rounds)
                    loop.quit();
                else
                    next();
            },
            [&](const QString &e) {
                std::fprintf(stderr, "%s\n", qPrintable(e));
                loop.exit(1);
            });
    };
    // Warm up: the first call opens the database.
    storage.run(
        &receiver, [](Database &) { return 0; }, [&](int) { loop.quit(); },
        [&](const QString &) { loop.quit(); });
    loop.exec();
    timer.restart();
    next();
    loop.exec();
    const double roundTripUs = double(timer.nsecsElapsed()) / rounds / 1000.0;

    std::printf("select of one row, %d calls\n", rounds);
    std::printf("  direct sqlite3 C API      %8.2f us/call\n", directUs);
    std::printf("  storage thread round trip %8.2f us/call\n", roundTripUs);
    benchTiming::target("added by the storage thread round trip", roundTripUs - directUs, 50, "us/call");
    const double bareUs = bareRoundTripUs(rounds);
    std::printf("  bare Qt queued round trip %8.2f us/call\n", bareUs);
    // The whole round trip, select included, against the least two Qt threads can do.
    benchTiming::target("storage thread round trip against the bare Qt one", roundTripUs / bareUs, 1.2, "x");
    std::printf("  ratio                     %8.2f\n", roundTripUs / directUs);
    return sink < 0;
}
