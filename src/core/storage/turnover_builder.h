#pragma once

#include "core/storage/turnover_query.h"

#include <QHash>

#include <vector>

// The movements of a turnover's range summed per variant as they arrive: what each variant moved
// since the start of the first day, after the last one, and in the range by kind. Kept between
// turnovers of one range (see TurnoverVariants), since the ledger only grows.
class TurnoverMoves {
public:
    // What a movement was, as the movements statement gives it.
    enum Kind { Received = 0, Imported = 1, Sold = 2, WrittenOff = 3, Returned = 4 };

    struct Moved {
        double sinceStart = 0;
        double afterEnd = 0;
        qint64 moves = 0;
        double received = 0;
        double imported = 0;
        double sold = 0;
        double writtenOff = 0;
        double returned = 0;
    };

    // inRange: on or before the last day (every movement read is on or after the first).
    void add(qint64 variantId, double delta, int kind, bool inRange);
    // None for a variant that did not move.
    const Moved *find(qint64 variantId) const;
    void clear();

private:
    // Ids the engine hands out are dense, so the sums sit in a table by id, a million variants in a
    // few MiB; an id past this (written by hand) goes to a hash instead.
    static constexpr qint64 kMostTableId = qint64(1) << 26;

    Moved *moved(qint64 variantId);

    std::vector<int> m_movedAt; // a variant id's place in m_moved, 0 for none, else place + 1
    std::vector<Moved> m_moved;
    QHash<qint64, Moved> m_movedFar;
};

// Puts the stock turnover together from its two reads (see stockTurnover): the movements since the
// start are summed per variant (TurnoverMoves), then every variant, in the order of the result, takes
// its figures, and those that neither had stock at the start nor moved in the range are left out.
// Summing here rather than in the engine saves most of the time: the engine's grouping sorts the
// movements and calls an aggregate function per column and row.
class TurnoverBuilder {
public:
    // inRange: on or before the last day (every movement read is on or after the first).
    void addMovement(qint64 variantId, double delta, int kind, bool inRange);
    // Sums made elsewhere instead of addMovement's; they must outlive take().
    void useMoves(const TurnoverMoves &moves) { m_moves = &moves; }
    // After every movement. total: the kept stock total, 0 when the variant has none.
    void addVariant(qint64 id, qint64 productId, const QString &title, const QString &name,
        const QString &barcode, const QString &sku, bool archived, double total, const QString &author);
    // A variant's figures from its sums (none when it did not move) and its kept total; whether it is
    // listed: it had stock at the start or moved in the range.
    static bool figures(TurnoverRow &row, const TurnoverMoves::Moved *moved, double total);
    // How many variants addVariant is going to be told of, so that the rows are made in one block.
    void expectVariants(qsizetype count);
    QList<TurnoverRow> take();

private:
    // Ids the engine hands out are dense, so the counts sit in a table by id; an id past this goes to
    // a hash instead.
    static constexpr qint64 kMostTableId = qint64(1) << 26;

    qint64 &variantCount(qint64 productId);

    TurnoverMoves m_ownMoves;
    const TurnoverMoves *m_moves = &m_ownMoves;
    std::vector<qint64> m_variantCounts; // per product id, kept or not
    QHash<qint64, qint64> m_variantCountsFar;
    QList<TurnoverRow> m_rows;
    QList<qint64> m_productOf; // of each row kept
};
