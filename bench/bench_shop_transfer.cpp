// A till's shop moved onto the database server and exported back into a file, at 120 000 variants.
//
// bench_shop_transfer <shop file> <connection> [runs]
//   shop file: a shop `qelbo --demo=N` made (copied first: the file's migrations may be applied);
//   connection: a libpq connection string to the server's maintenance database (scripts/server info).
// Each run moves the shop into a new database, then exports that into a new file, and drops both.
#include "bench_timing.h"
#include "core/storage/host_database.h"
#include "core/storage/server_backup.h"
#include "core/storage/server_database.h"
#include "core/storage/shop_transfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_shop_transfer <shop file> <connection> [runs]\n");
        return 2;
    }
    const QString shopPath = QString::fromLocal8Bit(argv[1]);
    const QString maintenance = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    auto file = HostDatabase::open(shopPath);
    std::vector<double> moveWall, moveCpu, exportWall, exportCpu;
    qint64 rows = 0;
    for (int run = 0; run < runs; ++run) {
        const QString name = QStringLiteral("qelbo_bench_move");
        auto admin = ServerDatabase::open(maintenance, {});
        admin->executeScript("DROP DATABASE IF EXISTS qelbo_bench_move WITH (FORCE)");
        admin->executeScript("CREATE DATABASE qelbo_bench_move");
        {
            auto server = ServerDatabase::open(serverBackup::withDatabase(maintenance, name));
            QElapsedTimer timer;
            timer.start();
            double cpu = benchTiming::processCpuMs();
            // The time each table took, for a look at where the move spends it.
            QString current;
            QElapsedTimer tableTimer;
            tableTimer.start();
            rows = shopTransfer::moveShopToServer(*file, *server, [&](qint64, qint64, const QString &table) {
                if (table == current)
                    return;
                if (!current.isEmpty())
                    std::printf("  %-22s %6lld ms\n", qPrintable(current),
                        static_cast<long long>(tableTimer.elapsed()));
                current = table;
                tableTimer.restart();
            }).rows;
            moveWall.push_back(double(timer.elapsed()));
            moveCpu.push_back(benchTiming::processCpuMs() - cpu);

            QTemporaryDir dir;
            timer.restart();
            cpu = benchTiming::processCpuMs();
            shopTransfer::exportServerToFile(*server, dir.filePath(QStringLiteral("exported.db")));
            exportWall.push_back(double(timer.elapsed()));
            exportCpu.push_back(benchTiming::processCpuMs() - cpu);
        }
        admin->executeScript("DROP DATABASE IF EXISTS qelbo_bench_move WITH (FORCE)");
        std::printf("run %d: move %.0f ms (cpu %.0f), export %.0f ms (cpu %.0f)\n", run + 1, moveWall.back(),
            moveCpu.back(), exportWall.back(), exportCpu.back());
    }
    std::printf("rows %lld; median move %.0f ms (client cpu %.0f), export %.0f ms (client cpu %.0f)\n",
        static_cast<long long>(rows), benchTiming::median(moveWall), benchTiming::median(moveCpu),
        benchTiming::median(exportWall), benchTiming::median(exportCpu));
    return 0;
}
