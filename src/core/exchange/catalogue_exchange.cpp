#include "core/exchange/catalogue_exchange.h"

#include "core/base/formatting.h"
#include "core/base/quantity_limit.h"
#include "core/base/texts.h"
#include "core/exchange/csv_reader.h"
#include "core/exchange/csv_writer.h"
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_reader.h"
#include "core/exchange/xlsx_writer.h"
#include "core/storage/catalogue_batch.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/exchange_queries.h"
#include "core/storage/savepoint.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage_failure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// File-format words, not interface texts: other installations read the same names.
const QString kTitle = QStringLiteral("Название");
const QString kVariant = QStringLiteral("Вариант");
const QString kAuthor = QStringLiteral("Автор");
const QString kPublisher = QStringLiteral("Издательство");
const QString kCategory = QStringLiteral("Категория");
const QString kBarcode = QStringLiteral("Штрихкод");
const QString kSku = QStringLiteral("Артикул");
const QString kPurchasePrice = QStringLiteral("Закупочная цена");
const QString kSalePrice = QStringLiteral("Цена продажи");
const QString kQty = QStringLiteral("Остаток");
const QString kMinStock = QStringLiteral("Мин. остаток");

constexpr int kProgressEveryMs = 40;

QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Column positions of one table, looked up once rather than per record.
struct Columns {
    explicit Columns(const ImportTable &table)
        : title(table.columnIndex(kTitle))
        , variant(table.columnIndex(kVariant))
        , author(table.columnIndex(kAuthor))
        , publisher(table.columnIndex(kPublisher))
        , category(table.columnIndex(kCategory))
        , barcode(table.columnIndex(kBarcode))
        , sku(table.columnIndex(kSku))
        , purchasePrice(table.columnIndex(kPurchasePrice))
        , salePrice(table.columnIndex(kSalePrice))
        , qty(table.columnIndex(kQty))
        , minStock(table.columnIndex(kMinStock))
    { }
    qsizetype title, variant, author, publisher, category, barcode, sku, purchasePrice, salePrice, qty,
        minStock;
};

enum class Refusal { None, TextTooLong, QtyTooLarge };

// Why a record with a title is not imported whatever the catalogue holds: a text no field stores, or a
// quantity no field accepts. Cutting or clamping it would store something the file does not say.
Refusal refusal(const ImportTable &table, const Columns &col, qsizetype row)
{
    for (const qsizetype c :
        { col.title, col.variant, col.author, col.publisher, col.category, col.barcode, col.sku }) {
        if (table.value(row, c).trimmed().size() > kMaxTextLength)
            return Refusal::TextTooLong;
    }
    for (const qsizetype c : { col.qty, col.minStock }) {
        if (quantityLimit::exceeded(parseQty(table.value(row, c)).value_or(0)))
            return Refusal::QtyTooLarge;
    }
    return Refusal::None;
}

void note(qsizetype &count, QList<qsizetype> &records, qsizetype row)
{
    ++count;
    if (records.size() < kListedRecords)
        records.append(row + 1);
}

// A record that is created still loses what it says in a cell that is no number ("дорого"): the
// import stores 0 there, so the preview says which records do.
void noteNotNumbers(ImportPreview &preview, const ImportTable &table, const Columns &col, qsizetype row)
{
    const auto notMoney = [&](qsizetype c) { return !parseMoney(table.value(row, c)).has_value(); };
    const auto notQty = [&](qsizetype c) { return !parseQty(table.value(row, c)).has_value(); };
    if (notMoney(col.purchasePrice) || notMoney(col.salePrice))
        note(preview.priceNotNumber, preview.priceNotNumberRecords, row);
    if (notQty(col.qty) || notQty(col.minStock))
        note(preview.qtyNotNumber, preview.qtyNotNumberRecords, row);
}

// The ids of the categories a file names, each looked up or created once: a file of a hundred
// thousand records names a few dozen. Only for one import: an id cached here is valid as long as the
// import's transaction holds (a failing record stops the import).
class Categories {
public:
    explicit Categories(Database &db)
        : m_db(db)
    { }
    qint64 idOf(const QString &name)
    {
        const auto found = m_ids.constFind(name);
        if (found != m_ids.cend())
            return found.value();
        const qint64 id = ensureCategory(m_db, name);
        m_ids.insert(name, id);
        return id;
    }
    const QHash<QString, qint64> &known() const { return m_ids; }
    // After a rollback: the categories made since are gone again.
    void forgetAllBut(const QHash<QString, qint64> &kept) { m_ids = kept; }

private:
    Database &m_db;
    QHash<QString, qint64> m_ids;
};

// Hands the allocator's free memory back to the system when an import ends, however it ends. The
// engine's page cache of an import is tens of MiB in small blocks; freed, glibc keeps them in its
// heap (measured: some 70 MiB of a 100 000-row import stay in use until trimmed, none after).
struct MemoryBack {
    MemoryBack() = default;
    ~MemoryBack()
    {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
    MemoryBack(const MemoryBack &) = delete;
    MemoryBack &operator=(const MemoryBack &) = delete;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Written beside the target and renamed over it: a failed export never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ExchangeError(texts::errors::fileNotWritten(path, file.errorString()));
}

// A device or a pipe says it holds nothing and may never end: read in pieces, and stop one byte past
// the limit.
QByteArray readAtMostLimit(QFile &file, const QString &path)
{
    constexpr qint64 kPiece = qint64(1024) * 1024;
    QByteArray bytes;
    while (bytes.size() <= kMaxImportFileBytes) {
        const QByteArray piece = file.read(qMin(kPiece, kMaxImportFileBytes + 1 - bytes.size()));
        if (file.error() != QFileDevice::NoError)
            throw ExchangeError(texts::errors::fileNotRead(path, file.errorString()));
        if (piece.isEmpty())
            return bytes;
        bytes += piece;
    }
    throw ExchangeError(texts::errors::importFileOverLimit(kMaxImportFileBytes));
}

// One record of the file, the row at index of the table, with its columns.
struct Record {
    const ImportTable &table;
    const Columns &col;
    qsizetype row;
    QString value(qsizetype column) const { return table.value(row, column); }
};

// The product, its one variant and its stock, all or nothing.
void importRecord(Database &db, const Record &r, const QString &title, const QString &barcode,
    Categories &categories, std::optional<qint64> userId)
{
    Savepoint record(db);
    const QString category = r.value(r.col.category).trimmed();
    ProductRecord product;
    product.title = title;
    product.author = r.value(r.col.author);
    product.publisher = r.value(r.col.publisher);
    if (!category.isEmpty())
        product.category_id = categories.idOf(category);
    product.unit = QStringLiteral("pcs");
    product.min_stock = parseQty(r.value(r.col.minStock)).value_or(0);
    VariantRecord variant;
    variant.name = r.value(r.col.variant).trimmed();
    variant.sku = r.value(r.col.sku);
    variant.barcode = barcode;
    variant.purchase_price = parseMoney(r.value(r.col.purchasePrice)).value_or(0);
    variant.sale_price = parseMoney(r.value(r.col.salePrice)).value_or(0);
    product.variants.append(variant);
    const qint64 productId = saveProduct(db, product);

    const double qty = parseQty(r.value(r.col.qty)).value_or(0);
    if (qty != 0)
        postImportStock(db, firstVariantId(db, productId), qty, userId);
    record.release();
}

// The records waiting to be written together: their rows of the table and their trimmed texts.
struct Pending {
    qsizetype row = 0;
    QString title;
    QString barcode;
};

// Records per batch: a failing batch is written again record by record, so it stays small enough
// for that to cost nothing noticeable, and large enough that the statements carry many rows each.
constexpr qsizetype kRecordsPerBatch = 512;

// The records as importRecord would write them, many rows per statement: the same products,
// variants and stock, in the same order, with the ids the engine would hand out.
void writeBatch(Database &db, const ImportTable &table, const Columns &col,
    const std::vector<Pending> &pending, Categories &categories, std::optional<qint64> userId)
{
    CatalogueBatch batch(db);
    for (const Pending &p : pending) {
        const Record r { table, col, p.row };
        const QString category = r.value(col.category).trimmed();
        const std::optional<qint64> categoryId
            = category.isEmpty() ? std::nullopt : std::optional<qint64>(categories.idOf(category));
        const double minStock = parseQty(r.value(col.minStock)).value_or(0);
        if (!std::isfinite(minStock))
            throw AppError(texts::errors::minStockNotFinite());
        const qint64 product
            = batch.addProduct(p.title, r.value(col.author), r.value(col.publisher), categoryId, minStock);
        const qint64 variant = batch.addVariant(product, r.value(col.variant), r.value(col.sku), p.barcode,
            parseMoney(r.value(col.purchasePrice)).value_or(0),
            parseMoney(r.value(col.salePrice)).value_or(0));
        const double qty = parseQty(r.value(col.qty)).value_or(0);
        if (!std::isfinite(qty))
            throw AppError(texts::errors::qtyNotFinite());
        if (qty != 0)
            batch.addImportStock(variant, qty, userId);
    }
    batch.flush();
}

} // namespace

const QStringList &importColumns()
{
    static const QStringList columns { kTitle, kVariant, kAuthor, kPublisher, kCategory, kBarcode, kSku,
        kPurchasePrice, kSalePrice, kQty, kMinStock };
    return columns;
}

QList<QVariantList> exportRows(Database &db)
{
    const QList<StockRow> stock = listStock(db);
    QList<QVariantList> rows;
    rows.reserve(stock.size());
    for (const StockRow &r : stock) {
        rows.append({ r.title, r.variant_count > 1 ? r.variant_name : QString(), orEmpty(r.author),
            orEmpty(r.publisher), orEmpty(r.category), orEmpty(r.barcode), orEmpty(r.sku),
            double(r.purchase_price) / 100.0, double(r.sale_price) / 100.0, r.qty, r.min_stock });
    }
    return rows;
}

void exportCsv(Database &db, const QString &path)
{
    writeFile(path, writeCsv(importColumns(), exportRows(db)));
}

qsizetype exportXlsx(Database &db, const QString &path)
{
    XlsxSheet sheet;
    sheet.name = QStringLiteral("Товары");
    sheet.columnWidths.append(40);
    for (int i = 1; i < importColumns().size(); ++i)
        sheet.columnWidths.append(16);
    const QList<QVariantList> rows = exportRows(db);
    sheet.rows.reserve(rows.size() + 1);
    QVariantList header;
    for (const QString &name : importColumns())
        header.append(name);
    sheet.rows.append(header);
    sheet.rows.append(rows);
    return writeXlsx(path, { sheet });
}

ImportTable readImportFile(const QString &fileName, QByteArray bytes)
{
    if (fileName.toLower().endsWith(QLatin1String(".xlsx")))
        return readXlsx(bytes);
    return readCsv(std::move(bytes));
}

ImportTable readImportFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(texts::errors::fileNotRead(path, file.errorString()));
    // Refused before reading when the size is known: both formats are read whole in memory.
    if (file.size() > kMaxImportFileBytes)
        throw ExchangeError(texts::errors::importFileTooLarge(file.size(), kMaxImportFileBytes));
    return readImportFile(QFileInfo(path).fileName(), readAtMostLimit(file, path));
}

ImportPreview previewImport(Database &db, const ImportTable &table)
{
    const Columns col(table);
    ImportPreview preview;
    preview.rows = table.rows.size();
    preview.hasTitleColumn = col.title >= 0;
    QSet<QString> seen;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        if (table.value(i, col.title).trimmed().isEmpty()) {
            ++preview.noTitle;
            continue;
        }
        const Refusal refused = refusal(table, col, i);
        if (refused == Refusal::TextTooLong) {
            note(preview.textTooLong, preview.textTooLongRecords, i);
            continue;
        }
        if (refused == Refusal::QtyTooLarge) {
            note(preview.qtyTooLarge, preview.qtyTooLargeRecords, i);
            continue;
        }
        const QString barcode = table.value(i, col.barcode).trimmed();
        if (!barcode.isEmpty()) {
            if (seen.contains(barcode)) {
                ++preview.barcodeRepeated;
                continue;
            }
            if (isBarcodeTaken(db, barcode)) {
                ++preview.barcodeStored;
                continue;
            }
            seen.insert(barcode);
        }
        noteNotNumbers(preview, table, col, i);
        ++preview.toCreate;
    }
    return preview;
}

qsizetype importProducts(
    Database &db, const ImportTable &table, std::optional<qint64> userId, const ImportControl &control)
{
    const Columns col(table);
    const qsizetype total = table.rows.size();
    qsizetype created = 0;
    QElapsedTimer sinceReport;
    sinceReport.start();
    auto report = [&](qsizetype done) {
        if (control.progress)
            control.progress(done, total);
    };

    // Opening and committing the file's transaction fail only for reasons of the file or the disk;
    // the import says so in its own words, with the reason after them.
    auto notSaved = [](const std::exception &e) {
        return DatabaseError(texts::errors::importNotSaved(storageFailureText(e)));
    };
    const MemoryBack memoryBack; // declared first: it runs once the larger cache is let go
    const ImportSettings settings(db);
    Categories categories(db);
    std::optional<Transaction> opened;
    try {
        opened.emplace(db);
    } catch (const std::exception &e) {
        throw notSaved(e);
    }
    Transaction &transaction = *opened;
    // The failing record is already taken back by its savepoint; the ones before it stay, unless the
    // engine gave up the whole transaction (a full or failing disk may) or cannot commit it either:
    // then nothing of the file is stored, and the count says so.
    auto stopAt = [&](qsizetype row, const std::exception &e) {
        const QString detail = storageFailureText(e);
        qsizetype kept = created;
        try {
            transaction.commit();
            db.refreshStatistics();
        } catch (const std::exception &) {
            kept = 0;
        }
        return DatabaseError(texts::errors::importStopped(row + 1, kept, detail));
    };
    // The records are written a batch at a time. A batch that fails is taken back whole and written
    // again one record at a time, each with its own savepoint, so that the records before the
    // failing one stay and the import stops at that one, as if every record had been written alone.
    std::vector<Pending> pending;
    QSet<QString> barcodes; // of the records pending or written by this import
    auto writePending = [&] {
        if (pending.empty())
            return;
        const QHash<QString, qint64> categoriesBefore = categories.known();
        try {
            Savepoint batch(db);
            writeBatch(db, table, col, pending, categories, userId);
            batch.release();
            created += qsizetype(pending.size());
            pending.clear();
            return;
        } catch (const std::exception &) {
            categories.forgetAllBut(categoriesBefore); // those made in the batch were taken back with it
        }
        for (const Pending &p : pending) {
            try {
                if (!p.barcode.isEmpty() && isBarcodeTaken(db, p.barcode))
                    continue;
                importRecord(db, { table, col, p.row }, p.title, p.barcode, categories, userId);
            } catch (const std::exception &e) {
                throw stopAt(p.row, e);
            }
            ++created;
        }
        pending.clear();
    };
    for (qsizetype i = 0; i < total; ++i) {
        if (control.cancel && control.cancel->load())
            throw ImportCancelled(); // the transaction rolls everything back
        if (sinceReport.elapsed() >= kProgressEveryMs) {
            report(i);
            sinceReport.restart();
        }

        QString title = table.value(i, col.title).trimmed();
        if (title.isEmpty() || refusal(table, col, i) != Refusal::None)
            continue;
        QString barcode = table.value(i, col.barcode).trimmed();
        if (!barcode.isEmpty()) {
            if (barcodes.contains(barcode))
                continue; // an earlier record of the file has it
            try {
                // A failing look-up stops the import like a failing write.
                if (isBarcodeTaken(db, barcode))
                    continue;
            } catch (const std::exception &e) {
                writePending();
                throw stopAt(i, e);
            }
            barcodes.insert(barcode);
        }
        pending.push_back({ i, std::move(title), std::move(barcode) });
        if (qsizetype(pending.size()) >= kRecordsPerBatch)
            writePending();
    }
    writePending();
    try {
        transaction.commit();
    } catch (const std::exception &e) {
        throw notSaved(e);
    }
    // The planner judges the catalogue by statistics; after an import they describe another one.
    db.refreshStatistics();
    report(total);
    return created;
}
