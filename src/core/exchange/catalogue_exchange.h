#pragma once

#include "core/exchange/import_table.h"

#include <QVariantList>

#include <atomic>
#include <functional>
#include <optional>

class Database;

// The catalogue as a flat table for other programs: one row per variant, eleven named columns, as CSV
// or XLSX. Every function here runs on the storage thread (or in a test) with the database given.

// The column names in file order: the header of every export and the names the import reads.
const QStringList &importColumns();

// One export row per variant of every live product, by title and then variant id: texts as QString
// ("" for a missing value), the two prices in roubles and the two quantities as double.
QList<QVariantList> exportRows(Database &db);
// Write the catalogue to path, replacing the file there. Throw ExchangeError saying why a file could
// not be written. The CSV file holds every text whole; the workbook cuts a text longer than a cell
// holds to kMaxTextLength and returns how many it cut.
void exportCsv(Database &db, const QString &path);
qsizetype exportXlsx(Database &db, const QString &path);

// Reads a chosen file: a name ending in ".xlsx" (any case) as a workbook, anything else as CSV.
ImportTable readImportFile(const QString &fileName, QByteArray bytes);
// The same from a file on disk; throws ExchangeError when it cannot be read or is too large. Never
// reads more than kMaxImportFileBytes (and one byte to know), whatever the file is: a device or a pipe
// tells no size.
ImportTable readImportFile(const QString &path);

// What an import of the table would do to the catalogue as it is now.
struct ImportPreview {
    qsizetype rows = 0; // records in the file
    qsizetype toCreate = 0;
    qsizetype noTitle = 0;
    qsizetype barcodeStored = 0; // held by a stored variant, archived products included
    qsizetype barcodeRepeated = 0; // new, but an earlier row of the file has it
    // Refused, and listed by record number (from 1, the first few): a text longer than kMaxTextLength,
    // an "Остаток" or "Мин. остаток" beyond the quantity limit either way (quantityLimit).
    qsizetype textTooLong = 0;
    qsizetype qtyTooLarge = 0;
    QList<qsizetype> textTooLongRecords;
    QList<qsizetype> qtyTooLargeRecords;
    // Created, but with a price ("Закупочная цена", "Цена продажи") or a stock ("Остаток",
    // "Мин. остаток") that is no number and is stored as 0; listed like the refusals.
    qsizetype priceNotNumber = 0;
    qsizetype qtyNotNumber = 0;
    QList<qsizetype> priceNotNumberRecords;
    QList<qsizetype> qtyNotNumberRecords;
    bool hasTitleColumn = false;
};
inline constexpr qsizetype kListedRecords = 10;
ImportPreview previewImport(Database &db, const ImportTable &table);

// Progress and cancellation of a running import. progress is called on the storage thread every few
// dozen milliseconds and once at the end with the records handled so far and their total; cancel may be
// set from any thread.
struct ImportControl {
    std::function<void(qsizetype done, qsizetype total)> progress;
    std::shared_ptr<std::atomic_bool> cancel;
};

// The user stopped the import; nothing of it is stored.
class ImportCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "import cancelled"; }
};

// Creates one product with one variant per usable record, in file order, and posts each record's
// stock. A record without a title, refused by the preview's limits, or whose barcode a stored variant
// holds, is skipped. All in one
// transaction with a savepoint per record: a database error takes back only that record, keeps the
// ones before it and throws DatabaseError with a Russian sentence naming the line; a cancel takes back
// everything and throws ImportCancelled. Returns the number of products created.
qsizetype importProducts(
    Database &db, const ImportTable &table, std::optional<qint64> userId, const ImportControl &control = {});
