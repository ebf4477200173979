// The repository at three catalogue sizes: the stock list against a floor (the same statement on
// the sqlite3 C API with a plain substring filter), barcode lookups, a five-line sale on the file
// database, and the 30-day reports. The view-based stock query is timed beside ours.
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/report_queries.h"
#include "core/storage/stock_documents.h"
#include "core/storage/stock_query.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QStringList kAdjectives { u"Тихий"_s, u"Красная"_s, u"Старый"_s, u"Морская"_s, u"Зимний"_s,
    u"Весёлая"_s, u"Забытый"_s, u"Снежная"_s, u"Лесной"_s, u"Ёлочная"_s, u"Северный"_s, u"Золотая"_s };
const QStringList kNouns { u"сад"_s, u"книга"_s, u"город"_s, u"сказка"_s, u"берег"_s, u"дорога"_s, u"ветер"_s,
    u"история"_s, u"остров"_s, u"песня"_s, u"дом"_s, u"звезда"_s, u"мост"_s, u"повесть"_s };
const QStringList kAuthors { u"Пушкин"_s, u"Толстой"_s, u"Чехов"_s, u"Ахматова"_s, u"Булгаков"_s, u"Гоголь"_s,
    u"Цветаева"_s, u"Тургенев"_s, u"Лермонтов"_s, u"Бунин"_s, u"Есенин"_s, u"Платонов"_s };
constexpr int kBatch = 150; // rows per multi-row INSERT

struct Catalogue {
    QStringList barcodes;
    QList<qint64> variants;
};

// Inserts rows of `columns` values each, many per statement, so that a million ledger rows do
// not cost a million statement preparations.
class BatchInsert {
public:
    BatchInsert(Database &db, QString head, int columns, int rowsPerStatement = kBatch)
        : m_db(db)
        , m_head(std::move(head))
        , m_columns(columns)
        , m_rows(rowsPerStatement)
    {
        QStringList marks;
        for (int i = 0; i < columns; ++i)
            marks.append(u"?"_s);
        m_tuple = u"("_s + marks.join(u", "_s) + u")"_s;
    }
    ~BatchInsert() { flush(); }
    void add(const Params &values)
    {
        m_params.append(values);
        if (m_params.size() >= m_rows * m_columns)
            flush();
    }
    void flush()
    {
        if (m_params.isEmpty())
            return;
        const qsizetype rows = m_params.size() / m_columns;
        QStringList tuples;
        for (qsizetype i = 0; i < rows; ++i)
            tuples.append(m_tuple);
        m_db.execute(m_head + u" VALUES "_s + tuples.join(u", "_s), m_params);
        m_params.clear();
    }

private:
    Database &m_db;
    QString m_head;
    QString m_tuple;
    int m_columns;
    int m_rows;
    Params m_params;
};

QString stamp(const QDateTime &base, qint64 secondsBack)
{
    return base.addSecs(-secondsBack).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Cyrillic titles and authors, 13-digit barcodes, about ten ledger rows per variant over a year,
// and 5/3 sales per variant (200 000 at 120 000 variants).
Catalogue build(Database &db, int variantCount)
{
    QRandomGenerator random { quint32(variantCount) };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 year = 365 * 86400;
    Catalogue c;
    Transaction tx(db);
    const qint64 categories[]
        = { createCategory(db, u"Проза"_s), createCategory(db, u"Поэзия"_s), createCategory(db, u"Детям"_s) };
    {
        BatchInsert products(db, u"INSERT INTO products (title, author, category_id, min_stock)"_s, 4);
        BatchInsert variants(
            db, u"INSERT INTO variants (product_id, name, sku, barcode, purchase_price, sale_price)"_s, 6);
        qint64 productId = 0;
        while (c.variants.size() < variantCount) {
            ++productId;
            const QString title = kAdjectives.at(random.bounded(kAdjectives.size())) + u" "_s
                + kNouns.at(random.bounded(kNouns.size())) + u" "_s + QString::number(random.bounded(1000));
            products.add({ title, kAuthors.at(random.bounded(kAuthors.size())), categories[random.bounded(3)],
                double(random.bounded(4)) });
            products.flush(); // before the variants that refer to it
            const int count = random.bounded(5) == 0 ? 2 : 1;
            for (int v = 0; v < count && c.variants.size() < variantCount; ++v) {
                const qint64 id = c.variants.size() + 1;
                const QString code = QString::number(4600000000000LL + id * 7);
                c.variants.append(id);
                c.barcodes.append(code);
                const qint64 price = 100 + random.bounded(300000);
                variants.add({ productId, v == 0 ? u"Основной"_s : u"Мягкая обложка"_s, u"ART-%1"_s.arg(id),
                    code, price, price * 3 / 2 });
            }
        }
    }
    const int sales = variantCount * 5 / 3;
    {
        BatchInsert heads(db, u"INSERT INTO sales (subtotal, total, created_at)"_s, 3);
        // Flushed by hand below, after the heads they refer to (at most 3 lines per sale).
        BatchInsert items(
            db, u"INSERT INTO sale_items (sale_id, variant_id, qty, price, total)"_s, 5, 4 * kBatch);
        BatchInsert moves(db, u"INSERT INTO stock_movements (variant_id, delta, kind, sale_id, created_at)"_s,
            5, 4 * kBatch);
        for (int s = 1; s <= sales; ++s) {
            const QString at = stamp(now, random.bounded(year));
            const int lines = 1 + random.bounded(3);
            qint64 total = 0;
            for (int l = 0; l < lines; ++l) {
                const qint64 v = c.variants.at(random.bounded(qsizetype(variantCount)));
                const double qty = 1 + random.bounded(3);
                items.add({ s, v, qty, qint64(500), qint64(500 * qty) });
                moves.add({ v, -qty, u"sale"_s, s, at });
                total += qint64(500 * qty);
            }
            heads.add({ total, total, at });
            if (s % kBatch == 0) { // heads before the rows that refer to them
                heads.flush();
                items.flush();
                moves.flush();
            }
        }
        heads.flush();
        items.flush();
        moves.flush();
    }
    {
        BatchInsert moves(
            db, u"INSERT INTO stock_movements (variant_id, delta, kind, reason, created_at)"_s, 5);
        // Sales gave about 3.3 rows per variant; receipts and write-offs bring it to about ten.
        for (const qint64 v : c.variants) {
            const int count = 4 + random.bounded(6);
            for (int i = 0; i < count; ++i) {
                const bool writeoff = random.bounded(8) == 0;
                moves.add({ v, writeoff ? -1.0 : double(1 + random.bounded(10)),
                    writeoff ? u"writeoff"_s : u"receipt"_s, writeoff ? QVariant(u"damaged"_s) : QVariant(),
                    stamp(now, random.bounded(year)) });
            }
        }
    }
    tx.commit();
    db.execute(u"ANALYZE"_s);
    return c;
}

// The floor: the same statement on the C API, rows read straight into StockRow, and a plain
// lower-case substring filter over the same four columns.
std::optional<QString> columnText(sqlite3_stmt *stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return QString::fromUtf8(
        reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
}

QList<StockRow> floorListStock(sqlite3 *raw, const QString &search)
{
    const QByteArray sql = listStockStatement({}, StockQtySource::Subquery).sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &stmt, nullptr);
    QList<StockRow> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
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
    }
    sqlite3_finalize(stmt);
    if (search.isEmpty())
        return rows;
    const QString needle = search.toLower();
    auto has = [&](const std::optional<QString> &v) { return v && v->toLower().contains(needle); };
    QList<StockRow> kept;
    for (StockRow &r : rows) {
        if (r.title.toLower().contains(needle) || has(r.author) || has(r.barcode) || has(r.sku))
            kept.append(std::move(r));
    }
    return kept;
}

// Median of several runs, in milliseconds.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void runSize(int variantCount, const QString &keepIn)
{
    QTemporaryDir dir;
    const QString path
        = keepIn.isEmpty() ? dir.filePath(u"qelbo.db"_s) : keepIn + u"/qelbo-%1.db"_s.arg(variantCount);
    auto db = HostDatabase::open(path);
    QElapsedTimer buildTimer;
    buildTimer.start();
    const Catalogue c = build(*db, variantCount);
    const qint64 movements
        = db->select(u"SELECT COUNT(*) AS n FROM stock_movements"_s).first().value(u"n").toLongLong();
    std::printf("\n== %d variants, %lld movements, %d sales (built in %.1f s)\n", variantCount,
        static_cast<long long>(movements), variantCount * 5 / 3, double(buildTimer.elapsed()) / 1000.0);

    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const int runs = variantCount >= 100000 ? 5 : 9;
    qsizetype sink = 0;

    const QString search = u"мор"_s;
    StockFilter searching;
    searching.search = search;
    for (const auto &[label, filter, floorSearch] : { std::tuple { "no filter", StockFilter {}, QString() },
             std::tuple { "search \"мор\"", searching, search } }) {
        // Warm both connections' page caches first.
        sink += listStock(*db, filter).size() + floorListStock(raw, floorSearch).size();
        double ours = 0, floor = 0;
        std::vector<double> oursRuns, floorRuns;
        for (int i = 0; i < runs; ++i) { // interleaved, so that drift on a shared machine hits both
            oursRuns.push_back(medianMs(1, [&] { sink += listStock(*db, filter).size(); }));
            floorRuns.push_back(medianMs(1, [&] { sink += floorListStock(raw, floorSearch).size(); }));
        }
        std::sort(oursRuns.begin(), oursRuns.end());
        std::sort(floorRuns.begin(), floorRuns.end());
        ours = oursRuns[oursRuns.size() / 2];
        floor = floorRuns[floorRuns.size() / 2];
        const qsizetype found = listStock(*db, filter).size();
        std::printf("listStock %-14s %9.1f ms   floor %9.1f ms   ratio %.2f (target <= 1.30)   %lld rows\n",
            label, ours, floor, ours / floor, static_cast<long long>(found));
    }
    {
        const SqlStatement view = listStockStatement({}, StockQtySource::View);
        const double viewMs = medianMs(variantCount >= 100000 ? 1 : 3, [&] {
            const QList<Row> rows = db->select(view.sql, view.params);
            sink += rows.size();
        });
        std::printf("  view-based stock query, no filter: %9.1f ms\n", viewMs);
    }

    QRandomGenerator random(7);
    const int lookups = 2000;
    const double lookupMs = medianMs(1, [&] {
        for (int i = 0; i < lookups; ++i)
            sink += findByBarcode(*db, c.barcodes.at(random.bounded(c.barcodes.size())))->variant_id;
    });
    std::printf("findByBarcode            %9.1f us/lookup (target < 1000)\n", lookupMs * 1000.0 / lookups);
    {
        const int viewLookups = variantCount >= 100000 ? 2 : 10;
        const double viewMs = medianMs(1, [&] {
            for (int i = 0; i < viewLookups; ++i) {
                const SqlStatement s = findByBarcodeStatement(
                    c.barcodes.at(random.bounded(c.barcodes.size())), StockQtySource::View);
                sink += db->select(s.sql, s.params).size();
            }
        });
        std::printf("  view-based lookup:     %9.1f us/lookup\n", viewMs * 1000.0 / viewLookups);
    }
    std::printf("countLowStock            %9.1f ms\n", medianMs(3, [&] { sink += countLowStock(*db); }));

    const int sales = 200;
    const double saleMs = medianMs(1, [&] {
        for (int i = 0; i < sales; ++i) {
            QList<SaleLine> lines;
            for (int l = 0; l < 5; ++l)
                lines.append({ c.variants.at(random.bounded(c.variants.size())), 1, 500, 0 });
            sink += postSale(*db, lines, 0, std::nullopt);
        }
    });
    std::printf(
        "postSale, 5 lines        %9.3f ms/sale (file database, WAL, synchronous=FULL)\n", saleMs / sales);

    const QDate today = QDate::currentDate();
    const QString from = today.addDays(-29).toString(Qt::ISODate);
    const QString to = today.toString(Qt::ISODate);
    std::printf("salesByDay, 30 days      %9.1f ms\n",
        medianMs(3, [&] { sink += salesByDay(*db, from, to).size(); }));
    MovementFilter month;
    month.from = from;
    month.to = to;
    std::printf("listMovements, 30 days   %9.1f ms (%lld rows, limit 1000)\n",
        medianMs(3, [&] { sink += listMovements(*db, month).size(); }),
        static_cast<long long>(listMovements(*db, month).size()));
    std::printf("stockValue               %9.1f ms\n",
        medianMs(3, [&] { sink += qsizetype(stockValue(*db).at_sale); }));
    std::printf("peak memory              %9.1f MiB\n", double(peakKb()) / 1024.0);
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
