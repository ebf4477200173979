#pragma once

#include "core/base/kopecks.h"
#include "core/storage/database.h"
#include "core/storage/stock_query.h"
#include "core/storage/turnover_query.h"

#include <functional>
#include <optional>

// Read-only views of the ledger and the sales. Dates are local calendar days "YYYY-MM-DD", and
// ranges include both ends: a stored UTC time counts on the local day it falls on (the day bounds
// are turned into UTC once, see local_day_bounds.h). Nullable texts are std::optional<QString> (no
// value = NULL).

// The movements listMovements returns when the filter names no limit.
inline constexpr qint64 kMovementLimit = 1000;

// Empty texts and 0 leave a key out.
struct MovementFilter {
    qint64 productId = 0;
    QString from;
    QString to;
    QString kind; // receipt, sale, writeoff or return
    std::optional<double> limit; // rounded down; 1000 when absent
};

struct MovementRow {
    qint64 id = 0;
    QString created_at; // local "YYYY-MM-DD HH:MM:SS"
    QString kind;
    std::optional<QString> reason;
    std::optional<QString> note;
    double delta = 0;
    QString title;
    QString variant_name;
    qint64 variant_count = 0;
    std::optional<QString> user_name;
    std::optional<qint64> sale_id; // the sale a sale's movement belongs to (a return is offered from it)
    std::optional<qint64> return_id; // the return a return's movement (or its write-off) belongs to
    // The receipt of the sale, or of the sale a return came from: "000153", "2-000153" at another till.
    std::optional<QString> receipt_no;
    bool operator==(const MovementRow &) const = default;
};

// A day's sales less the refunds of the returns taken that day (whichever day their sales were).
struct SalesDayRow {
    QString day;
    qint64 receipts = 0; // sales
    Kopecks revenue = 0; // net: the sales' totals less the day's refunds; below 0 on a day of returns only
    Kopecks returns = 0; // the day's refunds
    Kopecks sales() const { return revenue + returns; } // the sales' totals, before returns
    bool operator==(const SalesDayRow &) const = default;
};

// Sold less returned: a return counts against its own day, and its refund against the revenue.
struct TopSellerRow {
    QString title;
    QString variant_name;
    qint64 variant_count = 0;
    double qty = 0;
    Kopecks revenue = 0; // the lines' totals less the refunds
    bool operator==(const TopSellerRow &) const = default;
};

// Kopecks; fractional when quantities are.
struct StockValue {
    double at_purchase = 0;
    double at_sale = 0;
    bool operator==(const StockValue &) const = default;
};

struct WriteoffRow {
    std::optional<QString> reason;
    double qty = 0; // positive
    double value = 0; // at the variants' current purchase prices, kopecks
    bool operator==(const WriteoffRow &) const = default;
};

// Newest first; archived products included.
QList<MovementRow> listMovements(Database &db, const MovementFilter &filter = {});
// How many movements the filter selects without a limit (its limit is not looked at).
qint64 countMovements(Database &db, const MovementFilter &filter = {});
// Every movement the filter selects, in listMovements' order and without its limit, one at a time:
// for a file of a whole period, which never sits in memory.
void eachMovement(Database &db, MovementFilter filter, const std::function<void(const MovementRow &)> &each);
// Latest day first; days without sales or returns are absent.
QList<SalesDayRow> salesByDay(Database &db, const QString &from, const QString &to);
// One row per variant, largest quantity first.
QList<TopSellerRow> topSellers(Database &db, const QString &from, const QString &to, qint64 limit = 20);
// The value of today's stock of live products; negative quantities count as 0.
StockValue stockValue(Database &db);
// Largest quantity first; write-offs without a reason form one group.
QList<WriteoffRow> writeoffsByReason(Database &db, const QString &from, const QString &to);

// The statements the functions above run, for the benchmark's floor. Their columns, in order, are
// the members of the row records in declaration order (stockValue: at_purchase, at_sale).
SqlStatement listMovementsStatement(const MovementFilter &filter);
SqlStatement salesByDayStatement(const QString &from, const QString &to);
SqlStatement topSellersStatement(const QString &from, const QString &to, qint64 limit = 20);
SqlStatement stockValueStatement();
SqlStatement writeoffsByReasonStatement(const QString &from, const QString &to);

// The range's revenue (net of returns), number of receipts and refunds: its days added up.
struct SalesTotals {
    Kopecks revenue = 0;
    qint64 receipts = 0;
    Kopecks returns = 0;
    Kopecks sales() const { return revenue + returns; }
    bool operator==(const SalesTotals &) const = default;
};

SalesTotals salesTotals(const QList<SalesDayRow> &days);

// Every report of a range of days at once, as the functions above give them, for a screen that
// shows them together: one job, so a load overtaken before it runs reads nothing.
struct RangeReport {
    QString from;
    QString to;
    QList<SalesDayRow> days;
    QList<TopSellerRow> top;
    StockValue value;
    QList<WriteoffRow> writeoffs;
    QList<TurnoverRow> turnover;
    QStringList turnoverSearch; // turnoverSearchTexts of turnover, prepared off the interface thread
    bool operator==(const RangeReport &) const = default;
};

RangeReport rangeReport(Database &db, const QString &from, const QString &to);
