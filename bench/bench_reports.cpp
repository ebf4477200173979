// The history and reports screens' reads on the sample shop of 120 000 variants (1 000 000 with an
// argument), as `--demo=N` makes it: each beside its floor, the same statement on the sqlite3 C API with the
// rows read straight into the same records. Also the turnover beside the way it avoids: the start summed over
// the whole ledger.
#include "bench_timing.h"
#include "core/base/formatting.h"
#include "core/demo/demo_shop.h"
#include "core/storage/host_database.h"
#include "core/storage/report_queries.h"
#include "core/storage/row_values.h"
#include "core/storage/shift_repository.h"
#include "core/storage/sqlite_connection.h"
#include "core/storage/stock_documents.h"
#include "core/storage/turnover_builder.h"
#include "core/storage/turnover_query.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchTiming::median;
using benchTiming::threadCpuMs;

// The shop `qelbo --demo=N` makes, with the same options: N variants and sixty days of trade at one
// sale a day for every 60 variants, posted through the repository; the statistics are the ones the
// fill leaves. A file the application made itself may be put in the folder under the bench's name.
void build(Database &db, int variantCount)
{
    DemoShopOptions options;
    options.variants = variantCount;
    DemoShop(options).fill(db);
}

// The floor: prepare, bind, step, hand each row to read, finalize.
void rawSelect(
    sqlite3 *raw, const QString &sql, const Params &params, const std::function<void(sqlite3_stmt *)> &read)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        std::printf("prepare failed: %s\n", sqlite3_errmsg(raw));
        return;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        if (v.isNull())
            sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        read(stmt);
    sqlite3_finalize(stmt);
}

QString text(sqlite3_stmt *stmt, int i)
{
    return QString::fromUtf8(
        reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
}

std::optional<QString> optional(sqlite3_stmt *stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return text(stmt, i);
}

std::optional<qint64> optionalId(sqlite3_stmt *stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(stmt, i);
}

QList<MovementRow> floorMovements(sqlite3 *raw, const MovementFilter &filter)
{
    const SqlStatement statement = listMovementsStatement(filter);
    QList<MovementRow> rows;
    rawSelect(raw, statement.sql, statement.params, [&](sqlite3_stmt *s) {
        rows.append({ sqlite3_column_int64(s, 0), text(s, 1), text(s, 2), optional(s, 3), optional(s, 4),
            sqlite3_column_double(s, 5), text(s, 6), text(s, 7), sqlite3_column_int64(s, 8), optional(s, 9),
            optionalId(s, 10), optionalId(s, 11), std::nullopt });
        if (sqlite3_column_type(s, 13) != SQLITE_NULL)
            rows.last().receipt_no
                = formatReceiptNo(sqlite3_column_int64(s, 12), sqlite3_column_int64(s, 13));
    });
    return rows;
}

QList<SalesDayRow> floorSalesByDay(sqlite3 *raw, const QString &from, const QString &to)
{
    const SqlStatement statement = salesByDayStatement(from, to);
    QList<SalesDayRow> days;
    rawSelect(raw, statement.sql, statement.params, [&](sqlite3_stmt *s) {
        days.append({ text(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2) });
    });
    return days;
}

QList<TopSellerRow> floorTopSellers(sqlite3 *raw, const QString &from, const QString &to)
{
    const SqlStatement statement = topSellersStatement(from, to);
    QList<TopSellerRow> top;
    rawSelect(raw, statement.sql, statement.params, [&](sqlite3_stmt *s) {
        top.append({ text(s, 0), text(s, 1), sqlite3_column_int64(s, 2), sqlite3_column_double(s, 3),
            sqlite3_column_int64(s, 4) });
    });
    return top;
}

StockValue floorStockValue(sqlite3 *raw)
{
    const SqlStatement statement = stockValueStatement();
    StockValue value;
    rawSelect(raw, statement.sql, statement.params, [&](sqlite3_stmt *s) {
        value = { sqlite3_column_double(s, 0), sqlite3_column_double(s, 1) };
    });
    return value;
}

QList<WriteoffRow> floorWriteoffs(sqlite3 *raw, const QString &from, const QString &to)
{
    const SqlStatement statement = writeoffsByReasonStatement(from, to);
    QList<WriteoffRow> writeoffs;
    rawSelect(raw, statement.sql, statement.params, [&](sqlite3_stmt *s) {
        writeoffs.append({ optional(s, 0), sqlite3_column_double(s, 1), sqlite3_column_double(s, 2) });
    });
    return writeoffs;
}

qsizetype floorReports(sqlite3 *raw, const QString &from, const QString &to)
{
    return floorSalesByDay(raw, from, to).size() + floorTopSellers(raw, from, to).size()
        + floorWriteoffs(raw, from, to).size() + qsizetype(floorStockValue(raw).at_sale > 0);
}

QList<TurnoverRow> floorTurnover(sqlite3 *raw, const QString &from, const QString &to)
{
    TurnoverBuilder builder;
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr); // one snapshot for both reads, as stockTurnover
    const SqlStatement movements = turnoverMovementsStatement(from, to);
    rawSelect(raw, movements.sql, movements.params, [&](sqlite3_stmt *s) {
        builder.addMovement(sqlite3_column_int64(s, 0), sqlite3_column_double(s, 1), sqlite3_column_int(s, 2),
            sqlite3_column_int(s, 3) != 0);
    });
    const SqlStatement variants = turnoverVariantsStatement();
    rawSelect(raw, variants.sql, variants.params, [&](sqlite3_stmt *s) {
        builder.addVariant(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), text(s, 2), text(s, 3),
            text(s, 4), text(s, 5), sqlite3_column_int64(s, 6) != 0, sqlite3_column_double(s, 7), text(s, 8));
    });
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    return builder.take();
}

// The way the turnover does not go: every variant's start summed over the ledger before the range.
qsizetype wholeLedgerStart(sqlite3 *raw, const QString &from)
{
    qsizetype n = 0;
    rawSelect(raw,
        u"SELECT variant_id, SUM(delta) FROM stock_movements WHERE date(created_at, 'localtime') < ? "
        "GROUP BY variant_id"_s,
        { from }, [&](sqlite3_stmt *) { ++n; });
    return n;
}

// Ours and the floor taken in turns, so drift on a shared machine hits both; medians in ms of the
// wall clock, and of processor time in brackets.
// prepare runs before each of ours, untimed.
// The median of ours and of its floor, interleaved; returns ours (wall, cpu).
std::pair<double, double> compare(const char *label, int runs, const std::function<qsizetype()> &ours,
    const std::function<qsizetype()> &floor, const std::function<void()> &prepare = {})
{
    std::vector<double> a, b, ca, cb;
    qsizetype rows = ours() + floor(); // warm the page caches
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        double c = threadCpuMs();
        rows = ours();
        a.push_back(double(t.nsecsElapsed()) / 1e6);
        ca.push_back(threadCpuMs() - c);
        t.restart();
        c = threadCpuMs();
        floor();
        b.push_back(double(t.nsecsElapsed()) / 1e6);
        cb.push_back(threadCpuMs() - c);
    }
    const double x = median(a);
    const double y = median(b);
    std::printf("%-36s %8.1f ms (%6.1f)   floor %8.1f ms (%6.1f)   ratio %.2f (%.2f)   %lld rows\n", label, x,
        median(ca), y, median(cb), x / y, median(ca) / median(cb), static_cast<long long>(rows));
    return { x, median(ca) };
}

// The reports load and the turnover after a sale on the file at path (made first if missing), medians
// of three runs in ms: the smaller shop beside the large one, to see whether they grow with the data.
// A write of anything the turnover does not read would leave it kept, so a sale it is.
std::pair<double, double> reportsAndTurnover(const QString &path, int variants)
{
    const bool reuse = QFile::exists(path);
    auto db = HostDatabase::open(path);
    if (!reuse)
        build(*db, variants);
    const QDate today = QDate::currentDate();
    const QString to = today.toString(Qt::ISODate);
    const QString month = today.addDays(-30).toString(Qt::ISODate);
    std::vector<double> reports, turnover;
    stockTurnover(*db, month, to); // warm the page caches
    try {
        openShift(*db, 0, std::nullopt);
    } catch (const std::exception &) { } // the sample shop may have left one open
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        salesByDay(*db, month, to);
        topSellers(*db, month, to);
        writeoffsByReason(*db, month, to);
        stockValue(*db);
        reports.push_back(double(t.nsecsElapsed()) / 1e6);
        postSale(
            *db, { { 1 + QRandomGenerator::global()->bounded(variants), 1, 35000, 0 } }, 0, std::nullopt);
        t.restart();
        stockTurnover(*db, month, to);
        turnover.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return { median(reports), median(turnover) };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // bench_reports [variants [folder]]: the folder keeps (and on a later run reuses) the database.
    const int variants = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 120000;
    QTemporaryDir dir;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path();
    const QString path = folder + u"/qelbo-reports-%1.db"_s.arg(variants);
    const bool reuse = QFile::exists(path);
    auto db = HostDatabase::open(path);
    QElapsedTimer buildTimer;
    buildTimer.start();
    if (!reuse)
        build(*db, variants);
    std::printf("SQLite %s\n== %d variants, %lld movements, %lld sales (%s in %.1f s)\n",
        sqlite3_libversion(), variants,
        static_cast<long long>(
            db->select(u"SELECT COUNT(*) AS n FROM stock_movements"_s).first().value(u"n").toLongLong()),
        static_cast<long long>(
            db->select(u"SELECT COUNT(*) AS n FROM sales"_s).first().value(u"n").toLongLong()),
        reuse ? "reused" : "built", double(buildTimer.elapsed()) / 1000.0);

    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    prepareSqliteHandle(raw); // the statements value stock with the connection's own function
    const QDate today = QDate::currentDate();
    const QString to = today.toString(Qt::ISODate);
    const QString month = today.addDays(-30).toString(Qt::ISODate);
    const QString year = today.addDays(-365).toString(Qt::ISODate);
    const int runs = 5;

    // The last one is the worst case: its newest rows lie behind eleven months of newer ones.
    const QString yearAgo = today.addDays(-335).toString(Qt::ISODate);
    for (const auto &[label, from, until] :
        { std::tuple { "history, 30 days", month, to }, std::tuple { "history, a year", year, to },
            std::tuple { "history, 30 days a year ago", year, yearAgo } }) {
        MovementFilter filter;
        filter.from = from;
        filter.to = until;
        compare(
            label, runs, [&, f = filter] { return listMovements(*db, f).size(); },
            [&, f = filter] { return floorMovements(raw, f).size(); });
    }
    // Both limits hold up to a million variants. The stock value and the best sellers' sums are kept
    // by the handle between reads: the load is measured after a sale posted
    // through it (what the owner meets during the day) and with nothing kept by the handle (the first
    // look after the program starts).
    const auto loadReports = [&] {
        return salesByDay(*db, month, to).size() + topSellers(*db, month, to).size()
            + writeoffsByReason(*db, month, to).size() + qsizetype(stockValue(*db).at_sale > 0);
    };
    try {
        openShift(*db, 0, std::nullopt);
    } catch (const std::exception &) { } // the sample shop may have left one open
    const auto aSale = [&] {
        const qint64 variant = 1 + QRandomGenerator::global()->bounded(variants);
        postSale(*db, { { variant, 1, 35000, 0 } }, 0, std::nullopt);
    };
    const auto [reports, reportsCpu] = compare(
        "reports load (four queries), 30 days, after a sale", runs, loadReports,
        [&] { return floorReports(raw, month, to); }, aSale);
    benchTiming::target("reports load, 30 days, after a sale", reports, 500, "ms", reportsCpu);
    const auto [firstReports, firstReportsCpu] = compare(
        "reports load, 30 days, nothing kept", 3, loadReports, [&] { return floorReports(raw, month, to); },
        [&] { db->dropKept(); });
    benchTiming::target("reports load, 30 days, nothing kept", firstReports, 500, "ms", firstReportsCpu);
    {
        // Where the reports load spends its time.
        auto once = [](const char *label, const std::function<qsizetype()> &work,
                        const std::function<qsizetype()> &floor) {
            work();
            floor();
            QElapsedTimer t;
            t.start();
            work();
            const double ours = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            floor();
            std::printf("  %-34s %9.1f ms   floor %9.1f ms\n", label, ours, double(t.nsecsElapsed()) / 1e6);
        };
        once(
            "salesByDay", [&] { return salesByDay(*db, month, to).size(); },
            [&] { return floorSalesByDay(raw, month, to).size(); });
        once(
            "topSellers", [&] { return topSellers(*db, month, to).size(); },
            [&] { return floorTopSellers(raw, month, to).size(); });
        once(
            "stockValue", [&] { return qsizetype(stockValue(*db).at_sale > 0); },
            [&] { return qsizetype(floorStockValue(raw).at_sale > 0); });
        once(
            "writeoffsByReason", [&] { return writeoffsByReason(*db, month, to).size(); },
            [&] { return floorWriteoffs(raw, month, to).size(); });
    }
    // The variants, the range's movements and the turnover itself are kept between turnovers: the
    // first line is the turnover after a write that moves nothing it reads (a setting), the second
    // after a sale (its movements added, the rows made again), the third the same range again.
    const auto [turnover, turnoverCpu] = compare(
        "turnover, 30 days, after a write", runs, [&] { return stockTurnover(*db, month, to).size(); },
        [&] { return floorTurnover(raw, month, to).size(); },
        [&] {
            db->execute(u"INSERT OR REPLACE INTO settings (key, value) VALUES ('bench', ?)"_s,
                { QString::number(QRandomGenerator::global()->generate()) });
        });
    benchTiming::target("turnover, 30 days, after a write", turnover, 1000, "ms", turnoverCpu);
    const auto [soldTurnover, soldTurnoverCpu] = compare(
        "turnover, 30 days, after a sale", 3, [&] { return stockTurnover(*db, month, to).size(); },
        [&] { return floorTurnover(raw, month, to).size(); }, aSale);
    benchTiming::target("turnover, 30 days, after a sale", soldTurnover, 1000, "ms", soldTurnoverCpu);
    {
        // As the reports screen meets it: the turnover before the sale is still shown, so the kept
        // rows are shared and are copied before the sale's rows change.
        QList<TurnoverRow> shown = stockTurnover(*db, month, to);
        const auto [heldTurnover, heldTurnoverCpu] = compare(
            "turnover, 30 days, after a sale, shown", 3,
            [&] {
                shown = stockTurnover(*db, month, to);
                return shown.size();
            },
            [&] { return floorTurnover(raw, month, to).size(); }, aSale);
        benchTiming::target(
            "turnover, 30 days, after a sale, the last one shown", heldTurnover, 1000, "ms", heldTurnoverCpu);
    }
    compare(
        "turnover, 30 days", runs, [&] { return stockTurnover(*db, month, to).size(); },
        [&] { return floorTurnover(raw, month, to).size(); });
    compare(
        "turnover + search texts, 30 days", runs,
        [&] {
            const QList<TurnoverRow> rows = stockTurnover(*db, month, to);
            return turnoverSearchTexts(rows).size();
        },
        [&] { return floorTurnover(raw, month, to).size(); });
    compare(
        "turnover, a year", 3, [&] { return stockTurnover(*db, year, to).size(); },
        [&] { return floorTurnover(raw, year, to).size(); });
    {
        QElapsedTimer t;
        t.start();
        const qsizetype n = wholeLedgerStart(raw, month);
        std::printf("  (start summed over the whole ledger instead: %.1f ms, %lld variants)\n",
            double(t.nsecsElapsed()) / 1e6, static_cast<long long>(n));
    }
    sqlite3_close(raw);
    if (variants > 120000) {
        // Linear in the data: each figure's growth from the everyday size, for the data's growth.
        const int small = 120000;
        db.reset();
        const auto [largeReports, largeTurnover] = reportsAndTurnover(path, variants);
        const auto [smallReports, smallTurnover]
            = reportsAndTurnover(folder + u"/qelbo-reports-%1.db"_s.arg(small), small);
        const double data = double(variants) / small;
        std::printf(
            "  at %d variants: reports %.1f ms, turnover %.1f ms; at %d: %.1f ms, %.1f ms (%.1f× the data)\n",
            small, smallReports, smallTurnover, variants, largeReports, largeTurnover, data);
        benchTiming::target(
            "reports load, growth for the data's growth", largeReports / smallReports / data, 1.25, "×");
        benchTiming::target("turnover after a sale, growth for the data's growth",
            largeTurnover / smallTurnover / data, 1.25, "×");
    }
    return 0;
}
