#pragma once

#include "core/storage/database.h"

#include <QDateTime>

#include <functional>
#include <optional>

// The settings key that remembers the stock list's offer of a sample shop: "used" once a sample was
// filled in, "dismissed" once the owner said no. Either way the offer is not made again.
inline constexpr char kDemoOfferKey[] = "demo_offer";

struct DemoShopOptions {
    // The size of the catalogue in variants: about 2 000 books, a fifth of them in two covers.
    int variants = 2400;
    // The same seed (and the same options) gives the same shop, book for book and sale for sale.
    quint32 seed = 20240901;
    // Days of trade up to and including the day of `end`.
    int days = 60;
    // Average sales on a weekday; 0 scales with the catalogue (one for every 60 variants, at least 5).
    int salesPerDay = 0;
    // Who posted the documents; none leaves the history without a name, as an import does.
    std::optional<qint64> userId;
    // The moment the trade stops (no document after it); invalid means now, by the project's clock.
    QDateTime end;
    // Rows written per transaction (about: a document is never split). The shop is the same for any
    // value; only the journal's size and what a stopped fill leaves behind depend on it.
    int rowsPerTransaction = 5000;
};

// What fill() wrote.
struct DemoShopSummary {
    qint64 products = 0;
    qint64 variants = 0;
    qint64 sales = 0;
    qint64 receipts = 0;
    qint64 writeoffs = 0;
    qint64 movements = 0;
    qint64 lowVariants = 0; // below their product's minimum when the trade stops
};

// A believable bookshop to look around in, and the data set of the benchmarks: Russian titles,
// authors and publishers, categories, books in hard and soft cover with valid 978 barcodes,
// purchase and sale prices, a few suppliers, and the documents of `days` days of trade — an opening
// delivery, sales, restocking deliveries and write-offs — posted through the repository's own
// posting functions, each at its moment of the day, so the ledger, the per-variant totals, the
// sales and the receipts agree as they do in a shop that really traded. Some books end below their
// minimum, since a few are never reordered.
class DemoShop {
public:
    explicit DemoShop(DemoShopOptions options = {});

    // The weekday figure for salesPerDay that makes about `sales` sales over `days` days, the week's
    // busier days included.
    static int salesPerDayFor(qint64 sales, int days);

    // Fills an empty catalogue in transactions of rowsPerTransaction rows: a failure or a stopped
    // process keeps the batches committed before it, each made of whole documents, and the journal
    // never holds more than one batch. Throws AppError with a Russian text, having written nothing,
    // when the catalogue already has products (archived ones too).
    // progress(done, total) is called on the calling thread now and then, total staying the same.
    DemoShopSummary fill(Database &db, const std::function<void(int done, int total)> &progress = {}) const;

private:
    DemoShopOptions m_options;
};
