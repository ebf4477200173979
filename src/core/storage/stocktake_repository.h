#pragma once

#include "core/base/kopecks.h"

#include "core/storage/database.h"

#include <optional>

// The stocktake: what is on the shelves, counted with the scanner or typed, against the ledger.
//
// A line's expected figure is the ledger at the moment the line was last counted (scanned or typed),
// so a sale, receipt or return made while the shop keeps counting is not a difference: a book sold
// after it was counted is not missing. Posting moves each variant by counted less expected, which
// leaves every later movement in place. An open count lives in the database: it survives a restart,
// and anyone may go on counting it. Nothing of a count is deleted; a cancelled one stays listed.

enum class CountScope { Shop, Category, Scanned };
enum class CountStatus { Open, Posted, Cancelled };

struct CountHeader {
    qint64 id = 0;
    CountScope scope = CountScope::Scanned;
    std::optional<qint64> category_id;
    std::optional<QString> category_name;
    CountStatus status = CountStatus::Open;
    QString started_at; // local "YYYY-MM-DD HH:MM:SS"
    std::optional<QString> started_by; // the user's name
    std::optional<QString> closed_at; // local; posted or cancelled
    std::optional<QString> closed_by;
    qint64 lines = 0;
    bool operator==(const CountHeader &) const = default;
};

struct CountLine {
    qint64 variant_id = 0;
    QString title;
    QString variant_name;
    qint64 variant_count = 1; // of its product: a lone variant's name is not shown
    std::optional<QString> barcode;
    double counted = 0;
    double expected = 0; // the ledger when the line was last counted
    Kopecks purchase_price = 0;
    Kopecks sale_price = 0;
    QString counted_at; // local

    // Counted less expected: below 0 a shortfall, above 0 a surplus.
    double difference() const;
    bool operator==(const CountLine &) const = default;
};

// Shortfalls and surpluses of a count's lines, each in quantity and at purchase and sale prices.
struct CountTotals {
    double short_qty = 0; // a positive figure
    Kopecks short_purchase = 0;
    Kopecks short_sale = 0;
    double surplus_qty = 0;
    Kopecks surplus_purchase = 0;
    Kopecks surplus_sale = 0;
    bool operator==(const CountTotals &) const = default;
};

struct CountUnknownCode {
    QString code;
    qint64 scans = 0;
    bool operator==(const CountUnknownCode &) const = default;
};

// What a scan did: the line it counted, or the unknown code it listed.
struct CountScanResult {
    std::optional<CountLine> line;
    std::optional<CountUnknownCode> unknown;
};

// What posting wrote.
struct CountPosting {
    qint64 writeoffs = 0; // movements
    qint64 receipt_lines = 0;
    std::optional<qint64> receipt_id;
    qint64 zeroed = 0; // uncounted variants posted as counted 0
};

QString countScopeKey(CountScope scope);
QString countStatusKey(CountStatus status);

// Starts a count; a category scope needs its category. Returns its id.
qint64 startCount(
    Database &db, CountScope scope, std::optional<qint64> categoryId, std::optional<qint64> userId);
// Every count, the latest first.
QList<CountHeader> listCounts(Database &db);
std::optional<CountHeader> countById(Database &db, qint64 countId);

// One more of the variant the code finds (in any of its stored forms); a code the catalogue does not
// know is listed apart. Refused when the count is not open.
CountScanResult addCountScan(Database &db, qint64 countId, const QString &code, std::optional<qint64> userId);
// One more of a known variant.
CountLine addCountUnit(Database &db, qint64 countId, qint64 variantId, std::optional<qint64> userId);
// A code listed as unknown that now has its variant (added to the catalogue meanwhile): its scans
// count for the variant, and it leaves the unknown list.
CountLine countUnknownAs(
    Database &db, qint64 countId, const QString &code, qint64 variantId, std::optional<qint64> userId);
// The counted quantity as typed (0 or more; a negative or non-finite one is refused).
CountLine setCountedQty(
    Database &db, qint64 countId, qint64 variantId, double qty, std::optional<qint64> userId);

// The count's lines by title, then variant.
QList<CountLine> listCountLines(Database &db, qint64 countId);
QList<CountUnknownCode> listCountUnknown(Database &db, qint64 countId);
CountTotals countTotals(const QList<CountLine> &lines);
// Adds one line's share to the totals (sign 1) or takes it back out (sign -1): a screen keeps its
// totals up to date per scan without summing every line again.
void addToTotals(CountTotals &totals, const CountLine &line, int sign);
// Variants of the count's scope (live products only) that have no line; always 0 for a shelf count.
qint64 countUncounted(Database &db, qint64 countId);

// Posts the count in one transaction: shortfalls as write-offs with the reason count, surpluses as
// one goods receipt without a supplier, noted as the stocktake, at each variant's purchase price;
// with zeroUncounted, the uncounted variants of a whole-shop or category count as counted 0 against
// the ledger of now. Refused when the count is not open, and for a shop or category count with
// uncounted variants unless zeroUncounted says the owner confirmed them.
CountPosting postCount(Database &db, qint64 countId, bool zeroUncounted, std::optional<qint64> userId);
// Closes an open count without moving stock.
void cancelCount(Database &db, qint64 countId, std::optional<qint64> userId);
