#include "core/storage/turnover_builder.h"

#include "core/base/exact_amounts.h"

#include <utility>

void TurnoverBuilder::addMovement(qint64 variantId, double delta, int kind, bool inRange)
{
    Moved &m = m_moved[variantId];
    m.sinceStart += delta;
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

void TurnoverBuilder::addVariant(qint64 id, qint64 productId, const QString &title, const QString &name,
    const QString &barcode, const QString &sku, bool archived, double total, const QString &author)
{
    ++m_variantCounts[productId];
    const auto found = m_moved.constFind(id);
    const Moved moved = found == m_moved.constEnd() ? Moved {} : *found;
    // Every figure is a stock sum: at 6 decimals it is the same whatever order the movements came in.
    const double start = roundStockQty(total - moved.sinceStart);
    if (moved.moves == 0 && start == 0)
        return;
    TurnoverRow r;
    r.variant_id = id;
    r.title = title;
    r.variant_name = name;
    r.barcode = barcode;
    r.sku = sku;
    r.author = author;
    r.archived = archived;
    r.start = start;
    r.end = roundStockQty(total - moved.afterEnd);
    r.received = roundStockQty(moved.received);
    r.imported = roundStockQty(moved.imported);
    r.sold = roundStockQty(moved.sold);
    r.written_off = roundStockQty(moved.writtenOff);
    r.returned = roundStockQty(moved.returned);
    m_rows.append(std::move(r));
    m_productOf.append(productId);
}

QList<TurnoverRow> TurnoverBuilder::take()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i].variant_count = m_variantCounts.value(m_productOf.at(i));
    m_moved.clear();
    m_productOf.clear();
    m_variantCounts.clear();
    return std::exchange(m_rows, {});
}
