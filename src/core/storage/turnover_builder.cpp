/*
 * Sums stock movements per variant and works back from each variant's current total to its figures
 * for the range. Movements come first; addVariant() then looks up the sums, has figures() derive
 * the row and decide whether it is listed, and counts the variant under its product. take() comes
 * last, because a product's count is final only after all its variants were added. Sums and counts
 * share one scheme: a vector indexed by id, with a hash for ids outside it.
 */
#include "core/storage/turnover_builder.h"

#include "core/base/exact_amounts.h"

#include <algorithm>
#include <utility>

namespace {

// The table grown to hold index i, doubling so that a growing id costs amortised constant time.
template <typename T> void reach(std::vector<T> &table, qint64 i)
{
    if (i < qint64(table.size()))
        return;
    // New slots are zero, which callers read as "no sums yet" or a count of 0. With 4 slots, index
    // 4 gives 8 and index 100 gives 101.
    table.resize(size_t(std::max<qint64>(i + 1, qint64(table.size()) * 2)));
}

} // namespace

// Creates zeroed sums on first use. The pointer holds only until the next call, since adding a
// variant may reallocate m_moved.
TurnoverMoves::Moved *TurnoverMoves::moved(qint64 variantId)
{
    if (variantId < 0 || variantId >= kMostTableId)
        return &m_movedFar[variantId];
    reach(m_movedAt, variantId);
    int &at = m_movedAt[size_t(variantId)];
    if (at == 0) {
        m_moved.emplace_back();
        at = int(m_moved.size());
    }
    return &m_moved[size_t(at - 1)];
}

const TurnoverMoves::Moved *TurnoverMoves::find(qint64 variantId) const
{
    if (variantId < 0 || variantId >= kMostTableId) {
        const auto found = m_movedFar.constFind(variantId);
        return found == m_movedFar.constEnd() ? nullptr : &*found;
    }
    // Ids past the table's end were never added; unlike moved(), a lookup must not grow it.
    if (variantId >= qint64(m_movedAt.size()) || m_movedAt[size_t(variantId)] == 0)
        return nullptr;
    return &m_moved[size_t(m_movedAt[size_t(variantId)] - 1)];
}

qint64 &TurnoverBuilder::variantCount(qint64 productId)
{
    if (productId < 0 || productId >= kMostTableId)
        return m_variantCountsFar[productId];
    reach(m_variantCounts, productId);
    return m_variantCounts[size_t(productId)];
}

void TurnoverMoves::add(qint64 variantId, double delta, int kind, bool inRange)
{
    Moved &m = *moved(variantId);
    m.sinceStart += delta;
    // A movement after the last day counts in both running sums but in no kind, so it affects
    // neither the kinds nor whether the variant is listed.
    if (!inRange) {
        m.afterEnd += delta;
        return;
    }
    ++m.moves;
    switch (kind) {
    case Received:
        m.received += delta;
        break;
    case Imported:
        m.imported += delta;
        break;
    case Sold:
        // Sales carry a negative delta: -2 adds 2 to sold.
        m.sold += -delta;
        break;
    case Returned:
        m.returned += delta;
        break;
    default:
        m.writtenOff += -delta;
        break;
    }
}

void TurnoverMoves::clear()
{
    m_movedAt.clear();
    m_moved.clear();
    m_movedFar.clear();
}

void TurnoverBuilder::addMovement(qint64 variantId, double delta, int kind, bool inRange)
{
    m_ownMoves.add(variantId, delta, kind, inRange);
}

void TurnoverBuilder::expectVariants(qsizetype count)
{
    m_rows.reserve(count);
    m_productOf.reserve(count);
}

bool TurnoverBuilder::figures(TurnoverRow &r, const TurnoverMoves::Moved *found, double total)
{
    const TurnoverMoves::Moved moved = found ? *found : TurnoverMoves::Moved {};
    // Every figure is a stock sum: at 6 decimals it is the same whatever order the movements came in.
    r.start = roundStockQty(total - moved.sinceStart);
    // With a total of 10, 3 sold in the range and 5 received after it, sinceStart is 2 and
    // afterEnd is 5, so start is 8 and end is 5.
    r.end = roundStockQty(total - moved.afterEnd);
    r.received = roundStockQty(moved.received);
    r.imported = roundStockQty(moved.imported);
    r.sold = roundStockQty(moved.sold);
    r.written_off = roundStockQty(moved.writtenOff);
    r.returned = roundStockQty(moved.returned);
    // Movements are counted, not summed, so a sale and a return that cancel out still list the
    // variant.
    return moved.moves != 0 || r.start != 0;
}

void TurnoverBuilder::addVariant(qint64 id, qint64 productId, const QString &title, const QString &name,
    const QString &barcode, const QString &sku, bool archived, double total, const QString &author)
{
    // Counted before the filter below, so variants left out of the list still count for their
    // product.
    ++variantCount(productId);
    TurnoverRow counted;
    if (!figures(counted, m_moves->find(id), total))
        return;
    TurnoverRow &r = m_rows.emplace_back(std::move(counted));
    r.variant_id = id;
    r.title = title;
    r.variant_name = name;
    r.barcode = barcode;
    r.sku = sku;
    r.author = author;
    r.archived = archived;
    // Must stay parallel to m_rows, as take() pairs the two by index.
    m_productOf.append(productId);
}

QList<TurnoverRow> TurnoverBuilder::take()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i].variant_count = variantCount(m_productOf.at(i));
    m_ownMoves.clear();
    m_variantCounts.clear();
    m_variantCountsFar.clear();
    m_productOf.clear();
    return std::exchange(m_rows, {});
}
