/*
 * Answers with the real time or with a frozen moment held in one atomic, where realTime, the
 * smallest qint64, means nothing is frozen.
 */
#include "core/base/clock.h"

#include <atomic>
#include <limits>

namespace {
constexpr qint64 realTime = std::numeric_limits<qint64>::min();
std::atomic<qint64> frozenMs { realTime };
} // namespace

QDateTime Clock::now()
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch());
}

qint64 Clock::currentMSecsSinceEpoch()
{
    const qint64 frozen = frozenMs.load();
    return frozen == realTime ? QDateTime::currentMSecsSinceEpoch() : frozen;
}

void Clock::setForTesting(const QDateTime &moment)
{
    frozenMs.store(moment.toMSecsSinceEpoch());
}

void Clock::advanceForTesting(qint64 ms)
{
    qint64 frozen = frozenMs.load();
    // A failed exchange reloads frozen, so a concurrent reset ends the loop and is not
    // overwritten.
    while (frozen != realTime && !frozenMs.compare_exchange_weak(frozen, frozen + ms)) { }
}

void Clock::resetForTesting()
{
    frozenMs.store(realTime);
}
