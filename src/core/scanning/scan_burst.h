#pragma once

#include <QString>

#include <functional>

class QKeyEvent;

// The run of key presses a hardware scanner produces: each key follows the previous one by at most
// 35 ms, and a code is at least 4 characters long before its Enter. People do not type that fast, so a
// burst that long is a scanner. Shared by the window-wide listener and the scan field, so both judge a
// burst the same way and correct its layout the same way.
class ScanBurst {
public:
    static constexpr qint64 maxGapMs = 35;
    static constexpr int minLength = 4;

    // Takes the time of a key press. Returns true when it begins a new burst (the first key, or one
    // more than 35 ms after the previous), after emptying the burst.
    bool advance(const QKeyEvent &event);
    // Adds the key's character when it produces exactly one printable character; Shift, arrows and
    // the like add nothing.
    void append(const QKeyEvent &event);
    void clear();

    // Long enough to be a code.
    bool isScan() const { return m_typed.size() >= minLength; }
    // The characters as the active keyboard layout produced them (what a field received).
    const QString &typed() const { return m_typed; }
    // The characters the scanner meant: the US-layout character of each physical key.
    const QString &code() const { return m_code; }

    // Milliseconds of a key press on a monotonic scale: the window system's time of the press when it
    // gives one (so a busy moment of the interface does not bunch a person's typing into a burst),
    // else the time it is seen.
    static qint64 keyTime(const QKeyEvent &event);
    // Replaces the clock for every burst; an empty function goes back to the real one.
    static void setClockForTesting(std::function<qint64()> clock);

private:
    QString m_typed;
    QString m_code;
    qint64 m_last = 0;
    bool m_started = false;
};
