#pragma once

#include "core/storage/catalogue_repository.h"

#include <QList>

#include <memory>
#include <vector>

// The stock list as it stood at one moment, shared by whoever holds it and never changed once handed
// out. The rows sit in blocks of a fixed size, so that a write patching a few rows of the kept list
// copies the blocks those rows are in and shares every other block with the snapshots already
// handed out: a sale copies a few hundred rows and the list of blocks, not the catalogue.
class StockSnapshot {
public:
    static constexpr int kBlockBits = 7;
    static constexpr qsizetype kBlockSize = qsizetype(1) << kBlockBits;

    StockSnapshot() = default;
    explicit StockSnapshot(QList<StockRow> rows);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const StockRow &at(qsizetype i) const
    {
        return m_blocks[size_t(i >> kBlockBits)]->at(i & (kBlockSize - 1));
    }
    // Changes whenever rows are added, removed or retitled: an order of the rows by their titles
    // made for one snapshot holds for every other of the same layout.
    quint64 layout() const { return m_layout; }
    // How many rows this snapshot shares with another instead of holding a copy of its own.
    qsizetype rowsSharedWith(const StockSnapshot &other) const;
    QList<StockRow> toList() const;

private:
    friend class StockListCache;
    using Block = QList<StockRow>;
    // A snapshot of these blocks, each of kBlockSize rows but the last, made elsewhere.
    static std::shared_ptr<StockSnapshot> ofBlocks(std::vector<std::shared_ptr<Block>> blocks);
    // Puts m_size rows into blocks, row k taken (moved) from take(k), in order.
    template <typename Take> void fillBlocks(Take take);
    // The row to patch: its block is copied first when anyone else holds it.
    StockRow &mutableAt(qsizetype i);

    std::vector<std::shared_ptr<Block>> m_blocks;
    qsizetype m_size = 0;
    quint64 m_layout = 0;
};

using StockSnapshotPtr = std::shared_ptr<const StockSnapshot>;

// The answer of one stock list read: the rows it keeps, as indices into a shared snapshot in list
// order, so that a search hands over what matched without copying a row.
struct StockSelection {
    StockSnapshotPtr snapshot = std::make_shared<const StockSnapshot>();
    std::vector<int> rows; // ascending indices into snapshot
    // The first rows of the list only, shown while the rest is read; never an answer to keep.
    bool partial = false;

    qsizetype size() const { return qsizetype(rows.size()); }
    const StockRow &at(qsizetype i) const { return snapshot->at(rows[size_t(i)]); }
    QList<StockRow> toList() const;
    // Every row of these, in their order.
    static StockSelection of(QList<StockRow> rows);
};
