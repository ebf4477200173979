// Posts documents of one kind into a database file through the repository, the calls the screens
// make, until it is killed. "ready" comes once the file is open and set up; after that one line per
// document, printed only when its commit has returned, so every line the parent reads names a
// document the file must keep.
//
//   storage_writer sale|receipt|writeoff|product|import|return|count <file> <round> [<folder>]
//   storage_writer backup <file> <round> <backups folder>
//
// In place of the file a server's connection string ("... dbname=..."), of a database already
// migrated; the import file is then written into <folder>.
//
// Each document carries in its own fields what makes it whole (a sale's line count in its receipt
// discount, a product's variant count and opening stock in its title), so that the parent can judge
// any document it finds, printed or not.
#include "core/base/clock.h"
#include "core/exchange/catalogue_exchange.h"
#include "core/exchange/csv_writer.h"
#include "core/storage/auto_backup.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_store.h"
#include "core/storage/backup_writer.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/returns_repository.h"
#include "core/storage/server_database.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/stocktake_repository.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kImportRows = 5000;
// The catalogue under the copies: over a megabyte, so that a copy and its check take a while.
constexpr int kBackupProducts = 6000;
const QStringList kReasons { QStringLiteral("damaged"), QStringLiteral("lost"), QStringLiteral("count"),
    QStringLiteral("other") };

void say(const QString &line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

// A small catalogue for the kinds that only move stock; written before "ready", so never cut short.
QList<StockRow> seededStock(Database &db, int products = 12)
{
    QList<StockRow> stock = listStock(db);
    if (!stock.isEmpty())
        return stock;
    Transaction tx(db);
    for (int i = 0; i < products; ++i) {
        ProductRecord product;
        product.title = QStringLiteral("Книга %1").arg(i + 1);
        product.variants.append(
            { 0, QString(), QString(), QStringLiteral("4600000%1").arg(i, 6, 10, QLatin1Char('0')),
                qint64(5000 + 10 * i), qint64(10000 + 7 * i) });
        saveProduct(db, product);
    }
    createSupplier(db, QStringLiteral("Поставщик"), QString(), QString());
    tx.commit();
    return listStock(db);
}

[[noreturn]] void postSales(Database &db, QRandomGenerator &rng, const QList<StockRow> &stock)
{
    // Sales go into the till's shift; a writer started again on the same file finds it still open.
    if (!openShiftOfTill(db))
        openShift(db, 0, std::nullopt);
    for (;;) {
        // Every line pays something, and the receipt discount is the line count in kopecks: a sale
        // that lost a line shows it in its sums.
        const int count = int(rng.bounded(1, 8));
        QList<SaleLine> lines;
        for (int i = 0; i < count; ++i) {
            const StockRow &row = stock.at(rng.bounded(int(stock.size())));
            lines.append(
                { row.variant_id, double(rng.bounded(1, 7)) / 2, row.sale_price, qint64(rng.bounded(20)) });
        }
        const qint64 id = postSale(db, lines, count, std::nullopt);
        say(QStringLiteral("sale %1").arg(id));
    }
}

[[noreturn]] void sales(Database &db, QRandomGenerator &rng)
{
    const QList<StockRow> stock = seededStock(db);
    say(QStringLiteral("ready"));
    postSales(db, rng, stock);
}

// With two threads running, a fault ends the process at once and as an ordinary exit, which the parent
// tells apart from its kill: unwinding past the running copier would abort, and look like one.
[[noreturn]] void exitOnFault(const char *where, const std::exception &e)
{
    std::fprintf(stderr, "%s: %s\n", where, e.what());
    std::fflush(stderr);
    std::_Exit(1);
}

// Copies taken while sales are posted, as the application runs them: the backup thread copies the
// file through a connection of its own while the storage thread writes to it. The start is the
// application's too, so what the copy cut short by the last kill left behind is cleared away by it.
// "copying" comes before a copy begins, "checking" when its pages are in, "copied <path>" once it
// is in place: a sale printed before "copying" was committed before the copy began.
[[noreturn]] void salesWhileCopying(const QString &path, const QString &folder, QRandomGenerator &rng)
{
    AutoBackup start(path, folder);
    start.atStart();
    auto db = HostDatabase::open(path);
    const QList<StockRow> stock = seededStock(*db, kBackupProducts);
    BackupStore::queue()->waitForDone();
    say(QStringLiteral("ready"));
    std::thread copier([path, folder] {
        BackupWriter::Options options;
        // Small steps, so that the sales restart a copy now and then before it takes the rest at once.
        options.pagesPerStep = 64;
        options.checking = [] { say(QStringLiteral("checking")); };
        const BackupFolder target(folder);
        try {
            for (;;) {
                say(QStringLiteral("copying"));
                const BackupCopy copy = BackupWriter::write(path, target, Clock::now(), options);
                say(QStringLiteral("copied ") + copy.path);
            }
        } catch (const std::exception &e) {
            exitOnFault("copy", e);
        }
    });
    try {
        postSales(*db, rng, stock);
    } catch (const std::exception &e) {
        exitOnFault("sale", e);
    }
}

// A sale paid partly by card, then a return of some of its lines (part or all of each, some damaged),
// taken by the return screen's own calls: the sale as the screen loads it, then the return.
[[noreturn]] void salesAndReturns(Database &db, QRandomGenerator &rng)
{
    const QList<StockRow> stock = seededStock(db);
    if (!openShiftOfTill(db))
        openShift(db, 0, std::nullopt);
    say(QStringLiteral("ready"));
    for (;;) {
        const int count = int(rng.bounded(1, 6));
        QList<SaleLine> lines;
        for (int i = 0; i < count; ++i) {
            const StockRow &row = stock.at(rng.bounded(int(stock.size())));
            lines.append({ row.variant_id, double(rng.bounded(1, 7)) / 2, row.sale_price, 0 });
        }
        Kopecks total = 0;
        for (const SaleLine &line : lines)
            total += lineTotal(line);
        total -= std::min<Kopecks>(count, total);
        const Kopecks card = rng.bounded(2) == 0 ? 0 : total / 2;
        const PostedSale sale
            = postSale(db, lines, count, std::nullopt, SalePayments { total - card, card, {} });
        say(QStringLiteral("sale %1").arg(sale.id));

        ReturnRequest request;
        request.sale_id = sale.id;
        const std::optional<ReturnableSale> sold = saleForReturn(db, sale.id);
        for (const ReturnableItem &item : sold->items) {
            if (rng.bounded(3) == 0)
                continue;
            const double qty = rng.bounded(2) == 0 ? item.sold_qty : 0.5;
            request.lines.append({ item.sale_item_id, 0, qty, 0, rng.bounded(4) == 0 });
        }
        if (request.lines.isEmpty())
            continue;
        const PostedReturn posted = postReturn(db, request, std::nullopt);
        say(QStringLiteral("return %1").arg(posted.id));
    }
}

[[noreturn]] void receipts(Database &db, QRandomGenerator &rng, int round)
{
    const QList<StockRow> stock = seededStock(db);
    const qint64 supplier = listSuppliers(db).first().id;
    say(QStringLiteral("ready"));
    for (qint64 n = 0;; ++n) {
        const int count = int(rng.bounded(1, 8));
        QList<ReceiptLine> lines;
        for (int i = 0; i < count; ++i) {
            const StockRow &row = stock.at(rng.bounded(int(stock.size())));
            lines.append({ row.variant_id, double(rng.bounded(1, 21)) / 2, qint64(rng.bounded(100, 20000)) });
        }
        const std::optional<qint64> from = n % 2 == 0 ? std::optional<qint64>(supplier) : std::nullopt;
        const qint64 id = postReceipt(
            db, lines, from, QStringLiteral("r%1-%2: %3").arg(round).arg(n).arg(count), std::nullopt);
        say(QStringLiteral("receipt %1").arg(id));
    }
}

[[noreturn]] void writeoffs(Database &db, QRandomGenerator &rng, int round)
{
    const QList<StockRow> stock = seededStock(db);
    say(QStringLiteral("ready"));
    for (qint64 n = 0;; ++n) {
        const StockRow &row = stock.at(rng.bounded(int(stock.size())));
        const QString note = QStringLiteral("r%1-%2").arg(round).arg(n);
        postWriteoff(db, row.variant_id, double(rng.bounded(1, 9)) / 2, kReasons.at(n % kReasons.size()),
            note, std::nullopt);
        say(QStringLiteral("writeoff %1").arg(note));
    }
}

// Counts of a shelf, each a few typed lines, posted one after another: the kill lands in a line's
// write or in a posting.
[[noreturn]] void counts(Database &db, QRandomGenerator &rng)
{
    const QList<StockRow> stock = seededStock(db);
    say(QStringLiteral("ready"));
    for (;;) {
        const qint64 count = startCount(db, CountScope::Scanned, std::nullopt, std::nullopt);
        const int lines = int(rng.bounded(1, 12));
        for (int i = 0; i < lines; ++i) {
            const StockRow &row = stock.at(rng.bounded(int(stock.size())));
            setCountedQty(db, count, row.variant_id, double(rng.bounded(0, 21)) / 2, std::nullopt);
        }
        postCount(db, count, false, std::nullopt);
        say(QStringLiteral("count %1").arg(count));
    }
}

// "Книга r3-17 · в3 · о2.5 · п0": created in round 3 as its 17th, with 3 variants and an opening
// stock of 2.5, not yet edited. Each edit adds a variant and renames all of them after the edit.
QString productTitle(const QString &key, int variants, double opening, int edit)
{
    return QStringLiteral("Книга %1 · в%2 · о%3 · п%4").arg(key).arg(variants).arg(opening).arg(edit);
}

[[noreturn]] void products(Database &db, QRandomGenerator &rng, int round)
{
    if (listCustomFields(db).isEmpty())
        createCustomField(db, QStringLiteral("Правка"), QStringLiteral("number"));
    const qint64 field = listCustomFields(db).first().id;
    QList<qint64> stored;
    for (const Row &row : db.select(QStringLiteral("SELECT id FROM products")))
        stored.append(row.value(u"id").toLongLong());
    say(QStringLiteral("ready"));

    for (qint64 n = 0;; ++n) {
        if (stored.isEmpty() || rng.bounded(3) != 0) {
            // A new product as the editor saves it: variants, custom value and opening stock at once.
            const QString key = QStringLiteral("r%1-%2").arg(round).arg(n);
            const int variants = int(rng.bounded(1, 5));
            const double opening = n % 5 == 0 ? 0.0 : double(rng.bounded(1, 20)) / 2;
            ProductRecord product;
            product.title = productTitle(key, variants, opening, 0);
            product.author = QStringLiteral("Автор %1").arg(n % 7);
            product.min_stock = 1;
            for (int k = 0; k < variants; ++k) {
                product.variants.append(
                    { 0, QStringLiteral("0/%1").arg(k), QStringLiteral("A%1-%2").arg(key).arg(k),
                        QStringLiteral("%1-%2").arg(key).arg(k), 500 + k, 1000 + k });
            }
            product.custom.insert(field, QStringLiteral("0"));
            const qint64 id = saveProductWithOpening(db, product, opening, 500);
            stored.append(id);
            say(QStringLiteral("created %1").arg(id));
        } else {
            // An edit as the editor makes it: load, change every variant, add one, save.
            const qint64 id = stored.at(rng.bounded(int(stored.size())));
            ProductRecord product = loadProduct(db, id);
            const int edit = product.custom.value(field).toInt() + 1;
            product.title
                = product.title.section(QStringLiteral(" · п"), 0, 0) + QStringLiteral(" · п%1").arg(edit);
            for (qsizetype k = 0; k < product.variants.size(); ++k) {
                product.variants[k].name = QStringLiteral("%1/%2").arg(edit).arg(k);
                product.variants[k].sale_price = qint64(1000) * (edit + 1) + k;
            }
            product.variants.append({ 0, QStringLiteral("%1/%2").arg(edit).arg(product.variants.size()),
                QString(), QStringLiteral("p%1-%2").arg(id).arg(edit), 700,
                qint64(1000) * (edit + 1) + product.variants.size() });
            product.custom.insert(field, QString::number(edit));
            saveProductWithOpening(db, product, 0, 0);
            say(QStringLiteral("updated %1 %2").arg(id).arg(edit));
        }
    }
}

// Row i of import `key`: the title names both, so the parent knows which import a product came from
// and the stock its row carried.
QVariantList importRow(const QString &key, int i)
{
    return { QStringLiteral("Импорт %1 #%2").arg(key).arg(i),
        i % 4 == 0 ? QString() : QStringLiteral("Обложка"), QStringLiteral("Автор %1").arg(i % 50),
        QStringLiteral("Издательство"),
        i % 10 == 0 ? QString() : QStringLiteral("Раздел %1-%2").arg(key).arg(i % 9),
        i % 3 == 0 ? QString() : QStringLiteral("%1-%2").arg(key).arg(i), QStringLiteral("S%1").arg(i),
        QStringLiteral("12,50"), 350.5, double(i % 7 - 2), 1.0 };
}

[[noreturn]] void imports(Database &db, const QString &folder, int round)
{
    const QString file = folder + QStringLiteral("/import.csv");
    say(QStringLiteral("ready"));
    for (int n = 0;; ++n) {
        // A file as the owner would choose it, read and imported by the settings panel's own calls.
        const QString key = QStringLiteral("r%1-%2").arg(round).arg(n);
        say(QStringLiteral("importing %1").arg(key));
        QList<QVariantList> rows;
        rows.reserve(kImportRows);
        for (int i = 0; i < kImportRows; ++i)
            rows.append(importRow(key, i));
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(writeCsv(importColumns(), rows)) < 0
            || !out.commit())
            throw AppError(QStringLiteral("no import file: ") + out.errorString());
        const qsizetype created = importProducts(db, readImportFile(file), std::nullopt);
        say(QStringLiteral("imported %1 %2").arg(key).arg(created));
    }
}

bool onServer(const QString &where)
{
    return where.contains(QLatin1String("dbname="));
}

std::unique_ptr<Database> openTarget(const QString &where)
{
    if (onServer(where))
        return ServerDatabase::open(where, {});
    return HostDatabase::open(where);
}

} // namespace

int main(int argc, char **argv)
{
    // The copies at start report back through the event loop, which nobody runs here.
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int round = QString::fromLocal8Bit(argv[3]).toInt();
    try {
        QRandomGenerator rng(quint32(round) * 7919u + kind.at(0).unicode());
        if (kind == u"backup" && argc > 4)
            salesWhileCopying(path, QString::fromLocal8Bit(argv[4]), rng);
        auto db = openTarget(path);
        if (kind == u"sale")
            sales(*db, rng);
        if (kind == u"receipt")
            receipts(*db, rng, round);
        if (kind == u"writeoff")
            writeoffs(*db, rng, round);
        if (kind == u"product")
            products(*db, rng, round);
        if (kind == u"import")
            imports(*db,
                onServer(path) && argc > 4 ? QString::fromLocal8Bit(argv[4]) : QFileInfo(path).absolutePath(),
                round);
        if (kind == u"return")
            salesAndReturns(*db, rng);
        if (kind == u"count")
            counts(*db, rng);
        std::fprintf(stderr, "unknown kind %s\n", argv[1]);
        return 2;
    } catch (const std::exception &e) {
        // Only a fault of the writer or the storage ends it on its own; the parent reports this.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
