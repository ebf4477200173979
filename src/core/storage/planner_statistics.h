#pragma once

#include <QtGlobal>

class SqliteConnection;

// The statistics the query planner chooses its indexes by, kept by the application itself: without
// them the stock list at a hundred thousand variants picks an index that only filters and sorts the
// whole catalogue in a temporary tree, several times slower than with them.
namespace plannerStatistics {

// How many rows of each index a refresh reads at most: enough for the planner to tell a selective
// index from a poor one, and bounded, so that a refresh costs milliseconds at any catalogue size.
inline constexpr int kAnalysisLimit = 1000;

// Sets the sampling bound for every refresh on this connection, the one before closing included.
void limitAnalysis(SqliteConnection &c);

// True when the file has never been analysed (a new file, or one made before statistics were kept).
bool missing(SqliteConnection &c);

// How many migrations the file records, 0 before the first; a change across an open means its
// tables or indexes changed.
qint64 recordedMigrations(SqliteConnection &c);

// Analyses every table within the sampling bound. A failure only leaves the old statistics, so it
// is swallowed: the write before it is committed and must not be reported as lost.
void refresh(SqliteConnection &c) noexcept;

// Lets the engine re-analyse the tables this connection's statements relied on whose size has
// changed a lot since their last analysis; for the moment before closing. Never throws.
void optimize(SqliteConnection &c) noexcept;

} // namespace plannerStatistics
