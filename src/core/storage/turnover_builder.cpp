#include "core/storage/turnover_builder.h"

#include <cmath>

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
    default:
        m.writtenOff += -delta;
        break;
    }
}

void TurnoverBuilder::addVariant(qint64 id, qint64 productId, const QString &title, const QString &name,
    const QString &barcode, const QString &sku, bool archived, double total)
{
    Variant v;
    v.row.variant_id = id;
    v.row.title = title;
    v.row.variant_name = name;
    v.row.barcode = barcode;
    v.row.sku = sku;
    v.row.archived = archived;
    v.productId = productId;
    v.total = total;
    m_variants.append(std::move(v));
    ++m_variantCounts[productId];
}

QList<TurnoverRow> TurnoverBuilder::take()
{
    QList<TurnoverRow> result;
    result.reserve(m_variants.size());
    for (Variant &v : m_variants) {
        TurnoverRow &r = v.row;
        const auto found = m_moved.constFind(r.variant_id);
        const Moved moved = found == m_moved.constEnd() ? Moved {} : *found;
        r.start = v.total - moved.sinceStart;
        // Sums of fractions may leave a crumb such as 1e-16 where the stock is really 0.
        if (moved.moves == 0 && !(std::fabs(r.start) > 1e-9))
            continue;
        r.end = v.total - moved.afterEnd;
        r.received = moved.received;
        r.imported = moved.imported;
        r.sold = moved.sold;
        r.written_off = moved.writtenOff;
        r.variant_count = m_variantCounts.value(v.productId);
        result.append(std::move(r));
    }
    m_variants.clear();
    m_moved.clear();
    m_variantCounts.clear();
    return result;
}
