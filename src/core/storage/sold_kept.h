#pragma once

#include "core/storage/database.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The top sellers' sums per variant of the last range read (see topSellers), kept so that the owner's
// next look after a few sales costs a few look-ups instead of a pass over every line of the range.
// The lines of sales and returns added through the handle since are read by their ids (the handle
// names them, Database::documentLinesSince) and counted when their document falls in the range; any
// other range, a change or removal of a sale, a return or a line, or a commit by another connection
// sums the range afresh. Not thread-safe: it belongs to the storage thread, as its handle does.
class KeptSold {
public:
    struct Sold {
        qint64 variant = 0;
        double qty = 0;
        qint64 revenue = 0;
        bool any = false;
    };
    using Load = std::function<std::vector<Sold>()>;

    // The sums of the range with these UTC bounds (its first moment, the moment after it), inside the
    // caller's snapshot and after its first read. keep: whether they may be kept, false inside a
    // transaction of the caller's own. load sums the range afresh.
    const std::vector<Sold> &read(Database &db, const QStringList &bounds, bool keep, const Load &load);

private:
    bool patch(Database &db);
    void count(qint64 variant, double qty, qint64 revenue);

    std::optional<DataState> m_state;
    QStringList m_bounds;
    std::vector<Sold> m_sold; // by variant id
};
