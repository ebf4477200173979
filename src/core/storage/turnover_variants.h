#pragma once

#include "core/storage/database.h"
#include "core/storage/turnover_builder.h"
#include "core/storage/turnover_query.h"

#include <optional>
#include <vector>

// Every variant as the stock turnover lists it, in the order of the result: the catalogue half of
// the turnover, which does not depend on the range. Reading and sorting it is most of a turnover's
// cost, and the reports read the turnover again for every range the owner tries and after every
// sale, so the last one read is kept in two halves. The catalogue (titles, names, codes, order) stays
// while no other connection has committed and nothing of products or variants was written through
// the handle (DataState::catalogueChanges); a sale changes only the stock totals, which are then read
// again by themselves (only those the handle saw written, when it can name them), and nothing at all is read
// while the handle's whole DataState stays as it was. Not thread-safe: it belongs to the storage thread, as
// its handle does.
class TurnoverVariants {
public:
    struct Variant {
        qint64 id = 0;
        qint64 productId = 0;
        QString title;
        QString name;
        QString barcode; // empty when none
        QString sku; // empty when none
        QString author; // empty when none
        bool archived = false;
        double total = 0; // the kept stock total, 0 without one
    };

    // To be called inside the caller's snapshot, after its first read (so that the handle's state
    // names that snapshot). keep: whether what is read now may be kept, false inside a transaction
    // of the caller's own, whose writes may yet be taken back.
    const QList<Variant> &read(Database &db, bool keep);
    // The range's movements summed per variant: the first read of the caller's snapshot. The ledger
    // only grows, so the sums of the last range are kept and only the movements written since are
    // added, while no other connection has committed (its movements may carry ids below those read,
    // handed out before its commit); inside a transaction of the caller's own they are summed afresh
    // and not kept.
    const TurnoverMoves &moves(Database &db, const QString &from, const QString &to, bool keep);
    // The turnover kept by keepResult, when moves() has just added nothing to the sums of its range
    // and neither the catalogue nor a stock total was written since (a write of anything else, such
    // as a setting, leaves it as it was); none otherwise.
    const QList<TurnoverRow> *keptResult(Database &db, const QString &from, const QString &to) const;
    // After moves() and read(): the kept turnover with the rows of the variants whose stock totals
    // were written since made again (a sale's few), when the catalogue and the range are as they were
    // and each of those variants was listed and stays listed; none otherwise.
    const QList<TurnoverRow> *patchedResult(Database &db, const QString &from, const QString &to);
    // After moves() and read() of a turnover that may be kept (see read), the turnover they gave.
    void keepResult(const QString &from, const QString &to, const QList<TurnoverRow> &rows);
    void clear();

private:
    // Whether the kept catalogue still describes the handle in this state.
    bool catalogueHolds(const DataState &state) const;
    void readCatalogue(Database &db);
    // The catalogue and both states, not the movements' sums of moves().
    void clearCatalogue();
    // Only the stock totals, into the kept catalogue; false when a total names a variant it lacks.
    bool readTotals(Database &db);
    // Only the totals written since the state `was` (a sale's few lines); false when the handle
    // cannot name them.
    bool patchTotals(Database &db, const std::optional<DataState> &was, const DataState &state);

    struct KeptMoves {
        QString from;
        QString to;
        qint64 lastId = 0; // the newest movement summed
        std::optional<DataState> state;
        TurnoverMoves sums;
    };
    struct KeptResult {
        QString from;
        QString to;
        qint64 lastId = 0;
        std::optional<DataState> state;
        QList<TurnoverRow> rows;
        std::vector<qsizetype> rowOf; // a variant id's place in rows, -1 for none; empty: not patched
    };

    KeptMoves m_moves;
    KeptResult m_result;
    TurnoverMoves m_freshMoves; // summed inside the caller's transaction
    std::optional<DataState> m_state; // both halves as read at this state
    std::optional<DataState> m_catalogueState; // the catalogue as read at this state
    QList<Variant> m_variants;
    std::vector<qsizetype> m_indexOf; // a variant id's place in m_variants, -1 for none
};
