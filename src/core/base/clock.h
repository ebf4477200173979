#pragma once

#include <QDateTime>

// The one source of "now" for date logic, so tests can stand on any day (a month end, a time-zone edge)
// without waiting for it. Timers still run on real time; only what "today" means comes from here.
class Clock {
public:
    // The current moment in local time, or the moment a test has set.
    static QDateTime now();
    static qint64 currentMSecsSinceEpoch();

    // Freezes "now" at moment until reset; thread-safe, since the storage thread may ask too.
    static void setForTesting(const QDateTime &moment);
    // Moves a frozen "now" on by ms (a no-op on the real clock).
    static void advanceForTesting(qint64 ms);
    static void resetForTesting();
};
