#pragma once

#include "core/storage/database.h"

#include <optional>
#include <vector>

// The stock value of the reports (see stockValue), kept per variant so that a sale costs a few
// look-ups instead of valuing every live variant again: each variant's term (its quantity, never
// below 0, at each price, in whole kopecks) is kept beside the sums. A sale moves only stock totals,
// which the handle names (Database::stockMovedSince), and those variants are valued again; any write
// of products or variants (prices, minimums, archiving) or a commit by another connection values the
// whole stock afresh. Kept only outside a transaction of the caller's own. Not thread-safe: it
// belongs to the storage thread, as its handle does.
class KeptStockValue {
public:
    struct Sums {
        qint64 atPurchase = 0;
        qint64 atSale = 0;
    };

    // None when the handle cannot tell changes apart, or the ids are too sparse for a table by id;
    // the caller then runs the statement itself.
    std::optional<Sums> read(Database &db);
    void clear();

private:
    struct Term {
        qint64 atPurchase = 0;
        qint64 atSale = 0;
    };
    bool holds(const DataState &state) const;
    bool load(Database &db);
    bool patch(Database &db);
    void setTerm(qint64 variantId, const Term &term);

    std::optional<DataState> m_state;
    std::vector<Term> m_terms; // by variant id
    Sums m_sums;
};
