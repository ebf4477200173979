// The catalogue exchange at size: importing 10 000 rows from CSV and from XLSX against a floor (the
// same inserts, one statement each, in one transaction with no look-ups), 100 000 rows of each with
// the peak memory it costs, exporting 120 000 variants to both formats, and reading a 20 000-row
// workbook. With --large (out of CI, some minutes): the preview of a 2 000 000-row CSV and of a
// 1 048 575-row workbook, their peak beside the file's size and what stays in use after a cancel,
// and the stock list of the 2 000 000 products the CSV's import makes.
#include "bench_timing.h"
#include "core/demo/demo_shop.h"
#include "core/exchange/catalogue_exchange.h"
#include "core/exchange/csv_writer.h"
#include "core/exchange/xlsx_reader.h"
#include "core/exchange/xlsx_writer.h"
#include "core/storage/host_database.h"
#include "core/storage/stock_query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Processor time of this process in ms: on a shared machine the wall clock says more about the
// neighbours than about the code, so both are printed.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// Peak and current resident memory of this process, in MiB.
double procStatus(const char *key)
{
    QFile file(u"/proc/self/status"_s);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Linux resets the peak resident size on "5": what follows is measured on its own, not the making of
// the file before it.
bool resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    return reset;
}

QList<QVariantList> catalogueRows(int n, int offset = 0)
{
    const QStringList words { u"Тихий"_s, u"сад"_s, u"Красная"_s, u"книга"_s, u"Старый"_s, u"город"_s };
    QList<QVariantList> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int k = i + offset;
        rows.append({ words.at(k % 6) + u' ' + words.at((k / 6) % 6) + u' ' + QString::number(k), QString(),
            u"Автор %1"_s.arg(k % 500), u"Издательство %1"_s.arg(k % 40), u"Категория %1"_s.arg(k % 25),
            QString::number(4600000000000LL + k), u"SKU-%1"_s.arg(k), 100.0 + k % 900, 150.5 + k % 900,
            double(k % 7), 1.0 });
    }
    return rows;
}

QString writeCsvFile(const QString &path, const QList<QVariantList> &rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(writeCsv(importColumns(), rows));
    return path;
}

QString writeXlsxFile(const QString &path, const QList<QVariantList> &rows)
{
    XlsxSheet sheet { u"Товары"_s, {}, {} };
    QVariantList header;
    for (const QString &name : importColumns())
        header.append(name);
    sheet.rows.append(header);
    sheet.rows.append(rows);
    writeXlsx(path, { sheet });
    return path;
}

std::unique_ptr<HostDatabase> freshDatabase(QTemporaryDir &dir, const QString &name)
{
    return HostDatabase::open(dir.filePath(name));
}

// Read, preview and import one file into an empty database, held to at most limit ms; returns the
// processor time in milliseconds.
double importFile(
    QTemporaryDir &dir, const QString &path, qsizetype expected, const char *label, double limit)
{
    auto db = freshDatabase(
        dir, QFileInfo(path).completeBaseName() + u"-"_s + QFileInfo(path).suffix() + u".db"_s);
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    const ImportTable table = readImportFile(path);
    const qint64 readMs = timer.elapsed();
    const double readCpu = cpuMs() - cpu;
    const ImportPreview preview = previewImport(*db, table);
    const qint64 previewMs = timer.elapsed() - readMs;
    const double previewCpu = cpuMs() - cpu - readCpu;
    const qsizetype created = importProducts(*db, table, std::nullopt);
    const double total = double(timer.nsecsElapsed()) / 1e6;
    if (created != expected || preview.toCreate != expected)
        qFatal("%s: created %lld of %lld", label, qlonglong(created), qlonglong(expected));
    const double used = cpuMs() - cpu;
    std::printf("%-34s %9.0f ms  cpu %6.0f ms  (read %lld ms, cpu %.0f; preview %lld ms, cpu %.0f; import "
                "%.0f ms, cpu %.0f)\n",
        label, total, used, qlonglong(readMs), readCpu, qlonglong(previewMs), previewCpu,
        total - double(readMs + previewMs), used - readCpu - previewCpu);
    benchTiming::target(label, total, limit, "ms", used);
    return used;
}

// The least an import of these rows can cost here: the same rows through the same handle, one
// statement each, in one transaction, without barcode look-ups, categories, savepoints or parsing.
double floorInserts(QTemporaryDir &dir, const QList<QVariantList> &rows)
{
    auto db = freshDatabase(dir, u"floor.db"_s);
    const double cpu = cpuMs();
    db->execute(u"BEGIN IMMEDIATE"_s);
    for (const QVariantList &r : rows) {
        const qint64 product
            = db->execute(u"INSERT INTO products (title, author, publisher, category_id, unit, "
                          "min_stock) VALUES (?, ?, ?, NULL, 'pcs', ?)"_s,
                    { r.at(0), r.at(2), r.at(3), r.at(10) })
                  .lastInsertId;
        const qint64 variant
            = db->execute(u"INSERT INTO variants (name, sku, barcode, purchase_price, sale_price, "
                          "product_id) VALUES ('Основной', ?, ?, ?, ?, ?)"_s,
                    { r.at(6), r.at(5), qint64(r.at(7).toDouble() * 100), qint64(r.at(8).toDouble() * 100),
                        product })
                  .lastInsertId;
        if (r.at(9).toDouble() != 0)
            db->execute(
                u"INSERT INTO stock_movements (variant_id, delta, kind, note) VALUES (?, ?, 'receipt', "
                "'Импорт')"_s,
                { variant, r.at(9).toDouble() });
    }
    db->execute(u"COMMIT"_s);
    return cpuMs() - cpu;
}

// A file of n records as the shop's own list would be: a title, a price and a stock; 26 bytes a
// record in CSV, as a price list of two million lines from a wholesaler.
void writeLargeCsv(const QString &path, int n)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(u"Название;Цена продажи;Остаток\n"_s.toUtf8());
    QByteArray chunk;
    for (int i = 0; i < n; ++i) {
        chunk += u"Книга %1;%2;%3\n"_s.arg(i, 7, 10, QChar(u'0')).arg(100 + i % 900).arg(i % 7).toUtf8();
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

void writeLargeXlsx(const QString &path, int n)
{
    XlsxStream book(path);
    book.addSheet(u"Товары"_s);
    book.appendRow({ u"Название"_s, u"Цена продажи"_s, u"Остаток"_s });
    for (int i = 0; i < n; ++i)
        book.appendRow({ u"Книга %1"_s.arg(i, 7, 10, QChar(u'0')), 100 + i % 900, i % 7 });
    book.close();
}

// Reads and previews one large file as the import dialog does, then drops it as "Отмена" does. The
// peak is held to four times the file; what stays in use after the cancel is printed before and
// after handing freed memory back (malloc_trim), to show whether the allocator keeps any.
void previewLarge(QTemporaryDir &dir, const QString &path, const char *label)
{
    auto db = freshDatabase(dir, QFileInfo(path).completeBaseName() + u"-preview.db"_s);
    const double fileMiB = double(QFileInfo(path).size()) / 1048576.0;
    malloc_trim(0);
    resetPeak();
    const double before = procStatus("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    qsizetype rows = 0;
    {
        const auto table = std::make_shared<const ImportTable>(readImportFile(path));
        const ImportPreview preview = previewImport(*db, *table);
        rows = preview.rows;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double peak = procStatus("VmHWM:") - before;
    const double kept = procStatus("VmRSS:") - before;
    malloc_trim(0);
    const double trimmed = procStatus("VmRSS:") - before;
    std::printf("%-34s %9.0f ms  cpu %6.0f ms  (%lld rows, file %.1f MiB, peak +%.0f MiB, after the cancel "
                "+%.0f MiB, +%.0f MiB after malloc_trim)\n",
        label, ms, cpuMs() - cpu, qlonglong(rows), fileMiB, peak, kept, trimmed);
    const QByteArray what = QByteArray(label) + ", peak over the file's size";
    benchTiming::target(what.constData(), peak / fileMiB, 4, "×");
    const QByteArray back = QByteArray(label) + ", in use after the cancel";
    benchTiming::target(back.constData(), kept, 16, "MiB");
}

// The 2 000 000 products the large CSV makes, then the stock list's reads over them.
void importLarge(QTemporaryDir &dir, const QString &path)
{
    auto db = freshDatabase(dir, u"import-2m.db"_s);
    malloc_trim(0);
    const double before = procStatus("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuMs();
    qsizetype created = 0;
    {
        const ImportTable table = readImportFile(path);
        created = importProducts(*db, table, std::nullopt);
    }
    const double kept = procStatus("VmRSS:") - before;
    malloc_trim(0);
    std::printf("%-34s %9.0f ms  cpu %6.0f ms  (%lld products, +%.0f MiB in use after it, +%.0f MiB after "
                "malloc_trim)\n",
        "import 2 000 000 rows (CSV)", double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu, qlonglong(created),
        kept, procStatus("VmRSS:") - before);
    // What the application keeps, before the benchmark's own trim.
    benchTiming::target("import 2 000 000 rows (CSV), in use after it", kept, 16, "MiB");

    // The list's first screen in its order, and the whole list, as the storage thread reads them.
    const SqlStatement list = listStockStatement({});
    timer.restart();
    cpu = cpuMs();
    const qsizetype first = db->select(list.sql + u" LIMIT 30"_s, list.params).size();
    const double firstMs = double(timer.nsecsElapsed()) / 1e6;
    benchTiming::target(
        "2 000 000 products: first 30 rows of the stock list", firstMs, 300, "ms", cpuMs() - cpu);
    timer.restart();
    cpu = cpuMs();
    const qsizetype all = listStock(*db).size();
    const double allMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("  (%lld first rows, %lld in the whole list)\n", qlonglong(first), qlonglong(all));
    benchTiming::target("2 000 000 products: whole stock list read", allMs, 4000, "ms", cpuMs() - cpu);
}

void largeFiles(QTemporaryDir &dir)
{
    const QString csv = dir.filePath(u"rows2m.csv"_s);
    writeLargeCsv(csv, 2000000);
    previewLarge(dir, csv, "preview 2 000 000 rows (CSV)");
    const QString xlsx = dir.filePath(u"rows1m.xlsx"_s);
    writeLargeXlsx(xlsx, 1048575);
    previewLarge(dir, xlsx, "preview 1 048 575 rows (XLSX)");
    QFile::remove(xlsx);
    importLarge(dir, csv);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool large = app.arguments().contains(u"--large"_s);
    QTemporaryDir dir;

    // The large files alone: the everyday figures come from the run without --large.
    if (large) {
        largeFiles(dir);
        return 0;
    }
    for (const bool xlsx : { false, true }) {
        QString path;
        {
            const QList<QVariantList> rows = catalogueRows(100000);
            path = xlsx ? writeXlsxFile(dir.filePath(u"rows100k.xlsx"_s), rows)
                        : writeCsvFile(dir.filePath(u"rows100k.csv"_s), rows);
        }
        malloc_trim(0);
        const bool reset = resetPeak();
        const double before = procStatus("VmRSS:");
        const char *label = xlsx ? "import 100 000 rows (XLSX)" : "import 100 000 rows (CSV)";
        importFile(dir, path, 100000, label, 5000);
        // The import trims the allocator's heap itself; a trim here shows whether anything is left.
        const double after = procStatus("VmRSS:");
        malloc_trim(0);
        std::printf("%-34s %9.0f MiB peak%s, %.0f MiB resident before, %.0f after, %.0f after malloc_trim "
                    "(file %.1f MiB)\n",
            "  memory", procStatus("VmHWM:"), reset ? "" : " of the whole run", before, after,
            procStatus("VmRSS:"), double(QFileInfo(path).size()) / 1048576.0);
        benchTiming::target(
            xlsx ? "import 100 000 rows (XLSX), peak memory" : "import 100 000 rows (CSV), peak memory",
            procStatus("VmHWM:"), 200, "MiB");
    }

    const QList<QVariantList> rows10k = catalogueRows(10000);
    const QString csv10k = writeCsvFile(dir.filePath(u"rows10k.csv"_s), rows10k);
    const QString xlsx10k = writeXlsxFile(dir.filePath(u"rows10k.xlsx"_s), rows10k);
    const double floor = floorInserts(dir, rows10k);
    std::printf("%-34s %9s     cpu %6.0f ms\n", "floor: 10 000 raw inserts", "", floor);
    const double csv = importFile(dir, csv10k, 10000, "import 10 000 rows (CSV)", 1000);
    const double xlsx = importFile(dir, xlsx10k, 10000, "import 10 000 rows (XLSX)", 1000);
    std::printf(
        "%-34s %9.1f× CSV, %.1f× XLSX (processor time)\n", "  against the floor", csv / floor, xlsx / floor);

    {
        const QString xlsx20k = writeXlsxFile(dir.filePath(u"rows20k.xlsx"_s), catalogueRows(20000));
        QFile file(xlsx20k);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuMs();
        const ImportTable table = readXlsx(bytes);
        std::printf("%-34s %9.0f ms  cpu %6.0f ms  (%lld rows, file %.1f MiB)\n", "read a 20 000-row XLSX",
            double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu, qlonglong(table.rows.size()),
            double(bytes.size()) / 1048576.0);
    }

    {
        // The sample shop of 120 000 variants with its opening delivery and a day of trade.
        auto db = freshDatabase(dir, u"export.db"_s);
        DemoShopOptions options;
        options.variants = 120000;
        options.days = 1;
        DemoShop(options).fill(*db);
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuMs();
        exportCsv(*db, dir.filePath(u"products.csv"_s));
        std::printf("%-34s %9.0f ms  cpu %6.0f ms  (%.1f MiB)\n", "export 120 000 variants (CSV)",
            double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu,
            double(QFileInfo(dir.filePath(u"products.csv"_s)).size()) / 1048576.0);
        timer.restart();
        cpu = cpuMs();
        exportXlsx(*db, dir.filePath(u"products.xlsx"_s));
        std::printf("%-34s %9.0f ms  cpu %6.0f ms  (%.1f MiB)\n", "export 120 000 variants (XLSX)",
            double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu,
            double(QFileInfo(dir.filePath(u"products.xlsx"_s)).size()) / 1048576.0);
    }
    return 0;
}
