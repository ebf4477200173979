// The storage work of one sale at the cash desk, at 120 000 variants and 1 000 000 ledger rows on the
// file database (WAL, synchronous=FULL): postSale of five lines beside a floor (the same statements
// in one transaction straight on the sqlite3 C API, prepared once), and the whole completion
// (stock check, posting, low-stock check of the sold variants), with the low-stock check once more
// the long way (the whole low-stock list, filtered afterwards) for comparison.
#include "bench_timing.h"
#include "core/demo/demo_shop.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchTiming::median;

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, sql);
    return stmt;
}

void exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// The sample shop of this many variants after a year of trade, with about as many ledger rows as
// asked: sales of one to four lines, the deliveries that restock them and write-offs, all posted
// through the repository. A sample shop's ledger holds about 2.8 rows per sale.
void build(const QString &path, int variants, int movements)
{
    auto db = HostDatabase::open(path);
    DemoShopOptions options;
    options.variants = variants;
    options.days = 365;
    options.salesPerDay = DemoShop::salesPerDayFor(qint64(movements / 2.8), options.days);
    DemoShop(options).fill(*db);
}

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The floor: postSale's statements in one transaction on a raw connection set up as ours is.
class FloorSale {
public:
    explicit FloorSale(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        exec(m_db, "PRAGMA journal_mode = WAL");
        exec(m_db, "PRAGMA synchronous = FULL");
        exec(m_db, "PRAGMA foreign_keys = ON");
        m_head = prepare(m_db, "INSERT INTO sales (user_id, subtotal, discount, total) VALUES (?, ?, ?, ?)");
        m_item = prepare(m_db,
            "INSERT INTO sale_items (sale_id, variant_id, qty, price, discount, total) VALUES (?, ?, ?, ?, "
            "?, ?)");
        m_move = prepare(m_db,
            "INSERT INTO stock_movements (variant_id, delta, kind, sale_id, user_id) VALUES (?, ?, 'sale', "
            "?, ?)");
    }
    ~FloorSale()
    {
        sqlite3_finalize(m_head);
        sqlite3_finalize(m_item);
        sqlite3_finalize(m_move);
        sqlite3_close(m_db);
    }
    void post(const QList<SaleLine> &lines)
    {
        exec(m_db, "BEGIN");
        qint64 subtotal = 0;
        for (const SaleLine &l : lines)
            subtotal += lineTotal(l);
        sqlite3_bind_null(m_head, 1);
        sqlite3_bind_int64(m_head, 2, subtotal);
        sqlite3_bind_int64(m_head, 3, 0);
        sqlite3_bind_int64(m_head, 4, subtotal);
        check(sqlite3_step(m_head), m_db, "head");
        sqlite3_reset(m_head);
        const qint64 sale = sqlite3_last_insert_rowid(m_db);
        for (const SaleLine &l : lines) {
            sqlite3_bind_int64(m_item, 1, sale);
            sqlite3_bind_int64(m_item, 2, l.variant_id);
            sqlite3_bind_double(m_item, 3, l.qty);
            sqlite3_bind_int64(m_item, 4, l.price);
            sqlite3_bind_int64(m_item, 5, l.discount);
            sqlite3_bind_int64(m_item, 6, lineTotal(l));
            check(sqlite3_step(m_item), m_db, "item");
            sqlite3_reset(m_item);
            sqlite3_bind_int64(m_move, 1, l.variant_id);
            sqlite3_bind_double(m_move, 2, -l.qty);
            sqlite3_bind_int64(m_move, 3, sale);
            sqlite3_bind_null(m_move, 4);
            check(sqlite3_step(m_move), m_db, "move");
            sqlite3_reset(m_move);
        }
        exec(m_db, "COMMIT");
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_head = nullptr;
    sqlite3_stmt *m_item = nullptr;
    sqlite3_stmt *m_move = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int variants = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 120000;
    const int movements = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    const int rounds = 200;

    QTemporaryDir dir;
    const QString path = dir.filePath(u"qelbo.db"_s);
    QElapsedTimer built;
    built.start();
    build(path, variants, movements);
    const double builtSeconds = double(built.elapsed()) / 1000.0;

    auto db = HostDatabase::open(path);
    // Sales need an open shift; the shop as built may already hold one.
    if (!openShiftOfTill(*db))
        openShift(*db, 0, std::nullopt);
    std::printf("SQLite %s; %d variants, %lld movements (built in %.1f s)\n", sqlite3_libversion(), variants,
        db->select(u"SELECT COUNT(*) FROM stock_movements"_s).first().at(0).toLongLong(), builtSeconds);
    FloorSale floor(path);
    QRandomGenerator random(5);
    auto fiveLines = [&] {
        QList<SaleLine> lines;
        for (int l = 0; l < 5; ++l)
            lines.append({ qint64(1 + random.bounded(variants)), double(1 + random.bounded(2)), 35000, 0 });
        return lines;
    };
    qsizetype sink = 0;

    // Interleaved, so that drift on a shared machine hits both alike.
    std::vector<double> ours, raw;
    for (int i = 0; i < rounds; ++i) {
        const QList<SaleLine> a = fiveLines();
        ours.push_back(elapsedMs([&] { sink += postSale(*db, a, 0, std::nullopt); }));
        const QList<SaleLine> b = fiveLines();
        raw.push_back(elapsedMs([&] { floor.post(b); }));
    }
    std::printf("postSale, 5 lines, durable      %8.3f ms   floor %8.3f ms   ratio %.2f\n", median(ours),
        median(raw), median(ours) / median(raw));
    benchTiming::target("postSale, 5 lines, durable", median(ours), 1);

    std::vector<double> check, post, low, whole, lowWhole;
    for (int i = 0; i < rounds; ++i) {
        const QList<SaleLine> lines = fiveLines();
        QList<qint64> ids;
        for (const SaleLine &l : lines)
            ids.append(l.variant_id);
        const double c = elapsedMs([&] {
            for (const SaleLine &l : lines)
                sink += l.qty > currentQty(*db, l.variant_id);
        });
        const double p = elapsedMs([&] { sink += postSale(*db, lines, 0, std::nullopt); });
        const double w = elapsedMs([&] { sink += listLowStockOf(*db, ids).size(); });
        check.push_back(c);
        post.push_back(p);
        low.push_back(w);
        whole.push_back(c + p + w);
    }
    std::printf("completeSale storage, 5 lines   %8.3f ms   (stock check %.3f, post %.3f, low check %.3f)\n",
        median(whole), median(check), median(post), median(low));

    // The long way round, a few times only: every low variant of the catalogue, then filtered.
    for (int i = 0; i < 3; ++i) {
        const QList<SaleLine> lines = fiveLines();
        QSet<qint64> ids;
        for (const SaleLine &l : lines)
            ids.insert(l.variant_id);
        lowWhole.push_back(elapsedMs([&] {
            StockFilter f;
            f.lowOnly = true;
            for (const StockRow &r : listStock(*db, f))
                sink += ids.contains(r.variant_id);
        }));
    }
    StockFilter f;
    f.lowOnly = true;
    std::printf("  low check via the whole list  %8.1f ms   (%lld low variants in the catalogue)\n",
        median(lowWhole), static_cast<long long>(listStock(*db, f).size()));
    if (sink == -1)
        std::printf("\n");
    return 0;
}
