#pragma once

#include "core/storage/database.h"

#include <optional>

// Every variant as the stock turnover lists it, in the order of the result: the catalogue half of
// the turnover, which does not depend on the range. Reading and sorting it is most of a turnover's
// cost, and the reports read the turnover again for every range the owner tries, so the last one
// read is kept while the handle's DataState stays as it was read at: any write through the handle
// or a commit by another connection makes the next turnover read it afresh. Not thread-safe: it
// belongs to the storage thread, as its handle does.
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
    void clear();

private:
    std::optional<DataState> m_state;
    QList<Variant> m_variants;
};
