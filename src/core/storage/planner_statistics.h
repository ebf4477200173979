#pragma once

#include <QtGlobal>

class SqliteConnection;

// The statistics the query planner chooses its indexes by, kept by the application itself: without
// them the stock list at a hundred thousand variants picks the index on the archived flag, which
// selects every row, and then sorts the whole catalogue in a temporary tree, several times slower
// than a plain scan. The analysis reads every row: one bounded by a sampling limit extrapolates the
// flag's single value from the first rows into hundreds of values and misleads the planner the same
// way. It costs about 0.25 s of processor time at 120 000 variants, so it runs only when the
// statistics are missing or the catalogue has changed size since them.
namespace plannerStatistics {

// True when the file has tables but has never been analysed (one made before statistics were kept).
bool missing(SqliteConnection &c);

// How many migrations the file records, 0 before the first; a change across an open means its
// tables or indexes changed.
qint64 recordedMigrations(SqliteConnection &c);

// True when the products or the variants number more than twice or less than half what the
// statistics say (or have rows the statistics do not know of).
bool outdated(SqliteConnection &c);

// Analyses every table. A failure only leaves the old statistics, so it is swallowed: the write
// before it is committed and must not be reported as lost.
void refresh(SqliteConnection &c) noexcept;

// Lets the engine re-analyse the tables this connection's statements relied on whose size has
// changed a lot since their last analysis; for the moment before closing. Never throws.
void optimize(SqliteConnection &c) noexcept;

} // namespace plannerStatistics
