/*
 * Splits key presses into bursts by the time between them and gathers each burst as two strings,
 * as typed and as US-layout keys. advance() has to see an event before append() does, because it
 * empties both strings when a new burst begins.
 */
#include "core/scanning/scan_burst.h"

#include "core/scanning/scan_key_char.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace {

std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 monotonicMs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

bool ScanBurst::advance(const QKeyEvent &event)
{
    const qint64 now = keyTime(event);
    // A gap of 35 ms still continues the burst; 36 ms starts a new one.
    const qint64 gap = now - m_last;
    // A negative gap means the times came from different sources (a synthesised key after a real
    // one); nothing links them, so it starts afresh.
    const bool fresh = !m_started || gap < 0 || gap > maxGapMs;
    if (fresh)
        clear();
    m_started = true;
    m_last = now;
    return fresh;
}

void ScanBurst::append(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return;
    m_typed += text;
    const QChar meant = scanKeyChar(event);
    // Each accepted key adds one character to both strings, so their lengths stay equal.
    m_code += meant.isNull() ? text.at(0) : meant;
}

// Leaves m_last and m_started alone: a key 20 ms after the previous one still continues the burst.
void ScanBurst::clear()
{
    m_typed.clear();
    m_code.clear();
}

qint64 ScanBurst::keyTime(const QKeyEvent &event)
{
    if (testClock())
        return testClock()();
    if (event.timestamp() != 0)
        return qint64(event.timestamp());
    return monotonicMs();
}

void ScanBurst::setClockForTesting(std::function<qint64()> clock)
{
    testClock() = std::move(clock);
}
