#include "core/storage/stock_value_kept.h"

#include "core/base/exact_amounts.h"

#include <algorithm>

namespace {

// Ids the engine hands out are dense; past this a table by id would be mostly holes.
constexpr qint64 kMostIndexedId = qint64(1) << 26;
// Beyond this many moved variants valuing the whole stock again is as cheap.
constexpr size_t kMostPatched = 4096;

// The statement's own term: the quantity, never below 0, at the price, rounded as a document line.
qint64 valued(double qty, qint64 price)
{
    return grossKopecks(std::max(qty, 0.0), price);
}

} // namespace

std::optional<KeptStockValue::Sums> KeptStockValue::read(Database &db)
{
    const std::optional<DataState> state = db.dataState();
    if (!state || !state->catalogueChanges || !state->stockMoves)
        return std::nullopt;
    if (state->inTransaction)
        return std::nullopt; // what is read inside the caller's transaction may yet be taken back
    if (m_state && *m_state == *state)
        return m_sums;
    if (!(holds(*state) && patch(db)) && !load(db)) {
        clear();
        return std::nullopt;
    }
    m_state = state;
    return m_sums;
}

void KeptStockValue::clear()
{
    m_state.reset();
    m_terms.clear();
    m_sums = {};
}

bool KeptStockValue::holds(const DataState &state) const
{
    return m_state && m_state->otherCommits == state.otherCommits
        && m_state->catalogueChanges == state.catalogueChanges;
}

bool KeptStockValue::load(Database &db)
{
    clear();
    bool indexed = true;
    db.selectEachRaw(QStringLiteral("SELECT variant_id, qty, purchase_price, sale_price FROM stock_live"), {},
        [&](const RawRow &row) {
            const qint64 id = row.integer(0);
            if (!indexed || id < 0 || id >= kMostIndexedId) {
                indexed = false;
                return;
            }
            const double qty = row.real(1);
            setTerm(id, { valued(qty, row.integer(2)), valued(qty, row.integer(3)) });
        });
    return indexed;
}

bool KeptStockValue::patch(Database &db)
{
    if (!m_state->stockMoves)
        return false;
    std::optional<std::vector<qint64>> moved = db.stockMovedSince(*m_state->stockMoves);
    if (!moved || moved->size() > kMostPatched)
        return false;
    std::sort(moved->begin(), moved->end());
    moved->erase(std::unique(moved->begin(), moved->end()), moved->end());
    for (const qint64 id : *moved) {
        if (id < 0 || id >= kMostIndexedId)
            return false;
        // A variant not in the live list (an archived product's) counts nothing.
        const QList<Row> rows = db.select(
            QStringLiteral("SELECT qty, purchase_price, sale_price FROM stock_live WHERE product_id = "
                           "(SELECT product_id FROM variants WHERE id = ?1) AND variant_id = ?1"),
            { id });
        Term t;
        if (!rows.isEmpty()) {
            const double qty = rows.first().at(0).toDouble();
            t = { valued(qty, rows.first().at(1).toLongLong()),
                valued(qty, rows.first().at(2).toLongLong()) };
        }
        setTerm(id, t);
    }
    return true;
}

void KeptStockValue::setTerm(qint64 variantId, const Term &term)
{
    if (variantId >= qint64(m_terms.size()))
        m_terms.resize(size_t(std::max<qint64>(variantId + 1, qint64(m_terms.size()) * 2)));
    Term &kept = m_terms[size_t(variantId)];
    m_sums.atPurchase += term.atPurchase - kept.atPurchase;
    m_sums.atSale += term.atSale - kept.atSale;
    kept = term;
}
