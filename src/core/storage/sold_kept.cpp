#include "core/storage/sold_kept.h"

#include <algorithm>

namespace {

// Beyond this many new lines summing the range again is as cheap.
constexpr size_t kMostPatched = 4096;
// Ids the engine hands out are dense; past this a table by id would be mostly holes.
constexpr qint64 kMostIndexedId = qint64(1) << 26;

} // namespace

const std::vector<KeptSold::Sold> &KeptSold::read(
    Database &db, const QStringList &bounds, bool keep, const Load &load)
{
    const std::optional<DataState> state = db.dataState();
    const bool tracked = state && state->documentLines && state->documentEdits;
    const bool holds = tracked && m_state && m_bounds == bounds
        && m_state->otherCommits == state->otherCommits && m_state->documentEdits == state->documentEdits;
    if (!holds || !(*m_state == *state || patch(db)))
        m_sold = load();
    m_bounds = bounds;
    if (keep && tracked)
        m_state = state;
    else
        m_state.reset();
    return m_sold;
}

bool KeptSold::patch(Database &db)
{
    std::optional<std::vector<qint64>> lines = db.documentLinesSince(*m_state->documentLines);
    if (!lines || lines->size() > kMostPatched)
        return false;
    // A line taken back by a rollback is not found; its id may come again with another line, read once.
    std::sort(lines->begin(), lines->end());
    lines->erase(std::unique(lines->begin(), lines->end()), lines->end());
    for (const qint64 line : *lines) {
        const bool returned = line % 2 != 0;
        const QList<Row> rows = db.select(returned
                ? QStringLiteral("SELECT r.created_at, ri.variant_id, ri.qty, ri.refund_kopecks FROM "
                                 "return_items ri JOIN returns r ON r.id = ri.return_id WHERE ri.id = ?")
                : QStringLiteral("SELECT s.created_at, i.variant_id, i.qty, i.total FROM sale_items i "
                                 "JOIN sales s ON s.id = i.sale_id WHERE i.id = ?"),
            { line / 2 });
        if (rows.isEmpty())
            continue;
        const Row &row = rows.first();
        // The same comparison as the range's statements: stored UTC texts against the bounds.
        const QString at = row.at(0).toString();
        if (at < m_bounds.first() || at >= m_bounds.last())
            continue;
        const qint64 variant = row.at(1).toLongLong();
        if (variant < 0 || variant >= kMostIndexedId)
            return false;
        const double sign = returned ? -1.0 : 1.0;
        count(variant, sign * row.at(2).toDouble(), (returned ? -1 : 1) * row.at(3).toLongLong());
    }
    return true;
}

void KeptSold::count(qint64 variant, double qty, qint64 revenue)
{
    if (variant >= qint64(m_sold.size()))
        m_sold.resize(size_t(variant + 1));
    Sold &s = m_sold[size_t(variant)];
    s.variant = variant;
    s.qty += qty;
    s.revenue += revenue;
    s.any = true;
}
