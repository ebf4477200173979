/*
 * Stores the rows of a stock list in shared blocks of 128, so that patching one row copies one
 * block and not the list. Row 300, for instance, is in block 2 (300 >> 7) at place 44 (300 & 127).
 * Blocks may belong to several snapshots at once, so writes have to go through mutableAt.
 */
#include "core/storage/stock_snapshot.h"

#include <atomic>
#include <numeric>

namespace {

quint64 nextLayout()
{
    // Numbering starts at 1, which leaves 0 to default-made empty snapshots. Only uniqueness
    // across threads matters, so relaxed ordering is enough.
    static std::atomic<quint64> last { 0 };
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

template <typename Take> void StockSnapshot::fillBlocks(Take take)
{
    // Rounds up: 300 rows need (300 + 127) / 128 = 3 blocks, of 128, 128 and 44 rows.
    m_blocks.reserve(size_t((m_size + kBlockSize - 1) / kBlockSize));
    for (qsizetype start = 0; start < m_size; start += kBlockSize) {
        auto block = std::make_shared<Block>();
        const qsizetype end = std::min(m_size, start + kBlockSize);
        block->reserve(end - start);
        for (qsizetype k = start; k < end; ++k)
            block->append(take(k));
        m_blocks.push_back(std::move(block));
    }
}

StockSnapshot::StockSnapshot(QList<StockRow> rows)
    : m_size(rows.size())
    , m_layout(nextLayout())
{
    fillBlocks([&rows](qsizetype k) -> StockRow && { return std::move(rows[k]); });
}

std::shared_ptr<StockSnapshot> StockSnapshot::ofBlocks(std::vector<std::shared_ptr<Block>> blocks)
{
    std::shared_ptr<StockSnapshot> made(new StockSnapshot);
    for (const std::shared_ptr<Block> &block : blocks)
        made->m_size += block->size();
    made->m_blocks = std::move(blocks);
    made->m_layout = nextLayout();
    return made;
}

qsizetype StockSnapshot::rowsSharedWith(const StockSnapshot &other) const
{
    qsizetype shared = 0;
    for (size_t b = 0; b < std::min(m_blocks.size(), other.m_blocks.size()); ++b) {
        // Compares block pointers, not contents: equal rows in separate copies do not count as
        // shared.
        if (m_blocks[b] == other.m_blocks[b])
            shared += m_blocks[b]->size();
    }
    return shared;
}

QList<StockRow> StockSnapshot::toList() const
{
    QList<StockRow> rows;
    rows.reserve(m_size);
    for (const std::shared_ptr<Block> &block : m_blocks)
        rows.append(*block);
    return rows;
}

StockRow &StockSnapshot::mutableAt(qsizetype i)
{
    std::shared_ptr<Block> &block = m_blocks[size_t(i >> kBlockBits)];
    // Replaces the pointer in this snapshot only; other holders keep the old block unchanged.
    if (block.use_count() > 1)
        block = std::make_shared<Block>(*block);
    return (*block)[i & (kBlockSize - 1)];
}

QList<StockRow> StockSelection::toList() const
{
    QList<StockRow> out;
    out.reserve(size());
    for (const int i : rows)
        out.append(snapshot->at(i));
    return out;
}

StockSelection StockSelection::of(QList<StockRow> rows)
{
    StockSelection selection;
    selection.rows.resize(size_t(rows.size()));
    std::iota(selection.rows.begin(), selection.rows.end(), 0);
    selection.snapshot = std::make_shared<const StockSnapshot>(std::move(rows));
    return selection;
}
